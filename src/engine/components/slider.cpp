/*
 * Turns a pointer's place on the slider into a value. Press, move and lift all go through ValueAt
 * and SetValue, so a drag stays in range and runs the bindings only when the value changes.
 */
#include "engine/components/slider.hpp"

#include <algorithm>

namespace engine {

namespace {
float ClampTo(float value, float low, float high) {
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

float Slider::ValueAt(Vec2 screen, const host::ScreenRect& rect) const {
    float t = 0;
    if (Direction == SliderDirection::BottomToTop) {
        // Screen y grows downwards: the bottom edge is the minimum.
        if (rect.Height <= 0) return value_;
        t = (rect.Y + rect.Height - screen.y) / rect.Height;
    } else {
        if (rect.Width <= 0) return value_;
        t = (screen.x - rect.X) / rect.Width;
    }
    // Clamping t makes a drag past an edge hold the end value. From 0 to 10, a point 150 into a
    // 200 wide track gives 0.75 * 10 = 7.5.
    return MinValue + ClampTo(t, 0, 1) * (MaxValue - MinValue);
}

float Slider::Fraction() const {
    const float span = MaxValue - MinValue;
    // An empty or reversed range gives 0 instead of a division by zero.
    return span > 0 ? ClampTo((value_ - MinValue) / span, 0, 1) : 0;
}

void Slider::OnPointerDown(const ui::PointerData& p) {
    dragging_ = true;
    SetValue(ValueAt(p.Screen, p.Rect));
}

void Slider::OnPointerMove(const ui::PointerData& p) {
    if (dragging_ && Interactable) SetValue(ValueAt(p.Screen, p.Rect));
}

void Slider::OnPointerUp(const ui::PointerData& p, bool) {
    // The lift counts as a last move, so it has to come before dragging_ is cleared.
    OnPointerMove(p);
    dragging_ = false;
}

}  // namespace engine
