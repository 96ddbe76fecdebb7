#pragma once

#include "engine/behaviour.hpp"
#include "engine/components/mesh_renderer.hpp"
#include "engine/field_codec.hpp"
#include "engine/handle.hpp"

namespace game {

// Scrolls the texture of its object's own material with real time, so it flows on while the game is
// paused and every surface with the same speeds moves in step.
class textureScrolling final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(textureScrolling)
public:
    static void Describe(engine::ClassBuilder<textureScrolling>& c);
    void Start() override;
    void Update() override;

    float offSetX = 0;                     // texture widths per second
    float offSetY = 0;                     // texture heights per second
    engine::Ref<engine::MeshRenderer> MR;  // found on the first frame
};

}  // namespace game
