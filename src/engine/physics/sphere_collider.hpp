/*
 * Declares a ball collider whose Radius is a described field in unscaled units; the scale is
 * applied when the shape or closest point is computed.
 */
#pragma once

#include "engine/physics/collider.hpp"

namespace engine {

// A ball of Radius around Center.
class SphereCollider final : public Collider {
    ENGINE_BEHAVIOUR(SphereCollider)
public:
    static void Describe(ClassBuilder<SphereCollider>& c) {
        DescribeCollider(c);
        c.Field("Radius", &SphereCollider::Radius);
    }
    float Radius = 0.5f;

    Vec3 ClosestPoint(Vec3 point) const override;

protected:
    host::ShapeDesc Shape(float scale) const override;
};

}  // namespace engine
