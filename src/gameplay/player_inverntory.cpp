/*
 * Shows a hero model's two spin effects whenever the model is enabled and hides them when its spin
 * ends. Enabling and SpinEnd both go through ShowSpin, which treats an empty effect reference as
 * nothing to do.
 */
#include "gameplay/player_inverntory.hpp"

#include "engine/components/particle_system.hpp"

namespace game {

void PlayerInverntory::Describe(engine::ClassBuilder<PlayerInverntory>& c) {
    c.Field("ZemkoGlasses", &PlayerInverntory::ZemkoGlasses)
        .Field("ZemkoCaps", &PlayerInverntory::ZemkoCaps)
        .Field("SpinTornadoEffect", &PlayerInverntory::SpinTornadoEffect)
        .Field("SpinColorEffect", &PlayerInverntory::SpinColorEffect)
        .Operation("SpinEnd", &PlayerInverntory::SpinEnd);
}

void PlayerInverntory::OnEnable() {
    ShowSpin(true);
}

void PlayerInverntory::SpinEnd() {
    ShowSpin(false);
}

void PlayerInverntory::ShowSpin(bool shown) {
    engine::Object* tornado = SpinTornadoEffect.Get();
    // Showing goes tornado first and hiding goes colour first; the tornado's particles are started
    // only once their object is active.
    if (shown) {
        if (tornado) tornado->SetActive(true);
        if (engine::Object* colour = SpinColorEffect.Get()) colour->SetActive(true);
    } else {
        if (engine::Object* colour = SpinColorEffect.Get()) colour->SetActive(false);
        if (tornado) tornado->SetActive(false);
    }
    engine::ParticleSystem* particles = tornado ? tornado->GetComponent<engine::ParticleSystem>() : nullptr;
    if (!particles) return;
    if (shown) {
        particles->Play();
    } else {
        particles->Stop();
    }
}

}  // namespace game
