/*
 * Runs the game one frame at a time: Tick moves the clock, then takes host answers, UI, starts,
 * physics, updates, destruction, scene change and drawing in a fixed order. Objects are owned by
 * the active scene, the persistent scene or the templates scene, and change scene by being
 * released and adopted. Behaviours join the frame lists through OnBehaviourLive and leave through
 * OnBehaviourDead, which blanks their slots so that a list can change while it is walked. Destroy
 * and LoadScene only queue their work, which RunDestruction and RunSceneChange carry out near the
 * end of the frame.
 */
#include "engine/engine.hpp"

#include <algorithm>

#include "engine/animation/animator.hpp"
#include "engine/animation/joint_socket.hpp"
#include "engine/components/audio_source.hpp"
#include "engine/components/button.hpp"
#include "engine/components/camera.hpp"
#include "engine/components/canvas.hpp"
#include "engine/components/image.hpp"
#include "engine/components/mesh_renderer.hpp"
#include "engine/components/on_screen_controls.hpp"
#include "engine/components/particle_system.hpp"
#include "engine/components/post_process_volume.hpp"
#include "engine/components/slider.hpp"
#include "engine/components/text.hpp"
#include "engine/layout.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/capsule_collider.hpp"
#include "engine/physics/character_controller.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/sphere_collider.hpp"

namespace engine {

Engine::Engine(host::Services services, EngineConfig config)
    : services_(host::WithNullServices(services)),
      config_(std::move(config)),
      logger_(*services_.Log, time_),
      assets_(config_.ContentDir),
      routines_(time_),
      tweens_(time_),
      physics_(services_.Physics),
      active_(std::make_unique<Scene>("")),
      persistent_(std::make_unique<Scene>("DontDestroyOnLoad")),
      templates_(std::make_unique<Scene>("Templates")) {
    // Only these two scenes are marked live here. DontDestroyOnLoad leaves an object alone while
    // its scene is not live.
    active_->live_ = true;
    persistent_->live_ = true;
    pumped_.reserve(sizeof(host::Services) / sizeof(void*));  // at most every slot
    // The game reads the host's input with the on-screen controls laid over it.
    ui_.Controls().Wrap(*services_.Input);
    // Replaced only after Wrap has taken the host's own input, or the controls would end up
    // wrapping themselves.
    services_.Input = &ui_.Controls();
    registry_.Add<Camera>();
    registry_.Add<VirtualCamera>();
    registry_.Add<FreeLook>();
    registry_.Add<Canvas>();
    registry_.Add<Image>();
    registry_.Add<Text>();
    registry_.Add<Slider>();
    registry_.Add<Button>();
    registry_.Add<OnScreenJoystick>();
    registry_.Add<OnScreenButton>();
    registry_.Add<AudioSource>();
    registry_.Add<ParticleSystem>();
    registry_.Add<Animator>();
    registry_.Add<JointSocket>();
    registry_.Add<MeshRenderer>();
    registry_.Add<PostProcessVolume>();
    registry_.Add<BoxCollider>();
    registry_.Add<SphereCollider>();
    registry_.Add<CapsuleCollider>();
    registry_.Add<Rigidbody>();
    registry_.Add<CharacterController>();
}

Engine::~Engine() {
    shuttingDown_ = true;
    // As on quitting: every live object gets OnDisable and OnDestroy.
    DestroyScene(std::move(active_));
    // Both scenes go while the tweens, templates and services still exist, since OnDisable and
    // OnDestroy may use them.
    DestroyScene(std::move(persistent_));
    tweens_.KillAll();
    templates_.reset();        // templates never woke: no callbacks
    services_.Prefs->Flush();  // what OnDestroy wrote is kept too
}

void Engine::OnApplicationPause(bool paused) {
    if (paused) services_.Prefs->Flush();
}

void Engine::OnApplicationQuit() {
    services_.Prefs->Flush();
}

void Engine::SetTimeScale(float scale) {
    // A negative scale becomes 0, which stops scaled time instead of running it backwards.
    time_.TimeScale = std::max(0.0f, scale);
}

void Engine::SetQualityLevel(int level) {
    const int last = static_cast<int>(config_.QualityLevels.size()) - 1;
    // With no levels, last is -1; the inner max keeps the upper bound at 0, since std::clamp needs
    // its low bound not to exceed its high one.
    config_.QualityLevel = std::clamp(level, 0, std::max(0, last));
}

void Engine::Tick(double realSeconds) {
    // The step is capped so that a long stall does not turn into a burst of physics steps. With a
    // maximum of 0.1 and a time scale of 1, a 3 second stall moves Time by 0.1, while
    // RealtimeSinceStartup takes the full 3.
    const float real = static_cast<float>(std::clamp(realSeconds, 0.0, double(time_.MaximumDeltaTime)));
    ++time_.FrameCount;
    time_.UnscaledDeltaTime = real;
    time_.DeltaTime = real * time_.TimeScale;
    time_.UnscaledTime += real;
    time_.RealtimeSinceStartup += realSeconds;
    time_.Time += time_.DeltaTime;

    // Host answers: the one list of services that deliver on the main loop (host::PumpedServices).
    host::PumpedServices(services_, pumped_);
    // Pumped before the UI and the behaviours, so that answers are in place when this frame's code
    // runs.
    for (host::MainLoopService* service : pumped_) service->Pump();

    // The UI event stage: this frame's pointers press, drag and release the controls, before any
    // behaviour reads the input of the frame.
    ui_.Run();

    // Comes before the updates, so a behaviour has had its Start before its first Update.
    RunStarts();

    physicsAccumulator_ += time_.DeltaTime;
    // Whole steps only, with the rest carried over: at a fixed step of 0.02, a frame of 0.05 runs
    // two steps and leaves about 0.01 for the next frame. A short frame may run none.
    // FixedDeltaTime must be above 0 for the loop to end.
    while (physicsAccumulator_ >= time_.FixedDeltaTime) {
        physics_.Step(time_.FixedDeltaTime);
        physicsAccumulator_ -= time_.FixedDeltaTime;
    }
    physics_.DeliverContacts();

    RunUpdates();
    routines_.Step();
    RunDelayedCalls();
    // Animators and tweens move after every Update and before LateUpdate, so late updates see this
    // frame's poses and tweened values.
    animators_.Advance(time_.DeltaTime, time_.FrameCount);
    tweens_.Step();
    RunLateUpdates();
    // The first pass clears what this frame doomed while its scene is still the active one. The
    // second, after the scene change, takes what callbacks during the change doomed, so that none
    // of it is drawn.
    RunDestruction();
    RunSceneChange();
    RunDestruction();

    // The render stage: what is live now, drawn; no behaviour runs in it.
    RunRender();
}

void Engine::RunRender() {
    drawListBuilder_.Build(*this, services_.Renderer->Size(), drawList_);
    services_.Renderer->Draw(drawList_);
}

// ---- per-frame lists -------------------------------------------------------------------------------

void Engine::OnBehaviourLive(Behaviour& b) {
    if (b.live_) return;
    // Set before OnEnable, so that a call that comes back here from the callback returns at once.
    b.live_ = true;
    b.OnEnable();
    if (!b.live_) return;  // it turned itself off again
    renderLists_.OnLive(b);
    if (!b.started_) {
        // Keeps a behaviour that is switched off and on again before its Start from being queued
        // twice.
        if (!b.pendingStart_) {
            b.pendingStart_ = true;
            starts_.push_back(&b);
        }
        return;
    }
    // Reached only by a behaviour that has already started; a new one joins in RunStarts, after
    // its Start.
    JoinFrameLists(b);
}

void Engine::JoinFrameLists(Behaviour& b) {
    const std::uint32_t steps = b.class_->Steps;
    // The class's step flags decide which lists it joins. A slot of 0 or more means it is already
    // listed, and is its index there, so OnBehaviourDead can find the entry without a search.
    if ((steps & kStepUpdate) && b.updateSlot_ < 0) {
        b.updateSlot_ = static_cast<std::int32_t>(updates_.size());
        updates_.push_back(&b);
    }
    if ((steps & kStepLateUpdate) && b.lateUpdateSlot_ < 0) {
        b.lateUpdateSlot_ = static_cast<std::int32_t>(lateUpdates_.size());
        lateUpdates_.push_back(&b);
    }
}

void Engine::OnBehaviourDead(Behaviour& b) {
    if (!b.live_) return;
    b.live_ = false;
    renderLists_.OnDead(b);
    if (b.updateSlot_ >= 0) {
        // Blanked, not erased: the list may be in the middle of a walk, and erasing would shift
        // later entries away from the slots their behaviours remember. Compact closes the holes
        // after the walk.
        updates_[static_cast<std::size_t>(b.updateSlot_)] = nullptr;
        b.updateSlot_ = -1;
        updatesHaveHoles_ = true;
    }
    if (b.lateUpdateSlot_ >= 0) {
        lateUpdates_[static_cast<std::size_t>(b.lateUpdateSlot_)] = nullptr;
        b.lateUpdateSlot_ = -1;
        lateUpdatesHaveHoles_ = true;
    }
    // Called last, when the behaviour is out of the lists, so switching it on again from OnDisable
    // gives it fresh slots.
    b.OnDisable();
}

void Engine::RunStarts() {
    // Start may enable more behaviours; they start in the next frame. Nothing is freed during this walk:
    // destruction waits for the end of the frame.
    startBatch_.swap(starts_);
    for (Behaviour* b : startBatch_) {
        if (!b) continue;
        // Cleared even when the behaviour is skipped below: one switched off since it was queued
        // is dropped here, and OnBehaviourLive queues it again when it is next switched on.
        b->pendingStart_ = false;
        if (!b->live_ || b->started_ || b->owner_->destroyPending_) continue;
        // Set before the call, so that a behaviour switching itself off and on inside Start joins
        // the update lists and is not queued for a second Start.
        b->started_ = true;
        b->Start();
        if (b->live_) JoinFrameLists(*b);
    }
    startBatch_.clear();
}

// Closes the holes in place, keeping the order, and tells each behaviour its new slot: [A, null,
// B] becomes [A, B] and B's slot goes from 2 to 1. Since w never passes r, no entry is overwritten
// before it is read. It must not run during a walk of the same list.
void Engine::Compact(std::vector<Behaviour*>& list, bool late) {
    std::size_t w = 0;
    for (std::size_t r = 0; r < list.size(); ++r) {
        if (Behaviour* b = list[r]) {
            (late ? b->lateUpdateSlot_ : b->updateSlot_) = static_cast<std::int32_t>(w);
            list[w++] = b;
        }
    }
    list.resize(w);
}

void Engine::RunUpdates() {
    // The size is taken once, so behaviours that join during the walk wait for the next frame.
    // Walking by index also stands the vector moving its storage when it grows, which iterators
    // would not.
    for (std::size_t i = 0, n = updates_.size(); i < n; ++i) {
        if (Behaviour* b = updates_[i]) b->Update();
    }
    if (updatesHaveHoles_) {
        Compact(updates_, false);
        updatesHaveHoles_ = false;
    }
}

void Engine::RunLateUpdates() {
    for (std::size_t i = 0, n = lateUpdates_.size(); i < n; ++i) {
        if (Behaviour* b = lateUpdates_[i]) b->LateUpdate();
    }
    if (lateUpdatesHaveHoles_) {
        Compact(lateUpdates_, true);
        lateUpdatesHaveHoles_ = false;
    }
}

// ---- delayed calls ---------------------------------------------------------------------------------

void Engine::Invoke(Behaviour& target, const OperationInfo& op, float seconds) {
    // Due is in scaled time, so the delay stretches in slow motion and stands still at a time
    // scale of 0. The frame number makes even a delay of 0 wait for a later frame. The operation
    // is kept by address and must outlive the call.
    delayedCalls_.push_back({&target, &op, time_.Time + std::max(0.0f, seconds), time_.FrameCount});
}

void Engine::CancelInvoke(Behaviour& target) {
    for (DelayedCall& c : delayedCalls_) {
        // Only emptied here; RunDelayedCalls erases the entry after its walk. Erasing at once
        // would upset that walk when an operation cancels calls.
        if (c.Target == &target) c.Target.Reset();
    }
}

void Engine::RunDelayedCalls() {
    bool spent = false;
    for (std::size_t i = 0, n = delayedCalls_.size(); i < n; ++i) {
        DelayedCall& c = delayedCalls_[i];
        Behaviour* b = c.Target.Get();
        if (!b) {
            spent = true;
            continue;
        }
        // The small margin lets a call run in the frame whose summed time falls short of Due by
        // rounding alone.
        if (c.AfterFrame >= time_.FrameCount || time_.Time + 1e-6 < c.Due) continue;
        // Copied out, and the target emptied, before the call: the operation may add calls and
        // make the vector move, after which c would no longer be valid.
        const OperationInfo* op = c.Op;
        c.Target.Reset();
        spent = true;
        op->Call(*b, 0);  // may add calls: they are appended past n
    }
    if (spent) {
        std::erase_if(delayedCalls_, [](const DelayedCall& c) { return !c.Target; });
    }
}

// ---- objects ---------------------------------------------------------------------------------------

Object& Engine::CreateObject(std::string name, Object* parent) {
    Scene* scene = parent ? parent->scene_ : active_.get();
    auto made = std::make_unique<Object>(*this, std::move(name));
    Object& o = *made;
    // Adopted before it is parented or activated, so that callbacks find it in its scene. Only the
    // pointer moves, so o stays valid.
    scene->Adopt(std::move(made));
    if (parent)
        o.SetParent(parent, false);
    else
        o.RefreshActive(true);
    return o;
}

Object* Engine::Instantiate(const Object& source, Object* parent) {
    // Null position and rotation keep the source's own pose.
    return Instantiate(source, nullptr, nullptr, parent);
}

Object* Engine::Instantiate(const Object& source, Vec3 position, Quat rotation, Object* parent) {
    return Instantiate(source, &position, &rotation, parent);
}

Object* Engine::Instantiate(const Object& source, const Vec3* position, const Quat* rotation,
                            Object* parent) {
    Scene* scene = parent ? parent->scene_ : active_.get();
    // The copy is built asleep, placed, then woken as a whole.
    Scene staging("staging");
    Object* copy = CloneTree(*this, source, staging, nullptr);
    copy->Name += "(Clone)";
    std::vector<Object*> all;
    copy->Walk([&](Object& o) {
        all.push_back(&o);
        return false;
    });
    // The scene owns each object separately, so the tree is moved object by object; one left in
    // staging would die with it when this function returns.
    for (Object* o : all) scene->Adopt(staging.Release(*o));
    if (parent) copy->SetParent(parent, false);  // local pose of the template, under the parent
    // The overloads above pass both pointers or neither, so testing position covers rotation too.
    if (position) copy->SetPositionAndRotation(*position, *rotation);
    // Moved before it is woken, so that Awake finds it in the persistent scene already.
    if (!parent && copy->survivesLoads_) DontDestroyOnLoad(*copy);
    if (!parent) copy->RefreshActive(true);
    return copy;
}

void Engine::Destroy(Object& object, float seconds) {
    if (object.destroyPending_) return;
    if (seconds > 0) {
        delayedDestroys_.push_back({&object, time_.Time + seconds});
        return;
    }
    // Only queued: the object stays usable until RunDestruction, so pointers to it hold while this
    // frame's behaviours run.
    doomed_.push_back(&object);
}

void Engine::Destroy(Behaviour& behaviour) {
    // Components are removed with their object; alone they are switched off for good.
    behaviour.SetEnabled(false);
}

void Engine::RunDestruction() {
    if (!delayedDestroys_.empty()) {
        for (DelayedDestroy& d : delayedDestroys_) {
            if (Object* o = d.Target.Get(); o && time_.Time + 1e-6 >= d.Due) {
                // Due objects join the immediate ones, so both go through the loop below.
                doomed_.push_back(o);
                d.Target.Reset();
            }
        }
        std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return !d.Target; });
    }
    // OnDestroy may destroy more: keep going until none are left.
    // The lists trade their storage back and forth, so destroying allocates nothing once they have grown.
    while (!doomed_.empty()) {
        std::vector<Ref<Object>> batch;
        batch.swap(destroyBatch_);
        // The queue is taken out before it is walked, so what an OnDestroy dooms lands in doomed_,
        // and the outer loop picks it up in another round.
        batch.swap(doomed_);
        for (Ref<Object>& r : batch) {
            // Empty when the object has gone already, for instance with its parent earlier in the
            // batch.
            if (Object* o = r.Get()) DestroyNow(*o);
        }
        batch.clear();
        if (destroyBatch_.capacity() < batch.capacity()) destroyBatch_.swap(batch);
    }
}

// Destroys a tree in stages, each finished for every object before the next begins: mark, switch
// off, OnDestroy, free. So an OnDestroy can still reach the other objects of its tree, as none has
// been freed yet.
void Engine::DestroyNow(Object& object) {
    if (object.destroyPending_) return;
    std::vector<Object*> all;
    all.swap(destroyWalk_);  // a nested destruction (from a callback) gets a list of its own
    all.clear();
    object.Walk([&](Object& o) {
        all.push_back(&o);
        return false;
    });
    // Marked before any callback runs, so a callback that asks again to destroy part of this tree
    // is turned away by the check at the top.
    for (Object* o : all) o->destroyPending_ = true;
    // Hiding first gives OnDisable and ends the routines, from the top down.
    if (object.activeInHierarchy_) object.RefreshActive(false);
    for (Object* o : all) {
        for (const auto& b : o->behaviours_) {
            routines_.StopAll(*b);
            // Does nothing for behaviours that hiding has already switched off, since their live_
            // is false by now.
            OnBehaviourDead(*b);
            if (b->pendingStart_) {
                // RunStarts would otherwise reach a freed behaviour; it skips nulls.
                std::replace(starts_.begin(), starts_.end(), b.get(), static_cast<Behaviour*>(nullptr));
                b->pendingStart_ = false;
            }
        }
    }
    for (Object* o : all) {
        for (const auto& b : o->behaviours_) {
            // OnDestroy is only for behaviours that woke, and clearing the flag first keeps it to
            // one call.
            if (b->awoken_) {
                b->awoken_ = false;
                b->OnDestroy();
            }
        }
    }
    // After the callbacks, so that OnDestroy still sees the parent, and before the freeing, so
    // that the parent keeps no pointer to a dead child.
    object.DetachFromParent();
    Scene* scene = object.scene_;
    // Children first, so no object outlives its parent's unique_ptr.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        Object* o = *it;
        o->children_.clear();
        o->parent_ = nullptr;
        // Release hands back the owning pointer, which is dropped here, and that frees the object.
        if (Scene* s = o->scene_ ? o->scene_ : scene) s->Release(*o);
    }
    all.clear();
    if (destroyWalk_.capacity() < all.capacity()) destroyWalk_.swap(all);
}

void Engine::DontDestroyOnLoad(Object& object) {
    // The whole tree moves from its root, since parts left behind would be destroyed with the old
    // scene.
    Object* root = object.Root();
    if (root->scene_ == persistent_.get() || !root->scene_ || !root->scene_->live_) return;
    std::vector<Object*> all;
    root->Walk([&](Object& o) {
        all.push_back(&o);
        return false;
    });
    Scene* from = root->scene_;
    for (Object* o : all) persistent_->Adopt(from->Release(*o));
}

// Searches the active scene, then the persistent one, and returns the first match. A plain name
// matches at any depth. With a slash, the first part must name a root, which is asked for the
// rest: "Hud/Panel/Score" looks for the root "Hud" and asks it for "Panel/Score".
Object* Engine::Find(std::string_view name, bool includeInactive) {
    for (Scene* s : {active_.get(), persistent_.get()}) {
        // The active scene is null while DestroyScene takes it down, and callbacks may search
        // during that time.
        if (!s) continue;
        const std::size_t slash = name.find('/');
        for (const auto& o : s->Objects()) {
            if (o->destroyPending_) continue;
            if (slash == std::string_view::npos) {
                if (o->Name == name && (includeInactive || o->activeInHierarchy_)) return o.get();
            } else if (!o->parent_ && o->Name == name.substr(0, slash)) {
                Object* found = o->Find(name.substr(slash + 1));
                // An inactive match does not end the search, as another root of the same name may
                // hold an active one.
                if (found && (includeInactive || found->activeInHierarchy_)) return found;
            }
        }
    }
    return nullptr;
}

std::size_t Engine::LiveObjectCount() const {
    // Inactive objects count too; templates do not.
    return (active_ ? active_->objects_.size() : 0) + persistent_->objects_.size();
}

bool Engine::ClickButton(std::string_view path) {
    Object* o = Find(path);
    Button* button = o ? o->GetComponent<Button>() : nullptr;
    if (!button) {
        logger_.Warning("No active button at \"" + std::string(path) + "\"");
        return false;
    }
    std::string why;
    if (!ui_.Click(*button, why)) {
        logger_.Warning("Cannot click the button at \"" + std::string(path) + "\": " + why);
        return false;
    }
    return true;
}

// ---- scenes ----------------------------------------------------------------------------------------

std::string Engine::ActiveSceneName() const {
    return active_ ? active_->Name : std::string();
}

void Engine::LoadScene(std::string_view name) {
    // A null operation marks an immediate load. There is one pending slot, so of several requests
    // in a frame the last one wins.
    pendingLoad_ = PendingLoad{std::string(name), nullptr, 0, nullptr};
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(std::string_view name) {
    auto op = std::make_shared<AsyncOperation>();
    pendingLoad_ = PendingLoad{std::string(name), op, 0, nullptr};
    return op;
}

bool Engine::LoadSceneNow(std::string_view name) {
    // Built before the current scene is touched, so a failed load leaves that one running.
    std::unique_ptr<Scene> built = BuildScene(name);
    if (!built) return false;
    ActivateScene(std::move(built));
    RunDestruction();
    return true;
}

Object* Engine::Template(std::string_view name) {
    std::string why;
    Object* found = Template(name, why);
    if (!found) logger_.Error("template \"" + std::string(name) + "\" cannot be used: " + why);
    return found;
}

// Returns the cached template or builds it from its file. A template may hold others, so
// templatesLoading_ is a stack of the names being built, used to detect cycles and to limit the
// depth. Failures are not cached: the next request reads the file again.
Object* Engine::Template(std::string_view name, std::string& why) {
    const std::string key(name);
    // Only finished templates are handed out: a root of a file still being built may carry any name.
    if (auto it = templatesByName_.find(key); it != templatesByName_.end() && it->second) {
        return it->second.Get();
    }
    if (auto at = std::find(templatesLoading_.begin(), templatesLoading_.end(), key);
        at != templatesLoading_.end()) {
        std::string chain;
        // Starts at the repeated name: with A, B and C loading, asking for B gives "B -> C -> B".
        for (; at != templatesLoading_.end(); ++at) chain += *at + " -> ";
        why = "template cycle: " + chain + key;
        return nullptr;
    }
    if (templatesLoading_.size() >= LayoutBuilder::kMaxTemplateNesting) {
        std::string chain;
        for (const std::string& t : templatesLoading_) chain += t + " -> ";
        why = "templates hold templates more than " + std::to_string(LayoutBuilder::kMaxTemplateNesting) +
              " deep: " + chain + key;
        return nullptr;
    }
    if (!IsContentName(key) || key.find('/') != std::string::npos) {
        why = "\"" + key + "\" is not a template name (a file name under prefabs/, without .json)";
        return nullptr;
    }
    const auto file = config_.ContentDir / "prefabs" / (key + ".json");
    Json layout;
    if (!ReadJsonFile(file, layout, why)) return nullptr;

    templatesLoading_.push_back(key);
    LayoutBuilder builder(*this, *templates_, file.string());
    const bool ok = builder.Build(layout);
    templatesLoading_.pop_back();
    Object* root = builder.FirstRoot();
    for (const std::string& m : builder.MissingAssets()) logger_.Error(m);
    if (ok && root) {
        // The root takes the template's name whatever its layout calls it, so a copy of "Crate" is
        // named "Crate(Clone)".
        root->Name = key;
        root->isTemplate_ = true;
        templatesByName_[key] = root;
        return root;
    }
    if (ok) {
        why = file.string() + ": a template file holds one object";
    } else {
        why = builder.FirstCause();
        if (builder.Errors().size() > 1) {
            why += " (and " + std::to_string(builder.Errors().size() - 1) + " more in " + file.string() + ")";
        }
    }
    // Nothing of a broken template stays behind; templates it holds that did build stay for their own uses.
    for (Object* r : builder.Roots()) DestroyNow(*r);
    return nullptr;
}

bool Engine::SceneListed(std::string_view name) const {
    // An empty list puts no limit on which scenes may be loaded.
    return config_.Scenes.empty() ||
           std::find(config_.Scenes.begin(), config_.Scenes.end(), name) != config_.Scenes.end();
}

std::unique_ptr<Scene> Engine::BuildScene(std::string_view name, Json* readLayout) {
    if (!IsContentName(name)) {
        logger_.Error("Scene '" + std::string(name) + "' couldn't be loaded: it is not a scene name");
        return nullptr;
    }
    if (!SceneListed(name)) {
        logger_.Error("Scene '" + std::string(name) +
                      "' couldn't be loaded: it is not one of the game's scenes (game.json)");
        return nullptr;
    }
    const auto file = config_.ContentDir / "scenes" / (std::string(name) + ".json");
    Json layout;
    std::string error;
    if (readLayout) {
        // Moved, not copied, so the caller's layout is spent after this call.
        layout = std::move(*readLayout);
    } else if (!ReadJsonFile(file, layout, error)) {
        logger_.Error("Scene '" + std::string(name) + "' couldn't be loaded: " + error);
        return nullptr;
    }
    auto scene = std::make_unique<Scene>(std::string(name));
    LayoutBuilder builder(*this, *scene, file.string());
    if (!builder.Build(layout)) {
        logger_.Error("Scene '" + std::string(name) + "' couldn't be loaded: its layout is malformed");
        for (const std::string& e : builder.Errors()) logger_.Error(e);
        return nullptr;  // nothing in it ever woke, so it goes without callbacks
    }
    // Missing assets are logged but do not fail the scene.
    for (const std::string& m : builder.MissingAssets()) logger_.Error(m);
    return scene;
}

void Engine::ActivateScene(std::unique_ptr<Scene> scene) {
    // The old scene gets all its OnDisable and OnDestroy calls before the new one takes its place.
    DestroyScene(std::move(active_));
    active_ = std::move(scene);
    active_->live_ = true;
    // Listed before anything wakes, so the walk below leaves out objects made by an Awake, yet
    // still wakes survivors that have moved to the persistent scene.
    const std::vector<Object*> roots = active_->Roots();
    // Survivors move before anything wakes, so every Awake already finds them where they will live.
    for (Object* root : roots) {
        if (root->survivesLoads_) DontDestroyOnLoad(*root);
    }
    for (Object* root : roots) root->RefreshActive(true);
}

void Engine::DestroyScene(std::unique_ptr<Scene> scene) {
    if (!scene) return;
    // Goes round the queue of Destroy, since the scene itself is freed when this function returns.
    for (Object* root : scene->Roots()) DestroyNow(*root);
    // Objects destroyed above with their parents are gone; anything left (none expected) goes silently.
    scene->objects_.clear();
}

void Engine::RunSceneChange() {
    if (!pendingLoad_) return;
    PendingLoad& load = *pendingLoad_;
    if (!load.Operation) {  // immediate: at the end of the frame that asked for it
        // Taken out and the slot cleared before loading, so that a load requested by a callback of
        // the new scene is kept for the next frame.
        PendingLoad done = std::move(load);
        pendingLoad_.reset();
        LoadSceneNow(done.Name);
        return;
    }
    // Asynchronous: one stage per frame, so progress is seen to grow; activation at 0.9.
    AsyncOperation& op = *load.Operation;
    // A load asked for in frame N before this step reads its layout in N (0.3), builds in N+1
    // (0.6), reports 0.9 in N+2 and can activate from N+3 on.
    switch (load.Stage) {
        case 0: {
            // The scene's models, textures and fonts decode on the asset store's worker while this frame
            // ends; the build a frame later takes them (waiting for any still under way), so what happens
            // in which frame never depends on the worker's speed. An unreadable scene is reported there.
            // The layout read here is the one built: a large scene's text is parsed once.
            std::string ignored;
            if (IsContentName(load.Name) && SceneListed(load.Name) &&
                ReadJsonFile(config_.ContentDir / "scenes" / (load.Name + ".json"), load.Layout, ignored)) {
                LoadLayoutAssetsInBackground(assets_, load.Layout);
                load.LayoutRead = true;
            }
            op.progress_ = 0.3f;
            load.Stage = 1;
            return;
        }
        case 1:
            load.Built = BuildScene(load.Name, load.LayoutRead ? &load.Layout : nullptr);
            if (!load.Built) {
                // A failed load counts as done too, so code waiting for the end is not left
                // waiting. The current scene stays.
                op.failed_ = true;
                op.done_ = true;
                pendingLoad_.reset();
                return;
            }
            op.progress_ = 0.6f;
            load.Stage = 2;
            return;
        case 2:
            op.progress_ = 0.9f;
            load.Stage = 3;
            return;
        default:
            // The built scene waits here asleep, looked at once a frame, until activation is
            // allowed.
            if (!op.AllowSceneActivation) return;
            std::unique_ptr<Scene> built = std::move(load.Built);
            // load lives inside pendingLoad_ and ends with the reset, so the scene and the
            // operation are taken out first. The reset comes before activation, so that a load
            // requested by an Awake is not lost.
            std::shared_ptr<AsyncOperation> keep = load.Operation;
            pendingLoad_.reset();
            ActivateScene(std::move(built));
            // Set only after the new scene has woken, so whoever sees done finds it active.
            keep->progress_ = 1.0f;
            keep->done_ = true;
            return;
    }
}

}  // namespace engine
