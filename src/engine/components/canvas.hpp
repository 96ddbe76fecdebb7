#pragma once

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/math.hpp"

namespace engine {

// The root of a UI tree, covering the whole screen. Its objects' rectangles are in units of the reference
// resolution, scaled to the screen by MatchWidthOrHeight (see ui/canvas_layout.hpp): 0 keeps the
// reference width across the screen, 1 the reference height. The default, 1, gives a 20:9 phone a canvas
// wider than 1920 and never a shorter one, so nothing tall is cut off; a canvas whose objects slide by
// local x across the whole screen (the transition panel's 655 shut and 1700 open) sets 0, which keeps it
// 1920 units wide on every screen, so those values land at the same place on a 16:9 window and a 20:9
// phone.
// Disabling the canvas hides everything under it and takes it out of pointer input.
class Canvas final : public Behaviour {
    ENGINE_BEHAVIOUR(Canvas)
public:
    static void Describe(ClassBuilder<Canvas>& c) {
        c.Field("ReferenceResolution", &Canvas::ReferenceResolution)
            .Field("MatchWidthOrHeight", &Canvas::MatchWidthOrHeight)
            .Field("SortOrder", &Canvas::SortOrder);
    }
    Vec2 ReferenceResolution{1920, 1080};
    float MatchWidthOrHeight = 1;
    int SortOrder = 0;  // canvases draw, and take pointers, in this order: the highest is on top
};

}  // namespace engine
