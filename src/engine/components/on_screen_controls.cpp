/*
 * Turns touches on the on-screen stick and button into axes and keys held on the engine's
 * ControlInput. The stick takes presses and moves through Drag, the button takes a press in
 * OnPointerDown. Lifting, cancelling and disabling all end in Let, which acts only while held_ is
 * set, so a repeated release does nothing.
 */
#include "engine/components/on_screen_controls.hpp"

#include <algorithm>

#include "engine/engine.hpp"

namespace engine {

void OnScreenJoystick::Drag(const ui::PointerData& p) {
    const host::Float2 centre = p.Rect.Center();
    // In screen units: with Range 0, a 200 by 100 rectangle at scale 2 gives 0.5 * 100 / 2 * 2 =
    // 50.
    const float range =
        (Range > 0 ? Range : 0.5f * std::min(p.Rect.Width, p.Rect.Height) / p.Scale) * p.Scale;
    if (range <= 0) return;
    // Screen y runs down; the stick's "Vertical" is up.
    Vec2 v((p.Screen.x - centre.X) / range, (centre.Y - p.Screen.y) / range);
    // Only longer drags are shortened, so small ones stay proportional: (3, 4) has length 5 and
    // becomes (0.6, 0.8).
    if (const float length = glm::length(v); length > 1) v /= length;
    value_ = v;
    held_ = true;
    ui::ControlInput& controls = GetEngine().Ui().Controls();
    controls.HoldAxis(HorizontalAxis, v.x);
    controls.HoldAxis(VerticalAxis, v.y);
    if (Object* knob = Handle.Get()) {
        const float units = range / p.Scale;
        const Vec3 at = knob->LocalPosition();
        knob->SetLocalPosition({v.x * units, v.y * units, at.z});
    }
}

void OnScreenJoystick::Let() {
    if (!held_) return;
    held_ = false;
    value_ = {0, 0};
    ui::ControlInput& controls = GetEngine().Ui().Controls();
    controls.ReleaseAxis(HorizontalAxis);
    controls.ReleaseAxis(VerticalAxis);
    if (Object* knob = Handle.Get()) {
        const Vec3 at = knob->LocalPosition();
        knob->SetLocalPosition({0, 0, at.z});
    }
}

host::KeyCode OnScreenButton::ParsedKey() const {
    host::KeyCode key{};
    // Count doubles as the "no key" answer, so a name that parses to it is refused too.
    if (!host::ParseKeyCode(Key, key) || key == host::KeyCode::Count) {
        GetEngine().Log().Error(Format("{0}: OnScreenButton has no key \"{1}\"", Owner().Path(), Key));
        return host::KeyCode::Count;
    }
    return key;
}

void OnScreenButton::Start() {
    // Called for its error log alone; each press parses Key again.
    ParsedKey();
}

void OnScreenButton::OnPointerDown(const ui::PointerData&) {
    if (held_) return;
    const host::KeyCode key = ParsedKey();
    if (key == host::KeyCode::Count) return;
    held_ = true;
    heldKey_ = key;  // kept: the release lets go of what was pressed, even if Key changed meanwhile
    GetEngine().Ui().Controls().PressKey(key);
}

void OnScreenButton::Let() {
    if (!held_) return;
    held_ = false;
    GetEngine().Ui().Controls().ReleaseKey(heldKey_);
}

}  // namespace engine
