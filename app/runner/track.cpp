#include "track.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

#include <nlohmann/json.hpp>

namespace runner {

namespace {

using Json = nlohmann::json;

constexpr std::array<std::string_view, 5> kActions = {"axis", "key", "click", "inspect", "quit"};
constexpr std::array<std::string_view, 4> kSticks = {"Horizontal", "Vertical", "RightStickHorizontal",
                                                     "RightStickVertical"};
constexpr std::array<std::string_view, 2> kMouse = {"Mouse X", "Mouse Y"};

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The action that a field other than "at" belongs to, or empty for an action itself.
std::string_view OwnerOf(std::string_view field) {
    if (field == "value" || field == "until") return "axis";
    if (field == "hold") return "key";
    return {};
}

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Reads one event; false with `error` naming the field at fault.
class EventReader {
public:
    EventReader(const Json& e, std::size_t index, std::string& error)
        : e_(e), where_("event " + std::to_string(index)), error_(error) {}

    bool Read(TrackEvent& ev) {
        if (!e_.is_object()) return Fail(": must be an object with \"at\" and one action");
        std::string_view action;
        for (const auto& [key, value] : e_.items()) {
            if (key == "at" || !OwnerOf(key).empty()) continue;
            if (!OneOf(kActions, key)) return Fail(": unknown key \"" + key + "\"");
            if (!action.empty()) {
                return Fail(": has two actions, \"" + std::string(action) + "\" and \"" + key +
                            "\"; give each its own event");
            }
            action = *std::find(kActions.begin(), kActions.end(), key);
        }
        if (action.empty()) return Fail(" says nothing to do (axis, key, click, inspect or quit)");
        for (const auto& [key, value] : e_.items()) {
            const std::string_view owner = OwnerOf(key);
            if (!owner.empty() && owner != action) {
                return Fail(": \"" + key + "\" belongs to " + (owner == "axis" ? "an axis" : "a key") +
                            " event, not to \"" + std::string(action) + "\"");
            }
        }
        if (!e_.contains("at")) return Fail(": needs \"at\": seconds (0 or more)");
        if (!Seconds("at", 0, ev.At)) return false;

        if (action == "axis") return Axis(ev);
        if (action == "key") return Key(ev);
        if (action == "click") {
            ev.Type = TrackEvent::Kind::Click;
            return Path(e_["click"], "click", ev.Path);
        }
        if (action == "inspect") return Inspect(ev);
        if (e_["quit"] != true) return Fail(": \"quit\" must be true (leave the event out to go on)");
        ev.Type = TrackEvent::Kind::Quit;
        return true;
    }

private:
    bool Fail(const std::string& text) {
        error_ = where_ + text;
        return false;
    }

    // A time in seconds, from `min` to a day.
    bool Seconds(const char* key, double min, double& out) {
        const Json& v = e_[key];
        if (!v.is_number()) return Fail(": \"" + std::string(key) + "\" must be a number of seconds");
        out = v.get<double>();
        if (!(out >= min && out <= kMaxTrackSeconds)) {
            return Fail(": \"" + std::string(key) + "\" is " + v.dump() + ", outside " + Number(min) +
                        " to " + Number(kMaxTrackSeconds) + " seconds");
        }
        return true;
    }

    bool Axis(TrackEvent& ev) {
        ev.Type = TrackEvent::Kind::Axis;
        const Json& name = e_["axis"];
        const bool stick = name.is_string() && OneOf(kSticks, name.get<std::string>());
        if (!stick && !(name.is_string() && OneOf(kMouse, name.get<std::string>()))) {
            return Fail(
                ": unknown axis " + name.dump() +
                " (Horizontal, Vertical, RightStickHorizontal, RightStickVertical, Mouse X, Mouse Y)");
        }
        ev.Axis = name.get<std::string>();
        if (!e_.contains("value") || !e_["value"].is_number()) return Fail(": \"value\" must be a number");
        const double value = e_["value"].get<double>();
        const double limit = stick ? 1 : kMaxMouseAxis;
        if (!(std::fabs(value) <= limit)) {
            return Fail(": \"value\" is " + e_["value"].dump() + ", outside -" + Number(limit) + " to " +
                        Number(limit) + " for " + ev.Axis);
        }
        ev.Value = static_cast<float>(value);
        if (e_.contains("until")) {
            double until = 0;
            if (!Seconds("until", ev.At, until)) return false;
            ev.Until = until;
        }
        return true;
    }

    bool Key(TrackEvent& ev) {
        ev.Type = TrackEvent::Kind::Key;
        const Json& name = e_["key"];
        if (!name.is_string() || !host::ParseKeyCode(name.get<std::string>(), ev.Key)) {
            return Fail(": unknown key code " + name.dump() + " (Space, N, F, E, L, V, B, Escape)");
        }
        if (e_.contains("hold")) {
            double hold = 0;
            if (!Seconds("hold", 0, hold)) return false;
            ev.Hold = hold;
        }
        return true;
    }

    bool Path(const Json& p, const char* key, std::string& out) {
        if (!p.is_string() || p.get_ref<const std::string&>().empty()) {
            return Fail(": \"" + std::string(key) + "\" must be an object path such as \"Canvas/Pause\"");
        }
        out = p.get<std::string>();
        return true;
    }

    bool Inspect(TrackEvent& ev) {
        ev.Type = TrackEvent::Kind::Inspect;
        const Json& p = e_["inspect"];
        if (p.is_array()) {
            if (p.empty()) return Fail(": \"inspect\" lists no object");
            for (const Json& x : p) {
                if (!Path(x, "inspect", ev.Paths.emplace_back())) return false;
            }
            return true;
        }
        return Path(p, "inspect", ev.Paths.emplace_back());
    }

    const Json& e_;
    std::string where_;
    std::string& error_;
};

}  // namespace

bool ParseTrack(const std::string& text, std::vector<TrackEvent>& events, std::string& error) {
    const Json doc = Json::parse(text, nullptr, false, true);
    if (doc.is_discarded()) {
        error = "the track is not valid JSON";
        return false;
    }
    if (!doc.is_object() || !doc.contains("events") || !doc["events"].is_array()) {
        error = "a track is an object with an \"events\" array";
        return false;
    }
    for (const auto& [key, value] : doc.items()) {
        if (key != "events") {
            error = "unknown key \"" + key + "\" (a track holds only \"events\")";
            return false;
        }
    }
    events.clear();
    std::size_t index = 0;
    for (const Json& e : doc["events"]) {
        TrackEvent ev;
        if (!EventReader(e, index++, error).Read(ev)) {
            events.clear();
            return false;
        }
        events.push_back(std::move(ev));
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const TrackEvent& a, const TrackEvent& b) { return a.At < b.At; });
    return true;
}

}  // namespace runner
