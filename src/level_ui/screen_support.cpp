/*
 * Shared steps for the level screens, written as free functions that hold no state of their own.
 * Those that need a service look it up at each call and do without it when it is null, so a caller
 * needs no checks. TripleTheCoins combines the others: it checks its guard and both records, then
 * pays out, updates the screen and saves last.
 */
#include "level_ui/screen_support.hpp"

#include "ads/monetization_manager.hpp"
#include "audio/sound_manager.hpp"
#include "engine/components/canvas.hpp"
#include "engine/components/text.hpp"
#include "engine/engine.hpp"
#include "gameplay/gameplay_handler.hpp"
#include "state/game_manager.hpp"
#include "state/play_fab_manager.hpp"

namespace game::screen {

// The caller names the clip by pointer to member, so the field is read only after the clip holder
// has been found.
void PlayClip(engine::Behaviour& from, std::shared_ptr<engine::AudioClip> AudioClipsSource::*clip) {
    AudioClipsSource* clips = AudioClipsSource::Instance.Get();
    SoundManager* sound = SoundManager::Instance(from.GetEngine());
    if (clips && sound) sound->PlayEffect(clips->*clip);
}

MonetizationManager* Ads() {
    return MonetizationManager::instance.Get();
}

GameData* Progress() {
    GameManager* manager = GameManager::instance.Get();
    return manager ? manager->GData.get() : nullptr;
}

void SaveProgress(engine::Behaviour& from) {
    if (PlayFabManager* cloud = PlayFabManager::Instance.Get()) {
        cloud->SendGameData();
    } else {
        from.Log().Error(std::string(from.Class().Name) + ": no PlayFabManager to save the progress with");
    }
}

void SetControlsEnabled(bool enabled) {
    GameplayHandler* handler = GameplayHandler::instance.Get();
    engine::Object* controls = handler ? handler->PlayerControls.Get() : nullptr;
    if (!controls) return;
    // Only the canvas is switched; the controls object itself stays active.
    if (auto* canvas = controls->GetComponent<engine::Canvas>()) canvas->SetEnabled(enabled);
}

// A missing handler, controls object or canvas reads as off, the same answer as a disabled canvas.
bool ControlsEnabled() {
    GameplayHandler* handler = GameplayHandler::instance.Get();
    engine::Object* controls = handler ? handler->PlayerControls.Get() : nullptr;
    auto* canvas = controls ? controls->GetComponent<engine::Canvas>() : nullptr;
    return canvas && canvas->Enabled();
}

void SetActive(engine::Object* object, bool active) {
    if (object) object->SetActive(active);
}

void WriteCount(engine::Text* label, int value) {
    if (label) label->Value = std::to_string(value);
}

bool TripleTheCoins(engine::Behaviour& from, bool& rewarded, engine::Text* coinText,
                    engine::Object* multiple) {
    const std::string name(from.Class().Name);
    if (rewarded) {
        from.Log().Warning(name + ": the coin reward was already given on this screen");
        return false;
    }
    GameplayHandler* handler = GameplayHandler::instance.Get();
    GameData* progress = Progress();
    if (!handler || !progress) {
        from.Log().Error(name + ": no GameplayHandler or progress record to reward the coins into");
        return false;
    }
    // Set only after both lookups succeed, so a failed try leaves the reward open for another.
    rewarded = true;
    PlayClip(from, &AudioClipsSource::Reward);
    // The handler's own count is overwritten: 20 coins earned become 60, the label shows 60 and
    // TotalCoins grows by 60. Running this twice would give 180, which is what `rewarded`
    // prevents.
    handler->CoinsEarned *= 3;
    WriteCount(coinText, handler->CoinsEarned);
    PlayClip(from, &AudioClipsSource::RewardCollected);
    progress->TotalCoins += handler->CoinsEarned;
    SetActive(multiple, false);
    // Saved last, so the record already holds the raised total.
    SaveProgress(from);
    return true;
}

}  // namespace game::screen
