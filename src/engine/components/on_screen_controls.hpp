#pragma once

#include <optional>
#include <string>

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/ui/pointer_handler.hpp"
#include "host/input.hpp"

namespace engine {

// The on-screen stick of the touch controls: a finger pressed on its rectangle and dragged holds the two
// named axes at the drag's deflection from the rectangle's centre, -1..1 each (right and up positive) and
// at most 1 long, a full deflection being Range canvas units away. Lifting the finger, disabling the stick
// or switching its canvas off lets both axes go back to the host's (a gamepad's stick, or 0). The Handle,
// when set, follows the finger as the stick's knob.
class OnScreenJoystick final : public Behaviour, public ui::PointerHandler {
    ENGINE_BEHAVIOUR(OnScreenJoystick)
public:
    static void Describe(ClassBuilder<OnScreenJoystick>& c) {
        c.Field("HorizontalAxis", &OnScreenJoystick::HorizontalAxis)
            .Field("VerticalAxis", &OnScreenJoystick::VerticalAxis)
            .Field("Range", &OnScreenJoystick::Range)
            .Field("Handle", &OnScreenJoystick::Handle)
            .Field("Interactable", &OnScreenJoystick::Interactable);
    }
    Vec2 Value() const { return value_; }

    bool AcceptsPointer() const override { return Interactable; }
    void OnPointerDown(const ui::PointerData& p) override { Drag(p); }
    void OnPointerMove(const ui::PointerData& p) override { Drag(p); }
    void OnPointerUp(const ui::PointerData&, bool) override { Let(); }
    void OnPointerCancel() override { Let(); }
    void OnDisable() override { Let(); }

    std::string HorizontalAxis = "Horizontal";
    std::string VerticalAxis = "Vertical";
    float Range = 0;  // canvas units for a full deflection; 0: half the stick's smaller side
    Ref<Object> Handle;
    bool Interactable = true;

private:
    void Drag(const ui::PointerData& p);
    void Let();

    Vec2 value_{0, 0};
    bool held_ = false;
};

// An on-screen action button of the touch controls: held down, it holds its key (one of the key codes the
// hero reads: "Space", "N", "F", "E", "L", "V", "B"), so the key reads as down in the frame of the press
// and held until the finger lifts, wherever it lifts.
class OnScreenButton final : public Behaviour, public ui::PointerHandler {
    ENGINE_BEHAVIOUR(OnScreenButton)
public:
    static void Describe(ClassBuilder<OnScreenButton>& c) {
        c.Field("Key", &OnScreenButton::Key).Field("Interactable", &OnScreenButton::Interactable);
    }
    bool Held() const { return held_; }

    // A key the game cannot read is reported when the button first runs, not only when it is pressed.
    void Start() override;
    bool AcceptsPointer() const override { return Interactable; }
    void OnPointerDown(const ui::PointerData&) override;
    void OnPointerUp(const ui::PointerData&, bool) override { Let(); }
    void OnPointerCancel() override { Let(); }
    void OnDisable() override { Let(); }

    std::string Key;
    bool Interactable = true;

private:
    void Let();
    // The key named by Key, or Count (logged) when it names none.
    host::KeyCode ParsedKey() const;

    host::KeyCode heldKey_ = host::KeyCode::Count;
    bool held_ = false;
};

}  // namespace engine
