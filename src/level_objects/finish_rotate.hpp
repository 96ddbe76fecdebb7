#pragma once

#include <string_view>

#include "engine/behaviour.hpp"
#include "engine/components/post_process_volume.hpp"
#include "engine/handle.hpp"

namespace game {

// The finish marker: spins in place and drains the colour from the picture once it is shown.
class FinishRotate final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(FinishRotate)
public:
    // The object of the scene whose post-processing volume the marker greys out.
    static constexpr std::string_view kPostProcessingObject = "PostProcessing";

    void Start() override;
    void Update() override;

    // Moves the saturation toward -100 by five times the scaled frame time of the way.
    void ChangingToBlackColor();

private:
    // The volume whose colour grading is drained; the grading itself lives in its profile.
    engine::Ref<engine::PostProcessVolume> _colorgrading;
};

}  // namespace game
