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

}  // namespace engine
