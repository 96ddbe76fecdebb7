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
// of the run, so a late caller during shutdown cannot bring a fresh instance back to life.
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

        engine::Object& holder = engine.CreateObject(std::string());
        T* made = holder.AddComponent<T>();
        _instance = made;
        holder.Name = "(singleton) " + std::string(T::FullName);
        engine.DontDestroyOnLoad(holder);
        engine.Log().Info("[Singleton] An instance of " + std::string(T::ClassName) +
                          " is needed in the scene, so '" + holder.Name +
                          " (GameObject)' was created with DontDestroyOnLoad.");
        return made;
    }

    // Tests run many engines in one process; each starts from a clean slate.
    static void ResetForTests() {
        std::lock_guard<std::recursive_mutex> guard(_lock);
        _instance.Reset();
        applicationIsQuitting = false;
    }

    void OnDestroy() override { applicationIsQuitting = true; }

protected:
    Singleton() = default;

private:
    static inline engine::Ref<T> _instance;
    static inline std::recursive_mutex _lock;
    static inline bool applicationIsQuitting = false;
};

}  // namespace game
