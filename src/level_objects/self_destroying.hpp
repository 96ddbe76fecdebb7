#pragma once

#include "engine/behaviour.hpp"

namespace game {

// Removes its object 2 seconds of scaled time after its first frame.
class SelfDestroying final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(SelfDestroying)
public:
    void Start() override;
};

}  // namespace game
