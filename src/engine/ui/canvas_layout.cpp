/*
 * Turns anchors, pivots and scales into rectangles. ScalingFor finds the pixels per canvas unit,
 * Place works from the canvas down to an object in canvas units, and ScreenRectOf multiplies the
 * result by the scale and flips y. No state is kept: each call computes the rectangle afresh
 * through the object's parents.
 */
#include "engine/ui/canvas_layout.hpp"

#include <algorithm>
#include <cmath>

#include "engine/components/canvas.hpp"
#include "engine/object.hpp"

namespace engine::ui {

namespace {

// An object's rectangle in canvas units, and the product of the scales from below the canvas down to it
// (its own included), which its children's offsets and sizes are multiplied by.
struct Placement {
    Vec2 Min{0, 0};
    Vec2 Max{0, 0};
    float Scale = 1;
};

Placement Place(const Object& object, const Object& canvasObject, Vec2 canvasSize) {
    const Object* parent = object.Parent();
    // The recursion ends at the canvas object, or at a root if the canvas is no ancestor. The
    // position and scale of that object are ignored, since it fills the canvas.
    if (&object == &canvasObject || !parent) return {{0, 0}, canvasSize, 1};
    const Placement outer = Place(*parent, canvasObject, canvasSize);
    const RectTransform& rect = object.Rect;
    const Vec2 span = outer.Max - outer.Min;
    const Vec2 anchorMin = outer.Min + rect.AnchorMin * span;
    const Vec2 anchorMax = outer.Min + rect.AnchorMax * span;
    // The anchored position is measured from the point of the anchors' span that the pivot names, so a
    // point anchor places the pivot at the anchor itself.
    const Vec2 reference = anchorMin + rect.Pivot * (anchorMax - anchorMin);
    const Vec3 local = object.LocalPosition();
    const Vec2 pivot = reference + outer.Scale * Vec2(local.x, local.y);
    const float scale = outer.Scale * object.LocalScale();
    // The span already carries the outer scales, so only Size is multiplied by them. In a
    // 1920-wide parent at scale 1, anchors 0 to 1 and Size -40 give 1880; a local scale of 0.5
    // makes that 940.
    const Vec2 unscaled = (anchorMax - anchorMin) + outer.Scale * rect.Size;
    // A negative extent collapses to zero at the pivot instead of turning the rectangle inside
    // out.
    const Vec2 size = glm::max(unscaled * object.LocalScale(), Vec2(0, 0));
    const Vec2 min = pivot - rect.Pivot * size;
    return {min, min + size, scale};
}

}  // namespace

CanvasScaling ScalingFor(Vec2 referenceResolution, float match, host::ScreenSize screen) {
    CanvasScaling out;
    out.Screen = screen;
    const Vec2 pixels(static_cast<float>(screen.Width), static_cast<float>(screen.Height));
    if (pixels.x <= 0 || pixels.y <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) {
        out.Scale = 1;
        out.Size = glm::max(pixels, Vec2(0, 0));
        return out;
    }
    const float t = Clamp(std::isnan(match) ? 0.0f : match, 0, 1);
    const float logWidth = std::log2(pixels.x / referenceResolution.x);
    const float logHeight = std::log2(pixels.y / referenceResolution.y);
    // A 3840 x 1080 screen over a 1920 x 1080 reference at match 0.5 blends the logarithms 1 and 0
    // into 0.5, so the scale is about 1.41 and the canvas about 2715 x 764 units.
    out.Scale = std::exp2(logWidth + (logHeight - logWidth) * t);
    out.Size = pixels / out.Scale;
    return out;
}

CanvasScaling ScalingOf(const Canvas& canvas, host::ScreenSize screen) {
    return ScalingFor(canvas.ReferenceResolution, canvas.MatchWidthOrHeight, screen);
}

const Canvas* CanvasOf(const Object& object) {
    const Canvas* found = nullptr;
    for (const Object* o = &object; o; o = o->Parent()) {
        // No early return: a later find is further out and replaces the nearer one.
        if (const Canvas* c = o->GetComponent<Canvas>()) found = c;
    }
    return found;
}

host::ScreenRect ScreenRectOf(const Object& object, const Object& canvasObject,
                              const CanvasScaling& scaling) {
    const Placement p = Place(object, canvasObject, scaling.Size);
    const float s = scaling.Scale;
    host::ScreenRect r;
    r.X = p.Min.x * s;
    // The top edge comes from Max.y because y flips: on a 1080-high screen at scale 1, a top at
    // 200 units lands at pixel 880.
    r.Y = static_cast<float>(scaling.Screen.Height) - p.Max.y * s;
    r.Width = (p.Max.x - p.Min.x) * s;
    r.Height = (p.Max.y - p.Min.y) * s;
    return r;
}

std::optional<host::ScreenRect> ScreenRectOf(const Object& object, host::ScreenSize screen) {
    const Canvas* canvas = CanvasOf(object);
    if (!canvas) return std::nullopt;
    return ScreenRectOf(object, canvas->Owner(), ScalingOf(*canvas, screen));
}

Vec2 CanvasToScreen(Vec2 canvasPoint, const CanvasScaling& scaling) {
    return {canvasPoint.x * scaling.Scale,
            static_cast<float>(scaling.Screen.Height) - canvasPoint.y * scaling.Scale};
}

Vec2 ScreenToCanvas(Vec2 screenPoint, const CanvasScaling& scaling) {
    return {screenPoint.x / scaling.Scale,
            (static_cast<float>(scaling.Screen.Height) - screenPoint.y) / scaling.Scale};
}

}  // namespace engine::ui
