// The ends of a level as the in-level UI manager runs them: the finish, the last life, the countdown's end
// with its offer, pause, and the buttons that leave the level.
#include <gtest/gtest.h>

#include <string>

#include "gameplay/game_timer.hpp"
#include "gameplay/level_events.hpp"
#include "level_end_fixture.hpp"

namespace {

using level_ui_test::LevelEndTest;

// A prefix without the level number, so counting it catches an unlock of any level.
constexpr const char* kUnlock = "Level Unlock ";

// The level played is number 0. With LevelCompleted at 0 it is the newest, so the finish raises
// that to 1 and stores 1 under "UnlockLevels". With 3 it is a replay, which saves once and unlocks
// nothing.
TEST_F(LevelEndTest, FinishingTheNewestLevelUnlocksTheNextAndSavesTwiceAReplayOnce) {
    struct Case {
        int Completed;  // GameData.LevelCompleted before the finish
        std::size_t Saves;
        int CompletedAfter;
        bool Unlocks;
    };
    for (const Case c : {Case{0, 2, 1, true}, Case{3, 1, 3, false}}) {
        SCOPED_TRACE(c.Completed);
        Load();
        Progress().LevelCompleted = c.Completed;
        StartPlay();
        // Saves are counted from log lines, so those written while loading and starting must go
        // first. No frame runs between the finish and the checks, which keeps the later star saves
        // out of the count.
        host.Log.Clear();
        ui->OnLevelSuccess();
        EXPECT_EQ(Saves(), c.Saves);
        EXPECT_EQ(Progress().LevelCompleted, c.CompletedAfter);
        // GetInt gives 0 for a missing key, so only HasKey tells "never written" from a stored 0.
        EXPECT_EQ(host.Prefs().HasKey("UnlockLevels"), c.Unlocks);
        EXPECT_EQ(host.Prefs().GetInt("UnlockLevels"), c.Unlocks ? 1 : 0);
        EXPECT_EQ(host.Log.Count(kUnlock), c.Unlocks ? 1u : 0u);
        EXPECT_EQ(Logged("Level Unlock 0"), c.Unlocks);
        EXPECT_EQ(host.Log.Count("Level Success Called"), 1u);
    }
}

TEST_F(LevelEndTest, TheFinishBanksTheCoinsAndSwapsThePlayForTheCompleteScreen) {
    Progress().TotalCoins = 40;
    StartPlay();
    // 40 banked plus 7 earned, set by hand because the finish banks coinsAmount as it stands.
    level->coinsAmount = 47;
    level->CoinsEarned = 7;
    // Both must be visible beforehand, or the checks that they are hidden would prove nothing.
    ASSERT_TRUE(Shown("Heroes/Zemko"));
    ASSERT_TRUE(Shown("GameTimer"));
    ui->OnLevelSuccess();
    EXPECT_EQ(Progress().TotalCoins, 47);
    EXPECT_EQ(TextOf("Canvas/Hud/CoinsText"), "47");
    EXPECT_FALSE(Shown("Heroes/Zemko"));
    EXPECT_FALSE(Shown("GameTimer"));
    EXPECT_FALSE(Shown("MainCamera"));
    EXPECT_FALSE(Shown("Levels/Level0/CamRig"));
    EXPECT_FALSE(Controls().Enabled());
    EXPECT_TRUE(Shown("UiCamera"));
    EXPECT_TRUE(Shown("Screens/LevelSuccessPanel"));
    EXPECT_EQ(game::LevelCompleteHandler::Instance.Get(), Complete());
    EXPECT_EQ(TimeScale(), 1);
}

TEST_F(LevelEndTest, ASecondFinishOrAFailureAfterTheFinishChangesNothing) {
    StartPlay();
    ui->OnLevelSuccess();
    Play(5);  // the stars are counted out (and saved) first
    const std::size_t saves = Saves();
    ui->OnLevelSuccess();
    // The failure event arrives with the complete screen up; the 5 s that follow outlast the 3 s
    // delay after which a fail screen would open.
    game::UIManager::OnlevelFailed.Invoke();
    Play(5);
    EXPECT_EQ(Saves(), saves);
    EXPECT_EQ(host.Log.Count("Level Success Called"), 1u);
    EXPECT_FALSE(Shown("Screens/LevelFailPanel"));
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(LevelEndTest, TheLastLifeLostOpensTheFailScreenThreeSecondsLaterWithTheCoinsBanked) {
    StartPlay();
    level->coinsAmount = 5;
    level->CoinsEarned = 5;
    const std::size_t saves = Saves();
    game::UIManager::OnlevelFailed.Invoke();
    EXPECT_FALSE(Controls().Enabled());
    EXPECT_FALSE(Shown("Canvas/Hud/PauseBtn")) << "no pause over a lost level";
    // 2.9 s and then 3.1 s bracket the 3 s delay. The coins stay unbanked until the screen opens,
    // hence the 0 here and the 5 after it.
    Play(2.9);
    EXPECT_FALSE(Shown("Screens/LevelFailPanel"));
    EXPECT_EQ(Progress().TotalCoins, 0);
    Play(0.2);
    EXPECT_TRUE(Shown("Screens/LevelFailPanel"));
    EXPECT_TRUE(Logged("Level Failed Opened Seccessful"));
    EXPECT_EQ(Progress().TotalCoins, 5) << "a lost attempt's coins count too";
    EXPECT_EQ(Saves(), saves) << "a failure is not sent";
    EXPECT_FALSE(Shown("Heroes/Zemko"));
    EXPECT_FALSE(Shown("GameTimer"));
    EXPECT_FALSE(Shown("Levels/Level0/CamRig"));
    EXPECT_TRUE(Shown("UiCamera"));

    game::UIManager::OnlevelFailed.Invoke();
    Play(4);
    EXPECT_EQ(host.Log.Count("Level Failed Opened Seccessful"), 1u) << "one failure per level";
}

class TimeOutTest : public LevelEndTest {
protected:
    // The countdown runs out by itself: one second left.
    void TimeOut() {
        // Play must be on before the countdown is shortened. The wait then ends on the first frame
        // with a time scale of 0, so callers measure their real-time waits from the freeze itself.
        StartPlay();
        At("GameTimer").GetComponent<game::GameTimer>()->finalcountdown = 1;
        ASSERT_TRUE(PlayUntil([&] { return TimeScale() == 0; }, 3));
    }
};

TEST_F(TimeOutTest, TheGameFreezesAndTheOfferShowsAfterOneSecondOfRealTime) {
    TimeOut();
    EXPECT_EQ(TimeScale(), 0);
    // Play keeps advancing real time while the time scale is 0. Scaled time must not move at all,
    // so it is compared exactly at the end.
    const double scaled = engine.GetTime().Time;
    Play(0.9);
    EXPECT_FALSE(Shown("Screens/TimePanel"));
    EXPECT_FALSE(Controls().Enabled());
    Play(0.2);
    EXPECT_TRUE(Shown("Screens/TimePanel"));
    Play(5);
    EXPECT_TRUE(Shown("Screens/TimePanel")) << "the offer waits for the player";
    EXPECT_EQ(engine.GetTime().Time, scaled) << "frozen";
}

TEST_F(TimeOutTest, DecliningOpensTheFailScreenAboutFourSecondsLater) {
    TimeOut();
    // The offer appears 1 s after the freeze, so by now its buttons can be clicked.
    Play(1.5);
    ASSERT_TRUE(engine.ClickButton("Screens/TimePanel/NoThanks"));
    EXPECT_EQ(TimeScale(), 1);
    EXPECT_FALSE(Shown("Screens/TimePanel"));
    EXPECT_FALSE(engine.ClickButton("Screens/TimePanel/NoThanks")) << "gone with its panel";
    // Calls the handler directly, as the button is gone. A second decline must neither restart the
    // delay nor open a second fail screen, which the final log count confirms.
    ui->NoThanks();
    Play(3.9);
    EXPECT_FALSE(Shown("Screens/LevelFailPanel"));
    Play(0.2);
    EXPECT_TRUE(Shown("Screens/LevelFailPanel"));
    Play(5);
    EXPECT_EQ(host.Log.Count("Level Failed Opened Seccessful"), 1u);
}

TEST_F(TimeOutTest, AWatchedVideoGivesHalfTheLevelTimeAndPlayResumes) {
    TimeOut();
    Play(1.5);
    ASSERT_TRUE(engine.ClickButton("Screens/TimePanel/WatchAd"));
    // The click only raises the request and leaves the game frozen; the event invoked below is
    // what grants the time.
    EXPECT_TRUE(manager->forTime);
    EXPECT_EQ(TimeScale(), 0) << "frozen until the video is watched";
    game::UIManager::OnTimeReward.Invoke();
    auto* timer = At("GameTimer").GetComponent<game::GameTimer>();
    EXPECT_EQ(timer->finalcountdown, 60) << "half of the level's 120 s";
    EXPECT_EQ(TextOf("GameTimer/TimerUI"), "60");
    EXPECT_FALSE(Shown("Screens/TimePanel"));
    EXPECT_TRUE(Controls().Enabled());
    EXPECT_TRUE(Shown("Canvas/Hud/PauseBtn"));
    EXPECT_EQ(TimeScale(), 1);
    Play(1.5);
    // 60 - 1.5 leaves 58.5 s, shown as whole seconds. The text also changes from the plain "60"
    // set by the reward to the clock's own format once it ticks.
    EXPECT_EQ(TextOf("GameTimer/TimerUI"), "00:58");
}

TEST_F(TimeOutTest, ATimeRewardWithNoOfferUpGivesNothing) {
    StartPlay();
    auto* timer = At("GameTimer").GetComponent<game::GameTimer>();
    Play(2);
    // No frame runs between this reading and the comparison, so any difference would come from the
    // reward.
    const float left = timer->finalcountdown;
    game::UIManager::OnTimeReward.Invoke();
    EXPECT_EQ(timer->finalcountdown, left);

    // After a declined offer, a late grant must not unfreeze anything behind the fail screen.
    timer->finalcountdown = 1;
    // Waits for the freeze here instead of calling TimeOut, which would go through the level's
    // opening a second time.
    ASSERT_TRUE(PlayUntil([&] { return TimeScale() == 0; }, 3));
    Play(1.5);
    ui->NoThanks();
    // Outlasts the delay of about 4 s between declining and the fail screen.
    Play(5);
    ASSERT_TRUE(Shown("Screens/LevelFailPanel"));
    game::UIManager::OnTimeReward.Invoke();
    EXPECT_FALSE(Controls().Enabled());
    EXPECT_FALSE(Shown("GameTimer"));
}

class PauseTest : public LevelEndTest {};

constexpr const char* kPause = "Screens/PausePanel";
std::string PausePart(const std::string& name) {
    return std::string(kPause) + "/" + name;
}

TEST_F(PauseTest, PauseFreezesAndThePanelOpensOnRealTimeInOnePointThreeSeconds) {
    StartPlay();
    ASSERT_TRUE(engine.ClickButton("Canvas/Hud/PauseBtn"));
    EXPECT_EQ(TimeScale(), 0);
    EXPECT_FALSE(Shown("Canvas/Hud/PauseBtn"));
    EXPECT_FALSE(Controls().Enabled());
    EXPECT_TRUE(Shown(kPause));
    EXPECT_TRUE(Logged("Opening Pause Panel"));
    // The opening is a chain: the panel fills first, and Home, still at 0 here, comes late in it.
    // The next wait brings the total to 1.35 s, just past the end.
    Play(0.35);
    EXPECT_FLOAT_EQ(FillOf(PausePart("Panel")), 1);
    EXPECT_EQ(ScaleOf(PausePart("Home")), 0);
    Play(1.0);
    for (const char* part : {"Label", "Restart", "Option", "Home"}) {
        SCOPED_TRACE(part);
        EXPECT_FLOAT_EQ(ScaleOf(PausePart(part)), 1);
    }
    // The extremes start at opposite ends so that the samples set them. The 40 frames cover 0.625
    // s, enough to see the pulse's smallest and largest size, and it runs although the time scale
    // is 0.
    float low = 1, high = 0;
    for (int i = 0; i < 40; ++i) {
        Step();
        low = std::min(low, ScaleOf(PausePart("Resume")));
        high = std::max(high, ScaleOf(PausePart("Resume")));
    }
    EXPECT_NEAR(low, 0.9f, 0.01f) << "Resume pulses";
    EXPECT_NEAR(high, 1.0f, 0.01f);
    EXPECT_EQ(TimeScale(), 0);
}

TEST_F(PauseTest, ResumeTakesTheWholeClosingChainBeforePlayGoesOn) {
    StartPlay();
    ui->OnClickPause();
    Play(2);
    ASSERT_TRUE(engine.ClickButton(PausePart("Resume")));
    // 1.2 s and then 1.4 s bracket the closing chain. Until it ends the game stays frozen and the
    // controls stay off, so the player cannot move behind a half-closed panel.
    Play(1.2);
    EXPECT_EQ(TimeScale(), 0) << "still closing";
    EXPECT_FALSE(Controls().Enabled());
    EXPECT_TRUE(Shown(kPause));
    Play(0.2);
    EXPECT_EQ(TimeScale(), 1);
    EXPECT_FALSE(Shown(kPause));
    EXPECT_TRUE(Controls().Enabled());
    EXPECT_TRUE(Shown("Canvas/Hud/PauseBtn"));
    // Everything is back at zero size, so a later opening can grow the parts from nothing again.
    for (const char* part : {"Resume", "Restart", "Option", "Home", "Label"}) {
        SCOPED_TRACE(part);
        EXPECT_EQ(ScaleOf(PausePart(part)), 0);
    }
    EXPECT_EQ(FillOf(PausePart("Panel")), 0);
}

TEST_F(PauseTest, ResumeDuringTheOpeningStopsItsLaterSteps) {
    StartPlay();
    ui->OnClickPause();
    Play(0.6);  // Resume popping in: the third step
    ui->OnClickResume();
    // Longer than the whole opening, so a step left running would have shown Home or set Resume
    // pulsing by now.
    Play(3);
    EXPECT_EQ(TimeScale(), 1);
    EXPECT_EQ(ScaleOf(PausePart("Home")), 0) << "the opening never reached it";
    EXPECT_EQ(ScaleOf(PausePart("Resume")), 0) << "no pulse";
    EXPECT_FALSE(Shown(kPause));
}

// Closing the pause gives back the controls only if play had begun. Switching them on regardless
// would let the player move during the cinematic.
TEST_F(PauseTest, APauseBeforePlayBeginsHandsNoControlsOutWhenItCloses) {
    Play(0.75);  // the cinematic plays; the controls are not on yet
    ASSERT_FALSE(Controls().Enabled());
    ui->OnClickPause();
    Play(2);
    ui->OnClickResume();
    Play(2);
    EXPECT_EQ(TimeScale(), 1);
    EXPECT_FALSE(Controls().Enabled());
    EXPECT_TRUE(Shown("Canvas/Hud/PauseBtn"));
    // The same steps StartPlay takes after its first wait: skip the cinematic, then sit out the
    // closing slide and the count-down.
    level->DisActiveCinematic();
    Play(1.75);
    EXPECT_TRUE(Controls().Enabled()) << "the count-down switches them on as ever";
}

TEST_F(PauseTest, ItsButtonsCannotBeTappedBeforeTheyPopIn) {
    StartPlay();
    ui->OnClickPause();
    // Too early for any of the four to have grown, so each click must be refused.
    Play(0.1);
    for (const char* part : {"Resume", "Restart", "Option", "Home"}) {
        SCOPED_TRACE(part);
        EXPECT_FALSE(engine.ClickButton(PausePart(part)));
    }
    // A refused click must also have no effect: Restart or Home would have left the scene, and
    // Option would have shown the settings.
    EXPECT_EQ(engine.ActiveSceneName(), "GameplayTest");
    EXPECT_FALSE(Shown("Screens/SettingsPanel"));
    // 1.6 s in all, past the 1.3 s opening, so Home now takes a click even though the game is
    // frozen.
    Play(1.5);
    EXPECT_EQ(TimeScale(), 0) << "still paused: Resume did not act";
    EXPECT_TRUE(engine.ClickButton(PausePart("Home")));
    Step();
    EXPECT_EQ(engine.ActiveSceneName(), "MainMenu");
}

TEST_F(PauseTest, OptionsOpenTheSettingsSlotOverThePausedGame) {
    StartPlay();
    ui->OnClickPause();
    Play(1.5);
    ASSERT_TRUE(engine.ClickButton(PausePart("Option")));
    EXPECT_TRUE(Shown("Screens/SettingsPanel"));
    EXPECT_EQ(TimeScale(), 0);
}

// Leaving: each way out logs its message(s), unfreezes, plays the close sound and asks for its scene.
TEST_F(LevelEndTest, EachWayOutGoesToItsSceneWithItsMission) {
    struct Case {
        // The handler's name, called through CallOperation, so one table can drive every way out.
        const char* Operation;
        int MissionBefore;
        const char* Scene;
        int MissionAfter;
        std::vector<const char*> Logs;
    };
    // Next raises the mission by one and goes to "Loading", so 6 becomes 7. From 7 there is no
    // further level: the mission stays and the main menu opens. The other ways out leave the
    // mission as it was.
    const Case cases[] = {
        {"OnClickNext", 0, "Loading", 1, {"Next Button Clicked"}},
        {"OnClickNext", 6, "Loading", 7, {"Next Button Clicked"}},
        {"OnClickNext", 7, "MainMenu", 7, {"Next Button Clicked"}},
        {"OnClickRestart", 0, "Loading", 0, {"Restart Cicked"}},
        {"OnClickRetry", 0, "Loading", 0, {"Retryingggggggggg", "Level Fail Close"}},
        {"OnClickHome", 0, "MainMenu", 0, {"Going Homeeeeeeee!!!!!!!!!!", "Home Pressed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Operation) + " from level " + std::to_string(c.MissionBefore));
        // Each pass loads and plays level 0, whatever mission the previous one ended on.
        manager->Mission = 0;
        Load();
        StartPlay();
        // Retry belongs to the fail screen, which needs its 3 s delay to open. The others leave
        // from a pause, where the time scale is 0, so the check for 1 below shows that leaving
        // unfreezes the game.
        if (std::string(c.Operation) == "OnClickRetry") {
            game::UIManager::OnlevelFailed.Invoke();
            Play(3.5);
        } else {
            ui->OnClickPause();
        }
        // Set only now, so that the way out sees this mission while the level already loaded is
        // unaffected.
        manager->Mission = c.MissionBefore;
        host.Log.Clear();
        const std::size_t clicks = host.Audio.Played("sounds/close_button.wav");
        ASSERT_TRUE(ui->CallOperation(c.Operation));
        EXPECT_EQ(TimeScale(), 1);
        EXPECT_EQ(host.Audio.Played("sounds/close_button.wav") - clicks, 1u);
        EXPECT_EQ(manager->Mission, c.MissionAfter);
        for (const char* line : c.Logs) EXPECT_TRUE(Logged(line)) << line;
        // The request is carried out on the next frame, so the checks above still run in the old
        // scene.
        Step();
        EXPECT_EQ(engine.ActiveSceneName(), c.Scene);
        EXPECT_EQ(Errors(), 0u);
        ASSERT_TRUE(engine.LoadSceneNow("GameplayTest"));
        // Leaving destroyed the old scene's handlers, so both pointers must be fetched again. The
        // manager is not fetched here, yet the next pass writes its mission before calling Load,
        // which relies on it outliving the scene change.
        ui = game::UIManager::instance.Get();
        level = game::GameplayHandler::instance.Get();
    }
}

TEST_F(LevelEndTest, TwoTapsOnAWayOutInOneFrameLeaveOnce) {
    StartPlay();
    ui->OnLevelSuccess();
    // No frame runs between the taps, so the first request is still pending when the others
    // arrive. The first one wins: a second Next would make the mission 2, and Home would lead to
    // the main menu.
    ui->OnClickNext();
    ui->OnClickNext();
    ui->OnClickHome();
    EXPECT_EQ(manager->Mission, 1);
    EXPECT_EQ(host.Log.Count("Next Button Clicked"), 1u);
    Step();
    EXPECT_EQ(engine.ActiveSceneName(), "Loading");
}

}  // namespace
