/*
 * Feeds JSON texts to ParseTrack and checks either the error it reports or the events it returns.
 * Bad input comes at two levels: a fault in the document as a whole, and a fault in one event,
 * which is reported with that event's index. Good tracks are then read field by field, which pins
 * the order after sorting, the defaults and the limits. Only the parser runs here, so the object
 * paths need not exist in a scene.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runner/track.hpp"

namespace {

using runner::TrackEvent;

// Every event is refused with its index and the field at fault, and nothing of the track is kept.
TEST(Track, RefusesEachBadEventNamingItsIndexAndField) {
    // When an event has two actions, the message does not follow the order in the text: the case
    // that writes press before drag expects them named as drag and press.
    struct Case {
        // One or more event objects separated by commas, without the array around them.
        const char* Events;
        // The start of the expected message; it may stop before the full text does.
        const char* Error;
    };
    // The lower limit of "until" is the event's own time: with "at" 2 the range is 2 to 86400, so
    // 1 is refused. "hold" and "over" are lengths and start from 0. The value 1e39 is above the
    // largest float, about 3.4e38, and must be refused as read, not after narrowing to infinity.
    // The large arguments do the same for ints: 4294967296 is 2 to the power 32 and would wrap to
    // 0 in 32 bits, and 18446744073709551615 would wrap to -1.
    const Case cases[] = {
        {R"({"at": 1, "quit": false})", "event 0: \"quit\" must be true"},
        {R"({"at": 1, "quit": 1})", "event 0: \"quit\" must be true"},
        {R"({"at": 1, "axis": "Horizontal", "value": 1, "key": "Space"})",
         "event 0: has two actions, \"axis\" and \"key\"; give each its own event"},
        {R"({"at": 1, "click": "A", "inspect": "B"})", "event 0: has two actions, \"click\" and \"inspect\""},
        {R"({"at": 1, "key": "Space", "until": 3})",
         "event 0: \"until\" belongs to an axis event, not to \"key\""},
        {R"({"at": 1, "axis": "Vertical", "value": 1, "hold": 3})",
         "event 0: \"hold\" belongs to a key event, not to \"axis\""},
        {R"({"at": 1, "layer": -7})", "event 0: unknown key \"layer\""},
        {R"({"at": 1, "quit": true, "position": [0, 1e39, 0]})", "event 0: unknown key \"position\""},
        {R"({"at": 1e39, "quit": true})", "event 0: \"at\" is 1e+39, outside 0 to 86400 seconds"},
        {R"({"at": -7, "quit": true})", "event 0: \"at\" is -7, outside 0 to 86400 seconds"},
        {R"({"at": "1", "quit": true})", "event 0: \"at\" must be a number of seconds"},
        {R"({"quit": true})", "event 0: needs \"at\": seconds (0 or more)"},
        {R"({"at": 1})",
         "event 0 says nothing to do (axis, key, click, inspect, call, load, press, drag, release, app, "
         "clock "
         "or quit)"},
        {R"(3)", "event 0: must be an object with \"at\" and one action"},
        {R"({"at": 1, "axis": "Horizontal", "value": 1e39})",
         "event 0: \"value\" is 1e+39, outside -1 to 1 for Horizontal"},
        {R"({"at": 1, "axis": "RightStickVertical", "value": -1.5})",
         "event 0: \"value\" is -1.5, outside -1 to 1 for RightStickVertical"},
        {R"({"at": 1, "axis": "Mouse X", "value": -1e39})",
         "event 0: \"value\" is -1e+39, outside -1000 to 1000 for Mouse X"},
        {R"({"at": 1, "axis": "Horizontal"})", "event 0: \"value\" must be a number"},
        {R"({"at": 1, "axis": "Horizonal", "value": 1})", "event 0: unknown axis \"Horizonal\""},
        {R"({"at": 2, "axis": "Vertical", "value": 1, "until": 1})",
         "event 0: \"until\" is 1, outside 2 to 86400 seconds"},
        {R"({"at": 1, "key": "Space", "hold": -1})", "event 0: \"hold\" is -1, outside 0 to 86400 seconds"},
        {R"({"at": 1, "key": "Q"})", "event 0: unknown key code \"Q\""},
        {R"({"at": 1, "click": ""})", "event 0: \"click\" must be an object path"},
        {R"({"at": 1, "inspect": []})", "event 0: \"inspect\" lists no object"},
        {R"({"at": 1, "inspect": ["Hero", 3]})", "event 0: \"inspect\" must be an object path"},
        {R"({"at": 0, "quit": true}, {"at": 1, "quit": null})", "event 1: \"quit\" must be true"},
        // Calling an operation.
        {R"({"at": 1, "call": "GameManager"})", "event 0: \"operation\" must name an operation"},
        {R"({"at": 1, "call": "GameManager", "operation": ""})",
         "event 0: \"operation\" must name an operation"},
        {R"({"at": 1, "call": "", "operation": "Save"})", "event 0: \"call\" must be an object path"},
        {R"({"at": 1, "call": "A", "operation": "Go", "argument": 1.5})",
         "event 0: \"argument\" is 1.5, not an int"},
        {R"({"at": 1, "call": "A", "operation": "Go", "argument": 4294967296})",
         "event 0: \"argument\" is 4294967296, not an int"},
        {R"({"at": 1, "call": "A", "operation": "Go", "argument": 18446744073709551615})",
         "event 0: \"argument\" is 18446744073709551615, not an int"},
        {R"({"at": 1, "click": "A", "operation": "Go"})",
         "event 0: \"operation\" belongs to a call event, not to \"click\""},
        // Loading a scene.
        {R"({"at": 1, "load": ""})", "event 0: \"load\" must be a scene name"},
        {R"({"at": 1, "load": ["MainMenu"]})", "event 0: \"load\" must be a scene name"},
        // Pointers.
        {R"({"at": 1, "press": [1, 2, 3]})",
         "event 0: \"press\" is [1,2,3], not a point [x, y] in canvas units"},
        {R"({"at": 1, "press": "centre"})", "event 0: \"press\" is \"centre\", not a point [x, y]"},
        {R"({"at": 1, "drag": [1e39, 0]})", "event 0: \"drag\" is [1e+39,0], not a point [x, y]"},
        {R"({"at": 1, "release": [0, null]})", "event 0: \"release\" is [0,null], not a point [x, y]"},
        {R"({"at": 1, "press": [0, 0], "pointer": -1})",
         "event 0: \"pointer\" is -1, not an id from 0 (the mouse) to 15"},
        {R"({"at": 1, "press": [0, 0], "pointer": 16})", "event 0: \"pointer\" is 16, not an id"},
        {R"({"at": 1, "press": [0, 0], "pointer": 1.5})", "event 0: \"pointer\" is 1.5, not an id"},
        {R"({"at": 1, "press": [0, 0], "canvas": ""})", "event 0: \"canvas\" must be an object path"},
        {R"({"at": 1, "press": [0, 0], "over": 1})",
         "event 0: \"over\" belongs to a drag event, not to \"press\""},
        {R"({"at": 1, "drag": [0, 0], "over": -1})", "event 0: \"over\" is -1, outside 0 to 86400 seconds"},
        {R"({"at": 1, "key": "Space", "pointer": 1})",
         "event 0: \"pointer\" belongs to a pointer (press, drag, release) event, not to \"key\""},
        {R"({"at": 1, "press": [0, 0], "drag": [1, 1]})", "event 0: has two actions, \"drag\" and \"press\""},
        // The app and the clock.
        {R"({"at": 1, "app": "paused"})",
         "event 0: \"app\" is \"paused\", not \"background\" or \"foreground\""},
        {R"({"at": 1, "app": true})", "event 0: \"app\" is true, not \"background\" or \"foreground\""},
        {R"({"at": 1, "clock": 0})", "event 0: \"clock\" is 0, not a number of seconds above 0"},
        {R"({"at": 1, "clock": -3600})", "event 0: \"clock\" is -3600, not a number of seconds above 0"},
        {R"({"at": 1, "clock": 1e39})", "event 0: \"clock\" is 1e+39, not a number of seconds above 0"},
        {R"({"at": 1, "clock": "1h"})", "event 0: \"clock\" is \"1h\", not a number of seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Events);
        std::vector<TrackEvent> events;
        std::string error;
        // The case is wrapped into a full track, so its first event has index 0. The case with two
        // events puts a good one first and expects index 1.
        EXPECT_FALSE(runner::ParseTrack(std::string(R"({"events": [)") + c.Events + "]}", events, error));
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the error begins with the expected text.
        EXPECT_EQ(error.rfind(c.Error, 0), 0u) << error;
        // In the two-event case the first event is good, so this also shows that a partly read
        // track is dropped whole.
        EXPECT_TRUE(events.empty());
    }
}

// There is no event to point at here, so the messages carry no index, and they are compared in
// full. The last case has a valid, empty "events" array: the extra key alone is enough to refuse
// the track.
TEST(Track, RefusesADocumentThatIsNotATrack) {
    const std::pair<const char*, const char*> cases[] = {
        {"{", "the track is not valid JSON"},
        {R"({"event": []})", "a track is an object with an \"events\" array"},
        {R"({"events": [], "loop": true})", "unknown key \"loop\" (a track holds only \"events\")"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        std::vector<TrackEvent> events;
        std::string error;
        EXPECT_FALSE(runner::ParseTrack(text, events, error));
        EXPECT_EQ(error, reason);
    }
}

// The times are listed as 9, 1.5, 2, 1.5, 0, 86400 and must come out as 0, 1.5, 1.5, 2, 9, 86400.
// The sort has to be stable, or the axis and the click at 1.5 could change places and the track
// would play differently from how it was written.
TEST(Track, ReadsEachActionAndSortsByTimeKeepingTheOrderOfEqualTimes) {
    std::vector<TrackEvent> events;
    std::string error;
    ASSERT_TRUE(runner::ParseTrack(R"({"events": [
        {"at": 9, "quit": true},
        {"at": 1.5, "axis": "Mouse X", "value": -250, "until": 3},
        {"at": 2, "key": "Escape", "hold": 0.5},
        {"at": 1.5, "click": "Canvas/Pause"},
        {"at": 0, "inspect": ["Heroes/Zemko", "Canvas"]},
        {"at": 86400, "inspect": "Canvas"}]})",
                                   events, error))
        << error;
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].Type, TrackEvent::Kind::Inspect);
    // A list of paths stays one event and keeps its order.
    EXPECT_EQ(events[0].Paths, (std::vector<std::string>{"Heroes/Zemko", "Canvas"}));
    EXPECT_EQ(events[1].Type, TrackEvent::Kind::Axis);
    EXPECT_EQ(events[1].Axis, "Mouse X");
    // Mouse X allows -1000 to 1000 where the stick axes stop at 1, so -250 is kept as it is.
    EXPECT_EQ(events[1].Value, -250);
    // This is a moment on the track's clock, not a length: the axis event covers 1.5 to 3. The
    // key's hold of 0.5 below is a length.
    EXPECT_EQ(events[1].Until, 3);
    EXPECT_EQ(events[2].Type, TrackEvent::Kind::Click);  // same time as the axis, listed after it
    EXPECT_EQ(events[3].Type, TrackEvent::Kind::Key);
    EXPECT_EQ(events[3].Key, host::KeyCode::Escape);
    EXPECT_EQ(events[3].Hold, 0.5);
    EXPECT_EQ(events[4].Type, TrackEvent::Kind::Quit);
    // The upper limit itself is accepted, and an event later than the quit is still kept in the
    // list.
    EXPECT_EQ(events[5].At, 86400);
}

// The events are already listed in time order, so each index below is the place in the text.
TEST(Track, ReadsTheActionsOfCallsScenesPointersTheAppAndTheClock) {
    std::vector<TrackEvent> events;
    std::string error;
    ASSERT_TRUE(runner::ParseTrack(R"({"events": [
        {"at": 1, "call": "Canvas/Menu", "operation": "SelectLevel", "argument": -2},
        {"at": 2, "call": "PlayFab", "operation": "SendGameData"},
        {"at": 3, "load": "MainMenu"},
        {"at": 4, "press": [200.5, -10], "pointer": 3, "canvas": "Canvas"},
        {"at": 5, "drag": [400, 90], "over": 0.5},
        {"at": 6, "release": [400, 90], "pointer": 15},
        {"at": 7, "app": "background"},
        {"at": 8, "app": "foreground"},
        {"at": 9, "clock": 14400.5}]})",
                                   events, error))
        << error;
    using Kind = TrackEvent::Kind;
    ASSERT_EQ(events.size(), 9u);
    EXPECT_EQ(events[0].Type, Kind::Call);
    EXPECT_EQ(events[0].Path, "Canvas/Menu");
    EXPECT_EQ(events[0].Operation, "SelectLevel");
    EXPECT_EQ(events[0].Argument, -2);
    // An argument left out stays empty and does not become 0, so a call without an argument can be
    // told from a call with 0.
    EXPECT_EQ(events[1].Argument, std::nullopt);
    EXPECT_EQ(events[2].Type, Kind::Load);
    EXPECT_EQ(events[2].Path, "MainMenu");
    EXPECT_EQ(events[3].Type, Kind::Press);
    EXPECT_EQ(events[3].Pointer, 3);
    // 200.5 has an exact binary form, so comparing floats for equality holds here.
    EXPECT_EQ(events[3].X, 200.5f);
    // Negative coordinates are accepted: the parser does not limit a point to the canvas.
    EXPECT_EQ(events[3].Y, -10);
    // Path changes its meaning with the kind of event: the object for a call, the scene for a
    // load, the canvas for a pointer.
    EXPECT_EQ(events[3].Path, "Canvas");
    EXPECT_EQ(events[4].Type, Kind::Drag);
    EXPECT_EQ(events[4].Pointer, 0) << "the mouse, unless told";
    EXPECT_EQ(events[4].Over, 0.5);
    EXPECT_EQ(events[4].Path, "") << "the default canvas";
    EXPECT_EQ(events[5].Type, Kind::Release);
    // The highest id allowed; 16 is among the refused cases above.
    EXPECT_EQ(events[5].Pointer, 15);
    // The one key "app" gives two kinds, chosen by its value.
    EXPECT_EQ(events[6].Type, Kind::Background);
    EXPECT_EQ(events[7].Type, Kind::Foreground);
    EXPECT_EQ(events[8].Type, Kind::Clock);
    EXPECT_EQ(events[8].Seconds, 14400.5);
}

}  // namespace
