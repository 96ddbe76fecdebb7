// The main menu: its build-up and take-apart chains, the coin balance in short form, the toggles, the web
// page, Play with its ads, the shop tabs' flags, and taps that come twice.
#include <string>

#include <gtest/gtest.h>

#include "main_menu_scene.hpp"

namespace {

using front_end_test::MainMenuScene;
using front_end_test::ShopCalls;

class MainMenuTest : public MainMenuScene {};

TEST(ShortCoins, ReadsInCoinsThousandsOrMillionsWithTwoDecimals) {
    struct Case {
        int Coins;
        const char* Shown;
    };
    // The unit is chosen before the number is rounded: 999999 is still below a million, so it is
    // 999.999 thousands and reads "1000.00K". 2345678 is 2.345678 millions and rounds up to
    // "2.35M". The unit changes at exactly 1000 and 1000000, and a negative amount is shown as it
    // is.
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1.00K"},
        {1500, "1.50K"},
        {999999, "1000.00K"},
        {1000000, "1.00M"},
        {2345678, "2.35M"},
        {2147483647, "2147.48M"},
        {-5, "-5"},
    };
    for (const Case& c : cases) EXPECT_EQ(game::ShortCoins(c.Coins), c.Shown) << c.Coins;
}

TEST_F(MainMenuTest, TheBalanceOfTheSceneStartIsShownAndOnlyMillionsAreLogged) {
    struct Case {
        int Coins;
        const char* Label;
        float Current;
        bool Millions;
    };
    // CurrentCoins keeps the amount in the label's unit but without the label's rounding: 999999
    // gives 999.999 beside "1000.00K".
    const Case cases[] = {{0, "0", 0, false},           {999, "999", 999, false},
                          {1500, "1.50K", 1.5f, false}, {999999, "1000.00K", 999.999f, false},
                          {1000000, "1.00M", 1, true},  {2147483647, "2147.48M", 2147.48364f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Coins);
        Progress().TotalCoins = c.Coins;
        // The log gathers over all cases of the loop, so each case compares with the count before
        // its own load.
        const std::size_t millions = Logged("Amount is in millions");
        // The coins must be set before this load, because the menu takes the balance at the start
        // of the scene.
        Load();
        Step();
        EXPECT_EQ(At("Canvas/MenuPanel/CoinsBar/Coins").GetComponent<engine::Text>()->Value, c.Label);
        EXPECT_FLOAT_EQ(Menu().CurrentCoins, c.Current);
        EXPECT_EQ(Logged("Amount is in millions") - millions, c.Millions ? 1u : 0u);
        // A purchase later in the scene leaves the menu's label as it was.
        Progress().TotalCoins = 5;
        Play(0.5);
        EXPECT_EQ(At("Canvas/MenuPanel/CoinsBar/Coins").GetComponent<engine::Text>()->Value, c.Label);
    }
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(MainMenuTest, TheStartOpensThePanelBuildsTheMenuAndAsksForMusicAndBanners) {
    engine.SetTimeScale(0);  // left paused by a level
    Load();
    Step();
    EXPECT_EQ(engine.GetTime().TimeScale, 1);
    EXPECT_EQ(Played(kMenuMusic), 1u);
    EXPECT_EQ(Played(kTransition), 1u);
    EXPECT_EQ(Logged(kBigBanner), 1u);
    EXPECT_EQ(Logged("Banner Show Hona Chahia"), 2u);  // the big banner's line holds the small one's
    EXPECT_TRUE(Shown("Canvas/TransPanel"));
    EXPECT_FALSE(Shown("Canvas/MenuPanel"));
    // The menu shows once the panel has opened, and the panel goes once the side panel has filled.
    ASSERT_TRUE(PlayUntil([&] { return Shown("Canvas/MenuPanel"); }, 1));
    EXPECT_EQ(PanelState(), "open");
    EXPECT_TRUE(Shown("Canvas/TransPanel"));
    ASSERT_TRUE(PlayUntil([&] { return !Shown("Canvas/TransPanel"); }, 1));
    EXPECT_EQ(FillOf("Canvas/MenuPanel/SidePanel"), 1);
    // The side panel is full while the Play button is still at scale 0, which fixes the order of
    // the build-up: the side panel first, the button later.
    EXPECT_EQ(ScaleOf("Canvas/MenuPanel/PlayBtn"), 0);
    Play(kBuilt);
    EXPECT_EQ(MenuState(), "built");
    // The app-open ad loaded meanwhile: the next visit of the menu shows it on its first frame.
    EXPECT_EQ(Noted("show app-open"), 0u);
    Load();
    Step();
    EXPECT_EQ(Noted("show app-open"), 1u);
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(MainMenuTest, EachWayOutTakesTheMenuApartThenShowsItsPanel) {
    struct Case {
        const char* Button;
        const char* Panel;
        std::size_t BigBannerHidden;
    };
    // The last number is how many times hiding the big banner is logged between the tap and the
    // panel; the quit dialog leaves the banner alone.
    const Case cases[] = {{"Canvas/MenuPanel/SettingBtn", "Canvas/SettingsPanel", 1},
                          {"Canvas/MenuPanel/ShopBtn", "Canvas/ShopPanel", 2},
                          {"Canvas/MenuPanel/QuitBtn", "Canvas/QuitPanel", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Button);
        // Loads the scene anew, so the panel left open by the case before does not matter. The
        // sound and log counts run on, hence the differences below.
        Open();
        const std::size_t closes = Played(kClose);
        const std::size_t hidden = Logged(kBigBannerHidden);
        ASSERT_TRUE(Click(c.Button));
        EXPECT_EQ(Played(kClose) - closes, 1u);
        // 1.9 s after the tap the parts' chain of 1.8 s is over and the panel's 0.5 s of shutting
        // has begun. The 0.6 s that follow bring the total to 2.5 s, past the end at 2.3 s.
        Play(kTakenApart - 0.5);  // the chain is through, the panel shutting
        EXPECT_EQ(MenuState(), "apart");
        EXPECT_TRUE(Shown("Canvas/TransPanel"));
        EXPECT_FALSE(Shown(c.Panel));
        Play(0.6);
        EXPECT_TRUE(Shown(c.Panel));
        EXPECT_EQ(PanelState(), "shut");
        EXPECT_FALSE(Shown("Canvas/TransPanel"));
        EXPECT_EQ(Logged(kBigBannerHidden) - hidden, c.BigBannerHidden);
    }
    // The scene of the last case, the quit dialog, is still loaded here, so these checks are about
    // that one.
    EXPECT_FALSE(Shown("Canvas/MenuPanel"));
    EXPECT_EQ(Quit().CurrentState(), game::QuitMenuHandler::State::Opening);
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(MainMenuTest, TheShopSwitchesCamerasAndTheMenuCameraComesBackOnlyWithTheMenu) {
    Open();
    ASSERT_TRUE(Click("Canvas/MenuPanel/ShopBtn"));
    Play(kTakenApart + 0.2);
    EXPECT_TRUE(Menu().ShopOpen);
    EXPECT_FALSE(Shown("MainCam"));
    EXPECT_TRUE(Shown("ShopView/ShopCam"));
    EXPECT_TRUE(Shown("ShopView/ShopEnv"));
    EXPECT_EQ(ShopCalls(), std::vector<std::string>{"OpenShop"});

    // The shop's tabs and back button are the shop's to lay out: called as their bindings would.
    Menu().OnClickGlasses();
    // Taken between the tab and the two back taps, so the single new line shows that the second
    // tap did not bring the banner back again.
    const std::size_t banners = Logged(kBigBanner);
    Menu().OnClickBackShop();
    Menu().OnClickBackShop();  // a second tap while the shop closes
    EXPECT_EQ(Logged(kBigBanner) - banners, 1u);
    EXPECT_FALSE(Menu().GlassesOpen);
    EXPECT_FALSE(Menu().CapsOpen);
    EXPECT_FALSE(Interactable("Canvas/ShopPanel/Glassesbtn"));
    for (const char* item : {"PurchaseBtn", "SelectBtn", "PricePanel"}) {
        EXPECT_FALSE(Shown(std::string("Canvas/ShopPanel/") + item)) << item;
    }
    // The open item panel is closed before the shop itself, and both closings stand here once
    // although back was tapped twice.
    EXPECT_EQ(ShopCalls(),
              (std::vector<std::string>{"OpenShop", "OpenGlassesPanel", "CloseGlassesPanel", "CloseShop"}));
    // Until the shop's close chain gives the menu back, the shop's camera stays.
    Play(1);
    EXPECT_FALSE(Shown("MainCam"));
    Progress().TotalCoins = 42;  // spent in the shop
    Menu().OpenMenuBtns();
    EXPECT_EQ(At("Canvas/MenuPanel/CoinsBar/Coins").GetComponent<engine::Text>()->Value, "42")
        << "the menu shows the balance the shop left";
    EXPECT_FALSE(Menu().ShopOpen);
    EXPECT_TRUE(Shown("MainCam"));
    EXPECT_FALSE(Shown("ShopView/ShopCam"));
    EXPECT_FALSE(Shown("ShopView/ShopEnv"));
    Play(kBuilt);
    EXPECT_EQ(MenuState(), "built");
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(MainMenuTest, ATabTogglesItsOwnPanelAndAlwaysClosesTheOther) {
    Open();
    ASSERT_TRUE(Click("Canvas/MenuPanel/ShopBtn"));
    Play(kTakenApart + 0.2);
    game::MainMenuHandler& menu = Menu();
    struct Press {
        void (game::MainMenuHandler::*Tab)();
        bool Glasses, Caps;
        std::vector<std::string> Calls;
        bool ItemButtonsHidden;
    };
    // The rows build on each other, as each press starts from the flags the one before left. Caps
    // opens; glasses opens and closes caps; glasses closes itself; glasses opens with nothing to
    // close. The item buttons are hidden by the two presses that close a panel and stay after the
    // two that only open one.
    const Press presses[] = {
        {&game::MainMenuHandler::OnClickCaps, false, true, {"OpenCapsPanel"}, false},
        {&game::MainMenuHandler::OnClickGlasses, true, false, {"OpenGlassesPanel", "CloseCapsPanel"}, true},
        {&game::MainMenuHandler::OnClickGlasses, false, false, {"CloseGlassesPanel"}, true},
        {&game::MainMenuHandler::OnClickGlasses, true, false, {"OpenGlassesPanel"}, false},
    };
    for (const Press& p : presses) {
        // The items are shown again before each press, so a hidden PurchaseBtn can only be the
        // work of this press.
        for (const char* item : {"PurchaseBtn", "SelectBtn", "PricePanel"}) {
            At(std::string("Canvas/ShopPanel/") + item).SetActive(true);
        }
        ShopCalls().clear();
        (menu.*p.Tab)();
        EXPECT_EQ(menu.GlassesOpen, p.Glasses);
        EXPECT_EQ(menu.CapsOpen, p.Caps);
        EXPECT_FALSE(menu.GlassesOpen && menu.CapsOpen);
        EXPECT_EQ(ShopCalls(), p.Calls);
        EXPECT_EQ(!Shown("Canvas/ShopPanel/PurchaseBtn"), p.ItemButtonsHidden);
        if (p.Glasses) {
            EXPECT_TRUE(Shown("Canvas/ShopPanel/GlassesPanel"));
        }
        if (p.Caps) {
            EXPECT_TRUE(Shown("Canvas/ShopPanel/CapsPanel"));
        }
    }
    // Leaving with the caps panel open closes it and clears both flags.
    menu.OnClickCaps();
    // Cleared after the caps tab, so the list holds only the calls made on leaving. The loop ended
    // with glasses open; the caps tab has closed it, so leaving has just caps to close.
    ShopCalls().clear();
    menu.OnClickBackShop();
    EXPECT_FALSE(menu.GlassesOpen);
    EXPECT_FALSE(menu.CapsOpen);
    EXPECT_EQ(ShopCalls(), (std::vector<std::string>{"CloseCapsPanel", "CloseShop"}));
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(MainMenuTest, PlayShutsThePanelThenChangesTheSceneWithAnInterstitialOnlyUnderMenuAd) {
    for (const bool menuAd : {true, false}) {
        SCOPED_TRACE(menuAd ? "MenuAd on" : "MenuAd off");
        // Set before the menu is opened, since the same asset is kept from one pass to the next
        // and would still hold the former value.
        Progress().MenuAd = menuAd;
        Open();
        const std::size_t interstitials = Interstitials();
        const std::size_t hidden = Logged(kBigBannerHidden);
        const std::size_t closes = Played(kClose);
        const std::size_t clicks = Played(kPlayClick);
        ASSERT_TRUE(Click("Canvas/MenuPanel/PlayBtn"));
        // The click itself still succeeds, so the button does not refuse it. One sound and one
        // hidden banner for two clicks show that the handler ignores the second.
        EXPECT_TRUE(Click("Canvas/MenuPanel/PlayBtn"));  // a second tap while the panel shuts
        EXPECT_EQ(Played(kPlayClick) - clicks, 1u);
        EXPECT_EQ(Logged(kBigBannerHidden) - hidden, 1u);
        // The panel needs 0.5 s to shut: at 0.45 s the menu's scene is still there, at 0.55 s it
        // has changed. The close sound belongs to the change and not to the tap, so it has not
        // been heard yet here.
        Play(0.45);
        EXPECT_EQ(Scene(), "MainMenu");
        EXPECT_EQ(Played(kClose), closes);
        Play(0.1);
        EXPECT_EQ(Scene(), "PlayerSelection");
        EXPECT_EQ(Played(kClose) - closes, 1u);
        EXPECT_EQ(Interstitials() - interstitials, menuAd ? 1u : 0u);
        Play(4);  // the interstitial closes
    }
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(MainMenuTest, PlayPressedDuringTheBuildUpLeavesOnceAndTheBuildUpStops) {
    Load();
    Play(0.7);  // the panel has opened; the side panel fills
    // Called on the handler, not clicked: the side panel fills until about 1.0 s, and the Play
    // button has scale 0 until then.
    Menu().OnClickPlay();
    Menu().OnClickPlay();
    EXPECT_EQ(Played(kPlayClick), 1u);
    EXPECT_TRUE(Shown("Canvas/TransPanel"));
    // At 0.7 + 0.4 = 1.1 s an unbroken build-up would already have hidden the panel, which it does
    // at about 1.0 s, while the shutting that began at 0.7 s still has 0.1 s to go. The next 0.2 s
    // take it past its end and into the scene change.
    Play(0.4);
    // The stopped build-up does not hide the shutting panel.
    EXPECT_TRUE(Shown("Canvas/TransPanel"));
    Play(0.2);
    EXPECT_EQ(Scene(), "PlayerSelection");
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(MainMenuTest, APressOnAWayOutDuringAnotherWayOutIsIgnored) {
    Open();
    ASSERT_TRUE(Click("Canvas/MenuPanel/SettingBtn"));
    Play(0.1);
    // Direct calls reach the handler whatever state the buttons are in, so it is the handler's own
    // check that has to turn them down, 0.1 s into a take-apart of 2.3 s.
    Menu().OnClickSetting();
    Menu().OnClickQuit();
    Menu().OnClickShop();
    Menu().OnClickPlay();
    // The one close sound is the first tap's; the four ignored calls make no sound either.
    EXPECT_EQ(Played(kClose), 1u);
    EXPECT_EQ(Played(kPlayClick), 0u);
    Play(kTakenApart + 0.2);
    EXPECT_TRUE(Shown("Canvas/SettingsPanel"));
    EXPECT_FALSE(Shown("Canvas/QuitPanel"));
    EXPECT_FALSE(Shown("Canvas/ShopPanel"));
    EXPECT_EQ(Played(kTransition), 2u);  // the opening and one shutting
    EXPECT_EQ(Scene(), "MainMenu");
    EXPECT_TRUE(ShopCalls().empty());
}

TEST_F(MainMenuTest, TheTogglesStartFromTheSoundManagerAndWriteItTheEffectsSwitchKept) {
    // The switch is kept as the text "True" or "False". It has to be stored before Load, as the
    // menu and the music take it up at the start.
    host.Prefs().SetString("sounds_settings_key", "False");
    Load();
    Step();
    const auto* effects = At("MainCam/Backdrop/EffectsButton").GetComponent<engine::Image>();
    const auto* music = At("MainCam/Backdrop/MusicButton").GetComponent<engine::Image>();
    EXPECT_EQ(effects->OverrideSprite, Menu().EffectButtonDisable);
    EXPECT_EQ(music->OverrideSprite, nullptr);  // on at start: the layout's sprite stays
    EXPECT_FALSE(Menu().EffectStatus());
    EXPECT_EQ(Played(kMenuMusic), 0u);  // effects off: no new music either

    // A toggle in spite of its name: this call turns the effects on, the next one turns them off,
    // and each stores the new state at once.
    Menu().EffectsEnable();
    EXPECT_EQ(effects->OverrideSprite, Menu().EffectButtonEnable);
    EXPECT_TRUE(Sound().EffectsEnabled());
    EXPECT_EQ(host.Prefs().GetString("sounds_settings_key"), "True");
    Menu().EffectsEnable();
    EXPECT_EQ(host.Prefs().GetString("sounds_settings_key"), "False");

    Menu().OnClickMusic();
    EXPECT_EQ(music->OverrideSprite, Menu().MusicButtonDisable);
    EXPECT_FALSE(Sound().MusicEnabled());
    // Switching the music off disables the audio source as well as clearing the manager's flag.
    EXPECT_FALSE(Sound()._BGAudioSource->Enabled());
    Menu().OnClickMusic();
    EXPECT_EQ(music->OverrideSprite, Menu().MusicButtonEnable);
    EXPECT_TRUE(Sound().MusicEnabled());

    // Without sprites in the layout a toggle only flips its own flag.
    const auto shown = music->OverrideSprite;
    Menu().MusicButtonEnable = nullptr;
    Menu().MusicButtonDisable = nullptr;
    Menu().OnClickMusic();
    EXPECT_FALSE(Menu().MusicStatus());
    // The menu's flag and the sound manager differ from here on: the flag is off while the music
    // stays on.
    EXPECT_TRUE(Sound().MusicEnabled());
    EXPECT_EQ(music->OverrideSprite, shown);
}

TEST_F(MainMenuTest, TheWebPageGoesThroughTheAppServiceAndAnEmptyAddressIsLogged) {
    Open();
    Menu().OnClickAboutUs();
    // An ASSERT and not an EXPECT, because the next line indexes the list and needs its first
    // entry to exist.
    ASSERT_EQ(host.App.OpenedUrls().size(), 1u);
    EXPECT_EQ(host.App.OpenedUrls()[0], Menu().AboutUsAndroid);
    Menu().AboutUsAndroid.clear();
    Menu().OnClickAboutUs();
    // The count is still the one from the first call, so an empty address is never handed to the
    // app service.
    EXPECT_EQ(host.App.OpenedUrls().size(), 1u);
    EXPECT_EQ(Logged("no web page is set"), 1u);
}

TEST_F(MainMenuTest, AFailedSceneChangeBringsTheMenuBack) {
    // Removes only the copy that the fixture wrote into the test's own folder. It has to be gone
    // before Play is tapped, so that the scene change at the end of the shutting fails.
    std::filesystem::remove(content.Dir() / "scenes/PlayerSelection.json");
    Open();
    ASSERT_TRUE(Click("Canvas/MenuPanel/PlayBtn"));
    // Just past the 0.5 s of shutting, so the change has been tried and has failed.
    Play(0.6);
    EXPECT_EQ(Scene(), "MainMenu");
    // Only a lower bound: the failed load must be reported as an error, but how many lines that
    // takes is not fixed here.
    EXPECT_GE(Errors(), 1u);
    EXPECT_EQ(Logged("the scene did not change; the menu stays"), 1u);
    // The panel has to open again and the whole chain run anew, so the wait is that of a first
    // build-up.
    Play(kBuilt);
    EXPECT_EQ(PanelState(), "open");
    EXPECT_FALSE(Shown("Canvas/TransPanel"));
    EXPECT_EQ(MenuState(), "built");
    // The menu takes taps again.
    ASSERT_TRUE(Click("Canvas/MenuPanel/SettingBtn"));
    Play(kTakenApart + 0.2);
    EXPECT_TRUE(Shown("Canvas/SettingsPanel"));
}

TEST_F(MainMenuTest, AShopPanelWithoutItsHandlerIsLoggedAndTheMenuComesBack) {
    content.Prefab("ShopPanel", R"({"objects": [{"name": "ShopPanel", "active": false, "children": [
        {"name": "GlassesPanel"}, {"name": "CapsPanel"}, {"name": "Glassesbtn", "components": [{"type": "Button"}]},
        {"name": "Capsbtn", "components": [{"type": "Button"}]},
        {"name": "BackShop", "components": [{"type": "Button"}]}]}]})");
    Open();
    ASSERT_TRUE(Click("Canvas/MenuPanel/ShopBtn"));
    // The shop is asked to open only after the take-apart of 2.3 s, so by now the menu has to have
    // put back its camera and hidden the shop's panel. The build-up that follows needs the further
    // wait below.
    Play(kTakenApart + 0.2);
    EXPECT_EQ(Logged("ShopPanel has nothing to run OpenShop on"), 1u);
    EXPECT_FALSE(Menu().ShopOpen);
    EXPECT_TRUE(Shown("MainCam"));
    EXPECT_FALSE(Shown("Canvas/ShopPanel"));
    Play(kBuilt);
    EXPECT_EQ(MenuState(), "built");
}

}  // namespace
