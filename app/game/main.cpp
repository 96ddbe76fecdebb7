// The game. Until the desktop window exists, every run is headless: the engine on a deterministic clock,
// driven by an optional scripted track, writing a transcript.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runner/headless_run.hpp"

namespace {

constexpr const char* kUsage = R"(Usage: game [--headless] [options]

Runs the game. With --headless (the only mode for now) it runs without a window on a fixed frame step,
applies a scripted track of input and events, and writes a transcript: every log line and host event
stamped "[frame N | t=scaled | real=unscaled] Level: text", then the progress record (JSON) and the
preferences.

Options:
  --content DIR      content folder (default: ./content)
  --scene NAME       scene to start (default: the first scene of DIR/game.json)
  --seconds S        real seconds to run, unless the game quits first (default: 30)
  --step S           seconds per frame (default: 0.0166667)
  --track FILE       scripted events (JSON, see README.md: "Scripted headless runs")
  --prefs-dir DIR    folder of the preferences database (default: a fresh folder, removed after)
  --transcript FILE  write the transcript there instead of to standard output
  --setting NAME=VALUE
                     override one field of DIR/data/Settings.json for this run (repeatable), e.g.
                     --setting PC=true --setting BackendUrl=http://127.0.0.1:8080
  --online           use real HTTP and the backend at the setting BackendUrl (frames keep real time)
  --help             this text
)";

bool Number(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end && *end == '\0' && end != text;
}

}  // namespace

int main(int argc, char** argv) {
    runner::RunOptions options;
    std::string transcript;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        auto value = [&]() -> const char* { return argv[++i]; };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--headless") {
        } else if (arg == "--content" && hasValue) {
            options.ContentDir = value();
        } else if (arg == "--scene" && hasValue) {
            options.Scene = value();
        } else if (arg == "--track" && hasValue) {
            options.TrackFile = value();
        } else if (arg == "--prefs-dir" && hasValue) {
            options.PrefsDir = value();
        } else if (arg == "--transcript" && hasValue) {
            transcript = value();
        } else if (arg == "--setting" && hasValue) {
            const std::string setting = value();
            const auto equals = setting.find('=');
            if (equals == std::string::npos || equals == 0) {
                std::fprintf(stderr, "game: --setting needs NAME=VALUE, got '%s'\n", setting.c_str());
                return 2;
            }
            options.Settings.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
        } else if (arg == "--online") {
            options.Online = true;
        } else if ((arg == "--seconds" || arg == "--step") && hasValue) {
            double v = 0;
            if (!Number(value(), v) || v <= 0) {
                std::fprintf(stderr, "game: %s needs a positive number\n", arg.c_str());
                return 2;
            }
            (arg == "--seconds" ? options.Seconds : options.Step) = v;
        } else {
            std::fprintf(stderr, "game: unknown or incomplete option '%s'\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }
    std::FILE* out = stdout;
    if (!transcript.empty()) {
        out = std::fopen(transcript.c_str(), "w");
        if (!out) {
            std::fprintf(stderr, "game: cannot write %s\n", transcript.c_str());
            return 2;
        }
    }
    options.Out = out;
    int status = 0;
    {
        runner::HeadlessRun run(options);
        if (run.Start()) run.RunToEnd();
        else status = 1;
    }
    if (out != stdout) std::fclose(out);
    return status;
}
