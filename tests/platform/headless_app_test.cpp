/*
 * Checks that quit requests and opened addresses are only recorded: a second Quit raises the count
 * to 2, and the addresses stay in the order of the calls.
 */
#include "platform/headless/headless_app.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(HeadlessApp, RecordsQuitAndOpenedUrlsWithoutActing) {
    platform::HeadlessApp app;
    EXPECT_FALSE(app.QuitRequested());
    app.OpenUrl("https://example.invalid/privacy");
    app.OpenUrl("https://example.invalid/store");
    app.Quit();
    EXPECT_TRUE(app.QuitRequested());
    app.Quit();
    EXPECT_EQ(app.QuitCalls(), 2);
    EXPECT_EQ(app.OpenedUrls(),
              (std::vector<std::string>{"https://example.invalid/privacy", "https://example.invalid/store"}));
}

}  // namespace
