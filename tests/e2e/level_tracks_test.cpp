// Every level of the gameplay scene played to its finish from a scripted track: once with three lives left,
// once losing a life past the first checkpoint and coming back at its respawn point. The level (and the
// hero) are chosen as the level selection would leave them: the run plays in a content folder whose
// gameplay scene's game manager holds that Mission, and whose progress record holds that hero.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "runner/headless_run.hpp"
#include "support/engine_fixture.hpp"
#include "support/transcript.hpp"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct LevelTrack {
    int Level;
    const char* Kind;  // "clear" or "checkpoint"
    int Hero;          // index into the gameplay handler's heroes
    double Seconds;    // run length: the level-complete screen has lit its stars by then
    float RespawnZ;    // where a checkpoint run's hero comes back (its level's SecPlayerPos)
};

std::ostream& operator<<(std::ostream& out, const LevelTrack& t) {
    return out << "level" << t.Level << "_" << t.Kind << " hero " << t.Hero;
}

Json ReadJson(const fs::path& path) {
    std::ifstream in(path);
    return Json::parse(in);
}

std::size_t Count(const std::string& text, const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

class LevelTrackRun : public testing::TestWithParam<LevelTrack> {
protected:
    void SetUp() override { testing_support::ResetGameStatics(); }
    void TearDown() override { testing_support::ResetGameStatics(); }

    // The game's content, but with the level and the hero chosen.
    void Choose(int level, int hero) {
        const fs::path game = GAME_CONTENT_DIR;
        for (const auto& entry : fs::directory_iterator(game)) {
            const auto name = entry.path().filename();
            if (name != "scenes" && name != "data") fs::create_symlink(entry.path(), content_.Dir() / name);
        }
        for (const char* folder : {"scenes", "data"}) {
            fs::create_directories(content_.Dir() / folder);
            for (const auto& file : fs::directory_iterator(game / folder)) {
                const auto name = file.path().filename();
                if (name != "Gameplay.json" && name != "GameData.json")
                    fs::create_symlink(file.path(), content_.Dir() / folder / name);
            }
        }
        Json scene = ReadJson(game / "scenes" / "Gameplay.json");
        for (Json& root : scene["objects"]) {
            if (root.value("name", "") != "GameManager") continue;
            for (Json& c : root["components"])
                if (c["type"] == "GameManager") c["fields"]["Mission"] = level;
        }
        content_.Scene("Gameplay", scene.dump());
        Json data = ReadJson(game / "data" / "GameData.json");
        data["PlayerSelected"] = hero;
        content_.Write("data/GameData.json", data.dump());
    }

    std::string Play(const LevelTrack& t) {
        Choose(t.Level, t.Hero);
        runner::RunOptions options;
        options.ContentDir = content_.Dir();
        options.Scene = "Gameplay";
        options.Seconds = t.Seconds;
        options.TrackFile = std::string(GAME_CONTENT_DIR) + "/tracks/level" + std::to_string(t.Level) + "_" +
                            t.Kind + ".json";
        options.Errors = nullptr;
        return testing_support::RunTranscript(options);
    }

private:
    testing_support::TempContent content_;
};

// The progress record printed at the end of the run.
Json Progress(const std::string& text) {
    const std::size_t at = text.find("--- progress ---\n");
    if (at == std::string::npos) return {};
    const std::size_t begin = at + 17;
    return Json::parse(text.substr(begin, text.find('\n', begin) - begin), nullptr, false);
}

TEST_P(LevelTrackRun, PlaysToTheFinishRecordsItsStarsAndUnlocksTheNextLevel) {
    const LevelTrack& t = GetParam();
    const std::string text = Play(t);
    SCOPED_TRACE("--- transcript ---\n" + text);
    const bool checkpoint = std::string(t.Kind) == "checkpoint";

    EXPECT_EQ(Count(text, "Info: Level Success Called"), 1u);
    EXPECT_EQ(Count(text, "Audio: play \"sounds/die.wav\""), checkpoint ? 1u : 0u);
    EXPECT_EQ(Count(text, "Error: "), 0u);
    EXPECT_NE(text.find("Info: Level Unlock " + std::to_string(t.Level)), std::string::npos);
    if (checkpoint) {
        std::ostringstream back;
        back.setf(std::ios::fixed);
        back.precision(2);
        back << "Inspect: Heroes/" << (t.Hero == 0 ? "Zemko" : "Tavik") << ": active, position (0.00, 0.08, "
             << t.RespawnZ << ")";
        EXPECT_NE(text.find(back.str()), std::string::npos)
            << "back at the respawn point past the checkpoint";
    }

    const Json progress = Progress(text);
    ASSERT_TRUE(progress.is_object());
    EXPECT_EQ(progress["LevelCompleted"], t.Level + 1);
    EXPECT_EQ(progress["PlayerSelected"], t.Hero);
    const Json expected = checkpoint ? Json::array({1, 1, 0}) : Json::array({1, 1, 1});
    EXPECT_EQ(progress["ModeStars"][0]["Stars"][t.Level]["Stars"], expected);
    EXPECT_GT(progress["TotalCoins"].get<int>(), 0) << "the coins on the way were banked";
    EXPECT_NE(text.find("UnlockLevels = " + std::to_string(t.Level + 1)), std::string::npos);
}

// Run lengths: the track's own end plus a second.
INSTANTIATE_TEST_SUITE_P(
    EveryLevel, LevelTrackRun,
    testing::Values(LevelTrack{0, "clear", 0, 26, 0}, LevelTrack{0, "checkpoint", 0, 34, 20.5f},
                    LevelTrack{0, "clear", 1, 26, 0}, LevelTrack{0, "checkpoint", 1, 34, 20.5f},
                    LevelTrack{1, "clear", 0, 32, 0}, LevelTrack{1, "checkpoint", 0, 42, 25.5f},
                    LevelTrack{2, "clear", 0, 37, 0}, LevelTrack{2, "checkpoint", 0, 52, 25.5f},
                    LevelTrack{3, "clear", 0, 41, 0}, LevelTrack{3, "checkpoint", 0, 56, 31.5f},
                    LevelTrack{4, "clear", 0, 45, 0}, LevelTrack{4, "checkpoint", 0, 60, 37.5f},
                    LevelTrack{5, "clear", 0, 49, 0}, LevelTrack{5, "checkpoint", 0, 66, 37.5f},
                    LevelTrack{6, "clear", 0, 53, 0}, LevelTrack{6, "checkpoint", 0, 68, 44.5f},
                    LevelTrack{7, "clear", 0, 57, 0}, LevelTrack{7, "checkpoint", 0, 73, 51.5f},
                    LevelTrack{7, "clear", 1, 57, 0}, LevelTrack{7, "checkpoint", 1, 73, 51.5f}),
    [](const testing::TestParamInfo<LevelTrack>& p) {
        return "Level" + std::to_string(p.param.Level) + "_" + p.param.Kind +
               (p.param.Hero ? "_SecondHero" : "");
    });

}  // namespace
