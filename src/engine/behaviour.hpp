#pragma once

#include <optional>
#include <string_view>

#include "engine/class_info.hpp"
#include "engine/handle.hpp"
#include "engine/routine.hpp"

namespace host {
struct Services;
}

namespace engine {

class Engine;
class Object;
class Logger;
class TweenManager;
struct Collision;
struct Time;

// Declares the class-wide facts every behaviour needs: its name and its description (fields, operations).
#define ENGINE_BEHAVIOUR(Type)                                                                        \
public:                                                                                               \
    static constexpr std::string_view ClassName = #Type;                                              \
    const ::engine::ClassInfo& Class() const override { return ::engine::ClassOf<Type>(); }           \
    Type() = default;                                                                                 \
    Type(const Type&) = delete;                                                                       \
    Type& operator=(const Type&) = delete;                                                            \
                                                                                                      \
private:

// A component attached to an object: the engine's own (camera, image, audio source...) and the game's.
//
// The engine calls, in this order over a behaviour's life:
//   Awake        once, when its object is first active (even if the behaviour itself is disabled);
//   OnEnable     each time it becomes enabled on an active object;
//   Start        once, at the beginning of the first frame in which it is enabled and active;
//   Update       every frame while enabled and active (the per-frame step);
//   LateUpdate   every frame after routines and tweens (the after-frame step);
//   OnDisable    each time it stops being enabled and active;
//   OnDestroy    once, when its object is destroyed, if Awake ran.
// Physics contacts (OnCollisionEnter, OnTriggerEnter) arrive in the physics step, before Update.
// The whole frame order is documented on Engine::Tick.
class Behaviour : public Trackable {
public:
    Behaviour() = default;
    virtual ~Behaviour();
    virtual const ClassInfo& Class() const = 0;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnTriggerEnter(Object&) {}

    Object& Owner() const { return *owner_; }
    Engine& GetEngine() const;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    // Timed routines, owned by this behaviour and ended when its object is destroyed or deactivated.
    // A routine cannot start while the object is inactive.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    // Calls an operation of this class by name after `seconds` of scaled time.
    void Invoke(std::string_view operation, float seconds);
    void CancelInvoke();
    // Calls an operation of this class by name now; false (and an error logged) when there is none.
    bool CallOperation(std::string_view operation, std::optional<int> argument = std::nullopt);

    // The engine's context, for brevity in behaviours.
    const Time& GetTime() const;
    Logger& Log() const;
    host::Services& Services() const;
    TweenManager& Tweens() const;

private:
    friend class Engine;
    friend class Object;
    friend class RoutineScheduler;

    Object* owner_ = nullptr;
    const ClassInfo* class_ = nullptr;  // cached Class(), set when attached
    Routine::promise_type* routines_ = nullptr;
    std::int32_t updateSlot_ = -1;
    std::int32_t lateUpdateSlot_ = -1;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool pendingStart_ = false;
    bool live_ = false;  // enabled on an active object: OnEnable ran, OnDisable did not yet
};

}  // namespace engine
