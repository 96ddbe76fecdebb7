#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/animation/animator_controller.hpp"
#include "engine/animation/skeleton.hpp"
#include "engine/assets.hpp"
#include "engine/assets/model_asset.hpp"
#include "engine/behaviour.hpp"

namespace engine {

// Plays an AnimatorController on its object: one current state per layer, advanced by scaled time in the
// engine's animation step (after routines and delayed calls, before tweens; see Engine::Tick), so that
// parameters set in Update are seen the same frame and LateUpdate sees the frame's events done.
//
// Each step, per layer: a transition whose conditions hold is taken at once (Any State transitions first,
// then the current state's, in file order; a trigger is consumed by the transition that uses it); then the
// state plays on, stopping at each exit time of its transitions to test them, and every event whose time
// it passes calls the operation of that name (with the event's int, or 0 when the operation takes one and
// the event gives none) on the first behaviour of this object whose class has it. A long frame plays
// through several events, loops and states in order. An event that plays a state or swaps the controller
// ends the old state's pass at the event's time. Transitions are instant: there is no cross-fade.
//
// Skeletal playback: with a Model whose file has a skin, a state that names a "clip" plays that clip of
// the model at the state's time, layers in order each setting the joints their clips animate; a
// transition with a "duration" blends from the old state's pose (which plays on) to the new one's over
// that many seconds of the step's time. After every step, and when it starts over, the pose goes to each
// MeshRenderer in the object's hierarchy that draws a mesh of that model (see MeshRenderer::Pose).
// Building the pose allocates nothing once the animator is bound.
//
// Enabling the animator (or its object) starts it over: parameters at their defaults, every layer in its
// default state from the beginning, as common engines do. A disabled animator keeps its state and does
// nothing; parameters set meanwhile stay until it is enabled again.
class Animator final : public Behaviour {
    ENGINE_BEHAVIOUR(Animator)
public:
    static void Describe(ClassBuilder<Animator>& c) {
        c.Field("Controller", &Animator::controller_).Field("Model", &Animator::model_);
    }
    void OnEnable() override;
    void OnDisable() override;

    // Swaps the controller now: parameters that the new one also has (same name and type) keep their
    // values, the others take their defaults; every layer starts its default state. Null stops it.
    void SetController(std::shared_ptr<AnimatorController> controller);
    const std::shared_ptr<AnimatorController>& Controller() const { return controller_; }

    // Parameters by name. An unknown name, or one of another type, is a warning logged once per name.
    void SetFloat(std::string_view name, float value);
    // Moves toward `value` with critically damped smoothing that takes about `dampTime` seconds, by one
    // step of `deltaTime`; called every frame with the frame time.
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;  // also tells whether a trigger is set
    // Set until a transition that tests it is taken.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);

    // Starts that state (on its own layer) now, from its beginning; an unknown name is a warning.
    void Play(std::string_view stateName);

    int LayerCount() const { return static_cast<int>(layers_.size()); }
    // Empty when no controller runs.
    std::string_view CurrentStateName(int layer = 0) const;
    // Seconds into the current state, and that as a fraction of its length: the whole part counts the
    // loops done; a state that does not loop stops at 1.
    float StateTime(int layer = 0) const;
    float NormalizedTime(int layer = 0) const;
    // Whether any layer is in that state.
    bool IsInState(std::string_view stateName) const;

    // The model whose clips the states play; null plays no pose. Setting it starts the animator over.
    void SetModel(std::shared_ptr<Model> model);
    const std::shared_ptr<Model>& GetModel() const { return model_; }
    // The joints' local transforms and the skinning matrices (joint's model matrix times its inverse bind
    // matrix) of the last step, one per joint of the model's skeleton; empty without a skinned model.
    std::span<const JointTransform> LocalPose() const { return local_; }
    std::span<const host::Mat4> SkinMatrices() const { return skin_; }
    // Each joint's model-space matrix in that pose (where JointSocket puts what a joint carries).
    std::span<const glm::mat4> JointMatrices() const { return models_; }

    // The engine's animation step.
    void Advance(float deltaTime);

private:
    friend class AnimatorList;

    struct Value {
        float Float = 0;
        int Int = 0;
        bool Bool = false;   // bools and triggers
        float Velocity = 0;  // of damped floats
    };
    struct LayerPlayback {
        int State = -1;
        double Time = 0;            // state seconds since entering, across loops
        bool AtStart = true;        // events at time 0 are still to come
        std::uint32_t Entries = 0;  // counts entries, so an event's Play is noticed
        // The state a blending transition left, still playing, and how far the blend is.
        int FromState = -1;
        double FromTime = 0;
        float BlendElapsed = 0;
        float BlendDuration = 0;
    };

    // Starts the controller over; parameters that `keepFrom` (the one before) also has keep their values.
    void Bind(const AnimatorController* keepFrom);
    void Enter(std::size_t layer, int state);
    void AdvanceLayer(std::size_t layer, double seconds);
    const AnimatorTransition* ReadyTransition(std::size_t layer) const;
    bool Holds(const AnimatorTransition& transition) const;
    // Fires the events passed from `from` to `to` (state seconds); returns where it stopped, which is
    // before `to` when an event changed what plays.
    double FireEvents(std::size_t layer, double from, double to);
    void Dispatch(const AnimationEvent& event, const AnimatorState& state);
    // The index of that parameter, or -1 (warned once) when there is none of that type.
    int Index(std::string_view name, AnimatorParameterType type, bool orTrigger = false) const;
    void WarnOnce(const std::string& key, const std::string& message) const;
    std::string Who() const;
    // Binds the states' clips to the model's and sizes the pose buffers.
    void BindClips();
    void AdvanceBlends(float deltaTime);
    // Samples every layer's clips into local_, then the skinning matrices, and hands them on.
    void UpdatePose();
    void SampleState(std::size_t layer, int state, double time, std::span<JointTransform> pose) const;
    void SendPose(Object& object);

    std::shared_ptr<AnimatorController> controller_;
    std::shared_ptr<Model> model_;
    std::vector<std::vector<const SkeletalClip*>> clips_;  // per layer, per state; null: no clip
    std::vector<JointTransform> local_, from_;
    std::vector<glm::mat4> models_;
    std::vector<host::Mat4> skin_;
    std::vector<Value> values_;
    std::vector<LayerPlayback> layers_;
    std::uint32_t bindings_ = 0;
    mutable std::unordered_set<std::string> warned_;
    std::int32_t listSlot_ = -1;
    std::int64_t joinedFrame_ = 0;
};

}  // namespace engine
