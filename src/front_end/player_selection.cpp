/*
 * Runs the character selection between the main menu and the level selection. The transition panel
 * slides open, Opened pops the parts in as a chain, and the chosen hero and glow then appear; a
 * pick is stored in the GameManager and, if there is one, in its progress record. Next and Home
 * shut the panel first and change the scene when it has arrived. The leaving_ flag allows one exit
 * at a time, and StayIfNotLeft clears it and reopens the screen if the scene did not change.
 */
#include "front_end/player_selection.hpp"

#include <string>

#include "ads/monetization_manager.hpp"
#include "engine/engine.hpp"
#include "engine/tween.hpp"
#include "front_end/transition_panel.hpp"
#include "level_ui/screen_support.hpp"
#include "state/game_manager.hpp"

namespace game {

namespace {
using engine::TweenProperty;
constexpr float kPop = 0.2f;
// Distance of the panel halves when shut and open, the same values as in the main menu, so the
// panel stands in the same place on both sides of a scene change.
constexpr float kPanelShut = 655;
constexpr float kPanelOpen = 1700;

// Switches on the object at the given index and all others off. An index outside the list, such as
// -1 or 3 for three objects, therefore hides them all.
void ShowOnly(const std::vector<engine::Ref<engine::Object>>& objects, int shown) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
        screen::SetActive(objects[i].Get(), static_cast<int>(i) == shown);
    }
}
}  // namespace

void PlayerSelection::Describe(engine::ClassBuilder<PlayerSelection>& c) {
    c.Field("TransPanel", &PlayerSelection::TransPanel)
        .Field("TransPanelTime", &PlayerSelection::TransPanelTime)
        .Field("Fg", &PlayerSelection::Fg)
        .Field("ZemkoPlayer", &PlayerSelection::ZemkoPlayer)
        .Field("TavikPlayer", &PlayerSelection::TavikPlayer)
        .Field("NextBtn", &PlayerSelection::NextBtn)
        .Field("Back", &PlayerSelection::Back)
        .Field("Glow", &PlayerSelection::Glow)
        .Field("Players", &PlayerSelection::Players)
        .Operation("SelectPlayer", &PlayerSelection::SelectPlayer)
        .Operation("Next", &PlayerSelection::Next)
        .Operation("Home", &PlayerSelection::Home);
}

// If the panel can't slide there is no arrival to call Opened, so it is called directly.
void PlayerSelection::Start() {
    GetEngine().SetTimeScale(1);
    if (!SlidePanel(kPanelOpen, &PlayerSelection::Opened)) Opened();
}

// Records that the opening was played, which Reopened checks after a failed scene change, then
// chains the parts: Fg fills, the others scale up, and absent ones are skipped.
void PlayerSelection::Opened() {
    opened_ = true;
    screen::SetActive(TransPanel.Get(), false);
    opening_.Clear();
    for (const engine::Ref<engine::Object>* part : {&Fg, &ZemkoPlayer, &TavikPlayer, &NextBtn}) {
        engine::Object* o = part->Get();
        if (!o) continue;
        opening_.Step(*o, part == &Fg ? TweenProperty::FillAmount : TweenProperty::Scale, 1, kPop);
    }
    // The heroes show once Next has popped in (or what came before it, when the layout lacks a part).
    if (opening_.StepCount() == 0) {
        HeroesShown();
    } else {
        // Attached before Back is added, so the heroes appear ahead of Back's pop. Adding Back
        // first would hold them until the end of the chain.
        opening_.Then(engine::AnswerTo(*this, &PlayerSelection::HeroesShown));
    }
    engine::Object* back = Back.Get();
    // With no other part the heroes are already shown and no chain is needed, so Back pops in by a
    // tween of its own.
    if (back && opening_.StepCount() == 0) {
        Tweens().Scale(*back, 1, kPop);
        return;
    }
    if (back) opening_.Step(*back, TweenProperty::Scale, 1, kPop);
    if (opening_.StepCount() > 0) opening_.Start(Tweens(), *this);
}

// The check comes first because the two calls after it use the stored index as it is, and a bad
// one would show no hero at all.
void PlayerSelection::HeroesShown() {
    CheckSelection();
    ActiveGlow();
    ActivePlayer();
}

// Replaces an index outside Players by 0, in the manager and in the record so that the two agree.
// With two heroes, 0 and 1 pass while 2 or -1 become 0. An empty list gives no range to check
// against, so the choice is left alone.
void PlayerSelection::CheckSelection() {
    GameManager* manager = GameManager::instance.Get();
    if (!manager || Players.empty()) return;
    const int chosen = manager->PlayerSelected;
    if (chosen >= 0 && chosen < static_cast<int>(Players.size())) return;
    Log().Error("PlayerSelection: the chosen hero " + std::to_string(chosen) +
                " is not a hero; hero 0 is chosen");
    manager->PlayerSelected = 0;
    if (manager->GData) manager->GData->PlayerSelected = 0;
}

void PlayerSelection::ActiveGlow() {
    const GameManager* manager = GameManager::instance.Get();
    if (!manager) {
        Log().Error("PlayerSelection: no GameManager to show the chosen hero of");
        return;
    }
    ShowOnly(Glow, manager->PlayerSelected);
}

// Silent without a manager, since ActiveGlow runs just before it in HeroesShown and has already
// logged that.
void PlayerSelection::ActivePlayer() {
    const GameManager* manager = GameManager::instance.Get();
    if (manager) ShowOnly(Players, manager->PlayerSelected);
}

void PlayerSelection::SelectPlayer(int a) {
    screen::PlayClip(*this, &AudioClipsSource::GenericButtonClip);
    GameManager* manager = GameManager::instance.Get();
    if (!manager) {
        Log().Error("PlayerSelection: no GameManager to store the chosen hero in");
        return;
    }
    // A card bound to a hero that is not laid out would leave the level without a hero: the pick stays.
    if (a < 0 || a >= static_cast<int>(Players.size())) {
        Log().Error("PlayerSelection: no hero " + std::to_string(a) + "; the chosen hero stays " +
                    std::to_string(manager->PlayerSelected));
        return;
    }
    // The manager and the progress record each hold the choice; both are written so that they
    // can't disagree.
    manager->PlayerSelected = a;
    if (manager->GData) manager->GData->PlayerSelected = a;
    for (std::size_t i = 0; i < Players.size(); ++i) {
        const bool shown = static_cast<int>(i) == a;
        screen::SetActive(Players[i].Get(), shown);
        // Glow may be shorter than Players, so its index is checked separately; a hero without a
        // glow can still be chosen.
        if (i < Glow.size()) screen::SetActive(Glow[i].Get(), shown);
    }
}

// The exit is claimed before the sound and the slide, so a second tap does neither. NextChosen
// follows the panel's arrival, or runs at once when there is no slide.
void PlayerSelection::Next() {
    if (!BeginLeaving()) return;
    screen::PlayClip(*this, &AudioClipsSource::PlayButtonClick);
    if (!SlidePanel(kPanelShut, &PlayerSelection::NextChosen)) NextChosen();
}

void PlayerSelection::NextChosen() {
    GameManager* manager = GameManager::instance.Get();
    if (!manager) {
        Log().Error("PlayerSelection: no GameManager to go on with");
        // Without a manager the panel may already be shut, so the routine is used to open the
        // screen again and accept taps.
        StartRoutine(StayIfNotLeft());
        return;
    }
    // Checked again because Next can cut the opening short before HeroesShown has run, and the
    // next scene would then get an unchecked index.
    CheckSelection();
    manager->ChangeScene("LevelSelection");
    StartRoutine(StayIfNotLeft());
    const GameData* progress = screen::Progress();
    MonetizationManager* ads = screen::Ads();
    if (ads && progress && progress->SelectionAd) ads->ShowGoogleInterstitialMediation();
}

void PlayerSelection::Home() {
    if (!BeginLeaving()) return;
    screen::PlayClip(*this, &AudioClipsSource::GenericButtonClip);
    if (!SlidePanel(kPanelShut, &PlayerSelection::HomeChosen)) HomeChosen();
}

void PlayerSelection::HomeChosen() {
    // Follows the click that Home already played at the tap: this one sounds when the panel has
    // shut.
    screen::PlayClip(*this, &AudioClipsSource::GenericButtonClip);
    GameManager* manager = GameManager::instance.Get();
    if (!manager) {
        Log().Error("PlayerSelection: no GameManager to go back with");
        StartRoutine(StayIfNotLeft());
        return;
    }
    manager->ChangeScene("MainMenu");
    StartRoutine(StayIfNotLeft());
    MonetizationManager* ads = screen::Ads();
    if (!ads) return;
    const GameData* progress = screen::Progress();
    if (progress && progress->MenuAd) ads->ShowGoogleInterstitialMediation();
    // Both banners are hidden on the way to the menu whether or not the interstitial was allowed;
    // the menu's Start asks for them again.
    ads->HideBannerAd();
    ads->HideBigBanner();
}

// One way out per visit: a second tap on Next or Back while the panel shuts does nothing.
bool PlayerSelection::BeginLeaving() {
    if (leaving_) return false;
    leaving_ = true;
    return true;
}

// The scene changes at the end of the frame that asked for it; still here a frame later, the load failed
// (logged where it failed), so the screen opens again and takes taps.
engine::Routine PlayerSelection::StayIfNotLeft() {
    co_await engine::NextFrame{};
    Log().Warning("PlayerSelection: the scene did not change; the character selection stays");
    // Cleared before the panel moves, so Next and Home work again while it is still opening.
    leaving_ = false;
    if (!SlidePanel(kPanelOpen, &PlayerSelection::Reopened)) Reopened();
}

// Returns false when no slide was started; the callers then run the follow-up themselves, so it
// must not be dropped.
bool PlayerSelection::SlidePanel(float x, void (PlayerSelection::*done)()) {
    // A slide under way (the opening, when the screen is left at once) gives way to this one.
    return screen::SlideTransPanel(*this, TransPanel.Get(), x, TransPanelTime, done);
}

// After a failed scene change: an opening cut short by the leave is played now.
void PlayerSelection::Reopened() {
    // Opened was never reached if the player left during the first slide, so the parts still have
    // to be brought in. Otherwise they are in place, and only the panel has to go.
    if (!opened_) {
        Opened();
        return;
    }
    screen::SetActive(TransPanel.Get(), false);
}

}  // namespace game
