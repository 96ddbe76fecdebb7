#pragma once

#include "engine/physics/collider.hpp"

namespace engine {

// A box of Size (full lengths along the object's axes) around Center.
class BoxCollider final : public Collider {
    ENGINE_BEHAVIOUR(BoxCollider)
public:
    static void Describe(ClassBuilder<BoxCollider>& c) {
        DescribeCollider(c);
        c.Field("Size", &BoxCollider::Size);
    }
    Vec3 Size{1, 1, 1};

    Vec3 ClosestPoint(Vec3 point) const override;

protected:
    host::ShapeDesc Shape(float scale) const override;
};

}  // namespace engine
