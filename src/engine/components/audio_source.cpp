/*
 * Keeps a list of voices, each with the unscaled time at which it ends, and judges what is playing
 * from that list rather than by asking the audio output. StartVoice adds an entry, Update drops
 * those that have run out, and StopVoices silences and removes the rest when the source is
 * stopped, disabled or destroyed.
 */
#include "engine/components/audio_source.hpp"

#include <algorithm>
#include <limits>

#include "engine/object.hpp"
#include "engine/time.hpp"
#include "host/services.hpp"

namespace engine {

void AudioSource::Awake() {
    // A layout writes volume_ directly, past the clamp in SetVolume.
    volume_ = std::clamp(volume_, 0.0f, 1.0f);
    // Awake comes before OnEnable, so this cannot go through Play's enabled check.
    if (PlayOnAwake && Enabled() && Clip) StartVoice(*Clip, Loop, true);
}

void AudioSource::Update() {
    const double now = GetTime().UnscaledTime;
    std::erase_if(voices_, [now](const Voice& v) { return v.EndsAt <= now; });
}

void AudioSource::OnDisable() {
    StopVoices(false);
}

void AudioSource::OnDestroy() {
    StopVoices(false);
}

void AudioSource::Play() {
    if (!IsActiveAndEnabled()) return;
    // Only the main voice is cut, so one-shots play on; with no Clip set, the old one still stops.
    StopVoices(true);
    if (Clip) StartVoice(*Clip, Loop, true);
}

void AudioSource::Stop() {
    StopVoices(false);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip) {
    if (!clip || !IsActiveAndEnabled()) return;
    StartVoice(*clip, false, false);
}

bool AudioSource::IsPlaying() const {
    if (voices_.empty()) return false;
    const double now = GetTime().UnscaledTime;
    // The time is checked again because a voice that has run out stays listed until the next
    // Update.
    return std::any_of(voices_.begin(), voices_.end(), [now](const Voice& v) { return now < v.EndsAt; });
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (voices_.empty()) return;
    host::AudioOutput& audio = *Services().Audio;
    for (const Voice& v : voices_) audio.SetVolume(v.Id, volume_);
}

void AudioSource::StartVoice(const AudioClip& clip, bool loop, bool main) {
    const double now = GetTime().UnscaledTime;
    const host::AudioOutput::VoiceId id =
        Services().Audio->Play(Name.empty() ? Owner().Name : Name, clip.Name, clip.Path, loop, volume_);
    // A 2.5 s clip started at 10 ends at 12.5; a looping one ends at infinity, so Update never
    // drops it.
    const double endsAt = loop ? std::numeric_limits<double>::infinity() : now + clip.Length;
    voices_.push_back({id, endsAt, main});
}

void AudioSource::StopVoices(bool mainOnly) {
    if (voices_.empty()) return;
    host::AudioOutput& audio = *Services().Audio;
    const double now = GetTime().UnscaledTime;
    std::erase_if(voices_, [&](const Voice& v) {
        if (mainOnly && !v.Main) return false;
        if (now < v.EndsAt) audio.Stop(v.Id);  // a voice that ran out has nothing left to stop
        return true;
    });
}

}  // namespace engine
