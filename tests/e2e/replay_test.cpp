// Recorded sessions played again: headless runs of the test level's tracks recorded with --record and
// replayed with --replay end with the same transcript and progress; a recording that no longer fits the
// build, or is malformed, is one clear error; a replay that goes another way says where.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runner/command_line.hpp"
#include "runner/headless_run.hpp"
#include "support/engine_fixture.hpp"
#include "support/transcript.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::GameLines;
using testing_support::ReadText;
using Json = nlohmann::ordered_json;

// Binary and truncating, so the file ends up holding exactly the bytes given and nothing of a
// longer earlier text. Tests rely on that when they write back a text they read before and expect
// a recording or scene to be as it was. The stream is a temporary, so it is closed, and the text
// is on file, before the next statement runs.
void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The test level's runs, in a content folder that adds the two scenes a level leaves for, as the level-end
// runs do; its scene files are copies, so a test can change one.
class Replay : public testing::Test {
protected:
    void SetUp() override {
        testing_support::ResetGameStatics();
        const fs::path game = GAME_CONTENT_DIR;
        // The entries linked here lead into the game's own content folder. A test that wrote
        // through one of them would change the real file, so changes belong under "scenes", which
        // holds copies.
        for (const auto& entry : fs::directory_iterator(game)) {
            if (entry.path().filename() != "scenes")
                fs::create_symlink(entry.path(), content_.Dir() / entry.path().filename());
        }
        // A real folder rather than a link: the copies below, and the scenes that tests add or
        // remove, would otherwise land in the game's own folder.
        fs::create_directories(content_.Dir() / "scenes");
        for (const auto& scene : fs::directory_iterator(game / "scenes"))
            fs::copy_file(scene.path(), content_.Dir() / "scenes" / scene.path().filename());
        // A scene of one object is written only when the game's own folder brought no such scene;
        // a real one is kept.
        if (!fs::exists(content_.Dir() / "scenes" / "Loading.json"))
            content_.Scene("Loading", R"({"objects": [{"name": "LoadingScreen"}]})");
        if (!fs::exists(content_.Dir() / "scenes" / "MainMenu.json"))
            content_.Scene("MainMenu", R"({"objects": [{"name": "MainMenuScreen"}]})");
        // Kept beside the content folder and not in it, because a file added to the content can
        // get a replay refused. The folder's name goes into the file's name: a folder "abc" gives
        // "abc-session.json" next to it.
        recording_ = content_.Dir().parent_path() / (content_.Dir().filename().string() + "-session.json");
    }
    // The recording lies outside the content folder, so it is removed by itself. The error code
    // overload keeps a failed removal from throwing out of the teardown; a test that never
    // recorded has no file here, which is no failure.
    void TearDown() override {
        std::error_code ec;
        fs::remove(recording_, ec);
        testing_support::ResetGameStatics();
    }

    // The part shared by recording and replaying runs. Scene, length, track, screen and
    // preferences are left at their defaults, so a replay started from these options has to get
    // them from its recording.
    runner::RunOptions Options() const {
        runner::RunOptions options;
        options.ContentDir = content_.Dir();
        options.Errors = nullptr;
        return options;
    }
    // Plays a track of the game's content in the "GameplayTest" scene and returns the transcript;
    // the session goes to recording_, where Replayed, Edit and ReplayStatus look for it. A test
    // that needs another scene, a mission or its own track fills in the options itself.
    std::string Record(const std::string& track, double seconds) {
        runner::RunOptions options = Options();
        options.Scene = "GameplayTest";
        options.Seconds = seconds;
        options.TrackFile = std::string(GAME_CONTENT_DIR) + "/tracks/" + track;
        options.RecordFile = recording_;
        return testing_support::RunTranscript(options);
    }
    // Plays whatever recording_ holds at the moment, edited or not. Tests pass false where they
    // expect the recording to be refused before any play; a replay that runs to its end and then
    // differs still counts as started.
    std::string Replayed(bool expectStart = true) {
        runner::RunOptions options = Options();
        options.ReplayFile = recording_;
        return testing_support::RunTranscript(options, expectStart);
    }
    // Changes the recording as a later build or a hand might have.
    void Edit(const std::function<void(Json&)>& change) {
        // The change is given the "recording" object by reference and alters it in place. The JSON
        // type keeps keys in their order, so apart from spacing the file differs only by the
        // change. The file must be valid JSON here, as parse throws otherwise; a test of broken
        // text writes it with WriteText instead.
        Json doc = Json::parse(ReadText(recording_));
        change(doc["recording"]);
        WriteText(recording_, doc.dump());
    }
    // The game's exit status for a replay, and what it said on standard error.
    int ReplayStatus(std::string& errors) {
        // Runs in this same process, often right after another run, so the game's statics are
        // cleared first.
        testing_support::ResetGameStatics();
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int status = runner::RunCommandLine(
            {"--replay", recording_.string(), "--content", content_.Dir().string()}, out, err);
        // The stream stands at its end after the run wrote to it, and a change from writing to
        // reading needs a reposition in between.
        std::rewind(err);
        char buffer[4096];
        // Text is gathered in pieces, so a message longer than the buffer still arrives whole.
        errors.clear();
        while (std::fgets(buffer, sizeof buffer, err)) errors += buffer;
        std::fclose(out);
        std::fclose(err);
        return status;
    }

    testing_support::TempContent content_;
    fs::path recording_;
};

TEST_F(Replay, RecordedTracksReplayToTheSameTranscriptAndProgressFrameForFrame) {
    struct Case {
        const char* Track;
        double Seconds;
    };
    // Walking, jumping, deaths and respawns; the finish with a watched video; pausing; a skipped level
    // (ad scripting and hands); the countdown running out and its offer (real-time waits while frozen).
    const Case cases[] = {{"gameplay_run.json", 31},
                          {"level_end_three_lives.json", 40},
                          {"level_end_pause.json", 30},
                          {"level_end_skip.json", 45},
                          {"level_end_time_out.json", 206}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Track);
        const std::string recorded = Record(c.Track, c.Seconds);
        // Stops here if nothing was recorded, since the replay below would have nothing to play.
        ASSERT_TRUE(fs::exists(recording_));
        const std::string replayed = Replayed();
        // Two separate checks: the runner's own verdict on the replay, then a comparison of the
        // game's lines made here, which would catch a verdict that was too lenient.
        EXPECT_NE(replayed.find("--- replay matches the recording: "), std::string::npos) << replayed;
        EXPECT_EQ(GameLines(replayed), GameLines(recorded));
        // Makes sure the compared lines include the progress record; without it the equality above
        // would say nothing about progress.
        EXPECT_NE(GameLines(recorded).find("--- progress ---"), std::string::npos);
    }
}

// A level chosen on the command line (as the level selection chooses it) is part of what the session
// started from: the replay plays the same level.
TEST_F(Replay, ALevelChosenWithMissionIsPlayedRecordedAndReplayed) {
    // Record() is of no use here, as it fixes the scene to "GameplayTest" and sets no mission.
    runner::RunOptions options = Options();
    options.Scene = "Gameplay";
    options.Mission = 3;
    options.Seconds = 40;
    options.TrackFile = std::string(GAME_CONTENT_DIR) + "/tracks/level3_clear.json";
    options.RecordFile = recording_;
    const std::string recorded = testing_support::RunTranscript(options);
    EXPECT_NE(recorded.find("Info: Level Success Called"), std::string::npos)
        << "level 3's track finishes level 3";
    EXPECT_EQ(Json::parse(ReadText(recording_))["recording"]["start"]["mission"], 3);
    const std::string replayed = Replayed();
    EXPECT_NE(replayed.find("--- replay matches the recording: "), std::string::npos) << replayed;
    EXPECT_EQ(GameLines(replayed), GameLines(recorded));

    // A number below the allowed range of 0 to 1000 must be refused with status 1, not played as
    // some other level.
    Edit([](Json& r) { r["start"]["mission"] = -2; });
    std::string errors;
    EXPECT_EQ(ReplayStatus(errors), 1);
    EXPECT_NE(errors.find("\"mission\" must be a level number from 0 to 1000"), std::string::npos) << errors;
}

TEST_F(Replay, TheAppLeavingTheScreenThePointersAndTheClockAreReplayedAsRecorded) {
    // A track of its own: a finger on the stick, the app away and back, the clock moved on, an inspection.
    const fs::path track =
        content_.Dir().parent_path() / (content_.Dir().filename().string() + "-track.json");
    // Pointer 3 goes down at 3 s and is released only at 6 s, so it is held while the app is away
    // from 4.5 s to 5.5 s. The clock moves on by 14400 s, which is four hours, during that
    // absence.
    WriteText(track, R"({"events": [
        {"at": 1, "click": "Canvas/CinematicPanel/Skip"},
        {"at": 3, "press": [260, 260], "pointer": 3, "canvas": "PlayerControls"},
        {"at": 3.1, "drag": [410, 260], "pointer": 3, "over": 0.3, "canvas": "PlayerControls"},
        {"at": 4.5, "app": "background"},
        {"at": 4.6, "clock": 14400},
        {"at": 5.5, "app": "foreground"},
        {"at": 6, "release": [410, 260], "pointer": 3, "canvas": "PlayerControls"},
        {"at": 6.5, "key": "Space"},
        {"at": 7, "inspect": "Heroes/Zemko"}
    ]})");
    runner::RunOptions options = Options();
    options.Scene = "GameplayTest";
    options.Seconds = 8;
    // Replayed() passes neither this screen nor the preferences below, so they can reach the
    // replay only through the recording.
    options.Screen = {2400, 1080};
    options.TrackFile = track.string();
    options.RecordFile = recording_;
    options.Prefs = {{"UnlockLevels", "2"}, {"sounds_settings_key", "False"}};
    const std::string recorded = testing_support::RunTranscript(options);
    // Removed before the replay, which shows that the recording carries the track's events itself
    // and does not read the track again.
    fs::remove(track);
    const std::string replayed = Replayed();
    EXPECT_NE(replayed.find("--- replay matches the recording: "), std::string::npos) << replayed;
    EXPECT_EQ(GameLines(replayed), GameLines(recorded));
    // The hero walked on the stick: the same position in both inspections.
    const auto hero = [](const std::string& text) {
        // Cuts out the inspection from its label to the end of its line, or gives an empty string
        // when there is none. Two missing inspections would compare equal, which is why the
        // recorded one is first checked not to be empty.
        const std::size_t at = text.find("Inspect: Heroes/Zemko: ");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    };
    EXPECT_FALSE(hero(recorded).empty()) << recorded;
    EXPECT_EQ(hero(replayed), hero(recorded));
    const Json start = Json::parse(ReadText(recording_))["recording"]["start"];
    EXPECT_EQ(start["screen"], Json::array({2400, 1080}));
    EXPECT_EQ(start["prefs"], Json::parse(R"([["UnlockLevels", "2"], ["sounds_settings_key", "False"]])"));
    const std::string steps = Json::parse(ReadText(recording_))["recording"]["steps"].dump();
    // The steps are searched as one dumped text, so a part may stand in any step; what is checked
    // is that each kind of input was written down, not when.
    for (const char* part : {R"({"app":"background"})", R"({"app":"foreground"})", R"("pointers":[[3,"down")",
                             R"("clock":1767240000000000000)", R"("down":["Space"])"})
        EXPECT_NE(steps.find(part), std::string::npos) << part;
}

TEST_F(Replay, ARecordingMadeWithOtherContentIsRefusedNamingWhatChanged) {
    Record("gameplay_run.json", 3);
    const fs::path scene = content_.Dir() / "scenes" / "GameplayTest.json";
    const std::string original = ReadText(scene);
    struct Case {
        const char* Name;
        std::function<void()> Change, Undo;
        const char* Says;
    };
    // Each change comes with its undo, so that the next case starts from the content that was
    // recorded and the error names just its own file. In the first case one added space is enough:
    // the JSON means the same, but the file's text is no longer the one recorded.
    const Case cases[] = {
        {"a scene changed", [&] { WriteText(scene, original + " "); }, [&] { WriteText(scene, original); },
         "(scenes/GameplayTest.json changed)"},
        {"a scene gone", [&] { fs::remove(scene); }, [&] { WriteText(scene, original); },
         "(scenes/GameplayTest.json is gone)"},
        {"a file added", [&] { content_.Scene("Extra", "{}"); },
         [&] { fs::remove(content_.Dir() / "scenes" / "Extra.json"); }, "(scenes/Extra.json is new)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Change();
        const std::string text = Replayed(false);
        EXPECT_NE(text.find("it was recorded with other content than"), std::string::npos) << text;
        EXPECT_NE(text.find(c.Says), std::string::npos) << text;
        EXPECT_EQ(text.find("--- progress ---"), std::string::npos) << "not replayed";
        c.Undo();
    }
    // With the changes undone the same recording plays again, although the scene file has been
    // written anew: its contents count, not the time of writing.
    EXPECT_NE(Replayed().find("--- replay matches"), std::string::npos);
    // The same refusal through the command line, for its exit status. The scene can stay removed,
    // as this content folder belongs to this test alone.
    fs::remove(scene);
    std::string errors;
    EXPECT_EQ(ReplayStatus(errors), 1);
    EXPECT_NE(errors.find("scenes/GameplayTest.json is gone"), std::string::npos) << errors;
}

TEST_F(Replay, AMalformedOrStaleRecordingIsOneErrorNamingWhatDoesNotFit) {
    Record("gameplay_run.json", 6);
    const std::string good = ReadText(recording_);
    struct Case {
        const char* Name;
        std::function<void(Json&)> Change;
        const char* Says;
    };
    // Steps are a mix: a plain number is a frame with nothing but its duration, an object is a
    // track event or a frame that carries more. This finds the first plain frame and returns a
    // reference, so that a case can replace it in place; with none it falls back to the first
    // step.
    const auto firstFrame = [](Json& r) -> Json& {
        for (Json& s : r["steps"]) {
            if (s.is_number()) return s;
        }
        return r["steps"][0];
    };
    // Each case breaks one thing in a recording that is otherwise good, so the message can be held
    // to that one thing. Replaced frames keep a valid "dt" of 0.01, which leaves the odd key or
    // value as the only reason to refuse them.
    const Case cases[] = {
        {"another format", [](Json& r) { r["format"] = 2; }, "it is in format 2; this build plays format 1"},
        {"a field this build does not know",
         [&](Json& r) {
             firstFrame(r) = Json{{"dt", 0.01}, {"tilt", 1}};
         },
         "unknown key \"tilt\""},
        {"a key this build does not read",
         [&](Json& r) {
             firstFrame(r) = Json{{"dt", 0.01}, {"held", {"Q"}}};
         },
         "\"held\": \"Q\" is no key this build reads"},
        {"a track event this build does not know",
         [](Json& r) {
             r["steps"][0] = Json{{"track", {{"at", 1}, {"teleport", "Heroes/Zemko"}}}};
         },
         "step 0: the track event: unknown key \"teleport\""},
        {"a scene this build does not have", [](Json& r) { r["start"]["scene"] = "Nowhere"; }, "Nowhere"},
        {"a preference this build does not read",
         [](Json& r) { r["start"]["prefs"] = Json::parse(R"([["Lives", "3"]])"); },
         "the game reads no preference \"Lives\""},
        {"a setting this build does not have",
         [](Json& r) { r["start"]["settings"] = Json::parse(R"([["Gravity", "2"]])"); }, "Gravity"},
        {"a pointer that is not one",
         [&](Json& r) {
             firstFrame(r) = Json{{"dt", 0.01}, {"pointers", {{1, "hover", 2, 3}}}};
         },
         "is not [id, \"down\"|\"move\"|\"up\", x, y]"},
        {"no end", [](Json& r) { r.erase("end"); }, "needs \"end\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Edit changes the file in place, so the good text is put back first; otherwise the faults
        // of earlier cases would pile up and an earlier one might be reported.
        WriteText(recording_, good);
        Edit(c.Change);
        const std::string text = Replayed(false);
        EXPECT_NE(text.find("Error: --replay " + recording_.string() + ": "), std::string::npos) << text;
        EXPECT_NE(text.find(c.Says), std::string::npos) << text;
        EXPECT_EQ(text.find("--- progress ---"), std::string::npos) << "not replayed";
    }
    // The outer brace is never closed, so this fails in the parser, before any field is looked at.
    WriteText(recording_, "{\"events\": []");
    EXPECT_NE(Replayed(false).find("is not valid JSON"), std::string::npos);
    // A recording handed over as a track says what it is.
    WriteText(recording_, good);
    // The good recording is given as TrackFile and ReplayFile stays unset, as if the two options
    // had been mixed up.
    runner::RunOptions options = Options();
    options.Scene = "GameplayTest";
    options.TrackFile = recording_.string();
    EXPECT_NE(testing_support::RunTranscript(options, false)
                  .find("is a recorded session, not a track: play it "
                        "with --replay"),
              std::string::npos);
}

TEST_F(Replay, AReplayThatGoesAnotherWaySaysWhereItFirstDiffersAndExitsWithFour) {
    Record("gameplay_run.json", 31);
    const std::string good = ReadText(recording_);
    struct Case {
        const char* Name;
        std::function<void(Json&)> Change;
        const char* Says;
    };
    const Case cases[] = {
        // A longer frame at 10 s puts every later line at other times: the first checkpoint after it that
        // holds a line differs.
        {"a frame's time",
         [](Json& r) {
             Json& steps = r["steps"];
             std::size_t frames = 0;
             // Finds the 601st frame, the first after 600 frames or 10 s at 60 a second. The count
             // goes up only for frames, because the test for a number or a "dt" comes first and
             // skips track events before the increment. In a frame that is an object only "dt" is
             // replaced, so its recorded input stays.
             for (Json& s : steps) {
                 if (!(s.is_number() || s.contains("dt")) || ++frames != 601) continue;
                 if (s.is_number())
                     s = 0.3;
                 else
                     s["dt"] = 0.3;
                 break;
             }
         },
         "the transcript first differs between frame "},
        {"the progress", [](Json& r) { r["end"]["progress"] = "{}"; },
         "the progress differs: the recording ended with {}"},
        {"the preferences", [](Json& r) { r["end"]["preferences"][1] = "UnlockLevels = 7"; },
         "the preferences differ: the recording ended with UnlockLevels = 7, the replay with UnlockLevels = "
         "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteText(recording_, good);
        Edit(c.Change);
        // These edited recordings are still well formed, so the replay starts, runs to its end and
        // only then reports the difference.
        const std::string text = Replayed();
        EXPECT_NE(text.find(std::string("--- replay differs from the recording: ") + c.Says),
                  std::string::npos)
            << text;
        if (std::string(c.Name) == "a frame's time") {
            // The checkpoints up to the changed frame agree; the range named is one checkpoint long.
            const std::size_t at = text.find(c.Says) + std::string(c.Says).size();
            // Reads the two frame numbers out of the message: stoi stops at the first character
            // that is no digit, and 10 is the length of "and frame ". From "600 and frame 660" it
            // gets 600 and 660. The first number cannot be below 600, as the frames up to there
            // were not changed, and checkpoints are 60 frames apart.
            const int from = std::stoi(text.substr(at));
            const int to = std::stoi(text.substr(text.find("and frame ", at) + 10));
            EXPECT_GE(from, 600);
            EXPECT_EQ(to, from + 60);
        }
        std::string errors;
        // A replay that differs has a status of its own, apart from the 1 of a recording that is
        // refused.
        EXPECT_EQ(ReplayStatus(errors), runner::kReplayDiffersStatus);
        EXPECT_NE(errors.find(std::string("game: the replay differs from the recording: ") + c.Says),
                  std::string::npos)
            << errors;
    }
    // The unedited recording ends with status 0, so the statuses above came from the edits and not
    // from the replay itself.
    WriteText(recording_, good);
    std::string errors;
    EXPECT_EQ(ReplayStatus(errors), 0) << errors;
}

TEST_F(Replay, TheCommandLineKeepsAReplayToItsRecordingAndEveryFileToOneUse) {
    struct Case {
        std::vector<std::string> Args;
        const char* Says;
    };
    // Wrong combinations of arguments, reported with status 2. The test creates none of the files
    // named, so each conflict has to be found from the arguments themselves.
    const Case cases[] = {
        {{"--replay", "a.json", "--scene", "Gameplay"},
         "--scene cannot be used with --replay: a replay takes it from the recording"},
        {{"--replay", "a.json", "--track", "t.json"}, "--track cannot be used with --replay"},
        {{"--replay", "a.json", "--pref", "UnlockLevels=1"}, "--pref cannot be used with --replay"},
        {{"--replay", "a.json", "--record", "b.json"}, "--record cannot be used with --replay"},
        {{"--hash-frames", "h.txt"}, "--hash-frames is for headless runs"},
        {{"--headless", "--hash-objects-at", "3"}, "--hash-objects-at needs --hash-frames FILE"},
        {{"--headless", "--hash-frames", "h.txt", "--hash-objects-at", "x"},
         "--hash-objects-at needs a frame number"},
        {{"--replay", "a.json", "--online"}, "--online cannot be used with --replay"},
        {{"--replay", "a.json", "--mission", "3"}, "--mission cannot be used with --replay"},
        {{"--headless", "--track", "t.json", "--record", "t.json"},
         "--record t.json is also given to --track"},
        {{"--headless", "--record", "r.json", "--transcript", "r.json"},
         "--transcript r.json is also given to --record"},
    };
    for (const Case& c : cases) {
        std::string text;
        for (const std::string& a : c.Args) text += a + " ";
        SCOPED_TRACE(text);
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        EXPECT_EQ(runner::RunCommandLine(c.Args, out, err), 2);
        std::rewind(err);
        char buffer[1024] = {};
        // Takes the first line of the errors. If nothing was said fgets gives null and the text is
        // empty, so the check below fails with a plain message.
        const std::string said = std::fgets(buffer, sizeof buffer, err) ? buffer : "";
        EXPECT_NE(said.find(c.Says), std::string::npos) << said;
        std::fclose(out);
        std::fclose(err);
    }
}

TEST_F(Replay, HashFramesWritesEachFrameAndEveryObjectAtTheFrameAsked) {
    // Beside the content folder, like the recording. TearDown does not know this file, so the test
    // removes it once it is read.
    const fs::path hashes = recording_.string() + ".hashes";
    runner::RunOptions options = Options();
    options.Scene = "GameplayTest";
    options.Seconds = 1;
    options.HashFramesFile = hashes;
    options.HashObjectsAt = 5;
    testing_support::RunTranscript(options);
    std::istringstream in(ReadText(hashes));
    fs::remove(hashes);
    std::vector<std::string> frames, objects;
    for (std::string line; std::getline(in, line);) {
        // Sorts lines by their spaces: "frame 5 HASH" has two, while an object's line, "frame 5
        // Heroes/Zemko HASH", has at least one more. An object whose name contains spaces has more
        // still and lands with the objects too.
        const std::size_t spaces = static_cast<std::size_t>(std::count(line.begin(), line.end(), ' '));
        (spaces == 2 ? frames : objects).push_back(line);
    }
    // One second gives 60 frames. This is an assertion that stops the test, because front() and
    // back() below must not be called on an empty list.
    ASSERT_EQ(frames.size(), 60u);
    EXPECT_EQ(frames.front().substr(0, 8), "frame 1 ");
    // The label "frame 60 " has 9 characters and the hash 16, so the line must be 25 long.
    EXPECT_EQ(frames.back().size(), std::string("frame 60 ").size() + 16);
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a prefix test. The space after the name keeps out children such as "Heroes/Zemko/..."
    // and longer names.
    const auto hero = std::find_if(objects.begin(), objects.end(), [](const std::string& l) {
        return l.rfind("frame 5 Heroes/Zemko ", 0) == 0;
    });
    EXPECT_NE(hero, objects.end());
    EXPECT_GT(objects.size(), 20u) << "every object of the scene, at frame 5 only";
    for (const std::string& line : objects) EXPECT_EQ(line.rfind("frame 5 ", 0), 0u) << line;
}

}  // namespace
