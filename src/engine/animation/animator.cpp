/*
 * Runs a layered state machine for one object and turns the playing states into a skeletal pose.
 * Bind builds the run data from the controller and model: parameter values, a playback record per
 * layer, the clip table and the pose buffers. Advance then moves cross-fades, steps the layers
 * through transitions and events, and hands the new pose to the mesh renderers. An event's
 * operation may play a state or swap the controller mid-step, so two counters, bindings_ and
 * Entries, are compared after such calls before layer data is used again.
 */
#include "engine/animation/animator.hpp"

#include <cmath>

#include "engine/components/mesh_renderer.hpp"
#include "engine/engine.hpp"
#include "engine/object.hpp"

namespace engine {

namespace {

// State changes one layer may make in one frame; more means transitions that feed each other.
constexpr int kMaxEntriesPerFrame = 8;

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

const char* TypeName(AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Float:
            return "a float";
        case AnimatorParameterType::Int:
            return "an int";
        case AnimatorParameterType::Bool:
            return "a bool";
        case AnimatorParameterType::Trigger:
            return "a trigger";
    }
    return "?";
}

double ExitMoment(const AnimatorTransition& t, const AnimatorState& s) {
    return static_cast<double>(*t.ExitTime) * static_cast<double>(s.Length);
}

// Critically damped smoothing toward a target (the approximation of Game Programming Gems 4, 1.10).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
    // smoothTime must be above zero, which the damped SetFloat ensures. From rest at 0 toward 1
    // with smoothTime 0.2 and a step of 0.02, omega is 10, x is 0.2 and decay about 0.819, so the
    // output is 1 - 1.2 * 0.819, about 0.017, and the velocity about 1.64.
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Rising from 0 toward 1, an output of 1.02 makes both sides true; falling from 1 toward 0, an
    // output of -0.02 makes both false. Either way the value lands on the target.
    if ((target - current > 0) == (output > target)) {  // never overshoots
        output = target;
        velocity = 0;
    }
    return output;
}

}  // namespace

// Binding with nothing to keep from puts parameters back to their defaults and layers back to
// their default states each time the animator is enabled.
void Animator::OnEnable() {
    Bind(nullptr);
    GetEngine().Animators().Add(*this, GetTime().FrameCount);
}

void Animator::OnDisable() {
    GetEngine().Animators().Remove(*this);
}

// The old controller is held until Bind returns, because Bind looks up the old parameter names in
// it. Setting the same controller again restarts its states but keeps the parameter values.
void Animator::SetController(std::shared_ptr<AnimatorController> controller) {
    const std::shared_ptr<AnimatorController> previous = std::move(controller_);
    controller_ = std::move(controller);
    Bind(previous.get());
}

void Animator::Bind(const AnimatorController* keepFrom) {
    std::vector<Value> old = std::move(values_);
    values_.clear();
    layers_.clear();
    // Tells a step still running further up the stack that its layer data has been replaced;
    // Advance, AdvanceLayer and FireEvents stop when this count has moved.
    ++bindings_;
    clips_.clear();
    if (!controller_) {
        // Still needed without a controller: it sizes the joint buffers that the rest pose is
        // written into.
        BindClips();
        UpdatePose();  // the rest pose
        return;
    }
    const std::vector<AnimatorParameter>& params = controller_->Parameters;
    values_.resize(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        const AnimatorParameter& p = params[i];
        Value& v = values_[i];
        v.Float = p.DefaultFloat;
        v.Int = p.DefaultInt;
        // Triggers share the Bool field but start unset, whatever their DefaultBool says.
        v.Bool = p.Type == AnimatorParameterType::Bool && p.DefaultBool;
        if (!keepFrom) continue;
        const int j = keepFrom->FindParameter(p.Name);
        // Old values are in the old controller's order, so they are read at j and written at i: a
        // parameter found at 0 before and at 2 now moves from old[0] to values_[2]. The whole
        // Value is copied, so a pending trigger and the smoothing velocity carry over too.
        if (j >= 0 && static_cast<std::size_t>(j) < old.size() &&
            keepFrom->Parameters[static_cast<std::size_t>(j)].Type == p.Type) {
            v = old[static_cast<std::size_t>(j)];
        }
    }
    layers_.resize(controller_->Layers.size());
    for (std::size_t l = 0; l < layers_.size(); ++l) Enter(l, controller_->Layers[l].DefaultState);
    // UpdatePose reads the clip table and buffers built here, so this has to come first. Posing at
    // once shows the new start states without waiting for the next Advance.
    BindClips();
    UpdatePose();
}

// Common to Play, transitions and binding. AtStart lets events at time 0 fire, and Entries rises
// even when the same state is entered again, so a replay can be noticed. Clearing FromState drops
// any running blend; AdvanceLayer sets it again for a transition with a duration, while Play cuts
// straight over.
void Animator::Enter(std::size_t layer, int state) {
    LayerPlayback& p = layers_[layer];
    p.State = state;
    p.Time = 0;
    p.AtStart = true;
    ++p.Entries;
    p.FromState = -1;
}

// ---- parameters ------------------------------------------------------------------------------------

int Animator::Index(std::string_view name, AnimatorParameterType type, bool orTrigger) const {
    // A result of -1 means the name cannot be used: setters then do nothing and getters give zero
    // or false.
    if (!controller_) {
        WarnOnce("no controller", Who() + " has no controller");
        return -1;
    }
    const int i = controller_->FindParameter(name);
    if (i < 0) {
        WarnOnce("parameter " + std::string(name),
                 Who() + ": no parameter " + Quoted(name) + " in controller " + Quoted(controller_->Name));
        return -1;
    }
    const AnimatorParameterType actual = controller_->Parameters[static_cast<std::size_t>(i)].Type;
    // orTrigger accepts a trigger where a bool is asked for. GetBool passes it, so triggers can be
    // read that way but not written through SetBool.
    if (actual != type && !(orTrigger && actual == AnimatorParameterType::Trigger)) {
        WarnOnce("parameter " + std::string(name), Who() + ": parameter " + Quoted(name) + " is " +
                                                       TypeName(actual) + ", not " + TypeName(type));
        return -1;
    }
    return i;
}

void Animator::SetFloat(std::string_view name, float value) {
    const int i = Index(name, AnimatorParameterType::Float);
    if (i < 0) return;
    values_[static_cast<std::size_t>(i)].Float = value;
    // A value set directly ends any smoothing, so a later damped call starts from rest.
    values_[static_cast<std::size_t>(i)].Velocity = 0;
}

void Animator::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    const int i = Index(name, AnimatorParameterType::Float);
    if (i < 0) return;
    Value& v = values_[static_cast<std::size_t>(i)];
    // The negated test also sends NaN down the direct path. With a positive dampTime and a
    // deltaTime of zero neither branch runs, and both value and velocity hold.
    if (!(dampTime > 0)) {
        v.Float = value;
        v.Velocity = 0;
    } else if (deltaTime > 0) {
        v.Float = SmoothDamp(v.Float, value, v.Velocity, dampTime, deltaTime);
    }
}

float Animator::GetFloat(std::string_view name) const {
    const int i = Index(name, AnimatorParameterType::Float);
    return i < 0 ? 0.0f : values_[static_cast<std::size_t>(i)].Float;
}

void Animator::SetInteger(std::string_view name, int value) {
    const int i = Index(name, AnimatorParameterType::Int);
    if (i >= 0) values_[static_cast<std::size_t>(i)].Int = value;
}

int Animator::GetInteger(std::string_view name) const {
    const int i = Index(name, AnimatorParameterType::Int);
    return i < 0 ? 0 : values_[static_cast<std::size_t>(i)].Int;
}

void Animator::SetBool(std::string_view name, bool value) {
    const int i = Index(name, AnimatorParameterType::Bool);
    if (i >= 0) values_[static_cast<std::size_t>(i)].Bool = value;
}

bool Animator::GetBool(std::string_view name) const {
    const int i = Index(name, AnimatorParameterType::Bool, /*orTrigger=*/true);
    return i >= 0 && values_[static_cast<std::size_t>(i)].Bool;
}

// The flag stays set until AdvanceLayer takes a transition with a Trigger condition on it, or
// until ResetTrigger. An If condition can read it without using it up.
void Animator::SetTrigger(std::string_view name) {
    const int i = Index(name, AnimatorParameterType::Trigger);
    if (i >= 0) values_[static_cast<std::size_t>(i)].Bool = true;
}

void Animator::ResetTrigger(std::string_view name) {
    const int i = Index(name, AnimatorParameterType::Trigger);
    if (i >= 0) values_[static_cast<std::size_t>(i)].Bool = false;
}

// ---- states ----------------------------------------------------------------------------------------

void Animator::Play(std::string_view stateName) {
    if (!controller_) {
        WarnOnce("no controller", Who() + " has no controller");
        return;
    }
    const AnimatorController::StateRef ref = controller_->FindState(stateName);
    if (!ref) {
        WarnOnce("state " + std::string(stateName),
                 Who() + ": no state " + Quoted(stateName) + " in controller " + Quoted(controller_->Name));
        return;
    }
    // Only the layer that owns the state changes, and a state already playing starts over. The
    // pose follows with the next Advance.
    Enter(static_cast<std::size_t>(ref.Layer), ref.State);
}

// During a cross-fade this is already the incoming state. The result is a view, so copy it if it
// must outlast a controller change.
std::string_view Animator::CurrentStateName(int layer) const {
    if (!controller_ || layer < 0 || layer >= LayerCount()) return {};
    const LayerPlayback& p = layers_[static_cast<std::size_t>(layer)];
    return controller_->Layers[static_cast<std::size_t>(layer)]
        .States[static_cast<std::size_t>(p.State)]
        .Name;
}

float Animator::StateTime(int layer) const {
    if (!controller_ || layer < 0 || layer >= LayerCount()) return 0;
    return static_cast<float>(layers_[static_cast<std::size_t>(layer)].Time);
}

// Not wrapped on a looping state: a time of 5 with a length of 2 gives 2.5, the whole part being
// the passes completed.
float Animator::NormalizedTime(int layer) const {
    if (!controller_ || layer < 0 || layer >= LayerCount()) return 0;
    const LayerPlayback& p = layers_[static_cast<std::size_t>(layer)];
    const AnimatorState& s =
        controller_->Layers[static_cast<std::size_t>(layer)].States[static_cast<std::size_t>(p.State)];
    return static_cast<float>(p.Time / static_cast<double>(s.Length));
}

bool Animator::IsInState(std::string_view stateName) const {
    for (int l = 0; l < LayerCount(); ++l) {
        if (CurrentStateName(l) == stateName) return true;
    }
    return false;
}

// ---- the animation step ----------------------------------------------------------------------------

void Animator::Advance(float deltaTime) {
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!controller_ || !(deltaTime > 0)) return;
    const std::uint32_t binding = bindings_;
    // Runs before the layers, so a blend started during this step is first posed at weight 0.
    AdvanceBlends(deltaTime);
    for (std::size_t l = 0; l < layers_.size(); ++l) {
        AdvanceLayer(l, deltaTime);
        // After a rebind the loop's view of the layers is out of date, and Bind has already posed
        // the new start states.
        if (bindings_ != binding || !IsActiveAndEnabled()) return;  // the rest starts next frame
    }
    UpdatePose();
}

// ---- skeletal pose ---------------------------------------------------------------------------------

void Animator::SetModel(std::shared_ptr<Model> model) {
    model_ = std::move(model);
    // Passing the current controller as the one to keep from preserves parameter values across a
    // model change; the states restart.
    Bind(controller_.get());
}

// The clip table points into the current model, so it must be rebuilt whenever the model or the
// controller changes. With no joints the buffers become empty, which is what makes UpdatePose
// return early.
void Animator::BindClips() {
    clips_.clear();
    const std::size_t joints = model_ ? model_->Skeleton.Count() : 0;
    local_.resize(joints);
    from_.resize(joints);
    models_.resize(joints);
    skin_.resize(joints);
    if (!controller_) return;
    clips_.resize(controller_->Layers.size());
    for (std::size_t l = 0; l < clips_.size(); ++l) {
        const std::vector<AnimatorState>& states = controller_->Layers[l].States;
        clips_[l].assign(states.size(), nullptr);
        for (std::size_t s = 0; s < states.size(); ++s) {
            const std::string& clip = states[s].Clip;
            // Without a skeleton no clip is looked up, so a missing model does not produce a
            // warning for each state.
            if (clip.empty() || joints == 0) continue;
            clips_[l][s] = model_->FindClip(clip);
            if (!clips_[l][s]) {
                WarnOnce("clip " + clip, Who() + ": model " + Quoted(model_->Name) + " has no clip " +
                                             Quoted(clip) + " for state " + Quoted(states[s].Name));
            }
        }
    }
}

void Animator::AdvanceBlends(float deltaTime) {
    for (std::size_t l = 0; l < layers_.size(); ++l) {
        LayerPlayback& p = layers_[l];
        if (p.FromState < 0) continue;
        const AnimatorState& from = controller_->Layers[l].States[static_cast<std::size_t>(p.FromState)];
        // The outgoing state keeps moving while it fades. Its time scales with its Speed but the
        // blend runs in plain seconds: at Speed 2, a step of 0.1 adds 0.2 here and 0.1 to
        // BlendElapsed.
        p.FromTime += static_cast<double>(deltaTime) * from.Speed;
        p.BlendElapsed += deltaTime;
        if (p.BlendElapsed >= p.BlendDuration) p.FromState = -1;
    }
}

void Animator::SampleState(std::size_t layer, int state, double time, std::span<JointTransform> pose) const {
    const SkeletalClip* clip = clips_[layer][static_cast<std::size_t>(state)];
    // A state without a clip leaves the pose as it came in, so the rest pose or the layers below
    // show through.
    if (!clip) return;
    const AnimatorState& s = controller_->Layers[layer].States[static_cast<std::size_t>(state)];
    double t = time;
    // Wraps on the clip's own duration, not the state's Length: a time of 2.5 on a clip lasting 1
    // samples at 0.5.
    if (s.Looping && clip->Duration > 0) t = std::fmod(time, static_cast<double>(clip->Duration));
    clip->Sample(static_cast<float>(t), pose);
}

// Starts from the rest pose and applies the layers in order to one buffer, so a later layer
// samples over what the earlier ones left.
void Animator::UpdatePose() {
    if (local_.empty()) return;
    const Skeleton& skeleton = model_->Skeleton;
    std::copy(skeleton.Rest.begin(), skeleton.Rest.end(), local_.begin());
    if (controller_) {
        for (std::size_t l = 0; l < layers_.size() && l < clips_.size(); ++l) {
            const LayerPlayback& p = layers_[l];
            if (p.FromState < 0) {
                SampleState(l, p.State, p.Time, local_);
                continue;
            }
            // Both sides of the fade start from the same pose below this layer, so a joint that
            // neither clip writes blends between equal values.
            std::copy(local_.begin(), local_.end(), from_.begin());
            SampleState(l, p.FromState, p.FromTime, from_);
            SampleState(l, p.State, p.Time, local_);
            // AdvanceBlends drops a finished blend, so the weight stays below 1 here: 0.1 into a
            // duration of 0.4 gives 0.25.
            const float weight = p.BlendDuration > 0 ? p.BlendElapsed / p.BlendDuration : 1.0f;
            for (std::size_t j = 0; j < local_.size(); ++j) local_[j] = Blend(from_[j], local_[j], weight);
        }
    }
    engine::SkinMatrices(skeleton, local_, models_, skin_);
    SendPose(Owner());
}

void Animator::SendPose(Object& object) {
    const std::string& file = model_->Name;
    for (const std::unique_ptr<Behaviour>& b : object.Behaviours()) {
        auto* renderer = dynamic_cast<MeshRenderer*>(b.get());
        if (!renderer) continue;
        const std::string& mesh = renderer->Mesh;
        // Accepts a mesh that is the model's name alone or the name followed by '#' and a part.
        // For a model "hero", "hero" and "hero#arm" match while "hero2" does not.
        if (mesh.compare(0, file.size(), file) != 0 ||
            (mesh.size() > file.size() && mesh[file.size()] != '#'))
            continue;
        renderer->Pose().assign(skin_.begin(), skin_.end());
    }
    for (Object* child : object.Children()) {
        if (child && !child->GetComponent<Animator>()) SendPose(*child);  // a nested animator poses its own
    }
}

// Splits the step at transitions, exit times, the end of a state and events that play a state.
// Each turn of the loop either takes a ready transition, which uses no time, or moves the state
// forward and reduces remaining by the time spent.
void Animator::AdvanceLayer(std::size_t l, double seconds) {
    // Held for the whole step: an event may swap the controller.
    const std::shared_ptr<AnimatorController> keep = controller_;
    const AnimatorLayer& layer = keep->Layers[l];
    const std::uint32_t binding = bindings_;
    double remaining = seconds;
    int entries = 0;
    // Bounds the loop: two states whose transitions both hold would otherwise swap forever without
    // using any time.
    const auto entered = [&] {
        if (++entries < kMaxEntriesPerFrame) return true;
        WarnOnce("loop " + layer.Name, Who() + ": more than " + std::to_string(kMaxEntriesPerFrame) +
                                           " state changes in one frame on layer " + Quoted(layer.Name) +
                                           "; its transitions may feed each other");
        return false;
    };
    for (;;) {
        if (const AnimatorTransition* t = ReadyTransition(l)) {
            // Triggers are used up only by the transition taken, and before the next turn asks for
            // another, so one SetTrigger does not drive two changes in a row.
            for (const TransitionCondition& c : t->Conditions) {
                if (c.Mode == ConditionMode::Trigger) {
                    values_[static_cast<std::size_t>(c.Parameter)].Bool = false;
                }
            }
            // Read before Enter, which overwrites both. If a blend was already running, its older
            // state is dropped and the new fade starts from the state being left.
            const int leaving = layers_[l].State;
            const double leftAt = layers_[l].Time;
            Enter(l, t->To);
            if (t->Duration > 0) {
                LayerPlayback& p = layers_[l];
                p.FromState = leaving;
                p.FromTime = leftAt;
                p.BlendElapsed = 0;
                p.BlendDuration = t->Duration;
            }
            if (!entered()) return;
            continue;
        }
        if (!(remaining > 0)) {
            // A state entered just as the step ends still fires what sits at its start in this frame.
            if (!layers_[l].AtStart) return;
            const std::uint32_t entries0 = layers_[l].Entries;
            FireEvents(l, 0, 0);
            if (bindings_ != binding || !IsActiveAndEnabled()) return;
            // If an event at the start played a state, the loop goes round so that the new state's
            // transitions and start events are seen in this frame too.
            if (layers_[l].Entries == entries0) {
                layers_[l].AtStart = false;
                return;
            }
            if (!entered()) return;
            continue;
        }
        const LayerPlayback& p = layers_[l];
        const AnimatorState& s = layer.States[static_cast<std::size_t>(p.State)];
        const double length = s.Length;
        const double from = p.Time;
        // A state that does not loop rests at its length until a transition or Play moves it; its
        // transitions were already tried at the top of this turn.
        if (!(s.Speed > 0) || (!s.Looping && from >= length)) return;  // held where it is
        // remaining is in plain seconds and state time is scaled: 0.1 left at Speed 2 covers 0.2
        // of state time. The divisions by Speed below convert back.
        double to = from + remaining * s.Speed;
        bool cut = false;  // stopped short of the whole step
        if (!s.Looping && to >= length) {
            to = length;
            cut = true;
        }
        // Each hit lowers to, so the step stops at the earliest exit time inside it and the next
        // turn tests transitions at exactly that moment. With a looping state at 0.9, an exit
        // moment of 1.0, Speed 1 and 0.25 left, it stops at 1.0 and the state entered there gets
        // the other 0.15. A moment equal to from has been tried already.
        for (int ti : s.Transitions) {
            const AnimatorTransition& t = layer.Transitions[static_cast<std::size_t>(ti)];
            if (!t.ExitTime) continue;
            const double moment = ExitMoment(t, s);
            if (moment > from && moment < to) {
                to = moment;
                cut = true;
            }
        }
        const std::uint32_t entries0 = p.Entries;
        const double reached = FireEvents(l, from, to);
        // Has to precede any further use of layers_, since a rebind rebuilds it and leaves p
        // dangling. s stays valid because keep holds its controller.
        if (bindings_ != binding || !IsActiveAndEnabled()) return;
        LayerPlayback& after = layers_[l];
        if (after.Entries != entries0) {  // an event played a state: it starts at the event's moment
            remaining -= (reached - from) / s.Speed;
            if (!entered()) return;
            continue;
        }
        after.Time = to;
        after.AtStart = false;
        // An uncut step sets exactly zero, so rounding cannot leave a sliver of time. The loop
        // still goes round once more to try transitions at the new time.
        remaining = cut ? remaining - (to - from) / s.Speed : 0;
    }
}

// Any-state transitions come before the state's own, and within each list the first that holds
// wins, so list order is priority.
const AnimatorTransition* Animator::ReadyTransition(std::size_t l) const {
    const AnimatorLayer& layer = controller_->Layers[l];
    const LayerPlayback& p = layers_[l];
    for (int ti : layer.AnyStateTransitions) {
        const AnimatorTransition& t = layer.Transitions[static_cast<std::size_t>(ti)];
        // Skipping the current state keeps a condition that stays true from restarting that state
        // over and over.
        if (t.To != p.State && Holds(t)) return &t;
    }
    const AnimatorState& s = layer.States[static_cast<std::size_t>(p.State)];
    for (int ti : s.Transitions) {
        const AnimatorTransition& t = layer.Transitions[static_cast<std::size_t>(ti)];
        // The exit time is a lower bound: once it has passed, the transition can be taken at any
        // later time its conditions hold.
        if (t.ExitTime && p.Time < ExitMoment(t, s)) continue;
        if (Holds(t)) return &t;
    }
    return nullptr;
}

// All conditions must hold. An empty list holds at once, which lets a transition depend on its
// exit time alone. Triggers are only read here; AdvanceLayer clears them when the transition is
// taken.
bool Animator::Holds(const AnimatorTransition& transition) const {
    for (const TransitionCondition& c : transition.Conditions) {
        const Value& v = values_[static_cast<std::size_t>(c.Parameter)];
        const bool isFloat = controller_->Parameters[static_cast<std::size_t>(c.Parameter)].Type ==
                             AnimatorParameterType::Float;
        bool holds = false;
        switch (c.Mode) {
            case ConditionMode::If:
            case ConditionMode::Trigger:
                holds = v.Bool;
                break;
            case ConditionMode::IfNot:
                holds = !v.Bool;
                break;
            case ConditionMode::Greater:
                holds = isFloat ? v.Float > c.Threshold : v.Int > c.Threshold;
                break;
            case ConditionMode::Less:
                holds = isFloat ? v.Float < c.Threshold : v.Int < c.Threshold;
                break;
            case ConditionMode::Equals:
                // Whole numbers are compared, with the threshold cut toward zero: 2.7 counts as 2.
                holds = v.Int == static_cast<int>(c.Threshold);
                break;
            case ConditionMode::NotEqual:
                holds = v.Int != static_cast<int>(c.Threshold);
                break;
        }
        if (!holds) return false;
    }
    return true;
}

// Fires the events after from and up to and including to, plus those at from itself when the state
// has just been entered, so an event on the border of two steps fires once. Returns to, or the
// moment of the event whose operation changed the state, rebound the animator or disabled it.
double Animator::FireEvents(std::size_t l, double from, double to) {
    const LayerPlayback& p = layers_[l];
    const AnimatorState& s = controller_->Layers[l].States[static_cast<std::size_t>(p.State)];
    if (s.Events.empty()) return to;
    const bool atStart = p.AtStart;
    const std::uint32_t binding = bindings_;
    const std::uint32_t entries = p.Entries;
    // On a looping state the events of pass k sit at k * length + their time; an event at the very end of
    // one pass and one at the start of the next share a moment and fire in that order.
    const double length = s.Length;
    long firstPass = 0;
    long lastPass = 0;
    if (s.Looping) {
        // Starting a pass early covers a division that rounds up to the next whole pass; the range
        // test below drops what is past. With length 2, from 3.9 and to 4.1, passes 0 to 2 are
        // scanned, and an event at time 0 fires in pass 2 at moment 4.
        firstPass = std::max(0L, static_cast<long>(std::floor(from / length)) - 1);
        lastPass = static_cast<long>(std::floor(to / length));
    }
    for (long pass = firstPass; pass <= lastPass; ++pass) {
        for (const AnimationEvent& e : s.Events) {
            const double moment = static_cast<double>(pass) * length + e.Time;
            // Relies on Events being in ascending order of Time.
            if (moment > to) break;
            if (moment < from || (moment == from && !atStart)) continue;
            LayerPlayback& now = layers_[l];
            now.Time = moment;  // what the called operation reads
            // The loop tests the copy taken before it, so several events sharing the start moment
            // still all fire.
            now.AtStart = false;
            Dispatch(e, s);
            // Checked after each call because the remaining events belong to a state that may have
            // been left or replaced.
            if (bindings_ != binding || !IsActiveAndEnabled() || layers_[l].Entries != entries) return moment;
        }
    }
    return to;
}

// Calls the first behaviour on the animator's own object, in list order, whose class has the
// operation. An event without an Int passes 0.
void Animator::Dispatch(const AnimationEvent& event, const AnimatorState& state) {
    for (const std::unique_ptr<Behaviour>& b : Owner().Behaviours()) {
        const OperationInfo* op = b->Class().FindOperation(event.Function);
        if (!op) continue;
        Behaviour& target = *b;  // the operation may add behaviours to the object
        op->Call(target, event.Int.value_or(0));
        // Going on with the loop would use iterators that the call may have invalidated.
        return;
    }
    WarnOnce("event " + event.Function, Who() + ": no behaviour has the operation " + Quoted(event.Function) +
                                            " that an event of state " + Quoted(state.Name) + " calls");
}

// insert reports whether the key is new, so a problem met every frame is logged once per animator,
// even across rebinds. The word at the front of a key keeps a state and a parameter of the same
// name apart.
void Animator::WarnOnce(const std::string& key, const std::string& message) const {
    if (warned_.insert(key).second) Log().Warning(message);
}

std::string Animator::Who() const {
    return "Animator of '" + Owner().Path() + "'";
}

}  // namespace engine
