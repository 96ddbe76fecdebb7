#include "state/save_merge.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/time.hpp"
#include "platform/headless/recording_log_sink.hpp"

namespace {

using game::GameData;
using game::SaveMerge;
using Json = nlohmann::json;

// A record shaped as the game's own: 6 glasses, 6 caps, one mode of 8 levels of 3 star slots.
GameData Record() {
    GameData d;
    d.LevelCompleted = 3;
    d.TotalCoins = 300;
    d.Glasses = {1, 0, 0, 0, 0, 0};
    d.Caps = {0, 0, 1, 0, 0, 0};
    d.ModeStars.resize(1);
    d.ModeStars[0].Stars.resize(8);
    for (auto& level : d.ModeStars[0].Stars) level.Stars = {0, 0, 0};
    d.ModeStars[0].Stars[0].Stars = {1, 1, 0};
    return d;
}

class SaveMergeTest : public ::testing::Test {
protected:
    bool Merge(GameData& d, const std::string& document) { return SaveMerge::Merge(d, document, log); }
    std::size_t Warnings() const { return sink.Count(host::LogLevel::Warning); }

    platform::RecordingLogSink sink;
    engine::Time time;
    engine::Logger log{sink, time};
};

TEST_F(SaveMergeTest, TakesTheLargerCountsAndOwnershipsAndTheStoredStars) {
    GameData d = Record();
    const Json document = {
        {"LevelCompleted", 5},
        {"TotalCoins", 120},
        {"Glasses", {0, 1, 0, 0, 0, 0}},
        {"Caps", {0, 0, 0, 0, 0, 2}},
        {"ModeStars", {{{"Stars", {{{"Stars", {0, 0, 1}}}, {{"Stars", {1, 1, 1}}}}}}}},
        {"Music", 0.1},
        {"RemoveAds", true},
        {"Banner", "remote-unit"},
    };
    EXPECT_TRUE(Merge(d, document.dump()));
    EXPECT_EQ(d.LevelCompleted, 5);
    EXPECT_EQ(d.TotalCoins, 300);
    EXPECT_EQ(d.Glasses, (std::vector<int>{1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(d.Caps, (std::vector<int>{0, 0, 1, 0, 0, 2}));
    EXPECT_EQ(d.ModeStars[0].Stars[0].Stars, (std::vector<int>{0, 0, 1}));  // taken whole, not the larger
    EXPECT_EQ(d.ModeStars[0].Stars[1].Stars, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(d.ModeStars[0].Stars[2].Stars, (std::vector<int>{0, 0, 0}));
    // No other member is taken.
    EXPECT_FLOAT_EQ(d.Music, 1.0f);
    EXPECT_FALSE(d.RemoveAds);
    EXPECT_EQ(d.Banner, "");
    EXPECT_EQ(sink.Count("Stars"), 2u);
    EXPECT_EQ(Warnings(), 0u);
}

TEST_F(SaveMergeTest, ABadDocumentStopsWhereItGoesWrongWithoutLoweringAnything) {
    struct Case {
        const char* Name;
        std::string Document;
        int LevelCompleted;  // what the record holds after
        int TotalCoins;
        std::vector<int> Glasses;
        std::vector<int> Caps;
        const char* Warning;
    };
    const std::vector<int> glasses = {1, 0, 0, 0, 0, 0};
    const std::vector<int> caps = {0, 0, 1, 0, 0, 0};
    const Case cases[] = {
        {"empty text", "", 3, 300, glasses, caps, "not JSON"},
        {"not JSON", "<html>502</html>", 3, 300, glasses, caps, "not JSON"},
        {"truncated", R"({"LevelCompleted": 6, "TotalCoins": 90)", 3, 300, glasses, caps, "not JSON"},
        {"an array", "[1, 2, 3]", 3, 300, glasses, caps, "not a JSON object"},
        {"a text level count", R"({"LevelCompleted": "7", "TotalCoins": 900})", 3, 300, glasses, caps,
         "LevelCompleted"},
        {"a level count too large", R"({"LevelCompleted": 99999999999, "TotalCoins": 900})", 3, 300, glasses,
         caps, "LevelCompleted"},
        {"a fractional coin count", R"({"LevelCompleted": 4, "TotalCoins": 1.5})", 4, 300, glasses, caps,
         "TotalCoins"},
        {"coins as a huge float", R"({"TotalCoins": 1e300})", 3, 300, glasses, caps, "TotalCoins"},
        {"a longer glasses array",
         R"({"TotalCoins": 400, "Glasses": [0, 0, 0, 1, 0, 0, 1], "Caps": [1]})",
         3,
         400,
         {1, 0, 0, 1, 0, 0},
         caps,
         "Glasses[6]"},
        {"glasses not an array", R"({"Glasses": {"0": 1}, "Caps": [1]})", 3, 300, glasses, caps, "Glasses"},
        {"a text entry",
         R"({"Glasses": [1, 1, "x"], "Caps": [1]})",
         3,
         300,
         {1, 1, 0, 0, 0, 0},
         caps,
         "Glasses[2]"},
        {"a longer caps array",
         R"({"Caps": [0, 1, 0, 0, 0, 0, 0, 0]})",
         3,
         300,
         glasses,
         {0, 1, 1, 0, 0, 0},
         "Caps[6]"},
        {"stars beyond the levels", R"({"ModeStars": [{"Stars": [{"Stars": [1,1,1]}, {"Stars": [1,0,0]},
            {"Stars": [0,0,0]}, {"Stars": [0,0,0]}, {"Stars": [0,0,0]}, {"Stars": [0,0,0]},
            {"Stars": [0,0,0]},
            {"Stars": [0,0,0]}, {"Stars": [1,1,1]}]}], "TotalCoins": 999})",
         3, 300, glasses, caps, "Stars[8]"},
        {"stars beyond the modes", R"({"ModeStars": [{"Stars": []}, {"Stars": [{"Stars": [1,1,1]}]}],
            "TotalCoins": 999})",
         3, 300, glasses, caps, "ModeStars[1]"},
        {"a star array of another length",
         R"({"ModeStars": [{"Stars": [{"Stars": []}]}], "TotalCoins": 999})", 3, 300, glasses, caps, "slots"},
        {"a star that is not 0 or 1", R"({"ModeStars": [{"Stars": [{"Stars": [1, 7, 0]}]}]})", 3, 300,
         glasses, caps, "Stars[1]"},
        {"stars as text", R"({"ModeStars": "all of them"})", 3, 300, glasses, caps, "ModeStars"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        sink.Clear();
        GameData d = Record();
        EXPECT_FALSE(Merge(d, c.Document));
        EXPECT_EQ(d.LevelCompleted, c.LevelCompleted);
        EXPECT_EQ(d.TotalCoins, c.TotalCoins);
        EXPECT_EQ(d.Glasses, c.Glasses);
        EXPECT_EQ(d.Caps, c.Caps);
        ASSERT_EQ(d.ModeStars.size(), 1u);
        ASSERT_EQ(d.ModeStars[0].Stars.size(), 8u);
        for (const auto& level : d.ModeStars[0].Stars) EXPECT_EQ(level.Stars.size(), 3u);
        EXPECT_EQ(Warnings(), 1u);
        EXPECT_EQ(sink.Count(host::LogLevel::Warning, c.Warning), 1u) << sink.Lines().back().Message;
    }
}

TEST_F(SaveMergeTest, WhatMergedBeforeTheErrorStays) {
    GameData d = Record();
    EXPECT_FALSE(
        Merge(d, R"({"LevelCompleted": 6, "ModeStars": [{"Stars": [{"Stars": [1,1,1]}, {"Stars": [9]}]}],
                              "TotalCoins": 999})"));
    EXPECT_EQ(d.LevelCompleted, 6);
    EXPECT_EQ(d.ModeStars[0].Stars[0].Stars, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(d.TotalCoins, 300);  // after the error: not reached
}

TEST_F(SaveMergeTest, MembersLeftOutOrNullHaveNothingToMerge) {
    for (const char* document : {"{}", R"({"LevelCompleted": null, "Glasses": null, "ModeStars": [null]})"}) {
        SCOPED_TRACE(document);
        GameData d = Record();
        EXPECT_TRUE(Merge(d, document));
        EXPECT_EQ(d.ToJson(), Record().ToJson());
    }
}

TEST_F(SaveMergeTest, ADocumentOverTheSizeLimitIsNotRead) {
    GameData d = Record();
    std::string huge =
        R"({"TotalCoins": 5000, "Name": ")" + std::string(SaveMerge::kMaxDocumentBytes, 'x') + "\"}";
    EXPECT_FALSE(Merge(d, huge));
    EXPECT_EQ(d.TotalCoins, 300);
    EXPECT_EQ(sink.Count(host::LogLevel::Warning, "longer than"), 1u);
}

TEST_F(SaveMergeTest, DeeplyNestedInputIsRefusedWithoutCrashing) {
    GameData d = Record();
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    EXPECT_FALSE(Merge(d, deep));
    const std::string deepMember =
        R"({"Glasses": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_FALSE(Merge(d, deepMember));
    EXPECT_EQ(d.Glasses, Record().Glasses);
}

}  // namespace
