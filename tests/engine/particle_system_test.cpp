#include "engine/components/particle_system.hpp"

#include <gtest/gtest.h>

#include "engine/engine.hpp"

namespace {

class ParticleSystemTest : public ::testing::Test {
protected:
    // Made asleep, so the test sets it up before OnEnable.
    engine::ParticleSystem& MakeInactive() {
        object_.SetActive(false);
        return *object_.AddComponent<engine::ParticleSystem>();
    }
    void Run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / 0.125 + 0.5); ++i) engine_.Tick(0.125);
    }
    engine::Engine engine_{host::WithNullServices({}), engine::EngineConfig{}};
    engine::Object& object_ = engine_.CreateObject("Sparks");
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
    engine_.SetTimeScale(0);
    Run(5);
    EXPECT_TRUE(sparks.IsPlaying());
    engine_.SetTimeScale(1);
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
    sparks.SetEnabled(false);
    object_.SetActive(true);
    EXPECT_FALSE(sparks.IsPlaying());
    sparks.SetEnabled(true);
    EXPECT_TRUE(sparks.IsPlaying());
}

}  // namespace
