/*
 * Runs a simulated ad service through loads, shows and failures by advancing its time in fixed
 * steps and comparing the reports it makes with expected lines. Calls such as Initialize, Load and
 * Show only ask for something; the reports come out of later Pump calls, so each test makes its
 * calls, pumps for a known time and then looks at what was heard. The placement network needs
 * Initialize before Load and Show, while the interstitial, banner and app-open tests work without
 * it. Scripted failures, fill settings and viewers decide how each request ends.
 */
#include "platform/common/simulated_ads.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::AdViewer;
using platform::SimulatedAds;
using State = host::PlacementAds::CompletionState;

// Every report of the second network, one line each, in the order it arrived.
struct Heard {
    // Order is part of what is tested: some tests compare the whole list or its last line, others
    // only ask whether a line is present.
    std::vector<std::string> Lines;
    void Add(std::string line) { Lines.push_back(std::move(line)); }
    bool Has(const std::string& line) const {
        for (const std::string& l : Lines) {
            if (l == line) return true;
        }
        return false;
    }
};

// The listeners built by these helpers hold the recorder by reference, so it must still exist at
// every Pump that can report to them.
host::PlacementAds::InitializationListener InitTo(Heard& heard) {
    host::PlacementAds::InitializationListener l;
    l.Complete = host::Handler<void()>::Unowned([&heard] { heard.Add("init complete"); });
    l.Failed = host::Handler<void(const std::string&, const std::string&)>::Unowned(
        [&heard](const std::string& e, const std::string& m) { heard.Add("init failed " + e + " " + m); });
    return l;
}

host::PlacementAds::LoadListener LoadTo(Heard& heard) {
    host::PlacementAds::LoadListener l;
    l.Loaded = host::Handler<void(const std::string&)>::Unowned(
        [&heard](const std::string& p) { heard.Add("loaded " + p); });
    l.Failed = host::Handler<void(const std::string&, const std::string&, const std::string&)>::Unowned(
        [&heard](const std::string& p, const std::string& e, const std::string& m) {
            heard.Add("load failed " + p + " " + e + " " + m);
        });
    return l;
}

host::PlacementAds::ShowListener ShowTo(Heard& heard) {
    host::PlacementAds::ShowListener l;
    l.Failed = host::Handler<void(const std::string&, const std::string&, const std::string&)>::Unowned(
        [&heard](const std::string& p, const std::string& e, const std::string&) {
            heard.Add("show failed " + p + " " + e);
        });
    l.Start = host::Handler<void(const std::string&)>::Unowned(
        [&heard](const std::string& p) { heard.Add("start " + p); });
    l.Click = host::Handler<void(const std::string&)>::Unowned(
        [&heard](const std::string& p) { heard.Add("click " + p); });
    l.Complete =
        host::Handler<void(const std::string&, State)>::Unowned([&heard](const std::string& p, State s) {
            heard.Add("complete " + p + " " + host::CompletionStateName(s));
        });
    return l;
}

class SimulatedAdsTest : public ::testing::Test {
protected:
    SimulatedAdsTest() { ads.SetFrameSeconds(0.125); }  // exact in binary: times land on frames
    void Pump(int frames = 1) {
        for (int i = 0; i < frames; ++i) ads.Pump();
    }
    // Adding 0.5 before the cast rounds to the nearest whole frame: 0.5 s gives 4.5, cut to 4
    // pumps, and 2 s gives 16.
    void Seconds(double s) { Pump(static_cast<int>(s / 0.125 + 0.5)); }
    // Initialised, with the placement loaded.
    void Ready(const std::string& placement) {
        ads.Initialize("game-1", true, InitTo(heard));
        // Initialisation takes the same default time as a load. It has to be over before Load,
        // because a load on an uninitialised network is reported as failed.
        Seconds(SimulatedAds::kDefaultLoadSeconds);
        ads.Load(placement, LoadTo(heard));
        Seconds(SimulatedAds::kDefaultLoadSeconds);
        ASSERT_TRUE(heard.Has("loaded " + placement));
        // The setup reports are dropped so that a test can compare the complete list of what its
        // own calls caused.
        heard.Lines.clear();
    }

    SimulatedAds ads;
    Heard heard;
};

TEST_F(SimulatedAdsTest, ReportsOnlyFromPumpAfterTheLoadTime) {
    ads.Initialize("game-1", true, InitTo(heard));
    EXPECT_TRUE(heard.Lines.empty());  // never inside the call
    Pump(3);
    EXPECT_TRUE(heard.Lines.empty());  // 0.375 s of 0.5
    Pump();
    EXPECT_EQ(heard.Lines, std::vector<std::string>{"init complete"});
    EXPECT_TRUE(ads.Initialized());
    EXPECT_TRUE(ads.TestMode());

    // The slow placement is asked for first, so hearing the quick one at 0.5 s shows that loads
    // run side by side and do not queue. The slow one is due at 0.5 + 1.5 = 2 s.
    ads.SetLoadSeconds("Slow", 2);
    ads.Load("Slow", LoadTo(heard));
    ads.Load("Quick", LoadTo(heard));
    Seconds(0.5);
    EXPECT_TRUE(heard.Has("loaded Quick"));
    EXPECT_FALSE(heard.Has("loaded Slow"));
    Seconds(1.5);
    EXPECT_TRUE(heard.Has("loaded Slow"));
}

TEST_F(SimulatedAdsTest, FollowsAHostClockWithFramesOfAnyLength) {
    double clock = 0;
    // The host clock replaces the fixed step of the fixture, so time moves only when the test
    // changes the variable, however many pumps it makes.
    ads.SetClock([&clock] { return clock; });
    ads.Initialize("game-1", true, InitTo(heard));
    clock = 0.3;
    Pump();
    EXPECT_TRUE(heard.Lines.empty());
    clock = 0.2;  // a clock that steps back is held where it was
    Pump();
    EXPECT_TRUE(heard.Lines.empty());
    clock = 0.5;
    Pump();
    ASSERT_EQ(heard.Lines, std::vector<std::string>{"init complete"});
    ads.Load("P", LoadTo(heard));
    clock = 1.0;
    Pump();
    ads.Show("P", ShowTo(heard));
    // The ad's time counts from the Pump that starts it, here at 1.0. At 2.5 it has therefore run
    // 1.5 s, and by 4.0 it has run 3 s and is over.
    clock = 1.0;
    Pump();  // the start, no time gone
    ASSERT_TRUE(ads.Showing());
    EXPECT_DOUBLE_EQ(ads.Showing()->SecondsLeft, SimulatedAds::kInterstitialSeconds);
    clock = 2.5;
    Pump();
    EXPECT_DOUBLE_EQ(ads.Showing()->SecondsLeft, SimulatedAds::kInterstitialSeconds - 1.5);
    clock = 4.0;
    Pump();
    EXPECT_FALSE(ads.Showing());
    EXPECT_EQ(heard.Lines.back(), "complete P COMPLETED");
}

TEST_F(SimulatedAdsTest, InitialisationFailsWhenScriptedOrWithoutAGameId) {
    ads.FailInitialization({"INTERNAL_ERROR", "boom"});
    ads.Initialize("game-1", true, InitTo(heard));
    // The scripted failure was meant for the first call; this one fails for its own reason, the
    // empty id. Both reports arrive in the order of the calls.
    ads.Initialize("", false, InitTo(heard));
    Seconds(0.5);
    EXPECT_EQ(heard.Lines, (std::vector<std::string>{"init failed INTERNAL_ERROR boom",
                                                     "init failed INVALID_ARGUMENT The game id is empty"}));
    EXPECT_FALSE(ads.Initialized());
    // Even a load refused for this reason is reported through the listener from Pump and not by
    // the call itself.
    ads.Load("Rewarded_Android", LoadTo(heard));
    Seconds(0.5);
    EXPECT_TRUE(heard.Has("load failed Rewarded_Android INITIALIZE_FAILED The network is not initialised"));
}

TEST_F(SimulatedAdsTest, NoFillAndOneShotLoadFailuresPerPlacement) {
    ads.Initialize("game-1", true, InitTo(heard));
    Seconds(0.5);
    // The two settings differ in how long they last: no fill holds until it is changed, while
    // FailNextLoad is used up by one load. The second round of loads below shows both.
    ads.SetFill("Interstitial_Android", false);
    ads.FailNextLoad("Rewarded_Android", {"INTERNAL_ERROR", "server down"});
    ads.Load("Interstitial_Android", LoadTo(heard));
    ads.Load("Rewarded_Android", LoadTo(heard));
    Seconds(0.5);
    EXPECT_TRUE(
        heard.Has("load failed Interstitial_Android NO_FILL No fill for placement Interstitial_Android"));
    EXPECT_TRUE(heard.Has("load failed Rewarded_Android INTERNAL_ERROR server down"));
    heard.Lines.clear();
    ads.Load("Rewarded_Android", LoadTo(heard));  // the failure was for one load only
    ads.Load("Interstitial_Android", LoadTo(heard));
    Seconds(0.5);
    EXPECT_TRUE(heard.Has("loaded Rewarded_Android"));
    EXPECT_TRUE(
        heard.Has("load failed Interstitial_Android NO_FILL No fill for placement Interstitial_Android"));
}

TEST_F(SimulatedAdsTest, TheViewerDecidesHowAPlacementShowEnds) {
    struct Case {
        AdViewer Viewer;
        std::vector<std::string> Heard;
        int EndsAtPump;  // the pump after the show call that ends it; the first one starts it
    };
    // A rewarded ad watched to its end takes 41 pumps: one to start it and 40 of 0.125 s, which is
    // 5 s. Skip and Close end it in the very pump that starts it, so start and complete are heard
    // together.
    const Case cases[] = {
        {AdViewer::Watch, {"start Rewarded_Android", "complete Rewarded_Android COMPLETED"}, 41},
        {AdViewer::Click,
         {"start Rewarded_Android", "click Rewarded_Android", "complete Rewarded_Android COMPLETED"},
         41},
        {AdViewer::Skip, {"start Rewarded_Android", "complete Rewarded_Android SKIPPED"}, 1},
        {AdViewer::Close, {"start Rewarded_Android", "complete Rewarded_Android SKIPPED"}, 1},
    };
    // One load serves all the shows of this test: a placement stays ready after it was shown,
    // unlike an interstitial, which is used up.
    Ready("Rewarded_Android");
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::AdViewerName(c.Viewer));
        heard.Lines.clear();
        ads.QueueViewer("Rewarded_Android", c.Viewer);
        ads.Show("Rewarded_Android", ShowTo(heard));
        ASSERT_TRUE(ads.Showing());
        EXPECT_EQ(ads.Showing()->Type, SimulatedAds::FullScreen::Kind::Rewarded);
        EXPECT_TRUE(ads.Showing()->SecondNetwork);
        // For the cases ending at pump 1 this pumps zero times, and the check after it sees the ad
        // on screen before anything has been reported.
        Pump(c.EndsAtPump - 1);
        EXPECT_TRUE(ads.Showing()) << "ended early";
        Pump();
        EXPECT_FALSE(ads.Showing());
        EXPECT_EQ(heard.Lines, c.Heard);
    }
    // The queue is used up: the default viewer watches to the end.
    heard.Lines.clear();
    ads.Show("Rewarded_Android", ShowTo(heard));
    Seconds(6);
    EXPECT_EQ(heard.Lines.back(), "complete Rewarded_Android COMPLETED");
}

TEST_F(SimulatedAdsTest, APersonClosesSkipsAndClicksThroughTheOverlay) {
    Ready("Rewarded_Android");
    ads.SetDefaultViewer(AdViewer::Person);
    ads.Show("Rewarded_Android", ShowTo(heard));
    // 80 pumps are 10 s, twice what the ad needs. With a person as viewer the end of the time only
    // makes the ad count as watched; it stays up until it is closed by hand.
    Seconds(10);  // a person who does nothing: the ad waits
    ASSERT_TRUE(ads.Showing());
    EXPECT_TRUE(ads.Showing()->Watched());
    ads.Click();
    // Closing after the full time counts as completed. The same call after 2 s, in the cases
    // below, counts as skipped.
    ads.Close();
    EXPECT_TRUE(ads.Showing());  // the hand is heard on the next Pump
    Pump();
    EXPECT_EQ(heard.Lines, (std::vector<std::string>{"start Rewarded_Android", "click Rewarded_Android",
                                                     "complete Rewarded_Android COMPLETED"}));

    struct Case {
        const char* Name;
        void (SimulatedAds::*Hand)();
        const char* Ends;
    };
    for (const Case& c :
         {Case{"close before the end", &SimulatedAds::Close, "complete Rewarded_Android SKIPPED"},
          Case{"skip", &SimulatedAds::Skip, "complete Rewarded_Android SKIPPED"}}) {
        SCOPED_TRACE(c.Name);
        heard.Lines.clear();
        ads.Show("Rewarded_Android", ShowTo(heard));
        Seconds(2);
        ASSERT_TRUE(ads.Showing());
        // Two seconds are 16 pumps, but the first only starts the ad, which leaves 15 * 0.125 =
        // 1.875 s of running time.
        EXPECT_NEAR(ads.Showing()->SecondsLeft, SimulatedAds::kRewardedSeconds - 1.875, 1e-9);
        (ads.*c.Hand)();
        Pump();
        EXPECT_FALSE(ads.Showing());
        EXPECT_EQ(heard.Lines.back(), c.Ends);
    }
}

TEST_F(SimulatedAdsTest, ShowsThatCannotHappenFailWithTheNetworksReason) {
    ads.Show("Rewarded_Android", ShowTo(heard));  // not initialised
    Pump();
    EXPECT_TRUE(heard.Has("show failed Rewarded_Android NOT_INITIALIZED"));
    Ready("Rewarded_Android");
    ads.Show("Interstitial_Android", ShowTo(heard));  // never loaded
    // The scripted failure is taken by the next show of this placement, so of the three shows that
    // follow the first fails, the second gets the screen and the third finds it taken.
    ads.FailNextShow("Rewarded_Android", {"VIDEO_PLAYER_ERROR", "broken"});
    ads.Show("Rewarded_Android", ShowTo(heard));
    ads.Show("Rewarded_Android", ShowTo(heard));  // this one shows
    ads.Show("Rewarded_Android", ShowTo(heard));  // while it is on screen
    Pump();
    EXPECT_TRUE(heard.Has("show failed Interstitial_Android NOT_READY"));
    EXPECT_TRUE(heard.Has("show failed Rewarded_Android VIDEO_PLAYER_ERROR"));
    EXPECT_TRUE(heard.Has("show failed Rewarded_Android ALREADY_SHOWING"));
    EXPECT_TRUE(heard.Has("start Rewarded_Android"));
    // The start has already had its pump, so 40 more pumps are exactly the 5 s the ad runs.
    Seconds(5);
    EXPECT_EQ(heard.Lines.back(), "complete Rewarded_Android COMPLETED");
}

TEST_F(SimulatedAdsTest, ReportsAskedForInsideAReportWaitForTheNextPump) {
    ads.Initialize("game-1", true, InitTo(heard));
    Seconds(0.5);
    host::PlacementAds::LoadListener chained;
    chained.Loaded = host::Handler<void(const std::string&)>::Unowned([this](const std::string& p) {
        heard.Add("loaded " + p);
        ads.Show(p, ShowTo(heard));
    });
    // With no load time the first Pump reports the load, and its handler calls Show while that
    // Pump is still at work. The start must wait for the next Pump, or a chain of such handlers
    // could keep a single Pump going without end.
    ads.SetLoadSeconds("P", 0);
    heard.Lines.clear();
    ads.Load("P", std::move(chained));
    Pump();
    EXPECT_EQ(heard.Lines, std::vector<std::string>{"loaded P"});
    Pump();
    EXPECT_EQ(heard.Lines.back(), "start P");
}

TEST_F(SimulatedAdsTest, AnInterstitialShowsOnceAndReportsItsClose) {
    int closed = 0;
    const host::AdId id =
        ads.CreateInterstitial("inter-1", host::Handler<void()>::Unowned([&closed] { ++closed; }));
    EXPECT_FALSE(ads.IsInterstitialLoaded(id));
    ads.ShowInterstitial(id);  // not loaded: nothing
    EXPECT_FALSE(ads.Showing());
    ads.LoadInterstitial(id);
    Seconds(0.5);
    ASSERT_TRUE(ads.IsInterstitialLoaded(id));
    ads.ShowInterstitial(id);
    ASSERT_TRUE(ads.Showing());
    EXPECT_EQ(ads.Showing()->Type, SimulatedAds::FullScreen::Kind::Interstitial);
    EXPECT_FALSE(ads.Showing()->SecondNetwork);
    EXPECT_FALSE(ads.IsInterstitialLoaded(id));  // used up
    // The extra 0.125 s is the one pump that starts the ad before its time begins to run.
    Seconds(SimulatedAds::kInterstitialSeconds + 0.125);
    EXPECT_FALSE(ads.Showing());
    EXPECT_EQ(closed, 1);

    // Dropped while on screen: it goes away without a report to its dropped owner.
    const host::AdId other =
        ads.CreateInterstitial("inter-2", host::Handler<void()>::Unowned([&closed] { ++closed; }));
    ads.SetFill("inter-3", false);
    // This ad gets an empty close handler; it is here only to show that a unit without fill does
    // not become loaded.
    const host::AdId unfilled = ads.CreateInterstitial("inter-3", {});
    ads.LoadInterstitial(other);
    ads.LoadInterstitial(unfilled);
    Seconds(0.5);
    EXPECT_FALSE(ads.IsInterstitialLoaded(unfilled));
    ads.ShowInterstitial(other);
    // No Pump runs between the show and the destroy. Both ads count into the same variable, so its
    // staying at 1 through the next 4 s proves that the second close was not reported.
    ads.DestroyInterstitial(other);
    Seconds(4);
    EXPECT_FALSE(ads.Showing());
    EXPECT_EQ(closed, 1);
}

// Two presses on one ad: the first ends it, and the second must not end the ad its close brought up.
TEST_F(SimulatedAdsTest, AHandMeantForOneAdNeverEndsTheNext) {
    ads.SetDefaultViewer(AdViewer::Person);
    // The handler below reads this variable by reference when it runs, so it sees the id assigned
    // after the first ad was created.
    host::AdId second = host::kNoAd;
    const host::AdId first = ads.CreateInterstitial(
        "inter-1", host::Handler<void()>::Unowned([&] {
            ads.ShowInterstitial(second);  // a game that shows the next one as soon as one closes
        }));
    second = ads.CreateInterstitial("inter-2", {});
    ads.LoadInterstitial(first);
    ads.LoadInterstitial(second);
    Seconds(0.5);
    ads.ShowInterstitial(first);
    Pump();
    // Both hands wait for the same Pump. Close ends the first ad, whose handler puts up the second
    // within that Pump, so the leftover Skip must be dropped with the ad it was meant for.
    ads.Close();
    ads.Skip();
    Pump();
    ASSERT_TRUE(ads.Showing());
    EXPECT_EQ(ads.Showing()->Name, "inter-2");
}

TEST_F(SimulatedAdsTest, BannersStandOnceLoadedUntilHiddenOrDestroyed) {
    const host::AdId small =
        ads.CreateBanner("b", host::BannerAds::Size::AdaptiveFullWidth, host::AdPosition::Bottom);
    const host::AdId big =
        ads.CreateBanner("big", host::BannerAds::Size::MediumRectangle, host::AdPosition::TopRight);
    ads.SetFill("none", false);
    const host::AdId unfilled =
        ads.CreateBanner("none", host::BannerAds::Size::AdaptiveFullWidth, host::AdPosition::Top);
    ads.LoadBanner(small);
    ads.LoadBanner(big);
    ads.LoadBanner(unfilled);
    EXPECT_TRUE(ads.Banners().empty());
    Seconds(0.5);
    // The banner without fill is missing from the list, and the other two stand in the order they
    // were created and loaded.
    std::vector<SimulatedAds::Banner> shown = ads.Banners();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Unit, "b");
    EXPECT_EQ(shown[0].Position, host::AdPosition::Bottom);
    EXPECT_EQ(shown[1].BannerSize, host::BannerAds::Size::MediumRectangle);
    EXPECT_EQ(shown[1].Position, host::AdPosition::TopRight);
    EXPECT_EQ(ads.Describe(),
              "nothing showing; banners: \"b\" full width at bottom, \"big\" 300x250 at top-right");
    std::vector<std::string> visited;
    ads.ForEachBanner([&visited](const SimulatedAds::Banner& b) { visited.push_back(b.Unit); });
    EXPECT_EQ(visited, (std::vector<std::string>{"b", "big"}));
    // Hiding and destroying take effect at once, without a Pump.
    ads.HideBanner(small);
    ads.DestroyBanner(big);
    EXPECT_TRUE(ads.Banners().empty());
    EXPECT_EQ(ads.Describe(), "nothing showing; no banner");
}

TEST_F(SimulatedAdsTest, AnAppOpenAdReportsItsWholeLifeAndShowsOnce) {
    std::vector<std::string> lines;
    host::AdId ad = host::kNoAd;
    const auto loaded = host::Handler<void(host::AdId, const std::string&)>::Unowned(
        [&](host::AdId id, const std::string& error) {
            ad = id;
            lines.push_back("loaded " + std::to_string(id != host::kNoAd) + " " + error);
        });
    // Builds a fresh set of handlers for each show, all writing to the same list, so the order
    // between the different kinds of report can be checked.
    const auto reports = [&lines] {
        host::BannerAds::AppOpenReports r;
        r.Presented = host::Handler<void()>::Unowned([&lines] { lines.push_back("presented"); });
        r.Dismissed = host::Handler<void()>::Unowned([&lines] { lines.push_back("dismissed"); });
        r.FailedToPresent = host::Handler<void(const std::string&)>::Unowned(
            [&lines](const std::string& m) { lines.push_back("failed " + m); });
        r.ImpressionRecorded = host::Handler<void()>::Unowned([&lines] { lines.push_back("impression"); });
        r.Paid = host::Handler<void(const std::string&, std::int64_t)>::Unowned(
            [&lines](const std::string& c, std::int64_t v) {
                lines.push_back("paid " + c + " " + std::to_string(v));
            });
        return r;
    };
    // Makes the first load report kNoAd with its error, heard as "loaded 0 offline". The second
    // load succeeds with an empty error, which leaves the trailing space in "loaded 1 ".
    ads.FailNextLoad("open", {"NETWORK", "offline"});
    ads.LoadAppOpen("open", host::BannerAds::Orientation::Portrait, loaded);
    Seconds(0.5);
    ads.LoadAppOpen("open", host::BannerAds::Orientation::Portrait, loaded);
    Seconds(0.5);
    ASSERT_NE(ad, host::kNoAd);
    ads.ShowAppOpen(ad, reports());
    ASSERT_TRUE(ads.Showing());
    EXPECT_EQ(ads.Showing()->Type, SimulatedAds::FullScreen::Kind::AppOpen);
    Seconds(SimulatedAds::kAppOpenSeconds + 0.125);
    // An app-open ad is used up by its show. A second try is answered with a failure report on the
    // next Pump, while ShowInterstitial on an unloaded ad does nothing.
    ads.ShowAppOpen(ad, reports());  // shown already
    Pump();
    EXPECT_EQ(lines, (std::vector<std::string>{"loaded 0 offline", "loaded 1 ", "presented", "impression",
                                               "paid USD 0", "dismissed",
                                               "failed The ad has already been shown or was never loaded."}));
}

}  // namespace
