#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "headless_run.hpp"

namespace runner {

// What the window adds to a run: a picture taken at a moment, the window's mode, frame figures.
struct WindowChoices {
    std::string Screenshot;  // a PNG written after the frame that reaches At, then the run ends
    double At = 1;           // seconds of the run (its frames' time, as a headless run counts it)
    bool AtGiven = false;
    bool Fullscreen = false;
    bool Vsync = true;
    bool FrameStats = false;  // the frames' times and the process's memory, printed at the end
};

// What the game's command line asks for.
struct CommandLine {
    RunOptions Options;
    std::string Transcript;  // a file for the transcript; standard output when empty
    bool Help = false;
    bool Headless = false;  // else a window
    WindowChoices Window;
    // Which options were given, where the window's defaults differ from a headless run's.
    bool ContentGiven = false;
    bool SecondsGiven = false;
    bool ScreenGiven = false;
};

// The text of --help.
extern const char* const kUsage;

// Reads the arguments after the program's name. An option given twice takes its last value, so defaults can
// be put first and overridden. False, with the reason in `error`, for an unknown, incomplete or bad option.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);

// The exit status of a window that could not be opened for want of a display (scripts/play then plays
// headless).
inline constexpr int kNoDisplayStatus = 3;
// The exit status of a replay that did not end as its recording did.
inline constexpr int kReplayDiffersStatus = 4;

// The whole game from its arguments: parses them, runs and returns the exit status (0 when the run ended,
// 1 when it could not start or its transcript or recording could not be written, 2 for a bad command line,
// 3 when a window was asked for and there is no display, 4 when a replay did not end as recorded). Errors go
// to `errors` as "game: ..." lines; the transcript (or a window's log) to `out` unless --transcript names a
// file.
int RunCommandLine(const std::vector<std::string>& args, std::FILE* out, std::FILE* errors);

}  // namespace runner
