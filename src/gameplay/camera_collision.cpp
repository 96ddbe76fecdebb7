/*
 * Turns the laid-out camera offset into a direction and a length once, in Awake, then every frame
 * picks a distance along that direction and moves the camera towards it at a limited speed.
 */
#include "gameplay/camera_collision.hpp"

#include "engine/engine.hpp"

namespace game {

void CameraCollision::Describe(engine::ClassBuilder<CameraCollision>& c) {
    c.Field("minDistance", &CameraCollision::minDistance)
        .Field("MaxDistance", &CameraCollision::MaxDistance)
        .Field("smooth", &CameraCollision::smooth)
        .Field("dollyDir", &CameraCollision::dollyDir)
        .Field("distance", &CameraCollision::distance)
        .Field("CollidingLayer", &CameraCollision::CollidingLayer);
}

void CameraCollision::Awake() {
    const engine::Vec3 local = Owner().LocalPosition();
    const float length = glm::length(local);
    // An offset of almost no length gives a zero direction instead of a division by zero.
    dollyDir = length > 0.00001f ? local / length : engine::Vec3{0, 0, 0};
    distance = length;
    if (!Owner().Parent())
        Log().Warning("CameraCollision: " + Owner().Name + " has no rig to pull in towards");
}

void CameraCollision::Update() {
    const engine::Object* rig = Owner().Parent();
    const engine::Vec3 centre = rig ? rig->Position() : engine::Vec3{0, 0, 0};
    const engine::Vec3 desired = rig ? rig->TransformPoint(dollyDir * MaxDistance) : dollyDir * MaxDistance;
    // The line reaches to MaxDistance, not to the camera, so a pulled-in camera heads out again
    // once the wall is gone.
    if (const auto hit = GetEngine().Physics().Linecast(centre, desired, CollidingLayer)) {
        // A hit at 2 gives 2 * 0.87 = 1.74.
        distance = engine::Clamp(hit->Distance * kWallMargin, minDistance, MaxDistance);
    } else {
        distance = MaxDistance;
    }
    const engine::Vec3 from = Owner().LocalPosition();
    const engine::Vec3 to = dollyDir * distance;
    const engine::Vec3 gap = to - from;
    const float left = glm::length(gap);
    const float step = smooth * GetTime().DeltaTime;
    // A gap within one step is closed exactly, without overshoot.
    Owner().SetLocalPosition(left <= step || left == 0 ? to : from + gap / left * step);
}

}  // namespace game
