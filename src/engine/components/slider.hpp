#pragma once

#include <vector>

#include "engine/behaviour.hpp"
#include "engine/components/button.hpp"
#include "engine/field_codec.hpp"
#include "engine/ui/pointer_handler.hpp"

namespace engine {

// A UI slider from MinValue to MaxValue, left to right across its rectangle; a change of value calls its
// bound operations. A pointer pressed on it sets the value under the pointer and drags it until lifted.
class Slider final : public Behaviour, public ui::PointerHandler {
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
    // The value that a pointer at screen x would set, for a slider drawn at `rect`.
    float ValueAt(float screenX, const host::ScreenRect& rect) const;
    bool Dragging() const { return dragging_; }

    bool AcceptsPointer() const override { return Interactable; }
    void OnPointerDown(const ui::PointerData& p) override;
    void OnPointerMove(const ui::PointerData& p) override;
    void OnPointerUp(const ui::PointerData& p, bool over) override;
    void OnPointerCancel() override { dragging_ = false; }
    void OnDisable() override { dragging_ = false; }

    float MinValue = 0;
    float MaxValue = 1;
    bool Interactable = true;
    std::vector<ButtonBinding> OnValueChanged;

private:
    float value_ = 0;
    bool dragging_ = false;
};

}  // namespace engine
