/*
 * Plays tracks of timed events against a small menu and checks what they do to the interface, the
 * scenes, the preferences, the application's state and the clock. Most tests give the events to
 * Run, which writes the track, plays it for a second and returns the whole transcript. Those that
 * need the state between frames write their own track and step a runner::HeadlessRun one Frame at
 * a time. Whether a button fired is read from the preferences at the end of the transcript, where
 * GameData holds a record only if SendGameData ran.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/common/sqlite_preferences.hpp"
#include "platform/headless/fixed_clock.hpp"
#include "runner/headless_run.hpp"
#include "support/engine_fixture.hpp"
#include "support/transcript.hpp"

namespace {

namespace fs = std::filesystem;

// The rewind also writes out what is still buffered, as the C library requires between writing a
// stream and reading it. It moves the stream's position, so it is called only once the run that
// wrote to it is gone.
std::string ReadAll(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    return text;
}

// A menu of the engine's own UI on the default 1920 x 1080 screen: a save button (its binding saves the
// progress record into the preferences), a second save button under a cover drawn after it, a label and
// a slider; and a second scene to load.
class ScriptedActions : public ::testing::Test {
protected:
    ScriptedActions() {
        content.CopyFromGame("data/GameData.json");
        content.CopyFromGame("data/Settings.json");
        content.Write("game.json", R"({"scenes": ["Menu", "Second"]})");
        // Positions count from the centre of the canvas, (960, 540). Save thus covers x 460 to 660
        // and y 490 to 590. Covered is centred on (1360, 540), and Cover, 300 x 200 at the same
        // place and later in the list, hides it completely.
        content.Scene("Menu", R"({"objects": [
            {"name": "PlayFab", "components": [{"type": "PlayFabManager", "fields": {"Gdata": "GameData"}}]},
            {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
                {"name": "Save", "position": [-400, 0, 0], "rect": {"size": [200, 100]}, "components": [
                    {"type": "Image", "fields": {"Color": [0.2, 0.4, 0.6, 1], "FillAmount": 0.25}},
                    {"type": "Button", "fields": {"OnClick": [{"Target": "PlayFab", "Call": "SendGameData"}]}}]},
                {"name": "Covered", "position": [400, 0, 0], "rect": {"size": [200, 100]}, "components": [
                    {"type": "Image"},
                    {"type": "Button", "fields": {"OnClick": [{"Target": "PlayFab", "Call": "SendGameData"}]}}]},
                {"name": "Cover", "position": [400, 0, 0], "rect": {"size": [300, 200]},
                 "components": [{"type": "Image"}]},
                {"name": "Label", "rect": {"anchor": [0, 1], "pivot": [0, 1], "size": [400, 60]},
                 "components": [{"type": "Text", "fields": {"Value": "Coins: 3"}}]},
                {"name": "Volume", "position": [0, -300, 0], "rect": {"size": [600, 40]},
                 "components": [{"type": "Slider", "fields": {"Value": 0.5}}]}]}]})");
        content.Scene("Second", R"({"objects": [{"name": "Elsewhere"}]})");
        options.ContentDir = content.Dir();
        // Events of a track must fall within this second to take effect. The tests that change the
        // step keep this length.
        options.Seconds = 1;
    }
    // The transcript of a run of `events` (the inside of a track's "events" array).
    std::string Run(const std::string& events) {
        // The same file is written again on each call, so a test can call Run in a loop; `options`
        // keeps its other values between the calls.
        const fs::path track = content.Dir() / "track.json";
        std::ofstream(track) << R"({"events": [)" << events << "]}";
        options.TrackFile = track.string();
        return testing_support::RunTranscript(options);
    }

    testing_support::TempContent content;
    runner::RunOptions options;
};

TEST_F(ScriptedActions, InspectionPrintsWhatThePlayerSeesAndEveryDescribedField) {
    const std::string text = Run(
        R"({"at": 0.1, "inspect": ["Canvas/Label", "Canvas/Save", "Canvas/Volume", "Canvas", "PlayFab"]})");
    // The texts follow the order of the names in the event, and for each object its summary comes
    // before its components. A text that ends in a newline fixes the complete list of components;
    // the others leave the rest of their line open. Screen rectangles count from the top left: for
    // Save x is 960 - 400 - 100 = 460 and y is 540 - 50 = 490.
    const std::vector<std::string> lines = {
        // The label's rectangle is its canvas rectangle: the top-left corner of the screen, 400 x 60.
        "Inspect: Canvas/Label: active, position (0.00, 0.00, 0.00), local (0.00, 0.00, 0.00), rotation "
        "(0.0, 0.0, "
        "0.0), screen rect (0.0, 0.0, 400.0, 60.0), Text\n",
        "Inspect: Canvas/Label [Text]: Value \"Coins: 3\", FontSize 48",
        // 200 x 100 at 400 left of the centre.
        "Inspect: Canvas/Save: active, position (-400.00, 0.00, 0.00), local (-400.00, 0.00, 0.00), rotation "
        "(0.0, "
        "0.0, 0.0), screen rect (460.0, 490.0, 200.0, 100.0), Image, Button\n",
        "Inspect: Canvas/Save [Image]: Sprite none, OverrideSprite none, Color [0.2, 0.4, 0.6, 1], "
        "FillAmount 0.25",
        "Inspect: Canvas/Save [Button]: Interactable true, OnClick [{Argument none, Call \"SendGameData\", "
        "Target "
        "\"PlayFab\"}]",
        "Inspect: Canvas/Volume [Slider]: MinValue 0, MaxValue 1, Value 0.5, Interactable true",
        "Inspect: Canvas: active, position (0.00, 0.00, 0.00), local (0.00, 0.00, 0.00), rotation (0.0, 0.0, "
        "0.0), "
        "screen rect (0.0, 0.0, 1920.0, 1080.0), Canvas\n",
        "Inspect: Canvas [Canvas]: ReferenceResolution [1920, 1080], MatchWidthOrHeight ",
        "Inspect: PlayFab: active, position (0.00, 0.00, 0.00), local (0.00, 0.00, 0.00), rotation (0.0, "
        "0.0, "
        "0.0), PlayFabManager\n",  // not under a canvas: no screen rectangle
        "Inspect: PlayFab [PlayFabManager]: Gdata \"GameData\"",
    };
    testing_support::ExpectInOrder(text, lines);
}

TEST_F(ScriptedActions, ATrackCallsAnOperationAsAButtonBindingWould) {
    struct Case {
        const char* Event;
        const char* Expected;  // in the transcript
        bool Saved;            // whether SendGameData ran
    };
    // Only the first call fits. The others have an argument the operation does not take, an
    // unknown operation and an unknown object; each must be named in the transcript and save
    // nothing.
    const Case cases[] = {
        {R"({"at": 0.1, "call": "PlayFab", "operation": "SendGameData"})",
         "Track: call PlayFab SendGameData\n", true},
        {R"({"at": 0.1, "call": "PlayFab", "operation": "SendGameData", "argument": 2})",
         "Error: track: the operation 'SendGameData' of PlayFabManager takes no argument", false},
        {R"({"at": 0.1, "call": "PlayFab", "operation": "Fly"})",
         "Error: track: no behaviour of PlayFab has the operation 'Fly'", false},
        {R"({"at": 0.1, "call": "Nowhere", "operation": "SendGameData"})",
         "Track: call Nowhere SendGameData: no such object", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Event);
        const std::string text = Run(c.Event);
        EXPECT_NE(text.find(c.Expected), std::string::npos) << text;
        // The opening brace is part of the search, so only a saved record counts, not an empty
        // GameData.
        EXPECT_EQ(text.find("--- preferences ---\nGameData = \"{") != std::string::npos, c.Saved) << text;
    }
}

// Pointers reach the buttons through the frame's UI event stage, as a finger would.
TEST_F(ScriptedActions, PointersPressWhatIsTopmostUnderThemAndButtonsFireOnReleaseOverThemselves) {
    // A button fires only if it is the topmost thing under the pointer both at the press and at
    // the release. Save ends at x = 660 and starts at 460, so 900 is off it and 200 beside it. The
    // cover takes the presses at (1360, 540), although it has no button of its own.
    struct Case {
        const char* Name;
        const char* Events;
        bool Saved;
    };
    // The save button's centre is (560, 540) in canvas units; the covered one's (1360, 540).
    const Case cases[] = {
        {"a tap on the button", R"({"at": 0.1, "press": [560, 540]}, {"at": 0.2, "release": [560, 540]})",
         true},
        {"a finger's tap",
         R"({"at": 0.1, "press": [500, 500], "pointer": 2}, {"at": 0.2, "release": [500, 500], "pointer": 2})",
         true},
        {"a tap on the cover over a button",
         R"({"at": 0.1, "press": [1360, 540]}, {"at": 0.2, "release": [1360, 540]})", false},
        {"pressed, dragged off and let go",
         R"({"at": 0.1, "press": [560, 540]}, {"at": 0.2, "drag": [900, 540], "over": 0.1},
            {"at": 0.4, "release": [900, 540]})",
         false},
        {"pressed beside it and let go over it",
         R"({"at": 0.1, "press": [200, 540]}, {"at": 0.2, "drag": [560, 540]}, {"at": 0.3, "release": [560, 540]})",
         false},
        {"a release without a press", R"({"at": 0.2, "release": [560, 540]})", false},
        {"the click of a track, through the same path", R"({"at": 0.1, "click": "Canvas/Save"})", true},
        {"the click of a covered button", R"({"at": 0.1, "click": "Canvas/Covered"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string text = Run(c.Events);
        EXPECT_EQ(text.find("--- preferences ---\nGameData = \"{") != std::string::npos, c.Saved) << text;
    }
    // Pointer 4 was never pressed. The transcript must say so, and it gives the point twice:
    // canvas and screen units are the same on a 1920 x 1080 screen.
    const std::string text = Run(R"({"at": 0.2, "release": [560, 540], "pointer": 4})");
    EXPECT_NE(text.find("Track: release pointer 4 at (560, 540), screen (560.0, 540.0): it is not down"),
              std::string::npos)
        << text;
}

TEST_F(ScriptedActions, ADragOverSecondsMovesThePointerInEvenStepsPerFrame) {
    options.Step = 0.1;
    // Needed here because this test makes its run itself instead of calling Run.
    testing_support::ResetGameStatics();
    const fs::path track = content.Dir() / "track.json";
    // The drag covers 400 units in 0.4 s, which at 0.1 s a frame is four moves of 100. The press
    // falls in the first frame and the drag starts from it.
    std::ofstream(track) << R"({"events": [{"at": 0, "press": [100, 100], "pointer": 1},
        {"at": 0, "drag": [500, 100], "pointer": 1, "over": 0.4}]})";
    options.TrackFile = track.string();
    std::FILE* out = std::tmpfile();
    options.Out = out;
    runner::HeadlessRun run(options);
    ASSERT_TRUE(run.Start());
    std::vector<float> xs;
    // Five frames carry the press and the moves; the sixth is there to show that no event follows
    // the end of the drag.
    for (int i = 0; i < 6; ++i) {
        run.Frame();
        for (const host::PointerEvent& p : run.Host().Input.Pointers()) {
            EXPECT_EQ(p.Id, 1);
            // The host counts y downwards from the top of the screen and the track upwards from
            // the bottom, so 100 becomes 1080 - 100 = 980.
            EXPECT_EQ(p.Y, 980) << "canvas y 100 is 100 above the bottom of the screen";
            xs.push_back(p.X);
        }
    }
    // The press, then a move each frame until the drag's end, and nothing after it.
    EXPECT_EQ(xs, (std::vector<float>{100, 200, 300, 400, 500}));
    std::fclose(out);
}

TEST_F(ScriptedActions, ATrackLoadsAScene) {
    // The object inspected exists only in the second scene, and the inspection comes 0.4 s after
    // the load, so finding it shows that the scene has changed by then.
    const std::string loaded = Run(R"({"at": 0.1, "load": "Second"}, {"at": 0.5, "inspect": "Elsewhere"})");
    EXPECT_NE(loaded.find("Track: load \"Second\""), std::string::npos) << loaded;
    EXPECT_NE(loaded.find("Inspect: Elsewhere: active"), std::string::npos) << loaded;
    EXPECT_NE(loaded.find("scene \"Second\" ---"), std::string::npos) << loaded;

    const std::string missing = Run(R"({"at": 0.1, "load": "Nowhere"})");
    EXPECT_NE(missing.find("Error: Scene 'Nowhere' couldn't be loaded"), std::string::npos) << missing;
    // A load that fails must leave the current scene running, so the end line still names the
    // menu.
    EXPECT_NE(missing.find("scene \"Menu\" ---"), std::string::npos) << missing;
}

// A game in the background runs no frames, and its preferences are on disk when it leaves.
TEST_F(ScriptedActions, InTheBackgroundNoFrameRunsAndThePreferencesAreDurable) {
    options.PrefsDir = content.Dir() / "prefs";
    options.Prefs = {{"UnlockLevels", "5"}};
    // An event takes effect before the first frame that reaches its time: with this step 0.25 s
    // belongs to the third call of Frame and 0.55 s to the sixth.
    options.Step = 0.1;
    const fs::path track = content.Dir() / "track.json";
    std::ofstream(track)
        << R"({"events": [{"at": 0.25, "app": "background"}, {"at": 0.55, "app": "foreground"}]})";
    options.TrackFile = track.string();
    testing_support::ResetGameStatics();
    std::FILE* out = std::tmpfile();
    options.Out = out;
    {
        runner::HeadlessRun run(options);
        ASSERT_TRUE(run.Start());
        // What the store on disk holds now, as another process would read it.
        auto stored = [&] {
            // Opens the database anew on each call and closes it on return, so it sees only what
            // has been committed to the file. The default of -1 means that the key is not stored
            // there.
            platform::SqlitePreferences disk(options.PrefsDir / platform::HeadlessHost::kPrefsFile, nullptr);
            return disk.GetInt("UnlockLevels", -1);
        };
        run.Frame();
        run.Frame();
        EXPECT_EQ(stored(), -1) << "set, not yet flushed";
        EXPECT_EQ(run.Engine().GetTime().FrameCount, 2);
        run.Frame();  // the background comes before this frame
        EXPECT_TRUE(run.Game().InBackground());
        // Going into the background is what writes the preferences out: two frames earlier the
        // store did not have this value yet.
        EXPECT_EQ(stored(), 5);
        run.Frame();
        run.Frame();
        // The third, fourth and fifth calls ran no frame, so the count still stands where it was
        // before the background.
        EXPECT_EQ(run.Engine().GetTime().FrameCount, 2) << "suspended";
        run.Frame();  // back before this one
        EXPECT_FALSE(run.Game().InBackground());
        EXPECT_EQ(run.Engine().GetTime().FrameCount, 3);
        run.RunToEnd();
    }
    const std::string text = ReadAll(out);
    std::fclose(out);
    EXPECT_NE(text.find("Track: app background\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Track: app foreground\n"), std::string::npos) << text;
    // The second has 10 steps of 0.1 s, and the 3 in the background count neither as frames nor as
    // time, which leaves 7 frames and 0.7 s.
    EXPECT_NE(text.find("--- end: 7 frames, 0.700 s real"), std::string::npos) << text;
    EXPECT_NE(text.find("UnlockLevels = 5"), std::string::npos) << text;
}

TEST_F(ScriptedActions, TheUtcClockMovesOnlyWhenTheTrackMovesIt) {
    const fs::path track = content.Dir() / "track.json";
    // Each clock event moves the time on by its seconds and does not set it: 14400 s is four
    // hours, and 0.5 s comes on top of that.
    std::ofstream(track) << R"({"events": [{"at": 0.5, "clock": 14400}, {"at": 0.6, "clock": 0.5}]})";
    options.TrackFile = track.string();
    testing_support::ResetGameStatics();
    std::FILE* out = std::tmpfile();
    options.Out = out;
    {
        runner::HeadlessRun run(options);
        ASSERT_TRUE(run.Start());
        const auto start = platform::FixedClock::DefaultStart();
        host::UtcClock& clock = *run.Engine().Services().Clock;
        // At 60 frames a second, frame 29 ends at 0.483 s and frame 30 at 0.5 s, so the first
        // clock event takes effect in the one frame run after this loop.
        for (int i = 0; i < 29; ++i) run.Frame();
        EXPECT_EQ(clock.Now(), start) << "frames alone leave it where it was";
        run.Frame();
        EXPECT_EQ(clock.Now(), start + std::chrono::hours(4));
        run.RunToEnd();
        // Both moves add up, and the half second is kept and not rounded to whole seconds.
        EXPECT_EQ(clock.Now(), start + std::chrono::hours(4) + std::chrono::milliseconds(500));
    }
    const std::string text = ReadAll(out);
    std::fclose(out);
    EXPECT_NE(text.find("Track: clock +14400 s (UTC 2026-01-01 04:00:00)"), std::string::npos) << text;
}

}  // namespace
