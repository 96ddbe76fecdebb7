/*
 * Runs the main menu scene: it builds the menu up, shows the coin balance, switches sound, and
 * leads to the shop, settings, quit dialog and character selection. A way out passes BeginExit,
 * then TakeApart plays the closing chain, ShutForExit slides the transition halves together, and
 * PanelArrived picks what to show; Play skips the chain and slides at once. The way back is
 * OpenMenuBtns, which slides the halves apart and lets Opened bring the parts in. The exiting_
 * flag blocks further exits until OpenMenuBtns clears it, and panelRun_ tells the newest slide
 * from older ones. When a part of the layout or a handler is absent, the flow goes on without the
 * animation or returns to the menu, so the player isn't left behind a shut panel.
 */
#include "front_end/main_menu_handler.hpp"

#include <cstdio>

#include "ads/app_open_ad_manager.hpp"
#include "ads/monetization_manager.hpp"
#include "audio/sound_manager.hpp"
#include "engine/components/image.hpp"
#include "engine/engine.hpp"
#include "engine/logger.hpp"
#include "engine/tween.hpp"
#include "front_end/quit_menu_handler.hpp"
#include "front_end/setting_handler.hpp"
#include "host/services.hpp"
#include "level_ui/screen_support.hpp"
#include "shop/shop_system.hpp"
#include "state/game_manager.hpp"

namespace game {

engine::Ref<MainMenuHandler> MainMenuHandler::Instance;

namespace {
using engine::TweenProperty;
// SlidePanel gives the right half this x and the left half its negative: shut puts them at 655 and
// -655, open at 1700 and -1700.
constexpr float kPanelShut = 655;
constexpr float kPanelOpen = 1700;
// Local x of the setting, shop and quit buttons when shown and when moved away. Opened and
// TakeApart must use the same pair, or a button would not come back to its place.
constexpr float kButtonIn = 116;
constexpr float kButtonOut = -685;
constexpr float kPop = 0.2f;
constexpr float kSlide = 0.3f;
constexpr float kSideFill = 0.5f;

// A null object or one without a Button is passed over silently, so the shop tabs work in layouts
// that lack the button.
void SetInteractable(engine::Object* object, bool interactable) {
    if (!object) return;
    if (auto* button = object->GetComponent<engine::Button>()) button->Interactable = interactable;
}

// Calls a panel's operation by name on the first behaviour of the object that has it (the shop's
// handlers are bound this way, as buttons are). False, logged, when there is none.
bool CallOn(engine::Behaviour& from, engine::Object* target, const char* operation, const char* what) {
    if (target) {
        for (const auto& behaviour : target->Behaviours()) {
            // The first behaviour that knows the operation decides the result; later ones are not
            // tried, even if the call returns false. A false from here is not logged by this
            // function, unlike the one below.
            if (behaviour->Class().FindOperation(operation)) return behaviour->CallOperation(operation);
        }
    }
    // Reached both for a null target and for an object where no behaviour has the operation.
    from.Log().Error(std::string("MainMenuHandler: ") + what + " has nothing to run " + operation + " on");
    return false;
}
}  // namespace

// The bands must stay the same as in UpdateCoins, which computes CurrentCoins from them. For
// example 12340 gives "12.34K" and 1000000 gives "1.00M". A negative total falls in the first band
// and prints in full. The longest result, from the lowest int, has 11 characters, so the buffer is
// large enough.
std::string ShortCoins(int total) {
    char text[32];
    if (total < 1000) {
        std::snprintf(text, sizeof text, "%d", total);
    } else if (total <= 999999) {
        std::snprintf(text, sizeof text, "%.2fK", static_cast<double>(static_cast<float>(total) / 1000.0f));
    } else {
        std::snprintf(text, sizeof text, "%.2fM",
                      static_cast<double>(static_cast<float>(total) / 1000000.0f));
    }
    return text;
}

// Registers fields and operations under text names, which is how CallOn finds an operation on
// another behaviour. The text and the member are separate: renaming one does not rename the other.
// Private state such as chain_ and exiting_ is not registered and starts from its initialisers in
// the header.
void MainMenuHandler::Describe(engine::ClassBuilder<MainMenuHandler>& c) {
    c.Field("PlayBtn", &MainMenuHandler::PlayBtn)
        .Field("CoinsBar", &MainMenuHandler::CoinsBar)
        .Field("MenuPanel", &MainMenuHandler::MenuPanel)
        .Field("TransPanel", &MainMenuHandler::TransPanel)
        .Field("TransPanelTime", &MainMenuHandler::TransPanelTime)
        .Field("MainCam", &MainMenuHandler::MainCam)
        .Field("ShopCam", &MainMenuHandler::ShopCam)
        .Field("TitleImage", &MainMenuHandler::TitleImage)
        .Field("SettingBtn", &MainMenuHandler::SettingBtn)
        .Field("BackBtn", &MainMenuHandler::BackBtn)
        .Field("SettingsPanel", &MainMenuHandler::SettingsPanel)
        .Field("settingOpen", &MainMenuHandler::settingOpen)
        .Field("ZemkoPlayer", &MainMenuHandler::ZemkoPlayer)
        .Field("ShopBtn", &MainMenuHandler::ShopBtn)
        .Field("ShopPanel", &MainMenuHandler::ShopPanel)
        .Field("PlayerSelectionPanel", &MainMenuHandler::PlayerSelectionPanel)
        .Field("Glassesbtn", &MainMenuHandler::Glassesbtn)
        .Field("GlassesPanel", &MainMenuHandler::GlassesPanel)
        .Field("GlassesOpen", &MainMenuHandler::GlassesOpen)
        .Field("Capsbtn", &MainMenuHandler::Capsbtn)
        .Field("CapsPanel", &MainMenuHandler::CapsPanel)
        .Field("CapsOpen", &MainMenuHandler::CapsOpen)
        .Field("ShopOpen", &MainMenuHandler::ShopOpen)
        .Field("QuitBtn", &MainMenuHandler::QuitBtn)
        .Field("QuitPanel", &MainMenuHandler::QuitPanel)
        .Field("QuitOpen", &MainMenuHandler::QuitOpen)
        .Field("YesBtn", &MainMenuHandler::YesBtn)
        .Field("NoBtn", &MainMenuHandler::NoBtn)
        .Field("SidePanel", &MainMenuHandler::SidePanel)
        .Field("EffectsButton", &MainMenuHandler::EffectsButton)
        .Field("MusicButton", &MainMenuHandler::MusicButton)
        .Field("EffectButtonEnable", &MainMenuHandler::EffectButtonEnable)
        .Field("EffectButtonDisable", &MainMenuHandler::EffectButtonDisable)
        .Field("MusicButtonEnable", &MainMenuHandler::MusicButtonEnable)
        .Field("MusicButtonDisable", &MainMenuHandler::MusicButtonDisable)
        .Field("AboutUsBtn", &MainMenuHandler::AboutUsBtn)
        .Field("AboutUsPanel", &MainMenuHandler::AboutUsPanel)
        .Field("AboutUsOpen", &MainMenuHandler::AboutUsOpen)
        .Field("AboutUsIOS", &MainMenuHandler::AboutUsIOS)
        .Field("AboutUsAndroid", &MainMenuHandler::AboutUsAndroid)
        .Field("Gdata", &MainMenuHandler::Gdata)
        .Field("CurrentCoins", &MainMenuHandler::CurrentCoins)
        .Field("Coins", &MainMenuHandler::Coins)
        .Field("ShopEnv", &MainMenuHandler::ShopEnv)
        .Operation("UpdateCoins", &MainMenuHandler::UpdateCoins)
        .Operation("OpenMenuBtns", &MainMenuHandler::OpenMenuBtns)
        .Operation("OnClickPlay", &MainMenuHandler::OnClickPlay)
        .Operation("OnClickSetting", &MainMenuHandler::OnClickSetting)
        .Operation("OnClickShop", &MainMenuHandler::OnClickShop)
        .Operation("OnClickBackShop", &MainMenuHandler::OnClickBackShop)
        .Operation("OnClickGlasses", &MainMenuHandler::OnClickGlasses)
        .Operation("OnClickCaps", &MainMenuHandler::OnClickCaps)
        .Operation("EffectsEnable", &MainMenuHandler::EffectsEnable)
        .Operation("OnClickMusic", &MainMenuHandler::OnClickMusic)
        .Operation("OnClickAboutUs", &MainMenuHandler::OnClickAboutUs)
        .Operation("OnClickQuit", &MainMenuHandler::OnClickQuit)
        .Operation("OnClickYes", &MainMenuHandler::OnClickYes)
        .Operation("OnClickNo", &MainMenuHandler::OnClickNo);
}

void MainMenuHandler::Awake() {
    // A menu of an unloaded scene is gone, so each visit publishes its own; a second live one does not.
    if (!Instance.Get()) Instance = this;
}

// OpenMenuBtns comes before UpdateCoins here, and its own coin refresh is skipped because
// coinsShown_ is still false; the UpdateCoins call after it does the first write of the label.
void MainMenuHandler::Start() {
    GetEngine().SetTimeScale(1);
    OpenMenuBtns();
    UpdateCoins();
    SoundManager* sound = SoundManager::Instance(GetEngine());
    // Both status flags start true, so only a switched-off setting needs work. The sprite and flag
    // are set directly because Toggle would flip the flag, play a click and write the setting
    // back.
    if (sound && !sound->EffectsEnabled()) {
        if (auto* image = EffectsButton ? EffectsButton->Owner().GetComponent<engine::Image>() : nullptr) {
            image->OverrideSprite = EffectButtonDisable;
        }
        effectStatus = false;
    }
    if (sound && !sound->MusicEnabled()) {
        if (auto* image = MusicButton ? MusicButton->Owner().GetComponent<engine::Image>() : nullptr) {
            image->OverrideSprite = MusicButtonDisable;
        }
        musicStatus = false;
    }
    AudioClipsSource* clips = AudioClipsSource::Instance.Get();
    // Needs both the manager and the scene's clip source; with either one absent the menu opens
    // without starting its music.
    if (sound && clips) sound->PlayBackgroundMusic(clips->MainMenuClip);
    AppOpenAdManager::Instance(GetEngine()).ShowAdIfAvailable();
    GetEngine().SetTimeScale(1);
    if (MonetizationManager* ads = screen::Ads()) {
        ads->ShowBigBannerAd();
        ads->showBannerAd();
    }
}

// The record assigned to this menu wins over the shared progress. The pointer is borrowed and may
// be null when neither exists, so callers check it before use.
GameData* MainMenuHandler::Record() const {
    return Gdata ? Gdata.get() : screen::Progress();
}

// Writes the label through ShortCoins and keeps the same amount as a number in CurrentCoins: 25000
// coins give 25.0 there and "25.00K" on the label. Without a record it changes nothing, so an
// earlier balance stays on show.
void MainMenuHandler::UpdateCoins() {
    const GameData* record = Record();
    if (!record) {
        Log().Error("MainMenuHandler: no progress record to show the coins of");
        return;
    }
    const int total = record->TotalCoins;
    // The balance is kept so that OpenMenuBtns can tell whether it changed. The extra flag is
    // needed because 0 is a valid balance and can't stand for "not shown yet".
    shownCoins_ = total;
    coinsShown_ = true;
    if (total < 1000) {
        CurrentCoins = static_cast<float>(total);
    } else if (total <= 999999) {
        CurrentCoins = static_cast<float>(total) / 1000.0f;
    } else {
        Log().Info("Amount is in millions");
        CurrentCoins = static_cast<float>(total) / 1000000.0f;
    }
    if (engine::Text* label = Coins.Get()) label->Value = ShortCoins(total);
}

// The one place that clears exiting_, so each path that ends back at the menu has to come through
// here, or the play, shop, settings and quit buttons stay dead. It also clears shopClosing_, ready
// for the next visit to the shop.
void MainMenuHandler::OpenMenuBtns() {
    exiting_ = false;
    shopClosing_ = false;
    // A chain still running from the last build-up or take-apart must not go on moving parts while
    // the menu opens again.
    chain_.Stop();
    // Back from the shop the balance may have changed: the bar shows what the record holds now.
    if (const GameData* record = Record(); coinsShown_ && record && record->TotalCoins != shownCoins_)
        UpdateCoins();
    screen::SetActive(TransPanel.Get(), true);
    // Cameras and shop scenery are switched back only after a shop visit. ShowShop sets the flag,
    // and it is cleared here so that the next opening leaves the cameras alone.
    if (ShopOpen) {
        screen::SetActive(MainCam.Get(), true);
        screen::SetActive(ShopCam.Get(), false);
        screen::SetActive(ShopEnv.Get(), false);
        ShopOpen = false;
    }
    // Without two panel halves there is no arrival to wait for, so the menu is built at once.
    if (!SlidePanel(kPanelOpen, After::Open)) Opened();
}

// Builds the menu as one chain: side panel, coin bar, the three sliding buttons, then Play. Absent
// objects are left out and the remaining steps close up.
void MainMenuHandler::Opened() {
    screen::SetActive(MenuPanel.Get(), true);
    chain_.Clear();
    if (engine::Object* side = SidePanel.Get()) {
        // Hooked on while the side panel is the only step, so the transition panel goes away once
        // the side panel has filled and not at the end of the whole chain. Steps added before this
        // call would delay it.
        chain_.Step(*side, TweenProperty::FillAmount, 1, kSideFill)
            .Then(engine::AnswerTo(*this, &MainMenuHandler::HideTransPanel));
    } else {
        HideTransPanel();
    }
    if (engine::Object* o = CoinsBar.Get()) chain_.Step(*o, TweenProperty::Scale, 1, kPop);
    for (const engine::Ref<engine::Object>* button : {&SettingBtn, &ShopBtn, &QuitBtn}) {
        if (engine::Object* o = button->Get()) chain_.Step(*o, TweenProperty::LocalX, kButtonIn, kSlide);
    }
    if (engine::Object* o = PlayBtn.Get()) chain_.Step(*o, TweenProperty::Scale, 1, kPop);
    // With no part laid out there is nothing to run, and the transition panel was already hidden
    // above.
    if (chain_.StepCount() > 0) chain_.Start(Tweens(), *this);
}

void MainMenuHandler::HideTransPanel() {
    screen::SetActive(TransPanel.Get(), false);
}

// Checks and sets the flag in one go, so callers must do it before any sound or animation. The
// flag outlives the animation: it stays set while the settings, shop or quit panel is open.
bool MainMenuHandler::BeginExit() {
    if (exiting_) return false;
    exiting_ = true;
    return true;
}

// Moves each part to the opposite of what Opened set: scales and the fill go to 0, buttons to
// kButtonOut. The exit is bound into the follow-up and handed on through ShutForExit and
// SlidePanel until PanelArrived acts on it.
void MainMenuHandler::TakeApart(After exit) {
    chain_.Clear();
    if (engine::Object* o = PlayBtn.Get()) chain_.Step(*o, TweenProperty::Scale, 0, kPop);
    for (const engine::Ref<engine::Object>* button : {&SettingBtn, &ShopBtn, &QuitBtn}) {
        if (engine::Object* o = button->Get()) chain_.Step(*o, TweenProperty::LocalX, kButtonOut, kSlide);
    }
    if (engine::Object* o = SidePanel.Get()) chain_.Step(*o, TweenProperty::FillAmount, 0, kSideFill);
    if (engine::Object* o = CoinsBar.Get()) chain_.Step(*o, TweenProperty::Scale, 0, kPop);
    // An empty chain has no last step to trigger the follow-up, so the exit goes straight on to
    // the panel.
    if (chain_.StepCount() == 0) {
        ShutForExit(exit);
        return;
    }
    chain_.Then(engine::AnswerTo(*this, &MainMenuHandler::ShutForExit, exit));
    chain_.Start(Tweens(), *this);
}

// The panel was switched off after the opening, so it is switched on before it slides. If it can't
// slide, the arrival is played by hand; SlidePanel has already raised panelRun_ by then, so
// passing the current value gets through the stale check.
void MainMenuHandler::ShutForExit(After exit) {
    screen::SetActive(TransPanel.Get(), true);
    if (!SlidePanel(kPanelShut, exit)) PanelArrived(panelRun_, exit);
}

bool MainMenuHandler::SlidePanel(float x, After after) {
    // Raised before the halves are checked, so even a slide that can't start makes an earlier
    // slide's arrival stale.
    ++panelRun_;
    engine::Object* panel = TransPanel.Get();
    engine::Object* left = panel ? panel->Child(0) : nullptr;
    engine::Object* right = panel ? panel->Child(1) : nullptr;
    if (!left || !right) {
        Log().Error("MainMenuHandler: TransPanel needs a left and a right half");
        return false;
    }
    // A slide under way gives way to this one (Play during the opening).
    Tweens().Kill(*left);
    Tweens().Kill(*right);
    // OnClickPlay comes here without passing ShutForExit, so a panel hidden after the opening has
    // to be switched on here as well.
    panel->SetActive(true);
    Tweens().LocalMoveX(*right, x, TransPanelTime);
    screen::PlayClip(*this, &AudioClipsSource::UITrans);
    // Only the left half reports arrival, so the follow-up runs once per slide; both halves take
    // the same time. The run number is bound by value now, which lets PanelArrived compare it with
    // the newest one later.
    Tweens()
        .LocalMoveX(*left, -x, TransPanelTime)
        .OnComplete(engine::AnswerTo(*this, &MainMenuHandler::PanelArrived, panelRun_, after));
    return true;
}

// Takes an arrival only from the newest slide. If the opening is run 1 and Play is tapped before
// it ends, the leaving slide is run 2; an arrival that still carries 1 is dropped, so Opened can't
// rebuild the menu during the exit.
void MainMenuHandler::PanelArrived(std::uint32_t run, After after) {
    if (run != panelRun_) return;
    switch (after) {
        case After::Open:
            Opened();
            break;
        case After::Setting:
            ShowSettings();
            break;
        case After::Shop:
            ShowShop();
            break;
        case After::Quit:
            ShowQuit();
            break;
        case After::Play:
            LeaveForPlay();
            break;
    }
}

// Hands the screen to the settings panel's handler. Without that handler nothing on the panel
// could lead back, so it is hidden again and OpenMenuBtns lifts the block on taps.
void MainMenuHandler::ShowSettings() {
    HideTransPanel();
    screen::SetActive(MenuPanel.Get(), false);
    engine::Object* panel = SettingsPanel.Get();
    screen::SetActive(panel, true);
    auto* settings = panel ? panel->GetComponent<settingHandler>() : nullptr;
    if (settings) {
        settings->OnsettingOpen();
    } else {
        Log().Error("MainMenuHandler: SettingsPanel has no settingHandler; the menu comes back");
        screen::SetActive(panel, false);
        OpenMenuBtns();
    }
    if (MonetizationManager* ads = screen::Ads()) ads->HideBigBanner();
}

void MainMenuHandler::ShowShop() {
    screen::SetActive(MainCam.Get(), false);
    screen::SetActive(ShopEnv.Get(), true);
    screen::SetActive(ShopCam.Get(), true);
    HideTransPanel();
    // Set before OpenShop is tried: if that fails, OpenMenuBtns relies on this flag to bring back
    // the main camera and hide the shop scenery.
    ShopOpen = true;
    screen::SetActive(ShopPanel.Get(), true);
    if (!CallOn(*this, ShopPanel.Get(), "OpenShop", "ShopPanel")) {
        // Without its handler the shop has no way back: the menu comes back at once.
        screen::SetActive(ShopPanel.Get(), false);
        OpenMenuBtns();
    }
    if (MonetizationManager* ads = screen::Ads()) ads->HideBigBanner();
}

// On success exiting_ stays set behind the dialog, so the menu's exits remain blocked until the
// dialog is closed and OpenMenuBtns runs.
void MainMenuHandler::ShowQuit() {
    HideTransPanel();
    screen::SetActive(MenuPanel.Get(), false);
    engine::Object* panel = QuitPanel.Get();
    screen::SetActive(panel, true);
    if (auto* quit = panel ? panel->GetComponent<QuitMenuHandler>() : nullptr) {
        quit->OpenQuit();
        return;
    }
    Log().Error("MainMenuHandler: QuitPanel has no QuitMenuHandler; the menu comes back");
    screen::SetActive(panel, false);
    OpenMenuBtns();
}

// Leaves without taking the menu apart. The running chain is stopped instead, and the halves slide
// shut over whatever is on screen, even in the middle of the opening.
void MainMenuHandler::OnClickPlay() {
    if (!BeginExit()) return;
    screen::PlayClip(*this, &AudioClipsSource::PlayButtonClick);
    chain_.Stop();
    // The result is kept so that the banner is hidden before the scene change on both paths;
    // LeaveForPlay runs here only when there is no slide to call it.
    const bool sliding = SlidePanel(kPanelShut, After::Play);
    if (MonetizationManager* ads = screen::Ads()) ads->HideBigBanner();
    if (!sliding) LeaveForPlay();
}

void MainMenuHandler::LeaveForPlay() {
    GameManager* manager = GameManager::instance.Get();
    if (!manager) {
        Log().Error("MainMenuHandler: no GameManager to change the scene with");
        // No scene change can happen, but the same routine is used to bring the menu back one
        // frame later, since the panel is already shut and taps are blocked.
        StartRoutine(StayIfNotLeft());
        return;
    }
    manager->ChangeScene("PlayerSelection");
    // Started on the normal path too: it acts only if this menu still exists in the next frame,
    // which means that the change did not take place.
    StartRoutine(StayIfNotLeft());
    screen::PlayClip(*this, &AudioClipsSource::CloseButtonClip);
    const GameData* progress = manager->GData.get();
    MonetizationManager* ads = screen::Ads();
    // The interstitial needs the ad manager, a progress record and its MenuAd flag; lacking one of
    // them, the scene change goes on without an ad.
    if (ads && progress && progress->MenuAd) ads->ShowGoogleInterstitialMediation();
}

// The scene changes at the end of the frame that asked for it; still here a frame later, the load failed
// (logged where it failed), so the menu comes back and takes taps again.
engine::Routine MainMenuHandler::StayIfNotLeft() {
    co_await engine::NextFrame{};
    Log().Warning("MainMenuHandler: the scene did not change; the menu stays");
    OpenMenuBtns();
}

void MainMenuHandler::OnClickSetting() {
    if (!BeginExit()) return;
    TakeApart(After::Setting);
    screen::PlayClip(*this, &AudioClipsSource::CloseButtonClip);
}

void MainMenuHandler::OnClickShop() {
    if (!BeginExit()) return;
    TakeApart(After::Shop);
    if (MonetizationManager* ads = screen::Ads()) ads->HideBigBanner();
    screen::PlayClip(*this, &AudioClipsSource::CloseButtonClip);
}

void MainMenuHandler::OnClickQuit() {
    if (!BeginExit()) return;
    screen::PlayClip(*this, &AudioClipsSource::CloseButtonClip);
    TakeApart(After::Quit);
}

void MainMenuHandler::OnClickBackShop() {
    // Once per visit of the shop: a second tap while its close chain runs would close it twice.
    if (!ShopOpen || shopClosing_) return;
    shopClosing_ = true;
    screen::PlayClip(*this, &AudioClipsSource::GenericButtonClip);
    // An open tab is closed along with the shop and its flag cleared, so the next visit starts
    // with both tabs shut and a first tap opens rather than closes.
    if (GlassesOpen) {
        GlassesOpen = false;
        SetInteractable(Glassesbtn.Get(), false);
        CallOn(*this, GlassesPanel.Get(), "CloseGlassesPanel", "GlassesPanel");
    }
    if (CapsOpen) {
        CapsOpen = false;
        SetInteractable(Capsbtn.Get(), false);
        CallOn(*this, CapsPanel.Get(), "CloseCapsPanel", "CapsPanel");
    }
    HideShopItemButtons();
    // Normally the shop's handler does the closing. Without one the panel is hidden here, and
    // OpenMenuBtns resets ShopOpen and shopClosing_, which would otherwise block the next press.
    if (!CallOn(*this, ShopPanel.Get(), "CloseShop", "ShopPanel")) {
        screen::SetActive(ShopPanel.Get(), false);
        OpenMenuBtns();
    }
    if (MonetizationManager* ads = screen::Ads()) ads->ShowBigBannerAd();
}

// The braces fill ShopTab in its declared order: flag, button, panel, name, open operation, close
// operation. The two operation names are both plain strings, so swapping them would compile and
// reverse the tab. The pointers refer to this object's own members, so Tab changes the real flags.
void MainMenuHandler::OnClickGlasses() {
    Tab({&GlassesOpen, &Glassesbtn, &GlassesPanel, "GlassesPanel", "OpenGlassesPanel", "CloseGlassesPanel"},
        {&CapsOpen, &Capsbtn, &CapsPanel, "CapsPanel", "OpenCapsPanel", "CloseCapsPanel"});
}

void MainMenuHandler::OnClickCaps() {
    Tab({&CapsOpen, &Capsbtn, &CapsPanel, "CapsPanel", "OpenCapsPanel", "CloseCapsPanel"},
        {&GlassesOpen, &Glassesbtn, &GlassesPanel, "GlassesPanel", "OpenGlassesPanel", "CloseGlassesPanel"});
}

// A tab toggles its own panel and always closes the other one; a tab stays non-interactable until its
// panel's tween has finished and the panel's handler gives it back.
void MainMenuHandler::Tab(const ShopTab& own, const ShopTab& other) {
    screen::PlayClip(*this, &AudioClipsSource::GenericButtonClip);
    if (*own.Open) {
        *own.Open = false;
        SetInteractable(own.Button->Get(), false);
        CallOn(*this, own.Panel->Get(), own.ClosePanel, own.Name);
        HideShopItemButtons();
    } else {
        *own.Open = true;
        SetInteractable(own.Button->Get(), false);
        // The panel has to be active before its open operation is called. On closing it is not
        // switched off here, because its handler still has the closing tween to play.
        screen::SetActive(own.Panel->Get(), true);
        CallOn(*this, own.Panel->Get(), own.OpenPanel, own.Name);
    }
    // Keeps at most one tab open after a tap. With glasses open, a tap on caps sets CapsOpen and
    // opens that panel, then clears GlassesOpen and closes the other one.
    if (*other.Open) {
        *other.Open = false;
        SetInteractable(other.Button->Get(), false);
        CallOn(*this, other.Panel->Get(), other.ClosePanel, other.Name);
        HideShopItemButtons();
    }
}

// The shop's purchase and select buttons and its price panel: the shop system's, or, in a shop panel
// without one, its objects of those names.
void MainMenuHandler::HideShopItemButtons() {
    if (ShopSystem* shop = ShopSystem::Instance.Get()) {
        for (const engine::Ref<engine::Object>* item :
             {&shop->PurchaseBtn, &shop->SelectBtn, &shop->PricePanel}) {
            screen::SetActive(item->Get(), false);
        }
        return;
    }
    // Without a shop system the parts are looked for below ShopPanel by exact object name, so
    // renaming one of these objects in the layout would leave it visible.
    engine::Object* panel = ShopPanel.Get();
    if (!panel) return;
    panel->Walk([](engine::Object& o) {
        const std::string& name = o.Name;
        if (name == "PurchaseBtn" || name == "SelectBtn" || name == "PricePanel") o.SetActive(false);
        return false;
    });
}

void MainMenuHandler::EffectsEnable() {
    Toggle(effectStatus, EffectsButton.Get(), EffectButtonEnable, EffectButtonDisable, /*music=*/false);
}

void MainMenuHandler::OnClickMusic() {
    Toggle(musicStatus, MusicButton.Get(), MusicButtonEnable, MusicButtonDisable, /*music=*/true);
}

// Shared by both switches. The status comes in by reference, so the flip lands in the caller's
// effectStatus or musicStatus, and the new value then picks the sprite and is passed to the sound
// manager: from true it becomes false and selects the disable sprite.
void MainMenuHandler::Toggle(bool& status, engine::Button* button,
                             const std::shared_ptr<engine::Sprite>& enable,
                             const std::shared_ptr<engine::Sprite>& disable, bool music) {
    screen::PlayClip(*this, &AudioClipsSource::CloseButtonClip);
    status = !status;
    if (!enable && !disable) return;
    if (auto* image = button ? button->Owner().GetComponent<engine::Image>() : nullptr) {
        image->OverrideSprite = status ? enable : disable;
    }
    SoundManager* sound = SoundManager::Instance(GetEngine());
    if (!sound) return;
    if (music) {
        sound->SetMusicEnabled(status);
    } else {
        sound->SetEffectsEnabled(status);
        // The effects switch is the player's setting: it is kept for the next run.
        sound->PersistSetting();
    }
}

void MainMenuHandler::OnClickAboutUs() {
    screen::PlayClip(*this, &AudioClipsSource::CloseButtonClip);
    // An empty address is reported and not handed to the platform.
    if (AboutUsAndroid.empty()) {
        Log().Error("MainMenuHandler: no web page is set in AboutUsAndroid");
        return;
    }
    Services().App->OpenUrl(AboutUsAndroid);
}

// The flag is never cleared, as the program is about to end; a second tap on Yes can't save or
// quit again.
void MainMenuHandler::OnClickYes() {
    if (quitting_) return;
    quitting_ = true;
    screen::PlayClip(*this, &AudioClipsSource::CloseButtonClip);
    // The settings changed since the last save live only in the record: saving keeps them for the next run.
    if (Record()) screen::SaveProgress(*this);
    // Flushing comes after the save, so anything that the save puts in the preferences is
    // included, and before Quit, after which there may be no chance to write.
    Services().Prefs->Flush();
    Services().App->Quit();
}

// The dialog's handler closes it when there is one. Otherwise the panel is hidden here and
// OpenMenuBtns brings the menu back and lets its buttons act again.
void MainMenuHandler::OnClickNo() {
    screen::PlayClip(*this, &AudioClipsSource::CloseButtonClip);
    engine::Object* panel = QuitPanel.Get();
    if (auto* quit = panel ? panel->GetComponent<QuitMenuHandler>() : nullptr) {
        quit->CloseQuit();
        return;
    }
    Log().Error("MainMenuHandler: QuitPanel has no QuitMenuHandler to close");
    screen::SetActive(panel, false);
    OpenMenuBtns();
}

}  // namespace game
