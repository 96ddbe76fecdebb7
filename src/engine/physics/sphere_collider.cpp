/*
 * Gives a ball's closest point and host shape, taking the radius as its absolute value times the
 * scale.
 */
#include "engine/physics/sphere_collider.hpp"

#include <cmath>

#include "engine/object.hpp"

namespace engine {

Vec3 SphereCollider::ClosestPoint(Vec3 point) const {
    const Vec3 centre = WorldCenter();
    const float r = std::abs(Radius) * Owner().WorldScale();
    const Vec3 d = point - centre;
    const float length = glm::length(d);
    // Points inside return unchanged, which also keeps a zero length out of the division.
    return length <= r ? point : centre + d * (r / length);
}

host::ShapeDesc SphereCollider::Shape(float scale) const {
    host::ShapeDesc s;
    s.Type = host::ShapeType::Sphere;
    s.Radius = std::abs(Radius) * scale;
    return s;
}

}  // namespace engine
