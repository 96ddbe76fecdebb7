#pragma once

#include <optional>

#include "engine/math.hpp"
#include "host/draw_list.hpp"

namespace engine {
class Canvas;
class Object;
}  // namespace engine

// Lays UI objects out on the screen. Drawing (the render stage) and hit testing (the UI event stage) both
// ask these functions, so a finger lands exactly where the picture is.
//
// Canvas units have their origin at the canvas's bottom-left corner, y up; screen pixels have theirs at the
// screen's top-left corner, y down (host/draw_list.hpp). The canvas is always the whole screen.
namespace engine::ui {

// How one canvas maps its units onto a screen.
struct CanvasScaling {
    float Scale = 1;            // screen pixels per canvas unit
    Vec2 Size{1920, 1080};      // the canvas in its own units: the screen divided by Scale
    host::ScreenSize Screen{};  // the screen it was worked out for
};

// The scale from a reference resolution to the screen: `match` 0 keeps the reference width across the
// screen, 1 keeps the reference height, values between blend the two logarithmically (so 0.5 on a screen
// twice as wide and half as tall keeps the scale at 1). A degenerate screen or reference gives scale 1.
CanvasScaling ScalingFor(Vec2 referenceResolution, float match, host::ScreenSize screen);
CanvasScaling ScalingOf(const Canvas& canvas, host::ScreenSize screen);

// The canvas that lays `object` out: the outermost Canvas at or above it (a canvas nested in another is
// laid out as an ordinary rectangle of the outer one). Null when there is none.
const Canvas* CanvasOf(const Object& object);

// The rectangle of `object` on the screen, in pixels, with its own and its parents' scales applied.
// Nothing when the object is not under a canvas. Allocates nothing.
std::optional<host::ScreenRect> ScreenRectOf(const Object& object, host::ScreenSize screen);
// The same with the scaling already worked out for the object's canvas (the render stage does that once
// per canvas).
host::ScreenRect ScreenRectOf(const Object& object, const Object& canvasObject, const CanvasScaling& scaling);

// A point in canvas units to screen pixels and back (scripted pointers are given in canvas units).
Vec2 CanvasToScreen(Vec2 canvasPoint, const CanvasScaling& scaling);
Vec2 ScreenToCanvas(Vec2 screenPoint, const CanvasScaling& scaling);

}  // namespace engine::ui
