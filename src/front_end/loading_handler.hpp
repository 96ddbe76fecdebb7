#pragma once

#include "engine/behaviour.hpp"
#include "engine/components/image.hpp"
#include "engine/field_codec.hpp"
#include "engine/routine.hpp"

namespace game {

// The screen every level is entered through: "Gameplay" loads in the background while the bar shows the
// engine's progress (full at 0.9, where the load waits for activation) and both banners stand.
class LoadingHandler final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(LoadingHandler)
public:
    static void Describe(engine::ClassBuilder<LoadingHandler>& c);
    void Start() override;

    // The bar's fill for a load progress: progress / 0.9, within 0..1.
    static float BarFill(float progress);

    static constexpr const char* kGameplayScene = "Gameplay";

    engine::Ref<engine::Image> _silder;

private:
    engine::Routine Loading();
};

}  // namespace game
