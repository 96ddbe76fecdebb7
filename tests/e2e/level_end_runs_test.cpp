// Whole runs of the test level to its end, from scripted tracks: the finish with 3, 2 and 1 lives, the
// last life lost, the countdown running out with its offer, pause; each leaves the level by one of its
// ways out. The runs play in a content folder that adds the two scenes a level leaves for ("Loading" and
// "MainMenu", empty), so that leaving shows as the scene the run ends in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runner/headless_run.hpp"
#include "support/engine_fixture.hpp"
#include "support/transcript.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::ExpectInOrder;

// Counts matches anywhere in the text, not whole lines, so a caller passes enough of a line to
// tell it from similar ones. The search resumes one character past each match.
std::size_t Count(const std::string& text, const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

// The progress record printed at the end of the run.
std::string Progress(const std::string& text) {
    // The marker is 17 characters long with its newline, which is the step to `begin` below; the
    // two must change together.
    const std::size_t at = text.find("--- progress ---\n");
    // With no record in the transcript the result is empty, so a caller's search in it fails as an
    // ordinary expectation.
    if (at == std::string::npos) return {};
    const std::size_t begin = at + 17;
    // If the record is the last thing in the text with no newline after it, the count becomes huge
    // and substr cuts it at the end of the text.
    return text.substr(begin, text.find('\n', begin) - begin);
}

// A save of the record: the cloud save logs the document it keeps.
std::string Save(int completed, int coins) {
    // The closing comma ends the number: Save(1, 1) looks for "TotalCoins":1, and so cannot match
    // a balance of 12. The rest of the record is left open.
    return "Info: {\"LevelCompleted\":" + std::to_string(completed) +
           ",\"TotalCoins\":" + std::to_string(coins) + ",";
}

// Builds the content folder before each test and plays one track in it. The tests then read the
// transcript in two ways: ordered lists for the course of events, and counts or searches for what
// must happen an exact number of times or not at all.
class LevelEndRun : public testing::Test {
protected:
    void SetUp() override {
        // The game's statics outlive a run within the process, so they are reset on both sides of
        // each test; otherwise a run would start with what an earlier one left behind.
        testing_support::ResetGameStatics();
        const fs::path game = GAME_CONTENT_DIR;
        // Everything at the top of the game's content is linked except "scenes", which has to be a
        // real directory here to take scenes of its own. The links keep the path as given, so
        // GAME_CONTENT_DIR must be absolute for them to resolve from another folder.
        for (const auto& entry : fs::directory_iterator(game)) {
            if (entry.path().filename() != "scenes")
                fs::create_symlink(entry.path(), content_.Dir() / entry.path().filename());
        }
        // Must come before the links below, since create_symlink throws when the parent directory
        // is not there.
        fs::create_directories(content_.Dir() / "scenes");
        for (const auto& scene : fs::directory_iterator(game / "scenes"))
            fs::create_symlink(scene.path(), content_.Dir() / "scenes" / scene.path().filename());
        // Each of the two holds one object with nothing but a name, so nothing in it loads a
        // further scene and the run stays where the level's exit led. With the real "Loading" the
        // run would go on into the next level.
        content_.Scene("Loading", R"({"objects": [{"name": "LoadingScreen"}]})");
        content_.Scene("MainMenu", R"({"objects": [{"name": "MainMenuScreen"}]})");
    }
    void TearDown() override { testing_support::ResetGameStatics(); }

    // Starts straight in the test level, with no splash or menu before it. `prefs` is what the
    // device holds beforehand: left empty, the record starts from nothing, with 0 coins and no
    // level completed. `seconds` has to cover the whole track, or the later expected lines never
    // come.
    std::string Play(const std::string& track, double seconds,
                     std::vector<std::pair<std::string, std::string>> prefs = {},
                     host::ScreenSize screen = {1920, 1080}) {
        runner::RunOptions options;
        options.Prefs = std::move(prefs);
        options.Screen = screen;
        // The content is the folder built in SetUp, while the track is read by its path in the
        // game's own folder.
        options.ContentDir = content_.Dir();
        options.Scene = "GameplayTest";
        options.Seconds = seconds;
        options.TrackFile = std::string(GAME_CONTENT_DIR) + "/tracks/" + track;
        options.Errors = nullptr;
        return testing_support::RunTranscript(options);
    }

private:
    // GoogleTest makes a new fixture object for each test, so each has its own folder, and as a
    // member it lasts through the run that reads it.
    testing_support::TempContent content_;
};

// The first finish of level 0 saves twice: the 3 coins picked up are banked while LevelCompleted
// is still 0, then the unlock raises it to 1. The video then adds 3 x 3 = 9 on top of the banked
// 3, so the balance ends at 12 while the panel shows 9.
TEST_F(LevelEndRun, FinishingWithThreeLivesLightsThreeStarsAndAWatchedVideoTriplesTheCoins) {
    const std::string text = Play("level_end_three_lives.json", 40);
    SCOPED_TRACE("--- transcript ---\n" + text);
    ExpectInOrder(text, {
                            "Audio: play \"sounds/level_success.wav\"",
                            "Info: Level Success Called",
                            Save(0, 3),  // banked
                            "Info: Level Unlock 0",
                            Save(1, 3),  // unlocked
                            "Inspect: Screens/LevelSuccessPanel: active",
                            "Inspect: Heroes/Zemko: inactive",
                            "Inspect: UiCamera: active",
                            // Next is not popped in yet: the tap does nothing.
                            "Track: click \"Screens/LevelSuccessPanel/Next\"",
                            "Warning: Cannot click the button at \"Screens/LevelSuccessPanel/Next\"",
                            "Audio: play \"sounds/generic_button.wav\"",
                            "Audio: play \"sounds/generic_button.wav\"",
                            "Audio: play \"sounds/generic_button.wav\"",
                            "Inspect: Screens/LevelSuccessPanel/StarGlow0: active",
                            "Inspect: Screens/LevelSuccessPanel/StarGlow1: active",
                            "Inspect: Screens/LevelSuccessPanel/StarGlow2: active",
                            "Inspect: Screens/LevelSuccessPanel/Coins/CoinText [Text]: Value \"3\"",
                            // The end of the presentation: the big banner, and an interstitial under CompAd.
                            "Info:  big Banner Show Hona Chahia",
                            "Info: Showing unity Ad",
                            "Track: click \"Screens/LevelSuccessPanel/Multiple\"",
                            "Info: Watching Ad",
                            "Ads: watched rewarded \"Rewarded_Android\"",
                            "Audio: play \"sounds/reward.wav\"",
                            "Audio: play \"sounds/reward_collected.wav\"",
                            Save(1, 12),  // 3 banked + 3 x 3
                            "Inspect: Screens/LevelSuccessPanel/Coins/CoinText [Text]: Value \"9\"",
                            "Inspect: Screens/LevelSuccessPanel/Multiple: inactive",
                            "Track: click \"Screens/LevelSuccessPanel/Next\"",
                            "Info: Next Button Clicked",
                            "Audio: play \"sounds/close_button.wav\"",
                            "Info: Banner Destroyed",
                            "Info: Banner Big Destroyed",
                            "scene \"Loading\"",
                        });
    // The ordered list passes even when a line comes more often than listed, so the events that
    // must not repeat are counted as well.
    EXPECT_EQ(Count(text, "Info: Level Success Called"), 1u);
    // As many button sounds as stars lit: 3 here, 2 and 1 in the next two tests. A stray sound
    // from the early tap on Next would show up here.
    EXPECT_EQ(Count(text, "Audio: play \"sounds/generic_button.wav\""), 3u);
    EXPECT_EQ(Count(text, "Info: Watching Ad"), 1u);
    const std::string progress = Progress(text);
    // LevelCompleted went from 0 to 1 by finishing level 0, so it is also the index of the level
    // now open.
    EXPECT_NE(progress.find("\"LevelCompleted\":1,\"TotalCoins\":12,"), std::string::npos) << progress;
    // The first entry of ModeStars, its first level, and that level's three star flags.
    EXPECT_NE(progress.find("\"ModeStars\":[{\"Stars\":[{\"Stars\":[1,1,1]}"), std::string::npos) << progress;
    // The unlock is also written as a preference of its own, apart from the record; the replay and
    // the skip below must leave it unwritten.
    EXPECT_NE(text.find("UnlockLevels = 1"), std::string::npos);
    // Only errors are ruled out: the early tap on Next is expected to log a warning.
    EXPECT_EQ(text.find("Error:"), std::string::npos);
}

// One death before the finish leaves two lives, and so two stars. The video is made to fail, which
// must leave the balance, the shown count and the button as they were; Restart then leaves through
// "Loading", as Next does.
TEST_F(LevelEndRun, FinishingWithTwoLivesLightsTwoStarsAFailedVideoGrantsNothingAndRestartReplays) {
    const std::string text = Play("level_end_two_lives.json", 32);
    SCOPED_TRACE("--- transcript ---\n" + text);
    ExpectInOrder(text,
                  {
                      "Audio: play \"sounds/die.wav\"",
                      "Audio: play \"sounds/level_success.wav\"",
                      "Info: Level Success Called",
                      Save(0, 1),
                      "Info: Level Unlock 0",
                      Save(1, 1),
                      "Inspect: Screens/LevelSuccessPanel/StarGlow0: active",
                      "Inspect: Screens/LevelSuccessPanel/StarGlow1: active",
                      "Inspect: Screens/LevelSuccessPanel/StarGlow2: inactive",
                      "Inspect: Screens/LevelSuccessPanel/Coins/CoinText [Text]: Value \"1\"",
                      // A reward video that fails to show grants nothing: the button and the count stay.
                      "Track: click \"Screens/LevelSuccessPanel/Multiple\"",
                      "Info: Watching Ad",
                      "Warning: Unity Ads Init Failed Rewarded_Android: INTERNAL_ERROR-test failure ",
                      "Inspect: Screens/LevelSuccessPanel/Multiple: active",
                      "Inspect: Screens/LevelSuccessPanel/Coins/CoinText [Text]: Value \"1\"",
                      "Track: click \"Screens/LevelSuccessPanel/Restart\"",
                      "Info: Restart Cicked",
                      "Audio: play \"sounds/close_button.wav\"",
                      "Info: Banner Big Destroyed",  // never paused here: both banners go
                      "Info: Banner Destroyed",
                      "scene \"Loading\"",
                  });
    EXPECT_EQ(Count(text, "Audio: play \"sounds/generic_button.wav\""), 2u);
    // The flags fill from the left: two lives give [1,1,0].
    EXPECT_NE(Progress(text).find("\"ModeStars\":[{\"Stars\":[{\"Stars\":[1,1,0]}"), std::string::npos);
    // Still the 1 coin banked at the finish; a granted reward would have made it 1 + 3 x 1 = 4.
    EXPECT_NE(Progress(text).find("\"TotalCoins\":1,"), std::string::npos);
    // The reward sound belongs to a granted reward, so a failed video must not play it.
    EXPECT_EQ(Count(text, "Audio: play \"sounds/reward.wav\""), 0u);
    EXPECT_EQ(text.find("Error:"), std::string::npos);
}

// Home differs from Next and Restart in two ways: it goes directly to "MainMenu" without
// "Loading", and it takes down the big banner alone.
TEST_F(LevelEndRun, FinishingWithOneLifeLightsOneStarAndHomeGoesToTheMainMenu) {
    const std::string text = Play("level_end_one_life.json", 42);
    SCOPED_TRACE("--- transcript ---\n" + text);
    // The panel shows the coins of this run and the HUD the whole balance. Both read 6 because the
    // record started at 0; with coins from before they would differ.
    ExpectInOrder(text, {
                            "Audio: play \"sounds/level_success.wav\"",
                            "Info: Level Success Called",
                            Save(0, 6),
                            "Info: Level Unlock 0",
                            Save(1, 6),
                            "Inspect: Screens/LevelSuccessPanel/StarGlow0: active",
                            "Inspect: Screens/LevelSuccessPanel/StarGlow1: inactive",
                            "Inspect: Screens/LevelSuccessPanel/Coins/CoinText [Text]: Value \"6\"",
                            "Inspect: Canvas/Hud/CoinsText [Text]: Value \"6\"",
                            "Info:  big Banner Show Hona Chahia",
                            "Track: click \"Screens/LevelSuccessPanel/Home\"",
                            "Info: Going Homeeeeeeee!!!!!!!!!!",
                            "Info: Home Pressed",
                            "Audio: play \"sounds/close_button.wav\"",
                            "Info: Banner Big Destroyed",
                            "scene \"MainMenu\"",
                        });
    EXPECT_EQ(Count(text, "Audio: play \"sounds/generic_button.wav\""), 1u);
    // "Info: Banner Destroyed" is not part of "Info: Banner Big Destroyed", so the big banner's
    // line does not add to this count.
    EXPECT_EQ(Count(text, "Info: Banner Destroyed"), 0u) << "Home leaves the small banner";
    EXPECT_NE(Progress(text).find("\"ModeStars\":[{\"Stars\":[{\"Stars\":[1,0,0]}"), std::string::npos);
    EXPECT_EQ(text.find("Error:"), std::string::npos);
}

// The record starts at LevelCompleted 3, beyond the level being played, so finishing it banks the
// coins and leaves the rest of the progress alone. The track takes no way out, hence the end in
// "GameplayTest".
TEST_F(LevelEndRun, AReplayOfACompletedLevelSavesOnceAndUnlocksNothing) {
    // Levels 0 to 3 were completed on this device before, level 0 with all its stars.
    const std::string text =
        Play("level_end_replay.json", 32,
             {{"GameData", R"({"LevelCompleted":3,"ModeStars":[{"Stars":[{"Stars":[1,1,1]}]}]})"}});
    SCOPED_TRACE("--- transcript ---\n" + text);
    ExpectInOrder(text, {"Info: Level Success Called", Save(3, 6), "scene \"GameplayTest\""});
    // Cut at the finish so that a save made earlier in the run is not counted. The line has to be
    // there: substr throws when find returned npos, which fails the test at this point.
    const std::string afterFinish = text.substr(text.find("Info: Level Success Called"));
    // Matches a save with any values. A first finish makes two, one for the coins and one for the
    // unlock; here the second must be missing.
    EXPECT_EQ(Count(afterFinish, "Info: {\"LevelCompleted\":"), 1u) << "one save on a replay";
    EXPECT_EQ(Count(text, "Level Unlock"), 0u);
    EXPECT_EQ(text.find("UnlockLevels = "), std::string::npos);
    EXPECT_EQ(text.find("Error:"), std::string::npos);
}

// Two deaths play the ordinary sound and the third, the last of three lives, plays the final one.
// The screen waits for 3 s of game time: at 60 frames a second that is 180 frames, from 1826 to
// 2006. The exact frame numbers hold as long as the track and the hero's movement stay the same,
// so a change to either moves them.
TEST_F(LevelEndRun, TheLastLifeLostOpensTheFailScreenThreeSecondsLaterAndRetryReplays) {
    const std::string text = Play("level_end_last_life.json", 42);
    SCOPED_TRACE("--- transcript ---\n" + text);
    // "Canvas (disabled)" belongs to the inspection of PlayerControls: the object stays active and
    // its canvas is switched off, so the check needs both lines.
    ExpectInOrder(
        text,
        {
            "Audio: play \"sounds/die.wav\"",
            "Audio: play \"sounds/die.wav\"",
            "[frame 1826 | t=30.433 | real=30.433] Audio: play \"sounds/final_death.wav\"",
            "Inspect: PlayerControls: active",
            "Canvas (disabled)",
            "Inspect: Canvas/Hud/PauseBtn: inactive",
            "Inspect: Screens/LevelFailPanel: inactive",
            "[frame 2006 | t=33.433 | real=33.433] Info: Level Failed Opened Seccessful",
            "Inspect: Screens/LevelFailPanel/Coins/CoinText [Text]: Value \"3\"",
            "Track: click \"Screens/LevelFailPanel/Multiple\"",
            "Info: Watching Ad",
            // The presentation's end comes while the video shows: the interstitial cannot be shown over it.
            "Info:  big Banner Show Hona Chahia",
            "Ads: watched rewarded \"Rewarded_Android\"",
            "Audio: play \"sounds/reward.wav\"",
            Save(0, 12),  // the 3 banked at the failure, then 3 x 3
            "Inspect: Screens/LevelFailPanel/Coins/CoinText [Text]: Value \"9\"",
            "Inspect: Screens/LevelFailPanel/Multiple: inactive",
            "Inspect: Screens/LevelFailPanel/Skip: active",
            "Track: click \"Screens/LevelFailPanel/Retry\"",
            "Info: Retryingggggggggg",
            "Info: Level Fail Close",
            "Audio: play \"sounds/close_button.wav\"",
            "Info: Banner Big Destroyed",
            "Info: Banner Destroyed",
            "scene \"Loading\"",
        });
    EXPECT_EQ(Count(text, "Info: Level Failed Opened Seccessful"), 1u);
    // A failure banks its coins but must not pass through the success path, which would unlock the
    // next level.
    EXPECT_EQ(Count(text, "Info: Level Success Called"), 0u);
    EXPECT_EQ(text.find("Error:"), std::string::npos);
}

// Plays the same track as the test before; the stored LevelCompleted of 3 is the one difference,
// so it alone accounts for the missing Skip.
TEST_F(LevelEndRun, FailingALevelCompletedBeforeOffersNoSkip) {
    const std::string text = Play("level_end_last_life.json", 42, {{"GameData", R"({"LevelCompleted":3})"}});
    SCOPED_TRACE("--- transcript ---\n" + text);
    // The rect follows from the 1920 x 1080 screen: its centre is (960, 540), the button sits 300
    // right and 300 below, giving (1260, 840), and scale 0 makes the width and height 0. The
    // object still reads as active, so "active" by itself would not prove that Skip is offered.
    ExpectInOrder(text, {
                            "Info: Level Failed Opened Seccessful",
                            "Inspect: Screens/LevelFailPanel/Retry: active",
                            // Laid out at scale 0 and never popped in: no area to tap.
                            "Inspect: Screens/LevelFailPanel/Skip: active, position (300.00, -300.00, 0.00), "
                            "local (300.00, -300.00, "
                            "0.00), rotation (0.0, 0.0, 0.0), screen rect (1260.0, 840.0, 0.0, 0.0)",
                        });
}

// The three-lives track again on a 2400 x 1080 screen; the empty preferences are passed only to
// reach the screen argument.
TEST_F(LevelEndRun, TheScreensAreLaidOutForAWidePhone) {
    const std::string text = Play("level_end_three_lives.json", 40, {}, {2400, 1080});
    SCOPED_TRACE("--- transcript ---\n" + text);
    // The star's rect is 150 wide from 1125, so its middle is at 1200, half of 2400. Its middle in
    // height is 225 + 75 = 300, which is 240 above the centre at 540. The taps that follow show
    // that the buttons can still be hit at their new places.
    ExpectInOrder(text,
                  {
                      "Info: Level Success Called",
                      // Centred on the wider screen, at the same size.
                      "Inspect: Screens/LevelSuccessPanel/StarGlow1: active, position (0.00, 240.00, 0.00), "
                      "local (0.00, "
                      "240.00, 0.00), rotation (0.0, 0.0, 0.0), screen rect (1125.0, 225.0, 150.0, 150.0)",
                      "Track: click \"Screens/LevelSuccessPanel/Multiple\"",
                      "Info: Watching Ad",
                      "Track: click \"Screens/LevelSuccessPanel/Next\"",
                      "Info: Next Button Clicked",
                      "scene \"Loading\"",
                  });
    // Each tap found its button. The early tap on Next logs a different warning, "Cannot click the
    // button", so it does not trip this check.
    EXPECT_EQ(text.find("Warning: No active button"), std::string::npos);
}

// The reward of this video is the level, not coins: LevelCompleted goes from 0 to 1 while the
// balance stays at the 3 banked at the failure. The way out is then the same as for Next on the
// success screen.
TEST_F(LevelEndRun, TheSkipOfTheNewestLevelCountsItAndGoesToTheNext) {
    const std::string text = Play("level_end_skip.json", 48);
    SCOPED_TRACE("--- transcript ---\n" + text);
    ExpectInOrder(text,
                  {
                      "Info: Level Failed Opened Seccessful",
                      "Track: click \"Screens/LevelFailPanel/Skip\"",
                      "Info: Watching Ad",
                      "Track: click \"Screens/LevelFailPanel/Skip\"",  // a second tap while the video shows
                      "Ads: watched rewarded \"Rewarded_Android\"",
                      Save(1, 3),  // the skip's own save
                      "Info: Next Button Clicked",
                      "scene \"Loading\"",
                  });
    EXPECT_EQ(text.find("UnlockLevels = "), std::string::npos) << "a skip writes no unlock preference";
    EXPECT_EQ(text.find("Error:"), std::string::npos);
}

// Two clocks matter here: `t` is game time, which stops while the offer is up, and `real` goes on.
// The offer is answered in three ways: watched to the end, which gives time; skipped, which
// changes nothing; declined, which leads to the fail screen.
TEST_F(LevelEndRun, TheCountdownsEndFreezesTheGameAndOffersMoreTime) {
    const std::string text = Play("level_end_time_out.json", 210);
    SCOPED_TRACE("--- transcript ---\n" + text);
    // Frame 7469 at 60 a second is t=124.483. The panel is still inactive 0.1 s of real time later
    // and active after 1.2 s, which brackets its 1 s delay. By the second time-out `real` is 7 s
    // ahead of `t` (192.483 against 185.467): that is how long the first offer held the game. The
    // fail screen at 203.983 comes 4 s after the decline, and the inspection 0.1 s earlier shows
    // that it does not open too soon.
    ExpectInOrder(text,
                  {
                      "Inspect: GameTimer/TimerUI [Text]: Value \"00:00\"",
                      "[frame 7469 | t=124.483 | real=124.483] Info: Level Failed///////////////",
                      // Frozen: scaled time stands still; the offer shows after 1 s of real time.
                      "t=124.483 | real=124.583] Inspect: Screens/TimePanel: inactive",
                      "Inspect: Canvas/Hud/PauseBtn: inactive",
                      "Track: click \"Screens/TimePanel/WatchAd\"",
                      "Warning: No active button at \"Screens/TimePanel/WatchAd\"",
                      "t=124.483 | real=125.683] Inspect: Screens/TimePanel: active",
                      "Track: click \"Screens/TimePanel/WatchAd\"",
                      "Info: Watching Ad",
                      "t=124.483 | real=127.983] Inspect: Screens/TimePanel: active",
                      "Ads: watched rewarded \"Rewarded_Android\"",
                      "Inspect: Screens/TimePanel: inactive",
                      "Inspect: GameTimer/TimerUI [Text]: Value \"00:59\"",  // 60 s given, one tick since
                      "Inspect: Canvas/Hud/PauseBtn: active",
                      "Inspect: GameTimer/TimerUI [Text]: Value \"00:58\"",
                      // Half the level's time later the offer comes again; a skipped video leaves it up.
                      "t=185.467 | real=192.483] Info: Level Failed///////////////",
                      "Track: click \"Screens/TimePanel/WatchAd\"",
                      "Ads: left rewarded \"Rewarded_Android\"",
                      "real=198.983] Inspect: Screens/TimePanel: active",
                      "Track: click \"Screens/TimePanel/NoThanks\"",
                      "Track: click \"Screens/TimePanel/NoThanks\"",
                      "Warning: No active button at \"Screens/TimePanel/NoThanks\"",
                      "real=203.883] Inspect: Screens/LevelFailPanel: inactive",
                      "real=203.983] Info: Level Failed Opened Seccessful",  // 1 s real and 3 s scaled after
                                                                             // the decline
                      "real=204.183] Inspect: Screens/LevelFailPanel: active",
                  });
    EXPECT_EQ(Count(text, "Info: Level Failed Opened Seccessful"), 1u);
    // Once for each time the countdown ran out. The slashes are needed in the search: "Info: Level
    // Failed" alone would also match the line of the fail screen opening.
    EXPECT_EQ(Count(text, "Info: Level Failed///////////////"), 2u);
    EXPECT_EQ(text.find("Error:"), std::string::npos);
}

// With no video loaded, the tap on WatchAd gives neither time nor a way on, so declining is the
// only way out of the frozen level. It must still work after the failed attempt.
TEST_F(LevelEndRun, WithNoRewardedVideoToShowTheOfferStaysUntilDeclined) {
    const std::string text = Play("level_end_time_out_no_fill.json", 140);
    SCOPED_TRACE("--- transcript ---\n" + text);
    // At real=131.983 `t` is still 124.483: the game has been held for 7.5 s and the failed video
    // did not release it. The timer at 00:00 and the disabled controls show that nothing was
    // granted. The fail screen then opens 4 s after the decline, as in the test above.
    ExpectInOrder(text, {
                            "Ads: placement \"Rewarded_Android\" failed to load: NO_FILL",
                            "Info: Level Failed///////////////",
                            "Track: click \"Screens/TimePanel/WatchAd\"",
                            "Info: Watching Ad",
                            "Warning: Unity Ads Init Failed Rewarded_Android: NOT_READY",
                            "t=124.483 | real=131.983] Inspect: Screens/TimePanel: active",  // still frozen
                            "Inspect: GameTimer/TimerUI [Text]: Value \"00:00\"",
                            "Canvas (disabled)",
                            "Track: click \"Screens/TimePanel/NoThanks\"",
                            "real=136.983] Info: Level Failed Opened Seccessful",
                            "Inspect: Screens/LevelFailPanel: active",
                        });
    // A video that does not load or show is logged as a warning at most, never as an error.
    EXPECT_EQ(text.find("Error:"), std::string::npos);
}

// Pauses twice in one run: the first pause is left by Resume after a visit to the settings, the
// second by Restart. The panels have to open and close on real time, since game time stands still
// behind them.
TEST_F(LevelEndRun, PauseOpensOnRealTimeWithItsAdsAndResumeGivesPlayBack) {
    const std::string text = Play("level_end_pause.json", 17);
    SCOPED_TRACE("--- transcript ---\n" + text);
    // The tap comes at 4.983 on both clocks, so real=6.283 with `t` unchanged is the 1.3 s of
    // opening. On Resume the panel is still up at real=12.683 with `t` at 4.983; 0.2 s later `t`
    // has moved by only 0.1 s, so the game started again about halfway between, when the panel had
    // closed.
    ExpectInOrder(text,
                  {
                      "Track: click \"Canvas/Hud/PauseBtn\"",
                      "Audio: play \"sounds/close_button.wav\"",
                      "Info: Opening Pause Panel",
                      "Warning: No active button at \"Canvas/Hud/PauseBtn\"",  // a second tap finds it gone
                      "Inspect: PlayerControls: active",
                      "Canvas (disabled)",
                      "Inspect: Screens/PausePanel: active",
                      // Fully open 1.3 s of real time after the tap, the game frozen: the interstitial
                      // (PauseAd) and the big banner.
                      "t=4.983 | real=6.283] Ads: show interstitial \"Interstitial_Android\"",
                      "t=4.983 | real=6.283] Info:  big Banner Show Hona Chahia",
                      "Inspect: Heroes/Zemko: active, position (0.00, 0.08, 0.00)",
                      "Track: click \"Screens/PausePanel/Option\"",
                      "Inspect: Screens/SettingsPanel: active",
                      "Track: click \"Screens/SettingsPanel/Back\"",  // the settings close over the pause
                      "Track: click \"Screens/PausePanel/Resume\"",
                      "Info: Banner Big Destroyed",
                      "t=4.983 | real=12.683] Inspect: Screens/PausePanel: active",
                      "t=5.083 | real=12.883] Inspect: Screens/PausePanel: inactive",
                      "Inspect: Canvas/Hud/PauseBtn: active",
                      "Track: click \"Canvas/Hud/PauseBtn\"",
                      "Info: Opening Pause Panel",
                      "Info:  big Banner Show Hona Chahia",
                      "Track: click \"Screens/PausePanel/Restart\"",
                      "Info: Restart Cicked",
                      "scene \"Loading\"",
                  });
    // Paused in this scene: Restart leaves the banners as they are.
    const std::size_t restart = text.find("Info: Restart Cicked");
    // Searched from the Restart line on, because Resume took the big banner down earlier in the
    // same run. If that line were missing this search would find nothing and pass, but the ordered
    // list above already requires it. Restart without a pause, in the two-lives test, takes both
    // banners down.
    EXPECT_EQ(text.find("Banner Destroyed", restart), std::string::npos);
    EXPECT_EQ(text.find("Banner Big Destroyed", restart), std::string::npos);
    EXPECT_EQ(text.find("Error:"), std::string::npos);
}

}  // namespace
