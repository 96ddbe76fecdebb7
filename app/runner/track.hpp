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

// Events sorted by time (stable for equal times). False, with the reason in `error`, when malformed.
bool ParseTrack(const std::string& text, std::vector<TrackEvent>& events, std::string& error);

}  // namespace runner
