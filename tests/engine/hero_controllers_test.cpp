// The hero's two animator controllers (content/animation/HeroBareHand.json and HeroWeapon.json), driven the
// way the hero's controller drives them, against a stand-in that answers their events as the hero does.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace {

struct Moment {
    std::string What;
    double Seconds;  // scaled time from the start of the scenario
};

// The hero's answers to the animation events: the flags they set, and the melee chain that reads them.
class HeroStandIn final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(HeroStandIn)
public:
    static void Describe(engine::ClassBuilder<HeroStandIn>& c) {
        c.Operation("LandStart", &HeroStandIn::LandStart)
            .Operation("LandSuccess", &HeroStandIn::LandSuccess)
            .Operation("ZemkoFootStep", &HeroStandIn::ZemkoFootStep)
            .Operation("comboPossible", &HeroStandIn::comboPossible)
            .Operation("comboWeaponPossible", &HeroStandIn::comboWeaponPossible)
            .Operation("Combo", &HeroStandIn::Combo)
            .Operation("ComboWeapon", &HeroStandIn::ComboWeapon)
            .Operation("ComboReset", &HeroStandIn::ComboReset)
            .Operation("ComboWeaponReset", &HeroStandIn::ComboWeaponReset)
            .Operation("PunchActive", &HeroStandIn::PunchActive)
            .Operation("PunchDisActive", &HeroStandIn::PunchDisActive)
            .Operation("LeftPunchActive", &HeroStandIn::LeftPunchActive)
            .Operation("LeftPunchDisActive", &HeroStandIn::LeftPunchDisActive)
            .Operation("WeaponActiveCol", &HeroStandIn::WeaponActiveCol)
            .Operation("WeaponDisActiveCol", &HeroStandIn::WeaponDisActiveCol)
            .Operation("SpinEnd", &HeroStandIn::SpinEnd);
    }
    // The melee key, polled every frame while it is held.
    void Update() override {
        if (!MeleeHeld) return;
        isMelee = true;
        if (ComboStep == 0) {
            Anim()->Play("AttackA");
            ComboStep = 1;
            return;
        }
        if (ComboPossible) {
            ComboPossible = false;
            ++ComboStep;
        }
    }
    void LandStart() {
        Call("LandStart");
        isLanding = true;
    }
    void LandSuccess() {
        Call("LandSuccess");
        isLanding = false;
        Anim()->SetBool("Landing", false);
    }
    void ZemkoFootStep() { Call("ZemkoFootStep"); }
    void comboPossible() {
        Call("comboPossible");
        ComboPossible = true;
    }
    void comboWeaponPossible() {
        Call("comboWeaponPossible");
        ComboPossible = true;
    }
    void Combo() {
        Call("Combo");
        if (ComboStep == 2) Anim()->Play("AttackB");
    }
    void ComboWeapon() {
        Call("ComboWeapon");
        if (ComboStep == 2) Anim()->Play("AttackB");
        if (ComboStep == 3) Anim()->Play("AttackC");
    }
    void ComboReset() {
        Call("ComboReset");
        ComboPossible = false;
        isMelee = false;
        ComboStep = 0;
    }
    void ComboWeaponReset() {
        Call("ComboWeaponReset");
        ComboPossible = false;
        isMelee = false;
        ComboStep = 0;
    }
    void PunchActive() { Call("PunchActive"); }
    void PunchDisActive() { Call("PunchDisActive"); }
    void LeftPunchActive() { Call("LeftPunchActive"); }
    void LeftPunchDisActive() { Call("LeftPunchDisActive"); }
    void WeaponActiveCol() { Call("WeaponActiveCol"); }
    void WeaponDisActiveCol() { Call("WeaponDisActiveCol"); }
    void SpinEnd() {
        Call("SpinEnd");
        isSpinning = false;
    }

    bool MeleeHeld = false;
    bool isLanding = false;
    bool isMelee = false;
    bool isSpinning = false;
    bool ComboPossible = false;
    int ComboStep = 0;
    double Origin = 0;
    std::vector<Moment> Calls;

private:
    engine::Animator* Anim() { return Owner().GetComponent<engine::Animator>(); }
    void Call(const char* name) { Calls.push_back({name, GetTime().Time - Origin}); }
};

class HeroControllers : public testing_support::EngineFixture {
protected:
    static constexpr double kFrame = 1.0 / 60;

    HeroControllers() {
        engine::Object& o = engine.CreateObject("Zemko");
        hero = o.AddComponent<HeroStandIn>();
        anim = o.AddComponent<engine::Animator>();
    }
    void Use(const std::string& name) {
        std::string error;
        auto controller = engine.Assets().Get<engine::AnimatorController>(name, error);
        ASSERT_TRUE(controller) << error;
        anim->SetController(controller);
        Frame(kFrame);
        Begin();
    }
    // The scenario's time 0 is now, before the next frame.
    void Begin() {
        hero->Origin = engine.GetTime().Time;
        hero->Calls.clear();
        states.clear();
        last.assign(static_cast<std::size_t>(anim->LayerCount()), {"", 0});
        for (int l = 0; l < anim->LayerCount(); ++l) Watch(l);
        states.clear();
    }
    // Frames of 1/60 s; `before` gets the scenario time at which each frame begins.
    void Play(double seconds, const std::function<void(double)>& before = {}) {
        for (long i = 0, n = std::lround(seconds / kFrame); i < n; ++i) {
            if (before) before(engine.GetTime().Time - hero->Origin);
            Frame(kFrame);
            for (int l = 0; l < anim->LayerCount(); ++l) Watch(l);
        }
    }
    // Calls of these events only, in order.
    std::vector<Moment> Calls(const std::set<std::string>& names) const {
        std::vector<Moment> out;
        for (const Moment& m : hero->Calls) {
            if (names.count(m.What)) out.push_back(m);
        }
        return out;
    }
    std::vector<Moment> StatesOf(const std::string& layer) const {
        std::vector<Moment> out;
        for (const Moment& m : states) {
            if (m.What.rfind(layer + "/", 0) == 0)
                out.push_back({m.What.substr(layer.size() + 1), m.Seconds});
        }
        return out;
    }
    // Each moment in order, seen in the first frame that reaches it.
    static void ExpectTimeline(const std::vector<Moment>& actual, const std::vector<Moment>& expected) {
        std::vector<std::string> actualNames, expectedNames;
        for (const Moment& m : actual) actualNames.push_back(m.What);
        for (const Moment& m : expected) expectedNames.push_back(m.What);
        ASSERT_EQ(actualNames, expectedNames);
        for (std::size_t i = 0; i < actual.size(); ++i) {
            SCOPED_TRACE(expected[i].What + " at " + std::to_string(expected[i].Seconds));
            EXPECT_GE(actual[i].Seconds, expected[i].Seconds - 1e-6);
            EXPECT_LT(actual[i].Seconds, expected[i].Seconds + kFrame + 1e-6);
        }
    }

    HeroStandIn* hero = nullptr;
    engine::Animator* anim = nullptr;
    std::vector<Moment> states;  // "Layer/State" each time a layer enters a state

private:
    void Watch(int l) {
        const std::string name(anim->CurrentStateName(l));
        const double time = anim->StateTime(l);
        auto& [lastName, lastTime] = last[static_cast<std::size_t>(l)];
        if (name != lastName || time < lastTime) {
            const std::string layer = anim->Controller()->Layers[static_cast<std::size_t>(l)].Name;
            states.push_back({layer + "/" + name, engine.GetTime().Time - hero->Origin});
        }
        lastName = name;
        lastTime = time;
    }
    std::vector<std::pair<std::string, double>> last;
};

const char* const kBothSets[] = {"HeroBareHand", "HeroWeapon"};

TEST_F(HeroControllers, HaveTheStatesParametersAndEventsTheHeroUses) {
    using Type = engine::AnimatorParameterType;
    const std::pair<const char*, Type> parameters[] = {{"Move", Type::Float},
                                                       {"Landing", Type::Bool},
                                                       {"FallLoop", Type::Bool},
                                                       {"Jump", Type::Trigger},
                                                       {"SpinAttack", Type::Trigger}};
    struct Set {
        const char* name;
        std::vector<std::string> states;
        std::set<std::string> events;
    };
    const Set sets[] = {
        {"HeroBareHand",
         {"Idle", "Move", "Jump", "FallLoop", "Landing", "SpinAttack", "AttackA", "AttackB"},
         {"LandStart", "LandSuccess", "ZemkoFootStep", "comboPossible", "Combo", "ComboReset", "PunchActive",
          "PunchDisActive", "LeftPunchActive", "LeftPunchDisActive", "SpinEnd"}},
        {"HeroWeapon",
         {"Idle", "Move", "Jump", "FallLoop", "Landing", "SpinAttack", "AttackA", "AttackB", "AttackC"},
         {"LandStart", "LandSuccess", "ZemkoFootStep", "comboWeaponPossible", "ComboWeapon",
          "ComboWeaponReset", "WeaponActiveCol", "WeaponDisActiveCol", "SpinEnd"}},
    };
    for (const Set& set : sets) {
        SCOPED_TRACE(set.name);
        std::string error;
        const auto c = engine.Assets().Get<engine::AnimatorController>(set.name, error);
        ASSERT_TRUE(c) << error;
        for (const auto& [name, type] : parameters) {
            const int i = c->FindParameter(name);
            ASSERT_GE(i, 0) << name;
            EXPECT_EQ(c->Parameters[static_cast<std::size_t>(i)].Type, type) << name;
        }
        for (const std::string& state : set.states) EXPECT_TRUE(c->FindState(state)) << state;
        std::set<std::string> events;
        for (const engine::AnimatorLayer& layer : c->Layers) {
            for (const engine::AnimatorState& state : layer.States) {
                for (const engine::AnimationEvent& e : state.Events) events.insert(e.Function);
            }
        }
        EXPECT_EQ(events, set.events);
    }
}

TEST_F(HeroControllers, AStandingJumpTakesOffLandsAndIsDoneWellInsideTheCoolDown) {
    for (const char* set : kBothSets) {
        for (const float move : {0.0f, 1.0f}) {
            SCOPED_TRACE(std::string(set) + (move > 0 ? " running" : " standing"));
            Use(set);
            anim->SetFloat("Move", move);
            Play(0.5);
            Begin();
            anim->SetTrigger("Jump");  // as the hero's Update does on take-off
            Play(0.49);
            EXPECT_FALSE(hero->isLanding);
            Play(0.02);
            EXPECT_TRUE(hero->isLanding) << "LandStart on touch-down";
            Play(1.5);
            EXPECT_FALSE(hero->isLanding);
            ExpectTimeline(Calls({"LandStart", "LandSuccess"}), {{"LandStart", 0.5}, {"LandSuccess", 0.85}});
            ExpectTimeline(StatesOf("Base"),
                           {{"Jump", 0}, {"Landing", 0.5}, {move > 0 ? "Move" : "Idle", 1.0}});
            EXPECT_FALSE(anim->GetBool("Jump")) << "consumed by the take-off";
        }
    }
}

TEST_F(HeroControllers, FallingOffALedgeLoopsUntilTouchDownThenLands) {
    for (const char* set : kBothSets) {
        SCOPED_TRACE(set);
        Use(set);
        anim->SetBool("FallLoop", true);  // the ground test failed
        Play(1.5);
        anim->SetBool("FallLoop", false);  // grounded, falling
        Play(1);
        ExpectTimeline(StatesOf("Base"), {{"FallLoop", 0}, {"Landing", 1.5}, {"Idle", 2.0}});
        ExpectTimeline(Calls({"LandStart", "LandSuccess"}), {{"LandStart", 1.5}, {"LandSuccess", 1.85}});
    }
}

TEST_F(HeroControllers, AnAirborneJumpLandsFromTheTopOfItsArcAndFallsOnIfStillUp) {
    for (const char* set : kBothSets) {
        SCOPED_TRACE(set);
        Use(set);
        anim->SetTrigger("Jump");
        Play(kFrame);
        anim->SetBool("FallLoop", true);  // off the ground, rising slowly: near the top of the arc
        anim->SetBool("Landing", true);
        Play(1.5);
        const double down = 1.5 + kFrame;
        anim->SetBool("FallLoop", false);  // touch-down
        Play(1);
        ExpectTimeline(
            StatesOf("Base"),
            {{"Jump", 0}, {"Landing", 0.5}, {"FallLoop", 1.0}, {"Landing", down}, {"Idle", down + 0.5}});
        ExpectTimeline(
            Calls({"LandStart", "LandSuccess"}),
            {{"LandStart", 0.5}, {"LandSuccess", 0.85}, {"LandStart", down}, {"LandSuccess", down + 0.35}});
        EXPECT_FALSE(anim->GetBool("Landing")) << "cleared by LandSuccess";
    }
}

TEST_F(HeroControllers, AJumpThatLeavesTheGroundWithoutReachingTheTopFallsAfterTakeOff) {
    Use("HeroBareHand");
    anim->SetTrigger("Jump");
    anim->SetBool("FallLoop", true);
    Play(1);
    ExpectTimeline(StatesOf("Base"), {{"Jump", 0}, {"FallLoop", 0.5}});
    EXPECT_TRUE(Calls({"LandStart"}).empty());
}

TEST_F(HeroControllers, RunningStepsTwicePerCycle) {
    Use("HeroBareHand");
    anim->SetFloat("Move", 1);
    Play(1.5);
    ExpectTimeline(StatesOf("Base"), {{"Move", 0}});
    ExpectTimeline(
        Calls({"ZemkoFootStep"}),
        {{"ZemkoFootStep", 0.2}, {"ZemkoFootStep", 0.55}, {"ZemkoFootStep", 0.9}, {"ZemkoFootStep", 1.25}});
}

struct ComboCase {
    const char* what;
    std::vector<std::pair<double, double>> keyDown;  // [from, until) of scenario time
    std::vector<Moment> combat;                      // states of the Combat layer
    std::vector<Moment> events;
};

class HeroCombos : public HeroControllers {
protected:
    void Check(const ComboCase& c, double seconds, const std::set<std::string>& names) {
        SCOPED_TRACE(c.what);
        Begin();
        Play(seconds, [&](double now) {
            hero->MeleeHeld = false;
            for (const auto& [from, until] : c.keyDown) hero->MeleeHeld |= now >= from && now < until;
        });
        ExpectTimeline(StatesOf("Combat"), c.combat);
        ExpectTimeline(Calls(names), c.events);
        EXPECT_EQ(hero->ComboStep, 0);
        EXPECT_FALSE(hero->isMelee) << "the attack ended and the hero may move";
    }
};

TEST_F(HeroCombos, TheBareHandChainAdvancesOncePerWindowTaken) {
    Use("HeroBareHand");
    const std::vector<Moment> single = {{"PunchActive", 0.1},
                                        {"PunchDisActive", 0.25},
                                        {"comboPossible", 0.3},
                                        {"Combo", 0.5},
                                        {"ComboReset", 0.7}};
    const std::vector<Moment> chained = {
        {"PunchActive", 0.1},      {"PunchDisActive", 0.25},    {"comboPossible", 0.3}, {"Combo", 0.5},
        {"LeftPunchActive", 0.65}, {"LeftPunchDisActive", 0.9}, {"ComboReset", 1.3}};
    const ComboCase cases[] = {
        {"one press", {{0, 0.01}}, {{"AttackA", 0}, {"NoAttack", 0.7}}, single},
        {"held to the end of the chain",
         {{0, 1.29}},
         {{"AttackA", 0}, {"AttackB", 0.5}, {"NoAttack", 1.3}},
         chained},
        {"pressed again inside the window",
         {{0, 0.01}, {0.4, 0.41}},
         {{"AttackA", 0}, {"AttackB", 0.5}, {"NoAttack", 1.3}},
         chained},
        {"pressed again before the window",
         {{0, 0.01}, {0.2, 0.21}},
         {{"AttackA", 0}, {"NoAttack", 0.7}},
         single},
        {"pressed again after the window",
         {{0, 0.01}, {0.55, 0.56}},
         {{"AttackA", 0}, {"NoAttack", 0.7}},
         single},
    };
    const std::set<std::string> names = {"PunchActive",     "PunchDisActive",     "comboPossible", "Combo",
                                         "LeftPunchActive", "LeftPunchDisActive", "ComboReset"};
    for (const ComboCase& c : cases) Check(c, 1.5, names);
}

TEST_F(HeroCombos, TheWeaponChainRunsThroughThreeHits) {
    Use("HeroWeapon");
    auto hit = [](double at) {
        return std::vector<Moment>{{"WeaponActiveCol", at + 0.15},
                                   {"WeaponDisActiveCol", at + 0.35},
                                   {"comboWeaponPossible", at + 0.4},
                                   {"ComboWeapon", at + 0.6}};
    };
    auto join = [](std::vector<std::vector<Moment>> parts) {
        std::vector<Moment> all;
        for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    auto lastAt = [&](double at) {
        return std::vector<Moment>{{"WeaponActiveCol", at + 0.25},
                                   {"WeaponDisActiveCol", at + 0.55},
                                   {"ComboWeaponReset", at + 1.0}};
    };
    const ComboCase cases[] = {
        {"one press",
         {{0, 0.01}},
         {{"AttackA", 0}, {"NoAttack", 0.8}},
         join({hit(0), {{"ComboWeaponReset", 0.8}}})},
        {"held to the end of the chain",
         {{0, 2.19}},
         {{"AttackA", 0}, {"AttackB", 0.6}, {"AttackC", 1.2}, {"NoAttack", 2.2}},
         join({hit(0), hit(0.6), lastAt(1.2)})},
        {"let go after the first window: AttackB plays again until one of its windows is taken",
         {{0, 0.01}, {0.45, 0.46}, {1.65, 1.66}},
         {{"AttackA", 0}, {"AttackB", 0.6}, {"AttackB", 1.2}, {"AttackC", 1.8}, {"NoAttack", 2.8}},
         join({hit(0), hit(0.6), hit(1.2), lastAt(1.8)})},
    };
    const std::set<std::string> names = {"WeaponActiveCol", "WeaponDisActiveCol", "comboWeaponPossible",
                                         "ComboWeapon", "ComboWeaponReset"};
    for (const ComboCase& c : cases) Check(c, 3, names);
}

TEST_F(HeroCombos, ASpinRunsOnItsOwnAndNeitherAJumpNorAnAttackCutsItShort) {
    for (const char* set : kBothSets) {
        SCOPED_TRACE(set);
        Use(set);
        anim->SetFloat("Move", 1);
        Play(0.5);
        Begin();
        hero->isSpinning = true;
        anim->SetTrigger("SpinAttack");
        Play(2, [&](double now) {
            if (now >= 0.3 && now < 0.31) anim->SetTrigger("Jump");
            hero->MeleeHeld = now >= 0.6 && now < 0.61;  // a landing and an attack under way during the spin
        });
        ExpectTimeline(StatesOf("Spin"), {{"SpinAttack", 0}, {"NoSpin", 1.0}});
        ExpectTimeline(Calls({"SpinEnd", "LandStart", "LandSuccess"}),
                       {{"LandStart", 0.8}, {"SpinEnd", 1.0}, {"LandSuccess", 1.15}});
        ExpectTimeline(StatesOf("Base"), {{"Jump", 0.3}, {"Landing", 0.8}, {"Move", 1.3}});
        EXPECT_EQ(StatesOf("Combat").front().What, "AttackA");
        EXPECT_FALSE(hero->isSpinning);
        EXPECT_FALSE(hero->isLanding);
    }
}

TEST_F(HeroControllers, SwitchingSetsKeepsTheParametersAndStartsOver) {
    Use("HeroBareHand");
    anim->SetFloat("Move", 1);
    Play(0.25);
    ASSERT_EQ(anim->CurrentStateName(), "Move");
    std::string error;
    anim->SetController(engine.Assets().Get<engine::AnimatorController>("HeroWeapon", error));
    EXPECT_EQ(anim->CurrentStateName(), "Idle");
    EXPECT_FLOAT_EQ(anim->GetFloat("Move"), 1);
    Play(kFrame);
    EXPECT_EQ(anim->CurrentStateName(), "Move");
}

}  // namespace
