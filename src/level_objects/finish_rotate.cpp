/*
 * Start looks the volume up once, and Update then fades its saturation and turns the marker each
 * frame. Without a volume the fade is skipped but the marker still spins.
 */
#include "level_objects/finish_rotate.hpp"

#include <algorithm>
#include <string>

#include "engine/engine.hpp"

namespace game {

void FinishRotate::Start() {
    engine::Object* holder = GetEngine().Find(kPostProcessingObject);
    engine::PostProcessVolume* volume = holder ? holder->GetComponent<engine::PostProcessVolume>() : nullptr;
    if (!volume) {
        Log().Error("FinishRotate: no object \"" + std::string(kPostProcessingObject) +
                    "\" with a post-processing volume");
        return;
    }
    _colorgrading = volume;
}

void FinishRotate::Update() {
    ChangingToBlackColor();
    // Per frame on purpose: the marker keeps turning while the game is paused.
    Owner().Rotate({0, 0.5f, 0}, true);
}

void FinishRotate::ChangingToBlackColor() {
    engine::PostProcessVolume* volume = _colorgrading.Get();
    if (!volume) return;
    engine::ColorGradingSettings& grading = volume->Profile().ColorGrading();
    // At a frame time of 0.02, t is 0.1: saturation 0 goes to -10, then -19. The clamp keeps
    // frames longer than 0.2 seconds from overshooting -100.
    const float t = std::clamp(5 * GetTime().DeltaTime, 0.0f, 1.0f);
    grading.Saturation += (-100 - grading.Saturation) * t;
}

}  // namespace game
