#pragma once

#include "engine/math.hpp"

namespace engine {

// Where a UI object sits in its parent's rectangle, in canvas units (the canvas's reference resolution,
// 1920 x 1080, scaled to the screen by the canvas; see ui/canvas_layout.hpp). Canvas space has its origin
// at the bottom-left corner with y up, as UI designers lay screens out.
//
// The anchors are fractions of the parent's rectangle (0,0 its bottom-left corner, 1,1 its top-right).
// When AnchorMin equals AnchorMax the anchors are a point and the object keeps its Size wherever the
// parent's corners go; when they differ the object stretches with the parent, and Size is added to the
// span between the anchors (a stretched panel with Size 0,0 fills exactly that span, -40,-40 leaves a
// 20-unit margin all round).
//
// The anchored position is the object's local position (x, y): the offset of its pivot from the anchors'
// reference point. It lives on the transform, not here, so that tweens of local x move a UI panel like
// any other object ("local x 655" means the same on every screen).
//
// The object's local scale scales its rectangle, and everything below it, about its pivot. The z angle
// of its local rotation turns its picture, and those below it, about its pivot when drawn; hit tests
// stay on the axis-aligned rectangle.
struct RectTransform {
    Vec2 AnchorMin{0.5f, 0.5f};
    Vec2 AnchorMax{0.5f, 0.5f};
    Vec2 Size{0, 0};
    Vec2 Pivot{0.5f, 0.5f};  // the point that the anchored position places and scale keeps, 0..1 of Size
    friend bool operator==(const RectTransform&, const RectTransform&) = default;
};

}  // namespace engine
