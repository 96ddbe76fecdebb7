// The child of the preferences crash test: writes state after state to the preferences file given as its
// argument and flushes each one; once a flush returned, prints the state's number on its own line. It runs
// until it is killed.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/common/sqlite_preferences.hpp"
#include "platform/prefs_writer/prefs_state.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: prefs_writer FILE\n");
        return 2;
    }
    platform::SqlitePreferences prefs(argv[1], nullptr);
    if (!prefs.IsOpen()) return 3;
    // Go on from what the file holds, so the states of successive runs keep rising.
    int n = prefs.GetInt("Counter", 0);
    for (;;) {
        ++n;
        prefs_writer::Write(prefs, n);
        if (!prefs.Flush()) return 4;
        const std::string line = std::to_string(n) + "\n";
        // One small write to a pipe is atomic: the parent never reads half a number.
        if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 5;
    }
}
