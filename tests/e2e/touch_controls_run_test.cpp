/*
 * Plays one set of finger events in the test level on two screen shapes and checks how the hero
 * moved. The track mixes pointer events with inspections of the hero, and the run prints both into
 * one transcript. The helpers find a pose by searching from an event's line to the nearest
 * inspection before or after it, so the checks depend on where each inspection stands in the
 * track.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "runner/headless_run.hpp"
#include "support/engine_fixture.hpp"
#include "support/transcript.hpp"

namespace {

// Ends with the opening bracket, so the text right after it starts with the first number that
// PoseAt scans.
const std::string kHeroLine = "Inspect: Heroes/Zemko: active, position (";

// The hero's place and yaw in the inspection line starting at `at`.
struct Pose {
    float X = 0, Y = 0, Z = 0, Yaw = 0;
};
Pose PoseAt(const std::string& text, std::size_t at) {
    Pose pose;
    if (at == std::string::npos) {
        ADD_FAILURE() << "no inspection of the hero there";
        return pose;
    }
    float rx = 0, rz = 0;
    // The starred fields skip the local position, and yaw is the middle one of the three rotation
    // values. The format has to match the transcript's wording: from the first mismatch on, the
    // fields keep their zeros.
    std::sscanf(text.c_str() + at + kHeroLine.size(),
                "%f, %f, %f), local (%*f, %*f, %*f), rotation (%f, %f, %f)", &pose.X, &pose.Y, &pose.Z, &rx,
                &pose.Yaw, &rz);
    return pose;
}
// The last inspection of the hero before the line `mark`, and the first after it.
Pose HeroBefore(const std::string& text, const std::string& mark) {
    // The search goes backwards from the mark, so an inspection at the same time but listed
    // earlier in the track counts as before it.
    return PoseAt(text, text.rfind(kHeroLine, text.find(mark)));
}
Pose HeroAfter(const std::string& text, const std::string& mark) {
    return PoseAt(text, text.find(kHeroLine, text.find(mark)));
}

struct Screen {
    int Width, Height;
    const char* Press;  // the joystick's centre on that screen, in pixels, as the transcript says
};
void PrintTo(const Screen& screen, std::ostream* out) {
    *out << screen.Width << "x" << screen.Height;
}

// The test level with a finger on the on-screen joystick and another on the jump button, given in canvas
// units: the same track plays the same on a 16:9 window and a 20:9 phone.
class TouchControlsRun : public testing::TestWithParam<Screen> {
protected:
    void SetUp() override { testing_support::ResetGameStatics(); }
    void TearDown() override { testing_support::ResetGameStatics(); }
};

TEST_P(TouchControlsRun, AJoystickDragWalksTheHeroAndTheJumpButtonJumps) {
    const Screen screen = GetParam();
    testing_support::TempContent scratch;
    const std::filesystem::path track = scratch.Dir() / "touch.json";
    // Events at equal times keep the order listed, so the inspections at 2.9 and 4.0 come before
    // the press and the release beside them. The finger moves 150 units to the right in 0.1 s and
    // then holds until 4.0.
    std::ofstream(track) << R"({"events": [
        {"at": 1.0, "click": "Canvas/CinematicPanel/Skip"},
        {"at": 2.9, "inspect": "Heroes/Zemko"},
        {"at": 2.9, "press": [260, 260], "pointer": 1, "canvas": "PlayerControls"},
        {"at": 3.0, "drag": [410, 260], "pointer": 1, "over": 0.1, "canvas": "PlayerControls"},
        {"at": 4.0, "inspect": "Heroes/Zemko"},
        {"at": 4.0, "release": [410, 260], "pointer": 1, "canvas": "PlayerControls"},
        {"at": 4.2, "press": [1760, 160], "pointer": 2, "canvas": "PlayerControls"},
        {"at": 4.3, "release": [1760, 160], "pointer": 2, "canvas": "PlayerControls"},
        {"at": 4.5, "inspect": "Heroes/Zemko"},
        {"at": 5.0, "inspect": "Heroes/Zemko"},
        {"at": 5.2, "quit": true}]})";
    runner::RunOptions options;
    options.ContentDir = GAME_CONTENT_DIR;
    options.Scene = "GameplayTest";
    options.Seconds = 6;
    options.TrackFile = track.string();
    options.Screen = {screen.Width, screen.Height};
    const std::string text = testing_support::RunTranscript(options);
    SCOPED_TRACE("--- transcript ---\n" + text);

    EXPECT_NE(text.find(std::string("Track: press pointer 1 at (260, 260), screen ") + screen.Press),
              std::string::npos);
    const Pose still = HeroBefore(text, "Track: press pointer 1");
    EXPECT_NEAR(still.X, 0, 0.01);
    const Pose walked = HeroBefore(text, "Track: release pointer 1");
    EXPECT_GT(walked.X, 2.5) << "a full deflection to the right, for about a second";
    EXPECT_NEAR(walked.Z, 0, 0.05);
    EXPECT_NEAR(walked.Yaw, 90, 0.5) << "facing the way it walks";
    // This is the inspection at 5.0, a second after the stick was released.
    const Pose after = HeroBefore(text, "Track: quit");
    EXPECT_NEAR(after.X, walked.X, 0.01) << "the stick let go: no more walking";
    EXPECT_GT(HeroAfter(text, "Track: release pointer 2").Y, 1) << "in the air after the jump button";
    const std::size_t pressed = text.find("Track: press pointer 2");
    // npos is the largest size_t, so a jump message that is absent fails this comparison too.
    EXPECT_LT(text.find("Info: Jumpinggggggggg", pressed), text.find("Track: release pointer 2"));
    EXPECT_EQ(text.find("Error:"), std::string::npos);
    EXPECT_EQ(text.find("Warning:"), std::string::npos);
}

// The canvas counts y upwards, the transcript downwards. At 1920 wide a unit is one pixel: x is
// 260 and y is 1080 - 260 = 820. At 2400 wide a unit is 1.25 pixels: x is 325 and y is 1080 - 325
// = 755.
INSTANTIATE_TEST_SUITE_P(Screens, TouchControlsRun,
                         testing::Values(Screen{1920, 1080, "(260.0, 820.0)"},
                                         Screen{2400, 1080, "(325.0, 755.0)"}),
                         [](const testing::TestParamInfo<Screen>& screen) {
                             return std::to_string(screen.param.Width) + "x" +
                                    std::to_string(screen.param.Height);
                         });

}  // namespace
