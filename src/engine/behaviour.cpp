/*
 * Connects a behaviour to the engine that runs it. Calls go through the owner to reach the engine,
 * which handles routines, delayed calls and enable notifications, so a behaviour must be attached
 * before using them. Operations are found by name in the cached class description, and the lookups
 * for fields, operations and classes are at the end.
 */
#include "engine/behaviour.hpp"

#include "engine/engine.hpp"
#include "engine/object.hpp"

namespace engine {

Behaviour::~Behaviour() = default;

Engine& Behaviour::GetEngine() const { return owner_->GetEngine(); }

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The flag is already stored, so a change made while unattached or inactive is kept, but the
    // engine is not notified.
    if (!owner_ || !owner_->ActiveInHierarchy() || owner_->IsDestroyed()) return;
    if (enabled) GetEngine().OnBehaviourLive(*this);
    else GetEngine().OnBehaviourDead(*this);
}

// Reads the live state rather than enabled_, which can be true while the object is inactive.
bool Behaviour::IsActiveAndEnabled() const { return live_; }

RoutineId Behaviour::StartRoutine(Routine routine) {
    // A refused routine is dropped with the parameter, and the caller gets a default id.
    if (!owner_->ActiveInHierarchy() || owner_->IsDestroyed()) {
        Log().Warning("Coroutine couldn't be started because the game object '" + owner_->Name +
                      "' is inactive!");
        return {};
    }
    return GetEngine().Routines().Start(*this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineId id) { GetEngine().Routines().Stop(*this, id); }

void Behaviour::StopAllRoutines() { GetEngine().Routines().StopAll(*this); }

void Behaviour::Invoke(std::string_view operation, float seconds) {
    const OperationInfo* op = class_->FindOperation(operation);
    // A delayed call has no way to carry an argument, so operations that take an int are refused
    // like unknown names.
    if (!op || op->TakesInt) {
        Log().Error("Trying to Invoke method: " + std::string(class_->Name) + "." + std::string(operation) +
                    " couldn't be called.");
        return;
    }
    GetEngine().Invoke(*this, *op, seconds);
}

void Behaviour::CancelInvoke() { GetEngine().CancelInvoke(*this); }

bool Behaviour::CallOperation(std::string_view operation, std::optional<int> argument) {
    const OperationInfo* op = class_->FindOperation(operation);
    if (!op) {
        Log().Error("No operation " + std::string(operation) + " on " + class_->Name + " of " + owner_->Path());
        return false;
    }
    // Catches both mismatches: an int operation called without a value, and a plain one called
    // with, say, 3.
    if (op->TakesInt != argument.has_value()) {
        Log().Error("Operation " + class_->Name + "." + op->Name +
                    (op->TakesInt ? " needs an int argument" : " takes no argument") + " (on " +
                    owner_->Path() + ")");
        return false;
    }
    // The 0 is passed only to operations that take no int, since a missing argument was rejected
    // above.
    op->Call(*this, argument.value_or(0));
    return true;
}

const Time& Behaviour::GetTime() const { return GetEngine().GetTime(); }
Logger& Behaviour::Log() const { return GetEngine().Log(); }
host::Services& Behaviour::Services() const { return GetEngine().Services(); }
TweenManager& Behaviour::Tweens() const { return GetEngine().Tweens(); }

namespace detail {
// Goes through the member function, so the inactive-object check applies here too.
void StartRoutineOn(Behaviour& b, Routine routine) { b.StartRoutine(std::move(routine)); }
}  // namespace detail

const FieldInfo* RecordInfo::FindField(std::string_view name) const {
    // Linear search by exact name; with duplicates the first wins. The result points at the stored
    // entry, not a copy.
    for (const FieldInfo& f : Fields) {
        if (f.Name == name) return &f;
    }
    return nullptr;
}

const OperationInfo* ClassInfo::FindOperation(std::string_view name) const {
    for (const OperationInfo& op : Operations) {
        if (op.Name == name) return &op;
    }
    return nullptr;
}

const ClassInfo* Registry::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

}  // namespace engine
