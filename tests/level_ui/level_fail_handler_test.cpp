/*
 * Loses a level on purpose and checks what the fail screen then shows and grants: its timed
 * presentation, the offer to skip, the coin reward and the collapse. LoseWith() brings each test
 * to the moment just after the screen opens, and the waits that follow are measured from there.
 * Rewards are granted by raising the handler's static events directly, so no video has to play.
 * The coins of the attempt are already banked when the screen opens, and the reward comes on top
 * of them.
 */
#include "level_ui/level_fail_handler.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "level_end_fixture.hpp"

namespace {

using level_ui_test::LevelEndTest;

constexpr const char* kPanel = "Screens/LevelFailPanel";
std::string Part(const std::string& name) {
    return std::string(kPanel) + "/" + name;
}

class LevelFailTest : public LevelEndTest {
protected:
    // Whether the last frame drew a label reading `text`.
    bool Drawn(std::string_view text) const {
        // Reads what the last frame drew, so a frame must have run since the change being checked.
        // The label has to match in full.
        const host::DrawList& list = engine.LastDrawList();
        for (const host::TextRun& run : list.Texts) {
            if (list.TextOf(run) == text) return true;
        }
        return false;
    }
    // The last life lost with `coins` picked up; the fail screen opens 3 s later.
    void LoseWith(int coins) {
        StartPlay();
        level->CoinsEarned = coins;
        // coinsAmount includes the saved total, so a test that wants one sets TotalCoins before
        // calling: 10 saved and 7 picked up give 17.
        level->coinsAmount = Progress().TotalCoins + coins;
        game::UIManager::OnlevelFailed.Invoke();
        Play(3.05);
        ASSERT_TRUE(Shown(kPanel));
    }
};

TEST_F(LevelFailTest, ThePresentationFillsCountsAndPopsTheButtons) {
    LoseWith(4);
    EXPECT_EQ(game::LevelFailHandler::Instance.Get(), Fail());
    // Counted from the opening, the background is full at 0.25 s, coins and stars at 0.5 s, the
    // count and reward button at 0.75 s. Home is done only at 4 s, and Retry is past half size at
    // 4.25 s.
    Play(0.25);
    EXPECT_FLOAT_EQ(FillOf(Part("Panel")), 1);
    Play(0.25);
    EXPECT_FLOAT_EQ(ScaleOf(Part("Coins")), 1);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(ScaleOf(Part("EmptyStar" + std::to_string(i))), 1);
    Play(0.25);
    EXPECT_EQ(TextOf(Part("Coins/CoinText")), "4");
    EXPECT_FLOAT_EQ(ScaleOf(Part("Multiple")), 1);
    EXPECT_EQ(ScaleOf(Part("Home")), 0);
    Play(3.25);
    EXPECT_FLOAT_EQ(ScaleOf(Part("Home")), 1);
    Play(0.25);
    EXPECT_GT(ScaleOf(Part("Retry")), 0.5f);
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(LevelFailTest, TheSkipIsOfferedOnlyOnTheNewestUnlockedLevel) {
    // With nothing completed the level played is the newest and can be skipped; with one completed
    // it is a replay, so the button stays at scale 0 and cannot be clicked.
    for (const int completed : {0, 1}) {
        SCOPED_TRACE(completed);
        Load();
        Progress().LevelCompleted = completed;
        LoseWith(0);
        Play(5);
        EXPECT_FLOAT_EQ(ScaleOf(Part("Skip")), completed == 0 ? 1.0f : 0.0f);
        EXPECT_EQ(Drawn("Skip"), completed == 0) << "a label shows only with its button";
        EXPECT_EQ(engine.ClickButton(Part("Skip")), completed == 0);
        EXPECT_EQ(manager->SkipLevel, completed == 0);
        // No video is played here to serve the request, so it is cleared by hand; left set, it
        // would fail the next case, which expects none.
        manager->SkipLevel = false;
    }
}

TEST_F(LevelFailTest, ASkipCountsTheLevelSavesAndGoesOn) {
    struct Case {
        int Mission;
        const char* Scene;
        int MissionAfter;
    };
    for (const Case c : {Case{0, "Loading", 1}, Case{7, "MainMenu", 7}}) {
        SCOPED_TRACE(c.Mission);
        manager->Mission = 0;
        Load();
        Progress().LevelCompleted = 0;
        LoseWith(2);
        Play(5);
        // Set once the screen is up, so that it decides only where the skip leads: from 0 on to
        // mission 1, from 7 to the main menu.
        manager->Mission = c.Mission;
        const std::size_t saves = Saves();
        game::LevelFailHandler::OnSkipLevel.Invoke();
        game::LevelFailHandler::OnSkipLevel.Invoke();
        EXPECT_EQ(Progress().LevelCompleted, 1) << "one level, however often it is granted";
        // Unlike a finish, a skip raises LevelCompleted without writing this key.
        EXPECT_EQ(host.Prefs().HasKey("UnlockLevels"), false);
        EXPECT_EQ(Saves(), saves + 1);
        EXPECT_EQ(manager->Mission, c.MissionAfter);
        Step();
        EXPECT_EQ(engine.ActiveSceneName(), c.Scene);
        ASSERT_TRUE(engine.LoadSceneNow("GameplayTest"));
    }
}

TEST_F(LevelFailTest, TheRewardTriplesTheAttemptsCoinsOnTopOfThoseBanked) {
    Progress().TotalCoins = 10;
    LoseWith(7);
    Play(5);
    ASSERT_EQ(Progress().TotalCoins, 17);
    ASSERT_TRUE(engine.ClickButton(Part("Multiple")));
    EXPECT_TRUE(manager->forRewardCoinsFailed);
    const std::size_t saves = Saves();
    game::LevelFailHandler::TwoXMultiPly.Invoke();
    // Three times the attempt's 7 coins. The 21 are added to the 17 already banked, giving 38, and
    // a second grant adds nothing.
    EXPECT_EQ(TextOf(Part("Coins/CoinText")), "21");
    EXPECT_EQ(Progress().TotalCoins, 38) << "4 x 7 added in all";
    EXPECT_FALSE(Shown(Part("Multiple")));
    EXPECT_EQ(Saves(), saves + 1);
    game::LevelFailHandler::TwoXMultiPly.Invoke();
    EXPECT_EQ(Progress().TotalCoins, 38);
}

TEST_F(LevelFailTest, WithNoCoinsTheCounterShowsZeroAndTheRewardButtonStillPops) {
    LoseWith(0);
    const std::size_t before = host.Audio.Played("sounds/coin.wav");
    Play(1);
    EXPECT_EQ(TextOf(Part("Coins/CoinText")), "0");
    EXPECT_EQ(host.Audio.Played("sounds/coin.wav") - before, 1u);
    EXPECT_FLOAT_EQ(ScaleOf(Part("Multiple")), 1);
    game::LevelFailHandler::TwoXMultiPly.Invoke();
    EXPECT_EQ(Progress().TotalCoins, 0);
}

TEST_F(LevelFailTest, TheCollapseShrinksTheScreenAndStopsThePresentation) {
    LoseWith(3);
    Play(0.3);
    Fail()->CloseLevelFail();
    EXPECT_TRUE(Logged("Level Fail Close"));
    // Longer than the rest of the presentation, so a step still running would have popped Retry or
    // Home back to full size.
    Play(5);
    for (const char* part : {"Retry", "Home", "Coins", "Panel"}) {
        SCOPED_TRACE(part);
        EXPECT_FLOAT_EQ(ScaleOf(Part(part)), 0.2f);
    }
}

}  // namespace
