#pragma once

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/handle.hpp"
#include "engine/object.hpp"

namespace engine {
struct Collision;
}

namespace game {

class ZemkoController;

// On a solid volume of the hero (a fist, the weapon, the spin, the feet): damages the crate it touches and,
// when it is the feet landing on the crate, bounces the hero into a new jump.
class DamageByPlayer final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(DamageByPlayer)
public:
    static void Describe(engine::ClassBuilder<DamageByPlayer>& c);
    void OnCollisionEnter(const engine::Collision& collision) override;

    float WoodenBoxDamage = 100;                // per contact
    engine::Ref<engine::Object> WoodhitEffect;  // template, spawned where the crate was hit
    bool isBottomCol = false;                   // the hero's feet volume: a contact is a landing on the crate

private:
    void BounceHero();
    ZemkoController* SelectedHero();
};

}  // namespace game
