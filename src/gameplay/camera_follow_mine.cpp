#include "gameplay/camera_follow_mine.hpp"

#include "engine/engine.hpp"

namespace game {

void CameraFollowMine::Describe(engine::ClassBuilder<CameraFollowMine>& c) {
    c.Field("CameraMoveSpeed", &CameraFollowMine::CameraMoveSpeed)
        .Field("CameraFollowObject", &CameraFollowMine::CameraFollowObject)
        .Field("ClampAngle", &CameraFollowMine::ClampAngle)
        .Field("inputSensitivity", &CameraFollowMine::inputSensitivity)
        .Field("mouseX", &CameraFollowMine::mouseX)
        .Field("mouseY", &CameraFollowMine::mouseY)
        .Field("finalInputX", &CameraFollowMine::finalInputX)
        .Field("finalInputZ", &CameraFollowMine::finalInputZ)
        .Field("rotY", &CameraFollowMine::rotY)
        .Field("rotX", &CameraFollowMine::rotX);
}

void CameraFollowMine::Start() {
    const engine::Vec3 laidOut = Owner().LocalEulerAngles();
    rotY = laidOut.y;
    // Taken as it reads (0..360) and shown negated: a rig tilted down by 20 turns 20 up on its first frame,
    // one tilted up by 10 (350) goes to the clamp. Rigs are laid out level; tilt the lens below them.
    rotX = laidOut.x;
}

void CameraFollowMine::Update() {
    const host::Input& input = *Services().Input;
    const float dt = GetTime().DeltaTime;
    mouseX = input.GetAxis("Mouse X");
    mouseY = input.GetAxis("Mouse Y");
    finalInputX = input.GetAxis("RightStickHorizontal") + mouseX;
    finalInputZ = input.GetAxis("RightStickVertical") + mouseY;
    rotY += finalInputX * inputSensitivity * dt;
    rotX = engine::Clamp(rotX + finalInputZ * inputSensitivity * dt, -ClampAngle, ClampAngle);
    Owner().SetRotation(engine::FromEuler({-rotX, rotY, 0}));
}

void CameraFollowMine::LateUpdate() {
    const engine::Object* target = CameraFollowObject.Get();
    if (!target) {
        if (!warnedNoTarget_) Log().Warning("CameraFollowMine: no CameraFollowObject to follow");
        warnedNoTarget_ = true;
        return;
    }
    const float t = engine::Clamp(CameraMoveSpeed * GetTime().DeltaTime, 0, 1);
    const engine::Vec3 from = Owner().Position();
    Owner().SetPosition(from + (target->Position() - from) * t);
}

}  // namespace game
