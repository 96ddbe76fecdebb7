#pragma once

#include <memory>
#include <string>

#include "audio/audio_clips_source.hpp"

namespace engine {
class Behaviour;
class Object;
class Text;
}  // namespace engine

namespace game {

class MonetizationManager;
class GameManager;
struct GameData;

// What the in-level screens share: the run-wide services they call, each of which may be missing in a
// test scene, and the small steps every screen takes.
namespace screen {

// One-shot effect from the clip holder, through the sound manager; nothing when either is missing.
void PlayClip(engine::Behaviour& from, std::shared_ptr<engine::AudioClip> AudioClipsSource::*clip);
// The ad mediation, or null: ads are requests, so a screen without one goes on without ads.
MonetizationManager* Ads();
// The progress record of the run's game manager, or null.
GameData* Progress();
// Asks the cloud save to push the record; logs an error when the scene has none, since progress then
// stays in memory only.
void SaveProgress(engine::Behaviour& from);
// Enables or disables the canvas of GameplayHandler.PlayerControls.
void SetControlsEnabled(bool enabled);
bool ControlsEnabled();
void SetActive(engine::Object* object, bool active);
// A whole number as a counter shows it.
void WriteCount(engine::Text* label, int value);
// The coin reward of an end screen, watched to the end: the coins earned are tripled on `coinText`, the
// tripled amount is banked, the reward button `multiple` goes and the record is saved. Once per screen
// (`rewarded`); false, logged, when it was given already or there is nothing to reward into. The caller
// pulses the label.
bool TripleTheCoins(engine::Behaviour& from, bool& rewarded, engine::Text* coinText,
                    engine::Object* multiple);

}  // namespace screen
}  // namespace game
