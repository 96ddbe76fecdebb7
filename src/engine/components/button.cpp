#include "engine/components/button.hpp"

#include "engine/engine.hpp"

namespace engine {

void ButtonBinding::Describe(FieldsBuilder<ButtonBinding>& f) {
    f.Field("Target", &ButtonBinding::Target)
        .Field("Call", &ButtonBinding::Call)
        .Field("Argument", &ButtonBinding::Argument);
}

void RunBindings(Engine& engine, const std::vector<ButtonBinding>& bindings, std::string_view control) {
    // By index: an operation may change what the control is bound to.
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const ButtonBinding& binding = bindings[i];
        Object* target = binding.Target.Get();
        if (!target) {
            engine.Log().Error(Format("{0}: the target of '{1}' is missing", control, binding.Call));
            continue;
        }
        Behaviour* receiver = nullptr;
        const OperationInfo* op = nullptr;
        for (const auto& b : target->Behaviours()) {
            if ((op = b->Class().FindOperation(binding.Call))) {
                receiver = b.get();
                break;
            }
        }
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
        op->Call(*receiver, binding.Argument.value_or(0));
    }
}

bool Button::Click() {
    if (!Interactable || !IsActiveAndEnabled()) return false;
    RunBindings(GetEngine(), OnClick, Owner().Path());
    return true;
}

}  // namespace engine
