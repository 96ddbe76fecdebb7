#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Pieces of the small gameplay scenes that tests write for themselves (see ContentHolder), so that they
// hold just what a test needs and do not change as the shipped levels do. Each piece is one object of a
// scene's "objects" list, as JSON text.
namespace testing_support::level_scene {

// The run-wide game manager on the initial progress record (copy "data/GameData.json" into the content).
inline constexpr std::string_view kGameManager =
    R"({"name": "GameManager", "components": [{"type": "GameManager", "fields": {"GData": "GameData"}}]})";

// The level timer "GameTimer", hidden until play begins, with its label "GameTimer/TimerUI" (reading
// "--:--" as laid out) and its needle "GameTimer/Clock/Needle".
inline constexpr std::string_view kTimer = R"({"name": "GameTimer", "active": false,
  "components": [{"type": "Canvas"},
                 {"type": "GameTimer", "fields": {"TimerUI": "GameTimer/TimerUI", "ClockTick": false,
                                                  "Needle": "GameTimer/Clock/Needle"}}],
  "children": [{"name": "Clock", "children": [{"name": "Needle"}]},
               {"name": "TimerUI", "components": [{"type": "Text", "fields": {"Value": "--:--"}}]}]})";

// The transition panel "TransPanel", shut and hidden, with its left and right halves.
inline constexpr std::string_view kTransPanel = R"({"name": "TransPanel", "active": false, "children": [
  {"name": "Left", "position": [-655, 0, 0]}, {"name": "Right", "position": [655, 0, 0]}]})";

// {"objects": [...]} of these pieces, in order; a piece may hold several objects, comma separated.
inline std::string Scene(std::initializer_list<std::string_view> objects) {
    std::string scene = R"({"objects": [)";
    const char* comma = "";
    for (std::string_view o : objects) {
        scene += comma;
        scene += o;
        comma = ",\n";
    }
    return scene + "]}";
}

}  // namespace testing_support::level_scene
