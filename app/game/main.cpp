// The game: in a window by default (the desktop host), or with --headless on a deterministic clock, driven
// by an optional scripted track and writing a transcript. See --help.
#include <cstdio>
#include <string>
#include <vector>

#include "runner/command_line.hpp"

int main(int argc, char** argv) {
    return runner::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
