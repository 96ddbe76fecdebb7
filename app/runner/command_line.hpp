#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "headless_run.hpp"

namespace runner {

// What the game's command line asks for.
struct CommandLine {
    RunOptions Options;
    std::string Transcript;  // a file for the transcript; standard output when empty
    bool Help = false;
};

// The text of --help.
extern const char* const kUsage;

// Reads the arguments after the program's name. An option given twice takes its last value, so defaults can
// be put first and overridden. False, with the reason in `error`, for an unknown, incomplete or bad option.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);

// The whole game from its arguments: parses them, runs and returns the exit status (0 when the run ended,
// 1 when it could not start or its transcript could not be written, 2 for a bad command line). Errors go
// to `errors` as "game: ..." lines; the transcript to `out` unless --transcript names a file.
int RunCommandLine(const std::vector<std::string>& args, std::FILE* out, std::FILE* errors);

}  // namespace runner
