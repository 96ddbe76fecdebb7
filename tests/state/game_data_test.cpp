/*
 * Checks the game's progress record in three ways: the content as shipped, its two JSON forms, and
 * the refusal of a file with a wrongly typed member. Records are loaded by asset name through an
 * engine::AssetStore, either from the real content directory or from a temporary one the test
 * fills. The round trips write a saved form under data/, load it again and compare it with the
 * form it came from.
 */
#include "state/game_data.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/engine_fixture.hpp"

namespace {

TEST(GameData, TheShippedRecordCoversEveryLevelStarSlotAndItem) {
    engine::AssetStore store(GAME_CONTENT_DIR);
    std::string error;
    auto data = store.Get<game::GameData>("GameData", error);
    ASSERT_TRUE(data) << error;
    EXPECT_EQ(data->LevelCompleted, 0);
    EXPECT_EQ(data->TotalCoins, 0);
    // Fatal, because ModeStars[0] is read next and would be out of bounds in an empty list.
    ASSERT_EQ(data->ModeStars.size(), 1u);
    ASSERT_EQ(data->ModeStars[0].Stars.size(), 8u) << "levels 0 to 7";
    for (const game::levelStars& level : data->ModeStars[0].Stars)
        EXPECT_EQ(level.Stars, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(data->Glasses.size(), 6u);
    EXPECT_EQ(data->Caps.size(), 6u);
    EXPECT_GE(data->Music, 0);
    EXPECT_LE(data->Music, 1);
}

TEST(GameData, ItsJsonFormUsesTheFieldNamesAndReadsBack) {
    game::GameData data;
    data.TotalCoins = 300;
    data.Caps = {0, 1};
    // One mode with one level whose slots are 1, 0, 1. The nested wrappers are why the path below
    // reads ModeStars[0], Stars[0], Stars.
    data.ModeStars = {game::StarModes{{game::levelStars{{1, 0, 1}}}}};
    data.RateUs = "https://example.com/rate";
    const engine::Json j = data.ToJson();
    EXPECT_EQ(j["TotalCoins"], 300);
    EXPECT_EQ(j["Caps"], engine::Json::array({0, 1}));
    EXPECT_EQ(j["ModeStars"][0]["Stars"][0]["Stars"], engine::Json::array({1, 0, 1}));
    EXPECT_EQ(j["RateUs"], "https://example.com/rate");
    EXPECT_TRUE(j.contains("check"));
    EXPECT_FALSE(j.contains("Name")) << "the asset's name is not part of the record";
    // Catches a member added to or dropped from the JSON even when the named checks above still
    // hold. The ordered list in the next test has the same 34 names.
    EXPECT_EQ(j.size(), 34u);

    testing_support::TempContent content;
    content.Write("data/Saved.json", j.dump());
    engine::AssetStore store(content.Dir());
    std::string error;
    auto back = store.Get<game::GameData>("Saved", error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->ToJson(), j);
}

TEST(GameData, TheSaveDocumentListsTheMembersInDeclaredOrderWithShortFloats) {
    engine::AssetStore store(GAME_CONTENT_DIR);
    std::string error;
    auto data = store.Get<game::GameData>("GameData", error);
    ASSERT_TRUE(data) << error;
    data->Music = 0.8f;
    data->Sound = 0.3f;
    data->Banner = "ca-app-pub-1/2";
    const std::string document = data->ToDocument();

    const char* const order[] = {
        "LevelCompleted", "TotalCoins", "QualityLevel", "PlayerSelected",  "Music",     "Sound",
        "Glasses",        "Caps",       "CapSelected",  "GlassesSelected", "check",     "RemoveAds",
        "ModeStars",      "MenuAd",     "LevelAd",      "ModeAd",          "CompAd",    "FailAd",
        "HomeAd",         "PauseAd",    "SelectionAd",  "LoadingAd",       "RestartAd", "BannerAd",
        "AppID",          "AppOpen",    "Banner",       "BigBan",          "Inter1",    "Inter2",
        "Inter3",         "Reward",     "UnityID",      "RateUs"};
    // Plain nlohmann::json sorts its keys, which would hide a wrong order; ordered_json keeps them
    // as the document has them.
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(document);
    std::vector<std::string> members;
    for (const auto& [key, value] : parsed.items()) members.push_back(key);
    EXPECT_EQ(members, std::vector<std::string>(std::begin(order), std::end(order)));

    // 0.8f widened to a double would print as 0.800000011920929, so this shows that floats are
    // written in their short form.
    EXPECT_NE(document.find(R"("Music":0.8,"Sound":0.3,)"), std::string::npos) << document;
    EXPECT_EQ(document.find("0.800000"), std::string::npos) << document;
    EXPECT_EQ(data->ToJson()["Music"].dump(), "0.8");
    // The same record, whichever form is read back.
    EXPECT_EQ(engine::Json::parse(document), data->ToJson());
    testing_support::TempContent content;
    content.Write("data/Saved.json", document);
    engine::AssetStore saved(content.Dir());
    auto reread = saved.Get<game::GameData>("Saved", error);
    ASSERT_TRUE(reread) << error;
    EXPECT_FLOAT_EQ(reread->Music, 0.8f);
    // Writing the reloaded record gives the same text again, so repeated saves and loads do not
    // drift.
    EXPECT_EQ(reread->ToDocument(), document);
}

TEST(GameData, AMalformedRecordFileIsRefusedWithTheField) {
    testing_support::TempContent content;
    // Text where a number belongs; the load must give no record, and the error must name the
    // member so that the file can be mended.
    content.Write("data/Bad.json", R"({"TotalCoins": "lots"})");
    engine::AssetStore store(content.Dir());
    std::string error;
    EXPECT_FALSE(store.Get<game::GameData>("Bad", error));
    EXPECT_NE(error.find("TotalCoins: expected an integer"), std::string::npos) << error;
}

}  // namespace
