#pragma once

#include <vector>

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/components/button.hpp"

namespace engine {

// A UI slider from MinValue to MaxValue; a change of value calls its bound operations.
class Slider final : public Behaviour {
    ENGINE_BEHAVIOUR(Slider)
public:
    static void Describe(ClassBuilder<Slider>& c) {
        c.Field("MinValue", &Slider::MinValue)
            .Field("MaxValue", &Slider::MaxValue)
            .Field("Value", &Slider::value_)
            .Field("Interactable", &Slider::Interactable)
            .Field("OnValueChanged", &Slider::OnValueChanged);
    }
    float Value() const { return value_; }
    // Clamps, stores and, when the value changed, runs the OnValueChanged bindings.
    void SetValue(float value);
    // Sets the value without running the bindings.
    void SetValueWithoutNotify(float value);

    float MinValue = 0;
    float MaxValue = 1;
    bool Interactable = true;
    std::vector<ButtonBinding> OnValueChanged;

private:
    float value_ = 0;
};

}  // namespace engine
