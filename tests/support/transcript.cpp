/*
 * Captures what a headless run prints as one string, then searches or filters that string for
 * tests. A run writes to a temporary file that is read back once the run is over. The searching
 * and filtering need only the text, so they work as well on a transcript loaded from disk.
 */
#include "support/transcript.hpp"

#include <fstream>
#include <sstream>

#include <cstdio>

#include <gtest/gtest.h>

#include "support/engine_fixture.hpp"

namespace testing_support {

std::string RunTranscript(runner::RunOptions options, bool expectStart) {
    ResetGameStatics();
    std::FILE* out = std::tmpfile();
    options.Out = out;
    {
        // The inner block destroys the run before the stream is rewound, so it cannot write while
        // the text is read back.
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
        // Searching resumes after the match, so a line listed twice must occur twice.
        at = found + line.size();
    }
}

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string GameLines(const std::string& transcript) {
    std::istringstream in(transcript);
    std::string line, out;
    while (std::getline(in, line)) {
        // The tags match anywhere in a line, but the replay marker only at its start.
        if (line.find("] Run: ") != std::string::npos || line.find("] Track: ") != std::string::npos ||
            line.find("] Inspect: ") != std::string::npos || line.rfind("--- replay", 0) == 0)
            continue;
        out += line + "\n";
    }
    return out;
}

}  // namespace testing_support
