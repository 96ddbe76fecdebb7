/*
 * Turns a JSON description into an AnimatorController whose names are resolved to indexes, and
 * refuses it as a whole if anything in it is wrong. LoadAsset reads the file and passes the parsed
 * JSON to FromJson, which lets a Reader fill a new controller and hands it out only if the Reader
 * gathered no errors. The Reader works in a fixed order, parameters first, then states, then
 * transitions, because a condition refers to a parameter and a transition to states that must
 * already be stored. A fault is noted and reading goes on where it can, so one load can report
 * several. The two lookups at the end search by name and also serve the Reader's checks for
 * duplicates.
 */
#include "engine/animation/animator_controller.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "engine/assets.hpp"

namespace engine {

namespace {

// The "from" of a transition that may leave whatever state its layer is in. ReadStates reports a
// state of this name, since a transition could not tell the two apart.
constexpr std::string_view kAnyState = "Any State";

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// These words are both the spelling that a parameter's "type" must have in the file and the
// wording of error messages, so changing one changes the file format.
const char* TypeName(AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Float:
            return "float";
        case AnimatorParameterType::Int:
            return "int";
        case AnimatorParameterType::Bool:
            return "bool";
        case AnimatorParameterType::Trigger:
            return "trigger";
    }
    // Reached only by a value outside the enum; the switch returns for each named type.
    return "?";
}

// ReadParameters finds a type by comparing the file's word with TypeName of each entry here, so a
// new type has to be added to both to be readable.
constexpr AnimatorParameterType kTypes[] = {AnimatorParameterType::Float, AnimatorParameterType::Int,
                                            AnimatorParameterType::Bool, AnimatorParameterType::Trigger};

// Used for the message about a wrong default. A trigger does not get this far, because ReadDefault
// returns for it earlier, so the last case stands for bool.
const char* Article(AnimatorParameterType type) {
    return type == AnimatorParameterType::Int     ? "an int"
           : type == AnimatorParameterType::Float ? "a float"
                                                  : "a bool";
}

// What a value of that type is written as.
const char* ValueText(AnimatorParameterType type) {
    // The default case means bool: both callers deal with triggers before they ask for this text.
    switch (type) {
        case AnimatorParameterType::Float:
            return "a number";
        case AnimatorParameterType::Int:
            return "an integer";
        default:
            return "true or false";
    }
}

// Reads a controller file, collecting every fault with the entry it was found in.
class Reader {
public:
    // Keeps a reference to the controller, which must outlive the reader. The file name is used
    // only as the prefix of messages.
    Reader(AnimatorController& out, std::string file) : out_(out), file_(std::move(file)) {}

    // Accepts two shapes: a file with "layers", or a flat one whose states and transitions sit at
    // the top and become a single layer. Check Errors() afterwards, as the controller may be
    // partly filled when something failed.
    void Read(const Json& root) {
        if (!root.is_object()) {
            Fail("", "expected an object with \"parameters\" and \"states\"");
            return;
        }
        // The mere presence of "layers" picks the shape, whatever its value, so "states" or
        // "defaultState" beside it at the top level is reported as an unknown key.
        const bool layered = root.contains("layers");
        if (layered) {
            CheckKeys(root, "", {"notes", "parameters", "layers"});
        } else {
            CheckKeys(root, "", {"notes", "parameters", "defaultState", "states", "transitions"});
        }
        // Has to come before the transitions, whose conditions store the index of a parameter
        // found by name.
        ReadParameters(root);
        if (!layered) {
            out_.Layers.emplace_back();
            // The flat form gives its layer no name, so it gets this one, which then shows up in
            // messages about its transitions. The empty prefix keeps their paths short, such as
            // states[0].
            out_.Layers.back().Name = "Base";
            ReadStates(root, out_.Layers.back(), "");
        } else if (const Json& layers = root["layers"]; !layers.is_array() || layers.empty()) {
            Fail("layers", "expected a non-empty array of layers");
        } else {
            for (std::size_t i = 0; i < layers.size(); ++i) {
                const std::string entry = "layers[" + std::to_string(i) + "]";
                const Json& l = layers[i];
                if (!l.is_object()) {
                    Fail(entry, "expected an object");
                    continue;
                }
                out_.Layers.emplace_back();
                // The reference stays good while this layer is read, because ReadStates adds
                // states but no layers. Another emplace_back could move the layers, so it is
                // fetched anew for each entry.
                AnimatorLayer& layer = out_.Layers.back();
                layer.Name = RequiredName(l, entry);
                CheckKeys(l, entry + Named(layer.Name),
                          {"name", "notes", "defaultState", "states", "transitions"});
                ReadStates(l, layer, entry + Named(layer.Name) + ".");
            }
        }
        // Transitions may name any state of their layer, so they come once every state is known.
        if (!layered) {
            ReadTransitions(root, out_.Layers.back(), "");
        } else if (root["layers"].is_array()) {
            for (std::size_t i = 0; i < root["layers"].size() && i < out_.Layers.size(); ++i) {
                AnimatorLayer& layer = out_.Layers[i];
                ReadTransitions(root["layers"][i], layer,
                                "layers[" + std::to_string(i) + "]" + Named(layer.Name) + ".");
            }
        }
    }

    // One line per fault, without a trailing line break; empty means that the whole file was
    // accepted.
    const std::string& Errors() const { return errors_; }

private:
    // Adds the name to an entry's path once it is known, so that a message reads states[2]
    // ("Walk"). A missing name adds nothing.
    static std::string Named(std::string_view name) { return name.empty() ? "" : " (" + Quoted(name) + ")"; }

    // Records the fault and returns normally, so the caller decides whether to skip the entry or
    // read on. An empty entry stands for the file as a whole and leaves out the path.
    void Fail(const std::string& entry, const std::string& message) {
        if (!errors_.empty()) errors_ += "\n";
        errors_ += file_ + ": " + (entry.empty() ? "" : entry + ": ") + message;
    }

    // Reports keys outside the known list, so that a misspelt optional key is not silently
    // ignored. The callers have made sure that the value is an object. "notes" is on several of
    // the lists but is not read anywhere here: it is free text for whoever edits the file.
    void CheckKeys(const Json& object, const std::string& entry,
                   std::initializer_list<std::string_view> known) {
        for (const auto& [key, value] : object.items()) {
            if (std::find(known.begin(), known.end(), key) == known.end()) {
                Fail(entry, "unknown key " + Quoted(key));
            }
        }
    }

    // Returns an empty string after reporting a missing, empty or non-text name. Callers carry on
    // with it to find further faults in the same entry, and skip the duplicate check for it.
    std::string RequiredName(const Json& object, const std::string& entry) {
        if (!object.contains("name") || !object["name"].is_string() ||
            object["name"].get<std::string>().empty()) {
            Fail(entry, "needs a \"name\" (a non-empty string)");
            return "";
        }
        return object["name"].get<std::string>();
    }

    // Reads `object[key]` into `out`, which stays as it is when the key is absent; false when not a number.
    bool Number(const Json& object, const char* key, const std::string& entry, float& out) {
        // An absent key counts as success, which suits optional values. For a required one the
        // caller has to test contains() first, as is done for "length" and "time".
        if (!object.contains(key)) return true;
        if (!object[key].is_number()) {
            Fail(entry, Quoted(key) + " must be a number");
            return false;
        }
        out = object[key].get<float>();
        return true;
    }

    // Goes by value and not by notation: 3 and 3.0 pass, 2.5 does not. The limit on the magnitude,
    // 2147483647, is what makes the callers' casts to int well defined.
    static bool IsInteger(const Json& v) {
        if (!v.is_number()) return false;
        const double d = v.get<double>();
        return std::floor(d) == d && std::abs(d) <= 2147483647.0;
    }

    // Stores the parameters in file order; their positions become the indexes that conditions
    // hold. The key may be absent, which leaves the controller without parameters.
    void ReadParameters(const Json& root) {
        if (!root.contains("parameters")) return;
        const Json& params = root["parameters"];
        if (!params.is_array()) {
            Fail("parameters", "expected an array");
            return;
        }
        for (std::size_t i = 0; i < params.size(); ++i) {
            std::string entry = "parameters[" + std::to_string(i) + "]";
            const Json& p = params[i];
            if (!p.is_object()) {
                Fail(entry, "expected an object");
                continue;
            }
            AnimatorParameter param;
            param.Name = RequiredName(p, entry);
            entry += Named(param.Name);
            CheckKeys(p, entry, {"name", "type", "default"});
            const std::string type =
                p.contains("type") && p["type"].is_string() ? p["type"].get<std::string>() : "";
            const AnimatorParameterType* parsed = nullptr;
            for (const AnimatorParameterType& t : kTypes) {
                // A missing or non-text type was read as an empty string, which matches none of
                // the names and so ends in the same error as an unknown word.
                if (type == TypeName(t)) parsed = &t;
            }
            if (!parsed) {
                Fail(entry, "\"type\" must be one of \"float\", \"int\", \"bool\", \"trigger\"");
                // The parameter is dropped, so a condition that uses it will be reported too, as
                // naming no parameter.
                continue;
            }
            param.Type = *parsed;
            if (p.contains("default")) ReadDefault(p["default"], param, entry);
            // Looks among the parameters stored so far, so it is the later of two equal names that
            // gets reported. Nameless ones are left out, since they already have an error of their
            // own.
            if (!param.Name.empty() && out_.FindParameter(param.Name) >= 0) {
                Fail(entry, "a second parameter named " + Quoted(param.Name));
                continue;
            }
            out_.Parameters.push_back(std::move(param));
        }
    }

    // Leaves the parameter's own default in place when the value has the wrong type. An int is
    // checked with IsInteger before the cast, so 2.0 is taken as 2 and 2.5 is an error.
    void ReadDefault(const Json& d, AnimatorParameter& param, const std::string& entry) {
        bool ok = false;
        switch (param.Type) {
            case AnimatorParameterType::Float:
                ok = d.is_number();
                if (ok) param.DefaultFloat = d.get<float>();
                break;
            case AnimatorParameterType::Int:
                ok = IsInteger(d);
                if (ok) param.DefaultInt = static_cast<int>(d.get<double>());
                break;
            case AnimatorParameterType::Bool:
                ok = d.is_boolean();
                if (ok) param.DefaultBool = d.get<bool>();
                break;
            case AnimatorParameterType::Trigger:
                Fail(entry, "a trigger has no default");
                // Returns at once, as falling through with ok still false would add a second
                // message for the same fault.
                return;
        }
        if (!ok) {
            Fail(entry,
                 "the default of " + std::string(Article(param.Type)) + " must be " + ValueText(param.Type));
        }
    }

    // Fills the layer's states and its default state. The prefix is the path of the layer within
    // the file, ending in a dot, or empty for a flat file, and goes in front of each path in the
    // messages.
    void ReadStates(const Json& source, AnimatorLayer& layer, const std::string& prefix) {
        const Json* states = source.contains("states") ? &source["states"] : nullptr;
        if (!states || !states->is_array() || states->empty()) {
            Fail(prefix + "states", "expected a non-empty array of states");
            return;
        }
        for (std::size_t i = 0; i < states->size(); ++i) {
            std::string entry = prefix + "states[" + std::to_string(i) + "]";
            const Json& s = (*states)[i];
            if (!s.is_object()) {
                Fail(entry, "expected an object");
                continue;
            }
            AnimatorState state;
            state.Name = RequiredName(s, entry);
            entry += Named(state.Name);
            CheckKeys(s, entry, {"name", "notes", "length", "looping", "speed", "events", "clip"});
            if (s.contains("clip")) {
                if (s["clip"].is_string() && !s["clip"].get<std::string>().empty()) {
                    state.Clip = s["clip"].get<std::string>();
                } else {
                    Fail(entry, "\"clip\" must name a clip of the animator's model");
                }
            }
            if (state.Name == kAnyState) Fail(entry, Quoted(kAnyState) + " is reserved for transitions");
            // Searches all layers read so far, this one included, so a state name is unique in the
            // whole controller. Animator::Play depends on that: it is given a state's name without
            // a layer.
            if (!state.Name.empty() && out_.FindState(state.Name)) {
                Fail(entry, "a second state named " + Quoted(state.Name));
            }
            if (!s.contains("length")) {
                Fail(entry, "needs a \"length\" in seconds");
            } else if (Number(s, "length", entry, state.Length) && !(state.Length > 0)) {
                Fail(entry, "\"length\" must be above 0");
            }
            if (s.contains("looping")) {
                if (s["looping"].is_boolean()) {
                    state.Looping = s["looping"].get<bool>();
                } else {
                    Fail(entry, "\"looping\" must be true or false");
                }
            }
            // Zero is allowed. When the key is absent, this tests the state's built-in speed.
            if (Number(s, "speed", entry, state.Speed) && state.Speed < 0) {
                Fail(entry, "\"speed\" must not be negative");
            }
            // Comes after "length" because the time of each event is checked against it.
            if (s.contains("events")) ReadEvents(s["events"], state, entry);
            // A state with faults is stored all the same. The load fails anyway, and transitions
            // that name the state then cause no misleading follow-up errors.
            layer.States.push_back(std::move(state));
        }
        if (!source.contains("defaultState") || !source["defaultState"].is_string()) {
            Fail(prefix + "defaultState",
                 "needs the name of a state of " + std::string(prefix.empty() ? "the file" : "the layer"));
            return;
        }
        const std::string name = source["defaultState"].get<std::string>();
        // Only this layer is searched, so naming a state of another layer is an error. The index
        // is kept instead of the name.
        const int index = IndexOf(layer, name);
        if (index < 0) {
            Fail(prefix + "defaultState", "no state named " + Quoted(name));
        } else {
            layer.DefaultState = index;
        }
    }

    // Reads the events of one state and leaves them sorted by time. Times are in seconds from the
    // state's start, and both ends count as inside: with a length of 2, both 0 and 2 are valid.
    void ReadEvents(const Json& events, AnimatorState& state, const std::string& owner) {
        if (!events.is_array()) {
            Fail(owner + ".events", "expected an array");
            return;
        }
        for (std::size_t i = 0; i < events.size(); ++i) {
            const std::string entry = owner + ".events[" + std::to_string(i) + "]";
            const Json& e = events[i];
            if (!e.is_object()) {
                Fail(entry, "expected an object");
                continue;
            }
            CheckKeys(e, entry, {"time", "function", "int"});
            AnimationEvent event;
            if (!e.contains("time")) {
                Fail(entry, "needs a \"time\" in seconds");
            } else if (Number(e, "time", entry, event.Time) &&
                       (event.Time < 0 || event.Time > state.Length)) {
                Fail(entry, "\"time\" must be within the state's length (0 to " + Text(state.Length) + ")");
            }
            if (!e.contains("function") || !e["function"].is_string() ||
                e["function"].get<std::string>().empty()) {
                Fail(entry, "needs a \"function\" (the name of an operation)");
            } else {
                event.Function = e["function"].get<std::string>();
            }
            if (e.contains("int")) {
                if (IsInteger(e["int"])) {
                    event.Int = static_cast<int>(e["int"].get<double>());
                } else {
                    Fail(entry, "\"int\" must be an integer");
                }
            }
            state.Events.push_back(std::move(event));
        }
        // The file may list events in any order. The stable sort keeps file order among equal
        // times: events at 0.5, 0.2 and 0.5 become 0.2, then the first 0.5, then the second.
        std::stable_sort(state.Events.begin(), state.Events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.Time < b.Time; });
    }

    // Shortens the fixed six decimals of std::to_string for messages: 1.500000 becomes 1.5, and
    // 2.000000 becomes "2." and then 2. The decimal point stops the trimming, so 10 keeps its
    // zero.
    static std::string Text(float value) {
        std::string s = std::to_string(value);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }

    static int IndexOf(const AnimatorLayer& layer, std::string_view name) {
        for (std::size_t i = 0; i < layer.States.size(); ++i) {
            if (layer.States[i].Name == name) return static_cast<int>(i);
        }
        return -1;
    }

    // Resolves "from" and "to" to state indexes within the layer and keeps only transitions
    // without faults. Checks go on after the first fault, with ok remembering it, so one
    // transition can yield several messages.
    void ReadTransitions(const Json& source, AnimatorLayer& layer, const std::string& prefix) {
        if (!source.contains("transitions")) return;
        const Json& list = source["transitions"];
        if (!list.is_array()) {
            Fail(prefix + "transitions", "expected an array");
            return;
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            std::string entry = prefix + "transitions[" + std::to_string(i) + "]";
            const Json& t = list[i];
            if (!t.is_object()) {
                Fail(entry, "expected an object");
                continue;
            }
            const std::string from =
                t.contains("from") && t["from"].is_string() ? t["from"].get<std::string>() : "";
            const std::string to = t.contains("to") && t["to"].is_string() ? t["to"].get<std::string>() : "";
            // A transition has no name, so its two ends identify it in messages, with a question
            // mark for an end that is missing or not text.
            entry += " (" + (from.empty() ? "?" : from) + " -> " + (to.empty() ? "?" : to) + ")";
            CheckKeys(t, entry, {"from", "to", "notes", "conditions", "exitTime", "duration"});
            bool ok = true;
            AnimatorTransition transition;
            // For Any State, From keeps its initial value, which the code below expects to be
            // negative: that is how such a transition is told from one that leaves a particular
            // state.
            if (from != kAnyState) {
                transition.From = IndexOf(layer, from);
                if (transition.From < 0) {
                    Fail(entry,
                         "\"from\" must name a state of " + LayerText(layer) + " or be " + Quoted(kAnyState));
                    ok = false;
                }
            }
            transition.To = IndexOf(layer, to);
            if (transition.To < 0) {
                Fail(entry, "\"to\" must name a state of " + LayerText(layer));
                ok = false;
            }
            if (t.contains("exitTime")) {
                float exit = 0;
                if (Number(t, "exitTime", entry, exit)) {
                    transition.ExitTime = exit;
                    if (exit < 0) {
                        Fail(entry, "\"exitTime\" must not be negative");
                        ok = false;
                    } else if (transition.From < 0 && from == kAnyState) {
                        Fail(entry, "a transition from " + Quoted(kAnyState) + " cannot have an exit time");
                        ok = false;
                    } else if (transition.From >= 0 &&
                               !layer.States[static_cast<std::size_t>(transition.From)].Looping && exit > 1) {
                        Fail(entry, "\"exitTime\" above 1 is never reached on a state that does not loop");
                        ok = false;
                    }
                } else {
                    ok = false;
                }
            }
            if (t.contains("duration") && Number(t, "duration", entry, transition.Duration) &&
                !(transition.Duration >= 0)) {
                Fail(entry, "\"duration\" must not be negative");
                ok = false;
            }
            // ReadConditions stands on the left of && so that it runs, and reports its faults,
            // even when ok is already false.
            if (t.contains("conditions")) ok = ReadConditions(t["conditions"], transition, entry) && ok;
            // Such a transition would have nothing to decide when it is taken. Testing ok first
            // avoids this message when the conditions are empty merely because they failed to
            // read.
            if (ok && transition.Conditions.empty() && !transition.ExitTime) {
                Fail(entry, "needs conditions or an exit time");
                ok = false;
            }
            if (!ok) continue;
            // The index is taken before the push, so it is the place the transition is about to
            // get. Each origin list thus runs in file order, which is the order in which the
            // animator tries transitions.
            const int index = static_cast<int>(layer.Transitions.size());
            std::vector<int>& origin =
                transition.From < 0 ? layer.AnyStateTransitions
                                    : layer.States[static_cast<std::size_t>(transition.From)].Transitions;
            origin.push_back(index);
            layer.Transitions.push_back(std::move(transition));
        }
    }

    static std::string LayerText(const AnimatorLayer& layer) { return "the layer " + Quoted(layer.Name); }

    // Returns false if any condition is faulty, but reads the rest first so that their errors are
    // reported too.
    bool ReadConditions(const Json& list, AnimatorTransition& transition, const std::string& owner) {
        if (!list.is_array()) {
            Fail(owner + ".conditions", "expected an array");
            return false;
        }
        bool ok = true;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string entry = owner + ".conditions[" + std::to_string(i) + "]";
            TransitionCondition condition;
            if (!ReadCondition(list[i], condition, entry)) {
                ok = false;
                continue;
            }
            transition.Conditions.push_back(condition);
        }
        return ok;
    }

    // Reads one condition in three steps: the key that names a type picks the kind, its text picks
    // the parameter, and the remaining key picks the comparison. For example, {"float": "Speed",
    // "greater": 0.5} gives the index of Speed, Greater and a threshold of 0.5.
    bool ReadCondition(const Json& c, TransitionCondition& out, const std::string& entry) {
        static constexpr const char* kShapes =
            "expected {\"bool\": P, \"is\": true|false}, {\"float\": P, \"greater\"|\"less\": x}, "
            "{\"trigger\": P} or {\"int\": P, \"equals\"|\"notEquals\"|\"greater\"|\"less\": n}";
        struct Kind {
            const char* Key;
            AnimatorParameterType Type;
            std::vector<std::pair<std::string, ConditionMode>> Modes;  // the comparison keys of that type
        };
        // Built once, on first use. The mode listed for "is" is provisional: the value true or
        // false decides between If and IfNot further down.
        static const Kind kKinds[] = {
            {"bool", AnimatorParameterType::Bool, {{"is", ConditionMode::If}}},
            {"float",
             AnimatorParameterType::Float,
             {{"greater", ConditionMode::Greater}, {"less", ConditionMode::Less}}},
            {"int",
             AnimatorParameterType::Int,
             {{"equals", ConditionMode::Equals},
              {"notEquals", ConditionMode::NotEqual},
              {"greater", ConditionMode::Greater},
              {"less", ConditionMode::Less}}},
            {"trigger", AnimatorParameterType::Trigger, {}},
        };
        const Kind* kind = nullptr;
        int kinds = 0;
        for (const Kind& k : kKinds) {
            if (!c.is_object() || !c.contains(k.Key)) continue;
            kind = &k;
            ++kinds;
        }
        // The count is tested first because kind is still null when no type key was found,
        // including when the condition is not an object. Two type keys in one condition are
        // refused as well.
        if (kinds != 1 || !c[kind->Key].is_string()) {
            Fail(entry, kShapes);
            return false;
        }
        const std::string name = c[kind->Key].get<std::string>();
        out.Parameter = out_.FindParameter(name);
        if (out.Parameter < 0) {
            Fail(entry, "no parameter named " + Quoted(name));
            return false;
        }
        const AnimatorParameterType declared = out_.Parameters[static_cast<std::size_t>(out.Parameter)].Type;
        // The key must agree with the declaration: {"int": P} on a float parameter is an error,
        // not a conversion.
        if (declared != kind->Type) {
            Fail(entry, Quoted(name) + " is a " + TypeName(declared) + ", not a " + TypeName(kind->Type));
            return false;
        }
        if (kind->Type == AnimatorParameterType::Trigger) {
            out.Mode = ConditionMode::Trigger;
            // The size check stands in for CheckKeys here: a trigger is either set or not, so
            // there is nothing to compare it with.
            if (c.size() == 1) return true;
            Fail(entry, "a trigger condition is {\"trigger\": " + Quoted(name) + "} alone");
            return false;
        }
        const std::pair<std::string, ConditionMode>* mode = nullptr;
        std::string expected;
        for (const auto& m : kind->Modes) {
            expected += (expected.empty() ? "" : " or ") + Quoted(m.first);
            if (c.contains(m.first)) mode = &m;
        }
        // Exactly two keys, the type and one comparison. With both "greater" and "less" there are
        // three, so a range takes two conditions; with an unknown second key, mode stays null.
        if (!mode || c.size() != 2) {
            Fail(entry,
                 "a " + std::string(TypeName(kind->Type)) + " condition needs exactly one of " + expected);
            return false;
        }
        const Json& value = c[mode->first];
        out.Mode = mode->second;
        // A value of the right type returns from inside the switch; each break means a wrong type
        // and leads to the shared message below.
        switch (kind->Type) {
            case AnimatorParameterType::Bool:
                if (!value.is_boolean()) break;
                out.Mode = value.get<bool>() ? ConditionMode::If : ConditionMode::IfNot;
                return true;
            case AnimatorParameterType::Int:
                if (!IsInteger(value)) break;
                out.Threshold = value.get<float>();
                return true;
            default:
                if (!value.is_number()) break;
                out.Threshold = value.get<float>();
                return true;
        }
        Fail(entry, Quoted(mode->first) + " must be " + ValueText(kind->Type));
        return false;
    }

    // Filled while reading, so lookups on it see what was accepted so far. The duplicate checks
    // and the conditions rely on this.
    AnimatorController& out_;
    std::string file_;
    std::string errors_;
};

}  // namespace

// Returns the first match, or -1 when there is none. Conditions store this index, so the
// parameters must not be reordered once transitions have been read.
int AnimatorController::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < Parameters.size(); ++i) {
        if (Parameters[i].Name == name) return static_cast<int>(i);
    }
    return -1;
}

// Searches the layers in order and returns both the layer and the state within it. Without a match
// it returns a default StateRef, which tests as false in the Reader's duplicate check.
AnimatorController::StateRef AnimatorController::FindState(std::string_view name) const {
    for (std::size_t l = 0; l < Layers.size(); ++l) {
        const std::vector<AnimatorState>& states = Layers[l].States;
        for (std::size_t s = 0; s < states.size(); ++s) {
            if (states[s].Name == name) return {static_cast<int>(l), static_cast<int>(s)};
        }
    }
    return {};
}

// The name comes from the caller, not from the JSON, and the file is used only in messages. On
// failure the result is null and error holds the collected lines; on success error is left
// untouched.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const Json& json, const std::string& name,
                                                                 const std::string& file,
                                                                 std::string& error) {
    auto controller = std::make_shared<AnimatorController>();
    controller->Name = name;
    Reader reader(*controller, file);
    reader.Read(json);
    if (!reader.Errors().empty()) {
        error = reader.Errors();
        return nullptr;
    }
    return controller;
}

std::shared_ptr<AnimatorController> AnimatorController::LoadAsset(AssetStore& store, const std::string& name,
                                                                  std::string& error) {
    const auto file = store.ContentDir() / "animation" / (name + ".json");
    Json json;
    if (!ReadJsonFile(file, json, error)) {
        // A file that cannot be read or parsed is reported with the asset's name in front. Faults
        // in the content come from FromJson and carry the file's path instead.
        error = "animator controller " + Quoted(name) + ": " + error;
        return nullptr;
    }
    return FromJson(json, name, file.string(), error);
}

}  // namespace engine
