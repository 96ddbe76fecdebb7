/*
 * Plays a level to its finish and checks the level-complete screen as its timed steps unfold:
 * stars, coin count, then buttons. Finish stages lives and coins and calls the UI manager's
 * OnLevelSuccess. Each test then advances simulated time and reads scales, texts, sounds and
 * stored progress. Waits are cumulative from the finish, so changing one shifts the checks after
 * it.
 */
#include "level_ui/level_complete_handler.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "level_end_fixture.hpp"

namespace {

using level_ui_test::LevelEndTest;

constexpr const char* kPanel = "Screens/LevelSuccessPanel";

// Part("Next") gives "Screens/LevelSuccessPanel/Next".
std::string Part(const std::string& name) {
    return std::string(kPanel) + "/" + name;
}

class LevelCompleteTest : public LevelEndTest {
protected:
    // Needs a freshly loaded level. coinsAmount is the whole balance, not the gain: with 100
    // banked and 10 earned it is 110, and that figure becomes TotalCoins.
    void Finish(int stars, int coins) {
        StartPlay();
        level->StarsLength = stars;
        level->CoinsEarned = coins;
        level->coinsAmount = Progress().TotalCoins + coins;
        ui->OnLevelSuccess();
    }
    // A reference into the live record, so assigning to it stages what earlier plays left.
    std::vector<int>& Stars() { return Progress().ModeStars[0].Stars[0].Stars; }
    // Counts active glows without telling which they are. A hidden panel gives 0, since Shown
    // looks at the whole parent chain.
    int Lit() {
        int n = 0;
        for (int i = 0; i < 3; ++i) n += Shown(Part("StarGlow" + std::to_string(i))) ? 1 : 0;
        return n;
    }
};

TEST_F(LevelCompleteTest, LightsAndRecordsOneStarPerLifeLeft) {
    for (int lives : {3, 2, 1}) {
        SCOPED_TRACE(lives);
        Load();
        Stars() = {0, 0, 0};
        // The sound counter runs on across the loop's passes, so only the difference belongs to
        // this one.
        const std::size_t clicks = host.Audio.Played("sounds/generic_button.wav");
        Finish(lives, 0);
        EXPECT_EQ(Lit(), 0) << "the panel and the rays fill first";
        Play(0.5);
        EXPECT_EQ(Lit(), 1) << "the first star lights as the rays begin to turn";
        // With 3 lives this ends 4 s after the finish, with 1 life 2 s after it.
        Play(lives + 0.5);
        EXPECT_EQ(Lit(), lives);
        std::vector<int> expected(3, 0);
        for (int i = 0; i < lives; ++i) expected[static_cast<std::size_t>(i)] = 1;
        EXPECT_EQ(Stars(), expected);
        EXPECT_EQ(host.Audio.Played("sounds/generic_button.wav") - clicks, static_cast<std::size_t>(lives));
        for (int i = 0; i < lives; ++i) EXPECT_FLOAT_EQ(ScaleOf(Part("StarGlow" + std::to_string(i))), 1);
        EXPECT_EQ(ScaleOf(Part("Coins")), 1) << "the coin group follows the last star";
    }
}

TEST_F(LevelCompleteTest, EachNewStarIsSavedOnTheDeviceAsItIsEarned) {
    Stars() = {0, 0, 0};
    Finish(2, 0);
    Play(0.5);
    // Reads the stars back from the device's stored JSON, since the live record would look right
    // even if nothing had been written.
    const auto saved = [&] {
        const engine::Json d = engine::Json::parse(host.Prefs().GetString("GameData", "{}"));
        return d["ModeStars"][0]["Stars"][0]["Stars"].get<std::vector<int>>();
    };
    EXPECT_EQ(saved(), (std::vector<int>{1, 0, 0}));
    Play(1.5);
    EXPECT_EQ(saved(), (std::vector<int>{1, 1, 0}));
}

TEST_F(LevelCompleteTest, AReplayWithFewerLivesNeverLowersTheStoredStars) {
    Stars() = {1, 1, 1};
    Finish(1, 0);
    Play(6);
    EXPECT_EQ(Lit(), 1);
    EXPECT_EQ(Stars(), (std::vector<int>{1, 1, 1}));
}

TEST_F(LevelCompleteTest, CountsTheCoinsOnePerFrameThenPopsTheButtonsInTurn) {
    Finish(1, 5);
    // Stops on the very frame that shows "1", so the steps below can follow the count frame by
    // frame.
    ASSERT_TRUE(PlayUntil([&] { return TextOf(Part("Coins/CoinText")) == "1"; }, 3));
    std::vector<std::string> seen{"0", "1"};
    // Four frames take the count from 1 to 5; the two spare ones would expose a count running past
    // the total.
    for (int i = 0; i < 6; ++i) {
        Step();
        if (TextOf(Part("Coins/CoinText")) != seen.back()) seen.push_back(TextOf(Part("Coins/CoinText")));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
    EXPECT_FLOAT_EQ(Complete()->TempCoin, 5);
    Play(0.25);
    EXPECT_FLOAT_EQ(ScaleOf(Part("Multiple")), 1) << "the reward button pops in after the count";
    EXPECT_EQ(ScaleOf(Part("Next")), 0) << "the other buttons wait 3 seconds";
    // About 2.75 s after the count ended, just short of the 3 s wait.
    Play(2.5);
    EXPECT_EQ(ScaleOf(Part("Next")), 0);
    // Then Next, Restart and Home, each 0.2 s, each once the one before is in.
    const char* order[] = {"Next", "Restart", "Home"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(order[i]);
        // Stops on the frame this button reaches full size, when the next may have barely begun to
        // grow.
        ASSERT_TRUE(PlayUntil([&] { return ScaleOf(Part(order[i])) == 1; }, 0.6));
        if (i < 2) {
            EXPECT_LT(ScaleOf(Part(order[i + 1])), 0.3f);
        }
    }
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(LevelCompleteTest, WithNoCoinsTheCounterShowsZeroOnceAndTheButtonsFollow) {
    Finish(1, 0);
    const std::size_t before = host.Audio.Played("sounds/coin.wav");
    Play(6);
    EXPECT_EQ(TextOf(Part("Coins/CoinText")), "0");
    EXPECT_EQ(host.Audio.Played("sounds/coin.wav") - before, 1u);
    EXPECT_FLOAT_EQ(ScaleOf(Part("Multiple")), 1);
    EXPECT_FLOAT_EQ(ScaleOf(Part("Home")), 1);
}

TEST_F(LevelCompleteTest, TheRewardTriplesTheLevelCoinsIntoTheBalanceOnce) {
    Progress().TotalCoins = 100;
    Finish(3, 10);
    Play(10);
    ASSERT_EQ(Progress().TotalCoins, 110) << "banked at the finish";
    // Taken after the star saves, so the increase below is the reward's alone.
    const std::size_t saves = Saves();
    game::LevelCompleteHandler::TwoXMultiPly.Invoke();
    EXPECT_EQ(TextOf(Part("Coins/CoinText")), "30");
    EXPECT_EQ(level->CoinsEarned, 30);
    EXPECT_EQ(Progress().TotalCoins, 140) << "3 x 10 on top of the 10 banked";
    EXPECT_FALSE(Shown(Part("Multiple")));
    EXPECT_EQ(Saves(), saves + 1);
    EXPECT_EQ(TextOf("Canvas/Hud/CoinsText"), "110") << "the heads-up counter is not updated";
    Play(0.25);
    EXPECT_GT(ScaleOf(Part("Coins/CoinText")), 1.05f) << "the counter swells";
    Play(0.25);
    EXPECT_FLOAT_EQ(ScaleOf(Part("Coins/CoinText")), 1) << "and settles";

    game::LevelCompleteHandler::TwoXMultiPly.Invoke();
    EXPECT_EQ(Progress().TotalCoins, 140) << "once per screen";
    EXPECT_EQ(Saves(), saves + 1);
}

// The reward events are static and can still be invoked when the level's screens are gone. The
// handlers must then leave the balance and the scene alone.
TEST_F(LevelCompleteTest, ARewardArrivingAfterTheLevelWasLeftIsDroppedSafely) {
    Finish(3, 10);
    Play(10);
    ui->OnClickHome();
    // The scene changes on the next frame, not inside the click handler.
    Step();
    ASSERT_EQ(engine.ActiveSceneName(), "MainMenu");
    const int coins = Progress().TotalCoins;
    game::LevelCompleteHandler::TwoXMultiPly.Invoke();
    game::LevelFailHandler::TwoXMultiPly.Invoke();
    game::LevelFailHandler::OnSkipLevel.Invoke();
    game::UIManager::OnTimeReward.Invoke();
    Step();
    EXPECT_EQ(Progress().TotalCoins, coins);
    EXPECT_EQ(engine.ActiveSceneName(), "MainMenu");
    EXPECT_EQ(game::LevelCompleteHandler::Instance.Get(), nullptr);
}

TEST_F(LevelCompleteTest, ButtonsActOnlyOnceTheyArePoppedIn) {
    Finish(1, 0);
    Play(0.5);
    EXPECT_FALSE(engine.ClickButton(Part("Multiple")));
    EXPECT_FALSE(engine.ClickButton(Part("Next")));
    EXPECT_FALSE(manager->forRewardCoinsONComplete);
    EXPECT_EQ(manager->Mission, 0);
    // At 3 s the reward button is in but Next is still waiting; 4 s later Next is in too.
    Play(2.5);
    EXPECT_TRUE(engine.ClickButton(Part("Multiple")));
    EXPECT_TRUE(manager->forRewardCoinsONComplete) << "the reward request is made";
    EXPECT_FALSE(engine.ClickButton(Part("Next")));
    Play(4);
    EXPECT_TRUE(engine.ClickButton(Part("Next")));
    EXPECT_EQ(manager->Mission, 1);
    Step();
    EXPECT_EQ(engine.ActiveSceneName(), "Loading");
}

TEST_F(LevelCompleteTest, TheCollapseShrinksTheScreenAtOnceAndEndsTheNextPulse) {
    Finish(1, 0);
    // Long enough for every button to be in and for Next to be pulsing.
    Play(8);
    Complete()->CloseLevelComplete();
    Play(0.25);
    for (const char* part : {"Restart", "Next", "Home", "Coins", "Panel"}) {
        SCOPED_TRACE(part);
        EXPECT_FLOAT_EQ(ScaleOf(Part(part)), 0.2f);
    }
    Play(1);
    EXPECT_FLOAT_EQ(ScaleOf(Part("Next")), 0.2f) << "no pulse brings it back";
}

}  // namespace
