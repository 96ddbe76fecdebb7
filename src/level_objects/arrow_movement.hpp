#pragma once

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/math.hpp"

namespace game {

// An arrow that flies between its laid-out local position and (MovePos, 0) and back, forever.
class ArrowMovement final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(ArrowMovement)
public:
    static void Describe(engine::ClassBuilder<ArrowMovement>& c);
    void Start() override;

    engine::Vec2 MovePos{0, 0};  // local x and y of the far end; local z goes to 0
    float TimeToMove = 0;        // seconds per leg
};

}  // namespace game
