/*
 * Declares a behaviour that does nothing but hold sound clips, one field per named sound, and
 * offers them through a static handle. The clips are filled in from outside, under the names that
 * Describe gives them, and are read directly as public fields. Because the handle can be empty, a
 * caller has to test Instance before picking a clip.
 */
#pragma once

#include <memory>

#include "engine/assets.hpp"
#include "engine/behaviour.hpp"
#include "engine/class_info.hpp"
#include "engine/handle.hpp"

namespace game {

// The game's named sounds, set in the scene layout. Callers pick a clip here and hand it to the sound
// manager.
class AudioClipsSource final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(AudioClipsSource)
public:
    // The registered source; reads empty again once its object is gone with its scene.
    static engine::Ref<AudioClipsSource> Instance;

    static void Describe(engine::ClassBuilder<AudioClipsSource>& c);

    void Awake() override;

    // Each clip is null until one is assigned, so a sound the layout leaves out reaches the caller
    // as a null pointer. Ownership is shared: a caller that keeps its own copy of the pointer
    // keeps the clip alive even after this object is destroyed.
    std::shared_ptr<engine::AudioClip> MainMenuClip;
    std::shared_ptr<engine::AudioClip> LevelSelectionClip;
    std::shared_ptr<engine::AudioClip> GamePlayClip;
    std::shared_ptr<engine::AudioClip> PlayButtonClick;
    std::shared_ptr<engine::AudioClip> CloseButtonClip;
    std::shared_ptr<engine::AudioClip> GenericButtonClip;
    std::shared_ptr<engine::AudioClip> LevelFailedClip;
    std::shared_ptr<engine::AudioClip> LevelSuccessClip;
    std::shared_ptr<engine::AudioClip> SkinBurning;
    std::shared_ptr<engine::AudioClip> Die;
    std::shared_ptr<engine::AudioClip> BatsSound;
    std::shared_ptr<engine::AudioClip> Eat;
    std::shared_ptr<engine::AudioClip> BreakPlank;
    std::shared_ptr<engine::AudioClip> BoxOpen;
    std::shared_ptr<engine::AudioClip> DoorOpen;
    std::shared_ptr<engine::AudioClip> Chase;
    std::shared_ptr<engine::AudioClip> Msg;
    std::shared_ptr<engine::AudioClip> OpenPanel;
    std::shared_ptr<engine::AudioClip> Angry;
    std::shared_ptr<engine::AudioClip> FinalDeath;
    std::shared_ptr<engine::AudioClip> typewritterEfect;
    std::shared_ptr<engine::AudioClip> SpinSound;
    std::shared_ptr<engine::AudioClip> CoinCollect;
    std::shared_ptr<engine::AudioClip> BoxBreak;
    std::shared_ptr<engine::AudioClip> Slider;
    std::shared_ptr<engine::AudioClip> Reward;
    std::shared_ptr<engine::AudioClip> RewardCollected;
    std::shared_ptr<engine::AudioClip> UITrans;
    std::shared_ptr<engine::AudioClip> Error;
};

}  // namespace game
