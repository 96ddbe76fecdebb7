/*
 * Plays short JSON tracks through headless runs and checks the transcript, to pin how the game
 * routes its ads between simulated networks. The AdRun fixture writes a temporary content folder
 * with a one-scene game; Run turns a test's events into a track file, plays it and returns the
 * transcript for ExpectInOrder. The AdTrack test starts no run: it hands track text straight to
 * ParseTrack and looks at the error or the parsed event.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runner/headless_run.hpp"
#include "runner/track.hpp"
#include "support/engine_fixture.hpp"
#include "support/transcript.hpp"

namespace {

namespace fs = std::filesystem;

// The run-wide objects of a first scene (game manager, ad mediation, cloud save) on the headless host's
// simulated ad networks, driven by a track.
class AdRun : public ::testing::Test {
protected:
    AdRun() {
        content.CopyFromGame("data/GameData.json");
        content.CopyFromGame("data/Settings.json");
        content.Write("game.json", R"({"scenes": ["Splash"]})");
        content.Scene("Splash", R"({"objects": [
            {"name": "GameManager", "components": [{"type": "GameManager", "fields": {"GData": "GameData"}}]},
            {"name": "MonetizationManager", "components": [
                {"type": "MonetizationManager", "fields": {"Gdata": "GameData"}}]},
            {"name": "PlayFabManager", "components": [{"type": "PlayFabManager", "fields": {"Gdata": "GameData"}}]}]})");
        options.ContentDir = content.Dir();
        // Must stay beyond the last event of the tests' tracks, which is at 8.5 s.
        options.Seconds = 12;
    }
    // Takes the inside of the "events" array: objects separated by commas, with no comma after the
    // last. Each call overwrites track.json and points the options at it.
    std::string Run(const std::string& events) {
        const fs::path track = content.Dir() / "track.json";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the run reads the file.
        std::ofstream(track) << R"({"events": [)" << events << "]}";
        options.TrackFile = track.string();
        return testing_support::RunTranscript(options);
    }

    testing_support::TempContent content;
    runner::RunOptions options;
};

TEST_F(AdRun, StartsBothNetworksInTestModeAndShowsBannersAndARewardedVideo) {
    // The first ad-inspect and the rewarded video share the time 2, and the expected text has
    // "nothing showing" before the video starts, so events of equal time must run in the order
    // they are listed. The inspection at 3 catches the video while it plays; the one at 8 comes
    // after it was watched.
    const std::string text = Run(R"(
        {"at": 1, "call": "MonetizationManager", "operation": "showBannerAd"},
        {"at": 1, "call": "MonetizationManager", "operation": "ShowBigBannerAd"},
        {"at": 2, "ad-inspect": true},
        {"at": 2, "call": "MonetizationManager", "operation": "ShowRewardedVideoMediation"},
        {"at": 3, "ad-inspect": true},
        {"at": 8, "inspect": "MonetizationManager"})");
    // Entries that end in a newline pin the end of their line. The others give only a part, such
    // as the saved record, of which just the opening brace is checked.
    testing_support::ExpectInOrder(
        text,
        {
            "Ads: second network: initialise game id \"test-game-id\", test mode (simulated: test ads only)",
            "Info: True\n",
            "Info: Open App IDtest-app-open\n",
            "Info: True\n",
            "Ads: second network: initialised",
            "Info: Loading Ad: Rewarded_Android\n",
            "Track: call MonetizationManager showBannerAd",
            "Info: Banner Show Hona Chahia\n",
            "Info:  big Banner Show Hona Chahia\n",
            "Info: Unity Inerstitial Loaded\n",
            "Info: Unity Inerstitial Loaded\n",
            "Inspect: ads: nothing showing; banners: \"test-banner\" full width at bottom, "
            "\"test-big-banner\" 300x250 at top-right\n",
            "Info: Watching Ad\n",
            "Ads: show rewarded \"Rewarded_Android\", viewer watch",
            "Info: Showing unity Ad\n",
            "Inspect: ads: showing rewarded \"Rewarded_Android\" (second network), ",
            "Ads: watched rewarded \"Rewarded_Android\"",
            "Inspect: MonetizationManager [MonetizationManager]: Gdata \"GameData\", TestAds true, "
            "BannerAdPosition \"Bottom\", PlacementID \"banner\", interstitialPlacementID "
            "\"Interstitial_Android\", _androidAdUnitId \"Rewarded_Android\", UnityReady true, RewardedAd "
            "false",
            "--- preferences ---\nGameData = \"{",  // the routing saved the record
        });
}

TEST_F(AdRun, ATrackScriptsFillsFailuresTheViewerAndAPersonsHand) {
    // The events at 0 set up the networks before the first calls at 1. Slot 2, asked for at 1 with
    // a load time of 3 s, is ready at 4 at the earliest, so the show at 2 has to pass it over. A
    // viewer set for a named ad counts for its next show, while "*" holds for every later one.
    // With "person" the ad waits for an ad-hand event: the skip at 7 ends it, so the close at 8
    // finds nothing showing.
    const std::string text = Run(R"(
        {"at": 0, "ad-fill": "test-interstitial-1", "fill": false},
        {"at": 0, "ad-load-seconds": "test-interstitial-2", "seconds": 3},
        {"at": 0, "ad-fail": "Rewarded_Android", "on": "show", "error": "VIDEO_PLAYER_ERROR", "message": "broken"},
        {"at": 0, "ad-viewer": "Interstitial_Android", "viewer": "click"},
        {"at": 1, "call": "MonetizationManager", "operation": "LoadInterstitial"},
        {"at": 1, "call": "MonetizationManager", "operation": "ShowRewardedVideoMediation"},
        {"at": 2, "call": "MonetizationManager", "operation": "ShowGoogleInterstitialMediation"},
        {"at": 6, "ad-viewer": "*", "viewer": "person"},
        {"at": 6, "call": "MonetizationManager", "operation": "ShowGoogleInterstitialMediation"},
        {"at": 7, "ad-hand": "skip"},
        {"at": 8, "ad-hand": "close"},
        {"at": 8.5, "ad-inspect": true})");
    testing_support::ExpectInOrder(
        text, {
                  "Track: ad \"test-interstitial-1\" does not fill",
                  "Track: ad \"test-interstitial-2\" loads in 3 s",
                  "Track: ad \"Rewarded_Android\": the next show fails with VIDEO_PLAYER_ERROR \"broken\"",
                  "Track: ad viewer of the next show of \"Interstitial_Android\": click",
                  "Warning: Unity Ads Init Failed Rewarded_Android: VIDEO_PLAYER_ERROR-broken \n",
                  "Ads: interstitial \"test-interstitial-1\": no fill",
                  // Slot 2 is still loading and slot 1 has no ad: slot 3 serves.
                  "Info: Third Loaded\n",
                  "Ads: watched interstitial \"test-interstitial-3\"",
                  // Its close asked for all three slots again; slot 2 takes 3 s, so slot 3 serves again.
                  "Track: ad viewer of every show from now on: person",
                  "Info: Third Loaded\n",
                  "Track: ad skip on interstitial \"test-interstitial-3\"",
                  "Ads: left interstitial \"test-interstitial-3\"",
                  "Track: ad close: nothing is showing",
                  "Inspect: ads: nothing showing; no banner",
              });
}

TEST(AdTrack, BadAdEventsAreRefusedNamingTheField) {
    struct Case {
        const char* Event;
        const char* Error;
    };
    // Each row breaks one rule and gives a fragment of the message expected for it. The strings
    // are raw C++ literals, so a backslash in them is a JSON escape: the name a\"b reaches the
    // check as a"b, and the message a\nb as two lines. Both are refused for the decoded text.
    const Case cases[] = {
        {R"({"at": 0, "ad-fill": "x"})", "event 0: \"fill\" must be true or false"},
        {R"({"at": 0, "ad-fill": "x", "fill": 1})", "event 0: \"fill\" must be true or false"},
        {R"({"at": 0, "ad-fill": "with blank", "fill": true})", "not an ad unit or placement name"},
        {R"({"at": 0, "ad-fill": "", "fill": true})", "not an ad unit or placement name"},
        {R"({"at": 0, "ad-fill": "a\"b", "fill": true})", "not an ad unit or placement name"},
        {R"({"at": 0, "ad-viewer": "x", "viewer": "dance"})",
         "\"viewer\" is \"dance\", not one of watch, click, skip, close, person"},
        {R"({"at": 0, "ad-viewer": "x"})", "needs \"viewer\""},
        {R"({"at": 0, "ad-load-seconds": "x", "seconds": -1})", "\"seconds\" is -1, outside 0 to 86400"},
        {R"({"at": 0, "ad-fail": "x", "on": "click", "error": "E"})",
         "\"on\" is \"click\", not one of load, show"},
        {R"({"at": 0, "ad-fail": "x", "on": "load"})", "needs \"error\""},
        {R"({"at": 0, "ad-fail": "x", "on": "load", "error": ""})", "needs \"error\""},
        {R"({"at": 0, "ad-fail": "x", "on": "load", "error": "E", "message": "a\nb"})",
         "\"message\" must be printable"},
        {R"({"at": 0, "ad-hand": "watch"})", "\"ad-hand\" is \"watch\", not one of close, skip, click"},
        {R"({"at": 0, "ad-inspect": false})", "\"ad-inspect\" must be true"},
        {R"({"at": 0, "ad-inspect": true, "fill": true})",
         "\"fill\" belongs to an ad-fill event, not to \"ad-inspect\""},
        {R"({"at": 0, "ad-hand": "close", "ad-inspect": true})", "has two actions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Event);
        // Declared inside the loop, so an error left by one row cannot satisfy the next.
        std::vector<runner::TrackEvent> events;
        std::string error;
        // The first literal is made a std::string because two C strings cannot be joined with +.
        EXPECT_FALSE(runner::ParseTrack(std::string(R"({"events": [)") + c.Event + "]}", events, error));
        EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    }
    // The accepted counterpart of the rows above, with the optional "message" left out.
    std::vector<runner::TrackEvent> events;
    std::string error;
    ASSERT_TRUE(runner::ParseTrack(
        R"({"events": [{"at": 0, "ad-fail": "Rewarded_Android", "on": "show", "error": "NO_FILL"}]})", events,
        error))
        << error;
    // Fatal on failure, because the lines below index events[0].
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Type, runner::TrackEvent::Kind::Ad);
    EXPECT_EQ(events[0].Ad, runner::TrackEvent::AdAction::Fail);
    EXPECT_TRUE(events[0].OnShow);
    // The ad unit's name travels in Path, the code in Error, and "on": "show" becomes OnShow. The
    // absent message arrives as an empty string, not as an error.
    EXPECT_EQ(events[0].Path, "Rewarded_Android");
    EXPECT_EQ(events[0].Error, "NO_FILL");
    EXPECT_EQ(events[0].Message, "");
}

}  // namespace
