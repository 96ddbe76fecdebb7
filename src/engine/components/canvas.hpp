#pragma once

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/math.hpp"

namespace engine {

// The root of a UI tree. Its objects' rectangles are in units of the reference resolution, scaled to the
// window by the renderer; disabling the canvas hides and disables everything under it.
class Canvas final : public Behaviour {
    ENGINE_BEHAVIOUR(Canvas)
public:
    static void Describe(ClassBuilder<Canvas>& c) {
        c.Field("ReferenceResolution", &Canvas::ReferenceResolution).Field("SortOrder", &Canvas::SortOrder);
    }
    Vec2 ReferenceResolution{1920, 1080};
    int SortOrder = 0;
};

}  // namespace engine
