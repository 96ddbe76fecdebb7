#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "host/audio_output.hpp"

namespace engine {

// A source of sound on an object: one clip that plays (looping or not), and any number of overlapping
// one-shots. The source keeps its own state, so IsPlaying is the same on every host; the host's audio
// output only makes the sound. A disabled source is silent and plays nothing.
class AudioSource final : public Behaviour {
    ENGINE_BEHAVIOUR(AudioSource)
public:
    static void Describe(ClassBuilder<AudioSource>& c) {
        c.Field("Clip", &AudioSource::Clip)
            .Field("Loop", &AudioSource::Loop)
            .Field("Volume", &AudioSource::volume_)
            .Field("PlayOnAwake", &AudioSource::PlayOnAwake)
            .Field("Name", &AudioSource::Name);
    }
    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    void Play();  // restarts Clip from the beginning
    void Stop();  // stops the clip and every one-shot
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip);
    bool IsPlaying() const;
    float Volume() const { return volume_; }
    void SetVolume(float volume);

    std::shared_ptr<AudioClip> Clip;
    bool Loop = false;
    bool PlayOnAwake = false;
    std::string Name;  // the source's own name in logs and recordings; its object's name when empty

private:
    struct Voice {
        host::AudioOutput::VoiceId Id;
        double EndsAt;  // unscaled time; never for a looping clip
        bool Main;
    };
    void StartVoice(const AudioClip& clip, bool loop, bool main);
    void StopVoices(bool mainOnly);

    float volume_ = 1;
    std::vector<Voice> voices_;
};

}  // namespace engine
