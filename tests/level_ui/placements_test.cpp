// The ads each in-level screen asks for, and the switches that gate the interstitials: the big banner is
// asked for every time, an interstitial only under its switch.
#include <gtest/gtest.h>

#include <string>

#include "gameplay/level_events.hpp"
#include "level_end_fixture.hpp"

namespace {

using level_ui_test::LevelEndTest;

// The tests see the ads through the lines they log. The log keeps growing through a test, so each
// check takes a count beforehand and compares the difference.
constexpr const char* kBigBanner = " big Banner Show Hona Chahia";
constexpr const char* kInterstitial = "Showing unity Ad";  // the second network's interstitial starts
constexpr const char* kBigBannerHidden = "Banner Big Destroyed";
// Not a part of the line for the big banner, which has a word in between, so the two kinds of
// hiding are counted apart.
constexpr const char* kBannerHidden = "Banner Destroyed";

enum class Panel { Complete, Fail, Pause };

class PlacementsTest : public LevelEndTest {
protected:
    std::size_t Seen(const char* line) const { return host.Log.Count(line); }
    // Opens the screen and plays until its presentation has asked for its ads.
    void Open(Panel screen) {
        // The waits cover each screen's whole presentation. The nine seconds for the fail screen
        // include the three before it opens, and 1.5 s is enough for the pause panel, which opens
        // in about 1.3 s of real time.
        switch (screen) {
            case Panel::Complete:
                ui->OnLevelSuccess();
                Play(9);
                break;
            case Panel::Fail:
                game::UIManager::OnlevelFailed.Invoke();
                Play(9);
                break;
            case Panel::Pause:
                ui->OnClickPause();
                Play(1.5);
                break;
        }
    }
};

TEST_F(PlacementsTest, EachScreenAsksForTheBigBannerAndAnInterstitialOnlyUnderItsSwitch) {
    struct Case {
        const char* Name;
        // A pointer to member, so that one loop can flip a different switch of the progress record
        // in each case.
        bool game::GameData::*Switch;
        Panel Opens;
    };
    const Case cases[] = {
        {"complete", &game::GameData::CompAd, Panel::Complete},
        {"fail", &game::GameData::FailAd, Panel::Fail},
        {"pause", &game::GameData::PauseAd, Panel::Pause},
    };
    for (const Case& c : cases) {
        for (const bool on : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (on ? ", switch on" : ", switch off"));
            Load();
            StartPlay();
            // Set after Load() and before the screen opens, since the presentation consults it on
            // the way.
            Progress().*c.Switch = on;
            const std::size_t banners = Seen(kBigBanner);
            const std::size_t interstitials = Seen(kInterstitial);
            Open(c.Opens);
            EXPECT_EQ(Seen(kBigBanner) - banners, 1u);
            EXPECT_EQ(Seen(kInterstitial) - interstitials, on ? 1u : 0u);
            // Put back on so that no later case runs with this switch off.
            Progress().*c.Switch = true;
            Play(4);  // the interstitial closes
        }
    }
}

TEST_F(PlacementsTest, TheWaysOutHideTheirBannersAndOnlyRetryAndHomeAskForAnInterstitial) {
    struct Case {
        const char* Operation;
        bool HomeAd;
        std::size_t BigHidden, SmallHidden, Interstitials;
    };
    // Next, Restart and Retry each hide the big and the small banner, while Home hides the big one
    // and leaves the small one. HomeAd gates the interstitial for Retry as well as for Home: on
    // gives one, off gives none. Next asks for none even with the switch on.
    const Case cases[] = {
        {"OnClickNext", true, 1, 1, 0},   {"OnClickRestart", true, 1, 1, 0}, {"OnClickRetry", true, 1, 1, 1},
        {"OnClickRetry", false, 1, 1, 0}, {"OnClickHome", true, 1, 0, 1},    {"OnClickHome", false, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Operation) + (c.HomeAd ? ", HomeAd on" : ", HomeAd off"));
        // Next raises the mission, so it is put back before the level is loaded for another case.
        manager->Mission = 0;
        Load();
        StartPlay();
        Progress().HomeAd = c.HomeAd;
        const std::size_t big = Seen(kBigBannerHidden), small = Seen(kBannerHidden);
        const std::size_t interstitials = Seen(kInterstitial);
        ui->CallOperation(c.Operation);
        Play(0.1);
        EXPECT_EQ(Seen(kBigBannerHidden) - big, c.BigHidden);
        EXPECT_EQ(Seen(kBannerHidden) - small, c.SmallHidden);
        EXPECT_EQ(Seen(kInterstitial) - interstitials, c.Interstitials);
        Progress().HomeAd = true;
        Play(4);
    }
}

TEST_F(PlacementsTest, RestartLeavesTheBannersOnceTheGameWasPausedInTheScene) {
    StartPlay();
    ui->OnClickPause();
    Play(1.5);
    ui->OnClickResume();
    Play(1.5);
    // Matches the broad word on purpose: it takes in the hiding lines of both banners. The same
    // Restart without an earlier pause hides one of each, as the table in the test above shows.
    const std::size_t hidden = Seen("Banner");
    const std::size_t shown = Seen(kBigBanner);
    ui->OnClickRestart();
    Play(0.1);
    EXPECT_EQ(Seen("Banner") - hidden, 0u) << "no banner hidden";
    EXPECT_EQ(Seen(kBigBanner), shown);
}

TEST_F(PlacementsTest, TheRewardButtonsAskForARewardedVideoWithTheirOwnRequest) {
    struct Case {
        const char* Button;
        // The flag in the manager that records which reward the video is for. Each button sets its
        // own, and it must be cleared once the reward has been given.
        bool game::GameManager::*Request;
        Panel Opens;
    };
    const Case cases[] = {
        {"Screens/LevelSuccessPanel/Multiple", &game::GameManager::forRewardCoinsONComplete, Panel::Complete},
        {"Screens/LevelFailPanel/Multiple", &game::GameManager::forRewardCoinsFailed, Panel::Fail},
        {"Screens/LevelFailPanel/Skip", &game::GameManager::SkipLevel, Panel::Fail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Button);
        Load();
        Progress().LevelCompleted = 0;  // the newest level, so that the skip is offered
        StartPlay();
        Open(c.Opens);
        Play(4);  // the screen's own interstitial has closed
        const std::size_t asked = Seen("Watching Ad");
        // Fails unless the button has popped in, which is why the screen is first played through
        // to the end.
        ASSERT_TRUE(engine.ClickButton(c.Button));
        EXPECT_TRUE(manager->*c.Request);
        EXPECT_EQ(Seen("Watching Ad") - asked, 1u);
        // Here the video itself runs to its end and brings the reward, with no event raised by
        // hand.
        Play(6);  // watched to the end: the request is served and cleared
        EXPECT_FALSE(manager->*c.Request);
        // A granted skip leaves the level, while the coin rewards stay on their screen, so only a
        // case that has left needs the level loaded again.
        if (engine.ActiveSceneName() != "GameplayTest") {
            ASSERT_TRUE(engine.LoadSceneNow("GameplayTest"));
        }
    }
}

}  // namespace
