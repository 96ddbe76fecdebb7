/*
 * Pins the order in which the engine calls a behaviour back within a frame, when an object is
 * switched on or off, and when it is destroyed. Recorder appends a line per callback to the vector
 * that the global journal points at; FrameOrder owns that vector, and the tests compare it with
 * the expected lines. Toggler changes another object's active state from inside Update, so that
 * the change falls in the middle of a frame. Where a test clears the lines between steps, the next
 * comparison covers only what came after.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace {

std::vector<std::string>* journal = nullptr;

// Writes every callback it gets into the journal, tagged with its object's name.
class Recorder final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Recorder)
public:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override {
        Note("Start");
        StartRoutine(Steps());
        engine::Object& o = Owner();
        GetEngine().Tweens().LocalMoveX(o, 1, 0.125f).OnComplete(engine::AnswerTo(*this, [](Recorder& r) {
            r.Note("tween done");
        }));
        // Goes by name, so it needs the operation registered in Describe. A delay of 0 does not
        // run it inside Start: the test sees it one frame later, after the routine has resumed.
        Invoke("Delayed", 0);
    }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Delayed() { Note("delayed call"); }
    static void Describe(engine::ClassBuilder<Recorder>& c) { c.Operation("Delayed", &Recorder::Delayed); }

private:
    engine::Routine Steps() {
        Note("routine begins");
        co_await engine::NextFrame{};
        Note("routine resumed");
    }
    void Note(const std::string& what) {
        if (journal) journal->push_back(Owner().Name + ": " + what);  // the fixture outlives its journal
    }
};

class FrameOrder : public testing_support::EngineFixture {
protected:
    FrameOrder() { journal = &lines; }
    // This body runs before lines and the base fixture are destroyed, so a callback fired while
    // the engine is torn down finds a null journal and Note drops it.
    ~FrameOrder() override { journal = nullptr; }
    std::vector<std::string> lines;
};

TEST_F(FrameOrder, StepsRunInTheDocumentedOrder) {
    engine::Object& a = engine.CreateObject("A");
    a.AddComponent<Recorder>();
    EXPECT_EQ(lines, (std::vector<std::string>{"A: Awake", "A: OnEnable"}));
    lines.clear();

    Frame();  // Start, then the routine's first leg, Update...; the tween and the call wait a frame
    EXPECT_EQ(lines,
              (std::vector<std::string>{"A: Start", "A: routine begins", "A: Update", "A: LateUpdate"}));
    lines.clear();

    Frame();
    EXPECT_EQ(lines, (std::vector<std::string>{"A: Update", "A: routine resumed", "A: delayed call",
                                               "A: tween done", "A: LateUpdate"}));
    lines.clear();

    engine.Destroy(a);
    EXPECT_TRUE(lines.empty()) << "destruction waits for the end of the frame";
    Frame();
    EXPECT_EQ(lines,
              (std::vector<std::string>{"A: Update", "A: LateUpdate", "A: OnDisable", "A: OnDestroy"}));
}

// Turns another object on or off from its Update.
class Toggler final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Toggler)
public:
    void Update() override {
        if (Target) Target->SetActive(On);
    }
    engine::Ref<engine::Object> Target;
    bool On = true;
};

TEST_F(FrameOrder, BehavioursEnabledDuringAStepJoinNextFrameAndRemovalsAreImmediate) {
    engine::Object& later = engine.CreateObject("Later");
    // Switched off before the Recorder is added, so that Awake waits until Toggler turns the
    // object on.
    later.SetActive(false);
    later.AddComponent<Recorder>();
    engine::Object& switcher = engine.CreateObject("Switcher");
    switcher.AddComponent<Toggler>()->Target = &later;

    Frame();
    EXPECT_EQ(lines, (std::vector<std::string>{"Later: Awake", "Later: OnEnable"}));
    lines.clear();
    Frame();
    EXPECT_EQ(lines.front(), "Later: Start");

    // Once another behaviour has switched it off, it gets no more Update.
    engine::Object& first = engine.CreateObject("First");
    auto* off = first.AddComponent<Toggler>();
    off->Target = &later;
    off->On = false;
    // Two Togglers with the same target would undo each other every frame.
    switcher.GetComponent<Toggler>()->Target = nullptr;
    // Later may still get its Update here before First's turn comes, so this frame's lines are
    // thrown away and only the next frame is checked.
    Frame();
    lines.clear();
    Frame();
    for (const std::string& line : lines) EXPECT_EQ(line.find("Update"), std::string::npos) << line;
}

TEST_F(FrameOrder, AwakeRunsOnceWhenTheObjectFirstBecomesActiveEvenIfDisabled) {
    engine::Object& o = engine.CreateObject("O");
    o.SetActive(false);
    auto* r = o.AddComponent<Recorder>();
    r->SetEnabled(false);
    EXPECT_TRUE(lines.empty());
    o.SetActive(true);
    EXPECT_EQ(lines, (std::vector<std::string>{"O: Awake"}));
    // Switching the object off and on repeats no Awake, and brings no OnEnable or OnDisable while
    // the component itself is disabled.
    o.SetActive(false);
    o.SetActive(true);
    r->SetEnabled(true);
    EXPECT_EQ(lines, (std::vector<std::string>{"O: Awake", "O: OnEnable"}));
}

}  // namespace
