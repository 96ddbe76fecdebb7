#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/object.hpp"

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

// A UI button: a click runs its bindings, in order, when it is interactable, active and enabled.
class Button final : public Behaviour {
    ENGINE_BEHAVIOUR(Button)
public:
    static void Describe(ClassBuilder<Button>& c) {
        c.Field("Interactable", &Button::Interactable).Field("OnClick", &Button::OnClick);
    }
    // A press by the player (pointer, touch or a scripted click). False when the button ignores it.
    bool Click();

    bool Interactable = true;
    std::vector<ButtonBinding> OnClick;
};

}  // namespace engine
