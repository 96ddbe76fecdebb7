/*
 * Turns the program's arguments into one run and its outcome into an exit status. ParseCommandLine
 * fills a CommandLine in one pass and then refuses options that do not go together; RunCommandLine
 * checks that no output file would overwrite another file of the run, opens the transcript, starts
 * a window, screenshot or headless run, and finally makes sure the transcript was written. Where
 * GAME_WINDOW_EXECUTABLE is defined, a run that needs a window is passed with the same arguments
 * to that executable instead. The file checks have to come before anything is opened for writing,
 * because opening empties the file.
 */
#include "command_line.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef GAME_WINDOW_EXECUTABLE
#include <unistd.h>

#include <climits>
#else
#include "window_run.hpp"
#endif

namespace runner {

// Printed as it stands by --help. Limits, defaults and exit statuses are written out here by hand
// and are not derived from the code, so a change to one of them has to be made in both places.
const char* const kUsage = R"(Usage: game [--headless] [options]

Runs the game. By default it opens a window and plays: keyboard (WASD or arrows to move, the mouse with
the right button held to look, Space N F E L V B, Escape to pause), a gamepad, touch or the mouse on the
on-screen controls; F11 or Alt+Enter toggles full screen; closing the window quits, keeping the progress.
With --headless it runs without a window on a fixed frame step, applies a scripted track of input and
events, and writes a transcript: every log line and host event stamped
"[frame N | t=scaled | real=unscaled] Level: text", then the progress record (JSON) and the preferences.
Errors also go to standard error.

Options (an option given twice takes its last value):
  --headless         no window: a scripted run with a transcript
  --content DIR      content folder (default: ./content headless; a window also looks next to the game
                     and in the source tree it was built from)
  --scene NAME       scene to start (default: the first scene of DIR/game.json)
  --seconds S        real seconds to run, unless the game quits first (default: 30 headless, a window
                     until it is closed; at most 86400)
  --step S           seconds per frame of a headless run or a screenshot (default: 0.0166667; from
                     0.0001 to 0.333); a window plays at the display's pace
  --track FILE       scripted events (JSON, see README.md: "Scripted headless runs"), headless or with
                     --screenshot
  --prefs-dir DIR    folder of the preferences database, made if missing (its parent must exist);
                     default: headless, preferences kept in memory for the run only; a window, the
                     player's own folder (~/.local/share/ZemkosRun/ZemkosRun on Linux)
  --transcript FILE  write the transcript (or the window's log) there instead of to standard output
  --setting NAME=VALUE
                     override one field of DIR/data/Settings.json for this run (repeatable), e.g.
                     --setting PC=true --setting BackendUrl=http://127.0.0.1:8080
  --pref KEY=VALUE   set one of the game's preferences before the first scene (repeatable): an integer
                     for UnlockLevels, PlayerCaps, PlayerGlasses, SetPlayerName, a text for
                     sounds_settings_key, GameData, InAppPurchasesData; e.g. --pref UnlockLevels=3
  --screen WxH       the screen's size in pixels (default: 1920x1080 headless, a 1280x720 window),
                     e.g. 2400x1080 for a 20:9 phone
  --online           use real HTTP and the backend at the setting BackendUrl (frames keep real time)
  --mission N        the level the game manager holds once the first scene is loaded, as the level
                     selection sets it: --scene Gameplay --mission 3 plays level 3
  --record FILE      write the session there when it ends (a window's or a headless run's): what it
                     started from, each frame's time and the input the game read, and how it ended;
                     with --online also every answer the network gave and the frame it came on
  --replay FILE      play a recorded session headless, frame for frame, and say at the end whether it
                     ended as recorded (exit status 4 when not); the scene, screen, settings and
                     preferences come from the recording, an online session's answers too (no
                     network is used)
  --hash-frames FILE headless: write one line per frame with a hash of every object's transform
  --hash-objects-at N
                     with --hash-frames: at frame N also one line per object
  --help             this text
Window only:
  --screenshot FILE  play as a headless run does (same track, step and transcript) but draw every frame
                     in the window, write the frame at --at as a PNG and end there
  --at S             the screenshot's moment in seconds of the run (default: 1)
  --fullscreen       start in full screen
  --no-vsync         do not wait for the display between frames
  --frame-stats      print the frames' times (median, 99th percentile) and the resident memory at the end

Exit status: 0 when the run ended (or the window was closed), 1 when it could not start (or its
recording could not be written), 2 for a bad command line, 3 when a window was asked for and there is no
display, 4 when a replay did not end as its recording did.
)";

namespace {

// A finite number, the whole text ("nan", "inf", "1e999", "3s" and "" are not).
bool Number(const std::string& text, double& out) {
    // Without this test an empty text would pass as 0: strtod converts nothing, and `end` then
    // equals both the start and the end of the text.
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    // "3s" leaves `end` before the s, and "1e999" sets ERANGE. "nan" and "inf" are texts that
    // strtod accepts in full, so only isfinite turns them away. `out` is written even on failure;
    // callers use it only after true.
    return end == text.c_str() + text.size() && errno != ERANGE && std::isfinite(out);
}

// A count of pixels: one to six digits, nothing else.
bool Pixels(const std::string& text, int& out) {
    // Six digits reach 999999 at most, so atoi below cannot overflow an int. Zero passes and is
    // left to the caller. The parser also uses this for level and frame numbers, which therefore
    // share the limit and can never be negative.
    if (text.empty() || text.size() > 6) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    out = std::atoi(text.c_str());
    return true;
}

}  // namespace

// Stops at the first error, so `out` may be partly filled when this returns false. Rules about
// single values are checked in the loop; rules about combinations wait until after it, because
// options may come in any order: "--hash-frames F --headless" is as good as the reverse.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error) {
    RunOptions& options = out.Options;
    std::string windowOnly;          // the first option given that only a window has
    std::string hashOnly;            // an option only a headless run has
    std::vector<std::string> given;  // every option named, for what a replay takes from its recording
    // Names are kept because the parsed fields cannot always tell: a value equal to the default
    // leaves them as they were, yet a replay must still refuse the option.
    for (const std::string& arg : args) {
        if (arg.rfind("--", 0) == 0) given.push_back(arg);
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The loop goes on after this, and the caller looks at Help before the parse result. So
        // "--help --bogus" prints the help, while "--bogus --help" stops at the unknown option
        // before Help is set.
        if (arg == "--help" || arg == "-h") {
            out.Help = true;
            continue;
        }
        if (arg == "--headless") {
            out.Headless = true;
            continue;
        }
        if (arg == "--online") {
            options.Online = true;
            continue;
        }
        if (arg == "--fullscreen" || arg == "--no-vsync" || arg == "--frame-stats") {
            // Keeps the first such option, which is the one the error after the loop names.
            windowOnly = windowOnly.empty() ? arg : windowOnly;
            if (arg == "--fullscreen") out.Window.Fullscreen = true;
            if (arg == "--no-vsync") out.Window.Vsync = false;
            if (arg == "--frame-stats") out.Window.FrameStats = true;
            continue;
        }
        // Has to match the chain of branches below. A name added here without a branch of its own
        // would fall into the last else and be read as a number for Step.
        static const char* const kWithValue[] = {
            "--content",         "--scene",      "--seconds", "--step",   "--track",
            "--prefs-dir",       "--transcript", "--setting", "--pref",   "--screen",
            "--screenshot",      "--at",         "--record",  "--replay", "--hash-frames",
            "--hash-objects-at", "--mission"};
        bool known = false;
        for (const char* name : kWithValue) known = known || arg == name;
        if (!known) {
            error = "unknown option '" + arg + "' (see --help)";
            return false;
        }
        if (i + 1 == args.size()) {
            error = arg + " needs a value (see --help)";
            return false;
        }
        // Moves past the value, so the loop does not see it as an option. The value is taken
        // whatever it looks like: after --scene, even "--headless" is a scene name.
        const std::string& value = args[++i];
        if (value.empty() && arg != "--track") {  // an empty --track drops a track given before it
            error = arg + " needs a value, got an empty one";
            return false;
        }
        if (arg == "--content") {
            options.ContentDir = value;
            out.ContentGiven = true;
        } else if (arg == "--record") {
            options.RecordFile = value;
        } else if (arg == "--replay") {
            options.ReplayFile = value;
            out.Headless = true;  // a replay needs no window
        } else if (arg == "--hash-frames") {
            options.HashFramesFile = value;
            hashOnly = hashOnly.empty() ? arg : hashOnly;
        } else if (arg == "--mission") {
            int level = 0;
            // Pixels already refuses a sign, so -1, which means no level asked for, cannot come
            // from the command line.
            if (!Pixels(value, level) || level > 1000) {
                error = "--mission needs a level number from 0 to 1000, got '" + value + "'";
                return false;
            }
            options.Mission = level;
        } else if (arg == "--hash-objects-at") {
            int frame = 0;
            if (!Pixels(value, frame)) {
                error = "--hash-objects-at needs a frame number, got '" + value + "'";
                return false;
            }
            // Never negative, which is how the check after the loop knows that a frame was asked
            // for.
            options.HashObjectsAt = frame;
        } else if (arg == "--screenshot") {
            out.Window.Screenshot = value;
            windowOnly = windowOnly.empty() ? arg : windowOnly;
        } else if (arg == "--at") {
            double at = 0;
            // Both ends of the range are decided here: 0 is refused and kMaxRunSeconds itself is
            // allowed.
            if (!Number(value, at) || !(at > 0 && at <= kMaxRunSeconds)) {
                error = "--at needs seconds above 0 and at most 86400, got '" + value + "'";
                return false;
            }
            out.Window.At = at;
            out.Window.AtGiven = true;
        } else if (arg == "--scene") {
            options.Scene = value;
        } else if (arg == "--track") {
            options.TrackFile = value;
        } else if (arg == "--prefs-dir") {
            options.PrefsDir = value;
        } else if (arg == "--transcript") {
            out.Transcript = value;
        } else if (arg == "--setting") {
            // Splits at the first equals sign, so "A=b=c" gives the name "A" and the value "b=c".
            // "A=" is allowed and gives an empty value; "=b" has no name and is refused.
            const auto equals = value.find('=');
            if (equals == std::string::npos || equals == 0) {
                error = "--setting needs NAME=VALUE, got '" + value + "'";
                return false;
            }
            // Appended and not overwritten, so the option can be repeated and its overrides keep
            // their order.
            options.Settings.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else if (arg == "--screen") {
            const auto x = value.find('x');
            int width = 0, height = 0;
            // A missing x is tested first, since the parts are only meaningful when there is one.
            // "1920x1080" gives 1920 and 1080; "x1080" fails on its empty width, and "1x2x3" fails
            // because "2x3" is not all digits.
            if (x == std::string::npos || !Pixels(value.substr(0, x), width) ||
                !Pixels(value.substr(x + 1), height)) {
                error = "--screen needs WIDTHxHEIGHT in pixels, got '" + value + "'";
                return false;
            }
            options.Screen = {width, height};  // the run checks the sizes
            out.ScreenGiven = true;
        } else if (arg == "--pref") {
            // Only the KEY=VALUE shape is checked here, by the same split as for --setting;
            // whether the key exists and takes such a value is not decided by the parser.
            const auto equals = value.find('=');
            if (equals == std::string::npos || equals == 0) {
                error = "--pref needs KEY=VALUE, got '" + value + "'";
                return false;
            }
            options.Prefs.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else {  // --seconds, --step
            double v = 0;
            // Only the form of the number is checked here. The range is left to CheckRunLength at
            // the end, when both the length and the step are known.
            if (!Number(value, v)) {
                error = arg + " needs a finite number of seconds, got '" + value + "'";
                return false;
            }
            (arg == "--seconds" ? options.Seconds : options.Step) = v;
            if (arg == "--seconds") out.SecondsGiven = true;
        }
    }
    // These options would contradict what the recording holds. They are tried in the order of this
    // list, so with several given the error names the first one listed, not the first one typed.
    if (!options.ReplayFile.empty()) {
        for (const char* taken : {"--track", "--scene", "--screen", "--setting", "--pref", "--seconds",
                                  "--step", "--prefs-dir", "--online", "--record", "--mission"}) {
            if (std::find(given.begin(), given.end(), taken) != given.end()) {
                error = std::string(taken) +
                        (std::string(taken) == "--record"
                             ? " cannot be used with --replay (the recording is already made)"
                             : " cannot be used with --replay: a replay takes it from the recording");
                return false;
            }
        }
    }
    // --replay has set Headless as well by now, so either option satisfies this.
    if (!hashOnly.empty() && !out.Headless) {
        error = hashOnly + " is for headless runs (--headless or --replay)";
        return false;
    }
    // --hash-objects-at does not set hashOnly itself. It needs --hash-frames, and that option has
    // just been held to a headless run, so the two checks together cover it.
    if (options.HashObjectsAt >= 0 && options.HashFramesFile.empty()) {
        error = "--hash-objects-at needs --hash-frames FILE";
        return false;
    }
    if (!options.RecordFile.empty() && !out.Window.Screenshot.empty()) {
        error = "--record cannot be used with --screenshot";
        return false;
    }
    // Also refuses a window option next to --replay, because a replay counts as headless.
    if (out.Headless && !windowOnly.empty()) {
        error = windowOnly + " needs the window; it cannot be used with --headless";
        return false;
    }
    if (out.Window.AtGiven && out.Window.Screenshot.empty()) {
        error = "--at needs --screenshot FILE";
        return false;
    }
    // An empty TrackFile means no track, so "--track F" followed by an empty --track passes in a
    // window.
    if (!out.Headless && out.Window.Screenshot.empty() && !options.TrackFile.empty()) {
        error = "--track plays only in a headless run (--headless) or for a picture (--screenshot FILE)";
        return false;
    }
    return CheckRunLength(options.Seconds, options.Step, error);
}

#ifdef GAME_WINDOW_EXECUTABLE
namespace {

// This build runs headless only: a window or a picture is the desktop host's, in the executable beside this
// one, which takes the same arguments. Returns only when it cannot be started.
int HandToTheWindow(const std::vector<std::string>& args, std::FILE* errors) {
    // readlink does not end the text with a zero and reports its length, so one byte is held back
    // and the string below is built from that length.
    char self[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::filesystem::path window = GAME_WINDOW_EXECUTABLE;
    // Joins a relative name to this program's own folder; an absolute one replaces the folder, as
    // path's / operator does. If the link cannot be read the name is used as it is, and execv then
    // takes a relative one from the current folder.
    if (length > 0)
        window = std::filesystem::path(std::string(self, std::size_t(length))).parent_path() / window;
    // The path comes first because it becomes argv[0]. `own` must be complete before pointers into
    // it are taken, since adding a string could move the others and leave those pointers dangling.
    std::vector<std::string> own = {window.string()};
    own.insert(own.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : own) argv.push_back(a.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    // A successful execv replaces the process without flushing stdio, so buffered output would be
    // lost.
    std::fflush(nullptr);
    ::execv(window.c_str(), argv.data());
    std::fprintf(errors, "game: the window is played by %s, which cannot be started (%s)\n", window.c_str(),
                 std::strerror(errno));
    return 1;
}

}  // namespace
#endif

int RunCommandLine(const std::vector<std::string>& args, std::FILE* out, std::FILE* errors) {
    CommandLine line;
    std::string error;
    const bool parsed = ParseCommandLine(args, line, error);
    // Looked at before `parsed`, so an error that follows --help on the line does not hide the
    // help.
    if (line.Help) {
        std::fputs(kUsage, out);
        return 0;
    }
    if (!parsed) {
        std::fprintf(errors, "game: %s\n", error.c_str());
        return 2;
    }
#ifdef GAME_WINDOW_EXECUTABLE
    // Comes before the transcript is opened, so this process has not emptied any file when the
    // other one takes over.
    if (!line.Headless) return HandToTheWindow(args, errors);
#endif
    std::FILE* transcript = out;
    // Receives the errors of equivalent, which then returns false and does not throw; a transcript
    // that does not exist yet is the usual case.
    std::error_code same;
    if (!line.Transcript.empty() && !line.Options.TrackFile.empty() &&
        std::filesystem::equivalent(line.Transcript, line.Options.TrackFile, same)) {
        std::fprintf(errors, "game: --transcript %s is the track; writing it would destroy the track\n",
                     line.Transcript.c_str());
        return 2;
    }
    // A file written by the run must not be one it reads, nor another it writes.
    const RunOptions& o = line.Options;
    // The recording and the hash file stand in both lists because they must not overwrite each
    // other either. The transcript is needed only here: its pairs with the other files are all
    // formed from this side.
    const std::pair<const char*, std::filesystem::path> outputs[] = {
        {"--record", o.RecordFile}, {"--hash-frames", o.HashFramesFile}, {"--transcript", line.Transcript}};
    const std::pair<const char*, std::filesystem::path> inputs[] = {{"--track", o.TrackFile},
                                                                    {"--replay", o.ReplayFile},
                                                                    {"--record", o.RecordFile},
                                                                    {"--hash-frames", o.HashFramesFile}};
    for (const auto& [name, file] : outputs) {
        for (const auto& [other, otherFile] : inputs) {
            // Skips options that were not given, and a file paired with itself under the same
            // option.
            if (file.empty() || otherFile.empty() || std::string(name) == other) continue;
            // Both tests are needed. Equal paths are caught even when neither file exists yet;
            // equivalent finds one existing file under two names, such as "a.txt" and "./a.txt" or
            // a link.
            if (file == otherFile || std::filesystem::equivalent(file, otherFile, same)) {
                std::fprintf(errors, "game: %s %s is also given to %s; writing it would destroy that\n", name,
                             file.c_str(), other);
                return 2;
            }
        }
    }
    if (!line.Transcript.empty()) {
        // Mode "w" empties an existing file at once, which is why the checks above come first.
        transcript = std::fopen(line.Transcript.c_str(), "w");
        if (!transcript) {
            std::fprintf(errors, "game: --transcript %s: cannot be written (%s)\n", line.Transcript.c_str(),
                         std::strerror(errno));
            return 2;
        }
    }
    // The run only borrows the two streams; closing the transcript stays with this function.
    line.Options.Out = transcript;
    line.Options.Errors = errors;
    int status = 0;
    if (!line.Headless) {
#ifndef GAME_WINDOW_EXECUTABLE
        status = line.Window.Screenshot.empty() ? RunWindow(line) : RunScreenshot(line);
#endif
    } else {
        // Lives only in this block, so its destructor has finished before the transcript is
        // flushed and closed below.
        HeadlessRun run(line.Options);
        if (run.Start()) {
            run.RunToEnd();
            if (run.RecordFailed()) status = 1;
            // Set last, so a differing replay decides the status over a failed recording.
            if (run.ReplayDiffers()) status = kReplayDiffersStatus;
        } else {
            // No return here: a run that could not start still has its transcript flushed and
            // closed below.
            status = 1;
        }
    }
    // A full disk or a closed pipe shows here; the run's own end said nothing of it.
    bool written = std::fflush(transcript) == 0 && !std::ferror(transcript);
    // Saved at once, because the fclose below may change errno.
    int why = written ? 0 : errno;
    // `out` belongs to the caller and is not closed. A transcript file is closed in any case, but
    // a failing fclose counts only if all was well before, so the first reason is the one
    // reported.
    if (transcript != out && std::fclose(transcript) != 0 && written) {
        written = false;
        why = errno;
    }
    if (!written) {
        const std::string name = line.Transcript.empty() ? "standard output" : line.Transcript;
        std::fprintf(errors, "game: the transcript could not be written completely to %s (%s)\n",
                     name.c_str(), std::strerror(why));
        // Replaces only success: a replay that differed keeps its own status even if the
        // transcript is incomplete.
        if (status == 0) status = 1;
    }
    return status;
}

}  // namespace runner
