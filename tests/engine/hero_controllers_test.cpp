// The hero's two animator controllers (content/animation/HeroBareHand.json and HeroWeapon.json): their
// locomotion driven the way the hero's controller drives it, against a stand-in that records the events;
// their combos and spin on the real hero.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/engine.hpp"
#include "gameplay/hero_fixture.hpp"
#include "support/engine_fixture.hpp"

namespace {

// One entry of a timeline, used both for what a scenario recorded and for what a test expects, so
// that ExpectTimeline can compare the two lists index by index.
struct Moment {
    std::string What;
    double Seconds;  // scaled time from the start of the scenario
};

// Each moment in order, seen in the first frame of 1/60 s that reaches it.
void ExpectTimeline(const std::vector<Moment>& actual, const std::vector<Moment>& expected) {
    constexpr double kFrame = 1.0 / 60;
    std::vector<std::string> actualNames, expectedNames;
    for (const Moment& m : actual) actualNames.push_back(m.What);
    for (const Moment& m : expected) expectedNames.push_back(m.What);
    // Names are compared before times: a missing, extra or swapped moment stops here with both
    // lists printed, and the loop below can index the two vectors together. The assertion returns
    // from this helper only; the calling test goes on.
    ASSERT_EQ(actualNames, expectedNames);
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(expected[i].What + " at " + std::to_string(expected[i].Seconds));
        // An expected 0.5 accepts times from 0.5 up to 0.5167, one frame later. A change set
        // before the first frame is seen at 0.0167 and so still matches an expected 0. The 1e-6
        // absorbs the rounding of a clock summed from many frames.
        EXPECT_GE(actual[i].Seconds, expected[i].Seconds - 1e-6);
        EXPECT_LT(actual[i].Seconds, expected[i].Seconds + kFrame + 1e-6);
    }
}

// Records the animation events and answers the landing ones as the hero does; the locomotion of both sets
// needs nothing more. The combos and the spin are tried on the real hero (HeroCombos below).
class HeroStandIn final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(HeroStandIn)
public:
    static void Describe(engine::ClassBuilder<HeroStandIn>& c) {
        // The animation events name their functions, so each one that either set can raise is
        // registered here under the exact name used in the controllers, odd capitals included.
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
    void LandStart() {
        Call("LandStart");
        isLanding = true;
    }
    void LandSuccess() {
        Call("LandSuccess");
        isLanding = false;
        // The controller does not clear this parameter by itself. While it stays true a jump goes
        // on to Landing even with FallLoop set, which the airborne jump test relies on, and that
        // test checks that it is false at the end.
        Owner().GetComponent<engine::Animator>()->SetBool("Landing", false);
    }
    void ZemkoFootStep() { Call("ZemkoFootStep"); }
    void comboPossible() { Call("comboPossible"); }
    void comboWeaponPossible() { Call("comboWeaponPossible"); }
    void Combo() { Call("Combo"); }
    void ComboWeapon() { Call("ComboWeapon"); }
    void ComboReset() { Call("ComboReset"); }
    void ComboWeaponReset() { Call("ComboWeaponReset"); }
    void PunchActive() { Call("PunchActive"); }
    void PunchDisActive() { Call("PunchDisActive"); }
    void LeftPunchActive() { Call("LeftPunchActive"); }
    void LeftPunchDisActive() { Call("LeftPunchDisActive"); }
    void WeaponActiveCol() { Call("WeaponActiveCol"); }
    void WeaponDisActiveCol() { Call("WeaponDisActiveCol"); }
    void SpinEnd() { Call("SpinEnd"); }

    bool isLanding = false;
    // Engine time at which the scenario began. Begin sets it, and Call subtracts it so that the
    // recorded moments are in scenario time.
    double Origin = 0;
    std::vector<Moment> Calls;

private:
    void Call(const char* name) { Calls.push_back({name, GetTime().Time - Origin}); }
};

class HeroControllers : public testing_support::EngineFixture {
protected:
    static constexpr double kFrame = 1.0 / 60;

    // Both components sit on one object, because LandSuccess looks for the Animator on its own
    // owner.
    HeroControllers() {
        engine::Object& o = engine.CreateObject("Zemko");
        hero = o.AddComponent<HeroStandIn>();
        anim = o.AddComponent<engine::Animator>();
    }
    void Use(const std::string& name) {
        std::string error;
        auto controller = engine.Assets().Get<engine::AnimatorController>(name, error);
        // A failed load returns from Use only, not from the test that called it.
        ASSERT_TRUE(controller) << error;
        anim->SetController(controller);
        // One frame runs under the new controller before time 0, so whatever it does on starting
        // is dropped by Begin and does not show up in the timeline.
        Frame(kFrame);
        Begin();
    }
    // The scenario's time 0 is now, before the next frame.
    void Begin() {
        hero->Origin = engine.GetTime().Time;
        hero->Calls.clear();
        states.clear();
        // An empty name matches no state, so the Watch calls below note every layer as just
        // entered. They are made only to fill last with the current names and times; the entries
        // they add to states are cleared straight after. Without this the state already playing
        // would be reported as entered in the first frame.
        last.assign(static_cast<std::size_t>(anim->LayerCount()), {"", 0});
        for (int l = 0; l < anim->LayerCount(); ++l) Watch(l);
        states.clear();
    }
    // Frames of 1/60 s; `before` gets the scenario time at which each frame begins.
    void Play(double seconds, const std::function<void(double)>& before = {}) {
        // Whole frames, rounded to the nearest: 0.5 s gives 30 and 0.49 s gives 29 (29.4).
        // Rounding also keeps a quotient that comes out a hair under a whole number from losing a
        // frame.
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
            // A prefix test: rfind from position 0 can match only at the start. The slash is part
            // of the prefix, so a layer whose name merely begins with this one is not taken in,
            // and the substr then cuts off both.
            if (m.What.rfind(layer + "/", 0) == 0)
                out.push_back({m.What.substr(layer.size() + 1), m.Seconds});
        }
        return out;
    }
    HeroStandIn* hero = nullptr;
    engine::Animator* anim = nullptr;
    std::vector<Moment> states;  // "Layer/State" each time a layer enters a state

private:
    void Watch(int l) {
        const std::string name(anim->CurrentStateName(l));
        const double time = anim->StateTime(l);
        // Bound by reference, so the two assignments at the end store the layer's state for the
        // next frame.
        auto& [lastName, lastTime] = last[static_cast<std::size_t>(l)];
        // A state that is entered again keeps its name, and only its time falling back gives it
        // away. A looping state does not count as entered again: the running test plays several
        // steps of Move and expects a single entry.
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
        // A parameter must have the right type as well as the right name, since the hero sets each
        // through the call for its type. FindParameter gives a negative index for an unknown name,
        // which has to be caught before it is used as a subscript.
        for (const auto& [name, type] : parameters) {
            const int i = c->FindParameter(name);
            ASSERT_GE(i, 0) << name;
            EXPECT_EQ(c->Parameters[static_cast<std::size_t>(i)].Type, type) << name;
        }
        // The states listed must be present, but further ones, such as the resting states of other
        // layers, do not fail the test.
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
            // Parameters survive a change of controller, so the value left by the previous pass
            // has to be overwritten, with 0 as well as with 1.
            anim->SetFloat("Move", move);
            Play(0.5);
            // Time 0 moves to the take-off, after the half second in which the animator settled in
            // Idle or Move.
            Begin();
            anim->SetTrigger("Jump");  // as the hero's Update does on take-off
            // 29 frames, ending at 0.483 s, just short of the touch-down. The 0.02 s below rounds
            // to one frame, which ends at 0.5 s and has to bring LandStart.
            Play(0.49);
            EXPECT_FALSE(hero->isLanding);
            Play(0.02);
            EXPECT_TRUE(hero->isLanding) << "LandStart on touch-down";
            Play(1.5);
            EXPECT_FALSE(hero->isLanding);
            // Landing starts at 0.5 and lasts 0.5 s, but LandSuccess comes 0.35 s into it, so the
            // hero is free again at 0.85 while the state still plays until 1.0.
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
        // No Jump trigger is set, so the base layer goes straight to FallLoop and stays there for
        // as long as the parameter is true.
        anim->SetBool("FallLoop", true);  // the ground test failed
        Play(1.5);
        anim->SetBool("FallLoop", false);  // grounded, falling
        Play(1);
        // Clearing FallLoop at 1.5 starts Landing at once, without waiting for a loop to finish.
        // The rest follows the times of a jump: LandSuccess 0.35 s later at 1.85, Idle 0.5 s later
        // at 2.0.
        ExpectTimeline(StatesOf("Base"), {{"FallLoop", 0}, {"Landing", 1.5}, {"Idle", 2.0}});
        ExpectTimeline(Calls({"LandStart", "LandSuccess"}), {{"LandStart", 1.5}, {"LandSuccess", 1.85}});
    }
}

TEST_F(HeroControllers, AnAirborneJumpLandsFromTheTopOfItsArcAndFallsOnIfStillUp) {
    for (const char* set : kBothSets) {
        SCOPED_TRACE(set);
        Use(set);
        anim->SetTrigger("Jump");
        // One frame with the trigger alone lets the jump begin before the airborne parameters
        // change.
        Play(kFrame);
        anim->SetBool("FallLoop", true);  // off the ground, rising slowly: near the top of the arc
        anim->SetBool("Landing", true);
        Play(1.5);
        // The touch-down falls after 91 frames: the single one above and the 90 of the 1.5 s.
        const double down = 1.5 + kFrame;
        anim->SetBool("FallLoop", false);  // touch-down
        Play(1);
        // With both parameters true the jump ends in Landing at 0.5, not in FallLoop. LandSuccess
        // clears Landing at 0.85, but FallLoop is still true when the state ends at 1.0, so the
        // hero falls on and lands a second time at the real touch-down. That is why LandStart and
        // LandSuccess are each expected twice.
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
    // Set together with the trigger, before any frame has run: Jump still comes first and plays
    // its full 0.5 s. As Landing stays false, the jump then goes on to FallLoop, and no LandStart
    // is raised.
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
    // Steps are 0.35 s apart, so a cycle of two takes 0.7 s: 0.2 and 0.55 belong to the first
    // cycle, 0.9 and 1.25 to the second. The next would come at 1.6, after the 1.5 s played.
    ExpectTimeline(
        Calls({"ZemkoFootStep"}),
        {{"ZemkoFootStep", 0.2}, {"ZemkoFootStep", 0.55}, {"ZemkoFootStep", 0.9}, {"ZemkoFootStep", 1.25}});
}

// The combos and the spin on the real hero: ZemkoController answering the animation events of the game's
// two sets, driven by its keys. What the test sees is what the hero does with each event: the volumes it
// shows and hides, its combo flags and the states the animator plays.
// A key held over [From, Until) of scenario time.
struct KeySpan {
    host::KeyCode Key;
    double From;
    double Until;
};

class HeroCombos : public hero_test::HeroFixture {
protected:
    static constexpr double kFrame = 1.0 / 60;

    // A fresh level, the hero standing on the ground.
    void Reload() {
        ASSERT_TRUE(LoadHero());
        // The sound manager unloaded with the previous scene reads as the game quitting; this scene's is new.
        testing_support::ResetGameStatics();
        // A few frames let the fresh scene settle; the line below makes sure that the hero really
        // is on the ground before a scenario starts.
        Steps(4, kFrame);
        ASSERT_TRUE(hero->isGrounded);
        // Fetched again after each load, because the previous level's animator went with its hero.
        anim = hero->Anim.Get();
        ASSERT_NE(anim, nullptr);
    }
    // The scenario's time 0 is now, before the next frame.
    void Begin() {
        origin = engine.GetTime().Time;
        seen.clear();
        // With last empty, Watch records every value as new, and clearing seen drops that first
        // reading, so only later changes count. The stateTimes map needs no clearing: the same
        // Watch overwrites the time of each layer, and a false re-entry against the previous scene
        // is dropped with the rest.
        last.clear();
        Watch();
        seen.clear();
    }
    // Frames of 1/60 s with these keys held.
    void Play(double seconds, const std::vector<KeySpan>& keys = {}) {
        // Keys that are down as the host knows them. Comparing this set with the one wanted for
        // the frame gives one Press and one Release per span, however many frames the span covers.
        std::set<host::KeyCode> held;
        for (long i = 0, n = std::lround(seconds / kFrame); i < n; ++i) {
            const double now = engine.GetTime().Time - origin;
            std::set<host::KeyCode> down;
            for (const KeySpan& k : keys) {
                // Spans are tested against the time at which a frame begins. A span of 0.01 s is
                // shorter than a frame and covers at most one such time, so {0, 0.01} is a key
                // pressed for the first frame and released in the second.
                if (now >= k.From && now < k.Until) down.insert(k.Key);
            }
            for (host::KeyCode key : down) {
                if (!held.count(key)) host.Input.Press(key);
            }
            for (host::KeyCode key : held) {
                if (!down.count(key)) host.Input.Release(key);
            }
            held = down;
            Step(kFrame);
            Watch();
        }
        // The set of held keys is local to this call, so keys still down at the end must be let go
        // here; otherwise they would stay pressed in whatever runs next.
        for (host::KeyCode key : held) host.Input.Release(key);
    }
    // What was seen of these ("Combat" for that animator layer's states, or a name of Watch), in order.
    std::vector<Moment> Seen(const std::set<std::string>& names) const {
        std::vector<Moment> out;
        for (const Moment& m : seen) {
            // Entries read "Name value", so the part before the first space is the name: "Combat
            // AttackA" is found under "Combat".
            const std::string what = m.What.substr(0, m.What.find(' '));
            if (names.count(what)) out.push_back(m);
        }
        return out;
    }

    engine::Animator* anim = nullptr;

private:
    static const char* Shown(bool shown) { return shown ? "shown" : "hidden"; }
    // Each change as "Name value" at the scenario time of the frame that made it.
    void Watch() {
        // The order of this list is the order of moments within one frame, with the animator's
        // layers last. Expected timelines follow it: at the end of an attack ComboPossible,
        // ComboStep and isMelee come before the Combat state. Moving a line here breaks them.
        std::vector<std::pair<std::string, std::string>> now = {
            {"RightPunch", Shown(At("Hero/RightPunch")->ActiveSelf())},
            {"LeftPunch", Shown(At("Hero/LeftPunch")->ActiveSelf())},
            {"WeaponCol", Shown(At("Hero/WeaponCol")->ActiveSelf())},
            {"SpinEffects", Shown(At("Hero/Tornado")->ActiveSelf() && At("Hero/SpinColor")->ActiveSelf() &&
                                  At("Hero/SpinCollider")->ActiveSelf())},
            {"ComboPossible", hero->ComboPossible ? "true" : "false"},
            {"ComboStep", std::to_string(hero->ComboStep)},
            {"isMelee", hero->isMelee ? "true" : "false"},
            {"isSpinning", hero->isSpinning ? "true" : "false"},
            {"isLanding", hero->isLanding ? "true" : "false"},
        };
        for (int l = 0; l < anim->LayerCount(); ++l) {
            const std::string layer = anim->Controller()->Layers[static_cast<std::size_t>(l)].Name;
            // A state entered again shows as its time going back.
            const float time = anim->StateTime(l);
            // The count comes first, so a layer not met before is never taken for one entered
            // again.
            const bool again = stateTimes.count(layer) && time < stateTimes[layer];
            stateTimes[layer] = time;
            // The mark carries a re-entry through the list of plain strings; the loop below strips
            // it before the value is stored or reported.
            now.push_back({layer, std::string(anim->CurrentStateName(l)) + (again ? "#" : "")});
        }
        const double t = engine.GetTime().Time - origin;
        for (auto& [name, value] : now) {
            const bool again = !value.empty() && value.back() == '#';
            if (again) value.pop_back();
            auto it = last.find(name);
            // Reported when first met, when changed, or when the same state was entered again,
            // which an equal name alone would hide.
            if (it == last.end() || it->second != value || again) seen.push_back({name + " " + value, t});
            last[name] = value;
        }
    }

    double origin = 0;
    std::vector<Moment> seen;
    std::map<std::string, std::string> last;
    std::map<std::string, float> stateTimes;
};

struct ComboCase {
    const char* what;
    std::vector<std::pair<double, double>> keyDown;  // [from, until) of scenario time
    std::vector<Moment> seen;
};

TEST_F(HeroCombos, TheBareHandChainAdvancesOncePerWindowTaken) {
    const double taken = 0.3 + kFrame;  // the frame after the window opens
    // The window opens at 0.3 and nothing takes it, so it stays open until the attack ends at 0.7,
    // where the flags are reset and the layer goes back to NoAttack.
    const std::vector<Moment> single = {{"ComboStep 1", 0},           {"isMelee true", 0},
                                        {"Combat AttackA", 0},        {"RightPunch shown", 0.1},
                                        {"RightPunch hidden", 0.25},  {"ComboPossible true", 0.3},
                                        {"ComboPossible false", 0.7}, {"ComboStep 0", 0.7},
                                        {"isMelee false", 0.7},       {"Combat NoAttack", 0.7}};
    // Taking the window only raises ComboStep. AttackB starts later, at 0.5, when the Combo event
    // finds the raised step, and lasts 0.8 s to 1.3. It opens no window of its own, so the chain
    // ends there.
    const std::vector<Moment> chained = {{"ComboStep 1", 0},
                                         {"isMelee true", 0},
                                         {"Combat AttackA", 0},
                                         {"RightPunch shown", 0.1},
                                         {"RightPunch hidden", 0.25},
                                         {"ComboPossible true", 0.3},
                                         {"ComboPossible false", taken},
                                         {"ComboStep 2", taken},
                                         {"Combat AttackB", 0.5},
                                         {"LeftPunch shown", 0.65},
                                         {"LeftPunch hidden", 0.9},
                                         {"ComboStep 0", 1.3},
                                         {"isMelee false", 1.3},
                                         {"Combat NoAttack", 1.3}};
    // Pressed again inside the window: taken in the first frame of the press.
    std::vector<Moment> pressedInside = chained;
    // Entries 6 and 7 are "ComboPossible false" and "ComboStep 2", the two moments that follow the
    // key. An entry put in ahead of them in chained shifts these indices.
    pressedInside[6].Seconds = pressedInside[7].Seconds = 0.4;
    // Pressed again after Combo has passed: the window, still open, is taken, but nothing plays AttackB.
    const std::vector<Moment> pressedLate = {{"ComboStep 1", 0},
                                             {"isMelee true", 0},
                                             {"Combat AttackA", 0},
                                             {"RightPunch shown", 0.1},
                                             {"RightPunch hidden", 0.25},
                                             {"ComboPossible true", 0.3},
                                             {"ComboPossible false", 0.55},
                                             {"ComboStep 2", 0.55},
                                             {"ComboStep 0", 0.7},
                                             {"isMelee false", 0.7},
                                             {"Combat NoAttack", 0.7}};
    const ComboCase cases[] = {
        {"one press", {{0, 0.01}}, single},
        {"held to the end of the chain", {{0, 1.29}}, chained},
        {"pressed again inside the window", {{0, 0.01}, {0.4, 0.41}}, pressedInside},
        {"pressed again before the window", {{0, 0.01}, {0.2, 0.21}}, single},
        {"pressed again after Combo", {{0, 0.01}, {0.55, 0.56}}, pressedLate},
    };
    // Each case loads its own level, so flags and animator state left by one cannot reach the
    // next. A press at 0.2, before the window opens, is not remembered: that case expects the same
    // timeline as a single press.
    for (const ComboCase& c : cases) {
        SCOPED_TRACE(c.what);
        Reload();
        Begin();
        std::vector<KeySpan> keys;
        for (const auto& [from, until] : c.keyDown) keys.push_back({host::KeyCode::V, from, until});
        Play(1.5, keys);
        ExpectTimeline(Seen({"RightPunch", "LeftPunch", "ComboPossible", "ComboStep", "isMelee", "Combat"}),
                       c.seen);
        EXPECT_EQ(hero->ComboStep, 0);
        EXPECT_FALSE(hero->isMelee) << "the attack ended and the hero may move";
    }
}

TEST_F(HeroCombos, TheWeaponChainRunsThroughThreeHits) {
    // One hit of AttackA or AttackB starting at `at`, its window taken `takenAfter` seconds after it opens
    // (a negative value: not taken).
    auto hit = [](double at, double takenAfter) {
        // Offsets count from the start of the attack. With at = 0.6 and the window taken one frame
        // after it opens, the collider shows at 0.75 and hides at 0.95, and the window opens at
        // 1.0 and closes at 1.0167.
        std::vector<Moment> m = {{"WeaponCol shown", at + 0.15},
                                 {"WeaponCol hidden", at + 0.35},
                                 {"ComboPossible true", at + 0.4}};
        if (takenAfter >= 0) {
            m.push_back({"ComboPossible false", at + 0.4 + takenAfter});
        }
        return m;
    };
    // Joins the parts as they stand and does not sort them, so a case has to list them in the
    // order of their times.
    auto join = [](std::vector<std::vector<Moment>> parts) {
        std::vector<Moment> all;
        for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const std::vector<Moment> start = {{"ComboStep 1", 0}, {"isMelee true", 0}, {"Combat AttackA", 0}};
    auto step = [](int n, double at) { return std::vector<Moment>{{"ComboStep " + std::to_string(n), at}}; };
    auto state = [](const char* name, double at) {
        return std::vector<Moment>{{std::string("Combat ") + name, at}};
    };
    // AttackC has a longer strike than the other two and opens no window, so nothing can follow
    // it.
    auto lastHit = [](double at) {
        return std::vector<Moment>{{"WeaponCol shown", at + 0.25}, {"WeaponCol hidden", at + 0.55}};
    };
    // A window that was never taken is still open when the attack ends and is closed there, which
    // adds one moment. After a taken window the flag is already false and no change is seen.
    auto end = [](double at, bool windowOpen) {
        std::vector<Moment> m;
        if (windowOpen) m.push_back({"ComboPossible false", at});
        for (const char* e : {"ComboStep 0", "isMelee false", "Combat NoAttack"}) m.push_back({e, at});
        return m;
    };
    // Delay with which a held key takes a window. The last case writes out the second AttackB by
    // hand: the window opened at 1.0 was not taken and is still open when the state starts over at
    // 1.2, so opening it again at 1.6 changes nothing and gives no moment, which hit would have
    // listed. The press at 1.65 takes it, and AttackC follows at 1.8.
    const double frame = kFrame;
    // Ordered as the frames see them; within a frame, in the order Watch reads them.
    const ComboCase cases[] = {
        {"one press", {{0, 0.01}}, join({start, hit(0, -1), end(0.8, true)})},
        {"held to the end of the chain",
         {{0, 2.19}},
         join({start, hit(0, frame), step(2, 0.4 + frame), state("AttackB", 0.6), hit(0.6, frame),
               step(3, 1.0 + frame), state("AttackC", 1.2), lastHit(1.2), end(2.2, false)})},
        {"let go after the first window: AttackB plays again until one of its windows is taken",
         {{0, 0.01}, {0.45, 0.46}, {1.65, 1.66}},
         join({start,
               hit(0, 0.05),
               step(2, 0.45),
               state("AttackB", 0.6),
               hit(0.6, -1),
               state("AttackB", 1.2),
               {{"WeaponCol shown", 1.35}, {"WeaponCol hidden", 1.55}},
               {{"ComboPossible false", 1.65}},
               step(3, 1.65),
               state("AttackC", 1.8),
               lastHit(1.8),
               end(2.8, false)})},
    };
    for (const ComboCase& c : cases) {
        SCOPED_TRACE(c.what);
        Reload();
        // Needed after every Reload, since the new hero starts with bare hands, and before Begin,
        // so that the change of set stays out of the timeline.
        hero->WeaponMode();
        Begin();
        std::vector<KeySpan> keys;
        for (const auto& [from, until] : c.keyDown) keys.push_back({host::KeyCode::B, from, until});
        // Long enough for the slowest case, whose chain ends at 2.8.
        Play(3, keys);
        ExpectTimeline(Seen({"WeaponCol", "ComboPossible", "ComboStep", "isMelee", "Combat"}), c.seen);
        EXPECT_EQ(hero->ComboStep, 0);
        EXPECT_FALSE(hero->isMelee) << "the attack ended and the hero may move";
    }
}

TEST_F(HeroCombos, ASpinRunsOnItsOwnAndNeitherAJumpNorAnAttackCutsItShort) {
    for (const bool weapon : {false, true}) {
        SCOPED_TRACE(weapon ? "HeroWeapon" : "HeroBareHand");
        Reload();
        if (weapon) hero->WeaponMode();
        // Keeps the hero running through the whole scenario, which is why the base layer returns
        // to Move and not to Idle after the jump.
        host.Input.SetAxis("Vertical", 1);
        Play(0.5);
        Begin();
        // Counted before the keys are pressed and compared as a difference, so that entries from
        // earlier passes do not matter.
        const std::size_t jumps = host.Log.Count("Jumpinggggggggg");
        const std::size_t spins = host.Audio.Played("sounds/spin.wav");
        // The spin at once, a jump at 0.3 s and an attack at 0.6 s, both under way during the spin.
        Play(3.2, {{host::KeyCode::N, 0, 0.01},
                   {host::KeyCode::Space, 0.3, 0.31},
                   {weapon ? host::KeyCode::B : host::KeyCode::V, 0.6, 0.61}});
        host.Input.SetAxis("Vertical", 0);
        // The effects and the spin state end together at 1.0, but isSpinning stays true until 3.0.
        // The Play above runs to 3.2 so as to see that last change.
        ExpectTimeline(Seen({"Spin", "SpinEffects", "isSpinning"}), {{"SpinEffects shown", 0},
                                                                     {"isSpinning true", 0},
                                                                     {"Spin SpinAttack", 0},
                                                                     {"SpinEffects hidden", 1.0},
                                                                     {"Spin NoSpin", 1.0},
                                                                     {"isSpinning false", 3.0}});
        // These are the times of a jump on its own, moved by the 0.3 s at which the key goes down:
        // touch-down at 0.8, isLanding cleared at 1.15, Move at 1.3. The spin runs on its own
        // layer and shifts none of them.
        ExpectTimeline(Seen({"Base", "isLanding"}), {{"Base Jump", 0.3},
                                                     {"isLanding true", 0.8},
                                                     {"Base Landing", 0.8},
                                                     {"isLanding false", 1.15},
                                                     {"Base Move", 1.3}});
        // Only the first change is checked, as the attack's course is covered by the chain tests;
        // here it matters that it starts during the spin.
        const std::vector<Moment> combat = Seen({"Combat"});
        ASSERT_FALSE(combat.empty());
        EXPECT_EQ(combat.front().What, "Combat AttackA");
        EXPECT_NEAR(combat.front().Seconds, 0.6, kFrame + 1e-6);
        EXPECT_EQ(host.Log.Count("Jumpinggggggggg"), jumps + 1);
        EXPECT_EQ(host.Audio.Played("sounds/spin.wav"), spins + 1);
    }
}

TEST_F(HeroControllers, SwitchingSetsKeepsTheParametersAndStartsOver) {
    Use("HeroBareHand");
    anim->SetFloat("Move", 1);
    Play(0.25);
    ASSERT_EQ(anim->CurrentStateName(), "Move");
    std::string error;
    anim->SetController(engine.Assets().Get<engine::AnimatorController>("HeroWeapon", error));
    // No frame has run since the change: the new controller starts in its first state at once.
    // Move is still 1, so a single frame is enough to leave Idle again.
    EXPECT_EQ(anim->CurrentStateName(), "Idle");
    EXPECT_FLOAT_EQ(anim->GetFloat("Move"), 1);
    Play(kFrame);
    EXPECT_EQ(anim->CurrentStateName(), "Move");
}

}  // namespace
