/*
 * Stores a body's mass, gravity flag and velocities, and passes changes on to the host service
 * while a dynamic body is in the world. IsSimulated gates those calls: without such a body, mass
 * and gravity are still stored, but forces are dropped. Changing the kinematic flag, enabling and
 * disabling go through PhysicsWorld::Refresh, since they change the kind of body the collider
 * needs.
 */
#include "engine/physics/rigidbody.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/physics/collider.hpp"

namespace engine {

bool Rigidbody::IsSimulated() const {
    return collider_ && collider_->InWorld() && collider_->Kind() == host::BodyKind::Dynamic &&
           GetEngine().Physics().Available();
}

void Rigidbody::SetMass(float mass) {
    // Keeps the mass above zero: 0 or a negative value becomes 0.0001.
    mass_ = std::max(mass, 1e-4f);
    if (IsSimulated()) GetEngine().Physics().Service()->SetMass(collider_->Body(), mass_);
}

void Rigidbody::SetUseGravity(bool useGravity) {
    useGravity_ = useGravity;
    if (IsSimulated()) GetEngine().Physics().Service()->SetUseGravity(collider_->Body(), useGravity);
}

void Rigidbody::SetIsKinematic(bool isKinematic) {
    if (isKinematic_ == isKinematic) return;
    // Must run before the flag flips: once isKinematic_ is set, Velocity() gives zero when nothing
    // is simulated, and the stored velocity would be lost.
    if (isKinematic) velocity_ = Velocity();
    isKinematic_ = isKinematic;
    if (Owner().ActiveInHierarchy()) GetEngine().Physics().Refresh(Owner());
}

Vec3 Rigidbody::Velocity() const {
    if (!IsSimulated()) return isKinematic_ ? Vec3{0, 0, 0} : velocity_;
    return FromHost(GetEngine().Physics().Service()->Velocity(collider_->Body()));
}

void Rigidbody::SetVelocity(Vec3 velocity) {
    if (isKinematic_) return;
    velocity_ = velocity;
    if (IsSimulated()) GetEngine().Physics().Service()->SetVelocity(collider_->Body(), ToHost(velocity));
}

Vec3 Rigidbody::AngularVelocity() const {
    if (!IsSimulated()) return isKinematic_ ? Vec3{0, 0, 0} : angularVelocity_;
    return FromHost(GetEngine().Physics().Service()->AngularVelocity(collider_->Body()));
}

void Rigidbody::SetAngularVelocity(Vec3 radiansPerSecond) {
    if (isKinematic_) return;
    angularVelocity_ = radiansPerSecond;
    if (IsSimulated()) {
        GetEngine().Physics().Service()->SetAngularVelocity(collider_->Body(), ToHost(radiansPerSecond));
    }
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    if (!IsSimulated()) return;
    host::Physics& service = *GetEngine().Physics().Service();
    switch (mode) {
        case ForceMode::Force:
            service.AddForce(collider_->Body(), ToHost(force));
            break;
        case ForceMode::Acceleration:
            // Multiplying by the mass cancels the division in the simulation: 3 on a mass of 2 is
            // sent as 6 and still accelerates by 3.
            service.AddForce(collider_->Body(), ToHost(force * mass_));
            break;
        case ForceMode::Impulse:
            service.AddImpulse(collider_->Body(), ToHost(force));
            break;
        case ForceMode::VelocityChange:
            service.AddImpulse(collider_->Body(), ToHost(force * mass_));
            break;
    }
}

void Rigidbody::AddExplosionForce(float force, Vec3 position, float radius, ForceMode mode) {
    if (!IsSimulated()) return;
    Vec3 away = collider_->ClosestPoint(position) - position;
    const float distance = glm::length(away);
    // Leaves before the falloff could reach 0 or go negative; a radius of 0 or less means no
    // limit.
    if (radius > 0 && distance >= radius) return;
    if (distance < 1e-5f) {
        // The centre is inside the body: push it away from its own centre, or up when they coincide.
        away = collider_->WorldCenter() - position;
        away = glm::length(away) < 1e-5f ? kUp : glm::normalize(away);
    } else {
        away /= distance;
    }
    // With force 10, radius 4 and distance 1 the falloff is 0.75, so 7.5 is applied.
    const float falloff = radius > 0 ? 1 - distance / radius : 1;
    AddForce(away * (force * falloff), mode);
}

void Rigidbody::OnEnable() {
    GetEngine().Physics().Refresh(Owner());
}

void Rigidbody::OnDisable() {
    // When the whole object is going, its colliders leave the world themselves.
    if (Owner().ActiveInHierarchy() && !Owner().IsDestroyed()) GetEngine().Physics().Refresh(Owner());
}

}  // namespace engine
