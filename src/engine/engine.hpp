#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/animation/animator_list.hpp"
#include "engine/assets.hpp"
#include "engine/behaviour.hpp"
#include "engine/class_info.hpp"
#include "engine/logger.hpp"
#include "engine/object.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/draw_list_builder.hpp"
#include "engine/render/render_lists.hpp"
#include "engine/routine_scheduler.hpp"
#include "engine/scene.hpp"
#include "engine/time.hpp"
#include "engine/tween.hpp"
#include "engine/ui/ui_events.hpp"
#include "host/services.hpp"

namespace engine {

struct EngineConfig {
    std::filesystem::path ContentDir = "content";
    std::vector<std::string> QualityLevels{"Low", "Medium", "High"};
    int QualityLevel = 2;
    // The scenes the game may load (its game.json); a load of any other is refused with an error and the
    // current scene goes on. Empty: every scene file under scenes/ may load (tests, tools).
    std::vector<std::string> Scenes{};
};

// The runtime: scenes of objects and behaviours, the clocks, routines, tweens and delayed calls, driven
// one frame at a time by the host through Tick.
class Engine {
public:
    Engine(host::Services services, EngineConfig config);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    // One frame. Its order, in which every behaviour can rely:
    //  1. clocks advance (scaled by the time scale, capped at MaximumDeltaTime); every service that
    //     delivers answers on the main loop is pumped, in the order of host::PumpedServices (HTTP, the
    //     backend, then both ad networks), so their handlers run here;
    //  1b. the UI event stage: the host's pointer events of the frame, in order, press the topmost control
    //     of the enabled canvases under them, drag and release (button clicks run their bindings here);
    //     the on-screen stick and buttons hold the axes and keys that Update then reads (ui/ui_events.hpp);
    //  2. Start of every behaviour enabled since the last frame;
    //  3. physics, in fixed steps of scaled time (none while the time scale is 0): before each step static
    //     and kinematic bodies take their objects' poses, after it moved dynamic bodies give theirs back;
    //     then, once, the contacts that started in those steps are delivered, each once (OnCollisionEnter,
    //     OnTriggerEnter; which pairs report is documented on PhysicsWorld);
    //  4. Update of every enabled behaviour on an active object, in the order they were enabled;
    //  5. timed routines whose wait is over, then delayed calls that are due;
    //  6. animators advance by the scaled frame time (none while the time scale is 0), in the order they
    //     were enabled: each takes the transitions that the parameters set so far allow, then plays on and
    //     calls the operations of the animation events it passes; so parameters set in Update, routines
    //     and delayed calls are seen this frame, and LateUpdate sees the frame's events done;
    //  7. tweens (their completion actions run here);
    //  8. LateUpdate;
    //  9. destruction of the objects destroyed during the frame (OnDisable, OnDestroy);
    // 10. the scene change asked for during the frame, or the next stage of an asynchronous load; objects
    //     destroyed while the new scene woke up go at once;
    // 11. the render stage: the draw list of what is live now (cameras by depth with their meshes,
    //     poses and particles, then the canvases by sort order) is built and handed to the renderer
    //     service (see render/draw_list_builder.hpp). Nothing of the game runs in it.
    // Behaviours enabled during a step take part from the next frame on; removals take effect at once.
    void Tick(double realSeconds);

    // The host tells the engine when the application goes to the background or is about to quit; both make
    // the preferences durable, since the process may not come back. Destroying the engine does it too.
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();

    host::Services& Services() { return services_; }
    const Time& GetTime() const { return time_; }
    void SetTimeScale(float scale);
    Logger& Log() { return logger_; }
    Registry& Classes() { return registry_; }
    AssetStore& Assets() { return assets_; }
    TweenManager& Tweens() { return tweens_; }
    AnimatorList& Animators() { return animators_; }
    PhysicsWorld& Physics() { return physics_; }
    // The enabled cameras, mesh renderers, particle systems, volumes and canvases.
    const RenderLists& Renderables() const { return renderLists_; }
    // What the render stage built at the end of the last frame (empty before the first).
    const host::DrawList& LastDrawList() const { return drawList_; }
    RoutineScheduler& Routines() { return routines_; }
    const EngineConfig& Config() const { return config_; }

    int QualityLevel() const { return config_.QualityLevel; }
    void SetQualityLevel(int level);

    // Objects.
    Object& CreateObject(std::string name, Object* parent = nullptr);
    // A copy of `source` and everything below it, with references inside the copy pointing into the copy.
    Object* Instantiate(const Object& source, Vec3 position, Quat rotation, Object* parent = nullptr);
    Object* Instantiate(const Object& source, Object* parent = nullptr);
    // Destroyed at the end of this frame, or after `seconds` of scaled time.
    void Destroy(Object& object, float seconds = 0);
    void Destroy(Behaviour& behaviour);
    // Moves the object's root, with everything below it, to the objects that survive scene loads. A layout
    // asks the same with "dontDestroyOnLoad" on a root (see LayoutBuilder).
    void DontDestroyOnLoad(Object& object);
    // An active object with this name, searched in the loaded scenes (a path "A/B" also works); inactive
    // ones too when asked.
    Object* Find(std::string_view name, bool includeInactive = false);
    template <class T>
    T* FindObjectOfType() {
        T* found = nullptr;
        ForEachLiveBehaviour([&](Behaviour& b) { return (found = dynamic_cast<T*>(&b)) != nullptr; });
        return found;
    }
    template <class T>
    int CountObjectsOfType() {
        int n = 0;
        ForEachLiveBehaviour([&](Behaviour& b) {
            if (dynamic_cast<T*>(&b)) ++n;
            return false;
        });
        return n;
    }

    // Scenes. A load asked for during a frame takes effect at its end, after the current operation returns.
    void LoadScene(std::string_view name);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    // Loads the scene at once; for start-up and tests. False (and the errors logged) when it failed.
    bool LoadSceneNow(std::string_view name);
    std::string ActiveSceneName() const;
    Scene* ActiveScene() { return active_.get(); }
    Scene& PersistentScene() { return *persistent_; }
    // The template of that name under content/prefabs, loaded once; null (the reason logged) when it is
    // missing or broken.
    Object* Template(std::string_view name);
    // The same, with the reason in `why` instead of the log: layouts report it as an error of their own.
    Object* Template(std::string_view name, std::string& why);

    // UI: clicks the button of the object at this path as a finger would, through the UI event stage: a
    // pointer pressed and lifted at the centre of its rectangle. False (the reason logged) when there is no
    // active button there, it is not interactable, its canvas is disabled, or something covers it (the
    // cover then gets the press).
    bool ClickButton(std::string_view path);
    // The UI event stage, and the input the game reads through Services().Input (the host's input with
    // the on-screen controls over it).
    ui::UiEvents& Ui() { return ui_; }

    // Frame-walk internals used by Behaviour and Object.
    void OnBehaviourLive(Behaviour& b);
    void OnBehaviourDead(Behaviour& b);
    void Invoke(Behaviour& target, const OperationInfo& op, float seconds);
    void CancelInvoke(Behaviour& target);

    std::size_t LiveObjectCount() const;

private:
    struct DelayedCall {
        Ref<Behaviour> Target;
        const OperationInfo* Op;
        double Due;
        std::int64_t AfterFrame;
    };
    struct DelayedDestroy {
        Ref<Object> Target;
        double Due;
    };
    struct PendingLoad {
        std::string Name;
        std::shared_ptr<AsyncOperation> Operation;  // null for an immediate load
        int Stage = 0;
        std::unique_ptr<Scene> Built;
        Json Layout{};  // read in the first stage, built in the second
        bool LayoutRead{false};
    };

    template <class F>
    void ForEachLiveBehaviour(F&& visit) {
        for (Scene* s : {active_.get(), persistent_.get()}) {
            if (!s) continue;
            for (const auto& o : s->Objects()) {
                if (o->destroyPending_) continue;
                for (const auto& b : o->Behaviours()) {
                    if (visit(*b)) return;
                }
            }
        }
    }

    Object* Instantiate(const Object& source, const Vec3* position, const Quat* rotation, Object* parent);
    void JoinFrameLists(Behaviour& b);
    void RunStarts();
    void RunUpdates();
    void RunLateUpdates();
    void RunDelayedCalls();
    void RunDestruction();
    void RunSceneChange();
    void RunRender();
    bool SceneListed(std::string_view name) const;
    // `readLayout`, when given, is the scene's layout already read (it is moved from).
    std::unique_ptr<Scene> BuildScene(std::string_view name, Json* readLayout = nullptr);
    void ActivateScene(std::unique_ptr<Scene> scene);
    void DestroyNow(Object& object);
    void DestroyScene(std::unique_ptr<Scene> scene);
    static void Compact(std::vector<Behaviour*>& list, bool late);

    host::Services services_;
    std::vector<host::MainLoopService*> pumped_;  // storage for the services pumped at a frame's start
    EngineConfig config_;
    Time time_;
    Logger logger_;
    Registry registry_;
    AssetStore assets_;
    RoutineScheduler routines_;
    TweenManager tweens_;
    AnimatorList animators_;
    PhysicsWorld physics_;
    RenderLists renderLists_;
    ui::UiEvents ui_{*this};
    DrawListBuilder drawListBuilder_;
    host::DrawList drawList_;

    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> templates_;

    std::vector<Behaviour*> starts_;
    std::vector<Behaviour*> startBatch_;
    std::vector<Behaviour*> updates_;
    std::vector<Behaviour*> lateUpdates_;
    bool updatesHaveHoles_ = false;
    bool lateUpdatesHaveHoles_ = false;
    std::vector<DelayedCall> delayedCalls_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<Ref<Object>> doomed_;
    std::vector<Ref<Object>> destroyBatch_;  // storage kept for RunDestruction
    std::vector<Object*> destroyWalk_;       // storage kept for DestroyNow
    std::optional<PendingLoad> pendingLoad_;
    std::vector<std::string> templatesLoading_;  // the chain of templates being built, outermost first
    std::unordered_map<std::string, Ref<Object>> templatesByName_;  // the finished ones
    double physicsAccumulator_ = 0;
    bool shuttingDown_ = false;
};

}  // namespace engine
