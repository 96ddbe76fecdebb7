#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/input.hpp"

namespace runner {

// One scripted event of a headless run, applied just before the first frame that reaches its time.
//   {"at": 1.5, "axis": "Horizontal", "value": 1, "until": 3}   hold an axis (until: back to 0)
//   {"at": 2, "key": "Space", "hold": 0.5}                       press a key (default: one frame)
//   {"at": 4, "click": "Canvas/CinematicPanel/Skip"}            press the button at that object path
//   {"at": 5, "inspect": ["Hero", "Canvas/TransPanel"]}          print those objects' state
//   {"at": 9, "quit": true}                                      end the run
// "at" counts real (unscaled) seconds from the start of the run, so a paused game still sees its events.
// Each event has exactly one action, and only the fields of that action.
struct TrackEvent {
    enum class Kind { Axis, Key, Click, Inspect, Quit };
    Kind Type = Kind::Quit;
    double At = 0;
    std::string Axis;
    float Value = 0;
    std::optional<double> Until;
    host::KeyCode Key = host::KeyCode::Space;
    std::optional<double> Hold;
    std::string Path;
    std::vector<std::string> Paths;
};

// The latest time a track may name ("at", "until", "hold"): a day, the longest run there is.
inline constexpr double kMaxTrackSeconds = 24 * 60 * 60;
// The largest value a "Mouse X"/"Mouse Y" event may hold (a delta, so it may pass 1); the sticks stay in
// -1..1.
inline constexpr double kMaxMouseAxis = 1000;

// Events sorted by time (stable for equal times). False, with the reason in `error` ("event 3: ..."),
// when malformed.
bool ParseTrack(const std::string& text, std::vector<TrackEvent>& events, std::string& error);

}  // namespace runner
