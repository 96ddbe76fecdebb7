#pragma once

#include <memory>

#include "host/physics.hpp"

namespace platform {

// The physics service on Bullet: one discrete dynamics world (DBVT broadphase, sequential impulse solver),
// default gravity (0, -9.81, 0).
//
// Bullet details the callers see:
// - every body is a btRigidBody; kinematic bodies and characters never sleep, static ones never wake;
//   dynamic bodies fall asleep after a while at rest and wake when touched, pushed or placed;
// - a contact starts when a pair first touches: solid points within 1 cm (a character: only an actual
//   overlap, as it keeps its skin width away from what it walks on), trigger points overlapping. The pairs
//   a character touched while moving count as touching in every step until its next move after a step;
// - fast dynamic bodies use swept (continuous) collision, so bullets do not pass through thin walls.
class BulletPhysics final : public host::Physics {
public:
    BulletPhysics();
    ~BulletPhysics() override;
    BulletPhysics(const BulletPhysics&) = delete;
    BulletPhysics& operator=(const BulletPhysics&) = delete;

    host::BodyId CreateBody(const host::BodyDesc& desc) override;
    void DestroyBody(host::BodyId body) override;
    void SetBodyEnabled(host::BodyId body, bool enabled, const host::BodyPose& pose) override;
    void SetPose(host::BodyId body, const host::BodyPose& pose) override;
    host::BodyPose Pose(host::BodyId body) const override;

    host::PhysicsVector Velocity(host::BodyId body) const override;
    void SetVelocity(host::BodyId body, host::PhysicsVector velocity) override;
    host::PhysicsVector AngularVelocity(host::BodyId body) const override;
    void SetAngularVelocity(host::BodyId body, host::PhysicsVector radiansPerSecond) override;
    void AddForce(host::BodyId body, host::PhysicsVector force) override;
    void AddImpulse(host::BodyId body, host::PhysicsVector impulse) override;
    void SetMass(host::BodyId body, float mass) override;
    void SetUseGravity(host::BodyId body, bool useGravity) override;
    void SetGravity(host::PhysicsVector gravity) override;
    host::PhysicsVector Gravity() const override;

    host::CharacterMoveResult MoveCharacter(host::BodyId character, host::PhysicsVector displacement,
                                            const host::CharacterParams& params) override;

    void OverlapSphere(host::PhysicsVector centre, float radius, std::uint32_t layerMask, bool triggers,
                       std::vector<std::uint64_t>& out) override;
    bool CheckSphere(host::PhysicsVector centre, float radius, std::uint32_t layerMask,
                     bool triggers) override;
    bool Raycast(host::PhysicsVector from, host::PhysicsVector to, std::uint32_t layerMask, bool triggers,
                 host::RayHit& hit) override;

    void Step(float seconds) override;
    const std::vector<host::ContactStart>& ContactStarts() const override;
    const std::vector<host::MovedBody>& MovedBodies() const override;

    int BodyCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
