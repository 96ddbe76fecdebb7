/*
 * Moves the controller through the physics world and keeps the flags, hits and velocity of that
 * move until the next one. Its capsule stays upright however the object turns, so closest points
 * use the identity rotation.
 */
#include "engine/physics/character_controller.hpp"

#include <cmath>

#include "engine/engine.hpp"
#include "engine/physics/capsule_collider.hpp"

namespace engine {

CollisionFlags CharacterController::Move(Vec3 displacement) {
    Object& o = Owner();
    const Vec3 before = o.Position();
    PhysicsWorld& world = GetEngine().Physics();
    hitCount_ = 0;
    if (!world.Available() || !InWorld()) {
        o.SetPosition(before + displacement);
        flags_ = kCollisionNone;
    } else {
        const host::CharacterMoveResult moved = world.MoveCharacter(*this, displacement);
        flags_ = static_cast<CollisionFlags>(moved.Flags);
        // Hits beyond the array's size are dropped, and a collider that no longer resolves takes
        // no place in it.
        for (int i = 0; i < moved.HitCount && hitCount_ < static_cast<int>(hits_.size()); ++i) {
            const host::CharacterHit& h = moved.Hits[i];
            Collider* other = world.Resolve(h.UserId);
            if (!other) continue;
            hits_[static_cast<std::size_t>(hitCount_++)] = {other, FromHost(h.Point), FromHost(h.Normal)};
        }
    }
    const float dt = GetTime().DeltaTime;
    // Measured from the distance really covered: a move of 1 stopped after 0.2 in 0.1 seconds
    // reads 2.
    velocity_ = dt > 0 ? (o.Position() - before) / dt : Vec3{0, 0, 0};
    return flags_;
}

Vec3 CharacterController::ClosestPoint(Vec3 point) const {
    const float scale = Owner().WorldScale();
    return CapsuleCollider::ClosestPointOnCapsule(point, WorldCenter(), kIdentity, std::abs(Radius) * scale,
                                                  std::abs(Height) * scale);
}

host::ShapeDesc CharacterController::Shape(float scale) const {
    return CapsuleCollider::CapsuleShape(Radius, Height, scale);
}

}  // namespace engine
