// The level selection: locks, video button and stars from the record, the rewarded unlock refreshed in
// place, a level chosen through "Loading", Back, and what a bad button or a double tap does.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level_selection_scenes.hpp"
#include "platform/common/simulated_ads.hpp"

namespace {

using front_end_test::SelectionScenes;

// Both texts are matched as substrings of the ad journal, which keeps growing through a test, so
// the tests compare counts taken before and after a step.
constexpr const char* kSecondNetworkShown = "show interstitial \"Interstitial_Android\"";
constexpr const char* kBannerGone = "banner \"test-banner\" destroyed";

// Levels are numbered from 0, so the eight buttons are Level0 to Level7, and LockOf(3) gives
// "Canvas/Levels/Level3/Lock".
std::string LevelPath(int k) {
    return "Canvas/Levels/Level" + std::to_string(k);
}
std::string LockOf(int k) {
    return LevelPath(k) + "/Lock";
}
std::string VideoOf(int k) {
    return LevelPath(k) + "/Video";
}
std::string StarOf(int k, int j) {
    return LevelPath(k) + "/Stars/Star" + std::to_string(j);
}

class LevelSelectionTest : public SelectionScenes {
protected:
    // Dereferences the current handler, so call it while the level selection is loaded.
    game::LevelHandler& Screen() { return *game::LevelHandler::instance.Get(); }
    // Each load starts from what the test put into the record, as a first visit would.
    void Open(double seconds = 1.5) {
        // A test that opens the screen more than once may have stored a record in an earlier pass;
        // it is removed before the load so that it cannot compete with the values just set.
        host.Prefs().DeleteKey("GameData");
        Load("LevelSelection");
        Play(seconds);
    }
    // "o" for an open level, "x" for a locked one, "v" where the video button shows: one per level.
    std::string Locks() {
        // With LevelCompleted 2 the result is "ooovxxxx": levels 0 to 2 open, the video on 3, the
        // rest locked. An open level that still shows its video gives "?", which no expected
        // string contains, so the comparison fails. Each lock is also checked against its button,
        // which must be interactable exactly when unlocked.
        std::string out;
        for (int k = 0; k < 8; ++k) {
            const bool locked = Shown(LockOf(k));
            EXPECT_EQ(Interactable(LevelPath(k)), !locked) << "level " << k;
            out += locked ? (Shown(VideoOf(k)) ? "v" : "x") : (Shown(VideoOf(k)) ? "?" : "o");
        }
        return out;
    }
    // Refers straight into the record, for mode 0. A change made after the load stays unseen until
    // the screen refreshes its stars.
    std::vector<int>& Flags(int level) {
        return Progress().ModeStars[0].Stars[static_cast<std::size_t>(level)].Stars;
    }
};

TEST_F(LevelSelectionTest, LocksAndTheVideoButtonFollowLevelCompleted) {
    struct Case {
        int Completed;
        const char* Locks;
    };
    // Level k is open when k is at most LevelCompleted, and the video sits on the next one. From 7
    // up all eight are open and no video is left. The largest int is included because adding one
    // to it to find the next level would overflow.
    const Case cases[] = {
        {0, "ovxxxxxx"}, {2, "ooovxxxx"},          {6, "ooooooov"},  {7, "oooooooo"},
        {9, "oooooooo"}, {2147483647, "oooooooo"}, {-3, "ovxxxxxx"},  // a damaged save: level 0 stays open,
                                                                      // and the record says so
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("LevelCompleted " + std::to_string(c.Completed));
        Progress().LevelCompleted = c.Completed;
        host.Prefs().DeleteKey("GameData");
        Load("LevelSelection");
        Step();  // the first frame: in place before the panel has opened
        EXPECT_TRUE(Shown("Canvas/TransPanel"));
        EXPECT_EQ(Locks(), c.Locks);
        // Just the lower end is clamped: -3 becomes 0 in both the screen and the record, while 9
        // stays 9.
        EXPECT_EQ(Screen().CurrentHurdleLevel, std::max(c.Completed, 0));
        EXPECT_EQ(Progress().LevelCompleted, std::max(c.Completed, 0));
    }
}

TEST_F(LevelSelectionTest, TheOpeningShowsThePanelThenTheHeaderThenTheDecorationAndBack) {
    // A stopped clock stands for a scene left while paused; the screen must set the scale back to
    // 1 itself, or its opening could not advance in game time.
    engine.SetTimeScale(0);
    const std::size_t slides = Played(kTransition);
    Load("LevelSelection");
    EXPECT_EQ(Logged("aaaaaaaaaaa"), 1u);
    EXPECT_EQ(Played(kTransition) - slides, 1u);
    Step();
    EXPECT_EQ(engine.GetTime().TimeScale, 1);
    auto* animator = At("Canvas/Fg").GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_TRUE(PlayUntil([&] { return !Shown("Canvas/TransPanel"); }, 1));
    // The tolerance is three frames, about 0.047 s, for the frames spent on starting and on
    // polling.
    EXPECT_NEAR(engine.GetTime().Time, kPanel, 3 * kFrame);
    EXPECT_EQ(FillOf("Canvas/Header"), 0);
    EXPECT_FALSE(animator->Enabled());
    // The animator being enabled marks the end of the header's fill. At that moment Back must
    // still be growing, and 0.3 s later it has its full size.
    ASSERT_TRUE(PlayUntil([&] { return animator->Enabled(); }, 1));
    EXPECT_EQ(FillOf("Canvas/Header"), 1);
    EXPECT_LT(ScaleOf("Canvas/Back"), 1);
    Play(0.3);
    EXPECT_EQ(ScaleOf("Canvas/Back"), 1);
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(LevelSelectionTest, OnlyAStarFlagOfOneShowsItsStar) {
    // The values 2 and -1 are there to show that a flag is compared with 1 and not merely tested
    // for being nonzero.
    Flags(0) = {1, 2, -1};
    Flags(1) = {1, 1, 1};
    Flags(2) = {1};  // a record with fewer slots than the button has stars
    const std::size_t warnings = host.Log.Count(host::LogLevel::Warning, "fewer stars");
    Open(kFrame);
    const bool expected[3][3] = {{true, false, false}, {true, true, true}, {true, false, false}};
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(Shown(StarOf(k, j)), expected[k][j]) << "level " << k << " star " << j;
    }
    for (int j = 0; j < 3; ++j) EXPECT_FALSE(Shown(StarOf(7, j)));
    // Level 2 has one slot for three stars: the two without a slot stay hidden, and the shortage
    // gives one warning, not one per star.
    EXPECT_EQ(host.Log.Count(host::LogLevel::Warning, "fewer stars") - warnings, 1u);

    // A mode with no stars laid out is an error; the stars stay as they are.
    Manager().ModeSelected = 3;
    const std::size_t errors = Errors();
    // Called directly, without a reload, so that the star lit by the earlier pass can prove that
    // nothing was cleared.
    Screen().CheckStars();
    EXPECT_EQ(Errors() - errors, 1u);
    EXPECT_TRUE(Shown(StarOf(1, 2)));
}

TEST_F(LevelSelectionTest, AWatchedUnlockingVideoOpensTheNextLevelAndItsStarsInPlace) {
    Progress().LevelCompleted = 2;
    Open();
    ASSERT_EQ(Locks(), "ooovxxxx");
    Flags(0)[0] = 1;  // earned meanwhile: shown by the refresh that the unlock runs
    ASSERT_FALSE(Shown(StarOf(0, 0)));
    const std::size_t saves = Saves();
    ASSERT_TRUE(Click(VideoOf(3)));
    // The result of the second tap is deliberately not asserted. What counts is the outcome: a
    // second reward would make LevelCompleted 4 and a second save, where 3 and one save are
    // expected.
    Click(VideoOf(3));  // a double tap asks again; one video, one level
    EXPECT_TRUE(Manager().forLevel);
    Play(platform::SimulatedAds::kRewardedSeconds + 0.5);
    EXPECT_FALSE(Manager().forLevel);
    EXPECT_EQ(Progress().LevelCompleted, 3);
    EXPECT_EQ(Locks(), "oooovxxx");
    EXPECT_TRUE(Shown(StarOf(0, 0)));
    EXPECT_EQ(Saves() - saves, 1u);
    EXPECT_EQ(Scene(), "LevelSelection");
}

TEST_F(LevelSelectionTest, ASkippedUnlockingVideoOpensNothingAndTheRequestWaitsForTheNextVideo) {
    Progress().LevelCompleted = 0;
    Open();
    // The queued skip serves one showing, so the second tap below gets a viewer who watches to the
    // end. The request flag stays set in between, while the record and the locks do not move.
    host.Ads.QueueViewer("Rewarded_Android", platform::AdViewer::Skip);
    ASSERT_TRUE(Click(VideoOf(1)));
    Play(1);
    EXPECT_EQ(Progress().LevelCompleted, 0);
    EXPECT_TRUE(Manager().forLevel);
    EXPECT_EQ(Locks(), "ovxxxxxx");
    ASSERT_TRUE(Click(VideoOf(1)));
    Play(platform::SimulatedAds::kRewardedSeconds + 0.5);
    EXPECT_EQ(Progress().LevelCompleted, 1);
    EXPECT_EQ(Locks(), "oovxxxxx");
}

TEST_F(LevelSelectionTest, AChosenLevelGoesToLoadingOnceThePanelHasShut) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "LevelAd on" : "LevelAd off");
        Progress().LevelAd = on;
        Progress().LevelCompleted = 3;
        Open();
        Ads().LoadInterstitial();  // both networks ready: the second one is preferred here
        Ads().showBannerAd();
        Play(1);
        // Set to a value other than the level tapped, so that the change to 2 can be timed against
        // the panel.
        Manager().Mission = 0;
        const std::size_t clicks = Played(kClick), slides = Played(kTransition);
        const std::size_t shows = Noted(kSecondNetworkShown), banners = Noted(kBannerGone);
        ASSERT_TRUE(Click(LevelPath(2)));
        EXPECT_EQ(Played(kClick) - clicks, 1u);
        EXPECT_EQ(Played(kTransition) - slides, 1u);
        // Stops two frames short of the panel's 0.5 s, where nothing may have changed yet; the
        // wait below then allows four frames for the scene change.
        Play(kPanel - 2 * kFrame);
        EXPECT_EQ(Scene(), "LevelSelection");
        EXPECT_EQ(Manager().Mission, 0) << "set once the panel has shut";
        ASSERT_TRUE(PlayUntil([&] { return Scene() == "Loading"; }, 4 * kFrame));
        EXPECT_EQ(Manager().Mission, 2);
        // LevelAd decides about the interstitial alone; the banner is destroyed in both passes.
        EXPECT_EQ(Noted(kSecondNetworkShown) - shows, on ? 1u : 0u);
        EXPECT_EQ(Noted(kBannerGone) - banners, 1u) << "the banner goes either way";
        Play(4);
    }
}

TEST_F(LevelSelectionTest, BackGoesToTheCharacterSelectionPreferringTheFirstNetwork) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "LevelAd on" : "LevelAd off");
        Progress().LevelAd = on;
        Open();
        Ads().LoadInterstitial();
        Play(1);
        const std::size_t clicks = Played(kClick), first = Logged("First Loaded");
        ASSERT_TRUE(Click("Canvas/Back"));
        ASSERT_TRUE(PlayUntil([&] { return Scene() == "PlayerSelection"; }, kPanel + 4 * kFrame));
        // Unlike choosing a level, which clicks once, Back sounds a second time when it leaves.
        EXPECT_EQ(Played(kClick) - clicks, 2u) << "on the tap and again once the panel has shut";
        EXPECT_EQ(Logged("First Loaded") - first, on ? 1u : 0u);
        Play(4);
    }
}

TEST_F(LevelSelectionTest, ALevelNumberWithNoButtonIsLoggedAndTheSelectionStays) {
    // The buttons run from 0 to 7, so 8 is the first number past the end and -1 the last before
    // the start. They are sent by CallOperation because no button carries them.
    for (const int level : {8, -1, 1000}) {
        SCOPED_TRACE("level " + std::to_string(level));
        Progress().LevelCompleted = 7;
        Open();
        Manager().Mission = 3;
        const std::size_t errors = Errors();
        ASSERT_TRUE(Screen().CallOperation("SelectLevel", level));
        EXPECT_EQ(Errors() - errors, 1u);
        EXPECT_FALSE(Shown("Canvas/TransPanel"));
        Play(1);
        EXPECT_EQ(Scene(), "LevelSelection");
        // Mission keeps the 3 set above, so a refused number leaves no trace in the manager, and
        // the panel stays hidden, leaving the buttons free for the tap on level 5.
        EXPECT_EQ(Manager().Mission, 3);
        // The screen still works.
        ASSERT_TRUE(Click(LevelPath(5)));
        ASSERT_TRUE(PlayUntil([&] { return Scene() == "Loading"; }, 1));
        EXPECT_EQ(Manager().Mission, 5);
    }
}

TEST_F(LevelSelectionTest, TapsWhileThePanelShutsActOnce) {
    Progress().LevelAd = true;
    Progress().LevelCompleted = 3;
    Open();
    const std::size_t clicks = Played(kClick), shows = Noted(kSecondNetworkShown);
    ASSERT_TRUE(Click(LevelPath(1)));
    Click(LevelPath(2));  // the same frame
    Step();
    // CallOperation reaches the handler without going through a button, so this tests the
    // handler's own refusal of repeats. The three later requests all fall within the panel's 0.5
    // s, the last at about 0.22 s, and the first tap wins.
    ASSERT_TRUE(Screen().CallOperation("Home"));
    Play(0.2);
    ASSERT_TRUE(Screen().CallOperation("SelectLevel", 3));
    ASSERT_TRUE(PlayUntil([&] { return Scene() != "LevelSelection"; }, 1));
    EXPECT_EQ(Scene(), "Loading");
    EXPECT_EQ(Manager().Mission, 1);
    EXPECT_EQ(Played(kClick) - clicks, 1u);
    // Runs on after the scene change so that a second, late interstitial would still be counted.
    Play(0.5);
    EXPECT_EQ(Noted(kSecondNetworkShown) - shows, 1u);
}

TEST_F(LevelSelectionTest, ASceneThatCannotLoadLeavesTheSelectionOpenAndPlayable) {
    // Removes the test's own copy, so the load of "Loading" fails after the panel has shut.
    std::filesystem::remove(content.Dir() / "scenes/Loading.json");
    Open();
    ASSERT_TRUE(Click(LevelPath(0)));
    Play(kPanel + 0.1);
    EXPECT_EQ(Scene(), "LevelSelection");
    EXPECT_EQ(Logged("LevelHandler: the scene did not change; the level selection stays"), 1u);
    // The panel needs another 0.5 s to open again. The tap on Back then shows that the block on
    // repeated taps was lifted too.
    Play(kPanel + 0.1);
    EXPECT_FALSE(Shown("Canvas/TransPanel"));
    ASSERT_TRUE(Click("Canvas/Back"));
    ASSERT_TRUE(PlayUntil([&] { return Scene() == "PlayerSelection"; }, 1));
}

}  // namespace
