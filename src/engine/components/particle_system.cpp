/*
 * Keeps only a start time on the scaled clock and derives the playing state and elapsed time from
 * it. No per-frame work is needed, and a TimeScale of 0 freezes the effect.
 */
#include "engine/components/particle_system.hpp"

#include "engine/time.hpp"

namespace engine {

void ParticleSystem::OnEnable() {
    if (PlayOnAwake) Play();
}

void ParticleSystem::Play() {
    if (IsPlaying()) return;  // a playing effect keeps going rather than restarting
    startedAt_ = GetTime().Time;
}

void ParticleSystem::Stop() {
    startedAt_ = -1;
}

float ParticleSystem::PlayingTime() const {
    return startedAt_ < 0 ? 0 : static_cast<float>(GetTime().Time - startedAt_);
}

bool ParticleSystem::IsPlaying() const {
    if (startedAt_ < 0) return false;
    return Looping || GetTime().Time < startedAt_ + Duration;
}

}  // namespace engine
