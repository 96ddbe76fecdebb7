/*
 * Checks button bindings when a layout loads and runs them when the button is clicked. Both paths
 * find the operation with FindOperationOn and compare its TakesInt with the binding's Argument,
 * but loading reports a layout error, while running logs the problem and goes on to the next
 * binding. A pointer lifted over the button reaches RunBindings through Click, which code can also
 * call directly.
 */
#include "engine/components/button.hpp"

#include "engine/engine.hpp"

namespace engine {

void ButtonBinding::Describe(FieldsBuilder<ButtonBinding>& f) {
    f.Field("Target", &ButtonBinding::Target)
        .Field("Call", &ButtonBinding::Call)
        .Field("Argument", &ButtonBinding::Argument);
}

namespace {

// The first behaviour in the object's order wins when several have the operation. receiver is
// written only on success, so callers must check the result before using it.
const OperationInfo* FindOperationOn(const Object& target, std::string_view name, Behaviour** receiver) {
    for (const auto& b : target.Behaviours()) {
        if (const OperationInfo* op = b->Class().FindOperation(name)) {
            *receiver = b.get();
            return op;
        }
    }
    return nullptr;
}

}  // namespace

void FieldCodec<ButtonBinding>::Load(ButtonBinding& out, const Json& v, LoadContext& c) {
    detail::LoadRecord(RecordOf<ButtonBinding>(), &out, v, c);
    if (!v.is_object()) return;
    // Values of the wrong kind or references that lead nowhere were reported by the record itself.
    const auto target = v.find("Target");
    const auto call = v.find("Call");
    if (target == v.end() || target->is_null()) {
        c.Error("a binding needs a \"Target\"");
        return;
    }
    if (call == v.end()) {
        c.Error("a binding needs a \"Call\"");
        return;
    }
    const Object* o = out.Target.Get();
    // Without a resolved target or a string name there is nothing to look up.
    if (!o || !call->is_string()) return;
    c.PushField("Call");
    Behaviour* receiver = nullptr;
    if (const OperationInfo* op = FindOperationOn(*o, out.Call, &receiver); !op) {
        std::string classes;
        // Joins the class names for the message, such as "Button, AudioSource".
        for (const auto& b : o->Behaviours()) classes += (classes.empty() ? "" : ", ") + b->Class().Name;
        c.Error("no behaviour of \"" + o->Path() + "\" has the operation \"" + out.Call + "\" (it has " +
                (classes.empty() ? std::string("no behaviours") : classes) + ")");
    } else if (op->TakesInt && !out.Argument) {
        c.Error("the operation \"" + out.Call + "\" of " + receiver->Class().Name +
                " needs an int \"Argument\"");
    } else if (!op->TakesInt && out.Argument) {
        c.Error("the operation \"" + out.Call + "\" of " + receiver->Class().Name + " takes no \"Argument\"");
    }
    c.PopField();
}

void RunBindings(Engine& engine, const std::vector<ButtonBinding>& bindings, std::string_view control) {
    // By index: an operation may change what the control is bound to.
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const ButtonBinding& binding = bindings[i];
        // The load checks are repeated from here on because the target can be gone by now, and
        // code can change a binding after loading.
        Object* target = binding.Target.Get();
        if (!target) {
            engine.Log().Error(Format("{0}: the target of '{1}' is missing", control, binding.Call));
            continue;
        }
        Behaviour* receiver = nullptr;
        const OperationInfo* op = FindOperationOn(*target, binding.Call, &receiver);
        if (!op) {
            engine.Log().Error(Format("{0}: no behaviour of {1} has the operation '{2}'", control,
                                      target->Path(), binding.Call));
            continue;
        }
        if (op->TakesInt && !binding.Argument) {
            engine.Log().Error(Format("{0}: the operation '{1}' of {2} needs an int argument", control,
                                      binding.Call, receiver->Class().Name));
            continue;
        }
        if (!op->TakesInt && binding.Argument) {
            engine.Log().Error(Format("{0}: the operation '{1}' of {2} takes no argument", control,
                                      binding.Call, receiver->Class().Name));
            continue;
        }
        // An operation that takes no argument gets 0, which its wrapper in ClassBuilder ignores.
        op->Call(*receiver, binding.Argument.value_or(0));
    }
}

bool Button::Click() {
    if (!Interactable || !IsActiveAndEnabled()) return false;
    // Counted before the bindings run, so an operation that reads ClickCount sees this click
    // included.
    ++clicks_;
    RunBindings(GetEngine(), OnClick, Owner().Path());
    return true;
}

void Button::OnPointerUp(const ui::PointerData&, bool over) {
    // Releases this pointer's press first, so the bindings run with the button no longer counting
    // it; a lift elsewhere ends here with no click.
    OnPointerCancel();
    if (over) Click();
}

Button::State Button::CurrentState() const {
    if (!Interactable) return State::Disabled;
    // pressedBy_ counts pointers: with two fingers down, lifting one leaves 1 and the button stays
    // Pressed.
    return pressedBy_ > 0 ? State::Pressed : State::Normal;
}

engine::Color Button::StateColor() const {
    switch (CurrentState()) {
        case State::Pressed:
            return PressedColor;
        case State::Disabled:
            return DisabledColor;
        case State::Normal:
            break;
    }
    return NormalColor;
}

}  // namespace engine
