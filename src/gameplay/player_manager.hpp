#pragma once

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"

namespace game {

// The hero's body: what it touches, its deaths and its cosmetics. For now the flag the respawn clears.
class PlayerManager final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(PlayerManager)
public:
    static void Describe(engine::ClassBuilder<PlayerManager>& c) { c.Field("isDead", &PlayerManager::isDead); }

    bool isDead = false;  // while set, a death is ignored; the respawn clears it
};

}  // namespace game
