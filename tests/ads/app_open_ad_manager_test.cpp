/*
 * Follows an app-open ad through loading, ageing, showing, dismissal and failure, with simulated
 * ads and a clock that the tests set. Most tests start from an available ad, choose how the next
 * load or show will end, call the manager, let frames pass and then check its state and the log.
 * The choice has to be made before the call it is meant for. The number of "Open App IDopen-unit"
 * lines stands for the number of loads asked for.
 */
#include "ads/app_open_ad_manager.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ads/mediation_scene.hpp"

namespace {

using ads_testing::MediationScene;
using game::AppOpenAdManager;
using platform::AdViewer;
using platform::SimulatedAds;
using Strings = std::vector<std::string>;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

class AppOpenAdManagerTest : public MediationScene {
protected:
    AppOpenAdManager& Manager() { return AppOpenAdManager::Instance(engine); }
    // The mediation's first frame asks for the ad; it loads half a second later.
    void Loaded() {
        Begin();
        // A failed ASSERT leaves only this function, not the test that called it, and it needs a
        // void return type.
        ASSERT_TRUE(Manager().IsAdAvailable());
    }
    // Just the message texts in log order, so a test can compare the whole sequence at once.
    Strings Logged() const {
        Strings out;
        for (const auto& l : host.Log.Lines()) out.push_back(l.Message);
        return out;
    }
};

TEST_F(AppOpenAdManagerTest, LoadsTheUnitOfTheSettingsOnTheMediationsFirstFrame) {
    // Leaves the load asked for but not answered, so the state between the two can be checked.
    Begin(false);
    EXPECT_EQ(Manager().AD_UNIT_ID, "open-unit");
    EXPECT_EQ(Count("Open App IDopen-unit"), 1);
    EXPECT_FALSE(Manager().IsAdAvailable());
    Manager().ShowAdIfAvailable();  // the menu starting before the load answered shows nothing
    EXPECT_FALSE(host.Ads.Showing());
    Run(SimulatedAds::kDefaultLoadSeconds);
    EXPECT_TRUE(Manager().IsAdAvailable());
    EXPECT_EQ(Manager().loadTime, host.Clock.Now());
    EXPECT_EQ(&Manager(), &AppOpenAdManager::Instance(engine));  // one per run
}

// Strictly under 4 hours on the UTC clock since the load.
TEST_F(AppOpenAdManagerTest, AnAdUnderFourHoursOldIsShownAndOneOfFourHoursIsNot) {
    struct Case {
        const char* Name;
        std::chrono::system_clock::duration Age;
        bool Shown;
    };
    // The neighbours 3:59:59 and 4:00:00 pin the limit to the second; a comparison with <= would
    // fail the fourth case.
    const Case cases[] = {
        {"just loaded", seconds(0), true},
        {"3 h 59 min", hours(3) + minutes(59), true},
        {"4 h less a second", hours(4) - seconds(1), true},
        {"exactly 4 h", hours(4), false},
        {"a day", hours(24), false},
    };
    Loaded();
    // A copy of the load time. Each case sets the clock from this fixed point, so the ages do not
    // add up from case to case.
    const auto loadedAt = *Manager().loadTime;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        host.Clock.Set(loadedAt + c.Age);
        EXPECT_EQ(Manager().IsAdAvailable(), c.Shown);
    }
    // A refused show does not discard the ad: once the clock is set back to 3 h 59 min, the same
    // ad can be shown with no time for another load.
    host.Clock.Set(loadedAt + hours(4));
    Manager().ShowAdIfAvailable();
    EXPECT_FALSE(host.Ads.Showing());
    host.Clock.Set(loadedAt + hours(3) + minutes(59));
    // The comparison below covers the whole log, so the lines from loading have to go first.
    host.Log.Clear();
    Manager().ShowAdIfAvailable();
    ASSERT_TRUE(host.Ads.Showing());
    EXPECT_EQ(host.Ads.Showing()->Type, SimulatedAds::FullScreen::Kind::AppOpen);
    Frame();
    EXPECT_TRUE(Manager().isShowingAd);
    EXPECT_EQ(Logged(), (Strings{"Displayed app open ad", "Recorded ad impression",
                                 "Received paid event. (currency: USD, value: 0"}));
}

TEST_F(AppOpenAdManagerTest, AnExpiredAdStaysUntilADismissalOrFailureLoadsAnother) {
    Loaded();
    host.Clock.Advance(hours(5));
    // Leaves ample time for a reload, so the count of 1 below is still the load from the start.
    Run(10);
    EXPECT_FALSE(Manager().IsAdAvailable());
    EXPECT_EQ(Count("Open App IDopen-unit"), 1);  // nothing reloads an expired ad by itself
}

TEST_F(AppOpenAdManagerTest, ShowingTwiceIsNotPossible) {
    Loaded();
    // With this viewer the ad is still on screen when the last call comes.
    host.Ads.SetDefaultViewer(AdViewer::Person);
    Manager().ShowAdIfAvailable();
    Manager().ShowAdIfAvailable();  // the same frame, before it was presented
    Run(1);
    Manager().ShowAdIfAvailable();  // the menu again while it is on screen
    Run(1);
    EXPECT_EQ(Count("Displayed app open ad"), 1);
    EXPECT_EQ(host.Log.Count("Failed to present"), 0u);
    // Three calls must end in a single show request; the log lines alone would not reveal a second
    // one that was ignored.
    EXPECT_EQ(Notes("show app-open \"open-unit\", viewer person"), 1);
}

TEST_F(AppOpenAdManagerTest, ADismissedAdLoadsANewOneThatTheNextMenuShows) {
    Loaded();
    host.Ads.QueueViewer("open-unit", AdViewer::Close);
    Manager().ShowAdIfAvailable();
    // Long enough for the ad to be presented and closed, yet too short for the new load to be
    // answered, hence no available ad below.
    Run(2 * kStep);
    EXPECT_EQ(Count("Closed app open ad"), 1);
    EXPECT_FALSE(Manager().isShowingAd);
    EXPECT_FALSE(Manager().IsAdAvailable());
    EXPECT_EQ(Count("Open App IDopen-unit"), 2);
    Run(SimulatedAds::kDefaultLoadSeconds);
    ASSERT_TRUE(Manager().IsAdAvailable());
    Manager().ShowAdIfAvailable();
    // No viewer is queued for this second show, so the wait covers the simulated ad's full length
    // and one step more.
    Run(SimulatedAds::kAppOpenSeconds + kStep);
    EXPECT_EQ(Count("Displayed app open ad"), 2);
    EXPECT_EQ(Count("Closed app open ad"), 2);
}

TEST_F(AppOpenAdManagerTest, AFailedLoadKeepsWhatWasThereAndIsNotRetried) {
    // Has to precede Begin, which starts the load that is to fail.
    host.Ads.FailNextLoad("open-unit", {"NETWORK_ERROR", "offline"});
    Begin();
    EXPECT_EQ(Count("Failed to load the ad. (reason: offline)"), 1);
    EXPECT_FALSE(Manager().IsAdAvailable());
    Run(10);
    EXPECT_EQ(Count("Open App IDopen-unit"), 1);
    // The second failure has a different reason, so each message is counted once and the two
    // cannot be confused.
    host.Ads.SetFill("open-unit", false);
    Manager().LoadAd();
    Run(1);
    EXPECT_EQ(Count("Failed to load the ad. (reason: No fill.)"), 1);
}

TEST_F(AppOpenAdManagerTest, AFailedPresentationDropsTheAdAndLoadsAnother) {
    Loaded();
    host.Ads.FailNextShow("open-unit", {"INTERNAL_ERROR", "no window"});
    Manager().ShowAdIfAvailable();
    Frame();
    EXPECT_EQ(Count("Failed to present the ad (reason: no window)"), 1);
    EXPECT_EQ(Manager().ad, host::kNoAd);
    // One load from the start and one set off by the failed show.
    EXPECT_EQ(Count("Open App IDopen-unit"), 2);
    Run(SimulatedAds::kDefaultLoadSeconds);
    EXPECT_TRUE(Manager().IsAdAvailable());
}

// One run's loaded ad is not the next run's, even when the next engine takes the same memory.
TEST(AppOpenAdManager, ANewRunStartsWithoutTheLastRunsAd) {
    struct OneRun : MediationScene {
        // The fixture's test body is pure virtual; an empty one lets the test create scenes itself
        // and decide when each ends.
        void TestBody() override {}
        bool LoadAndAsk() {
            Begin();
            return AppOpenAdManager::Instance(engine).IsAdAvailable();
        }
        bool Ask() { return AppOpenAdManager::Instance(engine).IsAdAvailable(); }
    };
    auto first = std::make_unique<OneRun>();
    EXPECT_TRUE(first->LoadAndAsk());
    // The first run is destroyed before the second is created, so its memory is free to be reused.
    first.reset();
    auto second = std::make_unique<OneRun>();
    // The second run never calls Begin, so an available ad here could only be left over from the
    // first.
    EXPECT_FALSE(second->Ask());
}

}  // namespace
