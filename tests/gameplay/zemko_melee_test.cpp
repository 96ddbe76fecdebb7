// ZemkoController's melee: the combo chains that the attack animations open windows for, the attack
// volumes their events show and hide, and the switch between the bare-hand and the weapon sets.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hero_fixture.hpp"

namespace {

using host::KeyCode;

// Times in these tests count from the frame that starts an attack, as frame number times 1/16 s.
// An event takes effect in the first frame that reaches its time, so one at 0.3 s shows in frame
// 5, at 0.3125 s.
class ZemkoControllerMelee : public hero_test::HeroFixture {
protected:
    // The hero has to stand on the floor before a key is pressed, because a melee key does nothing
    // in the air.
    void SetUp() override {
        ASSERT_TRUE(LoadHero());
        Steps(4);
        ASSERT_TRUE(hero->isGrounded);
    }
    // Attacks play on animator layer 1, which rests in NoAttack.
    std::string Attack() { return std::string(hero->Anim->CurrentStateName(1)); }
    // Only changes the key state; the hero reacts in the next Step. Keys stay down until Let
    // releases them.
    void Hold(const std::vector<KeyCode>& keys) {
        for (KeyCode k : keys) host.Input.Press(k);
    }
    void Let(const std::vector<KeyCode>& keys) {
        for (KeyCode k : keys) host.Input.Release(k);
    }
};

// Frames of 1/16 s, the key held from frame 1: the bare-hand window opens at 0.3 s (frame 5) and is taken
// in frame 6; Combo at 0.5 s (frame 8) plays AttackB, whose ComboReset at 0.8 s comes 1.3 s in (frame 21).
TEST_F(ZemkoControllerMelee, TheBareHandChainAdvancesOncePerWindow) {
    // With both keys down a window could be taken once for each key; the second case shows that it
    // still gives a single step.
    for (const std::vector<KeyCode>& keys : {std::vector{KeyCode::V}, std::vector{KeyCode::V, KeyCode::B}}) {
        SCOPED_TRACE(keys.size() == 1 ? "V held" : "V and B held");
        ASSERT_TRUE(LoadHero());
        Steps(4);
        Hold(keys);
        Step();
        EXPECT_EQ(Attack(), "AttackA");
        EXPECT_EQ(hero->ComboStep, 1);
        EXPECT_TRUE(hero->isMelee);
        // Frame 5. The event opens the window after the hero has read its keys for the frame, so
        // the held key can take it in frame 6 at the earliest.
        Steps(4);
        EXPECT_TRUE(hero->ComboPossible) << "the window opened at 0.3 s";
        EXPECT_EQ(hero->ComboStep, 1);
        Step();
        EXPECT_FALSE(hero->ComboPossible);
        EXPECT_EQ(hero->ComboStep, 2) << "one step for the window, whatever the keys";
        // Frame 7. Taking the window only raises ComboStep; the animation goes on until the Combo
        // event in frame 8 reads it.
        Step();
        EXPECT_EQ(Attack(), "AttackA");
        Step();
        EXPECT_EQ(Attack(), "AttackB") << "Combo at 0.5 s";
        // Frame 20, at 1.25 s. AttackA's own reset at 0.7 s never came, since AttackB had replaced
        // it at 0.5 s.
        Steps(12);
        EXPECT_EQ(hero->ComboStep, 2) << "AttackB opens no window";
        EXPECT_TRUE(hero->isMelee) << "1.25 s";
        Step();
        EXPECT_EQ(hero->ComboStep, 0) << "ComboReset at 1.3 s";
        EXPECT_FALSE(hero->isMelee);
        EXPECT_EQ(Attack(), "NoAttack");
        Step();
        EXPECT_EQ(Attack(), "AttackA") << "the held key starts the chain over";
        EXPECT_EQ(hero->ComboStep, 1);
        // Releases the keys so that the next case starts its chain from a fresh press.
        Let(keys);
    }
}

// The weapon set's windows at 0.4 s of AttackA and AttackB, ComboWeapon at 0.6 s: AttackB 0.6 s in, AttackC
// 1.2 s in, ComboWeaponReset at the end of AttackC 2.2 s in (frame 36).
TEST_F(ZemkoControllerMelee, TheWeaponChainAdvancesOncePerWindowToItsThirdHit) {
    hero->WeaponMode();
    Hold({KeyCode::B});
    Step();
    EXPECT_EQ(Attack(), "AttackA");
    // Frame 8, at 0.5 s: the window opened in frame 7, the first past 0.4 s, and the held key took
    // it one frame later.
    Steps(7);
    EXPECT_EQ(hero->ComboStep, 2);
    Step();
    EXPECT_EQ(Attack(), "AttackA") << "0.5625 s";
    Step();
    EXPECT_EQ(Attack(), "AttackB") << "ComboWeapon at 0.6 s";
    Steps(6);
    EXPECT_EQ(hero->ComboStep, 2) << "1.0 s: AttackB's window is about to open";
    // Frame 18: AttackB's window opens in frame 17 and is taken in this one.
    Steps(2);
    EXPECT_EQ(hero->ComboStep, 3) << "its window taken";
    Step();
    EXPECT_EQ(Attack(), "AttackB") << "1.1875 s";
    Step();
    EXPECT_EQ(Attack(), "AttackC") << "ComboWeapon at 1.2 s";
    // Frame 35, the last before the reset at 2.2 s; frame 36 stands at 2.25 s.
    Steps(15);
    EXPECT_TRUE(hero->isMelee) << "2.1875 s";
    EXPECT_EQ(hero->ComboStep, 3) << "AttackC opens no window";
    Step();
    EXPECT_FALSE(hero->isMelee) << "ComboWeaponReset at 2.2 s";
    EXPECT_EQ(hero->ComboStep, 0);
}

TEST_F(ZemkoControllerMelee, AWindowNotTakenEndsTheChainAfterTheFirstHit) {
    Hold({KeyCode::V});
    Step();
    // Let go long before the window opens at 0.3 s, so no key is down to take it and AttackA runs
    // on to its own reset.
    Let({KeyCode::V});
    Steps(10);
    EXPECT_TRUE(hero->isMelee) << "0.6875 s";
    EXPECT_EQ(Attack(), "AttackA");
    Step();
    EXPECT_FALSE(hero->isMelee) << "ComboReset at 0.7 s";
    EXPECT_EQ(hero->ComboStep, 0);
    EXPECT_EQ(Attack(), "NoAttack");
}

// The animator starts over when the hero is hidden (a death) or its set is swapped: the attack's reset event
// never comes, so the attack must end there, or the hero could never move or attack again.
TEST_F(ZemkoControllerMelee, AnAttackCutShortByADeathOrASwapEndsWithIt) {
    for (const char* cut : {"hidden", "swapped"}) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(LoadHero());
        Steps(4);
        Hold({KeyCode::V});
        Step();
        Let({KeyCode::V});
        ASSERT_TRUE(hero->isMelee);
        if (std::string(cut) == "hidden") {
            // No frame runs between hiding and showing, so the flags checked below must be cleared
            // by these calls themselves and not by a later update.
            hero->Owner().SetActive(false);
            hero->Owner().SetActive(true);
        } else {
            hero->WeaponMode();
        }
        EXPECT_FALSE(hero->isMelee);
        EXPECT_EQ(hero->ComboStep, 0);
        // Only half a second, so the cut attack's reset at 0.7 s would not be due yet and cannot
        // be what makes the new attack possible.
        Steps(8);
        Hold({KeyCode::V});
        Step();
        EXPECT_TRUE(hero->isMelee) << "it can attack again";
        Let({KeyCode::V});
    }
}

TEST_F(ZemkoControllerMelee, AMeleeKeyInTheAirDoesNothing) {
    for (KeyCode key : {KeyCode::V, KeyCode::B}) {
        SCOPED_TRACE(std::string(host::KeyCodeName(key)));
        ASSERT_TRUE(LoadHero());
        // High enough that the hero is still falling after the four frames, a quarter of a second.
        heroObject->SetPosition({0, 8, 0});
        Hold({key});
        Steps(4);
        Let({key});
        EXPECT_FALSE(hero->isGrounded);
        EXPECT_FALSE(hero->isMelee);
        EXPECT_EQ(hero->ComboStep, 0);
        EXPECT_EQ(Attack(), "NoAttack");
    }
}

TEST_F(ZemkoControllerMelee, AKeyHeldDuringAChainRaisesCanSwitchWeaponForSevenSeconds) {
    Hold({KeyCode::V});
    Step();
    EXPECT_FALSE(hero->CanSwitchWeapon) << "the first press only starts the chain";
    // The key is let go right after this frame, so the flag was raised here and the 7 s count from
    // here: 112 frames, split below into 111 and one.
    Step();  // 0.125 s
    Let({KeyCode::V});
    EXPECT_TRUE(hero->CanSwitchWeapon);
    Steps(111);
    EXPECT_TRUE(hero->CanSwitchWeapon) << "6.9375 s after it was raised";
    Step();
    EXPECT_FALSE(hero->CanSwitchWeapon) << "7 s after it was raised";
}

TEST_F(ZemkoControllerMelee, TheAttackEventsShowAndHideTheirVolumes) {
    // The rows run in order on one hero, and each hiding row follows one that showed the same
    // volume. The resets differ: ComboReset hides the left fist but leaves the right one, and
    // ComboWeaponReset leaves the weapon volume shown.
    struct Case {
        const char* Event;
        const char* Volume;
        bool Shown;
    } cases[] = {
        {"PunchActive", "Hero/RightPunch", true},    {"PunchDisActive", "Hero/RightPunch", false},
        {"LeftPunchActive", "Hero/LeftPunch", true}, {"LeftPunchDisActive", "Hero/LeftPunch", false},
        {"WeaponActiveCol", "Hero/WeaponCol", true}, {"WeaponDisActiveCol", "Hero/WeaponCol", false},
        {"LeftPunchActive", "Hero/LeftPunch", true}, {"ComboReset", "Hero/LeftPunch", false},
        {"PunchActive", "Hero/RightPunch", true},    {"ComboReset", "Hero/RightPunch", true},
        {"WeaponActiveCol", "Hero/WeaponCol", true}, {"ComboWeaponReset", "Hero/WeaponCol", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Event) + " on " + c.Volume);
        // Calls the event by name as an animation would, with no attack playing; a name the hero
        // does not know fails here.
        ASSERT_TRUE(hero->CallOperation(c.Event));
        EXPECT_EQ(Shown(c.Volume), c.Shown);
    }
}

TEST_F(ZemkoControllerMelee, TheBareHandChainSwingsEachFistInTurn) {
    Hold({KeyCode::V});
    Step();
    Step();
    EXPECT_TRUE(Shown("Hero/RightPunch")) << "0.125 s";
    Steps(2);
    EXPECT_FALSE(Shown("Hero/RightPunch")) << "0.25 s";
    // Frame 11, at 0.6875 s; AttackB began at 0.5 s in frame 8.
    Steps(7);
    EXPECT_TRUE(Shown("Hero/LeftPunch")) << "AttackB 0.1875 s in";
    Steps(4);
    EXPECT_FALSE(Shown("Hero/LeftPunch")) << "AttackB 0.4375 s in";
    Let({KeyCode::V});
}

TEST_F(ZemkoControllerMelee, WeaponModeSwapsTheAnimationSetEachCall) {
    // The hero starts with bare hands, so odd calls turn the weapon set on and even calls turn it
    // off.
    for (int call = 1; call <= 3; ++call) {
        SCOPED_TRACE("call " + std::to_string(call));
        hero->WeaponMode();
        const bool weapon = call % 2 == 1;
        EXPECT_EQ(hero->isWeaponMode, weapon);
        EXPECT_EQ(hero->Anim->Controller()->Name, weapon ? "HeroWeapon" : "HeroBareHand");
    }
}

}  // namespace
