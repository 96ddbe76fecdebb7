/*
 * Checks that KeyCodeName and ParseKeyCode undo each other for every key, and that parsing takes
 * nothing but the exact name.
 */
#include "host/input.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>

namespace {

TEST(KeyCode, EveryKeyHasANameThatParsesBackToIt) {
    const struct {
        host::KeyCode Key;
        const char* Name;
    } cases[] = {
        {host::KeyCode::Space, "Space"}, {host::KeyCode::N, "N"},           {host::KeyCode::F, "F"},
        {host::KeyCode::E, "E"},         {host::KeyCode::L, "L"},           {host::KeyCode::V, "V"},
        {host::KeyCode::B, "B"},         {host::KeyCode::Escape, "Escape"},
    };
    // Stops the build when a key is added to the enum without a row here.
    static_assert(std::size(cases) == static_cast<std::size_t>(host::KeyCode::Count));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(host::KeyCodeName(c.Key), c.Name);
        // Starts at a value no row uses, so a parse that returns true without writing the key is
        // noticed.
        host::KeyCode parsed = host::KeyCode::Count;
        ASSERT_TRUE(host::ParseKeyCode(c.Name, parsed));
        EXPECT_EQ(parsed, c.Key);
    }
}

TEST(KeyCode, RejectsNamesThatAreNotKeysAndLeavesTheKeyAlone) {
    // Case, abbreviations and a trailing space all count as mismatches.
    for (const char* name : {"", "space", "SPACE", "Esc", "Escape ", "A", "Count", "Unknown"}) {
        SCOPED_TRACE(std::string("'") + name + "'");
        host::KeyCode key = host::KeyCode::B;
        EXPECT_FALSE(host::ParseKeyCode(name, key));
        EXPECT_EQ(key, host::KeyCode::B);
    }
}

}  // namespace
