/*
 * Plays controllers on an Animator frame by frame and checks states, times and the events that
 * fire. The fixture builds an object with a Listener and an Animator; events call the Listener's
 * operations, which append lines to a journal that the tests compare in order. Controllers are
 * loaded from JSON through the same asset path as in the engine. A plain Frame() advances 0.125 s,
 * which binary floating point holds exactly, so many times can be compared for equality; tests
 * with steps such as 0.3 use a tolerance.
 */
#include "engine/animation/animator.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace {

// Points at the running fixture's lines and is null otherwise. Behaviours are created by the
// engine and have no reference to the test, so they reach the journal through this.
std::vector<std::string>* journal = nullptr;

void Note(const std::string& line) {
    if (journal) journal->push_back(line);
}

// "name @state time": what an event saw of its animator's first layer when it was called.
std::string At(const engine::Object& o, const std::string& what) {
    // Needs an Animator on the same object as the behaviour; the result is used without a check.
    const auto* a = o.GetComponent<engine::Animator>();
    char time[32];
    // Three decimals keep the lines stable against tiny rounding errors. Exact ties round to the
    // even digit, so 0.0625 prints as 0.062 and 0.1875 as 0.188.
    std::snprintf(time, sizeof time, "%.3f", a->StateTime());
    return what + " @" + std::string(a->CurrentStateName()) + " " + time;
}

// Receives the animation events of the tests.
class Listener final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Listener)
public:
    // Registers the names that a controller's "function" entries are matched against. A method
    // left out here can't be called by an event.
    static void Describe(engine::ClassBuilder<Listener>& c) {
        c.Operation("Step", &Listener::Step)
            .Operation("Hit", &Listener::Hit)
            .Operation("Shared", &Listener::Shared)
            .Operation("Skip", &Listener::Skip)
            .Operation("Swap", &Listener::Swap)
            .Operation("Off", &Listener::Off);
    }
    void Step() { Note(At(Owner(), "Step")); }
    void Hit(int n) { Note(At(Owner(), "Hit " + std::to_string(n))); }
    void Shared() { Note("Listener.Shared"); }
    // Notes first and plays second: the line has to show the state and time at which the event
    // fired, and Play changes both at once.
    void Skip() {
        Note(At(Owner(), "Skip"));
        Owner().GetComponent<engine::Animator>()->Play("Other");
    }
    // Swaps the controller while that controller's own event is being delivered, so the animator
    // must cope with losing its states in the middle of a pass.
    void Swap() {
        Note(At(Owner(), "Swap"));
        Owner().GetComponent<engine::Animator>()->SetController(SwapTo);
    }
    // Disables the animator from inside its own step, which has to end the pass right there.
    void Off() {
        Note(At(Owner(), "Off"));
        Owner().GetComponent<engine::Animator>()->SetEnabled(false);
    }
    // Has to be set by the test before a "Swap" event fires.
    std::shared_ptr<engine::AnimatorController> SwapTo;
};

// Offers the same "Shared" operation as Listener, so a test can tell which of two candidates an
// event picks.
class Bystander final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Bystander)
public:
    static void Describe(engine::ClassBuilder<Bystander>& c) { c.Operation("Shared", &Bystander::Shared); }
    void Shared() { Note("Bystander.Shared"); }
};

// Parameters and states for most tests: a door that opens on a bool, swings on a float, answers a knock
// (trigger) from any state, and fills up on an int.
constexpr const char* kDoor = R"({
    "parameters": [{"name": "Open", "type": "bool"}, {"name": "Speed", "type": "float"},
                   {"name": "Knock", "type": "trigger"}, {"name": "Visits", "type": "int"},
                   {"name": "Ring", "type": "trigger"}],
    "defaultState": "Closed",
    "states": [{"name": "Closed", "length": 1, "looping": true},
               {"name": "Opening", "length": 1},
               {"name": "Swinging", "length": 1, "looping": true},
               {"name": "Knocked", "length": 0.5},
               {"name": "Crowded", "length": 1, "looping": true},
               {"name": "Ringing", "length": 0.5}],
    "transitions": [{"from": "Closed", "to": "Opening", "conditions": [{"bool": "Open", "is": true}]},
                    {"from": "Opening", "to": "Closed", "conditions": [{"bool": "Open", "is": false}]},
                    {"from": "Closed", "to": "Swinging", "conditions": [{"float": "Speed", "greater": 0.5}]},
                    {"from": "Swinging", "to": "Closed", "conditions": [{"float": "Speed", "less": 0.25}]},
                    {"from": "Any State", "to": "Knocked", "conditions": [{"trigger": "Knock"}]},
                    {"from": "Knocked", "to": "Closed", "exitTime": 1},
                    {"from": "Closed", "to": "Crowded", "conditions": [{"int": "Visits", "greater": 2}]},
                    {"from": "Crowded", "to": "Closed", "conditions": [{"int": "Visits", "equals": 0}]},
                    {"from": "Closed", "to": "Ringing", "conditions": [{"trigger": "Ring"}]},
                    {"from": "Ringing", "to": "Closed", "exitTime": 1}]
})";

class AnimatorTest : public testing_support::ContentFixture {
protected:
    // The journal is connected before any object exists, so no note can be lost.
    AnimatorTest() {
        journal = &lines;
        engine.Classes().Add<Listener>();
    }
    // Runs before lines and the base class's engine are destroyed. Anything a behaviour notes
    // during that teardown is dropped instead of being written to a dead vector.
    ~AnimatorTest() override { journal = nullptr; }

    // Stores the JSON under a fresh name and loads it. Controllers are shared by name, so reusing
    // one could hand back an earlier controller instead of the new text. Invalid JSON fails the
    // test and returns null.
    std::shared_ptr<engine::AnimatorController> Controller(const std::string& json) {
        const std::string name = "C" + std::to_string(controllers_++);
        content.Write("animation/" + name + ".json", json);
        std::string error;
        auto controller = engine.Assets().Get<engine::AnimatorController>(name, error);
        EXPECT_TRUE(controller) << error;
        return controller;
    }
    // An object with a Listener and an Animator running `json`; it advances from the next frame on.
    engine::Animator& Make(const std::string& json) {
        engine::Object& o = engine.CreateObject("Door");
        // Kept so that a test can set the Listener's fields; the object owns the component.
        listener = o.AddComponent<Listener>();
        engine::Animator* a = o.AddComponent<engine::Animator>();
        // The default state is current as soon as this returns, but its events, even one at time
        // 0, wait for the first frame.
        a->SetController(Controller(json));
        return *a;
    }
    std::string State(const engine::Animator& a) const { return std::string(a.CurrentStateName()); }

    std::vector<std::string> lines;
    Listener* listener = nullptr;

private:
    int controllers_ = 0;
};

TEST_F(AnimatorTest, TakesTransitionsOnBoolsFloatsIntsAndTriggers) {
    engine::Animator& door = Make(kDoor);
    using Act = std::function<void(engine::Animator&)>;
    struct Step {
        const char* what;
        Act act;
        const char* expected;
    };
    // The rows build on one another, since a single animator runs through all of them and each
    // starts in the state the previous one left. Comparisons are strict: a Speed of 0.5 is not
    // greater than 0.5, and 0.3 is not less than 0.25, so Swinging holds between the two
    // thresholds. Visits at 2 likewise stays Closed.
    const Step steps[] = {
        {"nothing set", [](engine::Animator&) {}, "Closed"},
        {"bool set", [](engine::Animator& a) { a.SetBool("Open", true); }, "Opening"},
        {"bool cleared", [](engine::Animator& a) { a.SetBool("Open", false); }, "Closed"},
        {"float at the threshold", [](engine::Animator& a) { a.SetFloat("Speed", 0.5f); }, "Closed"},
        {"float above it", [](engine::Animator& a) { a.SetFloat("Speed", 0.75f); }, "Swinging"},
        {"float between the two thresholds", [](engine::Animator& a) { a.SetFloat("Speed", 0.3f); },
         "Swinging"},
        {"float below the lower one", [](engine::Animator& a) { a.SetFloat("Speed", 0.2f); }, "Closed"},
        {"int at the threshold", [](engine::Animator& a) { a.SetInteger("Visits", 2); }, "Closed"},
        {"int above it", [](engine::Animator& a) { a.SetInteger("Visits", 3); }, "Crowded"},
        {"int back to 0", [](engine::Animator& a) { a.SetInteger("Visits", 0); }, "Closed"},
        {"trigger from any state", [](engine::Animator& a) { a.SetTrigger("Knock"); }, "Knocked"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act(door);
        // One frame per row, so a change must be taken in the very next step.
        Frame();
        EXPECT_EQ(State(door), s.expected);
    }
}

TEST_F(AnimatorTest, ATriggerIsConsumedOnceByTheTransitionThatTakesIt) {
    engine::Animator& door = Make(kDoor);
    door.SetTrigger("Ring");
    // GetBool also reads triggers; true means set and not yet taken by a transition.
    EXPECT_TRUE(door.GetBool("Ring"));
    Frame();
    EXPECT_EQ(State(door), "Ringing");
    EXPECT_FALSE(door.GetBool("Ring"));
    Run(0.5);  // Ringing ends, and nothing rings it again
    EXPECT_EQ(State(door), "Closed");
    // A further second in Closed, the state that listens for Ring, shows that the trigger wasn't
    // merely hidden.
    Run(1);
    EXPECT_EQ(State(door), "Closed");
}

TEST_F(AnimatorTest, ATriggerStaysSetUntilAStateThatTestsItIsReached) {
    engine::Animator& door = Make(kDoor);
    door.SetBool("Open", true);
    Frame();
    ASSERT_EQ(State(door), "Opening");
    door.SetTrigger("Ring");  // only Closed listens for it
    // Opening neither loops nor has an exit time, so it holds its end for these two seconds while
    // the trigger stays pending.
    Run(2);
    EXPECT_EQ(State(door), "Opening");
    EXPECT_TRUE(door.GetBool("Ring"));
    door.SetBool("Open", false);
    Frame();  // Opening -> Closed -> Ringing in one step
    EXPECT_EQ(State(door), "Ringing");
    EXPECT_FALSE(door.GetBool("Ring"));
}

TEST_F(AnimatorTest, AResetTriggerIsNotTaken) {
    engine::Animator& door = Make(kDoor);
    door.SetTrigger("Ring");
    door.ResetTrigger("Ring");
    Frame();
    EXPECT_EQ(State(door), "Closed");
}

TEST_F(AnimatorTest, AnExitTimeTransitionFiresAtTheEndOfTheStateAndCarriesTheRestOfTheFrame) {
    engine::Animator& door = Make(kDoor);
    door.SetTrigger("Knock");
    // Transitions are tested before time moves, so Knocked is entered at the start of the frame
    // and receives all 0.3 s of it.
    Frame(0.3);
    EXPECT_EQ(State(door), "Knocked");
    EXPECT_NEAR(door.StateTime(), 0.3, 1e-6);
    Frame(0.15);
    EXPECT_EQ(State(door), "Knocked");
    // 0.3 + 0.15 = 0.45 s into a state 0.5 s long gives 0.9.
    EXPECT_NEAR(door.NormalizedTime(), 0.9, 1e-6);
    Frame(0.15);  // reaches 0.5 after 0.05 of this frame
    EXPECT_EQ(State(door), "Closed");
    // 0.45 + 0.15 = 0.6 s overshoots the 0.5 s state by 0.1 s, and that remainder is played in
    // Closed instead of being lost.
    EXPECT_NEAR(door.StateTime(), 0.1, 1e-6);
}

TEST_F(AnimatorTest, AStateEnteredJustAsAFrameEndsFiresItsStartEventsInThatFrame) {
    // First has an event exactly at its length, the latest time allowed, which competes with the
    // exit at the same moment.
    Make(R"({
        "defaultState": "First",
        "states": [{"name": "First", "length": 0.5, "events": [{"time": 0.5, "function": "Hit", "int": 1}]},
                   {"name": "Second", "length": 1, "events": [{"time": 0, "function": "Step"}]}],
        "transitions": [{"from": "First", "to": "Second", "exitTime": 1}]
    })");
    Run(0.375);
    EXPECT_TRUE(lines.empty());
    Frame();  // ends at exactly 0.5
    // The old state's final event comes before the exit. Second is then entered with no time left
    // in the frame, yet its event at 0 still fires.
    EXPECT_EQ(lines, (std::vector<std::string>{"Hit 1 @First 0.500", "Step @Second 0.000"}));
    Frame();
    // The event at 0 has been delivered and must not repeat when Second's time starts to move.
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(AnimatorTest, AnExitTimeWithConditionsWaitsForThemOnceReached) {
    engine::Animator& a = Make(R"({
        "parameters": [{"name": "Ready", "type": "bool"}],
        "defaultState": "Waiting",
        "states": [{"name": "Waiting", "length": 1, "looping": true}, {"name": "Done", "length": 1, "looping": true}],
        "transitions": [{"from": "Waiting", "to": "Done", "exitTime": 0.5, "conditions": [{"bool": "Ready", "is": true}]}]
    })");
    // The condition holds from the start, so only the exit time can delay the transition.
    a.SetBool("Ready", true);
    Run(0.375);
    EXPECT_EQ(State(a), "Waiting");
    Frame();  // 0.5: the exit time
    EXPECT_EQ(State(a), "Done");

    a.Play("Waiting");
    a.SetBool("Ready", false);
    // Runs past the exit time at 0.5 with the condition unmet, so nothing happens.
    Run(0.75);
    EXPECT_EQ(State(a), "Waiting");
    a.SetBool("Ready", true);  // past the exit time: taken at once
    Frame();
    EXPECT_EQ(State(a), "Done");
    // The transition is taken at the start of the frame, so the whole 0.125 s goes to Done.
    EXPECT_NEAR(a.StateTime(), 0.125, 1e-6);
}

TEST_F(AnimatorTest, ADampedFloatMovesSmoothlyToItsTargetWithoutOvershooting) {
    engine::Animator& door = Make(kDoor);
    const float dt = 1.0f / 60;
    float last = 0;
    for (int frame = 1; frame <= 120; ++frame) {
        // The time step is passed in and no frame is run: each call moves the value on by itself.
        door.SetFloat("Speed", 1, 0.3f, dt);
        const float v = door.GetFloat("Speed");
        // Strictly rising and never above the target, which rules out both stalling and overshoot.
        ASSERT_GT(v, last) << "frame " << frame;
        ASSERT_LE(v, 1.0f) << "frame " << frame;
        last = v;
        if (frame == 18) {  // one damping time: a critically damped value is about 60 % of the way
            EXPECT_GT(v, 0.5f);
            EXPECT_LT(v, 0.7f);
        }
    }
    EXPECT_GT(last, 0.995f);  // after two seconds

    door.SetFloat("Speed", 0.25f);  // undamped: at once, and the motion is forgotten
    EXPECT_FLOAT_EQ(door.GetFloat("Speed"), 0.25f);
    // The target equals the current value, so any speed left over from the damped run would show
    // up as drift away from 0.25.
    door.SetFloat("Speed", 0.25f, 0.3f, dt);
    EXPECT_FLOAT_EQ(door.GetFloat("Speed"), 0.25f);
    door.SetFloat("Speed", 0.75f, 0, dt);  // no damping time: at once
    EXPECT_FLOAT_EQ(door.GetFloat("Speed"), 0.75f);
}

TEST_F(AnimatorTest, PlayStartsAStateByNameFromItsBeginning) {
    engine::Animator& door = Make(kDoor);
    Run(0.625);
    door.Play("Knocked");
    EXPECT_EQ(State(door), "Knocked");
    // Play acts immediately, without waiting for a frame.
    EXPECT_EQ(door.StateTime(), 0);
    Run(0.25);
    EXPECT_EQ(door.StateTime(), 0.25);
    door.Play("Knocked");  // the current state starts over too
    EXPECT_EQ(door.StateTime(), 0);

    door.Play("Flying");
    door.Play("Flying");
    // An unknown name leaves the current state alone, and repeating the call doesn't repeat the
    // warning.
    EXPECT_EQ(State(door), "Knocked");
    EXPECT_EQ(host.Log.Count(host::LogLevel::Warning, "no state \"Flying\" in controller"), 1u);
}

// Walk has events at both 0 and 1, which fall on the same instant whenever it loops. Burst lists
// its events out of order. Flutter lasts 0.125 s, short enough to loop more than once within a
// long frame.
constexpr const char* kWalk = R"({
    "defaultState": "Walk",
    "states": [{"name": "Walk", "length": 1, "looping": true,
                "events": [{"time": 0, "function": "Hit", "int": 0}, {"time": 0.5, "function": "Step"},
                           {"time": 1, "function": "Hit", "int": 9}]},
               {"name": "Burst", "length": 1,
                "events": [{"time": 0.3, "function": "Hit", "int": 3}, {"time": 0.1, "function": "Hit", "int": 1},
                           {"time": 0.2, "function": "Hit", "int": 2}]},
               {"name": "Flutter", "length": 0.125, "looping": true,
                "events": [{"time": 0.0625, "function": "Step"}]}]
})";

TEST_F(AnimatorTest, EventsFireOncePerPassInOrderOnEveryLoop) {
    Make(kWalk);
    Run(0.375);
    EXPECT_EQ(lines, (std::vector<std::string>{"Hit 0 @Walk 0.000"}));
    Frame();  // reaches 0.5
    EXPECT_EQ(lines.back(), "Step @Walk 0.500");
    lines.clear();
    Run(1.5);
    // State time keeps counting across loops, hence 1.500 and 2.000. At each seam the event at the
    // end of the old pass comes before the one at the start of the new pass, and both report the
    // same time.
    EXPECT_EQ(lines, (std::vector<std::string>{"Hit 9 @Walk 1.000", "Hit 0 @Walk 1.000", "Step @Walk 1.500",
                                               "Hit 9 @Walk 2.000", "Hit 0 @Walk 2.000"}));
}

TEST_F(AnimatorTest, ALongFramePassesSeveralEventsAndLoopsInOrder) {
    engine::Animator& a = Make(kWalk);
    // Called before the first frame, so Walk's event at 0 is never reached and the journal starts
    // with Burst.
    a.Play("Burst");
    Frame(1.0 / 3);  // the longest frame there is
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Hit 1 @Burst 0.100", "Hit 2 @Burst 0.200", "Hit 3 @Burst 0.300"}));
    lines.clear();
    a.Play("Flutter");
    Frame(1.0 / 3);
    // A third of a second covers two full passes of 0.125 s and part of a third: the events fall
    // at 0.0625, 0.1875 and 0.3125, and the next would be at 0.4375.
    EXPECT_EQ(lines, (std::vector<std::string>{"Step @Flutter 0.062", "Step @Flutter 0.188",
                                               "Step @Flutter 0.312"}));
}

TEST_F(AnimatorTest, EventsCallTheFirstBehaviourWithTheOperationAndPassTheirInt) {
    // Built by hand instead of with Make because the order of components matters: Listener has to
    // come before Bystander.
    engine::Object& o = engine.CreateObject("Door");
    o.AddComponent<Listener>();
    o.AddComponent<Bystander>();
    auto* a = o.AddComponent<engine::Animator>();
    // The events cover the ways an "int" can fit or not. Hit without one receives 0, Step takes no
    // argument and so ignores its 5, and "Nobody" matches no operation at all.
    a->SetController(Controller(R"({
        "defaultState": "A",
        "states": [{"name": "A", "length": 1, "looping": true,
                    "events": [{"time": 0.25, "function": "Hit", "int": 7}, {"time": 0.5, "function": "Hit"},
                               {"time": 0.625, "function": "Step", "int": 5}, {"time": 0.75, "function": "Shared"},
                               {"time": 0.875, "function": "Nobody"}]}]
    })"));
    Run(2);
    EXPECT_EQ(lines, (std::vector<std::string>{"Hit 7 @A 0.250", "Hit 0 @A 0.500", "Step @A 0.625",
                                               "Listener.Shared", "Hit 7 @A 1.250", "Hit 0 @A 1.500",
                                               "Step @A 1.625", "Listener.Shared"}));
    // The event passes twice in two loops but is reported once, and as a warning, so a missing
    // handler doesn't count as an error.
    EXPECT_EQ(host.Log.Count(host::LogLevel::Warning, "no behaviour has the operation \"Nobody\""), 1u);
    EXPECT_EQ(host.Log.Count(host::LogLevel::Error), 0u);
}

constexpr const char* kSkipping = R"({
    "defaultState": "Start",
    "states": [{"name": "Start", "length": 1,
                "events": [{"time": 0.25, "function": "Skip"}, {"time": 0.5, "function": "Step"}]},
               {"name": "Other", "length": 1, "events": [{"time": 0.0, "function": "Step"}]}]
})";

TEST_F(AnimatorTest, AnEventThatPlaysAStateEndsTheOldPassAtItsMoment) {
    engine::Animator& a = Make(kSkipping);
    // The frame is split at the event: 0.25 s belong to Start, and the remaining 0.0625 s are
    // played in Other, whose event at 0 fires on the way.
    Frame(0.3125);
    EXPECT_EQ(lines, (std::vector<std::string>{"Skip @Start 0.250", "Step @Other 0.000"}));
    EXPECT_EQ(State(a), "Other");
    EXPECT_EQ(a.StateTime(), 0.0625);
}

TEST_F(AnimatorTest, SwappingTheControllerKeepsSharedParametersAndStartsTheNewDefaultState) {
    engine::Animator& a = Make(kDoor);
    const auto door = a.Controller();
    // Speed matches the door's parameter in name and type, Open only in name, and Rusty is new.
    const auto gate = Controller(R"({
        "parameters": [{"name": "Speed", "type": "float"}, {"name": "Open", "type": "int", "default": 4},
                       {"name": "Rusty", "type": "bool", "default": true}],
        "defaultState": "Still",
        "states": [{"name": "Still", "length": 1, "looping": true}, {"name": "Moving", "length": 1, "looping": true}],
        "transitions": [{"from": "Still", "to": "Moving", "conditions": [{"float": "Speed", "greater": 0.5}]}]
    })");
    // Below the 0.5 threshold, so it is Open that moves the door, and the value can later be
    // recognised as carried over.
    a.SetFloat("Speed", 0.4f);
    a.SetBool("Open", true);
    Run(0.5);
    ASSERT_EQ(State(a), "Opening");

    a.SetController(gate);
    EXPECT_EQ(State(a), "Still");
    EXPECT_EQ(a.StateTime(), 0);
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 0.4f);  // same name and type: kept
    EXPECT_EQ(a.GetInteger("Open"), 4);          // another type: its default
    EXPECT_TRUE(a.GetBool("Rusty"));
    a.SetFloat("Speed", 0.75f);
    Frame();
    EXPECT_EQ(State(a), "Moving");

    // Values come from the controller being replaced. Speed arrives with the 0.75 set on the gate,
    // while Open, an int there, falls back to the bool's default; the true set on the door earlier
    // is not brought back.
    a.SetController(door);
    // Still Closed although Speed is above 0.5, because transitions wait for the next frame.
    EXPECT_EQ(State(a), "Closed");
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 0.75f);
    EXPECT_FALSE(a.GetBool("Open"));
}

TEST_F(AnimatorTest, AnEventCanSwapTheControllerOrDisableItsAnimator) {
    engine::Animator& a = Make(R"({
        "defaultState": "A",
        "states": [{"name": "A", "length": 1,
                    "events": [{"time": 0.25, "function": "Swap"}, {"time": 0.5, "function": "Step"}]}]
    })");
    // The replacement also has an event at 0, which shows whether the new controller runs within
    // the frame of the swap.
    listener->SwapTo = Controller(R"({
        "defaultState": "B",
        "states": [{"name": "B", "length": 1,
                    "events": [{"time": 0, "function": "Step"}, {"time": 0.5, "function": "Off"},
                               {"time": 0.75, "function": "Step"}]}]
    })");
    Frame(0.3125);  // the new controller starts at 0 and plays from the next frame
    // Unlike after Play, the 0.0625 s left in the frame are dropped: B stays at 0 and its first
    // event hasn't fired.
    EXPECT_EQ(lines, (std::vector<std::string>{"Swap @A 0.250"}));
    EXPECT_EQ(State(a), "B");
    EXPECT_EQ(a.StateTime(), 0);
    Frame(1.0 / 3);
    // The second step crosses 0.5, where Off disables the animator. The event at 0.75 must then
    // never arrive, however long the test runs on.
    Frame(1.0 / 3);
    EXPECT_EQ(lines, (std::vector<std::string>{"Swap @A 0.250", "Step @B 0.000", "Off @B 0.500"}));
    EXPECT_FALSE(a.Enabled());
    Run(2);
    EXPECT_EQ(lines.size(), 3u);
}

TEST_F(AnimatorTest, ADisabledAnimatorNeitherAdvancesNorFiresAndStartsOverWhenEnabled) {
    engine::Animator& a = Make(kWalk);
    Run(0.25);
    ASSERT_EQ(lines.size(), 1u);
    a.SetEnabled(false);
    Run(3);
    EXPECT_EQ(lines.size(), 1u);
    // Time stays where it stopped; it is enabling that resets it, not disabling.
    EXPECT_EQ(a.StateTime(), 0.25);
    a.Play("Burst");  // kept while disabled...
    EXPECT_EQ(State(a), "Burst");
    a.SetEnabled(true);  // ...until it starts over
    // Enabling returns to the default state, so a state chosen with Play while disabled doesn't
    // survive it.
    EXPECT_EQ(State(a), "Walk");
    EXPECT_EQ(a.StateTime(), 0);
    Frame();
    EXPECT_EQ(lines.back(), "Hit 0 @Walk 0.000");

    a.Owner().SetActive(false);  // an inactive object is the same
    lines.clear();
    Run(2);
    EXPECT_TRUE(lines.empty());
}

TEST_F(AnimatorTest, TimeScaleZeroFreezesItTriggersAndAll) {
    engine::Animator& door = Make(kDoor);
    Run(0.25);
    engine.SetTimeScale(0);
    door.SetTrigger("Knock");
    // With no time passing, even transitions without an exit time are not tested, so the trigger
    // stays pending instead of being taken or lost.
    Run(2);
    EXPECT_EQ(State(door), "Closed");
    EXPECT_EQ(door.StateTime(), 0.25);
    EXPECT_TRUE(door.GetBool("Knock"));
    engine.SetTimeScale(0.5f);
    Frame();  // scaled: a 0.0625 step
    EXPECT_EQ(State(door), "Knocked");
    // The pending trigger is taken first, so the full scaled step of 0.125 * 0.5 lands in Knocked.
    EXPECT_EQ(door.StateTime(), 0.0625);
}

TEST_F(AnimatorTest, StateSpeedScalesPlaybackAndZeroHoldsIt) {
    engine::Animator& a = Make(R"({
        "defaultState": "Slow",
        "states": [{"name": "Slow", "length": 1, "speed": 0.5, "events": [{"time": 0.25, "function": "Step"}]},
                   {"name": "Held", "length": 1, "speed": 0}]
    })");
    // 0.375 s at half speed is only 0.1875 of state time, short of the event at 0.25.
    Run(0.375);
    EXPECT_TRUE(lines.empty());
    Frame();  // 0.5 s of play at half speed
    EXPECT_EQ(lines, (std::vector<std::string>{"Step @Slow 0.250"}));
    a.Play("Held");
    Run(1);
    EXPECT_EQ(State(a), "Held");
    // A speed of 0 is valid: the state remains current and its time never leaves 0.
    EXPECT_EQ(a.StateTime(), 0);
}

TEST_F(AnimatorTest, AStateThatDoesNotLoopHoldsItsEnd) {
    engine::Animator& a = Make(kWalk);
    a.Play("Burst");
    Run(3);
    EXPECT_EQ(State(a), "Burst");
    // Time is held at the state's length, so after three seconds the normalized value is 1 and not
    // 3.
    EXPECT_EQ(a.NormalizedTime(), 1);
    // Each Burst event fired once; holding the end doesn't fire them again.
    EXPECT_EQ(lines.size(), 3u);
}

TEST_F(AnimatorTest, LayersPlaySideBySideOnTheSameParameters) {
    engine::Animator& a = Make(R"({
        "parameters": [{"name": "Go", "type": "trigger"}],
        "layers": [{"name": "Legs", "defaultState": "Stand",
                    "states": [{"name": "Stand", "length": 1, "looping": true},
                               {"name": "Run", "length": 0.5, "looping": true,
                                "events": [{"time": 0.25, "function": "Step"}]}],
                    "transitions": [{"from": "Stand", "to": "Run", "conditions": [{"trigger": "Go"}]}]},
                   {"name": "Arms", "defaultState": "Rest",
                    "states": [{"name": "Rest", "length": 1, "looping": true},
                               {"name": "Punch", "length": 0.5, "events": [{"time": 0.25, "function": "Hit", "int": 1}]}],
                    "transitions": [{"from": "Punch", "to": "Rest", "exitTime": 1}]}]
    })");
    ASSERT_EQ(a.LayerCount(), 2);
    a.SetTrigger("Go");
    // The name finds its layer: only Arms changes, and at once, while the trigger for Legs waits
    // for the next frame.
    a.Play("Punch");
    EXPECT_EQ(a.CurrentStateName(0), "Stand");
    EXPECT_EQ(a.CurrentStateName(1), "Punch");
    Run(0.25);  // the first layer's event comes first in the frame both fire
    // The second line says Run although the event belongs to Punch, because At reports the first
    // layer's state.
    EXPECT_EQ(lines, (std::vector<std::string>{"Step @Run 0.250", "Hit 1 @Run 0.250"}));
    EXPECT_TRUE(a.IsInState("Punch"));
    Run(0.25);
    EXPECT_EQ(a.CurrentStateName(0), "Run");
    // Punch has reached its 0.5 s and left through the exit time, while Run, just as long, loops
    // on.
    EXPECT_EQ(a.CurrentStateName(1), "Rest");
    EXPECT_FALSE(a.IsInState("Punch"));
}

TEST_F(AnimatorTest, TransitionsThatFeedEachOtherAreCutShortWithAWarning) {
    // Both transitions hold on the same bool, so each state leads straight to the other and the
    // chain would never settle by itself.
    engine::Animator& a = Make(R"({
        "parameters": [{"name": "On", "type": "bool", "default": true}],
        "defaultState": "A",
        "states": [{"name": "A", "length": 1}, {"name": "B", "length": 1}],
        "transitions": [{"from": "A", "to": "B", "conditions": [{"bool": "On", "is": true}]},
                        {"from": "B", "to": "A", "conditions": [{"bool": "On", "is": true}]}]
    })");
    Run(0.5);
    // Four frames run into the limit, but the layer is reported only once.
    EXPECT_EQ(host.Log.Count(host::LogLevel::Warning, "state changes in one frame on layer \"Base\""), 1u);
    a.SetBool("On", false);
    Frame();
    // Exactly one frame's worth, so the frames that were cut short added no time to the state.
    EXPECT_EQ(a.StateTime(), 0.125);
}

TEST_F(AnimatorTest, UnknownParametersAndParametersOfAnotherTypeAreWarnedOncePerName) {
    engine::Animator& door = Make(kDoor);
    for (int i = 0; i < 3; ++i) {
        door.SetBool("Ajar", true);
        door.SetBool("Speed", true);
        // Reading a parameter as the wrong type yields 0 instead of converting its value.
        EXPECT_EQ(door.GetFloat("Open"), 0);
    }
    EXPECT_EQ(host.Log.Count(host::LogLevel::Warning, "no parameter \"Ajar\" in controller"), 1u);
    EXPECT_EQ(host.Log.Count(host::LogLevel::Warning, "parameter \"Speed\" is a float, not a bool"), 1u);
    EXPECT_EQ(host.Log.Count(host::LogLevel::Warning, "parameter \"Open\" is a bool, not a float"), 1u);
    // The mismatched SetBool calls were ignored and left Speed at its default.
    EXPECT_FLOAT_EQ(door.GetFloat("Speed"), 0);
}

// The animation step's place in the frame.
class Driver final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Driver)
public:
    static void Describe(engine::ClassBuilder<Driver>& c) {
        c.Operation("Delayed", &Driver::Delayed).Operation("Step", &Driver::Step);
    }
    // A routine, a delayed call and a tween are started together. Each comes due in the second
    // frame, the one the test records, so their order relative to the animation step can be read
    // from the journal.
    void Start() override {
        StartRoutine(Steps());
        Invoke("Delayed", 0);
        GetEngine()
            .Tweens()
            .LocalMoveX(Owner(), 1, 0.125f)
            .OnComplete(engine::AnswerTo(Owner(), [](engine::Object&) { Note("tween done"); }));
    }
    void Update() override {
        Note("Update");
        // Waits for the second update, so the transition and its event fall in the recorded frame
        // and not in the one that is thrown away.
        if (++updates_ == 2) Owner().GetComponent<engine::Animator>()->SetTrigger("Knock");
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void Delayed() { Note("delayed call"); }
    void Step() { Note("event"); }

private:
    engine::Routine Steps() {
        // Puts the note off by a frame; without it the line would be written when the routine
        // starts.
        co_await engine::NextFrame{};
        Note("routine");
    }
    int updates_ = 0;
};

TEST_F(AnimatorTest, AdvancesAfterUpdateRoutinesAndDelayedCallsAndBeforeTweensAndLateUpdate) {
    engine::Object& o = engine.CreateObject("Door");
    o.AddComponent<Driver>();
    o.AddComponent<engine::Animator>()->SetController(Controller(R"({
        "parameters": [{"name": "Knock", "type": "trigger"}],
        "defaultState": "Idle",
        "states": [{"name": "Idle", "length": 1, "looping": true},
                   {"name": "Knocked", "length": 1, "events": [{"time": 0, "function": "Step"}]}],
        "transitions": [{"from": "Idle", "to": "Knocked", "conditions": [{"trigger": "Knock"}]}]
    })"));
    // Lets Start and the first update run; their notes are cleared so that only the second frame
    // is compared.
    Frame();
    lines.clear();
    Frame();
    EXPECT_EQ(lines, (std::vector<std::string>{"Update", "routine", "delayed call", "event", "tween done",
                                               "LateUpdate"}))
        << "the trigger set in this frame's Update is taken in this frame";
}

// Switches an animator on from its Update.
class Waker final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Waker)
public:
    // Clears the target after the first call, so the animator is enabled once and not restarted on
    // every update. The reference can be empty, hence the check.
    void Update() override {
        if (engine::Animator* a = Target.Get()) a->SetEnabled(true);
        Target = nullptr;
    }
    engine::Ref<engine::Animator> Target;
};

TEST_F(AnimatorTest, AnAnimatorEnabledDuringAFrameAdvancesFromTheNextOne) {
    engine::Animator& a = Make(kWalk);
    a.SetEnabled(false);
    a.Owner().AddComponent<Waker>()->Target = &a;
    Frame();
    EXPECT_TRUE(a.Enabled());
    // Update runs before the animation step, so the animator is already enabled when that step
    // comes, yet it sits this frame out and the event at 0 is not fired.
    EXPECT_TRUE(lines.empty());
    Frame();
    // The first advance comes a frame later and begins at 0, so the opening event is delayed, not
    // skipped.
    EXPECT_EQ(lines, (std::vector<std::string>{"Hit 0 @Walk 0.000"}));
}

}  // namespace
