#pragma once

#include "engine/behaviour.hpp"

namespace game {

// Removes its object 2 seconds of scaled time after its first frame; a pooled copy (SpawnPool) is hidden
// instead, and shown again it counts its time afresh.
class SelfDestroying final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(SelfDestroying)
public:
    void OnEnable() override;
    void Start() override;

private:
    bool started_ = false;
};

}  // namespace game
