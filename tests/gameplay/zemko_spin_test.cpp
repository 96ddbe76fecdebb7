// ZemkoController's spin attack: its effects, volume and sound, the end the animation reports, the recovery
// delay before the next one, and a death cutting it short.

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "engine/components/particle_system.hpp"
#include "hero_fixture.hpp"

namespace {

using host::KeyCode;

// SpinEnd comes at the end of the 1 s spin animation; SpinDelay is 2 s in the fixture's layout.
class ZemkoControllerSpin : public hero_test::HeroFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadHero());
        Steps(2);
    }
    void TapN() {
        host.Input.Press(KeyCode::N);
        Step();
        host.Input.Release(KeyCode::N);
    }
    bool TornadoPlaying() { return At("Hero/Tornado")->GetComponent<engine::ParticleSystem>()->IsPlaying(); }
    bool EffectsShown() {
        return Shown("Hero/Tornado") && Shown("Hero/SpinColor") && Shown("Hero/SpinCollider");
    }
    bool EffectsHidden() {
        return !At("Hero/Tornado")->ActiveSelf() && !At("Hero/SpinColor")->ActiveSelf() &&
               !At("Hero/SpinCollider")->ActiveSelf();
    }
    std::size_t SpinSounds() { return host.Audio.Played("sounds/spin.wav"); }
};

TEST_F(ZemkoControllerSpin, NStartsTheSpinWithItsEffectsVolumeAndSound) {
    EXPECT_TRUE(EffectsHidden());
    TapN();
    EXPECT_TRUE(hero->isSpinning);
    EXPECT_TRUE(EffectsShown());
    EXPECT_TRUE(TornadoPlaying());
    EXPECT_EQ(SpinSounds(), 1u);
    EXPECT_EQ(hero->Anim->CurrentStateName(2), "SpinAttack");
}

TEST_F(ZemkoControllerSpin, TheSpinEndsWithItsAnimationAndTheNextWaitsOutSpinDelay) {
    TapN();
    Steps(14);
    EXPECT_TRUE(EffectsShown()) << "0.9375 s";
    Step();
    EXPECT_TRUE(EffectsHidden()) << "SpinEnd at 1 s";
    EXPECT_FALSE(TornadoPlaying());
    EXPECT_TRUE(hero->isSpinning) << "recovering";

    Steps(15);
    TapN();  // 2 s: recovering
    EXPECT_EQ(SpinSounds(), 1u);
    EXPECT_TRUE(EffectsHidden());
    Steps(15);
    EXPECT_TRUE(hero->isSpinning) << "2.9375 s";
    Step();
    EXPECT_FALSE(hero->isSpinning) << "SpinDelay over 2 s after SpinEnd";
    TapN();
    EXPECT_EQ(SpinSounds(), 2u) << "a spin every 3 s and a frame at most";
    EXPECT_TRUE(EffectsShown());
}

TEST_F(ZemkoControllerSpin, NDuringTheSpinDoesNothing) {
    TapN();
    Steps(4);
    TapN();
    Steps(4);
    EXPECT_EQ(SpinSounds(), 1u);
    EXPECT_FALSE(hero->Anim->GetBool("SpinAttack")) << "no second trigger waiting";
    Steps(6);
    EXPECT_TRUE(EffectsHidden()) << "the first spin ended on time";
}

// Swapping the animation set starts the animator over, so the spin's SpinEnd never comes: the swap ends
// the spin as SpinEnd would, and the next spin waits out SpinDelay from there. Frames count from the one
// in which N went down; SpinEnd comes in frame 16 (1 s in) and the recovery ends 32 frames (2 s) after
// the spin ends.
struct SwapCase {
    const char* What;
    bool StartInWeaponSet;
    int SwapAfterFrame;  // WeaponMode between this frame and the next
    int RecoveredInFrame;
};

void PrintTo(const SwapCase& c, std::ostream* os) {
    *os << c.What;
}

class ZemkoControllerSpinSwap : public ZemkoControllerSpin, public testing::WithParamInterface<SwapCase> {};

TEST_P(ZemkoControllerSpinSwap, WeaponModeDuringTheSpinEndsItWithItsRecoveryDelay) {
    const SwapCase& c = GetParam();
    if (c.StartInWeaponSet) hero->WeaponMode();
    int frame = 0;
    auto runTo = [&](int last) {
        for (; frame < last; ++frame) Step();
    };
    TapN();
    frame = 1;
    ASSERT_TRUE(EffectsShown());
    runTo(c.SwapAfterFrame);
    const bool spinning = EffectsShown();
    hero->WeaponMode();
    EXPECT_EQ(hero->isWeaponMode, !c.StartInWeaponSet);
    EXPECT_TRUE(hero->isSpinning) << "recovering, as after SpinEnd";
    EXPECT_TRUE(EffectsHidden());
    EXPECT_FALSE(TornadoPlaying());
    EXPECT_EQ(hero->Anim->CurrentStateName(2), "NoSpin") << "the new set starts without a spin";
    if (spinning) {
        Step();
        ++frame;
        EXPECT_TRUE(EffectsHidden()) << "no SpinEnd left to come";
    }

    runTo(c.RecoveredInFrame - 2);
    TapN();  // the last frame of the recovery
    ++frame;
    EXPECT_EQ(SpinSounds(), 1u) << "no spin within the recovery delay";
    EXPECT_TRUE(EffectsHidden());
    EXPECT_TRUE(hero->isSpinning);
    Step();
    EXPECT_FALSE(hero->isSpinning) << "SpinDelay is over";
    TapN();
    EXPECT_EQ(SpinSounds(), 2u) << "the next spin starts once it is";
    EXPECT_TRUE(EffectsShown());
    EXPECT_EQ(hero->Anim->CurrentStateName(2), "SpinAttack");
}

INSTANTIATE_TEST_SUITE_P(Swaps, ZemkoControllerSpinSwap,
                         testing::Values(SwapCase{"ToTheWeaponSetEarlyInTheSpin", false, 4, 4 + 32},
                                         SwapCase{"ToTheWeaponSetInTheSpinsLastFrame", false, 15, 15 + 32},
                                         SwapCase{"BackToTheBareHands", true, 8, 8 + 32},
                                         SwapCase{"DuringTheRecoveryWhichRunsOnAsItWas", false, 20, 16 + 32}),
                         [](const testing::TestParamInfo<SwapCase>& param) {
                             return std::string(param.param.What);
                         });

TEST_F(ZemkoControllerSpin, HidingTheHeroEndsTheSpinAtOnce) {
    TapN();
    Steps(4);
    heroObject->SetActive(false);
    EXPECT_TRUE(EffectsHidden());
    EXPECT_FALSE(TornadoPlaying());
    EXPECT_FALSE(hero->isSpinning);
    Steps(40);
    heroObject->SetActive(true);
    EXPECT_TRUE(EffectsHidden());
    TapN();
    EXPECT_TRUE(hero->isSpinning) << "no recovery left over";
    EXPECT_EQ(SpinSounds(), 2u);
}

}  // namespace
