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

}  // namespace testing_support
