#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/track.hpp"

namespace {

using runner::TrackEvent;

// Every event is refused with its index and the field at fault, and nothing of the track is kept.
TEST(Track, RefusesEachBadEventNamingItsIndexAndField) {
    struct Case {
        const char* Events;
        const char* Error;
    };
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
        {R"({"at": 1})", "event 0 says nothing to do (axis, key, click, inspect or quit)"},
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Events);
        std::vector<TrackEvent> events;
        std::string error;
        EXPECT_FALSE(runner::ParseTrack(std::string(R"({"events": [)") + c.Events + "]}", events, error));
        EXPECT_EQ(error.rfind(c.Error, 0), 0u) << error;
        EXPECT_TRUE(events.empty());
    }
}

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
    EXPECT_EQ(events[0].Paths, (std::vector<std::string>{"Heroes/Zemko", "Canvas"}));
    EXPECT_EQ(events[1].Type, TrackEvent::Kind::Axis);
    EXPECT_EQ(events[1].Axis, "Mouse X");
    EXPECT_EQ(events[1].Value, -250);
    EXPECT_EQ(events[1].Until, 3);
    EXPECT_EQ(events[2].Type, TrackEvent::Kind::Click);  // same time as the axis, listed after it
    EXPECT_EQ(events[3].Type, TrackEvent::Kind::Key);
    EXPECT_EQ(events[3].Key, host::KeyCode::Escape);
    EXPECT_EQ(events[3].Hold, 0.5);
    EXPECT_EQ(events[4].Type, TrackEvent::Kind::Quit);
    EXPECT_EQ(events[5].At, 86400);
}

}  // namespace
