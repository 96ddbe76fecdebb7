/*
 * Drives the level's interface from two sides: level events subscribed to in Awake, and button
 * operations registered by name in Describe. Both lead into the same methods, so the guards sit in
 * the methods and not at the callers. Four flags carry the state between them: ended_, failing_
 * and leaving_ are set once and stay set, while offering_ goes up with the time-out offer and down
 * with its answer or the level's end. Delayed steps run as routines and check these flags again
 * after waiting, because the level may have moved on meanwhile.
 */
#include "level_ui/ui_manager.hpp"

#include <sstream>
#include <string>

#include "ads/monetization_manager.hpp"
#include "engine/components/button.hpp"
#include "engine/engine.hpp"
#include "engine/ui/canvas_layout.hpp"
#include "gameplay/game_timer.hpp"
#include "gameplay/gameplay_handler.hpp"
#include "gameplay/level_context.hpp"
#include "level_ui/level_complete_handler.hpp"
#include "level_ui/level_fail_handler.hpp"
#include "level_ui/pause_panel_handler.hpp"
#include "level_ui/screen_support.hpp"
#include "state/game_manager.hpp"

namespace game {

engine::Ref<UIManager> UIManager::instance;

namespace {

// The highest Mission that OnClickNext moves on to: from 6 it goes to 7, from 7 it goes to the
// main menu.
constexpr int kLastLevel = 7;
// Preference key under which OnLevelSuccess stores the unlocked level and from which it reads it
// back.
constexpr const char* kUnlockLevels = "UnlockLevels";

// A count as a plain number, the way the label shows it until the timer's next tick: 45, 22.5.
std::string PlainNumber(float value) {
    // Default stream formatting drops trailing zeros, where std::to_string would turn 22.5 into
    // 22.500000.
    std::ostringstream text;
    text << value;
    return text.str();
}

// Null both for an empty reference and for an object without the component, so callers need a
// single check.
template <class T>
T* BehaviourOn(const engine::Ref<engine::Object>& object) {
    engine::Object* o = object.Get();
    return o ? o->GetComponent<T>() : nullptr;
}

}  // namespace

// The strings are the names the members are registered under, separate from the C++ names;
// renaming a member here leaves its string as it was.
void UIManager::Describe(engine::ClassBuilder<UIManager>& c) {
    c.Field("PausePanel", &UIManager::PausePanel)
        .Field("LevelSuccessPanel", &UIManager::LevelSuccessPanel)
        .Field("LevelFailPanel", &UIManager::LevelFailPanel)
        .Field("CinematicPanel", &UIManager::CinematicPanel)
        .Field("SettingsPanel", &UIManager::SettingsPanel)
        .Field("TimePanel", &UIManager::TimePanel)
        .Field("TestImg", &UIManager::TestImg)
        .Field("ResumeBtn", &UIManager::ResumeBtn)
        .Field("PauseBtn", &UIManager::PauseBtn)
        .Field("Heart", &UIManager::Heart)
        .Field("GData", &UIManager::GData)
        .Field("CoinsText", &UIManager::CoinsText)
        .Operation("OnLevelSuccess", &UIManager::OnLevelSuccess)
        .Operation("LevelFailed", &UIManager::LevelFailed)
        .Operation("OnClickPause", &UIManager::OnClickPause)
        .Operation("OnClickResume", &UIManager::OnClickResume)
        .Operation("OptionClick", &UIManager::OptionClick)
        .Operation("OnClickNext", &UIManager::OnClickNext)
        .Operation("OnClickRestart", &UIManager::OnClickRestart)
        .Operation("OnClickRetry", &UIManager::OnClickRetry)
        .Operation("OnClickHome", &UIManager::OnClickHome)
        .Operation("WatchAd", &UIManager::WatchAd)
        .Operation("NoThanks", &UIManager::NoThanks);
}

// FinishReached goes straight to OnLevelSuccess, which is also a registered operation, so the
// ended_ check there covers both routes.
void UIManager::Awake() {
    instance = this;
    OnlevelFailed.AddListener(*this, &UIManager::LevelFailedListener);
    OnTimeReward.AddListener(*this, &UIManager::TimeRewardListener);
    OnRewardPanelPopUp.AddListener(*this, &UIManager::TimeOutListener);
    LevelEvents::LivesShown.AddListener(*this, &UIManager::ShowLives);
    LevelEvents::CinematicClosed.AddListener(*this, &UIManager::HideCinematicPanel);
    LevelEvents::CoinsChanged.AddListener(*this, &UIManager::ShowCoins);
    LevelEvents::FinishReached.AddListener(*this, &UIManager::OnLevelSuccess);
}

// Shows the banked total until the first CoinsChanged, when ShowCoins replaces it with the
// handler's coinsAmount.
void UIManager::Start() {
    GameData* progress = screen::Progress();
    screen::WriteCount(CoinsText.Get(), progress ? progress->TotalCoins : 0);
}

bool UIManager::Tappable(const engine::Ref<engine::Object>& object) {
    engine::Object* o = object.Get();
    engine::Button* button = o ? o->GetComponent<engine::Button>() : nullptr;
    if (!button || !button->IsActiveAndEnabled() || !button->Interactable) return false;
    // Without a screen rectangle, or with an empty one, there is no point a finger could hit.
    const std::optional<host::ScreenRect> rect = engine::ui::ScreenRectOf(*o, Services().Renderer->Size());
    if (!rect || rect->Width <= 0 || rect->Height <= 0) return false;
    const host::Float2 centre = rect->Center();
    // Asks the interface which control lies at the button's centre. Only that point is tested, so
    // a button covered there counts as covered even if its edges show.
    return GetEngine().Ui().ControlAt({centre.X, centre.Y}) == button;
}

void UIManager::Update() {
    if (!Services().Input->GetKeyDown(host::KeyCode::Escape)) return;
    // No pause over an end screen, the time-out offer or a scene being left.
    if (ended_ || failing_ || offering_ || leaving_) return;
    // The settings opened from the pause are closed by their own buttons, not by resuming behind them.
    if (SettingsPanel && SettingsPanel->ActiveInHierarchy()) return;
    // Returns even when Resume cannot be tapped, so Escape pressed while the panel is still moving
    // never falls through to the pause button.
    if (PausePanel && PausePanel->ActiveInHierarchy()) {
        // Resume only once it has popped in and nothing (the settings) is over it, as a tap would.
        const auto* pause = BehaviourOn<PausePanelHandler>(PausePanel);
        if (Tappable(pause ? pause->Resume : ResumeBtn)) OnClickResume();
        return;
    }
    if (Tappable(PauseBtn)) OnClickPause();
}

void UIManager::ShowLives() {
    const GameplayHandler* handler = LevelContext::Current().Handler();
    if (!handler) return;
    // With 2 lives and 3 icons, icons 0 and 1 show and icon 2 is hidden. The index is cast to int
    // so that the comparison stays signed: a negative count hides them all instead of turning into
    // a huge unsigned number.
    for (std::size_t i = 0; i < Heart.size(); ++i) {
        if (engine::Object* heart = Heart[i].Get())
            heart->SetActive(static_cast<int>(i) < handler->PlayerLifes);
    }
}

void UIManager::HideCinematicPanel() {
    screen::SetActive(CinematicPanel.Get(), false);
}

void UIManager::ShowCoins() {
    const GameplayHandler* handler = LevelContext::Current().Handler();
    if (handler) screen::WriteCount(CoinsText.Get(), handler->coinsAmount);
}

void UIManager::HidePlay() {
    const LevelContext level = LevelContext::Current();
    if (GameplayHandler* handler = level.Handler()) screen::SetActive(handler->Gametimer.Get(), false);
    // LevelFailed can also be called as an operation, without CloseTimePanel having restored the
    // time scale first.
    GetEngine().SetTimeScale(1);
    screen::SetActive(level.CameraInUse(), false);
    screen::SetActive(level.Hero(), false);
}

void UIManager::BankCoins() {
    GameData* progress = screen::Progress();
    const GameplayHandler* handler = GameplayHandler::instance.Get();
    if (!progress || !handler) {
        Log().Error("UIManager: no GameManager record or GameplayHandler to bank the level's coins");
        return;
    }
    // Assigned, not added: coinsAmount is taken as the whole new total, so banking twice changes
    // nothing. It has to come before the end screen's reward, which adds to TotalCoins: with 120
    // banked and 60 rewarded the total is 180, and banking again would put it back to 120.
    progress->TotalCoins = handler->coinsAmount;
}

void UIManager::OnLevelSuccess() {
    if (ended_) {
        Log().Warning("UIManager: the level has already ended; the finish is not counted again");
        return;
    }
    // Set before anything else, so a finish reached during the three-second failure delay wins:
    // LevelFailed then finds the flag and stops. Clearing offering_ also keeps a pending time-out
    // panel from appearing.
    ended_ = true;
    offering_ = false;
    Log().Info("Level Success Called");
    // The time-out offer may have left the game frozen.
    GetEngine().SetTimeScale(1);

    const LevelContext level = LevelContext::Current();
    GameplayHandler* handler = level.Handler();
    if (handler) screen::SetActive(handler->Gametimer.Get(), false);
    screen::SetActive(level.CameraInUse(), false);
    if (const Levels* current = level.Level()) screen::SetActive(current->LevelStaticCam.Get(), false);
    screen::SetActive(level.Hero(), false);
    screen::SetControlsEnabled(false);
    if (handler) screen::SetActive(handler->UiCam.Get(), true);

    screen::SetActive(LevelSuccessPanel.Get(), true);
    if (auto* complete = BehaviourOn<LevelCompleteHandler>(LevelSuccessPanel)) {
        complete->OpenLevelComplete();
    } else {
        Log().Error("UIManager: no LevelCompleteHandler on LevelSuccessPanel to open");
    }

    // Banked before the label is written and the record saved, since both use the new total.
    BankCoins();
    if (GameData* progress = screen::Progress()) screen::WriteCount(CoinsText.Get(), progress->TotalCoins);
    // Saved before the unlock step, so the coins are sent even when GData is missing and the
    // method returns early.
    screen::SaveProgress(*this);

    if (!GData) {
        Log().Error("UIManager: no GData to unlock the next level in");
        return;
    }
    const int mission = level.Mission();
    // Only the furthest level unlocks another: with LevelCompleted at 3, finishing mission 3
    // stores 4, while replaying mission 2 changes nothing.
    if (mission >= GData->LevelCompleted) {
        host::Preferences& prefs = *Services().Prefs;
        prefs.SetInt(kUnlockLevels, mission + 1);
        // Read back from the preferences, so the record holds what was actually stored.
        GData->LevelCompleted = prefs.GetInt(kUnlockLevels, 0);
        Log().Info("Level Unlock " + std::to_string(mission));
        // The save above ran before LevelCompleted changed, so the unlock needs one of its own.
        screen::SaveProgress(*this);
    }
}

// Reached through OnlevelFailed, which NoThanks also ends up raising, so a refused offer and a
// direct failure share this path. failing_ is set before the routine starts; a second event in the
// delay would otherwise start a second one.
void UIManager::LevelFailedListener() {
    if (ended_ || failing_) return;  // one failure per level, whichever way it came
    failing_ = true;
    offering_ = false;
    screen::SetControlsEnabled(false);
    // The level is lost: pausing now would hand the controls back when the pause closes.
    screen::SetActive(PauseBtn.Get(), false);
    StartRoutine(DelayinLevelFailed());
}

engine::Routine UIManager::DelayinLevelFailed() {
    co_await engine::WaitSeconds{3};
    LevelFailed();
}

// Normally runs after the listener's delay, but is also a registered operation, so it relies on
// ended_ alone and not on failing_.
void UIManager::LevelFailed() {
    if (ended_) {
        Log().Warning("UIManager: the level has already ended; the fail screen is not opened again");
        return;
    }
    ended_ = true;
    HidePlay();
    // Coins are kept on a failure too; unlike OnLevelSuccess, this method asks for no cloud save
    // itself.
    BankCoins();
    const LevelContext level = LevelContext::Current();
    if (const Levels* current = level.Level()) screen::SetActive(current->LevelStaticCam.Get(), false);
    if (GameplayHandler* handler = level.Handler()) screen::SetActive(handler->UiCam.Get(), true);

    screen::SetActive(LevelFailPanel.Get(), true);
    if (auto* fail = BehaviourOn<LevelFailHandler>(LevelFailPanel)) {
        fail->OpenLevelFail();
    } else {
        Log().Error("UIManager: no LevelFailHandler on LevelFailPanel to open");
    }
    Log().Info("Level Failed Opened Seccessful");
}

// Freezes the game at once, while the panel follows a second later from the routine.
void UIManager::TimeOutListener() {
    if (ended_ || failing_) return;
    offering_ = true;
    GetEngine().SetTimeScale(0);
    // Pausing over the offer would unfreeze the game behind it when the pause closes.
    screen::SetActive(PauseBtn.Get(), false);
    StartRoutine(DelayInRewardPanelPopUp());
}

engine::Routine UIManager::DelayInRewardPanelPopUp() {
    screen::SetControlsEnabled(false);
    // The time scale is 0 by now, so the delay counts real seconds.
    co_await engine::WaitRealSeconds{1};
    // The level may have ended or failed during the wait, which withdraws the offer.
    if (offering_) screen::SetActive(TimePanel.Get(), true);
}

// offering_ stays set, so after a skipped video, or with no ads at hand, the offer is still up and
// NoThanks can answer it. The reward itself comes back through TimeRewardListener.
void UIManager::WatchAd() {
    if (GameManager* manager = GameManager::instance.Get()) manager->forTime = true;
    if (MonetizationManager* ads = screen::Ads()) ads->ShowRewardedVideoMediation();
}

void UIManager::NoThanks() {
    if (!offering_) return;  // a second tap, or no offer up
    // Cleared before the closing delay, so a time reward that arrives during it is turned down.
    offering_ = false;
    StartRoutine(CloseTimePanel());
}

engine::Routine UIManager::CloseTimePanel() {
    GetEngine().SetTimeScale(1);
    screen::SetActive(TimePanel.Get(), false);
    co_await engine::WaitRealSeconds{1};
    // Raised as an event instead of calling the listener directly, so others listening for the
    // failure hear of a refused offer too.
    OnlevelFailed.Invoke();
}

void UIManager::TimeRewardListener() {
    // Only an offer that is up is answered: a time request left set by a skipped video and served later
    // by another screen's video must not unfreeze the game or hand back the controls behind an end screen.
    if (!offering_) {
        Log().Warning("UIManager: a time reward came with no time-out offer up; nothing is given");
        return;
    }
    const LevelContext level = LevelContext::Current();
    GameplayHandler* handler = level.Handler();
    engine::Object* timerObject = handler ? handler->Gametimer.Get() : nullptr;
    GameTimer* timer = timerObject ? timerObject->GetComponent<GameTimer>() : nullptr;
    // This check and the level check come before any change, so when either fails the offer stays
    // up and can still be declined.
    if (!timer) {
        Log().Error("UIManager: no GameTimer on GameplayHandler.Gametimer to give time back to");
        return;
    }
    const Levels* current = level.Level();
    if (!current) {
        Log().Error("UIManager: no level " + std::to_string(level.Mission()) + " in GameLevels");
        return;
    }
    offering_ = false;
    // Half of the level's time is given back: a level of 90 resumes at 45, one of 45 at 22.5.
    timer->finalcountdown = current->Time * 0.5f;
    if (engine::Text* label = timer->TimerUI.Get()) label->Value = PlainNumber(timer->finalcountdown);
    timer->ClockTick = false;
    // From here on, what the time-out took is undone: the panel goes, the controls and the pause
    // button return, and the game runs again.
    screen::SetActive(TimePanel.Get(), false);
    screen::SetControlsEnabled(true);
    screen::SetActive(PauseBtn.Get(), true);
    GetEngine().SetTimeScale(1);
}

// The state of the controls has to be read before they are switched off below; read afterwards, it
// would be false every time and the pause panel would have nothing to give back.
void UIManager::OnClickPause() {
    // A second pause while the panel is up keeps what the first one found.
    if (!PausePanel || !PausePanel->ActiveSelf()) controlsBeforePause_ = screen::ControlsEnabled();
    isPause = true;
    screen::PlayClip(*this, &AudioClipsSource::CloseButtonClip);
    GetEngine().SetTimeScale(0);
    screen::SetActive(PauseBtn.Get(), false);
    screen::SetControlsEnabled(false);
    screen::SetActive(PausePanel.Get(), true);
    if (auto* pause = BehaviourOn<PausePanelHandler>(PausePanel)) {
        pause->OpenPause();
    } else {
        Log().Error("UIManager: no PausePanelHandler on PausePanel to open");
    }
}

// Leaves the time scale and the controls alone: PausePanelHandler restores them once its closing
// animation has ended, and doing it here would run the game behind a panel still on screen.
void UIManager::OnClickResume() {
    screen::PlayClip(*this, &AudioClipsSource::CloseButtonClip);
    if (auto* pause = BehaviourOn<PausePanelHandler>(PausePanel)) {
        pause->ClosePause();
    } else {
        Log().Error("UIManager: no PausePanelHandler on PausePanel to close");
    }
    if (MonetizationManager* ads = screen::Ads()) ads->HideBigBanner();
}

void UIManager::OptionClick() {
    engine::Object* panel = SettingsPanel.Get();
    if (!panel) {
        Log().Error("UIManager: no SettingsPanel to open");
        return;
    }
    panel->SetActive(true);
    // The settings behaviour is found by the name of its operation, so its type need not be known
    // here. The first one that has it is called and the search ends.
    for (const auto& behaviour : panel->Behaviours()) {
        if (behaviour->Class().FindOperation("OnsettingOpen")) {
            behaviour->CallOperation("OnsettingOpen");
            return;
        }
    }
    Log().Warning("UIManager: no settingHandler on SettingsPanel to open");
}

bool UIManager::Leave(const char* scene) {
    if (leaving_) return false;
    GameManager* manager = GameManager::instance.Get();
    if (!manager) {
        Log().Error(std::string("UIManager: no GameManager to load \"") + scene + "\" with");
        return false;
    }
    // Set only once a manager is found, so a failed request leaves the buttons working. From then
    // on Update ignores Escape too.
    leaving_ = true;
    manager->ChangeScene(scene);
    return true;
}

void UIManager::OnClickNext() {
    // Checked here as well as in Leave, because a second tap would otherwise raise Mission twice
    // and skip a level.
    if (leaving_) return;
    Log().Info("Next Button Clicked");
    GetEngine().SetTimeScale(1);
    screen::PlayClip(*this, &AudioClipsSource::CloseButtonClip);
    GameManager* manager = GameManager::instance.Get();
    MonetizationManager* ads = screen::Ads();
    if (manager && manager->Mission < kLastLevel) {
        // Raised before the scene is asked for, so the new number is in place when the change
        // begins. Without a manager the other branch runs, and Leave logs the error.
        ++manager->Mission;
        Leave("Loading");
        if (ads) ads->HideBannerAd();
    } else {
        if (manager) manager->Mission = kLastLevel;
        Leave("MainMenu");
    }
    if (ads) ads->HideBigBanner();
}

void UIManager::OnClickRestart() {
    if (leaving_) return;
    Log().Info("Restart Cicked");
    // Leaving from the pause panel skips its closing animation, which would have unfrozen the
    // game.
    GetEngine().SetTimeScale(1);
    screen::PlayClip(*this, &AudioClipsSource::CloseButtonClip);
    // Mission stays as it is, where OnClickNext raises it before asking for the same scene.
    Leave("Loading");
    // The big banner the pause panel asked for stays once the game was paused in this scene.
    if (MonetizationManager* ads = screen::Ads(); ads && !isPause) {
        ads->HideBigBanner();
        ads->HideBannerAd();
    }
}

void UIManager::OnClickRetry() {
    if (leaving_) return;
    Log().Info("Retryingggggggggg");
    // The fail screen is told to close before the scene change is requested.
    if (auto* fail = BehaviourOn<LevelFailHandler>(LevelFailPanel)) fail->CloseLevelFail();
    GetEngine().SetTimeScale(1);
    screen::PlayClip(*this, &AudioClipsSource::CloseButtonClip);
    Leave("Loading");
    if (MonetizationManager* ads = screen::Ads()) {
        ads->HideBigBanner();
        ads->HideBannerAd();
        const GameData* progress = screen::Progress();
        // HomeAd in the progress record decides whether an interstitial is shown; without a record
        // there is none.
        if (progress && progress->HomeAd) ads->ShowInterstitialMediation();
    }
}

void UIManager::OnClickHome() {
    if (leaving_) return;
    Log().Info("Going Homeeeeeeee!!!!!!!!!!");
    GetEngine().SetTimeScale(1);
    Log().Info("Home Pressed");
    screen::PlayClip(*this, &AudioClipsSource::CloseButtonClip);
    // The result is not used: the ad steps below run even when no manager was there to change the
    // scene.
    Leave("MainMenu");
    if (MonetizationManager* ads = screen::Ads()) {
        const GameData* progress = screen::Progress();
        // Same HomeAd condition as in OnClickRetry, but here only the big banner is hidden and
        // HideBannerAd is not called.
        if (progress && progress->HomeAd) ads->ShowInterstitialMediation();
        ads->HideBigBanner();
    }
}

}  // namespace game
