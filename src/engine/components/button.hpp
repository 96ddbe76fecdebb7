#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/object.hpp"
#include "engine/ui/pointer_handler.hpp"

namespace engine {

// One operation bound to a UI control in the layout: the target object, the operation's name on one of
// its behaviours, and the int argument the layout fixes, if the operation takes one.
struct ButtonBinding {
    Ref<Object> Target;
    std::string Call;
    std::optional<int> Argument;
    static void Describe(FieldsBuilder<ButtonBinding>& f);
};

// A binding is read as the record it is, then checked against its target as laid out: an operation that
// no behaviour of the target has, or an argument that does not fit it, is a layout error, found at load
// rather than on the first press.
template <>
struct FieldCodec<ButtonBinding> {
    static void Load(ButtonBinding& out, const Json& v, LoadContext& c);
    static void Remap(ButtonBinding& b, const CloneMap& map) {
        detail::RemapRecord(RecordOf<ButtonBinding>(), &b, map);
    }
    static void Save(const ButtonBinding& b, Json& out) { out = SaveRecord(RecordOf<ButtonBinding>(), &b); }
};

// Runs each binding: the first behaviour of the target that has the operation. Errors are logged.
void RunBindings(Engine& engine, const std::vector<ButtonBinding>& bindings, std::string_view control);

// A UI button: a click runs its bindings, in order, when it is interactable, active and enabled. A pointer
// clicks it by pressing on it and lifting over it again (the UI event stage); sliding off before lifting
// cancels, as players expect.
class Button final : public Behaviour, public ui::PointerHandler {
    ENGINE_BEHAVIOUR(Button)
public:
    static void Describe(ClassBuilder<Button>& c) {
        c.Field("Interactable", &Button::Interactable)
            .Field("OnClick", &Button::OnClick)
            .Field("NormalColor", &Button::NormalColor)
            .Field("PressedColor", &Button::PressedColor)
            .Field("DisabledColor", &Button::DisabledColor);
    }
    // Runs the bindings. False when the button ignores it (not interactable, inactive or disabled).
    bool Click();

    enum class State { Normal, Pressed, Disabled };
    State CurrentState() const;
    // The tint of the button's image in its current state.
    engine::Color StateColor() const;
    int ClickCount() const { return clicks_; }

    bool AcceptsPointer() const override { return Interactable; }
    void OnPointerDown(const ui::PointerData&) override { ++pressedBy_; }
    void OnPointerUp(const ui::PointerData&, bool over) override;
    void OnPointerCancel() override { pressedBy_ = pressedBy_ > 0 ? pressedBy_ - 1 : 0; }
    void OnDisable() override { pressedBy_ = 0; }

    bool Interactable = true;
    std::vector<ButtonBinding> OnClick;
    engine::Color NormalColor{1, 1, 1, 1};
    engine::Color PressedColor{0.78f, 0.78f, 0.78f, 1};
    engine::Color DisabledColor{0.78f, 0.78f, 0.78f, 0.5f};

private:
    int pressedBy_ = 0;  // pointers down on it now
    int clicks_ = 0;
};

}  // namespace engine
