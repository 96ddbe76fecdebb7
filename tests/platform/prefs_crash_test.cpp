// Kills a process that writes and flushes the preferences at random moments, many times, and checks the
// file after each kill.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "platform/common/sqlite_preferences.hpp"
#include "platform/headless/recording_log_sink.hpp"
#include "platform/prefs_writer/prefs_state.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Child {
    pid_t Pid = -1;
    int Output = -1;     // read end of the child's standard output
    std::string Report;  // what it printed so far
};

Child Spawn(const fs::path& file) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    const std::string program = PREFS_WRITER;
    const std::string argument = file.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    Child child;
    if (posix_spawn(&child.Pid, program.c_str(), &actions, nullptr, argv, environ) != 0) child.Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    child.Output = pipeFds[0];
    return child;
}

// Waits, for a bounded time, until the child reported its first flush: its start-up may be slow (under the
// sanitizers it takes longer than many flushes).
bool WaitForFirstReport(Child& child, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (child.Report.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{child.Output, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(child.Output, buffer, sizeof buffer);
        if (n <= 0) return false;
        child.Report.append(buffer, buffer + n);
    }
    return true;
}

// Kills the child, waits for it, and returns the last state it reported as flushed.
std::optional<int> KillAndCollect(Child& child, bool& exitedOnItsOwn) {
    exitedOnItsOwn = ::kill(child.Pid, SIGKILL) != 0;
    int status = 0;
    ::waitpid(child.Pid, &status, 0);
    exitedOnItsOwn = exitedOnItsOwn || !WIFSIGNALED(status);
    std::string& output = child.Report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(child.Output, buffer, sizeof buffer)) > 0;) output.append(buffer, buffer + n);
    ::close(child.Output);
    // Only whole lines count: the number after the last newline, if any, was not reported.
    const std::size_t end = output.rfind('\n');
    if (end == std::string::npos || end == 0) return std::nullopt;
    const std::size_t previous = output.rfind('\n', end - 1);
    const std::size_t begin = previous == std::string::npos ? 0 : previous + 1;
    return std::stoi(output.substr(begin, end - begin));
}

bool AnySetAside(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) return true;
    }
    return false;
}

TEST(SqlitePreferencesCrash, KeepsTheLastFlushedStateWhenKilledAtRandomMoments) {
    constexpr int kKills = 200;
    const fs::path folder = fs::temp_directory_path() / ("prefs-crash-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "preferences.db";

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // One kill in four falls anywhere from the start, most of them while the file is being opened; the
    // others among the flushes, up to 40 ms after the first one.
    std::uniform_int_distribution<int> startUpMicroseconds(0, 20000);
    std::uniform_int_distribution<int> flushingMicroseconds(0, 40000);

    int held = 0;  // the state the file held after the previous kill (0: nothing written yet)
    int survived = 0;
    int lost = 0;
    int caughtInFlush = 0;   // the file held the state being flushed: its data had reached the file
    int beforeAnyFlush = 0;  // the writer was killed before it reported a flush
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill + 1));
        Child child = Spawn(file);
        ASSERT_GT(child.Pid, 0) << "cannot start " << PREFS_WRITER;
        if (kill % 4 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(startUpMicroseconds(random)));
        } else {
            EXPECT_TRUE(WaitForFirstReport(child, std::chrono::seconds(5)));
            std::this_thread::sleep_for(std::chrono::microseconds(flushingMicroseconds(random)));
        }
        bool exitedOnItsOwn = false;
        const std::optional<int> reported = KillAndCollect(child, exitedOnItsOwn);
        ASSERT_FALSE(exitedOnItsOwn) << "the writer stopped before it was killed";
        if (!reported) ++beforeAnyFlush;
        const int lastFlushed = reported.value_or(held);

        platform::RecordingLogSink log;
        platform::SqlitePreferences prefs(file, &log);
        ASSERT_TRUE(prefs.IsOpen());
        ASSERT_TRUE(prefs.IntegrityOk());
        EXPECT_EQ(log.Count(host::LogLevel::Error), 0u);
        EXPECT_EQ(log.Count(host::LogLevel::Warning), 0u);
        ASSERT_FALSE(AnySetAside(folder));
        // Before anything was flushed the file may still be empty.
        const int state = prefs.HasKey("Counter") ? prefs_writer::Read(prefs) : 0;
        // The last reported state, or the next one when the kill came after its data reached the file but
        // before the flush returned and was reported.
        if (state == lastFlushed || state == lastFlushed + 1) {
            ++survived;
            if (state == lastFlushed + 1) ++caughtInFlush;
        } else {
            ++lost;
            ADD_FAILURE() << "the file holds state " << state << " (-1: a mix of states) after state "
                          << lastFlushed << " was flushed";
        }
        held = state;
    }
    std::printf(
        "[ figures  ] %d kills survived, %d states lost; %d states flushed in all; %d kills caught the "
        "state being flushed, %d came before the run's first flush\n",
        survived, lost, held, caughtInFlush, beforeAnyFlush);
    EXPECT_EQ(survived, kKills);
    EXPECT_EQ(lost, 0);
    // Most kills fell while the writer was at work, not before its first flush.
    EXPECT_GT(held, kKills);
    fs::remove_all(folder);
}

}  // namespace
