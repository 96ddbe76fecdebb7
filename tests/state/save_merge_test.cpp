/*
 * Checks how a saved document, given as JSON text, is folded into a GameData record already in
 * memory. The tests build a fresh Record, merge a document into it, then compare the members, the
 * result and the logged lines. The fixture's logger writes into a recording sink, so a test that
 * merges more than once has to clear the sink before counting warnings. A skipped entry is
 * expected to show as a false result, as a warning and in the optional problem text, while the
 * rest of the document still merges.
 */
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
    // One owned glass at index 0 and one owned cap at index 2, with zeros around them, let a
    // document add an ownership elsewhere and make a lost one visible.
    d.Glasses = {1, 0, 0, 0, 0, 0};
    d.Caps = {0, 0, 1, 0, 0, 0};
    d.ModeStars.resize(1);
    d.ModeStars[0].Stars.resize(8);
    // Gives the levels exactly three slots, because the merge compares a document's slot count
    // with the record's and warns when they differ.
    for (auto& level : d.ModeStars[0].Stars) level.Stars = {0, 0, 0};
    // Two stars of three: a document can still add one here, or wrongly take one away.
    d.ModeStars[0].Stars[0].Stars = {1, 1, 0};
    return d;
}

class SaveMergeTest : public ::testing::Test {
protected:
    // Leaves out the optional problem argument, so the tests using this helper also cover callers
    // that pass none.
    bool Merge(GameData& d, const std::string& document) { return SaveMerge::Merge(d, document, log); }
    std::size_t Warnings() const { return sink.Count(host::LogLevel::Warning); }

    // The sink and the clock stand before the logger because members are initialised in
    // declaration order and the logger is built from both.
    platform::RecordingLogSink sink;
    engine::Time time;
    engine::Logger log{sink, time};
};

TEST_F(SaveMergeTest, TakesTheLargerCountsOwnershipsAndStars) {
    GameData d = Record();
    // Json turns a braced list into an object when its elements are all pairs that begin with a
    // string, and into an array otherwise, so the brace depth under ModeStars matters. The
    // document lists two of the record's eight levels; a shorter list is no fault.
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
    // The document's 120 is smaller than the record's 300, so the record wins here while the
    // document's 5 beats 3 above.
    EXPECT_EQ(d.TotalCoins, 300);
    EXPECT_EQ(d.Glasses, (std::vector<int>{1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(d.Caps, (std::vector<int>{0, 0, 1, 0, 0, 2}));
    EXPECT_EQ(d.ModeStars[0].Stars[0].Stars,
              (std::vector<int>{1, 1, 1}));  // slot by slot: [1,1,0] and [0,0,1]
    EXPECT_EQ(d.ModeStars[0].Stars[1].Stars, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(d.ModeStars[0].Stars[2].Stars, (std::vector<int>{0, 0, 0}));
    // No other member is taken.
    EXPECT_FLOAT_EQ(d.Music, 1.0f);
    EXPECT_FALSE(d.RemoveAds);
    EXPECT_EQ(d.Banner, "");
    // One logged match per level the document lists: 2 here, and 8 in the next test, where no star
    // changes at all.
    EXPECT_EQ(sink.Count("Stars"), 2u);
    EXPECT_EQ(Warnings(), 0u);
}

TEST_F(SaveMergeTest, AnOlderCopyNeverTakesAStarAway) {
    GameData d = Record();
    // A fully starred level joins the partly starred level 0, so both kinds face the zeros below.
    d.ModeStars[0].Stars[3].Stars = {1, 1, 1};
    Json levels = Json::array();
    for (int j = 0; j < 8; ++j) levels.push_back({{"Stars", {0, 0, 0}}});
    // Zeros are valid star values, so the merge succeeds even though it gains nothing.
    EXPECT_TRUE(Merge(d, Json{{"ModeStars", {{{"Stars", levels}}}}}.dump()));
    EXPECT_EQ(d.ModeStars[0].Stars[0].Stars, (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(d.ModeStars[0].Stars[3].Stars, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(sink.Count("Stars"), 8u);
}

// Each member is merged on its own: what cannot be read is skipped with a warning naming it, and every
// member after it still merges.
TEST_F(SaveMergeTest, ABadMemberIsSkippedAndTheMergeGoesOn) {
    // The fields after Document hold the expected record, including members the document leaves
    // alone, so damage to a neighbouring member fails the row too.
    struct Case {
        const char* Name;
        std::string Document;
        int LevelCompleted;  // what the record holds after
        int TotalCoins;
        std::vector<int> Glasses;
        std::vector<int> Caps;
        std::vector<int> Level0Stars;
        std::vector<const char*> Warnings;  // each names what was skipped
    };
    // These repeat the values Record gives, for rows where the member must stay as it was; change
    // them together.
    const std::vector<int> glasses = {1, 0, 0, 0, 0, 0};
    const std::vector<int> caps = {0, 0, 1, 0, 0, 0};
    const std::vector<int> stars = {1, 1, 0};
    // A count that is refused leaves the record's value: 99999999999 does not fit an int, so
    // LevelCompleted stays 3. In an array the readable entries still merge: [1, 1, "x", 1] over
    // [1, 0, 0, 0, 0, 0] gives [1, 1, 0, 1, 0, 0]. Stars follow the same rule: [1, 7, 1] over [1,
    // 1, 0] skips the 7, keeps the record's 1 in that slot and gives [1, 1, 1].
    const Case cases[] = {
        {"a text level count",
         R"({"LevelCompleted": "7", "TotalCoins": 900})",
         3,
         900,
         glasses,
         caps,
         stars,
         {"LevelCompleted is not a whole number"}},
        {"a level count too large",
         R"({"LevelCompleted": 99999999999, "TotalCoins": 900})",
         3,
         900,
         glasses,
         caps,
         stars,
         {"LevelCompleted"}},
        {"a fractional coin count",
         R"({"LevelCompleted": 4, "TotalCoins": 1.5, "Caps": [1]})",
         4,
         300,
         glasses,
         {1, 0, 1, 0, 0, 0},
         stars,
         {"TotalCoins"}},
        {"coins as a huge float",
         R"({"TotalCoins": 1e300, "Glasses": [0, 1]})",
         3,
         300,
         {1, 1, 0, 0, 0, 0},
         caps,
         stars,
         {"TotalCoins"}},
        {"a longer glasses array",
         R"({"TotalCoins": 400, "Glasses": [0, 0, 0, 1, 0, 0, 1, 1], "Caps": [1]})",
         3,
         400,
         {1, 0, 0, 1, 0, 0},
         {1, 0, 1, 0, 0, 0},
         stars,
         {"Glasses[6] to [7] beyond the record's 6 items"}},
        {"glasses not an array",
         R"({"Glasses": {"0": 1}, "Caps": [1]})",
         3,
         300,
         glasses,
         {1, 0, 1, 0, 0, 0},
         stars,
         {"Glasses is not an array"}},
        {"a text entry",
         R"({"Glasses": [1, 1, "x", 1], "Caps": [1]})",
         3,
         300,
         {1, 1, 0, 1, 0, 0},
         {1, 0, 1, 0, 0, 0},
         stars,
         {"Glasses[2]"}},
        {"a longer caps array",
         R"({"Caps": [0, 1, 0, 0, 0, 0, 0]})",
         3,
         300,
         glasses,
         {0, 1, 1, 0, 0, 0},
         stars,
         {"Caps[6] beyond"}},
        {"a ninth level",
         R"({"ModeStars": [{"Stars": [{"Stars": [1,1,1]}, {"Stars": [1,0,0]},
            {"Stars": [0,0,0]}, {"Stars": [0,0,0]}, {"Stars": [0,0,0]}, {"Stars": [0,0,0]},
            {"Stars": [0,0,0]}, {"Stars": [0,0,0]}, {"Stars": [1,1,1]}]}], "TotalCoins": 999})",
         3,
         999,
         glasses,
         caps,
         {1, 1, 1},
         {"ModeStars[0].Stars[8] beyond the record's 8 levels"}},
        {"a second mode",
         R"({"ModeStars": [{"Stars": []}, {"Stars": [{"Stars": [1,1,1]}]}],
            "TotalCoins": 999})",
         3,
         999,
         glasses,
         caps,
         stars,
         {"ModeStars[1] beyond the record's 1 modes"}},
        {"a level with no slots",
         R"({"ModeStars": [{"Stars": [{"Stars": []}]}], "TotalCoins": 999})",
         3,
         999,
         glasses,
         caps,
         stars,
         {"has 0 slots, the record 3"}},
        {"a level with a fourth slot",
         R"({"ModeStars": [{"Stars": [{"Stars": [0, 0, 1, 1]}]}]})",
         3,
         300,
         glasses,
         caps,
         {1, 1, 1},
         {"has 4 slots, the record 3"}},
        {"a star that is not 0 or 1",
         R"({"ModeStars": [{"Stars": [{"Stars": [1, 7, 1]}]}], "Caps": [1]})",
         3,
         300,
         glasses,
         {1, 0, 1, 0, 0, 0},
         {1, 1, 1},
         {"ModeStars[0].Stars[0].Stars[1] is not 0 or 1"}},
        {"stars as text",
         R"({"ModeStars": "all of them", "TotalCoins": 999})",
         3,
         999,
         glasses,
         caps,
         stars,
         {"ModeStars is not an array"}},
        {"a level that is not an object",
         R"({"ModeStars": [{"Stars": [7, {"Stars": [1,1,1]}]}]})",
         3,
         300,
         glasses,
         caps,
         stars,
         {"ModeStars[0].Stars[0] is not an object"}},
        {"two bad members",
         R"({"LevelCompleted": true, "TotalCoins": 500, "Caps": "all"})",
         3,
         500,
         glasses,
         caps,
         stars,
         {"LevelCompleted", "Caps is not an array"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The sink is shared by all rows, so warnings from the row before would spoil the exact
        // counts below.
        sink.Clear();
        GameData d = Record();
        std::string problem;
        // One skipped entry is enough for false, so the result does not mean that nothing was
        // merged.
        EXPECT_FALSE(SaveMerge::Merge(d, c.Document, log, &problem));
        EXPECT_EQ(d.LevelCompleted, c.LevelCompleted);
        EXPECT_EQ(d.TotalCoins, c.TotalCoins);
        EXPECT_EQ(d.Glasses, c.Glasses);
        EXPECT_EQ(d.Caps, c.Caps);
        EXPECT_EQ(d.ModeStars[0].Stars[0].Stars, c.Level0Stars);
        // The record's shape is fixed: a second mode, a ninth level or a fourth slot in the
        // document must not make it grow.
        ASSERT_EQ(d.ModeStars.size(), 1u);
        ASSERT_EQ(d.ModeStars[0].Stars.size(), 8u);
        for (const auto& level : d.ModeStars[0].Stars) EXPECT_EQ(level.Stars.size(), 3u);
        // The total is compared as well as the texts, so an extra warning about a good member
        // fails the row.
        EXPECT_EQ(Warnings(), c.Warnings.size());
        for (const char* warning : c.Warnings) {
            EXPECT_EQ(sink.Count(host::LogLevel::Warning, warning), 1u) << warning;
            EXPECT_NE(problem.find(warning), std::string::npos) << problem;
        }
    }
}

// A refused document must leave no trace, even when part of it is readable: the truncated row
// holds a complete LevelCompleted of 6, yet the record keeps 3.
TEST_F(SaveMergeTest, ADocumentThatIsNotAnObjectMergesNothingAndSaysWhy) {
    // In the last row the Name text alone is kMaxDocumentBytes long, so the JSON around it takes
    // the document over the limit. It is otherwise well formed, which leaves its size as the one
    // reason to refuse it.
    const struct {
        const char* Name;
        std::string Document;
        const char* Why;
    } cases[] = {
        {"empty text", "", "not JSON"},
        {"not JSON", "<html>502</html>", "not JSON"},
        {"truncated", R"({"LevelCompleted": 6, "TotalCoins": 90)", "not JSON"},
        {"an array", "[1, 2, 3]", "not a JSON object"},
        {"over the size limit",
         R"({"TotalCoins": 5000, "Name": ")" + std::string(SaveMerge::kMaxDocumentBytes, 'x') + "\"}",
         "longer than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        sink.Clear();
        GameData d = Record();
        std::string problem;
        EXPECT_FALSE(SaveMerge::Merge(d, c.Document, log, &problem));
        // Comparing the serialised forms covers the members ToJson writes without listing them
        // here.
        EXPECT_EQ(d.ToJson(), Record().ToJson());
        EXPECT_EQ(Warnings(), 1u);
        EXPECT_EQ(sink.Count(host::LogLevel::Warning, c.Why), 1u);
        EXPECT_NE(problem.find(c.Why), std::string::npos) << problem;
    }
}

// Null counts as left out, both for a member and for an entry of ModeStars, so the merge reports
// success.
TEST_F(SaveMergeTest, MembersLeftOutOrNullHaveNothingToMerge) {
    for (const char* document : {"{}", R"({"LevelCompleted": null, "Glasses": null, "ModeStars": [null]})"}) {
        SCOPED_TRACE(document);
        GameData d = Record();
        EXPECT_TRUE(Merge(d, document));
        EXPECT_EQ(d.ToJson(), Record().ToJson());
    }
}

// Code that recurses once per bracket could run out of stack on such input. The nesting is tried
// at the top level and again inside a member the merge reads, where the record's Glasses must stay
// unchanged.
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
