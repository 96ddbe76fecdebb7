/*
 * Captures what a headless run prints by pointing its output at a temporary file, and checks texts
 * for lines in a given order.
 */
#include "support/transcript.hpp"

#include <cstdio>

#include <gtest/gtest.h>

#include "support/engine_fixture.hpp"

namespace testing_support {

std::string RunTranscript(runner::RunOptions options, bool expectStart) {
    ResetGameStatics();
    std::FILE* out = std::tmpfile();
    options.Out = out;
    {
        // The inner scope destroys the run before the file is read, so output written during its
        // teardown is included.
        runner::HeadlessRun run(options);
        const bool started = run.Start();
        EXPECT_EQ(started, expectStart);
        if (started) run.RunToEnd();
    }
    std::rewind(out);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
    std::fclose(out);
    return text;
}

void ExpectInOrder(const std::string& text, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos)
            << "missing, or out of order: " << line << "\n--- transcript ---\n"
            << text;
        // Searching on from the end of the match means a line expected twice must appear twice.
        at = found + line.size();
    }
}

}  // namespace testing_support
