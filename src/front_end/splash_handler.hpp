#pragma once

#include "engine/behaviour.hpp"
#include "engine/components/image.hpp"
#include "engine/field_codec.hpp"
#include "engine/routine.hpp"

namespace game {

// The first scene: a progress bar that fills in eight timed steps (it measures nothing), the banners and
// the interstitials asked for at 2 seconds, and the main menu at 11 seconds whatever the ads or the remote
// configuration have done by then. The run-wide objects live beside it in the same scene.
class SplashHandler final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(SplashHandler)
public:
    static void Describe(engine::ClassBuilder<SplashHandler>& c);
    void Start() override;

    engine::Ref<engine::Image> Slider;
    float FillValue = 0.1f;  // the next step's fill

private:
    engine::Routine FillSlider();
    engine::Routine DelayInScene();
    engine::Routine LoadAds();
};

}  // namespace game
