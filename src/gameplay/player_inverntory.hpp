#pragma once

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/handle.hpp"
#include "engine/object.hpp"

namespace game {

// A hero model's cosmetic item holders, which the shop dresses, and its spin effects, which show while the
// model is enabled until its spin animation ends.
class PlayerInverntory final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(PlayerInverntory)
public:
    static void Describe(engine::ClassBuilder<PlayerInverntory>& c);
    void OnEnable() override;

    // Animation event at the end of the model's spin.
    void SpinEnd();

    engine::Ref<engine::Object> ZemkoGlasses;  // one child per glasses item
    engine::Ref<engine::Object> ZemkoCaps;     // one child per cap item
    engine::Ref<engine::Object> SpinTornadoEffect;
    engine::Ref<engine::Object> SpinColorEffect;

private:
    void ShowSpin(bool shown);
};

}  // namespace game
