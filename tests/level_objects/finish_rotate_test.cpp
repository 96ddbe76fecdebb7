/*
 * Checks two effects of the finish marker: it drains the colour saturation of the post-processing
 * volume toward -100 and it keeps turning about the vertical. The drain follows scaled time and
 * stops with it, while the turn goes by frames and ignores both frame length and time scale. The
 * fixture reloads a fresh marker and volume for cases that must start from a saturation of 20.
 */
#include "level_objects/finish_rotate.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/components/post_process_volume.hpp"
#include "level_objects/level_fixture.hpp"

namespace {

constexpr const char* kMarker = R"({"name": "FinishMarker", "tag": "CheckPoint", "rotation": [0, 10, 0],
    "components": [{"type": "FinishRotate"}]})";

class FinishRotateTest : public level_objects_test::LevelFixture {
protected:
    void SetUp() override { LoadWithVolume(); }
    // A marker and the post-processing volume, saturation 20, in a fresh level.
    void LoadWithVolume() {
        ASSERT_TRUE(LoadLevel(std::string(R"([{"name": "PostProcessing", "components": [
            {"type": "PostProcessVolume",
             "fields": {"Profile": {"ColorGrading": {"Saturation": 20}}}}]}, )") +
                              kMarker + "]"));
        // Every load replaces the scene's objects, so both pointers are fetched again here.
        marker = At("FinishMarker");
        volume = At("PostProcessing")->GetComponent<engine::PostProcessVolume>();
    }
    float Saturation() const { return volume->Profile().ColorGrading().Saturation; }
    float Yaw() const { return marker->EulerAngles().y; }

    engine::Object* marker = nullptr;
    engine::PostProcessVolume* volume = nullptr;
};

TEST_F(FinishRotateTest, DrainsTheSaturationTowardMinusOneHundredOnScaledTime) {
    struct Case {
        float TimeScale;
        float Share;  // of the way left, per frame of 0.125 s: 5 x the scaled frame time
    };
    for (const Case c : {Case{1, 0.625f}, Case{0.5f, 0.3125f}, Case{0, 0}}) {
        SCOPED_TRACE(c.TimeScale);
        LoadWithVolume();
        engine.SetTimeScale(c.TimeScale);
        // At full speed the share is 0.625, so 20 goes to -55, then to -83.125 and then to about
        // -93.67; at time scale 0 it stays at 20.
        float expected = 20;
        for (int frame = 1; frame <= 3; ++frame) {
            Frame();
            expected += (-100 - expected) * c.Share;
            EXPECT_NEAR(Saturation(), expected, 1e-3) << "frame " << frame;
        }
    }
    // The last case was paused, so the drain starts here from 20. Eight frames leave 0.375 to the
    // eighth power of the 120 to go, about 0.05.
    engine.SetTimeScale(1);
    Run(1.0);
    EXPECT_LT(Saturation(), -99.5f) << "grey within about a second";
}

TEST_F(FinishRotateTest, ALongFrameTakesAllTheWayAndNoFurther) {
    // The share has to be capped at 1: a share of 1.25 would carry 20 to -130.
    Frame(0.25);  // 5 x 0.25 is more than the whole way
    EXPECT_FLOAT_EQ(Saturation(), -100);
    Frame(0.25);
    EXPECT_FLOAT_EQ(Saturation(), -100);
}

TEST_F(FinishRotateTest, TurnsHalfADegreePerFrameAboutTheVerticalAlsoWhilePaused) {
    struct Case {
        double Step;
        float TimeScale;
    };
    // The marker is not reloaded between cases, so the expected yaw adds up: 30, 50 and then 70.
    float yaw = 10;
    for (const Case c : {Case{0.125, 1}, Case{0.25, 1}, Case{0.125, 0}}) {
        SCOPED_TRACE(std::to_string(c.Step) + " s frames at time scale " + std::to_string(c.TimeScale));
        engine.SetTimeScale(c.TimeScale);
        for (int i = 0; i < 40; ++i) Frame(c.Step);
        yaw += 20;  // forty frames, whatever their length
        EXPECT_NEAR(Yaw(), yaw, 1e-2);
        // Wrapping turns an angle such as 359.99 into -0.01, so a tiny error below zero still
        // counts as near zero.
        EXPECT_NEAR(engine::WrapAngle180(marker->EulerAngles().x), 0, 1e-2);
        EXPECT_NEAR(engine::WrapAngle180(marker->EulerAngles().z), 0, 1e-2);
    }
}

TEST_F(FinishRotateTest, WithoutThePostProcessingObjectItSaysSoAndStillTurns) {
    ASSERT_TRUE(LoadLevel(std::string("[") + kMarker + "]"));
    marker = At("FinishMarker");
    Run(1.0);
    EXPECT_TRUE(Logged("FinishRotate: no object \"PostProcessing\" with a post-processing volume"));
    EXPECT_NEAR(Yaw(), 10 + 8 * 0.5f, 1e-2);
}

}  // namespace
