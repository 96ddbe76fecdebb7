/*
 * Checks the text LogLevelName gives for the Info, Warning and Error levels, one table row per
 * level.
 */
#include "host/log_sink.hpp"

#include <gtest/gtest.h>

namespace {

TEST(LogLevelName, NamesEachLevelAsTheLogShowsIt) {
    const struct {
        host::LogLevel Level;
        const char* Name;
    } cases[] = {
        {host::LogLevel::Info, "Info"},
        {host::LogLevel::Warning, "Warning"},
        {host::LogLevel::Error, "Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(host::LogLevelName(c.Level), c.Name);
    }
}

}  // namespace
