#pragma once

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"

namespace engine {

// A particle effect: it plays for Duration seconds (or forever when looping) once started.
class ParticleSystem final : public Behaviour {
    ENGINE_BEHAVIOUR(ParticleSystem)
public:
    static void Describe(ClassBuilder<ParticleSystem>& c) {
        c.Field("Duration", &ParticleSystem::Duration)
            .Field("Looping", &ParticleSystem::Looping)
            .Field("PlayOnAwake", &ParticleSystem::PlayOnAwake);
    }
    void OnEnable() override;
    void Play();
    void Stop();
    bool IsPlaying() const;
    // Scaled seconds since it started playing; 0 when stopped.
    float PlayingTime() const;

    float Duration = 1;
    bool Looping = false;
    bool PlayOnAwake = true;

private:
    double startedAt_ = -1;  // scaled time; -1 when stopped
};

}  // namespace engine
