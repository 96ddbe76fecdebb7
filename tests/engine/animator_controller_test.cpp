/*
 * Checks how animator controllers are read from JSON files in the animation folder of the content:
 * what a good file turns into and which message a bad one gives. The tests write small files, load
 * them through the engine's assets with Load, and compare either the fields of the controller or
 * the error text, which names the path that File gives. Two tests go through a scene instead, to
 * see that animators share one controller and that a broken file costs only the animator that
 * names it.
 */
#include "engine/animation/animator_controller.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/animation/animator.hpp"
#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace {

using engine::AnimatorController;
using engine::AnimatorParameterType;

class AnimatorControllerTest : public testing_support::ContentFixture {
protected:
    // `name` is the file name without folder and extension. A null result means that the load
    // failed, and `error` then says why.
    std::shared_ptr<AnimatorController> Load(const std::string& name, std::string& error) {
        return engine.Assets().Get<AnimatorController>(name, error);
    }
    // The path as the error messages show it, so that the expected texts hold wherever the content
    // folder lies.
    std::string File(const std::string& name) const {
        return (content.Dir() / "animation" / (name + ".json")).string();
    }
};

TEST_F(AnimatorControllerTest, ReadsOneLayerWithEventsInTimeOrderAndTransitionsByOrigin) {
    // The entries are out of order on purpose. Shut is the default state but stands second, so its
    // index has to be 1 and not 0; Creak at 1.5 s is listed before Latch at 0.25 s, so the events
    // have to be sorted; and only Latch has an "int", which must stay unset for Creak.
    content.Write("animation/Door.json", R"({
        "notes": "a test door",
        "parameters": [{"name": "Open", "type": "bool", "default": true}, {"name": "Knock", "type": "trigger"},
                       {"name": "Speed", "type": "float", "default": 0.5}, {"name": "Visits", "type": "int", "default": 2}],
        "defaultState": "Shut",
        "states": [{"name": "Ajar", "length": 0.5},
                   {"name": "Shut", "length": 2, "looping": true, "speed": 0.5,
                    "events": [{"time": 1.5, "function": "Creak"}, {"time": 0.25, "function": "Latch", "int": 3}]}],
        "transitions": [{"from": "Shut", "to": "Ajar", "conditions": [{"bool": "Open", "is": true},
                                                                     {"int": "Visits", "notEquals": 4}]},
                        {"from": "Any State", "to": "Shut", "conditions": [{"trigger": "Knock"}]},
                        {"from": "Ajar", "to": "Shut", "exitTime": 1}]
    })");
    std::string error;
    const auto door = Load("Door", error);
    ASSERT_TRUE(door) << error;
    EXPECT_EQ(door->Name, "Door");
    ASSERT_EQ(door->Layers.size(), 1u);
    const engine::AnimatorLayer& base = door->Layers[0];
    // A file without "layers" is read as a single layer, which gets this name.
    EXPECT_EQ(base.Name, "Base");
    EXPECT_EQ(base.DefaultState, 1);
    const engine::AnimatorState& shut = base.States[1];
    EXPECT_TRUE(shut.Looping);
    EXPECT_FLOAT_EQ(shut.Speed, 0.5f);
    ASSERT_EQ(shut.Events.size(), 2u);
    EXPECT_EQ(shut.Events[0].Function, "Latch");
    EXPECT_EQ(shut.Events[0].Int, 3);
    EXPECT_EQ(shut.Events[1].Function, "Creak");
    EXPECT_FALSE(shut.Events[1].Int.has_value());
    // States hold indices into the layer's list of transitions, which keeps the order of the file:
    // 0 leaves Shut, 1 leaves Any State and 2 leaves Ajar. The one from Any State is kept by the
    // layer and is not repeated under each state.
    EXPECT_EQ(shut.Transitions, (std::vector<int>{0}));
    EXPECT_EQ(base.States[0].Transitions, (std::vector<int>{2}));
    EXPECT_EQ(base.AnyStateTransitions, (std::vector<int>{1}));
    EXPECT_EQ(base.Transitions[0].Conditions.size(), 2u);
    // -1 stands in for a missing exit time, so that its absence shows as a failed comparison.
    EXPECT_FLOAT_EQ(base.Transitions[2].ExitTime.value_or(-1), 1.0f);
    // Parameters also keep the order of the file: Open is 0, Knock 1, Speed 2 and Visits 3. The
    // lines below use these positions directly.
    ASSERT_EQ(door->FindParameter("Speed"), 2);
    EXPECT_EQ(door->Parameters[2].Type, AnimatorParameterType::Float);
    EXPECT_TRUE(door->Parameters[0].DefaultBool);
    EXPECT_EQ(door->Parameters[3].DefaultInt, 2);
}

TEST_F(AnimatorControllerTest, IsLoadedOnceAndSharedByEveryAnimatorThatNamesIt) {
    content.Write("animation/Door.json",
                  R"({"defaultState": "Shut", "states": [{"name": "Shut", "length": 1, "looping": true}]})");
    content.Scene(
        "S",
        R"({"objects": [{"name": "A", "components": [{"type": "Animator", "fields": {"Controller": "Door"}}]},
                                       {"name": "B", "components": [{"type": "Animator", "fields": {"Controller": "Door"}}]}]})");
    ASSERT_TRUE(engine.LoadSceneNow("S"));
    const auto* a = engine.Find("A")->GetComponent<engine::Animator>();
    const auto* b = engine.Find("B")->GetComponent<engine::Animator>();
    // Checked first because two animators without a controller would also compare equal.
    ASSERT_TRUE(a->Controller());
    // This compares pointers, so two separate copies with the same content would fail. The load
    // through the assets below has to return that same object too.
    EXPECT_EQ(a->Controller(), b->Controller());
    std::string error;
    EXPECT_EQ(Load("Door", error), a->Controller());
    // The animator stands in its default state once the scene is loaded; the test has not ticked
    // the engine.
    EXPECT_EQ(a->CurrentStateName(), "Shut");
}

TEST_F(AnimatorControllerTest, MalformedFilesAreRejectedNamingTheFileAndTheEntry) {
    // Both texts are the inside of an object without its braces, so that a case can join them with
    // a comma and add its own faulty part. A stops at its end while B loops, which matters for the
    // exit time case: a state that stops never gets past 1, so 1.5 from A is refused.
    const std::string kStates =
        R"("defaultState": "A", "states": [{"name": "A", "length": 1}, {"name": "B", "length": 1, "looping": true}])";
    const std::string kParams =
        R"("parameters": [{"name": "On", "type": "bool"}, {"name": "Speed", "type": "float"}])";
    struct Case {
        const char* what;
        std::string json;
        std::string message;
    };
    // Places in the messages count from 0 and add the name of the entry where it has one: the
    // second state named A is states[1] ("A"), while a state without a name is just states[0].
    // Transitions are shown by their two ends, as in (A -> Q), even when one of them does not
    // exist.
    const Case cases[] = {
        {"not an object", "[1, 2]", "expected an object"},
        {"no states", R"({"defaultState": "A"})", "states: expected a non-empty array of states"},
        {"unknown key", R"({"defaultState": "A", "states": [{"name": "A", "lenght": 1}]})",
         "states[0] (\"A\"): unknown key \"lenght\""},
        {"missing length", R"({"defaultState": "A", "states": [{"name": "A"}]})",
         "states[0] (\"A\"): needs a \"length\" in seconds"},
        {"zero length", R"({"defaultState": "A", "states": [{"name": "A", "length": 0}]})",
         "states[0] (\"A\"): \"length\" must be above 0"},
        {"negative speed", R"({"defaultState": "A", "states": [{"name": "A", "length": 1, "speed": -1}]})",
         "states[0] (\"A\"): \"speed\" must not be negative"},
        {"state without a name", R"({"defaultState": "A", "states": [{"length": 1}]})",
         "states[0]: needs a \"name\""},
        {"two states of one name",
         R"({"defaultState": "A", "states": [{"name": "A", "length": 1}, {"name": "A", "length": 2}]})",
         "states[1] (\"A\"): a second state named \"A\""},
        {"unknown default state", R"({"defaultState": "Z", "states": [{"name": "A", "length": 1}]})",
         "defaultState: no state named \"Z\""},
        {"event past the end",
         R"({"defaultState": "A", "states": [{"name": "A", "length": 1, "events": [{"time": 1.5, "function": "F"}]}]})",
         "states[0] (\"A\").events[0]: \"time\" must be within the state's length (0 to 1)"},
        {"event without a function",
         R"({"defaultState": "A", "states": [{"name": "A", "length": 1, "events": [{"time": 0.5}]}]})",
         "states[0] (\"A\").events[0]: needs a \"function\""},
        {"event int not an integer",
         R"({"defaultState": "A", "states": [{"name": "A", "length": 1, "events": [{"time": 0.5, "function": "F", "int": 1.5}]}]})",
         "states[0] (\"A\").events[0]: \"int\" must be an integer"},
        {"parameter of no type", "{" + kStates + R"(, "parameters": [{"name": "P", "type": "colour"}]})",
         "parameters[0] (\"P\"): \"type\" must be one of"},
        {"two parameters of one name",
         "{" + kStates +
             R"(, "parameters": [{"name": "P", "type": "bool"}, {"name": "P", "type": "float"}]})",
         "parameters[1] (\"P\"): a second parameter named \"P\""},
        {"trigger with a default",
         "{" + kStates + R"(, "parameters": [{"name": "T", "type": "trigger", "default": true}]})",
         "parameters[0] (\"T\"): a trigger has no default"},
        {"transition to nowhere",
         "{" + kStates + R"(, "transitions": [{"from": "A", "to": "Q", "exitTime": 1}]})",
         "transitions[0] (A -> Q): \"to\" must name a state of the layer \"Base\""},
        {"transition from nowhere",
         "{" + kStates + R"(, "transitions": [{"from": "Q", "to": "A", "exitTime": 1}]})",
         "transitions[0] (Q -> A): \"from\" must name a state"},
        {"transition that never fires or always does",
         "{" + kStates + R"(, "transitions": [{"from": "A", "to": "B"}]})",
         "transitions[0] (A -> B): needs conditions or an exit time"},
        {"exit time from any state",
         "{" + kStates + "," + kParams +
             R"(, "transitions": [{"from": "Any State", "to": "B", "exitTime": 1, "conditions": [{"bool": "On", "is": true}]}]})",
         "transitions[0] (Any State -> B): a transition from \"Any State\" cannot have an exit time"},
        {"exit time past the end of a state that stops",
         "{" + kStates + R"(, "transitions": [{"from": "A", "to": "B", "exitTime": 1.5}]})",
         "transitions[0] (A -> B): \"exitTime\" above 1 is never reached"},
        {"condition on an unknown parameter",
         "{" + kStates + "," + kParams +
             R"(, "transitions": [{"from": "A", "to": "B", "conditions": [{"bool": "Off", "is": true}]}]})",
         "transitions[0] (A -> B).conditions[0]: no parameter named \"Off\""},
        {"condition of the wrong type",
         "{" + kStates + "," + kParams +
             R"(, "transitions": [{"from": "A", "to": "B", "conditions": [{"bool": "Speed", "is": true}]}]})",
         "transitions[0] (A -> B).conditions[0]: \"Speed\" is a float, not a bool"},
        {"float condition without a comparison",
         "{" + kStates + "," + kParams +
             R"(, "transitions": [{"from": "A", "to": "B", "conditions": [{"float": "Speed", "equals": 1}]}]})",
         "transitions[0] (A -> B).conditions[0]: a float condition needs exactly one of \"greater\" or "
         "\"less\""},
        {"bool condition with a number",
         "{" + kStates + "," + kParams +
             R"(, "transitions": [{"from": "A", "to": "B", "conditions": [{"bool": "On", "is": 1}]}]})",
         "transitions[0] (A -> B).conditions[0]: \"is\" must be true or false"},
        {"condition of no known shape",
         "{" + kStates + "," + kParams +
             R"(, "transitions": [{"from": "A", "to": "B", "conditions": [{"when": "On"}]}]})",
         "transitions[0] (A -> B).conditions[0]: expected {\"bool\": P"},
        {"layer without a name",
         R"({"layers": [{"defaultState": "A", "states": [{"name": "A", "length": 1}]}]})",
         "layers[0]: needs a \"name\""},
        {"a state name on two layers",
         R"({"layers": [{"name": "L1", "defaultState": "A", "states": [{"name": "A", "length": 1}]},
                        {"name": "L2", "defaultState": "A", "states": [{"name": "A", "length": 1}]}]})",
         "layers[1] (\"L2\").states[0] (\"A\"): a second state named \"A\""},
        {"top-level states beside layers",
         R"({"layers": [{"name": "L1", "defaultState": "A", "states": [{"name": "A", "length": 1}]}], "states": []})",
         "unknown key \"states\""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A name of its own for each case, Bad0, Bad1 and so on, so that no result of an earlier
        // case can be handed out again.
        const std::string name = "Bad" + std::to_string(n++);
        content.Write("animation/" + name + ".json", c.json);
        std::string error;
        EXPECT_FALSE(Load(name, error));
        EXPECT_NE(error.find(File(name) + ": "), std::string::npos) << error;
        // A search and not a comparison, because a file can have more than one fault: the misspelt
        // "lenght" also leaves its state without a length.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(AnimatorControllerTest, EveryFaultOfAFileIsReportedOnItsOwnLine) {
    // The faults are in two different states, so reading has to go on after the first one to find
    // the second.
    content.Write("animation/Bad.json", R"({"defaultState": "A", "states": [{"name": "A", "length": -1},
                                                                          {"name": "B", "length": 1, "speed": "fast"}]})");
    std::string error;
    EXPECT_FALSE(Load("Bad", error));
    // The whole text is compared, which fixes the order of the faults, the path at the start of
    // each line, and a line break between the lines but none at the end.
    EXPECT_EQ(error, File("Bad") + ": states[0] (\"A\"): \"length\" must be above 0\n" + File("Bad") +
                         ": states[1] (\"B\"): \"speed\" must be a number");
}

TEST_F(AnimatorControllerTest, AMissingOrUnreadableFileIsNamed) {
    std::string error;
    EXPECT_FALSE(Load("Nowhere", error));
    // For a file that cannot be read the message also says what was being loaded and under which
    // name, ahead of the path.
    EXPECT_NE(error.find("animator controller \"Nowhere\": " + File("Nowhere") + ": cannot be read"),
              std::string::npos)
        << error;
    // The text breaks off inside the array, so the file can be read but not parsed, and the
    // message has to differ from that for a missing file.
    content.Write("animation/Broken.json", R"({"states": [)");
    EXPECT_FALSE(Load("Broken", error));
    EXPECT_NE(error.find(File("Broken") + ": not valid JSON"), std::string::npos) << error;
}

// A broken animation costs its animator, not the scene: the rest of the level loads and plays.
TEST_F(AnimatorControllerTest, ALayoutNamingAMalformedControllerLoadsWithoutItAndSaysWhy) {
    content.Write("animation/Bad.json", R"({"defaultState": "A", "states": [{"name": "A", "length": 0}]})");
    content.Scene("S", R"({"objects": [
        {"name": "Door", "components": [{"type": "Animator", "fields": {"Controller": "Bad"}}]},
        {"name": "Wall"}]})");
    // The load of the scene has to succeed although one controller in it is refused; the reason
    // goes to the log, with the same text that a direct load gives.
    ASSERT_TRUE(engine.LoadSceneNow("S"));
    EXPECT_TRUE(Logged(File("Bad") + ": states[0] (\"A\"): \"length\" must be above 0"));
    EXPECT_TRUE(Logged("it is left empty"));
    engine::Object* door = engine.Find("Door");
    ASSERT_NE(door, nullptr);
    // The component stays on its object with a null controller, so code that asks an animator for
    // its controller has to allow for null.
    EXPECT_EQ(door->GetComponent<engine::Animator>()->Controller(), nullptr);
    EXPECT_NE(engine.Find("Wall"), nullptr);
    engine.Tick(1.0 / 60);  // an animator without a controller stands still
}

}  // namespace
