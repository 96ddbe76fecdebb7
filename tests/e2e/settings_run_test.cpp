/*
 * Checks what setting overrides do to a headless run, judged by the text of its transcript. The
 * fixture writes a one-scene game into a temporary content folder, each test changes the shared
 * run options, and Run plays them and hands back the transcript. The settings list is replaced as
 * a whole before a run, so one case leaves nothing to the next. The online test also asks the
 * backend emulator what it stored.
 */
#include <gtest/gtest.h>

#include <string>

#include "backend_emulator/backend_emulator.hpp"
#include "runner/headless_run.hpp"
#include "support/engine_fixture.hpp"
#include "support/transcript.hpp"

namespace {

// A game whose first scene holds the cloud save, with the shipped progress record and settings.
class SettingsRunTest : public ::testing::Test {
protected:
    // The data files are copied from the game while game.json and the scene are written here, so
    // the runs meet the shipped defaults with a single object in play.
    SettingsRunTest() {
        content.CopyFromGame("data/GameData.json");
        content.CopyFromGame("data/Settings.json");
        content.Write("game.json", R"({"scenes": ["Cloud"]})");
        content.Scene("Cloud", R"({"objects": [{"name": "PlayFab", "components": [
            {"type": "PlayFabManager", "fields": {"Gdata": "GameData"}}]}]})");
        options.ContentDir = content.Dir();
        options.Seconds = 0.5;
    }
    // Runs to the end (when it starts) and returns the transcript.
    std::string Run(bool expectStart = true) { return testing_support::RunTranscript(options, expectStart); }

    testing_support::TempContent content;
    runner::RunOptions options;
};

TEST_F(SettingsRunTest, OverridesApplyBeforeTheFirstScene) {
    // No overrides yet: this run shows which login the shipped settings choose, as a baseline for
    // the second run.
    const std::string shipped = Run();
    EXPECT_NE(shipped.find("Info: Andriod Login Failed"), std::string::npos) << shipped;
    EXPECT_EQ(shipped.find("Custom Login Error"), std::string::npos) << shipped;

    options.Settings = {{"Andriod", "false"}, {"PC", "true"}};
    const std::string overridden = Run();
    EXPECT_NE(overridden.find("Info: Custom Login ErrorServiceUnavailable"), std::string::npos) << overridden;
    EXPECT_EQ(overridden.find("Andriod Login Failed"), std::string::npos) << overridden;
}

TEST_F(SettingsRunTest, ABadSettingStopsTheRunWithItsReason) {
    struct Case {
        const char* Field;
        const char* Value;
        const char* Reason;
    };
    const Case cases[] = {
        {"Volume", "3", "Error: --setting Volume=3: no setting \"Volume\""},
        {"PC", "maybe", "Error: --setting PC=maybe: setting \"PC\": expected a boolean"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Field);
        options.Settings = {{c.Field, c.Value}};
        // The run must not start: the first name does not exist, the second exists but its value
        // is no boolean.
        const std::string text = Run(false);
        EXPECT_NE(text.find(c.Reason), std::string::npos) << text;
    }
}

TEST_F(SettingsRunTest, AnOnlineRunLogsInAtTheBackendItIsPointedAt) {
    backend_emulator::BackendEmulator emulator;
    ASSERT_TRUE(emulator.Start());
    options.Online = true;
    options.Seconds = 2;
    options.Settings = {{"BackendUrl", emulator.BaseUrl()}, {"Andriod", "false"}, {"PC", "true"}};
    const std::string text = Run();
    EXPECT_NE(text.find("Info: User Created First Time"), std::string::npos) << text;
    EXPECT_NE(text.find("Info: Data Send to PlayFab Server Sucessfully"), std::string::npos) << text;
    // The transcript tells only the game's side, so the emulator is asked too whether the player
    // and the save arrived.
    const auto player = emulator.PlayerOf("CustomId", "ZemkosRun-SharedPlayer");
    ASSERT_TRUE(player.has_value());
    EXPECT_TRUE(emulator.UserData(*player, "GameData").has_value());
    EXPECT_NE(text.find("GameData = \"{"), std::string::npos) << text;  // the save is in the preferences
}

}  // namespace
