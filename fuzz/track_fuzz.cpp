// Any bytes as a scripted track for the headless runner. Beyond not crashing or hanging, the parser must
// keep its promises: a refused track names a reason; an accepted one is sorted by time, every time is a
// number of seconds within a run and every axis value within its range, and each event of the text says
// exactly one thing to do.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "runner/track.hpp"

namespace {

using Json = nlohmann::json;

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "track_fuzz: %s\n", what);
    std::abort();
}

// A time that the runner can reach: from `from` to the longest run there is (false for NaN too).
bool Seconds(double s, double from = 0) {
    return s >= from && s <= runner::kMaxTrackSeconds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    std::vector<runner::TrackEvent> events;
    std::string error;
    if (!runner::ParseTrack(text, events, error)) {
        Require(!error.empty(), "a refused track names no reason");
        return 0;
    }
    using Kind = runner::TrackEvent::Kind;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const runner::TrackEvent& e = events[i];
        Require(Seconds(e.At), "an event's time is not a number of seconds from 0 on");
        if (i > 0) Require(events[i - 1].At <= e.At, "the events are not sorted by time");
        switch (e.Type) {
            case Kind::Axis:
                Require(std::fabs(e.Value) <= runner::kMaxMouseAxis, "an axis value is out of range");
                if (e.Until) Require(Seconds(*e.Until, e.At), "an axis is released before it is held");
                break;
            case Kind::Key:
                if (e.Hold) Require(Seconds(*e.Hold), "a key's hold is not a number of seconds");
                break;
            case Kind::Press:
            case Kind::Drag:
            case Kind::Release:
                Require(e.Pointer >= 0 && e.Pointer <= runner::kMaxPointerId, "a pointer id is out of range");
                if (e.Over) Require(Seconds(*e.Over), "a drag's length is not a number of seconds");
                break;
            case Kind::Clock:
                Require(e.Seconds > 0 && e.Seconds <= runner::kMaxClockStep, "a clock move is out of range");
                break;
            case Kind::Inspect:
            case Kind::Click:
            case Kind::Quit:
            case Kind::Call:
            case Kind::Load:
            case Kind::Background:
            case Kind::Foreground:
                break;
        }
    }
    // Each event says one thing to do, and "quit" says it with true; anything else is refused, since
    // the runner would otherwise do something the track does not say.
    const Json doc = Json::parse(text, nullptr, false, true);
    for (const Json& e : doc.at("events")) {
        int kinds = 0;
        for (std::string_view kind : runner::kTrackActions) kinds += e.contains(std::string(kind)) ? 1 : 0;
        Require(kinds == 1, "an event that says more than one thing to do was accepted");
        if (e.contains("quit")) Require(e["quit"] == true, "a \"quit\" that is not true was accepted");
    }
    // Reading into a list that held events replaces them.
    std::vector<runner::TrackEvent> again(3);
    Require(runner::ParseTrack(text, again, error) && again.size() == events.size(),
            "a second reading of the same track differs");
    return 0;
}
