/*
 * Maps a pointer's x to a value and stores it clamped, running the bindings only when the stored
 * value changes. Press, move and release all go through ValueAt and SetValue.
 */
#include "engine/components/slider.hpp"

#include <algorithm>

namespace engine {

namespace {
float ClampTo(float value, float low, float high) {
    // Stays defined when low is above high, where std::clamp is not; low wins then.
    return std::max(low, std::min(value, high));
}
}  // namespace

void Slider::SetValue(float value) {
    const float clamped = ClampTo(value, MinValue, MaxValue);
    if (clamped == value_) return;
    value_ = clamped;
    RunBindings(GetEngine(), OnValueChanged, Owner().Path());
}

void Slider::SetValueWithoutNotify(float value) {
    value_ = ClampTo(value, MinValue, MaxValue);
}

float Slider::ValueAt(float screenX, const host::ScreenRect& rect) const {
    if (rect.Width <= 0) return value_;
    const float t = ClampTo((screenX - rect.X) / rect.Width, 0, 1);
    return MinValue + t * (MaxValue - MinValue);
}

void Slider::OnPointerDown(const ui::PointerData& p) {
    dragging_ = true;
    SetValue(ValueAt(p.Screen.x, p.Rect));
}

void Slider::OnPointerMove(const ui::PointerData& p) {
    if (dragging_ && Interactable) SetValue(ValueAt(p.Screen.x, p.Rect));
}

void Slider::OnPointerUp(const ui::PointerData& p, bool) {
    // The lift position counts as a last move, so it must be applied before dragging_ is cleared.
    OnPointerMove(p);
    dragging_ = false;
}

}  // namespace engine
