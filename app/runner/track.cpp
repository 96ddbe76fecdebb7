#include "track.hpp"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

namespace runner {

bool ParseTrack(const std::string& text, std::vector<TrackEvent>& events, std::string& error) {
    using Json = nlohmann::json;
    const Json doc = Json::parse(text, nullptr, false, true);
    if (doc.is_discarded()) {
        error = "the track is not valid JSON";
        return false;
    }
    if (!doc.is_object() || !doc.contains("events") || !doc["events"].is_array()) {
        error = "a track is an object with an \"events\" array";
        return false;
    }
    events.clear();
    std::size_t index = 0;
    for (const Json& e : doc["events"]) {
        const std::string where = "event " + std::to_string(index++);
        if (!e.is_object() || !e.contains("at") || !e["at"].is_number() || e["at"].get<double>() < 0) {
            error = where + ": needs \"at\": seconds (0 or more)";
            return false;
        }
        static const std::set<std::string> known = {"at", "axis", "value", "until", "key", "hold",
                                                    "click", "inspect", "quit"};
        for (const auto& [key, value] : e.items()) {
            if (!known.count(key)) {
                error = where + ": unknown key \"" + key + "\"";
                return false;
            }
        }
        TrackEvent ev;
        ev.At = e["at"].get<double>();
        auto number = [&](const char* key, std::optional<double>& out) {
            if (!e.contains(key)) return true;
            if (!e[key].is_number()) {
                error = where + ": \"" + key + "\" must be a number";
                return false;
            }
            out = e[key].get<double>();
            return true;
        };
        if (e.contains("axis")) {
            if (!e["axis"].is_string() || !e.contains("value") || !e["value"].is_number()) {
                error = where + ": an axis event needs \"axis\": name and \"value\": number";
                return false;
            }
            ev.Type = TrackEvent::Kind::Axis;
            ev.Axis = e["axis"].get<std::string>();
            ev.Value = e["value"].get<float>();
            if (!number("until", ev.Until)) return false;
        } else if (e.contains("key")) {
            if (!e["key"].is_string() || !host::ParseKeyCode(e["key"].get<std::string>(), ev.Key)) {
                error = where + ": unknown key code " + e["key"].dump();
                return false;
            }
            ev.Type = TrackEvent::Kind::Key;
            if (!number("hold", ev.Hold)) return false;
        } else if (e.contains("click")) {
            if (!e["click"].is_string()) {
                error = where + ": \"click\" must be an object path";
                return false;
            }
            ev.Type = TrackEvent::Kind::Click;
            ev.Path = e["click"].get<std::string>();
        } else if (e.contains("inspect")) {
            const Json& p = e["inspect"];
            if (p.is_string()) ev.Paths.push_back(p.get<std::string>());
            else if (p.is_array() && std::all_of(p.begin(), p.end(), [](const Json& x) { return x.is_string(); })) {
                for (const Json& x : p) ev.Paths.push_back(x.get<std::string>());
            } else {
                error = where + ": \"inspect\" must be a path or a list of paths";
                return false;
            }
            ev.Type = TrackEvent::Kind::Inspect;
        } else if (e.contains("quit")) {
            ev.Type = TrackEvent::Kind::Quit;
        } else {
            error = where + ": says nothing to do (axis, key, click, inspect or quit)";
            return false;
        }
        events.push_back(std::move(ev));
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const TrackEvent& a, const TrackEvent& b) { return a.At < b.At; });
    return true;
}

}  // namespace runner
