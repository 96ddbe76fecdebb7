/*
 * Runs the game headless from its content folder and judges the run by the text it writes. One
 * test plays the Gameplay scene from a track file and looks for the expected lines in sequence,
 * with no error or warning among them. The other hands the runner a track with a bad event and
 * expects the start to fail, with the reason on the first line of output.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runner/headless_run.hpp"
#include "support/engine_fixture.hpp"
#include "support/transcript.hpp"

namespace {

std::string Transcript(const runner::RunOptions& options) {
    return testing_support::RunTranscript(options);
}

TEST(LevelStartRun, TheScriptedRunShowsTheLevelStartInOrder) {
    runner::RunOptions options;
    options.ContentDir = GAME_CONTENT_DIR;
    options.Scene = "Gameplay";
    options.TrackFile = std::string(GAME_CONTENT_DIR) + "/tracks/level_start.json";
    const std::string text = Transcript(options);
    // Order carries the meaning here, because some lines occur twice: the TransPanel pair is
    // matched once for each slide. The second PlayerControls line ends in a newline right after
    // "Canvas", so the earlier "Canvas (disabled)" form cannot satisfy it.
    testing_support::ExpectInOrder(
        text, {
                  "Run: content",
                  "[frame 1 | t=0.017 | real=0.017] Audio: play \"sounds/gameplay_music.ogg\"",
                  "Inspect: Canvas/TransPanel: active",  // the opening slide
                  "Inspect: Canvas/TransPanel: inactive",
                  "Inspect: Levels/Level0/Cinematic: active",
                  "Inspect: Heroes/Zemko: active, position (0.00, 0.08, 0.00)",  // on the floor, at the start
                  "Inspect: FinishMarker: active, position (0.00, 0.00, 40.00)",
                  "Inspect: Canvas/Hud/Heart2: active",
                  "Inspect: Canvas/Hud/Heart3: inactive",
                  "Track: click \"Canvas/CinematicPanel/Skip\"",
                  "Inspect: Canvas/TransPanel: active",  // the closing slide
                  "Inspect: Canvas/TransPanel: inactive",
                  "Inspect: Levels/Level0/Cinematic: inactive",
                  "Inspect: Canvas/CinematicPanel: inactive",
                  "Inspect: PlayerControls: active, position (0.00, 0.00, 0.00), local (0.00, "
                  "0.00, 0.00), rotation (0.0, 0.0, "
                  "0.0), screen rect (0.0, 0.0, 1920.0, 1080.0), Canvas (disabled)",
                  "Inspect: MainCamera: inactive",
                  "Inspect: PlayerControls: active, position (0.00, 0.00, 0.00), local (0.00, "
                  "0.00, 0.00), rotation (0.0, 0.0, "
                  "0.0), screen rect (0.0, 0.0, 1920.0, 1080.0), Canvas\n",  // after the count-down
                  "Inspect: MainCamera: active",
                  "Inspect: GameTimer: active",
                  "Track: quit",
                  "--- end: 480 frames",
                  "--- progress ---",
                  "\"TotalCoins\":0",
                  "--- preferences ---",
              });
    EXPECT_EQ(text.find("Error:"), std::string::npos) << text;
    EXPECT_EQ(text.find("Warning:"), std::string::npos) << text;
}

TEST(LevelStartRun, AMalformedTrackStopsTheRunWithItsReason) {
    // Whatever reaches stdout is captured and dropped at the end; the checks read only the stream
    // given as options.Out.
    testing::internal::CaptureStdout();
    std::FILE* track = std::tmpfile();
    std::fputs(R"({"events": [{"at": 1, "jump": true}]})", track);
    // The runner opens the track by path, so the text must leave this stream's buffer first or the
    // file would look empty.
    std::fflush(track);
    // A tmpfile has no name of its own. On Linux its descriptor's /proc entry serves as a path,
    // valid only while the track stays open.
    const std::string path = "/proc/self/fd/" + std::to_string(fileno(track));
    std::FILE* out = std::tmpfile();
    runner::RunOptions options;
    options.ContentDir = GAME_CONTENT_DIR;
    options.TrackFile = path;
    options.Out = out;
    {
        // The inner block destroys the run before its output is rewound and read.
        runner::HeadlessRun run(options);
        EXPECT_FALSE(run.Start());
    }
    std::rewind(out);
    char line[512] = {};
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
    EXPECT_NE(std::string(line).find("event 0: unknown key \"jump\""), std::string::npos) << line;
    std::fclose(out);
    std::fclose(track);
    testing::internal::GetCapturedStdout();
}

}  // namespace
