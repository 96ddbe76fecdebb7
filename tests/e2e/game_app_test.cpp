/*
 * Takes the game's bootstrap through Prepare, LoadFirstScene and Frame on a headless host, with a
 * small temporary content folder in place of the full game. Prepare either succeeds, after which
 * the scene can be loaded and frames run, or fills in an error and leaves the engine null.
 * GameManager::instance is static and outlasts a single game, so the fixture resets the game's
 * statics around each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "game_app.hpp"
#include "platform/headless/headless_host.hpp"
#include "state/game_manager.hpp"
#include "support/engine_fixture.hpp"
#include "support/transcript.hpp"

namespace {

// The bootstrap on a host's services alone, as the desktop host will use it: no runner, no track.
class GameAppTest : public ::testing::Test {
protected:
    GameAppTest() {
        testing_support::ResetGameStatics();
        content.CopyFromGame("data/GameData.json");
        content.CopyFromGame("data/Settings.json");
        // The order matters: the first name listed is the scene the game starts with.
        content.Write("game.json", R"({"scenes": ["Start", "Other"]})");
        content.Scene("Start", R"({"objects": [{"name": "GameManager", "components": [
            {"type": "GameManager", "fields": {"GData": "GameData", "Glasses": [0, 0, 0], "Caps": [0, 0]}}]}]})");
        options.ContentDir = content.Dir();
    }
    // Runs after the test body, so the local GameApp is already destroyed when the statics are
    // reset.
    ~GameAppTest() override { testing_support::ResetGameStatics(); }

    testing_support::TempContent content;
    platform::HeadlessHost host;
    // Tests change these before they construct a GameApp from them.
    app::GameOptions options;
};

TEST_F(GameAppTest, StartsTheFirstSceneOfGameJsonWithTheGamesClassesAndRunsFrames) {
    app::GameApp game(options, host.Services());
    std::string error;
    ASSERT_TRUE(game.Prepare(error)) << error;
    EXPECT_EQ(game.FirstScene(), "Start");
    ASSERT_TRUE(game.LoadFirstScene());
    // Engine() is a pointer that is null after a failed Prepare, so the assertions above must pass
    // before it is dereferenced.
    engine::Engine& engine = *game.Engine();
    EXPECT_EQ(engine.ActiveSceneName(), "Start");
    ASSERT_NE(game::GameManager::instance.Get(), nullptr) << "the game's own class, from the layout";
    // Three calls must give a frame count of exactly 3, so loading the scene may not count as a
    // frame.
    for (int i = 0; i < 3; ++i) game.Frame(0.02);
    EXPECT_EQ(engine.GetTime().FrameCount, 3);
    EXPECT_EQ(host.Log.Count(host::LogLevel::Error), 0u);
}

TEST_F(GameAppTest, PreferencesAskedForAreInTheStoreBeforeTheFirstSceneStarts) {
    // GameManager.Start wears the selected glasses when "PlayerGlasses" says one was bought and the saved
    // record owns it.
    struct Case {
        std::vector<std::pair<std::string, std::string>> Prefs;
        std::vector<int> Glasses;
    };
    engine::Json record = engine::Json::parse(std::ifstream(content.Dir() / "data/GameData.json"));
    record["Glasses"][0] = 1;  // the first glasses are owned
    content.Write("data/GameData.json", record.dump());
    // With the first glasses owned, "1" turns the scene's {0, 0, 0} into {1, 0, 0}; no preference,
    // or "2", leaves the zeros.
    const Case cases[] = {
        {{}, {0, 0, 0}}, {{{"PlayerGlasses", "1"}}, {1, 0, 0}}, {{{"PlayerGlasses", "2"}}, {0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Prefs.empty() ? "none" : c.Prefs[0].second);
        // Without this, the instance from the previous case could satisfy the checks below.
        testing_support::ResetGameStatics();
        // A new host for each case, so preferences handed over in one case cannot show up in the
        // next.
        platform::HeadlessHost fresh;
        options.Prefs = c.Prefs;
        app::GameApp game(options, fresh.Services());
        std::string error;
        ASSERT_TRUE(game.Prepare(error)) << error;
        ASSERT_TRUE(game.LoadFirstScene());
        game.Frame(0.02);
        ASSERT_NE(game::GameManager::instance.Get(), nullptr);
        EXPECT_EQ(game::GameManager::instance->Glasses, c.Glasses);
    }
}

TEST_F(GameAppTest, RefusesToStartNamingWhatIsWrongAndBuildsNoEngine) {
    struct Case {
        const char* Name;
        const char* GameJson;  // null: leave it
        std::vector<std::pair<std::string, std::string>> Settings;
        std::vector<std::pair<std::string, std::string>> Prefs;
        // Only the start of the expected message; the rest may vary.
        std::string Error;
    };
    const std::string gameJson = (content.Dir() / "game.json").string();
    const Case cases[] = {
        {"no scenes listed", R"({"scenes": []})", {}, {}, gameJson + " lists no scenes"},
        {"a scene that is no name", R"({"scenes": [3]})", {}, {}, gameJson + " lists no scenes"},
        {"not JSON", "{", {}, {}, gameJson},
        {"a setting it lacks", nullptr, {{"Volume", "3"}}, {}, "--setting Volume=3: no setting \"Volume\""},
        {"a preference it does not read",
         nullptr,
         {},
         {{"Level", "3"}},
         "--pref Level=3: the game reads no preference"},
        {"a text for an integer",
         nullptr,
         {},
         {{"UnlockLevels", "x"}},
         "--pref UnlockLevels=x: \"UnlockLevels\" holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A null entry writes a valid file again, undoing the "{" of the row before it, so the
        // setting and preference rows fail for their own reason.
        content.Write("game.json", c.GameJson ? c.GameJson : R"({"scenes": ["Start"]})");
        options.Settings = c.Settings;
        options.Prefs = c.Prefs;
        app::GameApp game(options, host.Services());
        std::string error;
        EXPECT_FALSE(game.Prepare(error));
        // rfind with position 0 can match only at the very start, which makes this a prefix test.
        // For the row that is not JSON the path alone is enough, whatever the parser says after
        // it.
        EXPECT_EQ(error.rfind(c.Error, 0), 0u) << error;
        EXPECT_EQ(game.Engine(), nullptr);
    }
    // Drops the bad preference left by the last row, so the missing folder is the only thing
    // wrong.
    options = {};
    options.ContentDir = content.Dir() / "missing";
    app::GameApp game(options, host.Services());
    std::string error;
    EXPECT_FALSE(game.Prepare(error));
    EXPECT_NE(error.find("no content folder at "), std::string::npos) << error;
    EXPECT_NE(error.find("point at its content with --content DIR"), std::string::npos) << error;
}

TEST_F(GameAppTest, AGameInTheBackgroundRunsNoFramesUntilItComesBack) {
    app::GameApp game(options, host.Services());
    std::string error;
    ASSERT_TRUE(game.Prepare(error)) << error;
    ASSERT_TRUE(game.LoadFirstScene());
    game.Frame(0.02);
    game.GoToBackground();
    game.GoToBackground();  // a second report changes nothing
    game.Frame(0.02);
    game.Frame(0.02);
    // One frame ran before the game went to the background and the two after it were skipped, so
    // the count is still 1.
    EXPECT_EQ(game.Engine()->GetTime().FrameCount, 1);
    // One return is enough after two reports: the background state is a flag, not a nesting count.
    // The next frame brings the count to 2.
    game.ComeToForeground();
    game.Frame(0.02);
    EXPECT_EQ(game.Engine()->GetTime().FrameCount, 2);
    EXPECT_FALSE(game.InBackground());
}

}  // namespace
