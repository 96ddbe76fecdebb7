#include "level_objects/pickable_manager.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "level_objects/level_fixture.hpp"

namespace {

// A golden coin and an ordinary one, both laid out turned 90 degrees about the vertical.
class PickableManagerTest : public level_objects_test::LevelFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadLevel(R"([
            {"name": "Golden", "tag": "Pickable", "rotation": [0, 90, 0],
             "components": [{"type": "PickableManager", "fields": {"GoldenCoin": true}}]},
            {"name": "Plain", "tag": "Pickable", "rotation": [0, 90, 0],
             "components": [{"type": "PickableManager"}]}])"));
    }
    // The turn about the vertical from the target orientation (0, -360, 0), in degrees.
    float Yaw(const char* path) {
        const engine::Vec3 e = At(path)->EulerAngles();
        EXPECT_NEAR(engine::WrapAngle180(e.x), 0, 1e-2);
        EXPECT_NEAR(engine::WrapAngle180(e.z), 0, 1e-2);
        return engine::WrapAngle180(e.y);
    }
};

TEST_F(PickableManagerTest, AGoldenCoinSwingsToTheTargetAndBackEveryTwoSecondsLinearly) {
    // The tween is made on the first frame and moves from the second: 0.125 s of 2 s per frame.
    Run(1.125);
    EXPECT_NEAR(Yaw("Golden"), 45, 1e-2) << "half way, at an even pace";
    Run(0.875);
    EXPECT_NEAR(Yaw("Golden"), 90 * 0.0625f, 1e-2) << "a frame before the target";
    Frame();
    EXPECT_NEAR(Yaw("Golden"), 0, 1e-2);
    Frame();
    EXPECT_NEAR(Yaw("Golden"), 90 * 0.0625f, 1e-2) << "on the way back";
    Run(1.875);
    EXPECT_NEAR(Yaw("Golden"), 90, 1e-2) << "back at its laid-out turn";
    Frame();
    EXPECT_NEAR(Yaw("Golden"), 90 - 90 * 0.0625f, 1e-2) << "and off again";
}

TEST_F(PickableManagerTest, AnOrdinaryCoinStaysStillAndAPausedSwingWaits) {
    Run(1.125);
    EXPECT_NEAR(Yaw("Plain"), 90, 1e-3);
    engine.SetTimeScale(0);
    Run(1);
    EXPECT_NEAR(Yaw("Golden"), 45, 1e-2) << "scaled time";
    EXPECT_NEAR(Yaw("Plain"), 90, 1e-3);
}

}  // namespace
