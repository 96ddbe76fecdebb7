#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/input.hpp"

namespace platform {
class SimulatedAds;
}

namespace runner {

// One scripted event of a headless run, applied just before the first frame that reaches its time.
//   {"at": 1.5, "axis": "Horizontal", "value": 1, "until": 3}   hold an axis (until: back to 0)
//   {"at": 2, "key": "Space", "hold": 0.5}                       press a key (default: one frame)
//   {"at": 4, "click": "Canvas/CinematicPanel/Skip"}            a finger's tap at that button's centre
//   {"at": 5, "inspect": ["Hero", "Canvas/TransPanel"]}          print those objects' state and fields
//   {"at": 6, "call": "GameManager", "operation": "SelectLevel", "argument": 2}
//                                                                call an operation, as a button binding
//   {"at": 7, "load": "MainMenu"}                                load a scene by name
//   {"at": 8, "press": [200, 200], "pointer": 1}                 a pointer goes down at canvas units
//   {"at": 8.1, "drag": [300, 200], "over": 0.5}                 it moves there (in steps over 0.5 s)
//   {"at": 9, "release": [300, 200]}                             it goes up there
//   {"at": 10, "app": "background"}                              the app leaves the screen ("foreground")
//   {"at": 11, "clock": 14400}                                   the UTC clock moves 4 hours forward
//   {"at": 12, "quit": true}                                     end the run
// The simulated ad networks, by ad unit id or placement name ("*" for ad-viewer: every later show):
//   {"at": 0, "ad-fill": "test-interstitial-1", "fill": false}     fill, or no fill, from now on
//   {"at": 0, "ad-load-seconds": "Rewarded_Android", "seconds": 2} how long its loads take
//   {"at": 0, "ad-viewer": "Rewarded_Android", "viewer": "skip"}   what the viewer does at its next show
//                                                                  (watch, click, skip, close, person)
//   {"at": 0, "ad-fail": "Rewarded_Android", "on": "show", "error": "VIDEO_PLAYER_ERROR", "message": "..."}
//                                                                  its next load or show fails so
//   {"at": 9, "ad-hand": "close"}                                  close, skip or click the ad on screen
//   {"at": 9, "ad-inspect": true}                                  print what is showing and the banners
// "at" counts real (unscaled) seconds from the start of the run, so a paused game still sees its events.
// Pointer positions are in canvas units (origin bottom-left, y up) of the canvas named by "canvas"
// (an object path; default: a canvas of the reference 1920 x 1080 with the default scaling), turned into
// screen pixels as that canvas lays itself out. Each event has exactly one action, and only the fields of
// that action.
struct TrackEvent {
    enum class Kind {
        Axis,
        Key,
        Click,
        Inspect,
        Call,
        Load,
        Press,
        Drag,
        Release,
        Background,
        Foreground,
        Clock,
        Quit,
        Ad
    };
    enum class AdAction { Fill, LoadSeconds, Viewer, Fail, Hand, Inspect };
    Kind Type = Kind::Quit;
    double At = 0;
    std::string Axis;
    float Value = 0;
    std::optional<double> Until;
    host::KeyCode Key = host::KeyCode::Space;
    std::optional<double> Hold;
    std::string Path;                 // click, call: the object; load: the scene; pointers: the canvas
    std::vector<std::string> Paths;   // inspect
    std::string Operation;            // call
    std::optional<int> Argument;      // call
    int Pointer = 0;                  // pointers: the id (the mouse is 0, fingers are others)
    float X = 0, Y = 0;               // pointers: canvas units
    std::optional<double> Over;       // drag: seconds the move takes, in even steps per frame
    double Seconds = 0;               // clock: how far the UTC clock moves forward; ad-load-seconds
    AdAction Ad = AdAction::Inspect;  // ad-*: Path is the unit or placement
    bool Fill = true;                 // ad-fill
    std::string Viewer;          // ad-viewer: watch, click, skip, close, person; ad-hand: close, skip, click
    bool OnShow = false;         // ad-fail: the next show fails, else the next load
    std::string Error, Message;  // ad-fail: the network's error name and message
    std::string Source;          // the event as the track wrote it (JSON), for a recording
};

// The actions an event may name, one per event.
inline constexpr std::array<std::string_view, 18> kTrackActions = {
    "axis",      "key",     "click",   "inspect",   "call", "load",    "press",
    "drag",      "release", "app",     "clock",     "quit", "ad-fill", "ad-load-seconds",
    "ad-viewer", "ad-fail", "ad-hand", "ad-inspect"};

// The latest time a track may name ("at", "until", "hold", "over"): a day, the longest run there is.
inline constexpr double kMaxTrackSeconds = 24 * 60 * 60;
// The largest value a "Mouse X"/"Mouse Y" event may hold (a delta, so it may pass 1); the sticks stay in
// -1..1.
inline constexpr double kMaxMouseAxis = 1000;
// How far one "clock" event may move the UTC clock: ten years.
inline constexpr double kMaxClockStep = 3650.0 * 24 * 60 * 60;
// Pointer positions may lie off the canvas (a finger sliding off the screen), within this many units.
inline constexpr double kMaxCanvasUnits = 100000;
// Pointer ids: the mouse is 0, fingers 1 to this.
inline constexpr int kMaxPointerId = 15;

// Events sorted by time (stable for equal times). False, with the reason in `error` ("event 3: ..."),
// when malformed.
bool ParseTrack(const std::string& text, std::vector<TrackEvent>& events, std::string& error);
// One event's JSON object, as a track holds it.
bool ParseTrackEvent(const std::string& json, TrackEvent& event, std::string& error);

// Applies an ad event to the simulated networks. Returns the transcript line: what was scripted, or for
// ad-inspect the state of the networks ("showing rewarded ..., 2.50 s left; banners: ...").
std::string ApplyAdEvent(const TrackEvent& e, platform::SimulatedAds& ads);

// The ad viewers and hands a track may name.
inline constexpr std::array<std::string_view, 5> kAdViewers = {"watch", "click", "skip", "close", "person"};
inline constexpr std::array<std::string_view, 3> kAdHands = {"close", "skip", "click"};
// An ad name (unit id or placement): printable, no quotes, at most this long.
inline constexpr std::size_t kMaxAdName = 200;

}  // namespace runner
