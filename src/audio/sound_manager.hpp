#pragma once

#include <memory>
#include <string_view>

#include "audio/singleton.hpp"
#include "engine/assets.hpp"
#include "engine/class_info.hpp"
#include "engine/components/audio_source.hpp"
#include "engine/handle.hpp"

namespace game {

struct GameData;

// Plays the background music and the sound effects for the whole run, on two sources of its own object:
// one for one-shot effects, one for the looping music track. Reached through Instance.
//
// The effects switch also gates the start of new music: with effects off, PlayBackgroundMusic does nothing
// and whatever is already playing goes on.
class SoundManager final : public Singleton<SoundManager> {
    ENGINE_BEHAVIOUR(SoundManager)
public:
    static constexpr std::string_view FullName = "game::SoundManager";
    static constexpr std::string_view kSoundsSettingsKey = "sounds_settings_key";

    static void Describe(engine::ClassBuilder<SoundManager>& c);

    void Awake() override;
    void Start() override;

    bool EnableSounds() const { return _soundEnabled; }
    void SetEnableSounds(bool enabled);
    bool EffectsEnabled() const { return _soundEnabled; }
    void SetEffectsEnabled(bool enabled) { SetEnableSounds(enabled); }
    bool MusicEnabled() const { return _MusicEnabled; }
    void SetMusicEnabled(bool enabled);
    void SetEffectsVolume(float volume);
    void SetMusicVolume(float volume);
    const std::shared_ptr<engine::AudioClip>& DefaultBGClip() const { return _defaultBGClip; }
    void SetDefaultBGClip(std::shared_ptr<engine::AudioClip> clip) { _defaultBGClip = std::move(clip); }

    void PlayEffect(const std::shared_ptr<engine::AudioClip>& clip);
    // No switch test: callers that loop an effect decide for themselves.
    void PlayEffect(const std::shared_ptr<engine::AudioClip>& clip, bool status);
    void PlayVocal(const std::shared_ptr<engine::AudioClip>& clip);
    void StopEffect(const std::shared_ptr<engine::AudioClip>& clip);
    bool IsEffectsPlaying() const;
    // Restarts from the beginning even when the clip is the one already playing.
    void PlayBackgroundMusic(const std::shared_ptr<engine::AudioClip>& clip);
    void Play();
    void Pause();
    void Resume();
    void PersistSetting();

    // The settings panel writes these sources' volumes directly.
    engine::Ref<engine::AudioSource> _BGAudioSource;
    engine::Ref<engine::AudioSource> _FGAudioSource;

    // Starting volumes; when unset, the game manager's record is used.
    std::shared_ptr<GameData> GData;

private:
    std::shared_ptr<engine::AudioClip> _defaultBGClip;
    bool _soundEnabled = true;
    bool _MusicEnabled = true;
    // Declared next to the switches above; nothing reads them.
    bool _effectEnabled = true;
    bool _musicEnabled = true;
    float _effectsVolume = 0;
    float _musicVolume = 0;
};

}  // namespace game
