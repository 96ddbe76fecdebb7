/*
 * Turns the JSON text of a track into a time-ordered list of TrackEvent values, checking each
 * event strictly, and carries out ad events on the simulated ad networks. ParseTrack checks the
 * outline of the document and hands each element to an EventReader, which finds the one action,
 * refuses fields that belong to another action and fills in the parts of the TrackEvent that
 * action uses. ParseTrackEvent runs the same reader on a single event. A failing check leaves its
 * reason in the error string and returns false straight up through the callers, so one bad event
 * rejects the whole track. ApplyAdEvent relies on the reader's checks instead of repeating them.
 */
#include "track.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/common/simulated_ads.hpp"

namespace runner {

namespace {

using Json = nlohmann::json;

// Kept apart from kMouse because Axis gives the two groups different limits: a stick's value stays
// within -1 to 1, a mouse axis goes up to kMaxMouseAxis.
constexpr std::array<std::string_view, 4> kSticks = {"Horizontal", "Vertical", "RightStickHorizontal",
                                                     "RightStickVertical"};
constexpr std::array<std::string_view, 2> kMouse = {"Mouse X", "Mouse Y"};
constexpr std::array<std::string_view, 3> kPointerActions = {"press", "drag", "release"};

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The fields that go with an action, besides "at"; each says which events it belongs to.
struct ActionField {
    std::string_view Name;
    std::string_view Owner;  // an action, or "pointer" for the three pointer actions
    std::string_view OwnerText;
};
// A field missing from this table is refused as an unknown key. FieldOf is asked before the action
// list, so a field must not share its name with an action: that action would be skipped as a mere
// field.
constexpr ActionField kFields[] = {
    {"value", "axis", "an axis"},
    {"until", "axis", "an axis"},
    {"hold", "key", "a key"},
    {"operation", "call", "a call"},
    {"argument", "call", "a call"},
    {"pointer", "pointer", "a pointer (press, drag, release)"},
    {"canvas", "pointer", "a pointer (press, drag, release)"},
    {"over", "drag", "a drag"},
    {"fill", "ad-fill", "an ad-fill"},
    {"seconds", "ad-load-seconds", "an ad-load-seconds"},
    {"viewer", "ad-viewer", "an ad-viewer"},
    {"on", "ad-fail", "an ad-fail"},
    {"error", "ad-fail", "an ad-fail"},
    {"message", "ad-fail", "an ad-fail"},
};

const ActionField* FieldOf(std::string_view name) {
    for (const ActionField& f : kFields) {
        if (f.Name == name) return &f;
    }
    return nullptr;
}

// "pointer" as an owner stands for press, drag and release together, so "canvas" fits a release,
// while "over", owned by "drag" alone, is refused on a press.
bool Owns(std::string_view action, const ActionField& field) {
    return field.Owner == action || (field.Owner == "pointer" && OneOf(kPointerActions, action));
}

// %g keeps six significant digits and drops trailing zeros: 0.50 gives "0.5" and 1000000 gives
// "1e+06". The text is for messages and transcript lines, not for reading the exact value back.
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Reads one event; false with `error` naming the field at fault.
class EventReader {
public:
    // Keeps references to the event and the error string, so both must outlive the reader. The
    // index counts from 0 and becomes the "event 3" that starts each message.
    EventReader(const Json& e, std::size_t index, std::string& error)
        : e_(e), where_("event " + std::to_string(index)), error_(error) {}

    // Expects a freshly made `ev`: fields the event leaves out are not reset, and inspect appends
    // to Paths. On failure `ev` may be partly filled and should be dropped.
    bool Read(TrackEvent& ev) {
        if (!e_.is_object()) return Fail(": must be an object with \"at\" and one action");
        std::string_view action;
        // The first pass only looks for the action. This JSON type hands out keys in sorted order,
        // so a field can come before its action ("argument" before "call"), and whether it belongs
        // there can't be judged until the second pass.
        for (const auto& [key, value] : e_.items()) {
            if (key == "at" || FieldOf(key)) continue;
            if (!OneOf(kTrackActions, key)) return Fail(": unknown key \"" + key + "\"");
            if (!action.empty()) {
                return Fail(": has two actions, \"" + std::string(action) + "\" and \"" + key +
                            "\"; give each its own event");
            }
            // The view is taken from kTrackActions and not from `key`, so it does not hang on a
            // string of the iteration once the loop has ended.
            action = *std::find(kTrackActions.begin(), kTrackActions.end(), key);
        }
        if (action.empty()) {
            return Fail(
                " says nothing to do (axis, key, click, inspect, call, load, press, drag, release, app, "
                "clock or quit), nor to the ads (ad-fill, ad-load-seconds, ad-viewer, ad-fail, ad-hand, "
                "ad-inspect)");
        }
        // Refusing stray fields here means a misplaced one, such as "hold" on a click, is reported
        // instead of silently ignored.
        for (const auto& [key, value] : e_.items()) {
            const ActionField* field = FieldOf(key);
            if (field && !Owns(action, *field)) {
                return Fail(": \"" + key + "\" belongs to " + std::string(field->OwnerText) +
                            " event, not to \"" + std::string(action) + "\"");
            }
        }
        if (!e_.contains("at")) return Fail(": needs \"at\": seconds (0 or more)");
        // Must be read before the action's own fields, because Axis uses ev.At as the lower bound
        // for "until".
        if (!Seconds("at", 0, ev.At)) return false;

        if (action == "axis") return Axis(ev);
        if (action == "key") return Key(ev);
        if (action == "click") {
            ev.Type = TrackEvent::Kind::Click;
            return Path(e_["click"], "click", ev.Path);
        }
        if (action == "inspect") return Inspect(ev);
        if (action == "call") return Call(ev);
        if (action == "load") {
            ev.Type = TrackEvent::Kind::Load;
            const Json& name = e_["load"];
            if (!name.is_string() || name.get_ref<const std::string&>().empty()) {
                return Fail(": \"load\" must be a scene name such as \"MainMenu\"");
            }
            ev.Path = name.get<std::string>();
            return true;
        }
        if (OneOf(kPointerActions, action)) return Pointer(action, ev);
        if (action == "app") {
            const Json& state = e_["app"];
            // Comparing a JSON value with a string is simply false for other types, so a number or
            // null ends in the error below without a type check of its own.
            if (state == "background")
                ev.Type = TrackEvent::Kind::Background;
            else if (state == "foreground")
                ev.Type = TrackEvent::Kind::Foreground;
            else
                return Fail(": \"app\" is " + state.dump() + ", not \"background\" or \"foreground\"");
            return true;
        }
        if (action == "clock") {
            ev.Type = TrackEvent::Kind::Clock;
            const Json& v = e_["clock"];
            // The type is tested first because get<double>() throws on a value such as a string.
            // Zero is refused and kMaxClockStep itself is accepted.
            if (!v.is_number() || !(v.get<double>() > 0 && v.get<double>() <= kMaxClockStep)) {
                return Fail(": \"clock\" is " + v.dump() + ", not a number of seconds above 0 and at most " +
                            Number(kMaxClockStep) + " (the clock only moves forward)");
            }
            ev.Seconds = v.get<double>();
            return true;
        }
        // A prefix test: rfind from position 0 can match only at the start of the name.
        if (action.rfind("ad-", 0) == 0) return Ad(action, ev);
        // Reached by elimination, so "quit" is taken to be present. A new name in kTrackActions
        // needs a branch above this line: e_ is const, and operator[] on a const object requires
        // that the key exists.
        if (e_["quit"] != true) return Fail(": \"quit\" must be true (leave the event out to go on)");
        ev.Type = TrackEvent::Kind::Quit;
        return true;
    }

private:
    // Returns false so that a check can report and leave in one statement: `return Fail(...)`. The
    // text brings its own leading colon or space, since where_ ends right after the index.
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
        // Checked as a double, before the value is narrowed to float, and with the limit itself
        // allowed: 1 passes for a stick and 1.01 does not.
        const double limit = stick ? 1 : kMaxMouseAxis;
        if (!(std::fabs(value) <= limit)) {
            return Fail(": \"value\" is " + e_["value"].dump() + ", outside -" + Number(limit) + " to " +
                        Number(limit) + " for " + ev.Axis);
        }
        ev.Value = static_cast<float>(value);
        if (e_.contains("until")) {
            double until = 0;
            // "until" is a moment on the track's clock, not a length: with "at" 2, an "until" of
            // 1.5 is refused and 2 is accepted. Without it ev.Until keeps its default.
            if (!Seconds("until", ev.At, until)) return false;
            ev.Until = until;
        }
        return true;
    }

    bool Key(TrackEvent& ev) {
        ev.Type = TrackEvent::Kind::Key;
        const Json& name = e_["key"];
        // The string test must come first, as get<std::string>() throws on other types.
        // ParseKeyCode puts the code straight into ev.Key.
        if (!name.is_string() || !host::ParseKeyCode(name.get<std::string>(), ev.Key)) {
            return Fail(": unknown key code " + name.dump() + " (Space, N, F, E, L, V, B, Escape)");
        }
        if (e_.contains("hold")) {
            double hold = 0;
            // Unlike "until", this is a length of time, so its lower bound is 0 whatever "at" is.
            if (!Seconds("hold", 0, hold)) return false;
            ev.Hold = hold;
        }
        return true;
    }

    // Checks the form only: a non-empty string. Whether an object has that path is not known while
    // the track is read. `key` serves the message alone, which lets Inspect pass in the elements
    // of its list.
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
                // The new element is filled in place, so a bad entry leaves an empty string behind
                // in Paths; that does no harm as long as the caller drops the failed event.
                if (!Path(x, "inspect", ev.Paths.emplace_back())) return false;
            }
            return true;
        }
        return Path(p, "inspect", ev.Paths.emplace_back());
    }

    bool Call(TrackEvent& ev) {
        ev.Type = TrackEvent::Kind::Call;
        if (!Path(e_["call"], "call", ev.Path)) return false;
        // find() is used because the key may be absent, which operator[] on a const object does
        // not allow.
        const auto op = e_.find("operation");
        if (op == e_.end() || !op->is_string() || op->get_ref<const std::string&>().empty()) {
            return Fail(": \"operation\" must name an operation of the object's behaviours");
        }
        ev.Operation = op->get<std::string>();
        if (const auto arg = e_.find("argument"); arg != e_.end()) {
            // The parser stores non-negative whole numbers as unsigned, and these have to be
            // range-checked as such: 18446744073709551615 read as a signed 64-bit number would
            // become -1 and seem to fit. Negative numbers take the second branch. A fraction, even
            // 3.0, is not an integer to the library and is refused.
            const bool fits = arg->is_number_unsigned()
                                  ? std::in_range<int>(arg->get<std::uint64_t>())
                                  : arg->is_number_integer() && std::in_range<int>(arg->get<std::int64_t>());
            if (!fits) return Fail(": \"argument\" is " + arg->dump() + ", not an int");
            ev.Argument = static_cast<int>(arg->get<std::int64_t>());
        }
        return true;
    }

    bool Pointer(std::string_view action, TrackEvent& ev) {
        // Read calls this for the three pointer actions alone, so whatever is not a press or a
        // drag is a release.
        ev.Type = action == "press"  ? TrackEvent::Kind::Press
                  : action == "drag" ? TrackEvent::Kind::Drag
                                     : TrackEvent::Kind::Release;
        const std::string key(action);
        const Json& at = e_[key];
        const auto inRange = [](const Json& v) {
            return v.is_number() && std::fabs(v.get<double>()) <= kMaxCanvasUnits;
        };
        // The order matters: the array and its size are settled before at[0] and at[1] are
        // touched, and inRange tests for a number before converting it.
        if (!at.is_array() || at.size() != 2 || !inRange(at[0]) || !inRange(at[1])) {
            return Fail(": \"" + key + "\" is " + at.dump() +
                        ", not a point [x, y] in canvas units (within " + Number(kMaxCanvasUnits) + ")");
        }
        ev.X = at[0].get<float>();
        ev.Y = at[1].get<float>();
        if (const auto id = e_.find("pointer"); id != e_.end()) {
            // An unsigned id too large for a signed 64-bit number turns negative in the
            // conversion, so the test against 0 refuses it too.
            if (!id->is_number_integer() || id->get<std::int64_t>() < 0 ||
                id->get<std::int64_t>() > kMaxPointerId) {
                return Fail(": \"pointer\" is " + id->dump() + ", not an id from 0 (the mouse) to " +
                            std::to_string(kMaxPointerId));
            }
            ev.Pointer = static_cast<int>(id->get<std::int64_t>());
        }
        // The optional canvas goes into ev.Path, the same member that holds the object of a click
        // or the scene of a load; what Path means depends on ev.Type.
        if (e_.contains("canvas") && !Path(e_["canvas"], "canvas", ev.Path)) return false;
        if (e_.contains("over")) {
            double over = 0;
            // "over" is a length in seconds from 0 up. The ownership check in Read has already
            // limited it to drags.
            if (!Seconds("over", 0, over)) return false;
            ev.Over = over;
        }
        return true;
    }

    // A unit id or placement name: what an ad network would take, and nothing a transcript line could break
    // on.
    bool AdName(const char* key, std::string& out) {
        const Json& v = e_[key];
        bool ok = v.is_string() && !v.get_ref<const std::string&>().empty() &&
                  v.get_ref<const std::string&>().size() <= kMaxAdName;
        if (ok) {
            // Bytes of non-ASCII text fail whether char is signed (they are negative) or unsigned
            // (they are above 0x7f). "*" passes, which ApplyAdEvent needs for the viewer of every
            // show.
            for (const char c : v.get_ref<const std::string&>()) ok = ok && c > ' ' && c < 0x7f && c != '"';
        }
        if (!ok) {
            return Fail(": \"" + std::string(key) + "\" is " + v.dump() +
                        ", not an ad unit or placement name (printable, no blanks or quotes, at most " +
                        std::to_string(kMaxAdName) + " characters)");
        }
        out = v.get<std::string>();
        return true;
    }

    // A text of the network's own (an error name or message): printable, at most 200 characters.
    bool AdText(const char* key, std::string& out) {
        // Looser than AdName: blanks, quotes and the empty string pass. A caller that needs some
        // text has to test for it, as Ad does for "error" but not for "message".
        const Json& v = e_[key];
        bool ok = v.is_string() && v.get_ref<const std::string&>().size() <= kMaxAdName;
        if (ok) {
            for (const char c : v.get_ref<const std::string&>()) ok = ok && c >= ' ' && c < 0x7f;
        }
        if (!ok)
            return Fail(": \"" + std::string(key) + "\" must be printable text of at most 200 characters");
        out = v.get<std::string>();
        return true;
    }

    // Takes one word out of a fixed list, matched exactly, case included. On failure the message
    // lists the choices, for instance "load, show".
    template <std::size_t N>
    bool Word(const char* key, const std::array<std::string_view, N>& words, std::string& out) {
        const Json& v = e_[key];
        if (v.is_string() && OneOf(words, v.get<std::string>())) {
            out = v.get<std::string>();
            return true;
        }
        std::string list;
        for (std::string_view w : words) list += (list.empty() ? "" : ", ") + std::string(w);
        return Fail(": \"" + std::string(key) + "\" is " + v.dump() + ", not one of " + list);
    }

    bool Ad(std::string_view action, TrackEvent& ev) {
        ev.Type = TrackEvent::Kind::Ad;
        const std::string key(action);
        // This action and "ad-hand" are dealt with before AdName, because their values are `true`
        // and a word, not the name of an ad.
        if (action == "ad-inspect") {
            ev.Ad = TrackEvent::AdAction::Inspect;
            if (e_[key] != true) return Fail(": \"ad-inspect\" must be true");
            return true;
        }
        if (action == "ad-hand") {
            ev.Ad = TrackEvent::AdAction::Hand;
            // The hand's word is kept in ev.Viewer, which ApplyAdEvent reads back as the hand when
            // ev.Ad is Hand.
            return Word("ad-hand", kAdHands, ev.Viewer);
        }
        // For the remaining actions the value beside the action key is the ad's name; the rest of
        // what they need comes from fields of their own.
        if (!AdName(key.c_str(), ev.Path)) return false;
        if (action == "ad-fill") {
            ev.Ad = TrackEvent::AdAction::Fill;
            if (!e_.contains("fill") || !e_["fill"].is_boolean())
                return Fail(": \"fill\" must be true or false");
            ev.Fill = e_["fill"].get<bool>();
            return true;
        }
        if (action == "ad-load-seconds") {
            ev.Ad = TrackEvent::AdAction::LoadSeconds;
            if (!e_.contains("seconds")) return Fail(": needs \"seconds\": how long its loads take");
            // Shares ev.Seconds with the clock event, but here 0 is allowed.
            return Seconds("seconds", 0, ev.Seconds);
        }
        if (action == "ad-viewer") {
            ev.Ad = TrackEvent::AdAction::Viewer;
            if (!e_.contains("viewer")) return Fail(": needs \"viewer\" (watch, click, skip, close, person)");
            return Word("viewer", kAdViewers, ev.Viewer);
        }
        // What is left is "ad-fail". It needs "on" and a non-empty "error", while "message" may be
        // left out or empty.
        ev.Ad = TrackEvent::AdAction::Fail;
        constexpr std::array<std::string_view, 2> kOn = {"load", "show"};
        std::string on;
        if (!e_.contains("on")) return Fail(": needs \"on\": \"load\" or \"show\"");
        if (!Word("on", kOn, on)) return false;
        ev.OnShow = on == "show";
        const char* needsError = ": needs \"error\": the network's error name, such as \"NO_FILL\"";
        if (!e_.contains("error")) return Fail(needsError);
        if (!AdText("error", ev.Error)) return false;
        if (ev.Error.empty()) return Fail(needsError);
        if (e_.contains("message") && !AdText("message", ev.Message)) return false;
        return true;
    }

    const Json& e_;
    std::string where_;
    std::string& error_;
};

}  // namespace

bool ParseTrack(const std::string& text, std::vector<TrackEvent>& events, std::string& error) {
    // Parses without a callback or exceptions, so bad text gives a discarded value to test for,
    // and with comments allowed in the track.
    const Json doc = Json::parse(text, nullptr, false, true);
    if (doc.is_discarded()) {
        error = "the track is not valid JSON";
        return false;
    }
    // Tested before the "events" check, so that a recording handed in by mistake gets advice on
    // how to play it and not a complaint about its shape.
    if (doc.is_object() && doc.contains("recording")) {
        error = "is a recorded session, not a track: play it with --replay";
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
    // Failures above leave the caller's list as it was; from here on a failure leaves it empty,
    // never half filled.
    events.clear();
    std::size_t index = 0;
    for (const Json& e : doc["events"]) {
        TrackEvent ev;
        // The index counts events in the order of the text, before the sort, so a message points
        // at the place where the event was written.
        if (!EventReader(e, index++, error).Read(ev)) {
            events.clear();
            return false;
        }
        // Compact JSON on one line, with invalid UTF-8 replaced instead of throwing. Comments from
        // the track are gone from it, which suits ParseTrackEvent, as that does not accept them.
        ev.Source = e.dump(-1, ' ', false, Json::error_handler_t::replace);
        events.push_back(std::move(ev));
    }
    // Stable, so events at the same time keep the order they were written in: a press and then a
    // release, both at 1, stay in that order.
    std::stable_sort(events.begin(), events.end(),
                     [](const TrackEvent& a, const TrackEvent& b) { return a.At < b.At; });
    return true;
}

bool ParseTrackEvent(const std::string& json, TrackEvent& event, std::string& error) {
    const Json e = Json::parse(json, nullptr, false);
    if (e.is_discarded()) {
        error = "the event is not valid JSON";
        return false;
    }
    std::string why;
    // Clears what an earlier use left behind, since Read sets just the members its event mentions.
    // After a failure `event` may be partly filled.
    event = TrackEvent{};
    if (!EventReader(e, 0, why).Read(event)) {
        // Swaps the "event 0" prefix, meaningless for a lone event, for other words: "event 0:
        // needs ..." becomes "the track event: needs ...". The cut depends on the index 0 passed
        // above.
        error = "the track event" + why.substr(std::string("event 0").size());
        return false;
    }
    event.Source = e.dump(-1, ' ', false, Json::error_handler_t::replace);
    return true;
}

// Carries out an event whose Type is Ad and returns the line describing what was done. The name is
// quoted without escaping, which works because AdName lets no quote into Path; hand and inspect
// events have no name and do not use it.
std::string ApplyAdEvent(const TrackEvent& e, platform::SimulatedAds& ads) {
    const std::string name = "\"" + e.Path + "\"";
    switch (e.Ad) {
        case TrackEvent::AdAction::Fill:
            ads.SetFill(e.Path, e.Fill);
            return "ad " + name + (e.Fill ? " fills" : " does not fill");
        case TrackEvent::AdAction::LoadSeconds:
            ads.SetLoadSeconds(e.Path, e.Seconds);
            return "ad " + name + " loads in " + Number(e.Seconds) + " s";
        case TrackEvent::AdAction::Viewer: {
            platform::AdViewer viewer = platform::AdViewer::Watch;
            platform::ParseAdViewer(e.Viewer, viewer);  // checked when the track was read
            // "*" changes the default viewer from now on, while a real name queues a viewer for
            // that ad's next show. The star has this meaning here only; the other cases pass Path
            // on as it is.
            if (e.Path == "*") {
                ads.SetDefaultViewer(viewer);
                return "ad viewer of every show from now on: " + e.Viewer;
            }
            ads.QueueViewer(e.Path, viewer);
            return "ad viewer of the next show of " + name + ": " + e.Viewer;
        }
        // Sets up a single failure ahead of time and does not touch an ad now. The line reads, for
        // example, ad "x": the next load fails with NO_FILL, followed by the message in quotes if
        // there is one.
        case TrackEvent::AdAction::Fail:
            if (e.OnShow)
                ads.FailNextShow(e.Path, {e.Error, e.Message});
            else
                ads.FailNextLoad(e.Path, {e.Error, e.Message});
            return "ad " + name + ": the next " + (e.OnShow ? "show" : "load") + " fails with " + e.Error +
                   (e.Message.empty() ? "" : " \"" + e.Message + "\"");
        case TrackEvent::AdAction::Hand:
            // A hand needs an ad on screen. With none the event does nothing but say so, and the
            // run goes on.
            if (!ads.Showing()) return "ad " + e.Viewer + ": nothing is showing";
            if (e.Viewer == "close")
                ads.Close();
            else if (e.Viewer == "skip")
                ads.Skip();
            else
                ads.Click();
            return "ad " + e.Viewer + " on " + platform::SimulatedAds::KindName(ads.Showing()->Type) + " \"" +
                   ads.Showing()->Name + "\"";
        // Changes nothing: it leaves the switch for the description of the networks' state below.
        case TrackEvent::AdAction::Inspect:
            break;
    }
    return "ads: " + ads.Describe();
}

}  // namespace runner
