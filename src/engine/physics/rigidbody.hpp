#pragma once

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/math.hpp"

namespace engine {

class Collider;

// How AddForce changes the velocity: Force and Acceleration act over the next fixed step (Acceleration
// ignores the mass), Impulse and VelocityChange at once (VelocityChange ignores the mass).
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Makes the first collider of its object a dynamic body (a kinematic one when IsKinematic): the simulation
// moves the object, and the game pushes it through its velocity and forces. A Rigidbody without a collider
// on its object has no body: its forces do nothing. Kinematic bodies follow their object and ignore forces.
class Rigidbody final : public Behaviour {
    ENGINE_BEHAVIOUR(Rigidbody)
public:
    static void Describe(ClassBuilder<Rigidbody>& c) {
        c.Field("Mass", &Rigidbody::mass_)
            .Field("UseGravity", &Rigidbody::useGravity_)
            .Field("IsKinematic", &Rigidbody::isKinematic_)
            .Field("Drag", &Rigidbody::drag_)
            .Field("AngularDrag", &Rigidbody::angularDrag_);
    }

    float Mass() const { return mass_; }
    void SetMass(float mass);
    bool UseGravity() const { return useGravity_; }
    void SetUseGravity(bool useGravity);
    bool IsKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool isKinematic);
    // Drag slows the body by about that fraction of its speed per second, as air would.
    float Drag() const { return drag_; }
    float AngularDrag() const { return angularDrag_; }

    // World units per second. Set before the body exists (object inactive), it is given to it when made.
    Vec3 Velocity() const;
    void SetVelocity(Vec3 velocity);
    Vec3 AngularVelocity() const;  // radians per second
    void SetAngularVelocity(Vec3 radiansPerSecond);

    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    // A push away from `position`: along the direction from it to the closest point of this body's
    // collider, with `force` there and falling linearly to 0 at `radius` (nothing beyond). Applied at the
    // centre of mass: it does not spin the body.
    void AddExplosionForce(float force, Vec3 position, float radius, ForceMode mode = ForceMode::Force);

    // Has a dynamic body in the world (enabled, with a collider, on an active object, not kinematic).
    bool IsSimulated() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend class Collider;

    float mass_ = 1;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    Vec3 velocity_{0, 0, 0};  // kept while there is no body
    Vec3 angularVelocity_{0, 0, 0};
    Collider* collider_ = nullptr;  // the collider whose body this is
};

}  // namespace engine
