/*
 * Finds the closest point by clamping in the box's own frame, where its faces align with the axes,
 * and describes the box to the physics service by half lengths.
 */
#include "engine/physics/box_collider.hpp"

#include "engine/object.hpp"

namespace engine {

Vec3 BoxCollider::ClosestPoint(Vec3 point) const {
    const Object& o = Owner();
    const Quat rotation = o.Rotation();
    // A negative Size would otherwise swap the clamp bounds.
    const Vec3 half = glm::abs(Size) * (0.5f * o.WorldScale());
    const Vec3 centre = WorldCenter();
    const Vec3 local = glm::inverse(rotation) * (point - centre);
    return centre + rotation * glm::clamp(local, -half, half);
}

host::ShapeDesc BoxCollider::Shape(float scale) const {
    host::ShapeDesc s;
    s.Type = host::ShapeType::Box;
    const Vec3 half = glm::abs(Size) * (0.5f * scale);
    s.HalfExtents = {half.x, half.y, half.z};
    return s;
}

}  // namespace engine
