#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "engine/behaviour.hpp"
#include "engine/engine.hpp"
#include "engine/handle.hpp"
#include "engine/object.hpp"

namespace game {

// Base of a behaviour that must exist once for the whole run. Instance finds the one in the loaded scenes
// or makes one on an object that survives scene loads. T names itself twice: ClassName (from
// ENGINE_BEHAVIOUR) for messages and FullName ("game::T") for the object it creates.
//
// Once any instance is destroyed the game is taken to be quitting: Instance then returns null for the rest
// of the run, so a late caller during shutdown cannot bring a fresh instance back to life. The run's
// instance therefore lives on an object that survives scene loads: the one Instance makes, or one laid out
// with "dontDestroyOnLoad". A scene loaded again brings its own copy; that later copy removes itself as it
// wakes (T's Awake asks KeepThisCopy first), and its going does not count as quitting.
template <class T>
class Singleton : public engine::Behaviour {
public:
    static T* Instance(engine::Engine& engine) {
        if (applicationIsQuitting) {
            engine.Log().Warning(
                "[Singleton] Instance '" + std::string(T::ClassName) +
                "' already destroyed on application quit. Won't create again - returning null.");
            return nullptr;
        }
        // Everything runs on the main loop today; the lock keeps find-or-create whole if that ever changes.
        // Re-entrant, like a monitor: T's Awake may itself ask for Instance.
        std::lock_guard<std::recursive_mutex> guard(_lock);
        if (T* alive = _instance.Get()) return alive;

        _instance = engine.FindObjectOfType<T>();
        if (engine.CountObjectsOfType<T>() >= 2) {
            engine.Log().Error(
                "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
                "Reopening the scene might fix it.");
            return _instance.Get();
        }

        if (T* found = _instance.Get()) {
            engine.Log().Info("[Singleton] Using instance already created: " + found->Owner().Name);
            return found;
        }

        // While the engine shuts down there is no scene to make one in.
        if (!engine.ActiveScene()) return nullptr;
        engine::Object& holder = engine.CreateObject(std::string());
        holder.Name = "(singleton) " + std::string(T::FullName);
        engine.DontDestroyOnLoad(holder);  // before T wakes, so its Awake finds itself a survivor
        T* made = holder.AddComponent<T>();
        _instance = made;
        engine.Log().Info("[Singleton] An instance of " + std::string(T::ClassName) +
                          " is needed in the scene, so '" + holder.Name +
                          " (GameObject)' was created with DontDestroyOnLoad.");
        return made;
    }

    // Tests run many engines in one process; each starts from a clean slate.
    static void ResetForTests() {
        std::lock_guard<std::recursive_mutex> guard(_lock);
        _instance.Reset();
        _survivor.Reset();
        applicationIsQuitting = false;
    }

    void OnDestroy() override {
        if (!turnedAway_) applicationIsQuitting = true;
    }

protected:
    Singleton() = default;

    // First thing in T's Awake. False when another copy already serves the run (the registered instance,
    // or a survivor that woke earlier): this one's object is then destroyed at the end of the frame, and
    // T does nothing more. A survivor kept here is what later copies defer to.
    bool KeepThisCopy() {
        std::lock_guard<std::recursive_mutex> guard(_lock);
        T* self = static_cast<T*>(this);
        T* keeper = _instance.Get() ? _instance.Get() : _survivor.Get();
        if (keeper && keeper != self && !keeper->Owner().IsDestroyed()) {
            turnedAway_ = true;
            // Lookups until the end of the frame would still see this copy: point them at the keeper.
            _instance = keeper;
            GetEngine().Destroy(Owner());
            return false;
        }
        engine::Object& root = *Owner().Root();
        if (!_survivor && root.GetScene() == &GetEngine().PersistentScene()) _survivor = self;
        return true;
    }

private:
    bool turnedAway_ = false;

    static inline engine::Ref<T> _instance;
    static inline engine::Ref<T> _survivor;
    static inline std::recursive_mutex _lock;
    static inline bool applicationIsQuitting = false;
};

}  // namespace game
