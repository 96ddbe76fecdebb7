/*
 * Treats a capsule as a segment on its local y axis thickened by the radius, for closest points
 * and for the shape handed to the physics service.
 */
#include "engine/physics/capsule_collider.hpp"

#include <algorithm>
#include <cmath>

#include "engine/object.hpp"

namespace engine {

Vec3 CapsuleCollider::ClosestPointOnCapsule(Vec3 point, Vec3 centre, Quat rotation, float radius,
                                            float height) {
    // Height 2 with radius 0.5 leaves a half segment of 0.5; a height below twice the radius
    // leaves 0, a ball.
    const float halfSegment = std::max(0.0f, height * 0.5f - radius);
    const Vec3 local = glm::inverse(rotation) * (point - centre);
    const Vec3 axis{0, std::clamp(local.y, -halfSegment, halfSegment), 0};
    const Vec3 d = local - axis;
    const float length = glm::length(d);
    // A point inside is its own answer; leaving here also keeps a zero length out of the division.
    if (length <= radius) return point;
    return centre + rotation * (axis + d * (radius / length));
}

Vec3 CapsuleCollider::ClosestPoint(Vec3 point) const {
    const float scale = Owner().WorldScale();
    return ClosestPointOnCapsule(point, WorldCenter(), Owner().Rotation(), std::abs(Radius) * scale,
                                 std::abs(Height) * scale);
}

host::ShapeDesc CapsuleCollider::CapsuleShape(float radius, float height, float scale) {
    host::ShapeDesc s;
    s.Type = host::ShapeType::Capsule;
    s.Radius = std::abs(radius) * scale;
    s.Height = std::abs(height) * scale;
    return s;
}

host::ShapeDesc CapsuleCollider::Shape(float scale) const {
    return CapsuleShape(Radius, Height, scale);
}

}  // namespace engine
