#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "engine/behaviour.hpp"
#include "engine/components/button.hpp"
#include "engine/components/text.hpp"
#include "engine/field_codec.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/tween_chain.hpp"
#include "state/game_data.hpp"

namespace game {

// The coin balance as the menu shows it: the plain number below 1000, thousands with two decimals and "K"
// below a million, millions with two decimals and "M" from there on ("999", "1.50K", "2.35M"). The
// division is done in single precision, so 999999 reads "1000.00K".
std::string ShortCoins(int total);

// The main menu: builds itself up behind the opening transition panel, shows the coin balance, switches
// music and effects, and is the hub to play, the shop, the settings panel and the quit dialog. Every way out
// takes the menu apart first and shuts the panel; every way back runs OpenMenuBtns.
//
// A second tap on a way out while the menu is already being taken apart (or the scene is being left) does
// nothing: each press acts once.
class MainMenuHandler final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(MainMenuHandler)
public:
    static void Describe(engine::ClassBuilder<MainMenuHandler>& c);
    void Awake() override;
    void Start() override;

    void UpdateCoins();
    void OpenMenuBtns();
    void OnClickPlay();
    void OnClickSetting();
    void OnClickShop();
    void OnClickBackShop();
    void OnClickGlasses();
    void OnClickCaps();
    void EffectsEnable();
    void OnClickMusic();
    void OnClickAboutUs();
    void OnClickQuit();
    void OnClickYes();
    void OnClickNo();

    static engine::Ref<MainMenuHandler> Instance;

    engine::Ref<engine::Object> PlayBtn;
    engine::Ref<engine::Object> CoinsBar;
    engine::Ref<engine::Object> MenuPanel;
    engine::Ref<engine::Object> TransPanel;  // child 0 the left half, child 1 the right half
    float TransPanelTime = 0;
    engine::Ref<engine::Object> MainCam;
    engine::Ref<engine::Object> ShopCam;
    engine::Ref<engine::Object> TitleImage;
    engine::Ref<engine::Object> SettingBtn;
    engine::Ref<engine::Object> BackBtn;
    engine::Ref<engine::Object> SettingsPanel;
    bool settingOpen = false;
    std::vector<engine::Ref<engine::Object>> ZemkoPlayer;  // shop previews, by GameManager.PlayerSelected
    engine::Ref<engine::Object> ShopBtn;
    engine::Ref<engine::Object> ShopPanel;
    engine::Ref<engine::Object> PlayerSelectionPanel;
    engine::Ref<engine::Object> Glassesbtn;
    engine::Ref<engine::Object> GlassesPanel;
    bool GlassesOpen = false;
    engine::Ref<engine::Object> Capsbtn;
    engine::Ref<engine::Object> CapsPanel;
    bool CapsOpen = false;
    bool ShopOpen = false;
    engine::Ref<engine::Object> QuitBtn;
    engine::Ref<engine::Object> QuitPanel;
    bool QuitOpen = false;
    engine::Ref<engine::Object> YesBtn;
    engine::Ref<engine::Object> NoBtn;
    engine::Ref<engine::Object> SidePanel;
    engine::Ref<engine::Button> EffectsButton;
    engine::Ref<engine::Button> MusicButton;
    std::shared_ptr<engine::Sprite> EffectButtonEnable;
    std::shared_ptr<engine::Sprite> EffectButtonDisable;
    std::shared_ptr<engine::Sprite> MusicButtonEnable;
    std::shared_ptr<engine::Sprite> MusicButtonDisable;
    engine::Ref<engine::Object> AboutUsBtn;
    engine::Ref<engine::Object> AboutUsPanel;
    bool AboutUsOpen = false;
    std::string AboutUsIOS;
    std::string AboutUsAndroid;  // the web page OnClickAboutUs opens
    std::shared_ptr<GameData> Gdata;
    float CurrentCoins = 0;  // the amount last shown, in coins, thousands or millions
    engine::Ref<engine::Text> Coins;
    engine::Ref<engine::Object> ShopEnv;

    // Read by tests and the shop: the toggles' states as this scene shows them.
    bool MusicStatus() const { return musicStatus; }
    bool EffectStatus() const { return effectStatus; }

private:
    // What follows a slide of the transition panel.
    enum class After : std::uint8_t { Open, Setting, Shop, Quit, Play };
    // Starts a way out unless one is under way already; false for a second tap.
    bool BeginExit();
    void TakeApart(After exit);
    void ShutForExit(After exit);
    // Slides the halves to +x / -x (right half, the slide sound, left half); `after` follows the left
    // half's arrival. False, logged, when the panel has no two halves.
    bool SlidePanel(float x, After after);
    void PanelArrived(std::uint32_t run, After after);
    void Opened();
    void HideTransPanel();
    void ShowSettings();
    void ShowShop();
    void ShowQuit();
    void LeaveForPlay();
    engine::Routine StayIfNotLeft();
    // One shop tab: its flag, its button, its panel (named for messages) and the panel's operations.
    struct ShopTab {
        bool* Open;
        engine::Ref<engine::Object>* Button;
        engine::Ref<engine::Object>* Panel;
        const char* Name;
        const char* OpenPanel;
        const char* ClosePanel;
    };
    void Tab(const ShopTab& own, const ShopTab& other);
    void Toggle(bool& status, engine::Button* button, const std::shared_ptr<engine::Sprite>& enable,
                const std::shared_ptr<engine::Sprite>& disable, bool music);
    void HideShopItemButtons();
    GameData* Record() const;

    engine::TweenChain chain_;
    bool musicStatus = true;
    bool effectStatus = true;
    std::uint32_t panelRun_ = 0;  // the latest slide; an earlier slide's arrival is stale
    bool exiting_ = false;        // a way out is under way, or its panel is open, until OpenMenuBtns
    int shownCoins_ = 0;          // the balance the coin bar was last written from
    bool coinsShown_ = false;
    bool shopClosing_ = false;  // the shop's back was pressed and its close chain has not ended
    bool quitting_ = false;     // Yes was pressed
};

}  // namespace game
