/*
 * Drives the ad mediation through loaded scenes on simulated ad networks, then compares log lines,
 * the network's journal, banners on screen, reward events and save counts with exact expectations.
 * Fill, failures and viewers are scripted before the load or show they affect, because the
 * networks act on them as simulated time passes in Frame and Run. A reward travels from a flag on
 * the game manager, through a completed rewarded show that was asked for, to the events the probe
 * hears, and ends in one save. Start-up has effects of its own, so tests clear the log or note the
 * save count after Begin and judge only what follows.
 */
#include "ads/monetization_manager.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/mediation_scene.hpp"

namespace {

using ads_testing::MediationScene;
using platform::AdViewer;
using platform::SimulatedAds;
using Kind = SimulatedAds::FullScreen::Kind;
using Strings = std::vector<std::string>;

// Half a second past the length of the show, so that one Run covers opening the video, playing it
// and delivering its completion.
constexpr double kRewarded = SimulatedAds::kRewardedSeconds + 0.5;
constexpr double kInterstitial = SimulatedAds::kInterstitialSeconds + 0.5;

using MonetizationManagerTest = MediationScene;

// Begin(false) stops after the first frame, which separates what start-up does at once from what
// needs load time. UnityReady is therefore seen false first and true after the run.
TEST_F(MonetizationManagerTest, StartsTheSecondNetworkInTestModeThenLoadsBothPlacements) {
    Begin(false);
    EXPECT_EQ(Count("True"), 2);  // once when created, once on its first frame
    EXPECT_EQ(host.Ads.Journal().front(),
              "second network: initialise game id \"test-game-id\", test mode (simulated: test ads only)");
    EXPECT_TRUE(host.Ads.TestMode());
    EXPECT_FALSE(Ads().UnityReady);
    EXPECT_EQ(Count("Open App IDopen-unit"), 1);  // the app-open ad is asked for on the first frame
    // The same span that Begin waits by default: two load times and one frame, enough for the
    // network to start and both placements to load.
    Run(2 * SimulatedAds::kDefaultLoadSeconds + kStep);
    EXPECT_EQ(Count("Loading Ad: Rewarded_Android"), 1);
    EXPECT_EQ(Notes("placement \"Interstitial_Android\" loaded"), 1);
    EXPECT_EQ(Notes("placement \"Rewarded_Android\" loaded"), 1);
    // Both placements report a load with this same text, so two loads give two lines. The rewarded
    // placement alone also logs it and sets UnityReady, as the last start-up case shows.
    EXPECT_EQ(Count("Unity Inerstitial Loaded"), 2);
    EXPECT_TRUE(Ads().UnityReady);
    // Loading a rewarded video does not count as asking for one; ShowRewardedVideoMediation sets
    // this.
    EXPECT_FALSE(Ads().RewardedAd);
}

TEST_F(MonetizationManagerTest, ALayoutMayTurnTestModeOffAndItIsLogged) {
    // Replaces the splash layout written by the fixture, so it has to come before the load. Begin
    // is not used here because it puts its probe on an object named Screen, which this layout does
    // not have.
    content.Scene("Splash", R"({"objects": [{"name": "MonetizationManager", "components": [
        {"type": "MonetizationManager", "fields": {"Gdata": "GameData", "TestAds": false,
                                                   "BannerAdPosition": "TopLeft"}}]}]})");
    ASSERT_TRUE(engine.LoadSceneNow("Splash"));
    Frame();
    // Logged at the same two moments as "True" in the default layout: on creation and on the first
    // frame.
    EXPECT_EQ(Count("False"), 2);
    EXPECT_FALSE(host.Ads.TestMode());
    EXPECT_EQ(Ads().BannerAdPOSITIONS, host::AdPosition::TopLeft);  // converted on the first frame
}

// One way for start-up to go. Script prepares the network before the scene loads, Logged is the
// complete ordered list of lines that begin with "Unity", and Ready is UnityReady once everything
// has settled.
struct StartUpCase {
    const char* Name;
    void (*Script)(SimulatedAds&);
    Strings Logged;
    bool Ready;
};
// The texts are compared exactly, including the blank at the end of each failure message. A failed
// initialisation names no placement, while a failed load names its own. One placement that loads
// is enough for Ready, so only the last case ends true.
const StartUpCase kStartUpCases[] = {
    {"InitialisationFails",
     [](SimulatedAds& a) {
         // With no network started, no placement reports anything either, so this one line is the
         // whole expected list.
         a.FailInitialization({"INTERNAL_ERROR", "boom"});
     },
     {"Unity Ads Init Failed: INTERNAL_ERROR-boom "},
     false},
    {"NoFillForEitherPlacement",
     [](SimulatedAds& a) {
         a.SetFill("Interstitial_Android", false);
         a.SetFill("Rewarded_Android", false);
     },
     {"Unity Ads Init Failed Interstitial_Android: NO_FILL-No fill for placement Interstitial_Android ",
      "Unity Ads Init Failed Rewarded_Android: NO_FILL-No fill for placement Rewarded_Android "},
     false},
    {"TheInterstitialPlacementFailsTheRewardedLoadsAfterIt",
     [](SimulatedAds& a) {
         // Only the next load of this placement fails. The rewarded placement is still loaded
         // afterwards, which gives the success line after the failure line.
         a.FailNextLoad("Interstitial_Android", {"INTERNAL_ERROR", "down"});
     },
     {"Unity Ads Init Failed Interstitial_Android: INTERNAL_ERROR-down ", "Unity Inerstitial Loaded"},
     true},
};

class MonetizationManagerStartUp : public MediationScene,
                                   public ::testing::WithParamInterface<StartUpCase> {};

// Compares the whole list of network messages, not just the presence of one, so a repeated attempt
// would show up as an additional line.
TEST_P(MonetizationManagerStartUp, FailuresAreLoggedAndNothingIsRetried) {
    const StartUpCase& c = GetParam();
    // Must run before Begin, which loads the scene and so starts the network.
    c.Script(host.Ads);
    Begin();
    // Time beyond the normal start-up, in which a retry would have the chance to log again.
    Run(5);
    Strings logged;
    for (const auto& line : host.Log.Lines()) {
        // rfind with position 0 matches only at the start of the line, so it is a prefix test. It
        // drops start-up lines such as "True" and "Loading Ad: Rewarded_Android".
        if (line.Message.rfind("Unity", 0) == 0) logged.push_back(line.Message);
    }
    EXPECT_EQ(logged, c.Logged);
    EXPECT_EQ(Ads().UnityReady, c.Ready);
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, MonetizationManagerStartUp, ::testing::ValuesIn(kStartUpCases),
                         [](const auto& p) { return std::string(p.param.Name); });

// The log is cleared after start-up so the list at the end can be compared whole. It shows that
// the messages follow the calls, not the moment a banner appears.
TEST_F(MonetizationManagerTest, BannersComeAndGoWithTheirExactMessages) {
    Begin();
    host.Log.Clear();
    Ads().showBannerAd();
    Ads().ShowBigBannerAd();
    EXPECT_TRUE(host.Ads.Banners().empty());  // not loaded yet
    Run(SimulatedAds::kDefaultLoadSeconds + kStep);
    // A copy, in the order the banners were asked for. It keeps its two entries while the hide
    // calls below empty the live list.
    std::vector<SimulatedAds::Banner> shown = host.Ads.Banners();
    // Asserted rather than expected, because the lines below index both entries.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Unit, "test-banner");
    EXPECT_EQ(shown[0].BannerSize, host::BannerAds::Size::AdaptiveFullWidth);
    EXPECT_EQ(shown[0].Position, host::AdPosition::Bottom);
    EXPECT_EQ(shown[1].Unit, "test-big-banner");
    EXPECT_EQ(shown[1].BannerSize, host::BannerAds::Size::MediumRectangle);
    EXPECT_EQ(shown[1].Position, host::AdPosition::TopRight);
    // The big banner goes first to show that each hide call removes its own kind and leaves the
    // other in place.
    Ads().HideBigBanner();
    ASSERT_EQ(host.Ads.Banners().size(), 1u);
    EXPECT_EQ(host.Ads.Banners()[0].Unit, "test-banner");
    Ads().HideBannerAd();
    EXPECT_TRUE(host.Ads.Banners().empty());
    Ads().HideBannerAd();  // nothing left to hide: the message only
    Strings logged;
    for (const auto& line : host.Log.Lines()) logged.push_back(line.Message);
    // Two show messages come from the requests, before anything had loaded, and three from the
    // hides. The blank before "big" is part of the text.
    EXPECT_EQ(logged, (Strings{"Banner Show Hona Chahia", " big Banner Show Hona Chahia",
                               "Banner Big Destroyed", "Banner Destroyed", "Banner Destroyed"}));
}

TEST_F(MonetizationManagerTest, ABannerShownTwiceLeavesTheFirstOnScreenOutOfReach) {
    Begin();
    Ads().showBannerAd();
    Ads().showBannerAd();
    Run(SimulatedAds::kDefaultLoadSeconds + kStep);
    // Both banners carry the same unit, so the check rests on the count: 2 after both loads, 1
    // after the hide.
    EXPECT_EQ(host.Ads.Banners().size(), 2u);
    Ads().HideBannerAd();
    ASSERT_EQ(host.Ads.Banners().size(), 1u);
    EXPECT_EQ(host.Ads.Banners()[0].Unit, "test-banner");
}

TEST_F(MonetizationManagerTest, WithBannersSwitchedOffNothingIsCreatedAndHidesLogNothing) {
    // Set before the scene loads. This works on the record that the manager's Gdata field names,
    // so the mediation sees the switch from its first frame.
    Data()->BannerAd = false;
    Begin();
    host.Log.Clear();
    Ads().showBannerAd();
    Ads().ShowBigBannerAd();
    Ads().HideBannerAd();
    Ads().HideBigBanner();
    Run(1);
    EXPECT_TRUE(host.Log.Lines().empty());
    // The journal was not cleared, so this covers the whole run including start-up: the network
    // never received a banner request.
    for (const std::string& note : host.Ads.Journal())
        EXPECT_EQ(note.find("banner"), std::string::npos) << note;
}

// Which network and slot serves an interstitial, by what is loaded, for both variants.
struct InterstitialCase {
    const char* Name;
    // Whether each of the three units has fill; index 0 is slot 1.
    bool Slots[3];
    // False takes the fill from both placements of the second network, since either one loading
    // would make it ready.
    bool UnityReady;
    bool Google;          // ShowGoogleInterstitialMediation, else ShowInterstitialMediation
    const char* Logged;   // "" for no message
    const char* Showing;  // the unit or placement on screen, "" for nothing
};
// With everything loaded, the variant decides the network. When the preferred network has nothing,
// the other serves: the Google variant with no slot shows Interstitial_Android, and the other
// variant with an unready second network shows slot 3. Only the slots log a message, so a show by
// the second network expects "".
const InterstitialCase kInterstitialCases[] = {
    {"AllLoadedGoogleFirst", {true, true, true}, true, true, "First Loaded", "test-interstitial-1"},
    {"AllLoadedSecondNetworkFirst", {true, true, true}, true, false, "", "Interstitial_Android"},
    {"OnlySlot2", {false, true, false}, true, true, "Second Loaded", "test-interstitial-2"},
    {"OnlySlot3", {false, false, true}, false, true, "Third Loaded", "test-interstitial-3"},
    {"OnlySlot3SecondNetworkNotReady",
     {false, false, true},
     false,
     false,
     "Third Loaded",
     "test-interstitial-3"},
    {"NoSlotSecondNetworkReady", {false, false, false}, true, true, "", "Interstitial_Android"},
    {"NothingReadyGoogleFirst", {false, false, false}, false, true, "", ""},
    {"NothingReadySecondNetworkFirst", {false, false, false}, false, false, "", ""},
};

class MonetizationManagerInterstitials : public MediationScene,
                                         public ::testing::WithParamInterface<InterstitialCase> {};

TEST_P(MonetizationManagerInterstitials, TheVariantsPreferTheirNetworkAndSlotsGoInPriority) {
    const InterstitialCase& c = GetParam();
    const char* units[] = {"test-interstitial-1", "test-interstitial-2", "test-interstitial-3"};
    // A unit without fill never loads, which leaves its slot unable to serve. For {false, true,
    // false} only the second can, so "Second Loaded" is expected.
    for (int i = 0; i < 3; ++i) host.Ads.SetFill(units[i], c.Slots[i]);
    if (!c.UnityReady) {
        host.Ads.SetFill("Interstitial_Android", false);
        host.Ads.SetFill("Rewarded_Android", false);
    }
    Begin();
    // Start-up does not request these three slots, so the test asks for them and then waits one
    // load time.
    Ads().LoadInterstitial();
    Run(SimulatedAds::kDefaultLoadSeconds + kStep);
    // Confirms that the fill settings produced the state the case describes before the choice of
    // network is judged.
    ASSERT_EQ(Ads().UnityReady, c.UnityReady);
    host.Log.Clear();
    if (c.Google)
        Ads().ShowGoogleInterstitialMediation();
    else
        Ads().ShowInterstitialMediation();
    Strings logged;
    for (const auto& line : host.Log.Lines()) logged.push_back(line.Message);
    // An empty text stands for an empty list, so a case without a message also fails if something
    // is logged.
    EXPECT_EQ(logged, *c.Logged ? Strings{c.Logged} : Strings{});
    const auto& showing = host.Ads.Showing();
    EXPECT_EQ(showing ? showing->Name : "", c.Showing);
}

INSTANTIATE_TEST_SUITE_P(Cases, MonetizationManagerInterstitials, ::testing::ValuesIn(kInterstitialCases),
                         [](const auto& p) { return std::string(p.param.Name); });

// Start-up and loading run as in the tests where an ad does appear, so the two show calls are what
// is judged. Neither puts anything on screen or logs a slot message.
TEST_F(MonetizationManagerTest, RemovedAdsShowNoInterstitialOfEitherVariant) {
    Data()->RemoveAds = true;
    Begin();
    Ads().LoadInterstitial();
    Run(1);
    host.Log.Clear();
    Ads().ShowGoogleInterstitialMediation();
    Ads().ShowInterstitialMediation();
    EXPECT_FALSE(host.Ads.Showing());
    EXPECT_TRUE(host.Log.Lines().empty());
}

TEST_F(MonetizationManagerTest, ClosingAnyInterstitialRequestsAllThreeSlotsAnew) {
    Begin();
    Ads().LoadInterstitial();
    Run(1);
    // The ids are taken once all three slots have loaded, to tell a slot requested again from one
    // left alone.
    const host::AdId before[] = {Ads().interstitial1, Ads().interstitial2, Ads().interstitial3};
    host.Ads.QueueViewer("test-interstitial-1", AdViewer::Close);
    Ads().ShowGoogleInterstitialMediation();
    // Two frames are enough for the ad to open and for the queued viewer to close it.
    Run(kStep * 2);
    EXPECT_FALSE(host.Ads.Showing());
    const host::AdId after[] = {Ads().interstitial1, Ads().interstitial2, Ads().interstitial3};
    // Slots 2 and 3 were never shown, yet they get new ids too. The ids change when the request is
    // made, before the new ads have loaded.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(after[i], before[i]) << "slot " << i + 1;
        EXPECT_NE(after[i], host::kNoAd);
    }
    Run(1);
    // One load came from the call to LoadInterstitial and one from the close.
    EXPECT_EQ(Notes("interstitial \"test-interstitial-2\" loaded"), 2);
    EXPECT_EQ(Notes("interstitial \"test-interstitial-3\" loaded"), 2);
    host.Log.Clear();
    Ads().ShowGoogleInterstitialMediation();  // the new slot 1 serves again
    EXPECT_EQ(Count("First Loaded"), 1);
}

TEST_F(MonetizationManagerTest, AWatchedRewardedVideoServesItsFlagOnceThenSavesEvenWithNone) {
    Begin();
    // Start-up may already have saved, so saves are counted from here.
    const int saves = prefs.Saves;
    Manager().forRewardCoinsFailed = true;
    Ads().ShowRewardedVideoMediation();
    EXPECT_EQ(Count("Watching Ad"), 1);
    // Set as soon as the video is asked for, before any frame has run. The completion needs it to
    // grant anything.
    EXPECT_TRUE(Ads().RewardedAd);
    Run(kStep);
    EXPECT_EQ(Count("Showing unity Ad"), 1);
    Run(kRewarded);
    EXPECT_EQ(probe->Heard, Strings{"fail coins"});
    EXPECT_FALSE(Manager().forRewardCoinsFailed);
    // Cleared by the completion, so each grant needs a new request.
    EXPECT_FALSE(Ads().RewardedAd);
    EXPECT_EQ(prefs.Saves, saves + 1);
    // A second video with no new request grants nothing and saves the record.
    Ads().ShowRewardedVideoMediation();
    Run(kRewarded);
    EXPECT_EQ(probe->Heard, Strings{"fail coins"});
    // The save belongs to the watched video, not to a reward: it is made even though no flag was
    // set.
    EXPECT_EQ(prefs.Saves, saves + 2);
    // Loaded once, at start-up, for both shows.
    EXPECT_EQ(Notes("placement \"Rewarded_Android\" loaded"), 1);
    EXPECT_EQ(Count("Loading Ad: Rewarded_Android"), 1);
}

TEST_F(MonetizationManagerTest, EverySetFlagIsServedInTheFixedOrderBeforeOneSave) {
    Begin();
    const int saves = prefs.Saves;
    const int levels = Data()->LevelCompleted;
    // Set in the reverse of the serving order, so the events below can only come out right if the
    // order is fixed by the routing and not by the requests.
    Manager().forTime = true;
    Manager().SkipLevel = true;
    Manager().forRewardCoinsFailed = true;
    Manager().forRewardCoinsONComplete = true;
    Manager().forLevel = true;
    Ads().ShowRewardedVideoMediation();
    Run(kRewarded);
    EXPECT_EQ(probe->Heard, (Strings{"unlock", "complete coins", "fail coins", "skip level", "time"}));
    // The level flag also counts a level as completed, besides raising its event.
    EXPECT_EQ(Data()->LevelCompleted, levels + 1);
    // Five rewards are served by one completion and written by one save.
    EXPECT_EQ(prefs.Saves, saves + 1);
    const game::GameManager& m = Manager();
    EXPECT_FALSE(m.forLevel || m.forRewardCoinsONComplete || m.forRewardCoinsFailed || m.SkipLevel ||
                 m.forTime);
}

TEST_F(MonetizationManagerTest, ASkippedOrFailedVideoKeepsTheFlagForTheNextWatchedOne) {
    Begin();
    const int saves = prefs.Saves;
    Manager().forTime = true;
    // Applies to the next show only; the later one without a queued viewer is watched to the end.
    host.Ads.QueueViewer("Rewarded_Android", AdViewer::Skip);
    Ads().ShowRewardedVideoMediation();
    Run(kRewarded);
    EXPECT_TRUE(probe->Heard.empty());
    EXPECT_TRUE(Manager().forTime);
    // A skip leaves both the request and its flag pending, which is what lets a later watched
    // video serve them.
    EXPECT_TRUE(Ads().RewardedAd);
    EXPECT_EQ(prefs.Saves, saves);

    host.Ads.FailNextShow("Rewarded_Android", {"VIDEO_PLAYER_ERROR", "broken"});
    Ads().ShowRewardedVideoMediation();
    Run(kRewarded);
    // A failed show is logged with the same wording as a failed load.
    EXPECT_EQ(Count("Unity Ads Init Failed Rewarded_Android: VIDEO_PLAYER_ERROR-broken "), 1);
    EXPECT_TRUE(Ads().UnityReady);  // a show failure leaves it
    EXPECT_TRUE(probe->Heard.empty());
    EXPECT_EQ(prefs.Saves, saves);

    Manager().forRewardCoinsONComplete = true;  // asked for since: served with it
    Ads().ShowRewardedVideoMediation();
    Run(kRewarded);
    // The time reward was asked for two shows earlier but still comes after the coins, because the
    // fixed order applies to all flags pending at the completion.
    EXPECT_EQ(probe->Heard, (Strings{"complete coins", "time"}));
    EXPECT_EQ(prefs.Saves, saves + 1);
}

TEST_F(MonetizationManagerTest, TheInterstitialPlacementWatchedToTheEndGrantsNothing) {
    Begin();
    Manager().SkipLevel = true;
    // Leaves RewardedAd and the flag set with no rewarded video on screen, the one state in which
    // a completed interstitial could be mistaken for a watched reward.
    host.Ads.FailNextShow("Rewarded_Android", {"NOT_READY", "later"});
    Ads().ShowRewardedVideoMediation();  // asked for, never shown
    Run(kStep * 2);
    ASSERT_TRUE(Ads().RewardedAd);
    const int saves = prefs.Saves;
    Ads().ShowInterstitialMediation();
    // The interstitial is on screen as soon as it is asked for, without a frame in between.
    ASSERT_TRUE(host.Ads.Showing());
    EXPECT_EQ(host.Ads.Showing()->Name, "Interstitial_Android");
    Run(kRewarded);
    EXPECT_TRUE(probe->Heard.empty());
    EXPECT_TRUE(Manager().SkipLevel);
    EXPECT_TRUE(Ads().RewardedAd);
    EXPECT_EQ(prefs.Saves, saves);
    // Any completed show loads the interstitial placement again.
    EXPECT_EQ(Notes("placement \"Interstitial_Android\" loaded"), 2);
    EXPECT_TRUE(Ads().UnityReady);
}

TEST_F(MonetizationManagerTest, AClickMarksTheSecondNetworkUnreadyAndReloadsItsInterstitial) {
    Begin();
    host.Ads.QueueViewer("Interstitial_Android", AdViewer::Click);
    Ads().ShowInterstitialMediation();
    // Two frames cover the click but not a load, so the unready state can be seen before the
    // reload ends it.
    Run(kStep * 2);
    EXPECT_FALSE(Ads().UnityReady);
    // One load time later the reloaded interstitial makes the network ready again; the 2 below
    // counts start-up and this reload.
    Run(SimulatedAds::kDefaultLoadSeconds);
    EXPECT_TRUE(Ads().UnityReady);
    EXPECT_EQ(Notes("placement \"Interstitial_Android\" loaded"), 2);
}

// Reports that come late, twice, or while the game is paused: no crash, and one grant per watched show.
TEST_F(MonetizationManagerTest, ReportsDuringAPauseAfterASceneChangeOrTwiceGrantOnce) {
    Begin();
    int saves = prefs.Saves;
    // Paused: the video plays on real time and grants once.
    engine.SetTimeScale(0);
    Manager().forTime = true;
    Ads().ShowRewardedVideoMediation();
    // The fixture gives the ad network the engine's unscaled time as its clock, so the video runs
    // to its end although the time scale is 0.
    Run(kRewarded);
    EXPECT_EQ(probe->Heard, Strings{"time"});
    EXPECT_EQ(prefs.Saves, saves + 1);
    engine.SetTimeScale(1);

    // The screen that asked is gone when the video ends: the flag is served to nobody and the record saved.
    Manager().forRewardCoinsONComplete = true;
    Ads().ShowRewardedVideoMediation();
    // Long enough for the video to be on screen, so the scene changes in the middle of it.
    Run(1);
    ASSERT_TRUE(engine.LoadSceneNow("Other"));
    Run(kStep);  // the new scene's cloud save starts up and saves on its own
    // Taken again here, or the save made by the new scene's own start-up would be counted as the
    // reward's.
    saves = prefs.Saves;
    Run(kRewarded);
    EXPECT_EQ(game::LevelEvents::CompleteCoinReward.ListenerCount(), 0u);  // the probe went with its scene
    // The flag is cleared even without a listener, so the reward does not turn up later on another
    // screen.
    EXPECT_FALSE(Manager().forRewardCoinsONComplete);
    EXPECT_EQ(prefs.Saves, saves + 1);

    // The same completion reported twice grants once.
    saves = prefs.Saves;
    Manager().forLevel = true;
    const int levels = Data()->LevelCompleted;
    // Stands in for asking for a video. The first report clears it, so the second finds no
    // request: LevelCompleted rises by 1, not 2, and only one save is made.
    Ads().RewardedAd = true;
    Ads().OnUnityAdsShowComplete("Rewarded_Android", host::PlacementAds::CompletionState::Completed);
    Ads().OnUnityAdsShowComplete("Rewarded_Android", host::PlacementAds::CompletionState::Completed);
    EXPECT_EQ(Data()->LevelCompleted, levels + 1);
    EXPECT_EQ(prefs.Saves, saves + 1);
    // Completions with another state or placement grant nothing.
    Manager().forLevel = true;
    // With the request and the flag both set, only the state or the placement of each report below
    // can be the reason that nothing is granted.
    Ads().RewardedAd = true;
    Ads().OnUnityAdsShowComplete("Rewarded_Android", host::PlacementAds::CompletionState::Unknown);
    Ads().OnUnityAdsShowComplete("Rewarded_Android", host::PlacementAds::CompletionState::Skipped);
    Ads().OnUnityAdsShowComplete("Interstitial_Android", host::PlacementAds::CompletionState::Completed);
    EXPECT_EQ(Data()->LevelCompleted, levels + 1);
    EXPECT_TRUE(Manager().forLevel);
}

TEST_F(MonetizationManagerTest, ACopyInALaterSceneRemovesItselfAndItsReportsAreDropped) {
    Begin();
    // The address of the first manager, kept to prove that the later copy does not take its place
    // as the instance.
    game::MonetizationManager* first = &Ads();
    content.Scene("Other", R"({"objects": [{"name": "MonetizationManager", "components": [
        {"type": "MonetizationManager", "fields": {"Gdata": "GameData"}}]}]})");
    ASSERT_TRUE(engine.LoadSceneNow("Other"));
    // Gives the copy time to start the network and any load time to pass, so late reports to it
    // would be seen.
    Run(2);
    EXPECT_EQ(game::MonetizationManager::instance.Get(), first);
    EXPECT_EQ(engine.CountObjectsOfType<game::MonetizationManager>(), 1);
    EXPECT_EQ(Notes("second network: initialised"), 2);   // the copy initialised too
    EXPECT_EQ(Count("Loading Ad: Rewarded_Android"), 1);  // but nobody heard its start-up
}

TEST_F(MonetizationManagerTest, ARunWithoutTheCloudSaveSaysTheRecordWasNotSaved) {
    // The usual splash scene without its PlayFabManager; the Screen object stays because Begin
    // puts the probe on it.
    content.Scene("Splash", R"({"objects": [
        {"name": "GameManager", "components": [{"type": "GameManager", "fields": {"GData": "GameData"}}]},
        {"name": "MonetizationManager", "components": [
            {"type": "MonetizationManager", "fields": {"Gdata": "GameData"}}]},
        {"name": "Screen"}]})");
    Begin();
    Manager().forRewardCoinsFailed = true;
    Ads().ShowRewardedVideoMediation();
    Run(kRewarded);
    // The reward does not depend on the save: the event is raised, and the lack of a cloud save
    // only adds a warning.
    EXPECT_EQ(probe->Heard, Strings{"fail coins"});
    EXPECT_EQ(host.Log.Count(host::LogLevel::Warning, "no PlayFabManager"), 1u);
}

}  // namespace
