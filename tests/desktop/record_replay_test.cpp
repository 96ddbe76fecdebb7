// A session played in a real window (SDL's offscreen driver under ctest) with synthetic SDL input and
// uneven frame times, recorded with --record, replays headless to the same transcript, progress and
// positions; and a window on the wall clock keeps the frame times it used.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend_emulator/backend_emulator.hpp"
#include "backend_emulator/loopback_server.hpp"
#include "engine/ui/canvas_layout.hpp"
#include "runner/command_line.hpp"
#include "runner/headless_run.hpp"
#include "runner/window_run.hpp"
#include "support/engine_fixture.hpp"
#include "support/transcript.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadText;

// Takes a stream the runner has written to and gives back all of it. The rewind is needed twice
// over: the position stands at the end of what was written, and C wants a repositioning between
// writing and reading the same stream. The caller still owns the stream and closes it.
std::string ReadAll(std::FILE* f) {
    std::string text;
    std::rewind(f);
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    return text;
}

// The game's own log lines (not the window's, the runner's, the ads' or the sounds', which each host
// words its own way) and the end's summary from "--- progress ---" on.
std::string GameLines(const std::string& text) {
    std::istringstream in(text);
    std::string line, out;
    bool summary = false;
    while (std::getline(in, line)) {
        // From here on unstamped lines are kept too, so "UnlockLevels = 1" under the preferences
        // heading gets through. Stamped lines still face the filter below.
        if (line.rfind("--- progress", 0) == 0) summary = true;
        // A replay's verdict is dropped even inside the summary, so it cannot make the two
        // transcripts differ; the tests look for it in the unfiltered text.
        if (line.rfind("--- replay", 0) == 0) continue;
        const bool stamped = line.rfind("[frame ", 0) == 0;
        if (!summary && !stamped) continue;
        if (stamped) {
            // "[frame 12] Info: x" leaves "Info: x". With no "] " in the line, npos + 2 wraps
            // round to 1 and the rest begins with "frame ", which the level test below drops.
            const std::string kind = line.substr(line.find("] ") + 2);
            if (kind.rfind("Info: ", 0) != 0 && kind.rfind("Warning: ", 0) != 0 &&
                kind.rfind("Error: ", 0) != 0)
                continue;
            if (kind.find(": Window: ") != std::string::npos || kind.find(": Ads: ") != std::string::npos)
                continue;
        }
        out += line + "\n";
    }
    return out;
}

// SDL copies the event into its queue, where it waits until a later frame reads it. 1 means
// queued; 0 would mean an event filter dropped it. A failed ASSERT leaves only this function, and
// the test goes on.
void Push(SDL_Event e) {
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Holds what a session leaves behind, so that TearDown clears it up even when an ASSERT ends the
// test early. Only the first test drives `run` frame by frame; the others go through
// RunCommandLine and leave it null.
class RecordReplay : public testing::Test {
protected:
    void SetUp() override { testing_support::ResetGameStatics(); }
    void TearDown() override {
        // The run was handed `out` for its transcript, so it must be gone before the stream is
        // closed.
        run.reset();
        std::error_code ec;
        // A test makes just one of these files. The error_code overload does not throw, and a file
        // that is not there is no error.
        for (const char* name : {"session.json", "wall.json", "online.json"}) fs::remove(File(name), ec);
        if (out) std::fclose(out);
        testing_support::ResetGameStatics();
    }
    // Beside the scratch directory, not in it: for /tmp/abc the recording is
    // /tmp/abc-session.json. That is why TearDown removes these files by name.
    fs::path File(const std::string& name) const {
        return scratch.Dir().parent_path() / (scratch.Dir().filename().string() + "-" + name);
    }

    // Frames of uneven length, as a window's wall clock gives them, until `seconds` have been played.
    void RunTo(double seconds) {
        // `seconds` counts from the start of the session, so RunTo(2.4) after RunTo(0.5) plays
        // about 1.9 s more and overshoots by less than one frame. The 1e-9 keeps rounding in the
        // summed times from adding a frame. `frame_` carries on between calls, so the cycle does
        // not start afresh.
        static constexpr double kTimes[] = {1.0 / 60, 1.0 / 48, 1.0 / 75, 1.0 / 30, 0.0213, 1.0 / 60};
        while (run->Played() + 1e-9 < seconds) run->Frame(kTimes[frame_++ % std::size(kTimes)]);
    }
    engine::Object& Find(const std::string& path) {
        engine::Object* o = run->Engine().Find(path, true);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    // The rectangle is worked out now, so the object must already be where it is to be clicked.
    // Press and release are queued with no frame between them.
    void Click(const std::string& path) {
        const auto rect = engine::ui::ScreenRectOf(Find(path), run->Renderer().Size());
        ASSERT_TRUE(rect) << path;
        const host::Float2 c = rect->Center();
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<Sint32>(c.X);  // the offscreen window has one pixel per unit
            e.button.y = static_cast<Sint32>(c.Y);
            Push(e);
        }
    }
    // One call is one edge: the key counts as held until the matching call with `down` false.
    // Pushed events do not change SDL_GetKeyboardState, so the key reaches the game through the
    // events alone.
    void Key(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        Push(e);
    }
    void Window(SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = id;
        Push(e);
    }

    testing_support::TempContent scratch;
    std::unique_ptr<runner::WindowRun> run;
    std::FILE* out = nullptr;
    // Index of the next entry in RunTo's cycle of frame times.
    std::size_t frame_ = 0;
};

TEST_F(RecordReplay, AWindowSessionWithSyntheticInputReplaysHeadlessToTheSameTranscriptProgressAndPlaces) {
    const fs::path recording = File("session.json");
    out = std::tmpfile();
    runner::WindowRunOptions options;
    options.ContentDir = GAME_CONTENT_DIR;
    options.Scene = "GameplayTest";
    options.PrefsDir = scratch.Dir() / "prefs";
    options.Window.Size = {640, 360};  // small: llvmpipe draws every frame
    // The test hands each frame its length, so waiting for the display would only slow it down.
    options.Window.Vsync = false;
    options.Out = out;
    options.Errors = nullptr;
    options.RecordFile = recording;
    options.Prefs = {{"UnlockLevels", "1"}};
    run = std::make_unique<runner::WindowRun>(options);
    std::string error;
    ASSERT_EQ(run->Start(error), runner::WindowRun::Started::Yes) << error;

    RunTo(0.5);
    Click("Canvas/CinematicPanel/Skip");  // the mouse: a pointer press and release
    RunTo(2.4);
    Key(SDL_SCANCODE_D, true);  // an axis from the keyboard
    RunTo(3.4);
    Key(SDL_SCANCODE_D, false);
    Key(SDL_SCANCODE_SPACE, true);  // a key down, then held
    RunTo(3.6);
    Key(SDL_SCANCODE_SPACE, false);
    RunTo(3.8);
    Window(SDL_WINDOWEVENT_FOCUS_LOST);  // away: frames run no game, time still counts
    RunTo(4.1);
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    RunTo(4.3);
    Key(SDL_SCANCODE_ESCAPE, true);  // pause; once Resume has popped in, on again
    RunTo(4.4);
    Key(SDL_SCANCODE_ESCAPE, false);
    RunTo(5.7);
    Key(SDL_SCANCODE_ESCAPE, true);
    RunTo(5.8);
    Key(SDL_SCANCODE_ESCAPE, false);
    RunTo(6.2);
    // A copy, since the run and its objects are destroyed before the replay is compared with it.
    const engine::Vec3 hero = Find("Heroes/Zemko").Position();
    EXPECT_GT(hero.x, 2) << "the keyboard walked the hero";
    SDL_Event quit{};
    quit.type = SDL_QUIT;  // the window closed
    Push(quit);
    // The close is only queued until a frame reads it.
    run->Frame(1.0 / 60);
    EXPECT_TRUE(run->Finished());
    run->Quit();
    EXPECT_EQ(run->RecordError(), "");
    // Destroyed before the transcript is read, so nothing it writes can come too late.
    run.reset();
    const std::string window = ReadAll(out);
    ASSERT_TRUE(fs::exists(recording)) << window;

    // The recording: the times used, the input as the game read it, the app away and back, the close.
    const auto doc = nlohmann::json::parse(ReadText(recording))["recording"];
    // dump() without an indent writes no spaces, so the parts below must have none either.
    // 0.03333333333333333 is the 1.0 / 30 of RunTo's cycle, written with enough digits to read
    // back as the same double.
    const std::string steps = doc["steps"].dump();
    for (const char* part : {"0.03333333333333333", R"("axes":{"Horizontal":1.0})", R"("down":["Space"])",
                             R"({"app":"background"})", R"({"app":"foreground"})", R"({"app":"quit"})",
                             R"("pointers":[[0,"down",)", R"("down":["Escape"])"})
        EXPECT_NE(steps.find(part), std::string::npos) << part;
    EXPECT_EQ(doc["start"]["screen"], nlohmann::json::array({640, 360}));
    EXPECT_EQ(doc["start"]["ad-viewer"], "person");
    EXPECT_EQ(doc["start"]["prefs"], nlohmann::json::parse(R"([["UnlockLevels", "1"]])"));
    EXPECT_EQ(doc["start"].dump().find("device-id"), std::string::npos);

    // Replayed headless: the same frames, so the hero stands on the very same spot.
    testing_support::ResetGameStatics();
    std::FILE* replayOut = std::tmpfile();
    runner::RunOptions replay;
    // No scene, screen size or preferences are given here: they have to come from the recording.
    replay.ContentDir = GAME_CONTENT_DIR;
    replay.ReplayFile = recording;
    replay.Out = replayOut;
    replay.Errors = nullptr;
    std::string replayed;
    {
        runner::HeadlessRun headless(replay);
        ASSERT_TRUE(headless.Start());
        engine::Vec3 replayedHero{};
        while (!headless.Finished()) {
            headless.Frame();
            // Overwritten each frame, so the last place seen is what counts, even if the hero is
            // gone by the end.
            if (engine::Object* o = headless.Engine().Find("Heroes/Zemko", true))
                replayedHero = o->Position();
        }
        // Exact equality, since the same times and input must give the same arithmetic. `hero` was
        // read before the window's closing frame, so the hero has to be at rest by then; D was let
        // go at 3.4 s.
        EXPECT_EQ(replayedHero.x, hero.x);
        EXPECT_EQ(replayedHero.y, hero.y);
        EXPECT_EQ(replayedHero.z, hero.z);
        headless.WriteSummary();
        EXPECT_FALSE(headless.ReplayDiffers());
        replayed = ReadAll(replayOut);
    }
    std::fclose(replayOut);
    EXPECT_NE(replayed.find("--- replay matches the recording: "), std::string::npos) << replayed;
    EXPECT_NE(replayed.find(", quit ---"), std::string::npos);
    EXPECT_EQ(GameLines(replayed), GameLines(window));
    // Two empty texts would be equal as well; these lines show that the comparison had a jump and
    // a summary to work on.
    EXPECT_NE(GameLines(window).find("Info: Jumpinggggggggg"), std::string::npos) << window;
    EXPECT_NE(GameLines(window).find("--- preferences ---\nUnlockLevels = 1"), std::string::npos) << window;
}

TEST_F(RecordReplay, AWindowOnTheWallClockKeepsTheFrameTimesItUsedAndReplaysThem) {
    const fs::path recording = File("wall.json");
    out = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    const std::string content = GAME_CONTENT_DIR;
    const int status = runner::RunCommandLine(
        {"--content", content, "--scene", "GameplayTest", "--seconds", "1.5", "--screen", "320x180",
         "--no-vsync", "--prefs-dir", (scratch.Dir() / "prefs").string(), "--record", recording.string()},
        out, errors);
    const std::string said = ReadAll(errors);
    std::fclose(errors);
    ASSERT_EQ(status, 0) << said;
    const auto steps = nlohmann::json::parse(ReadText(recording))["recording"]["steps"];
    std::vector<double> times;
    // A step that is a bare number is a frame's time; an object may carry its time as "dt".
    // Objects without one, such as {"app":"quit"}, add no time.
    for (const auto& s : steps) {
        if (s.is_number()) times.push_back(s.get<double>());
        if (s.is_object() && s.contains("dt")) times.push_back(s["dt"].get<double>());
    }
    ASSERT_GE(times.size(), 2u);  // a loaded machine may take a second over its first frames
    double sum = 0;
    for (double t : times) sum += t;
    // Frames until 1.5 s were played: the last one crossed it.
    EXPECT_GE(sum, 1.5 - 1e-9);
    // With frames of 0.016 s, 94 of them make 1.504 and 93 make 1.488. The sum itself has no upper
    // bound here, as the last frame may be long.
    EXPECT_LT(sum - times.back(), 1.5);
    // Finds the first two neighbours that differ; reaching the end would mean a fixed step.
    EXPECT_NE(std::adjacent_find(times.begin(), times.end(), std::not_equal_to<>()), times.end())
        << "a wall clock's frames are not all alike";

    testing_support::ResetGameStatics();
    std::FILE* replayOut = std::tmpfile();
    std::FILE* replayErrors = std::tmpfile();
    EXPECT_EQ(runner::RunCommandLine({"--replay", recording.string(), "--content", content}, replayOut,
                                     replayErrors),
              0)
        << ReadAll(replayErrors);
    const std::string replayed = ReadAll(replayOut);
    EXPECT_NE(replayed.find("--- replay matches the recording: "), std::string::npos) << replayed;
    std::fclose(replayOut);
    std::fclose(replayErrors);
}

TEST_F(RecordReplay, AnOnlineWindowRecordsTheAnswersItGotAndReplaysHeadlessWithoutTheNetwork) {
    const fs::path recording = File("online.json");
    const std::string content = GAME_CONTENT_DIR;
    std::string recorded;
    {
        // Both servers live only in this block, so the replay after it has nobody to ask.
        backend_emulator::BackendEmulator backend;
        backend_emulator::LoopbackServer files;
        files.Routes().Get("/ads.json", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"MenuAd": "true", "Banner": "window-banner"})", "application/json");
        });
        ASSERT_TRUE(backend.Start() && files.Start());
        out = std::tmpfile();
        std::FILE* errors = std::tmpfile();
        const int status = runner::RunCommandLine(
            {"--content", content, "--scene", "Splash", "--seconds", "2.5", "--screen", "320x180",
             "--no-vsync", "--prefs-dir", (scratch.Dir() / "prefs").string(), "--online", "--setting",
             "BackendUrl=" + backend.BaseUrl(), "--setting", "JsonURL=" + files.BaseUrl() + "/ads.json",
             "--record", recording.string()},
            out, errors);
        const std::string said = ReadAll(errors);
        std::fclose(errors);
        ASSERT_EQ(status, 0) << said;
        recorded = ReadAll(out);
    }
    // Shows that the answer arrived within the 2.5 s; without it the replay would have little to
    // prove.
    ASSERT_NE(recorded.find("Info: MenuAd is True"), std::string::npos) << recorded;
    const auto online = nlohmann::json::parse(ReadText(recording))["recording"]["online"];
    EXPECT_FALSE(online["http"].empty());
    EXPECT_FALSE(online["backend"].empty());

    // The emulator and the file server are gone.
    testing_support::ResetGameStatics();
    std::FILE* replayOut = std::tmpfile();
    std::FILE* replayErrors = std::tmpfile();
    EXPECT_EQ(runner::RunCommandLine({"--replay", recording.string(), "--content", content}, replayOut,
                                     replayErrors),
              0)
        << ReadAll(replayErrors);
    const std::string replayed = ReadAll(replayOut);
    EXPECT_NE(replayed.find("--- replay matches the recording: "), std::string::npos) << replayed;
    EXPECT_EQ(GameLines(replayed), GameLines(recorded));
    // The banner's name comes from the file server's answer alone, so in the replay it can only
    // have come out of the recording.
    EXPECT_NE(GameLines(replayed).find("window-banner"), std::string::npos) << replayed;
    std::fclose(replayOut);
    std::fclose(replayErrors);
}

}  // namespace
