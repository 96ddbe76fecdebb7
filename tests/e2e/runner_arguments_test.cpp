/*
 * Runs the game's command line end to end and checks the exit status, standard output, standard
 * error and the files left behind. Many tests go through RunGame, which runs the command line in
 * this process and catches both streams in temporary files; two drive HeadlessRun directly to look
 * inside a run, and those built when GAME_EXECUTABLE is defined start the real program with
 * StartGame. The fixture supplies a small content folder and a scratch folder, and Args puts the
 * options of a short headless run in front of the ones under test. Status 2 goes with a command
 * line that is refused, 1 with a run that stops on an error and 0 with a run that completes.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runner/command_line.hpp"
#include "runner/headless_run.hpp"
#include "support/engine_fixture.hpp"

namespace {

namespace fs = std::filesystem;

// Reads by position from offset 0 until pread gives 0 at the end or -1 on an error. The position
// of the descriptor does not move, so a file that is still being written can be read from its
// start as often as needed. A file of 5000 bytes takes three calls: 4096, 904 and then 0.
std::string ReadAll(std::FILE* file) {
    std::string text;
    char buffer[4096];
    // pread: what the file holds, whatever this process has or has not flushed itself.
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(::fileno(file), buffer, sizeof buffer, at);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    return text;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so a missing file
// shows up in a test as text that is not found.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Finished {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// The game's command line run in this process, its standard output and error caught.
Finished RunGame(const std::vector<std::string>& args) {
    // Tests call RunGame several times in one process, so what an earlier run left in statics
    // would otherwise carry over into this one.
    testing_support::ResetGameStatics();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Finished f;
    f.Status = runner::RunCommandLine(args, out, err);
    // ReadAll reads the descriptor and not the stdio buffer, so text still buffered here would be
    // missing from Out and Err.
    std::fflush(out);
    std::fflush(err);
    f.Out = ReadAll(out);
    f.Err = ReadAll(err);
    // Closing a tmpfile also deletes it, so the text has to be copied out first.
    std::fclose(out);
    std::fclose(err);
    return f;
}

// A content folder with one empty scene, listed first in game.json.
class RunnerArguments : public ::testing::Test {
protected:
    RunnerArguments() {
        content.Write("game.json", R"({"scenes": ["Empty"]})");
        content.Scene("Empty", R"({"objects": [{"name": "Nothing"}]})");
        // The scratch folder lies inside the content folder; tracks, transcripts and preference
        // folders of the tests go there.
        scratch = content.Dir() / "scratch";
        fs::create_directories(scratch);
    }
    // The arguments of a short run of that content, then `extra`.
    std::vector<std::string> Args(std::vector<std::string> extra) const {
        // `extra` goes last because a later option wins over an earlier one: with "--seconds",
        // "nan" the line holds both 0.1 and nan, and nan is the value that counts. It also lets a
        // test leave the final option without its value.
        std::vector<std::string> args = {"--headless", "--content", content.Dir().string(), "--seconds",
                                         "0.1"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    // Each call overwrites the same track.json, so a test has one track at a time. The unnamed
    // stream is destroyed at the end of its statement, which writes the text out before the path
    // is returned.
    fs::path Track(const std::string& text) const {
        const fs::path file = scratch / "track.json";
        std::ofstream(file) << text;
        return file;
    }

    testing_support::TempContent content;
    fs::path scratch;
};

TEST_F(RunnerArguments, RefusesRunLengthsThatNeverEndOrMakeNoFrames) {
    struct Case {
        const char* Option;
        const char* Value;
    };
    // Some of these look like ordinary numbers until they are converted: 1e999 is too large for a
    // double and 1e-400 too small for one, so they may come out as infinity and zero. 1e308 and
    // 1e300 are finite but absurdly long, "3s" has a letter left over, and "0x" is a hexadecimal
    // prefix without digits.
    const Case cases[] = {
        {"--seconds", "nan"},   {"--seconds", "inf"},   {"--seconds", "-inf"}, {"--seconds", "1e308"},
        {"--seconds", "1e999"}, {"--seconds", "0"},     {"--seconds", "-3"},   {"--seconds", "3s"},
        {"--seconds", "0x"},    {"--seconds", "86401"}, {"--step", "0"},       {"--step", "-0.01"},
        {"--step", "nan"},      {"--step", "inf"},      {"--step", "1e300"},   {"--step", "0.5"},
        {"--step", "1e-9"},     {"--step", "1e-400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Option) + " " + c.Value);
        const Finished f = RunGame(Args({c.Option, c.Value}));
        EXPECT_EQ(f.Status, 2);
        // rfind with position 0 can match only at the very start, so this asks that the message
        // begins with the name of the option; a match further in gives npos.
        EXPECT_EQ(f.Err.rfind(std::string("game: ") + c.Option, 0), 0u) << f.Err;
        EXPECT_EQ(f.Out, "");  // nothing ran
    }
}

TEST_F(RunnerArguments, RefusesUnknownIncompleteAndEmptyOptions) {
    struct Case {
        std::vector<std::string> Args;
        const char* Error;
    };
    // The lone --seconds works as a case only because Args puts it at the very end of the line,
    // with nothing after it to serve as its value. Error is compared as a prefix, so a case may
    // leave out the tail of its message, as the one with 99999999999 does.
    const Case cases[] = {
        {{"--seconds"}, "game: --seconds needs a value"},
        {{"--bogus"}, "game: unknown option '--bogus'"},
        {{"extra"}, "game: unknown option 'extra'"},
        {{"--content", ""}, "game: --content needs a value, got an empty one"},
        {{"--prefs-dir", ""}, "game: --prefs-dir needs a value, got an empty one"},
        {{"--setting", "=3"}, "game: --setting needs NAME=VALUE, got '=3'"},
        {{"--pref", "=3"}, "game: --pref needs KEY=VALUE, got '=3'"},
        {{"--pref", "UnlockLevels"}, "game: --pref needs KEY=VALUE, got 'UnlockLevels'"},
        {{"--pref", ""}, "game: --pref needs a value, got an empty one"},
        {{"--screen", "1920"}, "game: --screen needs WIDTHxHEIGHT in pixels, got '1920'"},
        {{"--screen", "1920x"}, "game: --screen needs WIDTHxHEIGHT in pixels, got '1920x'"},
        {{"--screen", "-1920x1080"}, "game: --screen needs WIDTHxHEIGHT in pixels, got '-1920x1080'"},
        {{"--screen", "1920x1080x2"}, "game: --screen needs WIDTHxHEIGHT in pixels, got '1920x1080x2'"},
        {{"--screen", "99999999999x1080"}, "game: --screen needs WIDTHxHEIGHT in pixels"},
        {{"--mission", "three"}, "game: --mission needs a level number from 0 to 1000, got 'three'"},
        {{"--mission", "-1"}, "game: --mission needs a level number from 0 to 1000, got '-1'"},
        {{"--mission", "1001"}, "game: --mission needs a level number from 0 to 1000, got '1001'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Error);
        const Finished f = RunGame(Args(c.Args));
        EXPECT_EQ(f.Status, 2);
        EXPECT_EQ(f.Err.rfind(c.Error, 0), 0u) << f.Err;
    }
}

TEST_F(RunnerArguments, AnOptionGivenAgainWinsOverTheEarlierOne) {
    // As scripts/play puts its defaults first: the user's --seconds and --track replace them.
    const fs::path track = Track(R"({"events": [{"at": 0, "quit": true}]})");
    // The values are exact in binary, so 0.25 s at 0.125 s a frame is 2 frames with no rounding;
    // the earlier 31 would have given 248. The last --track is empty and takes the earlier track
    // back, otherwise its quit event at 0 would appear in the output.
    const Finished f = RunGame(Args({"--seconds", "31", "--track", track.string(), "--seconds", "0.25",
                                     "--step", "0.125", "--track", ""}));
    EXPECT_EQ(f.Status, 0) << f.Err;
    EXPECT_NE(f.Out.find("--- end: 2 frames, 0.250 s real"), std::string::npos) << f.Out;
    EXPECT_EQ(f.Out.find("Track: quit"), std::string::npos) << f.Out;
}

TEST_F(RunnerArguments, APrefsDirThatCannotBeUsedStopsTheRunNamingIt) {
    const fs::path file = scratch / "a-file";
    std::ofstream(file) << "not a folder";
    struct Case {
        fs::path Dir;
        std::string Reason;
    };
    // The paths fail at different points: a plain file in place of the folder or of its parent, a
    // parent that does not exist, a folder that cannot be made, and a folder that exists but takes
    // no new file. The /proc cases hold for root too, since the kernel does not let files or
    // folders be created there.
    std::vector<Case> cases = {
        {file, "is not a folder"},
        {file / "prefs", "its parent " + file.string() + " is not a folder"},
        {scratch / "missing" / "prefs",
         "its parent folder " + (scratch / "missing").string() + " does not exist"},
        {"/proc/game-prefs", "cannot make the folder ("},
        {"/proc", "the preferences database /proc/preferences.db cannot be opened there"},
        {"/dev/null", "is not a folder"},
    };
    if (::geteuid() != 0) {  // permissions do not stop root
        // Mode 0555 lets the folder be read and entered but not changed, so using it fails on the
        // write test and using a folder inside it fails on making that folder.
        const fs::path locked = scratch / "locked";
        fs::create_directory(locked);
        ::chmod(locked.c_str(), 0555);
        cases.push_back({locked, "cannot be written to (Permission denied)"});
        cases.push_back({locked / "prefs", "cannot make the folder (Permission denied)"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Dir.string());
        const Finished f = RunGame(Args({"--prefs-dir", c.Dir.string()}));
        EXPECT_EQ(f.Status, 1);
        // The same text is expected on standard error and in the transcript on standard output,
        // each with its own prefix. The missing "--- end" line shows that the run stopped instead
        // of going on without its preferences.
        const std::string error = "--prefs-dir " + c.Dir.string() + ": " + c.Reason;
        EXPECT_NE(f.Err.find("game: error: " + error), std::string::npos) << f.Err;
        EXPECT_NE(f.Out.find("Error: " + error), std::string::npos) << f.Out;
        EXPECT_EQ(f.Out.find("--- end"), std::string::npos) << f.Out;
    }
    // Only the last folder of the path may be made. A missing parent is an error and must not be
    // created along the way.
    EXPECT_FALSE(fs::exists(scratch / "missing"));
}

TEST_F(RunnerArguments, APrefsDirIsMadeInItsParentAndKeepsTheStore) {
    for (const std::string name : {"prefs", "slashed/", "existing"}) {
        SCOPED_TRACE(name);
        // One folder is there beforehand and the other two are left for the run to make.
        if (name == "existing") fs::create_directory(scratch / name);
        // The slash at the end of "slashed/" survives into `dir`, so the run has to accept that
        // spelling, and the transcript is expected to show it as it was given.
        const std::string dir = (scratch / name).string();
        const Finished f = RunGame(Args({"--prefs-dir", dir}));
        EXPECT_EQ(f.Status, 0) << f.Err;
        EXPECT_EQ(f.Err, "");
        EXPECT_NE(f.Out.find("preferences in " + dir), std::string::npos) << f.Out;
        EXPECT_TRUE(fs::is_regular_file(fs::path(dir) / platform::HeadlessHost::kPrefsFile));
    }
}

TEST_F(RunnerArguments, PreferencesOutliveTheRunOnlyInAPrefsDir) {
    // With no folder nothing is made, not even a throwaway one: TMPDIR stays empty.
    const fs::path tmp = scratch / "tmp";
    fs::create_directory(tmp);
    const char* before = std::getenv("TMPDIR");
    // The environment belongs to the whole process, so the old value is put back for the tests
    // that follow. It is copied because setenv may invalidate the text that getenv returned; after
    // that `before` serves only to tell whether the variable was set.
    const std::string saved = before ? before : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    // Runs the content, setting a preference once the run has started when `write`; its transcript.
    auto run = [&](const fs::path& prefsDir, bool write) {
        testing_support::ResetGameStatics();
        std::FILE* out = std::tmpfile();
        runner::RunOptions options;
        options.ContentDir = content.Dir();
        options.Seconds = 0.1;
        options.PrefsDir = prefsDir;
        options.Out = out;
        {
            // The inner scope destroys the run before `out` is read and closed, so the run never
            // outlives the stream it writes to.
            runner::HeadlessRun headless(options);
            EXPECT_TRUE(headless.Start());
            if (write) headless.Engine().Services().Prefs->SetInt("UnlockLevels", 3);
            headless.RunToEnd();
        }
        const std::string text = ReadAll(out);
        std::fclose(out);
        return text;
    };
    struct Case {
        fs::path PrefsDir;
        const char* Where;
        bool Kept;
    };
    // An empty folder path means that the preferences live in memory. Each case runs twice, and
    // only the first run sets UnlockLevels, so finding the value in the second transcript shows
    // that it was stored between the runs.
    const Case cases[] = {{"", "preferences in memory", false}, {scratch / "prefs", "preferences in ", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Where);
        const std::string first = run(c.PrefsDir, true);
        EXPECT_NE(first.find(std::string(c.Where) + c.PrefsDir.string()), std::string::npos) << first;
        EXPECT_NE(first.find("--- preferences ---\nUnlockLevels = 3\n"), std::string::npos) << first;
        const std::string second = run(c.PrefsDir, false);
        EXPECT_EQ(second.find("UnlockLevels = 3") != std::string::npos, c.Kept) << second;
    }
    // A variable that was not set has to be removed again, since an empty TMPDIR is still a value
    // to whoever reads it.
    if (before)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_TRUE(fs::is_empty(tmp));
}

TEST_F(RunnerArguments, PreferencesGivenOnTheCommandLineAreSetWithTheirKinds) {
    // The last value of a key wins, as with every option; integers stay integers, texts stay texts.
    const Finished f =
        RunGame(Args({"--pref", "UnlockLevels=9", "--pref", "UnlockLevels=-3", "--pref",
                      "sounds_settings_key=False", "--pref", "GameData=", "--pref", "PlayerCaps=1"}));
    EXPECT_EQ(f.Status, 0) << f.Err;
    // The listing is sorted by key with capitals before small letters, not in the order of the
    // options. UnlockLevels was given as 9 and then -3, so -3 remains; False is kept as text
    // because that key holds text, and "GameData=" gives an empty text, not a missing value.
    EXPECT_NE(f.Out.find("--- preferences ---\nGameData = \"\"\nPlayerCaps = 1\nUnlockLevels = -3\n"
                         "sounds_settings_key = \"False\"\n"),
              std::string::npos)
        << f.Out;
}

TEST_F(RunnerArguments, APreferenceTheGameDoesNotReadOrOfTheWrongKindStopsTheRun) {
    struct Case {
        const char* Pref;
        const char* Error;
    };
    // These have the KEY=VALUE form, so they pass the parser and stop the run with 1, while a
    // --pref without "=" gets 2. An integer has to fill the whole value in plain decimal, which
    // rules out "3.0", " 3" and "0x1"; 2147483648 is one more than a signed 32-bit integer can
    // hold.
    const Case cases[] = {
        {"UnlockLevel=3",
         "--pref UnlockLevel=3: the game reads no preference \"UnlockLevel\" (it reads GameData, "},
        {"UnlockLevels=three", "--pref UnlockLevels=three: \"UnlockLevels\" holds an integer, got 'three'"},
        {"UnlockLevels=3.0", "\"UnlockLevels\" holds an integer, got '3.0'"},
        {"UnlockLevels= 3", "\"UnlockLevels\" holds an integer, got ' 3'"},
        {"UnlockLevels=", "\"UnlockLevels\" holds an integer, got ''"},
        {"PlayerCaps=2147483648", "\"PlayerCaps\" holds an integer, got '2147483648'"},
        {"PlayerCaps=0x1", "\"PlayerCaps\" holds an integer, got '0x1'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Pref);
        const Finished f = RunGame(Args({"--pref", c.Pref}));
        EXPECT_EQ(f.Status, 1);
        EXPECT_EQ(f.Err.rfind("game: error: --pref ", 0), 0u) << f.Err;
        EXPECT_NE(f.Err.find(c.Error), std::string::npos) << f.Err;
        EXPECT_EQ(f.Out.find("--- end"), std::string::npos) << f.Out;
    }
}

TEST_F(RunnerArguments, AScreenTooSmallOrTooLargeStopsTheRun) {
    // The form WIDTHxHEIGHT is right here, so these get status 1 where malformed sizes get 2. 15
    // and 16385 lie one outside the range, and each case has one bad side beside a good one.
    for (const char* screen : {"15x1080", "1920x0", "16385x1080", "1920x999999"}) {
        SCOPED_TRACE(screen);
        const Finished f = RunGame(Args({"--screen", screen}));
        EXPECT_EQ(f.Status, 1);
        EXPECT_EQ(
            f.Err.rfind(
                std::string("game: error: --screen ") + screen + ": each side is from 16 to 16384 pixels", 0),
            0u)
            << f.Err;
    }
    // The smallest and the largest side in one size: both limits belong to the range.
    EXPECT_EQ(RunGame(Args({"--screen", "16x16384"})).Status, 0);
}

TEST_F(RunnerArguments, ABadTrackStopsTheRunWithTheEventAndFieldOnStandardError) {
    struct Case {
        std::string Track;  // empty: the file is `Path`
        std::string Path;
        std::string Error;
    };
    // Events count from 0, so "event 1" is the second one. 1e39 is beyond the largest float, about
    // 3.4e38, yet the message shows it as 1e+39, so the range has to be checked before the value
    // is narrowed to a float.
    const Case cases[] = {
        {R"({"events": [{"at": 1, "quit": true}, {"at": 2, "quit": false}]})", "",
         "event 1: \"quit\" must be true"},
        {R"({"events": [{"at": 1, "axis": "Horizontal", "value": 1e39}]})", "",
         "event 0: \"value\" is 1e+39, outside -1 to 1 for Horizontal"},
        {"", "/dev/zero", "is not a file"},  // would never end if read
        {"", "/proc/self", "is not a file"},
        {"", "/no/such/track.json", "cannot be read (no such file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Error);
        const std::string path = c.Track.empty() ? c.Path : Track(c.Track).string();
        const Finished f = RunGame(Args({"--track", path}));
        EXPECT_EQ(f.Status, 1);
        EXPECT_NE(f.Err.find("game: error: track " + path + ": " + c.Error), std::string::npos) << f.Err;
    }
}

TEST_F(RunnerArguments, ErrorsGoToStandardErrorAsWellAsIntoTheTranscriptFile) {
    const fs::path transcript = scratch / "transcript.txt";
    const Finished f = RunGame(Args({"--scene", "Nowhere", "--transcript", transcript.string()}));
    EXPECT_EQ(f.Status, 1);
    // With --transcript the lines go to the file and standard output stays empty. An error written
    // only there would not be seen on a terminal, hence the copy on standard error.
    EXPECT_EQ(f.Out, "");
    const std::string error = "Scene 'Nowhere' couldn't be loaded: ";
    EXPECT_EQ(f.Err.rfind("game: error: " + error, 0), 0u) << f.Err;
    EXPECT_NE(ReadFile(transcript).find("] Error: " + error), std::string::npos) << ReadFile(transcript);
}

TEST_F(RunnerArguments, ATranscriptThatCannotBeWrittenFailsTheRun) {
    // /dev/full can be opened, but every write to it fails as on a full disk. The failure
    // therefore shows only when text is written out, and a run that checked just the opening would
    // end with 0.
    const Finished f = RunGame(Args({"--transcript", "/dev/full"}));
    EXPECT_EQ(f.Status, 1);
    EXPECT_NE(f.Err.find("game: the transcript could not be written completely to /dev/full"),
              std::string::npos)
        << f.Err;
}

TEST_F(RunnerArguments, ATranscriptNamedLikeTheTrackLeavesTheTrackAlone) {
    const std::string text = R"({"events": [{"at": 0, "quit": true}]})";
    const fs::path track = Track(text);
    // The clash has to be noticed before the transcript is opened, because opening a file for
    // writing empties it. The status is therefore 2, as for other refused command lines, and the
    // last check compares the track with its original text.
    const Finished f = RunGame(Args({"--track", track.string(), "--transcript", track.string()}));
    EXPECT_EQ(f.Status, 2);
    EXPECT_NE(f.Err.find("is the track; writing it would destroy the track"), std::string::npos) << f.Err;
    EXPECT_EQ(ReadFile(track), text);
}

TEST_F(RunnerArguments, MissingContentSaysHowToPointAtIt) {
    struct Case {
        std::vector<std::string> Args;
        std::string Error;
    };
    const fs::path empty = scratch / "empty";
    fs::create_directory(empty);
    const Case cases[] = {
        {{"--content", (scratch / "none").string()}, "no content folder at " + (scratch / "none").string()},
        {{"--content", empty.string()}, (empty / "game.json").string() + ": cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Error);
        // The line is built without Args, so the case's own --content is the only one in it.
        std::vector<std::string> args = c.Args;
        args.insert(args.end(), {"--seconds", "0.1"});
        const Finished f = RunGame(args);
        EXPECT_EQ(f.Status, 1);
        EXPECT_NE(f.Err.find("game: error: " + c.Error), std::string::npos) << f.Err;
        EXPECT_NE(f.Err.find("point at its content with --content DIR"), std::string::npos) << f.Err;
    }
}

TEST_F(RunnerArguments, TheTranscriptIsWrittenLineByLineWhileTheRunGoes) {
    content.CopyFromGame("data/GameData.json");
    content.CopyFromGame("data/Settings.json");
    // Writes the scene again under the name that game.json already lists, now with a component
    // that logs a line soon after the start.
    content.Scene("Empty", R"({"objects": [{"name": "PlayFab", "components": [
        {"type": "PlayFabManager", "fields": {"Gdata": "GameData"}}]}]})");
    testing_support::ResetGameStatics();
    std::FILE* out = std::tmpfile();
    runner::RunOptions options;
    options.ContentDir = content.Dir();
    options.TrackFile =
        Track(R"({"events": [{"at": 0.05, "key": "Space"}, {"at": 0.3, "inspect": "PlayFab"}]})");
    options.Out = out;
    options.Errors = nullptr;
    {
        runner::HeadlessRun run(options);
        ASSERT_TRUE(run.Start());
        for (int i = 0; i < 6; ++i)
            run.Frame();  // 0.1 s: the login has failed, the inspection is still ahead
        // Read while the run is still alive and without a flush from the test, so only what the
        // run has flushed by itself is in the file. A transcript held back until the end would
        // fail the checks below.
        const std::string sofar = ReadAll(out);
        EXPECT_NE(sofar.find("] Run: content "), std::string::npos) << sofar;
        EXPECT_NE(sofar.find("] Track: key Space\n"), std::string::npos) << sofar;
        EXPECT_NE(sofar.find("] Info: Andriod Login Failed"), std::string::npos) << sofar;
        EXPECT_EQ(sofar.find("Inspect: PlayFab"), std::string::npos) << sofar;
        // A text that stops in the middle of a line would mean the buffer was flushed when it was
        // full and not after each line.
        EXPECT_EQ(sofar.back(), '\n');
        // 6 and 14 make 20 frames, a third of a second at 60 frames a second, so the inspection at
        // 0.3 s has happened by now.
        for (int i = 0; i < 14; ++i) run.Frame();
        EXPECT_NE(ReadAll(out).find("] Inspect: PlayFab: active"), std::string::npos);
    }
    std::fclose(out);
}

#ifdef GAME_EXECUTABLE
// The game executable itself, started in `folder` with its output caught; a run that hangs is ended after
// a minute (the alarm outlives exec) and shows as killed by SIGALRM.
struct Process {
    // False with Signal 0 means that the process could not be started or waited for. Status is an
    // exit code only when this is true, and stays -1 otherwise.
    bool Exited = false;
    int Status = -1;
    int Signal = 0;
    std::string Out, Err;
};

// Starts the program, waits for it to end and returns what it wrote. `folder` has to exist
// already, since the child enters it and both output files are made there; the next call with the
// same folder overwrites them.
Process StartGame(const std::vector<std::string>& args, const fs::path& folder) {
    const fs::path out = folder / "stdout.txt";
    const fs::path err = folder / "stderr.txt";
    // The arguments are prepared before the fork, so the child only makes system calls until
    // execv. The pointers lead into `program` and `copies`, which must stay alive and unchanged
    // until then, and execv needs the null pointer at the end.
    std::vector<char*> argv;
    std::string program = GAME_EXECUTABLE;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // 127 is also the shell's status for a command it cannot find; here it marks a child that
        // never became the game. _exit is used because exit would run the test process's exit
        // handlers and write out its copied stdio buffers a second time.
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 || ::chdir(folder.c_str()) != 0)
            ::_exit(127);
        ::alarm(60);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Process p;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return p;
    p.Exited = WIFEXITED(status);
    p.Status = p.Exited ? WEXITSTATUS(status) : -1;
    p.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    p.Out = ReadFile(out);
    p.Err = ReadFile(err);
    return p;
}

// The game executable plays headless runs without the desktop host's libraries and hands a window to
// game-window beside it, with the same arguments.
TEST_F(RunnerArguments, TheGameHandsAWindowToGameWindowAndLoadsNoDesktopLibraryItself) {
    std::string libraries;
    if (std::FILE* ldd = ::popen(("ldd " + std::string(GAME_EXECUTABLE) + " 2>&1").c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, ldd)) libraries += line;
        ::pclose(ldd);
    }
    // Proves that ldd listed something. With an empty or failed listing the four checks below
    // would pass without having looked at any library.
    ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
    for (const char* desktop : {"libSDL2", "libSDL2_mixer", "libepoxy", "libGL"})
        EXPECT_EQ(libraries.find(desktop), std::string::npos) << desktop << " in\n" << libraries;

    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Without --headless the game opens a window. The SDL variables set above are inherited
    // through fork and execv, so neither a display nor a sound device is needed.
    const Process p = StartGame({"--content", GAME_CONTENT_DIR, "--seconds", "0.5"}, scratch);
    ASSERT_TRUE(p.Exited) << "ended by signal " << p.Signal << "\n" << p.Err;
    EXPECT_EQ(p.Status, 0) << p.Err;
    EXPECT_NE(p.Out.find("Info: Window: offscreen"), std::string::npos) << p.Out;
}

TEST_F(RunnerArguments, TheGameRunFromAnotherFolderExitsWithItsErrorOnStandardError) {
    struct Case {
        std::vector<std::string> Args;
        int Status;
        std::string Error;
    };
    const fs::path file = scratch / "a-file";
    std::ofstream(file) << "x";
    // Without --content the game looks for `content` in the folder it was started from, which is
    // why the first message names the one under elsewhere. That path is only text at this point;
    // the folder itself is made below, before the first start, because the child has to enter it.
    const Case cases[] = {
        {{"--headless"},
         1,
         "game: error: no content folder at " + (scratch / "elsewhere" / "content").string()},
        {{"--headless", "--seconds", "nan"},
         2,
         "game: --seconds needs a finite number of seconds, got 'nan'"},
        {{"--headless", "--step", "1e308"}, 2, "game: --step 1e+308: a frame lasts from"},
        {{"--headless", "--prefs-dir", "/proc/x"},
         1,
         "game: error: --prefs-dir /proc/x: cannot make the folder"},
        {{"--headless", "--prefs-dir", file.string()}, 1, "game: error: --prefs-dir " + file.string()},
        {{"--headless", "--track", "/dev/zero"}, 1, "game: error: track /dev/zero: is not a file"},
    };
    const fs::path elsewhere = scratch / "elsewhere";
    fs::create_directory(elsewhere);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Error);
        const Process p = StartGame(c.Args, elsewhere);
        ASSERT_TRUE(p.Exited) << "ended by signal " << p.Signal << "\n" << p.Err;
        EXPECT_EQ(p.Status, c.Status);
        EXPECT_NE(p.Err.find(c.Error), std::string::npos) << p.Err;
    }
    const Process p = StartGame({"--headless"}, elsewhere);
    EXPECT_NE(p.Err.find("point at its content with --content DIR"), std::string::npos) << p.Err;
}

TEST_F(RunnerArguments, AnOnlineRunOfTheGameFindsItsOnlineServicesBesideIt) {
    // Nothing answers on port 1 of loopback: the run goes on offline-like, and nothing leaves the machine.
    const fs::path elsewhere = scratch / "elsewhere";
    fs::create_directory(elsewhere);
    // The program starts in a folder that holds nothing of the game, so its online services have
    // to be found from the place of the executable and not from the current folder.
    const Process p =
        StartGame({"--headless", "--online", "--content", GAME_CONTENT_DIR, "--seconds", "0.2", "--setting",
                   "BackendUrl=http://127.0.0.1:1", "--setting", "JsonURL=http://127.0.0.1:1/config.json"},
                  elsewhere);
    ASSERT_TRUE(p.Exited) << "ended by signal " << p.Signal << "\n" << p.Err;
    EXPECT_EQ(p.Status, 0) << p.Err;
    EXPECT_EQ(p.Err.find("online services are not available"), std::string::npos) << p.Err;
    EXPECT_NE(p.Out.find(", online, preferences in memory"), std::string::npos) << p.Out;
}
#endif

}  // namespace
