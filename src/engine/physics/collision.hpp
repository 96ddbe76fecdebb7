#pragma once

#include <array>
#include <span>
#include <string_view>

#include "engine/handle.hpp"
#include "engine/math.hpp"
#include "engine/physics/collider.hpp"

namespace engine {

class Object;

struct ContactPoint {
    Vec3 Point{0, 0, 0};
    Vec3 Normal{0, 1, 0};  // away from the other collider, towards the receiver
};

// What OnCollisionEnter receives: the other side of a solid contact that just started, as seen by the
// receiver. Handed over by reference for the length of the call; copy what must outlive it.
struct Collision {
    static constexpr int kMaxPoints = 4;

    Ref<Object> Other;
    Ref<Collider> OtherCollider;
    std::string_view OtherTag;       // the other object's tag, valid during the call
    Vec3 RelativeVelocity{0, 0, 0};  // the receiver's velocity minus the other's, at the start
    int PointCount = 0;              // at least 1
    std::array<ContactPoint, kMaxPoints> Points{};

    std::span<const ContactPoint> Contacts() const {
        return {Points.data(), static_cast<std::size_t>(PointCount)};
    }
    const ContactPoint& GetContact(int index) const { return Points[static_cast<std::size_t>(index)]; }
};

}  // namespace engine
