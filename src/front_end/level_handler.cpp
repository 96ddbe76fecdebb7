/*
 * Runs the level selection screen: it opens a sliding panel, shows locks and stars from the
 * player's record, and leaves for another scene when a level or Back is chosen. Awake subscribes
 * to the unlock event, OnEnable starts the opening slide and Start fills in the buttons. Both
 * exits take one path: BeginLeaving claims leaving_, SlidePanel shuts the panel, and its
 * completion asks for the scene change and starts StayIfNotLeft. Where the panel cannot slide, the
 * completion is called directly.
 */
#include "front_end/level_handler.hpp"

#include <string>

#include "ads/monetization_manager.hpp"
#include "engine/animation/animator.hpp"
#include "engine/components/button.hpp"
#include "engine/engine.hpp"
#include "engine/tween.hpp"
#include "front_end/transition_panel.hpp"
#include "gameplay/level_events.hpp"
#include "level_ui/screen_support.hpp"
#include "state/game_manager.hpp"

namespace game {

engine::Ref<LevelHandler> LevelHandler::instance;

namespace {
using engine::TweenProperty;
constexpr float kShow = 0.2f;
// Local x where the panel halves stop, one at +x and the other at -x: 655 brings them together,
// 1700 moves them apart.
constexpr float kPanelShut = 655;
constexpr float kPanelOpen = 1700;

// Star flag (mode, level, slot) of the record, or null when the record does not reach that far.
const int* StarFlag(const GameData& progress, int mode, std::size_t level, std::size_t slot) {
    // The sign is tested before the cast, since -1 would become a huge index. Each nested vector
    // is then checked in turn: with two flags stored for a level, slot 1 gives a pointer and slot
    // 2 gives null.
    if (mode < 0 || mode >= static_cast<int>(progress.ModeStars.size())) return nullptr;
    const auto& levels = progress.ModeStars[static_cast<std::size_t>(mode)].Stars;
    if (level >= levels.size()) return nullptr;
    const auto& stars = levels[level].Stars;
    return slot < stars.size() ? &stars[slot] : nullptr;
}
}  // namespace

void LevelHandler::Describe(engine::ClassBuilder<LevelHandler>& c) {
    c.Field("TransPanel", &LevelHandler::TransPanel)
        .Field("TransPanelTime", &LevelHandler::TransPanelTime)
        .Field("HurdleLevels", &LevelHandler::HurdleLevels)
        .Field("HurdleLocks", &LevelHandler::HurdleLocks)
        .Field("HurdleRewardVideobtns", &LevelHandler::HurdleRewardVideobtns)
        .Field("Header", &LevelHandler::Header)
        .Field("Fg", &LevelHandler::Fg)
        .Field("Back", &LevelHandler::Back)
        .Field("CurrentHurdleLevel", &LevelHandler::CurrentHurdleLevel)
        .Field("SM", &LevelHandler::SM)
        .Operation("CheckLevels", &LevelHandler::CheckLevels)
        .Operation("CheckStars", &LevelHandler::CheckStars)
        .Operation("SelectLevel", &LevelHandler::SelectLevel)
        .Operation("WatchAd", &LevelHandler::WatchAd)
        .Operation("Home", &LevelHandler::Home);
}

void LevelHandler::Awake() {
    instance = this;
    LevelEvents::LevelUnlockReward.AddListener(*this, &LevelHandler::LevelUnlocked);
}

void LevelHandler::OnEnable() {
    Log().Info("aaaaaaaaaaa");
    // False means no slide began and Opened would never be called back, so it is called here;
    // otherwise the header and Back would stay unshown.
    if (!SlidePanel(kPanelOpen, &LevelHandler::Opened)) Opened();
}

void LevelHandler::Start() {
    // The opening chain runs on scaled time, so a time scale of 0 carried over from a paused game
    // would freeze it.
    GetEngine().SetTimeScale(1);
    CheckLevels();
    CheckStars();
}

void LevelHandler::Opened() {
    screen::SetActive(TransPanel.Get(), false);
    engine::Object* header = Header.Get();
    engine::Object* back = Back.Get();
    if (!header) {
        HeaderShown();
        if (back) Tweens().Scale(*back, 1, kShow);
        return;
    }
    // Opened runs again when a scene change fails, so the old steps are cleared first; otherwise
    // each run would append another header and Back step. Back starts to grow only once the
    // header's fill completes.
    opening_.Clear()
        .Step(*header, TweenProperty::FillAmount, 1, kShow)
        .Then(engine::AnswerTo(*this, &LevelHandler::HeaderShown));
    if (back) opening_.Step(*back, TweenProperty::Scale, 1, kShow);
    opening_.Start(Tweens(), *this);
}

void LevelHandler::HeaderShown() {
    engine::Object* fg = Fg.Get();
    if (auto* animator = fg ? fg->GetComponent<engine::Animator>() : nullptr) animator->SetEnabled(true);
}

// With LevelCompleted at 2 and five levels, indices 0 to 2 are open, 3 and 4 are locked, and the
// video button shows at 3.
void LevelHandler::CheckLevels() {
    GameData* progress = screen::Progress();
    if (!progress) {
        Log().Error("LevelHandler: no GameManager with GameData; the levels stay as laid out");
        return;
    }
    // Level 0 is always open: a count below 0 (a damaged save) would lock the whole game behind a video.
    if (progress->LevelCompleted < 0) {
        Log().Warning("LevelHandler: LevelCompleted " + std::to_string(progress->LevelCompleted) +
                      " is below 0; it is taken as 0");
        // Written to the record itself, so the video button loop below also works from 0.
        progress->LevelCompleted = 0;
    }
    CurrentHurdleLevel = progress->LevelCompleted;
    for (std::size_t k = 0; k < HurdleLevels.size(); ++k) {
        const bool locked = static_cast<int>(k) > CurrentHurdleLevel;
        if (k < HurdleLocks.size()) screen::SetActive(HurdleLocks[k].Get(), locked);
        engine::Object* level = HurdleLevels[k].Get();
        if (auto* button = level ? level->GetComponent<engine::Button>() : nullptr)
            button->Interactable = !locked;
    }
    // At most one video button: on the first locked level, none once every level is open.
    for (std::size_t k = 0; k < HurdleRewardVideobtns.size(); ++k) {
        // Widened before adding 1, because an int at its maximum would overflow.
        screen::SetActive(HurdleRewardVideobtns[k].Get(),
                          static_cast<long long>(k) == static_cast<long long>(progress->LevelCompleted) + 1);
    }
}

void LevelHandler::CheckStars() {
    GameManager* manager = GameManager::instance.Get();
    const GameData* progress = screen::Progress();
    if (!manager || !progress) {
        Log().Error("LevelHandler: no GameManager with GameData; the stars stay as laid out");
        return;
    }
    const int mode = manager->ModeSelected;
    if (mode < 0 || mode >= static_cast<int>(SM.size())) {
        Log().Error("LevelHandler: no stars laid out for mode " + std::to_string(mode));
        return;
    }
    bool missing = false;
    const std::vector<Slevel>& levels = SM[static_cast<std::size_t>(mode)].SL;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        for (std::size_t j = 0; j < levels[i].Stars.size(); ++j) {
            const int* flag = StarFlag(*progress, mode, i, j);
            missing = missing || !flag;
            // Only a flag of exactly 1 shows the star; another value or a missing flag hides it.
            screen::SetActive(levels[i].Stars[j].Get(), flag && *flag == 1);
        }
    }
    if (missing)
        Log().Warning("LevelHandler: the record has fewer stars than the level buttons; those are hidden");
}

void LevelHandler::SelectLevel(int LevelNo) {
    // Checked before BeginLeaving: returning after it would leave leaving_ set, and the screen
    // would take no further choice.
    if (LevelNo < 0 || LevelNo >= static_cast<int>(HurdleLevels.size())) {
        Log().Error("LevelHandler: no level button " + std::to_string(LevelNo) +
                    "; the level selection stays");
        return;
    }
    if (!BeginLeaving()) return;
    // Kept in a member because the slide's callback takes no arguments, and set before SlidePanel
    // because LevelChosen may run at once.
    chosenLevel_ = LevelNo;
    screen::PlayClip(*this, &AudioClipsSource::GenericButtonClip);
    if (!SlidePanel(kPanelShut, &LevelHandler::LevelChosen)) LevelChosen();
}

void LevelHandler::LevelChosen() {
    GameManager* manager = GameManager::instance.Get();
    if (!manager) {
        Log().Error("LevelHandler: no GameManager to start level " + std::to_string(chosenLevel_) + " with");
        // No scene change was asked for, but leaving_ is set and the panel may be shut; the
        // routine undoes both a frame later.
        StartRoutine(StayIfNotLeft());
        return;
    }
    manager->Mission = chosenLevel_;
    manager->ChangeScene("Loading");
    StartRoutine(StayIfNotLeft());
    if (MonetizationManager* ads = screen::Ads()) {
        const GameData* progress = screen::Progress();
        if (progress && progress->LevelAd) ads->ShowInterstitialMediation();
        ads->HideBannerAd();
    }
}

// Leaves leaving_ alone, since the screen stays open during the request; an unlock arrives through
// the LevelUnlockReward listener.
void LevelHandler::WatchAd() {
    screen::PlayClip(*this, &AudioClipsSource::GenericButtonClip);
    GameManager* manager = GameManager::instance.Get();
    MonetizationManager* ads = screen::Ads();
    if (!manager || !ads) {
        Log().Error("LevelHandler: no GameManager or MonetizationManager for the unlocking video");
        return;
    }
    manager->forLevel = true;
    ads->ShowRewardedVideoMediation();
}

// Changes no progress itself: the record must already hold the new LevelCompleted when the event
// is raised, or the locks are redrawn as they were.
void LevelHandler::LevelUnlocked() {
    CheckLevels();
    CheckStars();
}

void LevelHandler::Home() {
    if (!BeginLeaving()) return;
    screen::PlayClip(*this, &AudioClipsSource::GenericButtonClip);
    if (!SlidePanel(kPanelShut, &LevelHandler::BackChosen)) BackChosen();
}

void LevelHandler::BackChosen() {
    screen::PlayClip(*this, &AudioClipsSource::GenericButtonClip);
    GameManager* manager = GameManager::instance.Get();
    if (!manager) {
        Log().Error("LevelHandler: no GameManager to go back with");
        StartRoutine(StayIfNotLeft());
        return;
    }
    manager->ChangeScene("PlayerSelection");
    StartRoutine(StayIfNotLeft());
    const GameData* progress = screen::Progress();
    MonetizationManager* ads = screen::Ads();
    if (ads && progress && progress->LevelAd) ads->ShowGoogleInterstitialMediation();
}

// One way out per visit: a second tap while the panel shuts, on any level or on Back, does nothing.
bool LevelHandler::BeginLeaving() {
    // leaving_ goes back to false only in StayIfNotLeft, so each path through LevelChosen and
    // BackChosen has to start that routine.
    if (leaving_) return false;
    leaving_ = true;
    return true;
}

// The scene changes at the end of the frame that asked for it; still here a frame later, the load failed
// (logged where it failed), so the screen opens again and takes taps.
engine::Routine LevelHandler::StayIfNotLeft() {
    co_await engine::NextFrame{};
    Log().Warning("LevelHandler: the scene did not change; the level selection stays");
    // Cleared before the reopening slide, so a choice made during it is accepted and its shutting
    // slide takes over.
    leaving_ = false;
    if (!SlidePanel(kPanelOpen, &LevelHandler::Opened)) Opened();
}

bool LevelHandler::SlidePanel(float x, void (LevelHandler::*done)()) {
    // A slide under way (the opening, when the screen is left at once) gives way to this one.
    return screen::SlideTransPanel(*this, TransPanel.Get(), x, TransPanelTime, done);
}

}  // namespace game
