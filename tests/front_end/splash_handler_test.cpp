#include "front_end/splash_handler.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ads/monetization_manager.hpp"
#include "engine/components/image.hpp"
#include "engine/engine.hpp"
#include "state/game_manager.hpp"
#include "support/engine_fixture.hpp"
#include "support/level_scene.hpp"

namespace {

namespace scene = testing_support::level_scene;

// The splash with the run-wide objects its routines call, and an empty main menu to move to.
class SplashHandlerTest : public testing_support::ContentHolder, public testing_support::GameFixture {
protected:
    SplashHandlerTest() : GameFixture(content.Dir()) {
        testing_support::ResetGameStatics();
        host.Ads.SetClock([this] { return engine.GetTime().UnscaledTime; });
        content.CopyFromGame("data/GameData.json");
        content.Scene("MainMenu", R"({"objects": [{"name": "MainMenuScreen"}]})");
    }
    ~SplashHandlerTest() override { testing_support::ResetGameStatics(); }

    void Begin(const std::string& runWide) {
        content.Scene("Splash",
                      scene::Scene({runWide, R"({"name": "Canvas", "components": [{"type": "Canvas"},
            {"type": "SplashHandler", "fields": {"Slider": "Canvas/Bar"}}], "children": [
            {"name": "Bar", "components": [{"type": "Image", "fields": {"FillAmount": 0}}]}]})"}));
        ASSERT_TRUE(engine.LoadSceneNow("Splash"));
        bar = &engine.Find("Canvas/Bar")->GetComponent<engine::Image>()->FillAmount;
    }
    // Runs frames until the scaled clock reaches `time`. Frames of 1/64 s keep each wait's lateness (up to
    // a frame, as on any frame rate) small against the 0.2 s between a tween's end and the next one's start.
    void RunTo(double time) { Run(time - engine.GetTime().Time, 1.0 / 64); }

    static constexpr const char* kRunWide = R"({"name": "GameManager", "components": [{"type": "GameManager",
        "fields": {"GData": "GameData"}}]}, {"name": "MonetizationManager", "components": [
        {"type": "MonetizationManager", "fields": {"Gdata": "GameData"}}]})";
    const float* bar = nullptr;
};

TEST_F(SplashHandlerTest, TheBarFillsInEightTimedStepsThatNeverReachFull) {
    Begin(kRunWide);
    RunTo(0.875);
    EXPECT_EQ(*bar, 0) << "the first step starts after a second";
    // Each step's tween has ended and the next has not begun: the bar stands at that step's target.
    struct Step {
        double At;
        float Fill;
    };
    const Step steps[] = {{2.17, 0.1f}, {3.37, 0.225f}, {4.57, 0.35f}, {5.77, 0.475f},
                          {6.97, 0.6f}, {8.17, 0.725f}, {9.37, 0.85f}, {10.57, 0.975f}};
    float before = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.At);
        RunTo(s.At - 0.5);  // mid-tween: on its way up
        EXPECT_GT(*bar, before);
        EXPECT_LT(*bar, s.Fill);
        RunTo(s.At);
        EXPECT_NEAR(*bar, s.Fill, 1e-5);
        before = s.Fill;
    }
    RunTo(10.875);
    EXPECT_NEAR(*bar, 0.975f, 1e-5);
    EXPECT_NEAR(engine.FindObjectOfType<game::SplashHandler>()->FillValue, 1.1f, 1e-5);
    EXPECT_EQ(engine.ActiveSceneName(), "Splash");
}

TEST_F(SplashHandlerTest, BannersAndInterstitialsAreAskedForAtTwoSecondsAndTheBannersGoAtElevenWithTheScene) {
    Begin(kRunWide);
    RunTo(1.875);
    EXPECT_FALSE(Logged("big Banner Show Hona Chahia"));
    EXPECT_FALSE(Logged("Banner Show Hona Chahia"));
    RunTo(2.125);
    const auto& lines = host.Log.Lines();
    std::vector<std::string> asked;
    for (const auto& l : lines) {
        if (l.Message.find("Banner Show") != std::string::npos) asked.push_back(l.Message);
    }
    EXPECT_EQ(asked, (std::vector<std::string>{" big Banner Show Hona Chahia", "Banner Show Hona Chahia"}));
    RunTo(3);  // the loads take half a second
    EXPECT_EQ(host.Ads.Banners().size(), 2u);
    const auto* ads = engine.FindObjectOfType<game::MonetizationManager>();
    ASSERT_NE(ads, nullptr);
    EXPECT_NE(ads->interstitial1, host::kNoAd);
    EXPECT_NE(ads->interstitial2, host::kNoAd);
    EXPECT_NE(ads->interstitial3, host::kNoAd);

    RunTo(10.875);
    EXPECT_EQ(engine.ActiveSceneName(), "Splash");
    EXPECT_FALSE(Logged("Banner Big Destroyed"));
    RunTo(11.125);
    EXPECT_EQ(engine.ActiveSceneName(), "MainMenu");
    EXPECT_TRUE(host.Ads.Banners().empty());
    std::vector<std::string> hidden;
    for (const auto& l : lines) {
        if (l.Message.find("Destroyed") != std::string::npos) hidden.push_back(l.Message);
    }
    EXPECT_EQ(hidden, (std::vector<std::string>{"Banner Big Destroyed", "Banner Destroyed"}));
    // The game manager came along; the splash's own bar did not.
    EXPECT_NE(game::GameManager::instance.Get(), nullptr);
    EXPECT_EQ(engine.Find("Canvas/Bar"), nullptr);
    EXPECT_EQ(host.Log.Count(host::LogLevel::Error), 0u);
}

TEST_F(SplashHandlerTest, WithoutTheRunWideObjectsTheSplashStillMovesOnToTheMenu) {
    Begin(R"({"name": "Nothing"})");
    engine.SetTimeScale(0);  // a frozen game left behind: the splash runs at full speed all the same
    Frame();
    EXPECT_EQ(engine.GetTime().TimeScale, 1);
    RunTo(11.125);
    EXPECT_EQ(engine.ActiveSceneName(), "MainMenu");
    EXPECT_TRUE(Logged("SplashHandler: no GameManager to change the scene"));
    EXPECT_FALSE(Logged("Banner Show Hona Chahia")) << "no mediation, no ads";
}

}  // namespace
