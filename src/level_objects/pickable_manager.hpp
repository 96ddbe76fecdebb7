#pragma once

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"

namespace game {

// A pickup (tagged "Pickable"; the hero's body collects it). Golden coins swing about the vertical.
class PickableManager final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(PickableManager)
public:
    static void Describe(engine::ClassBuilder<PickableManager>& c) {
        c.Field("GoldenCoin", &PickableManager::GoldenCoin)
            .Field("isOtherThanCoin", &PickableManager::isOtherThanCoin);
    }
    void Start() override;

    bool GoldenCoin = false;
    bool isOtherThanCoin = false;
};

}  // namespace game
