#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class AssetStore;
using Json = nlohmann::json;

enum class AnimatorParameterType : std::uint8_t { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string Name;
    AnimatorParameterType Type = AnimatorParameterType::Float;
    float DefaultFloat = 0;
    int DefaultInt = 0;
    bool DefaultBool = false;
};

// A key time of a state: the operation of that name is called on the animator's object when playback
// passes it.
struct AnimationEvent {
    float Time = 0;  // seconds into the state
    std::string Function;
    std::optional<int> Int;
};

struct AnimatorState {
    std::string Name;
    float Length = 1;  // seconds
    bool Looping = false;
    float Speed = 1;   // playback rate; 0 holds the state where it is
    std::string Clip;  // the skeletal clip of the animator's model that this state plays; empty: none
    std::vector<AnimationEvent> Events;  // sorted by time
    std::vector<int> Transitions;  // indices into the layer's transitions that leave this state, in order
};

enum class ConditionMode : std::uint8_t { If, IfNot, Greater, Less, Equals, NotEqual, Trigger };

struct TransitionCondition {
    int Parameter = 0;  // index into the controller's parameters
    ConditionMode Mode = ConditionMode::If;
    float Threshold = 0;  // Greater, Less; Equals and NotEqual compare it with an int parameter
};

// Taken when all its conditions hold; one with an exit time only once the state has played that fraction
// of its length (counted across loops, so 2.5 on a looping state means halfway through its third pass).
struct AnimatorTransition {
    int From = -1;  // -1: from any state of the layer but the target itself
    int To = 0;
    std::optional<float> ExitTime;
    float Duration = 0;  // seconds over which the pose blends from the old state's into the new one's
    std::vector<TransitionCondition> Conditions;
};

// One state machine. Layers of a controller run side by side on the same parameters, each in its own
// state, so that an action on one layer never cuts short the events of another.
struct AnimatorLayer {
    std::string Name;
    int DefaultState = 0;
    std::vector<AnimatorState> States;
    std::vector<AnimatorTransition> Transitions;
    std::vector<int> AnyStateTransitions;  // indices into Transitions, in file order
};

// The data an Animator runs: states with their lengths and events, parameters and transitions. Loaded once
// by name from content/animation/<name>.json and shared by every animator that names it.
//
// {"notes": "...", "parameters": [{"name": "Move", "type": "float", "default": 0},
//                                 {"name": "Landing", "type": "bool"}, {"name": "Jump", "type": "trigger"},
//                                 {"name": "Step", "type": "int"}],
//  "defaultState": "Idle",
//  "states": [{"name": "Idle", "length": 2, "looping": true, "speed": 1, "clip": "Idle",
//              "events": [{"time": 0.5, "function": "FootStep", "int": 1}]}],
//  "transitions": [{"from": "Idle", "to": "Run", "conditions": [{"float": "Move", "greater": 0.1}]},
//                  {"from": "Any State", "to": "Jump", "conditions": [{"trigger": "Jump"}]},
//                  {"from": "Land", "to": "Idle", "exitTime": 1, "duration": 0.25}]}
// A state's "clip" names a skeletal clip of the animator's model, sampled at the state's time (wrapped
// on a looping state); a transition's "duration" blends the pose from the old state into the new one
// over that many seconds (events are the new state's alone from the moment it is taken).
// Conditions: {"bool": P, "is": true|false}, {"float": P, "greater"|"less": x}, {"trigger": P},
// {"int": P, "equals"|"notEquals"|"greater"|"less": n}. Several layers: "layers": [{"name": "Base",
// "defaultState", "states", "transitions"}, ...] in place of the three top-level keys. State names are unique
// across layers. Unknown keys are errors; "notes" is allowed on the file, layers, states and transitions.
class AnimatorController {
public:
    std::string Name;
    std::vector<AnimatorParameter> Parameters;
    std::vector<AnimatorLayer> Layers;

    struct StateRef {
        int Layer = -1;
        int State = -1;
        explicit operator bool() const { return Layer >= 0; }
    };
    int FindParameter(std::string_view name) const;  // -1 when none
    StateRef FindState(std::string_view name) const;

    static std::shared_ptr<AnimatorController> LoadAsset(AssetStore& store, const std::string& name,
                                                         std::string& error);
    // Null, and every fault in `error` (one per line, each naming `file` and the entry), when malformed.
    static std::shared_ptr<AnimatorController> FromJson(const Json& json, const std::string& name,
                                                        const std::string& file, std::string& error);
};

}  // namespace engine
