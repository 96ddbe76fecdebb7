/*
 * Checks when a particle system counts as playing: for its duration, while looping, and on being
 * enabled.
 */
#include "engine/components/particle_system.hpp"

#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace {

class ParticleSystemTest : public testing_support::EngineFixture {
protected:
    // Made asleep, so the test sets it up before OnEnable.
    engine::ParticleSystem& MakeInactive() {
        // The object must be inactive before the component is added, or OnEnable would run with
        // the default settings before the test could change them.
        object_.SetActive(false);
        return *object_.AddComponent<engine::ParticleSystem>();
    }
    engine::Object& object_ = engine.CreateObject("Sparks");
};

TEST_F(ParticleSystemTest, PlaysForItsDurationOfScaledTime) {
    engine::ParticleSystem& sparks = MakeInactive();
    sparks.Duration = 1;
    sparks.PlayOnAwake = false;
    object_.SetActive(true);
    EXPECT_FALSE(sparks.IsPlaying());
    sparks.Play();
    Run(0.875);
    EXPECT_TRUE(sparks.IsPlaying());
    engine.SetTimeScale(0);
    // Five seconds at a time scale of 0 add nothing to the system's clock: 0.875 + 0 + 0.125
    // reaches the duration of 1 exactly.
    Run(5);
    EXPECT_TRUE(sparks.IsPlaying());
    engine.SetTimeScale(1);
    Run(0.125);
    EXPECT_FALSE(sparks.IsPlaying());
}

TEST_F(ParticleSystemTest, LoopingPlaysUntilStopped) {
    engine::ParticleSystem& sparks = MakeInactive();
    sparks.Looping = true;
    object_.SetActive(true);  // PlayOnAwake by default
    Run(10);
    EXPECT_TRUE(sparks.IsPlaying());
    sparks.Stop();
    EXPECT_FALSE(sparks.IsPlaying());
}

TEST_F(ParticleSystemTest, PlayOnAwakeStartsItWhenEnabled) {
    engine::ParticleSystem& sparks = MakeInactive();
    // Keeps the component off while its object wakes, so the later SetEnabled is what starts it,
    // with no frame in between.
    sparks.SetEnabled(false);
    object_.SetActive(true);
    EXPECT_FALSE(sparks.IsPlaying());
    sparks.SetEnabled(true);
    EXPECT_TRUE(sparks.IsPlaying());
}

}  // namespace
