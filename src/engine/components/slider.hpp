#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/assets.hpp"
#include "engine/behaviour.hpp"
#include "engine/components/button.hpp"
#include "engine/field_codec.hpp"
#include "engine/ui/pointer_handler.hpp"

namespace engine {

// Which way a slider's value grows across its rectangle.
enum class SliderDirection : std::uint8_t { LeftToRight, BottomToTop };

template <>
struct EnumNames<SliderDirection> {
    static constexpr std::pair<SliderDirection, const char*> Values[] = {
        {SliderDirection::LeftToRight, "LeftToRight"}, {SliderDirection::BottomToTop, "BottomToTop"}};
};

// A UI slider from MinValue to MaxValue, left to right (or bottom to top) across its rectangle; a change of
// value calls its bound operations. A pointer pressed on it sets the value under the pointer and drags it
// until lifted. It draws over its own image (the track) a bar filled up to the value (FillSprite tinted by
// FillColor) and, when HandleSize is above 0, a handle of that many canvas units square centred on the
// value (HandleSprite tinted by HandleColor).
class Slider final : public Behaviour, public ui::PointerHandler {
    ENGINE_BEHAVIOUR(Slider)
public:
    static void Describe(ClassBuilder<Slider>& c) {
        c.Field("MinValue", &Slider::MinValue)
            .Field("MaxValue", &Slider::MaxValue)
            .Field("Value", &Slider::value_)
            .Field("Interactable", &Slider::Interactable)
            .Field("Direction", &Slider::Direction)
            .Field("FillSprite", &Slider::FillSprite)
            .Field("FillColor", &Slider::FillColor)
            .Field("HandleSprite", &Slider::HandleSprite)
            .Field("HandleColor", &Slider::HandleColor)
            .Field("HandleSize", &Slider::HandleSize)
            .Field("OnValueChanged", &Slider::OnValueChanged);
    }
    float Value() const { return value_; }
    // Clamps, stores and, when the value changed, runs the OnValueChanged bindings.
    void SetValue(float value);
    // Sets the value without running the bindings.
    void SetValueWithoutNotify(float value);
    // The value that a pointer at that screen point would set, for a slider drawn at `rect`.
    float ValueAt(Vec2 screen, const host::ScreenRect& rect) const;
    // Where the value lies across the rectangle, 0 at the minimum to 1 at the maximum.
    float Fraction() const;
    // The identity of the handle's quad in a draw list (the bar's is the slider itself).
    const void* HandleSource() const { return &HandleSize; }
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
    SliderDirection Direction = SliderDirection::LeftToRight;
    std::shared_ptr<engine::Sprite> FillSprite;
    engine::Color FillColor;
    std::shared_ptr<engine::Sprite> HandleSprite;
    engine::Color HandleColor;
    float HandleSize = 0;
    std::vector<ButtonBinding> OnValueChanged;

private:
    float value_ = 0;
    bool dragging_ = false;
};

}  // namespace engine
