/*
 * Checks that AutoDestroy removes its object once its delay has passed, counted in scaled time
 * from the object's first frame, and copes with the object going earlier.
 */
#include "level_objects/auto_destroy.hpp"

#include <gtest/gtest.h>

#include <string>

#include "level_objects/level_fixture.hpp"

namespace {

using AutoDestroyTest = level_objects_test::LevelFixture;

TEST_F(AutoDestroyTest, GoesItsDelayAfterItsFirstFrame) {
    struct Case {
        const char* Fields;
        double Seconds;
    };
    // No layout value means the default of 5 seconds.
    for (const Case c : {Case{"{}", 5}, Case{R"({"DestroyingTime": 1.5})", 1.5}}) {
        SCOPED_TRACE(c.Fields);
        ASSERT_TRUE(
            LoadLevel(std::string(R"([{"name": "Smoke", "components": [{"type": "AutoDestroy", "fields": )") +
                      c.Fields + "}]}]"));
        // The reference turns false once the object is destroyed, so it can still be tested
        // afterwards.
        const engine::Ref<engine::Object> smoke = At("Smoke");
        Frame();
        // Stops one step short of the delay, so that the single frame after it is the one that
        // crosses it.
        Run(c.Seconds - kStep);
        EXPECT_TRUE(smoke) << "just before";
        Frame();
        EXPECT_FALSE(smoke) << "just after";
    }
}

TEST_F(AutoDestroyTest, WaitsOnScaledTime) {
    ASSERT_TRUE(LoadLevel(R"([{"name": "Smoke", "components": [{"type": "AutoDestroy"}]}])"));
    const engine::Ref<engine::Object> smoke = At("Smoke");
    Frame();
    Run(2.0);
    engine.SetTimeScale(0);
    Run(10.0);
    EXPECT_TRUE(smoke);
    engine.SetTimeScale(1);
    // 2 s ran before the pause, which leaves 3 of the default 5; the 10 s at scale 0 count for
    // nothing.
    Run(3.0 - kStep);
    EXPECT_TRUE(smoke);
    Frame();
    EXPECT_FALSE(smoke);
}

TEST_F(AutoDestroyTest, AnObjectDestroyedEarlierEndsQuietly) {
    ASSERT_TRUE(LoadLevel(R"([{"name": "Smoke", "components": [{"type": "AutoDestroy"}]}])"));
    Frame();
    engine.Destroy(*At("Smoke"));
    // Runs past the 5 s at which the delay would have ended, when the object is long gone.
    Run(10.0);
    EXPECT_EQ(At("Smoke"), nullptr);
    EXPECT_EQ(host.Log.Count(host::LogLevel::Error), 0u);
}

}  // namespace
