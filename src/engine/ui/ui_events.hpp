#pragma once

#include <string>
#include <vector>

#include "engine/handle.hpp"
#include "engine/math.hpp"
#include "engine/ui/canvas_layout.hpp"
#include "engine/ui/control_input.hpp"
#include "engine/ui/pointer_handler.hpp"
#include "host/input.hpp"

namespace engine {
class Behaviour;
class Canvas;
class Engine;
class Object;
}  // namespace engine

namespace engine::ui {

// The UI event stage: at the start of each frame it turns the host's pointer events into presses on the
// controls of the enabled canvases.
//
// A press goes to the topmost element under the pointer: canvases in their draw order (SortOrder, then the
// order they were enabled), within a canvas the last object in hierarchy order, since it is drawn last. An
// element is an active object with an enabled Image that is a raycast target, or with an enabled control
// (a PointerHandler: Button, Slider, OnScreenJoystick, OnScreenButton). From the element hit, the press
// goes to the first control at or above it (a label on a button presses the button); an element with no
// control above it (a panel covering the screen) takes the press, and nothing happens. That control then
// gets the same pointer's moves and release until it lifts. A disabled canvas takes no input at all.
//
// Hit tests use canvas_layout.hpp's rectangles, the same ones the render stage draws.
class UiEvents {
public:
    // The pointer id of scripted clicks (Engine::ClickButton), apart from the mouse (0) and the fingers.
    static constexpr int kScriptedPointer = -1;

    explicit UiEvents(Engine& engine) : engine_(engine) {}

    ControlInput& Controls() { return controls_; }

    // The stage: this frame's host pointer events in order, then the controls' keys for the frame.
    void Run();
    // One pointer event, as the stage hands them over; scripted clicks call it directly.
    void Dispatch(const host::PointerEvent& event);

    // The topmost element under a screen point (pixels, origin top-left), or null.
    Object* HitTest(Vec2 screen);
    // The control that a press at that point goes to, or null (nothing there, or a cover without one).
    Behaviour* ControlAt(Vec2 screen);
    // The element that the last press hit: the cover, when a cover took it. Null when it hit nothing.
    Object* LastPressed() const { return lastPressed_.Get(); }

    // Presses `control` as a finger would: down and up at the centre of its rectangle. False, with the
    // reason in `why`, when it is not on an enabled canvas, has no area on the screen, or something else is
    // on top of it there (the press then lands on that instead, as a finger's would).
    bool Click(Behaviour& control, std::string& why);

private:
    struct Press {
        int Id = 0;
        Ref<Behaviour> Control;
    };
    struct Hit {
        Object* Element = nullptr;
        float Scale = 1;
    };

    Hit Find(Vec2 screen);
    bool FindIn(Object& object, const Object& canvasObject, const CanvasScaling& scaling, Vec2 screen,
                Hit& hit);
    void SortCanvases();
    Behaviour* ControlAbove(Object* element, PointerHandler** handler);
    bool Reachable(Behaviour& control);
    bool DataFor(Behaviour& control, const host::PointerEvent& event, PointerData& data);
    Press* PressOf(int id);
    void EndPress(int id);

    Engine& engine_;
    ControlInput controls_;
    std::vector<Press> presses_;
    std::vector<Canvas*> canvases_;  // storage kept for SortCanvases
    Ref<Object> lastPressed_;
};

}  // namespace engine::ui
