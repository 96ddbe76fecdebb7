#pragma once

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/math.hpp"
#include "host/physics.hpp"

namespace engine {

class PhysicsWorld;
class Rigidbody;

// Base of the box, sphere and capsule colliders and of the character controller. A collider has a body in
// the physics world while it is enabled on an active object: a hidden object touches nothing and no query
// finds it. Its shape and size are read when the body is made (on enabling); to resize a live collider,
// disable and enable it. The object's world scale scales the shape; its layer is the body's layer. Switched
// off, a collider keeps its body out of the world, so that switching it on again allocates nothing.
//
// The kind of body follows the object:
//   - a Rigidbody on the object makes the first collider dynamic (kinematic when IsKinematic);
//     further colliders on that object, and colliders on the children of an object with a Rigidbody or a
//     CharacterController, are kinematic and move with it; those parts of one rig never touch each other;
//   - otherwise the collider is static (it still follows its object when the game moves it).
class Collider : public Behaviour {
    ENGINE_BEHAVIOUR(Collider)
public:
    Vec3 Center{0, 0, 0};  // in the object's space
    bool IsTrigger = false;

    // The point of the collider's volume closest to `point` (the point itself when inside).
    virtual Vec3 ClosestPoint(Vec3 point) const = 0;
    // The centre of the shape in world space.
    Vec3 WorldCenter() const;
    bool InWorld() const { return body_ != host::kNoBody; }
    host::BodyId Body() const { return body_; }  // in the physics service
    host::BodyKind Kind() const { return kind_; }
    // The Rigidbody this collider's body belongs to, if it is the one it drives.
    Rigidbody* AttachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    template <class T>
    static void DescribeCollider(ClassBuilder<T>& c) {
        c.Field("Center", &Collider::Center).Field("IsTrigger", &Collider::IsTrigger);
    }
    // The shape for an object of this world scale.
    virtual host::ShapeDesc Shape(float scale) const = 0;

private:
    friend class PhysicsWorld;
    host::BodyId body_ = host::kNoBody;
    std::uint32_t slot_ = 0;
    host::BodyKind kind_ = host::BodyKind::Static;
    bool kept_ = false;  // slot_ holds its body, out of the world
};

}  // namespace engine
