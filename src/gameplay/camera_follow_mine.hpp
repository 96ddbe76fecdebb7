#pragma once

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/object.hpp"

namespace game {

// The root of the orbiting camera rig: follows its target after every frame and turns by the right-hand
// stick plus the mouse, the pitch held within ClampAngle both ways.
class CameraFollowMine final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(CameraFollowMine)
public:
    static void Describe(engine::ClassBuilder<CameraFollowMine>& c);
    void Start() override;
    void Update() override;
    void LateUpdate() override;

    float CameraMoveSpeed = 120;  // fraction of the remaining distance per second, at most all of it
    engine::Ref<engine::Object> CameraFollowObject;
    float ClampAngle = 80;         // degrees
    float inputSensitivity = 150;  // degrees per second at full deflection
    float mouseX = 0;
    float mouseY = 0;
    float finalInputX = 0;
    float finalInputZ = 0;
    float rotY = 0;  // yaw, degrees
    float rotX = 0;  // pitch input, degrees; the rig shows it negated, so up raises the view

private:
    bool warnedNoTarget_ = false;
};

}  // namespace game
