#pragma once

#include "engine/math.hpp"

namespace engine {

// A half-line from Origin along Direction (of length 1).
struct Ray {
    Vec3 Origin{0, 0, 0};
    Vec3 Direction{0, 0, 1};
    Vec3 GetPoint(float distance) const { return Origin + Direction * distance; }
};

}  // namespace engine
