#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/physics/collider.hpp"

namespace engine {

enum CollisionFlags : std::uint8_t {
    kCollisionNone = 0,
    kCollisionSides = 1,  // a wall, or a slope steeper than SlopeLimit
    kCollisionAbove = 2,  // a ceiling stopped a move up
    kCollisionBelow = 4,  // ground it can stand on
};

// What one Move touched.
struct ControllerHit {
    Collider* HitCollider = nullptr;
    Vec3 Point{0, 0, 0};
    Vec3 Normal{0, 1, 0};  // towards the controller
};

// An upright capsule moved by displacements with collide-and-slide: walls stop it and it slides along
// them; it walks up slopes up to SlopeLimit degrees and onto ledges up to StepOffset high (when it stood on
// the ground), and slides off steeper slopes. Moves are swept, so it never passes through thin platforms at
// any speed. It keeps SkinWidth away from what it touches. Forces and the simulation never move it;
// dynamic bodies that it walks into stop it (it does not push them), kinematic bodies moving into it push it
// out at its next move. Moving its object directly (a respawn) places it there without a sweep.
//
// Contacts: touching a solid while moving (or being overlapped by one) reports OnCollisionEnter on both
// objects, once per start of contact; overlapping a trigger reports OnTriggerEnter on both. A contact lasts
// while the moves keep touching it, so a controller standing still is still in contact with what its last
// move touched.
class CharacterController final : public Collider {
    ENGINE_BEHAVIOUR(CharacterController)
public:
    static void Describe(ClassBuilder<CharacterController>& c) {
        c.Field("Center", &Collider::Center)
            .Field("Radius", &CharacterController::Radius)
            .Field("Height", &CharacterController::Height)
            .Field("SlopeLimit", &CharacterController::SlopeLimit)
            .Field("StepOffset", &CharacterController::StepOffset)
            .Field("SkinWidth", &CharacterController::SkinWidth);
    }

    float Radius = 0.5f;
    float Height = 2;       // end to end, caps included
    float SlopeLimit = 45;  // degrees
    float StepOffset = 0.3f;
    float SkinWidth = 0.08f;

    // Moves by `displacement` (world units, usually velocity times the frame time) and tells what stopped it.
    // Without a physics service the object simply moves.
    CollisionFlags Move(Vec3 displacement);
    // Whether the last move ended on ground it can stand on (so keep moving it down, as gravity does).
    bool IsGrounded() const { return (flags_ & kCollisionBelow) != 0; }
    CollisionFlags Flags() const { return flags_; }
    // The velocity of the last move: its displacement over the frame time.
    Vec3 Velocity() const { return velocity_; }
    // What the last move touched, each collider once.
    std::span<const ControllerHit> Hits() const {
        return {hits_.data(), static_cast<std::size_t>(hitCount_)};
    }

    Vec3 ClosestPoint(Vec3 point) const override;

protected:
    host::ShapeDesc Shape(float scale) const override;

private:
    CollisionFlags flags_ = kCollisionNone;
    Vec3 velocity_{0, 0, 0};
    std::array<ControllerHit, 8> hits_{};
    int hitCount_ = 0;
};

}  // namespace engine
