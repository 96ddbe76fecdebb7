#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// The game's space is left-handed with y up: +x right, +y up, +z forward. Euler angles are degrees,
// applied z first, then x, then y (roll, pitch, yaw), and read back in 0..360.
namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

struct Color {
    float R = 1, G = 1, B = 1, A = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

Quat FromEuler(Vec3 degrees);
Vec3 ToEuler(Quat rotation);        // each angle in [0, 360)
float WrapAngle360(float degrees);  // [0, 360)
float WrapAngle180(float degrees);  // (-180, 180]

// Unlike std::clamp, still defined when lo > hi, as a layout's bounds may be.
inline float Clamp(float value, float lo, float hi) {
    return value < lo ? lo : (value > hi ? hi : value);
}

inline const Quat kIdentity{1, 0, 0, 0};
inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kRight{1, 0, 0};

}  // namespace engine
