#pragma once

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"

namespace game {

// A wooden crate (tagged "WoodenBox", with a solid collider): it takes damage from the hero's volumes and,
// broken, leaves debris and spilled coins and pushes the loose bodies around it away.
class DestructableObject final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(DestructableObject)
public:
    static void Describe(engine::ClassBuilder<DestructableObject>& c);
    // Every crate starts whole, whatever the layout says.
    void Start() override { Health = 1; }

    // Breaks the crate once its health is down to 0; damage to a broken crate changes nothing else.
    void TakeDamage(float _damage);

    float Health = 1;
    bool isDestroyed = false;
    float radius = 0;  // reach of the break's push, world units
    float Force = 0;   // strength of the push at the crate
};

}  // namespace game
