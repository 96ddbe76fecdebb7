#pragma once

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/math.hpp"
#include "engine/physics/physics_world.hpp"

namespace game {

// The camera under the orbit rig: it stays on its laid-out line from the rig's centre and comes in when a
// wall stands between the two, so that the hero is not hidden.
class CameraCollision final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(CameraCollision)
public:
    static void Describe(engine::ClassBuilder<CameraCollision>& c);
    void Awake() override;
    void Update() override;

    float minDistance = 1;
    float MaxDistance = 4;
    float smooth = 10;               // units per second
    engine::Vec3 dollyDir{0, 0, 0};  // rig space, length 1 (0 for a camera laid out on the centre)
    float distance = 0;              // where the camera is heading
    engine::LayerMask CollidingLayer = 0;

    // A wall hit at d puts the camera at d times this, clear of the surface.
    static constexpr float kWallMargin = 0.87f;
};

}  // namespace game
