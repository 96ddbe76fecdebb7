/*
 * Drives two audio sources on the manager's own object, one for effects and one for music. Awake
 * adds them and reads the stored switch, Start applies the starting volumes, and PersistSetting
 * writes the switch back. The flag _soundEnabled gates one-shot effects, vocals and new music. The
 * sources are held through handles, so each use tests the handle first and does nothing when the
 * source is gone.
 */
#include "audio/sound_manager.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "engine/object.hpp"
#include "host/services.hpp"
#include "state/game_data.hpp"
#include "state/game_manager.hpp"

namespace game {

namespace {

// The four-iterator form of std::equal compares lengths too, so "true" does not match "true1". The
// casts matter because tolower is undefined for a negative char.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view BoolText(bool value) {
    return value ? "True" : "False";
}

// The stored switch is written as "True"/"False"; any casing and surrounding blanks read back, anything
// else is no answer.
std::optional<bool> ParseBool(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (EqualsIgnoringCase(text, "true")) return true;
    if (EqualsIgnoringCase(text, "false")) return false;
    return std::nullopt;
}

}  // namespace

void SoundManager::Describe(engine::ClassBuilder<SoundManager>& c) {
    c.Field("_defaultBGClip", &SoundManager::_defaultBGClip)
        .Field("GData", &SoundManager::GData)
        .Operation("Play", &SoundManager::Play)
        .Operation("Pause", &SoundManager::Pause)
        .Operation("Resume", &SoundManager::Resume)
        .Operation("PersistSetting", &SoundManager::PersistSetting);
}

void SoundManager::Awake() {
    // Must come before the sources are added: a copy turned away keeps empty handles, so later
    // calls on it reach no source.
    if (!KeepThisCopy()) return;
    engine::AudioSource* effects = Owner().AddComponent<engine::AudioSource>();
    effects->Name = "(AudioSource)FG";
    _FGAudioSource = effects;
    engine::AudioSource* music = Owner().AddComponent<engine::AudioSource>();
    music->Name = "(AudioSource)BG";
    _BGAudioSource = music;

    // The effects source stays enabled even when the stored switch is off: the switch is tested on play.
    const std::string stored = Services().Prefs->GetString(kSoundsSettingsKey, BoolText(_soundEnabled));
    // Text that is neither word, such as "1", leaves the switch at the value it already has.
    if (std::optional<bool> parsed = ParseBool(stored)) _soundEnabled = *parsed;
}

void SoundManager::Start() {
    std::shared_ptr<GameData> data = GData;
    if (!data) {
        if (GameManager* manager = GameManager::instance.Get()) data = manager->GData;
    }
    // With no record in either place the sources keep the volumes they were created with.
    if (!data) return;
    if (engine::AudioSource* music = _BGAudioSource.Get()) music->SetVolume(data->Music);
    if (engine::AudioSource* effects = _FGAudioSource.Get()) effects->SetVolume(data->Sound);
}

// Sets the flag tested when a sound is about to start and also the enabled state of the effects
// source. The music source is driven by SetMusicEnabled.
void SoundManager::SetEnableSounds(bool enabled) {
    _soundEnabled = enabled;
    if (engine::AudioSource* effects = _FGAudioSource.Get()) effects->SetEnabled(enabled);
}

void SoundManager::SetMusicEnabled(bool enabled) {
    _MusicEnabled = enabled;
    if (engine::AudioSource* music = _BGAudioSource.Get()) music->SetEnabled(enabled);
}

// The field keeps the request with only a floor of zero, while the source gets it held to 0..1:
// 1.5 is stored as 1.5 and played at 1.
void SoundManager::SetEffectsVolume(float volume) {
    _effectsVolume = std::max(volume, 0.0f);
    if (engine::AudioSource* effects = _FGAudioSource.Get()) {
        effects->SetVolume(std::clamp(volume, 0.0f, 1.0f));
    }
}

void SoundManager::SetMusicVolume(float volume) {
    _musicVolume = std::max(volume, 0.0f);
    if (engine::AudioSource* music = _BGAudioSource.Get()) music->SetVolume(std::clamp(volume, 0.0f, 1.0f));
}

void SoundManager::PlayEffect(const std::shared_ptr<engine::AudioClip>& clip) {
    if (!_soundEnabled || !clip) return;
    if (engine::AudioSource* effects = _FGAudioSource.Get()) effects->PlayOneShot(clip);
}

// status is the loop flag: true repeats the clip until StopEffect stops the source.
void SoundManager::PlayEffect(const std::shared_ptr<engine::AudioClip>& clip, bool status) {
    engine::AudioSource* effects = _FGAudioSource.Get();
    if (!effects) return;
    effects->Clip = clip;
    effects->Loop = status;
    effects->Play();
}

// Stops the source before swapping its clip, so a new vocal replaces the last one.
void SoundManager::PlayVocal(const std::shared_ptr<engine::AudioClip>& clip) {
    if (!_soundEnabled || !clip) return;
    engine::AudioSource* effects = _FGAudioSource.Get();
    if (!effects) return;
    effects->Stop();
    effects->Clip = clip;
    effects->Play();
}

// The clip is not looked at: one source serves the effects, so the source as a whole stops.
void SoundManager::StopEffect(const std::shared_ptr<engine::AudioClip>&) {
    if (engine::AudioSource* effects = _FGAudioSource.Get()) effects->Stop();
}

bool SoundManager::IsEffectsPlaying() const {
    const engine::AudioSource* effects = _FGAudioSource.Get();
    return effects && effects->IsPlaying();
}

void SoundManager::PlayBackgroundMusic(const std::shared_ptr<engine::AudioClip>& clip) {
    if (!_soundEnabled || !clip) return;
    engine::AudioSource* music = _BGAudioSource.Get();
    if (!music) return;
    music->Clip = clip;
    music->Loop = true;
    music->Play();
}

void SoundManager::Play() {
    if (!_defaultBGClip) {
        Log().Warning("Default Audio Clip is required for SoundManager ");
        return;
    }
    PlayBackgroundMusic(_defaultBGClip);
}

// Turns the switch off rather than holding a track's position. PersistSetting called after this
// stores "False".
void SoundManager::Pause() {
    SetEnableSounds(false);
}

void SoundManager::Resume() {
    SetEnableSounds(true);
}

// Writes the form that Awake parses back. The setters do not store anything themselves, so a
// change needs this call to be kept.
void SoundManager::PersistSetting() {
    host::Preferences& prefs = *Services().Prefs;
    prefs.SetString(kSoundsSettingsKey, BoolText(_soundEnabled));
    prefs.Flush();
}

}  // namespace game
