#pragma once

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"

namespace game {

// Removes a short-lived effect `DestroyingTime` seconds of scaled time after its first frame.
class AutoDestroy final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(AutoDestroy)
public:
    static void Describe(engine::ClassBuilder<AutoDestroy>& c) {
        c.Field("DestroyingTime", &AutoDestroy::DestroyingTime);
    }
    void Start() override;

    float DestroyingTime = 5;
};

}  // namespace game
