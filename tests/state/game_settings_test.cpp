/*
 * Checks that the shipped settings asset loads with its needed fields filled, and that Apply sets
 * one named field from text. The table looks at which values are accepted and what the error says,
 * and the block after it looks at what is stored.
 */
#include "state/game_settings.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using game::GameSettings;

TEST(GameSettings, TheShippedSettingsFileLoads) {
    engine::AssetStore store(GAME_CONTENT_DIR);
    std::string error;
    const auto settings = store.Get<GameSettings>(GameSettings::kAssetName, error);
    ASSERT_NE(settings, nullptr) << error;
    EXPECT_FALSE(settings->TitleId.empty());
    EXPECT_FALSE(settings->CustomId.empty());
    EXPECT_NE(settings->BackendUrl.find("{TitleId}"), std::string::npos);
    EXPECT_EQ(settings->Name, "Settings");
}

TEST(GameSettings, ApplyReadsJsonOrElsePlainText) {
    struct Case {
        const char* Field;
        const char* Value;
        bool Ok;
        const char* Error;
    };
    const Case cases[] = {
        {"PC", "true", true, ""},
        {"iOS", "false", true, ""},
        {"TitleId", "1234", true, ""},  // a number where text is wanted is the text
        {"CustomId", "\"quoted\"", true, ""},
        {"BackendUrl", "http://127.0.0.1:8080", true, ""},
        {"JsonURL", "", true, ""},
        {"Andriod", "yes", false, "expected a boolean"},
        {"Andriod", "1", false, "expected a boolean"},
        {"Volume", "3", false, "no setting \"Volume\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + "=" + c.Value);
        GameSettings settings;
        // Starts as true so that a refused "yes" or "1" which still wrote false would be noticed.
        settings.Andriod = true;
        std::string error;
        EXPECT_EQ(settings.Apply(c.Field, c.Value, error), c.Ok);
        // Accepted rows expect an empty text, which find always locates at 0, so this line
        // constrains the refused rows.
        EXPECT_NE(error.find(c.Error), std::string::npos) << error;
        if (!c.Ok) {
            EXPECT_TRUE(settings.Andriod);  // a refused value changes nothing
        }
    }
    GameSettings settings;
    std::string error;
    ASSERT_TRUE(settings.Apply("PC", "true", error));
    ASSERT_TRUE(settings.Apply("TitleId", "1234", error));
    ASSERT_TRUE(settings.Apply("CustomId", "\"quoted\"", error));
    EXPECT_TRUE(settings.PC);
    // The bare number is kept as the text 1234, while the JSON string loses its quotes.
    EXPECT_EQ(settings.TitleId, "1234");
    EXPECT_EQ(settings.CustomId, "quoted");
}

}  // namespace
