/*
 * Ties a collider's body to its callbacks: enabling adds it to the physics world, disabling takes
 * it out, and destruction also gives up a body kept for reuse.
 */
#include "engine/physics/collider.hpp"

#include "engine/engine.hpp"
#include "engine/physics/rigidbody.hpp"

namespace engine {

Vec3 Collider::WorldCenter() const {
    return Owner().TransformPoint(Center);
}

Rigidbody* Collider::AttachedRigidbody() const {
    if (kind_ != host::BodyKind::Dynamic && kind_ != host::BodyKind::Kinematic) return nullptr;
    Rigidbody* rb = Owner().GetComponent<Rigidbody>();
    // Further colliders on the object get null.
    return rb && rb->collider_ == this ? rb : nullptr;
}

void Collider::OnEnable() {
    GetEngine().Physics().Add(*this);
}

void Collider::OnDisable() {
    GetEngine().Physics().Remove(*this);
}

void Collider::OnDestroy() {
    GetEngine().Physics().Release(*this);
}

}  // namespace engine
