// The quit dialog: its opening with the menu's interstitial, No giving the menu back, Yes quitting with the
// progress and the preferences kept, and taps that come twice.
#include <string>

#include <gtest/gtest.h>

#include "main_menu_scene.hpp"

namespace {

using front_end_test::MainMenuScene;

// The host's store, counting flushes and saves of the progress record.
class WatchedPrefs final : public host::Preferences {
public:
    explicit WatchedPrefs(host::Preferences& inner) : inner_(inner) {}
    int GetInt(std::string_view key, int fallback) const override { return inner_.GetInt(key, fallback); }
    std::string GetString(std::string_view key, std::string_view fallback) const override {
        return inner_.GetString(key, fallback);
    }
    bool HasKey(std::string_view key) const override { return inner_.HasKey(key); }
    void SetInt(std::string_view key, int value) override { inner_.SetInt(key, value); }
    void SetString(std::string_view key, std::string_view value) override {
        if (key == "GameData") ++Saves;
        inner_.SetString(key, value);
    }
    void DeleteKey(std::string_view key) override { inner_.DeleteKey(key); }
    bool Flush() override {
        ++Flushes;
        return inner_.Flush();
    }
    int Saves = 0;
    int Flushes = 0;

private:
    host::Preferences& inner_;
};

class QuitMenuTest : public MainMenuScene {
protected:
    // Opens the menu, then the dialog, and plays until it has popped in.
    void OpenDialog() {
        Open();
        ASSERT_TRUE(Click("Canvas/MenuPanel/QuitBtn"));
        Play(kTakenApart + 0.1);
        ASSERT_TRUE(Shown("Canvas/QuitPanel"));
    }
};

TEST_F(QuitMenuTest, TheDialogPopsInStepByStepAndAsksForAnInterstitialOnlyUnderMenuAd) {
    for (const bool menuAd : {true, false}) {
        SCOPED_TRACE(menuAd ? "MenuAd on" : "MenuAd off");
        Progress().MenuAd = menuAd;
        Open();
        ASSERT_TRUE(Click("Canvas/MenuPanel/QuitBtn"));
        ASSERT_TRUE(PlayUntil([&] { return Shown("Canvas/QuitPanel"); }, kTakenApart + 0.2));
        const std::size_t interstitials = Interstitials();
        EXPECT_EQ(FillOf("Canvas/QuitPanel"), 0);
        EXPECT_EQ(ScaleOf("Canvas/QuitPanel/Text"), 0);
        // Each step starts as the one before completes: the background, the text, Yes, then No.
        ASSERT_TRUE(PlayUntil([&] { return FillOf("Canvas/QuitPanel") == 1; }, 0.4));
        EXPECT_LT(ScaleOf("Canvas/QuitPanel/Text"), 1);
        ASSERT_TRUE(PlayUntil([&] { return ScaleOf("Canvas/QuitPanel/Yes") == 1; }, 0.5));
        EXPECT_EQ(ScaleOf("Canvas/QuitPanel/Text"), 1);
        EXPECT_LT(ScaleOf("Canvas/QuitPanel/No"), 1);
        EXPECT_EQ(Interstitials(), interstitials);
        ASSERT_TRUE(
            PlayUntil([&] { return Quit().CurrentState() == game::QuitMenuHandler::State::Open; }, 0.3));
        EXPECT_EQ(ScaleOf("Canvas/QuitPanel/No"), 1);
        EXPECT_EQ(Interstitials() - interstitials, menuAd ? 1u : 0u);
        Play(4);
    }
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(QuitMenuTest, NoClosesTheDialogOnceAndHidesItOnlyAfterTheMenuHasStartedComingBack) {
    Progress().MenuAd = false;
    OpenDialog();
    Play(1);
    const std::size_t closes = Played(kClose);
    ASSERT_TRUE(Click("Canvas/QuitPanel/No"));
    ASSERT_TRUE(Click("Canvas/QuitPanel/No"));  // pressed again as it closes: heard, not acted on twice
    EXPECT_EQ(Played(kClose) - closes, 2u);
    ASSERT_TRUE(PlayUntil([&] { return ScaleOf("Canvas/QuitPanel/Text") == 0; }, 0.7));
    for (const char* part : {"No", "Yes", "Text"}) {
        EXPECT_EQ(ScaleOf(std::string("Canvas/QuitPanel/") + part), 0) << part;
    }
    EXPECT_TRUE(Shown("Canvas/QuitPanel"));
    EXPECT_FALSE(Shown("Canvas/TransPanel"));
    const std::size_t slides = Played(kTransition);
    ASSERT_TRUE(PlayUntil([&] { return !Shown("Canvas/QuitPanel"); }, 0.5));
    // The dialog went in the same step as the menu's opening began: the panel shows and slides.
    EXPECT_TRUE(Shown("Canvas/TransPanel"));
    EXPECT_EQ(Played(kTransition) - slides, 1u);
    EXPECT_EQ(FillOf("Canvas/QuitPanel"), 0);
    EXPECT_EQ(Quit().CurrentState(), game::QuitMenuHandler::State::Closed);
    Play(kBuilt);
    EXPECT_EQ(MenuState(), "built");
    EXPECT_EQ(Played(kTransition) - slides, 1u);
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(QuitMenuTest, YesSavesTheSettingsFlushesThePreferencesAndQuitsOnce) {
    OpenDialog();
    Play(1);
    WatchedPrefs prefs(host.Prefs());
    engine.Services().Prefs = &prefs;
    Progress().Music = 0.3f;  // changed in the settings since the last save
    ASSERT_TRUE(Click("Canvas/QuitPanel/Yes"));
    ASSERT_TRUE(Click("Canvas/QuitPanel/Yes"));
    EXPECT_EQ(host.App.QuitCalls(), 1);
    EXPECT_EQ(prefs.Saves, 1);
    EXPECT_GE(prefs.Flushes, 1);
    EXPECT_NE(host.Prefs().GetString("GameData").find("\"Music\":0.3"), std::string::npos);
    engine.Services().Prefs = &host.Prefs();
}

TEST_F(QuitMenuTest, ClosingWhileItOpensTurnsItRoundAndItOpensAgainLater) {
    Progress().MenuAd = false;
    Open();
    ASSERT_TRUE(Click("Canvas/MenuPanel/QuitBtn"));
    ASSERT_TRUE(PlayUntil([&] { return Shown("Canvas/QuitPanel"); }, kTakenApart + 0.2));
    Play(0.4);
    Menu().OnClickNo();
    EXPECT_EQ(Quit().CurrentState(), game::QuitMenuHandler::State::Closing);
    Play(1);
    EXPECT_FALSE(Shown("Canvas/QuitPanel"));
    Play(kBuilt);
    EXPECT_EQ(MenuState(), "built");
    ASSERT_TRUE(Click("Canvas/MenuPanel/QuitBtn"));
    Play(kTakenApart + 1.2);
    EXPECT_EQ(Quit().CurrentState(), game::QuitMenuHandler::State::Open);
    EXPECT_EQ(ScaleOf("Canvas/QuitPanel/No"), 1);
    EXPECT_EQ(FillOf("Canvas/QuitPanel"), 1);  // the card the closing emptied is filled again
    EXPECT_EQ(Errors(), 0u);
}

}  // namespace
