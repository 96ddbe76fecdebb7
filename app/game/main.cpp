// The game. Until the desktop window exists, every run is headless: the engine on a deterministic clock,
// driven by an optional scripted track, writing a transcript.
#include <cstdio>
#include <string>
#include <vector>

#include "runner/command_line.hpp"

int main(int argc, char** argv) {
    return runner::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
