#pragma once

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"

namespace game {

// Removes a short-lived effect `DestroyingTime` seconds of scaled time after its first frame; a pooled
// copy (SpawnPool) is hidden instead, and shown again it counts its time afresh.
class AutoDestroy final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(AutoDestroy)
public:
    static void Describe(engine::ClassBuilder<AutoDestroy>& c) {
        c.Field("DestroyingTime", &AutoDestroy::DestroyingTime);
    }
    void OnEnable() override;
    void Start() override;

    float DestroyingTime = 5;

private:
    bool started_ = false;
};

}  // namespace game
