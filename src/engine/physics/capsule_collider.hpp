#pragma once

#include "engine/physics/collider.hpp"

namespace engine {

// A capsule around Center along the object's y axis: Height from end to end, caps included (a Height
// below twice the Radius makes a ball).
class CapsuleCollider final : public Collider {
    ENGINE_BEHAVIOUR(CapsuleCollider)
public:
    static void Describe(ClassBuilder<CapsuleCollider>& c) {
        DescribeCollider(c);
        c.Field("Radius", &CapsuleCollider::Radius).Field("Height", &CapsuleCollider::Height);
    }
    float Radius = 0.5f;
    float Height = 2;

    Vec3 ClosestPoint(Vec3 point) const override;
    // The closest point of an upright-in-`rotation` capsule, shared with the character controller.
    static Vec3 ClosestPointOnCapsule(Vec3 point, Vec3 centre, Quat rotation, float radius, float height);
    // The body's shape for these laid-out sizes at that world scale, shared with the character controller.
    static host::ShapeDesc CapsuleShape(float radius, float height, float scale);

protected:
    host::ShapeDesc Shape(float scale) const override;
};

}  // namespace engine
