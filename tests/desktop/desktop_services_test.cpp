/*
 * Exercises the desktop services against real streams and a real folder: which addresses may reach
 * the browser, how log lines are formatted and routed, and how a device id survives between calls.
 * Each test builds its own objects, so none depends on another having run. Log output is captured
 * in temporary files and read back as text, while the id test repeats one call on the same folder
 * and compares results.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/desktop/desktop_services.hpp"
#include "platform/headless/recording_log_sink.hpp"
#include "support/engine_fixture.hpp"

namespace {

// Flushing and rewinding must come before the reads: the stream was last written to, and its
// position is at the end. Lines over 511 characters arrive in pieces and are joined again.
std::string Contents(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, f)) text += buffer;
    return text;
}

TEST(DesktopApp, OnlyWebAddressesAreHandedToTheBrowser) {
    const struct {
        const char* Url;
        bool Web;
    } cases[] = {
        {"https://example.com/rate", true},
        {"http://example.com/a?b=c&d=e", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"example.com", false},
        {"https://example.com/ spaced", false},
        {"https://example.com/\"; rm -rf ~", false},
        {"https://example.com/\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Url);
        EXPECT_EQ(desktop::DesktopApp::IsWebAddress(c.Url), c.Web);
    }
    platform::RecordingLogSink log;
    desktop::DesktopApp app(&log);
    // A refused address keeps the test from launching a browser; the refusal is observed through
    // the log.
    app.OpenUrl("file:///etc/passwd");
    EXPECT_TRUE(log.Contains("not opening \"file:///etc/passwd\": not a web address"));
    EXPECT_FALSE(app.QuitRequested());
    app.Quit();
    EXPECT_TRUE(app.QuitRequested());
}

TEST(ConsoleLog, LinesAreStampedAndErrorsAlsoGoToTheErrorStream) {
    std::FILE* out = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    platform::RecordingLogSink also;
    desktop::ConsoleLog log(out, errors, &also);
    log.Write({host::LogLevel::Info, "Jumpinggggggggg", 12, 0.2, 0.25});
    log.Write({host::LogLevel::Error, "Error is no backend service", 13, 0.5, 0.5});
    EXPECT_EQ(Contents(out),
              "[frame 12 | t=0.200 | real=0.250] Info: Jumpinggggggggg\n"
              "[frame 13 | t=0.500 | real=0.500] Error: Error is no backend service\n");
    EXPECT_EQ(Contents(errors), "game: error: Error is no backend service\n");
    EXPECT_EQ(also.Lines().size(), 2u);
    std::fclose(out);
    std::fclose(errors);
}

TEST(DesktopDevice, TheDeviceIdIsMadeOnceAndKeptInThePlayersFolder) {
    testing_support::TempContent folder;
    const host::DeviceInfo first = desktop::DesktopDeviceInfo(folder.Dir(), nullptr);
    EXPECT_EQ(first.UniqueId.size(), 32u);
    EXPECT_FALSE(first.OperatingSystem.empty());
    EXPECT_EQ(desktop::DesktopDeviceInfo(folder.Dir(), nullptr).UniqueId, first.UniqueId);
    // The temporary stream closes at the end of this statement, so the damaged text is on disk
    // before the next call reads the folder.
    std::ofstream(folder.Dir() / "device-id") << "not an id\n";  // damaged: a new one replaces it
    const std::string remade = desktop::DesktopDeviceInfo(folder.Dir(), nullptr).UniqueId;
    EXPECT_EQ(remade.size(), 32u);
    EXPECT_EQ(remade.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(desktop::DesktopDeviceInfo(folder.Dir(), nullptr).UniqueId, remade);
}

}  // namespace
