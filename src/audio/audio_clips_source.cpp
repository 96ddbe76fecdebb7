#include "audio/audio_clips_source.hpp"

#include "engine/engine.hpp"
#include "engine/object.hpp"

namespace game {

engine::Ref<AudioClipsSource> AudioClipsSource::Instance;

// A new clip needs a row here as well as its field in the class. The strings repeat the fields'
// spelling, typewritterEfect included.
void AudioClipsSource::Describe(engine::ClassBuilder<AudioClipsSource>& c) {
    using S = AudioClipsSource;
    c.Field("MainMenuClip", &S::MainMenuClip)
        .Field("LevelSelectionClip", &S::LevelSelectionClip)
        .Field("GamePlayClip", &S::GamePlayClip)
        .Field("PlayButtonClick", &S::PlayButtonClick)
        .Field("CloseButtonClip", &S::CloseButtonClip)
        .Field("GenericButtonClip", &S::GenericButtonClip)
        .Field("LevelFailedClip", &S::LevelFailedClip)
        .Field("LevelSuccessClip", &S::LevelSuccessClip)
        .Field("SkinBurning", &S::SkinBurning)
        .Field("Die", &S::Die)
        .Field("BatsSound", &S::BatsSound)
        .Field("Eat", &S::Eat)
        .Field("BreakPlank", &S::BreakPlank)
        .Field("BoxOpen", &S::BoxOpen)
        .Field("DoorOpen", &S::DoorOpen)
        .Field("Chase", &S::Chase)
        .Field("Msg", &S::Msg)
        .Field("OpenPanel", &S::OpenPanel)
        .Field("Angry", &S::Angry)
        .Field("FinalDeath", &S::FinalDeath)
        .Field("typewritterEfect", &S::typewritterEfect)
        .Field("SpinSound", &S::SpinSound)
        .Field("CoinCollect", &S::CoinCollect)
        .Field("BoxBreak", &S::BoxBreak)
        .Field("Slider", &S::Slider)
        .Field("Reward", &S::Reward)
        .Field("RewardCollected", &S::RewardCollected)
        .Field("UITrans", &S::UITrans)
        .Field("Error", &S::Error);
}

void AudioClipsSource::Awake() {
    // A later scene's source leaves the registered one in place while that one still lives, and goes with
    // its own scene (kept across loads, every scene change would add one more).
    if (!Instance) Instance = this;
}

}  // namespace game
