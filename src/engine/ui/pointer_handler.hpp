#pragma once

#include "engine/math.hpp"
#include "host/draw_list.hpp"

namespace engine::ui {

// What a control is told about a pointer: where it is, in screen pixels and in its canvas's units, and
// the control's own rectangle on the screen now.
struct PointerData {
    int Id = 0;
    Vec2 Screen{0, 0};
    host::ScreenRect Rect;  // the control's rectangle on the screen
    float Scale = 1;        // screen pixels per canvas unit of its canvas
};

// A UI control that takes pointers: buttons, sliders, the on-screen stick and buttons. The UI event stage
// gives a press to the topmost control under it (or above what is hit there); that control then gets the
// pointer's moves and its release, wherever they happen, until the release.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    // False for a control that is switched off (not interactable): it still takes the press, which then
    // does nothing, as a greyed-out button under a finger does.
    virtual bool AcceptsPointer() const = 0;
    virtual void OnPointerDown(const PointerData&) {}
    virtual void OnPointerMove(const PointerData&) {}
    // `over`: released over this control itself (a button fires only then).
    virtual void OnPointerUp(const PointerData&, bool /*over*/) {}
    // The press ends without a release: the control was disabled or its canvas went away.
    virtual void OnPointerCancel() {}
};

}  // namespace engine::ui
