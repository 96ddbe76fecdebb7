// The backend emulator as a program, for scripted runs of the game against a local backend:
//   backend-emulator [--port N] [--db FILE] [--title-id ID]
// It serves until interrupted (Ctrl-C or SIGTERM).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "backend_emulator/backend_emulator.hpp"

namespace {

// Printed in full for --help and again after an unknown option, so new options belong here as well
// as in the loop in main.
constexpr const char* kUsage = R"(Usage: backend-emulator [--port N] [--db FILE] [--title-id ID]

A local stand-in for the cloud backend's client REST API on 127.0.0.1, for runs of the game:
  game --headless --online --setting BackendUrl=http://127.0.0.1:N --setting TitleId=ID

Options:
  --port N        port to serve on (default: a free one, printed at start)
  --db FILE       SQLite file of accounts, user data and statistics (default: in memory)
  --title-id ID   the title id logins must give (default: ZEMKO)
  --help          this text

Failures for the next answers: POST /Admin/Fail {"Call": "GetUserData" or "*", "Mode": one of Refuse,
Throttle, InternalError, Unavailable, Garbage, NotJson, WrongTypes, NoAnswer, OddTicket, "Error":
"AccountBanned" (Refuse), "Ticket": "..." (OddTicket), "Times": 1}; POST /Admin/Clear;
POST /Admin/ExpireTickets.

Bounds: a request body over 2 MiB is answered 413; the request log keeps the latest 1000 calls (8 MiB of
bodies at most); at most 10000 session tickets are kept, and expired ones are forgotten an hour later.
)";

}  // namespace

// Exit codes: 0 after --help or a normal stop, 1 when the emulator cannot start, 2 for bad
// arguments.
int main(int argc, char** argv) {
    backend_emulator::EmulatorOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that is last on the line has no value and falls through to the error branch,
        // hence "incomplete" in its message.
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--port" && hasValue) {
            char* end = nullptr;
            const long port = std::strtol(argv[++i], &end, 10);
            // The whole argument must be a number: "80x" stops at the x, and an empty argument
            // parses as 0; both are refused. So is an explicit 0, since a free port is had by
            // leaving the option out.
            if (!end || *end != '\0' || port < 1 || port > 65535) {
                std::fprintf(stderr, "backend-emulator: --port needs a port number\n");
                return 2;
            }
            options.Port = static_cast<int>(port);
        } else if (arg == "--db" && hasValue) {
            options.Database = argv[++i];
        } else if (arg == "--title-id" && hasValue) {
            options.TitleId = argv[++i];
        } else {
            std::fprintf(stderr, "backend-emulator: unknown or incomplete option '%s'\n%s", arg.c_str(),
                         kUsage);
            return 2;
        }
    }

    // The serving threads inherit the blocked signals, so only sigwait below sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    backend_emulator::BackendEmulator emulator(options);
    if (!emulator.Start()) {
        std::fprintf(stderr, "backend-emulator: %s\n", emulator.Error().c_str());
        return 1;
    }
    std::printf("Backend emulator for title %s on %s\n", options.TitleId.c_str(), emulator.BaseUrl().c_str());
    // Output to a pipe is buffered, and the program now blocks in sigwait; without the flush a
    // script waiting for the address would not see it.
    std::fflush(stdout);
    int received = 0;
    // Waits here until one of the two signals arrives. Taking it this way rather than in a handler
    // lets Stop run as ordinary code, free of the limits on signal handlers.
    sigwait(&signals, &received);
    emulator.Stop();
    return 0;
}
