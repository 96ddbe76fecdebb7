/*
 * Tests what happens when a button is clicked: its bindings run in order, each finding a behaviour
 * on its target object that has the named operation and calling it, with an int argument where the
 * operation takes one. Two small behaviours record the calls they get. The first group sets
 * bindings in code, where a bad one is logged at the click and the rest still run. The second
 * writes them into a scene file, where a bad one makes the whole scene fail to load.
 */
#include "engine/components/button.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace {

// Records the calls it gets, in order: Bump as -1, Add(n) as n.
class Receiver final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Receiver)
public:
    // The strings given here are the names that bindings call. One operation takes an int and the
    // other nothing, so both kinds of binding can be tried, along with a mismatch in either
    // direction.
    static void Describe(engine::ClassBuilder<Receiver>& c) {
        c.Operation("Bump", &Receiver::Bump).Operation("Add", &Receiver::Add);
    }
    void Bump() { Calls.push_back(-1); }
    void Add(int n) { Calls.push_back(n); }
    std::vector<int> Calls;
};

// Has an operation of its own only.
class Bystander final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Bystander)
public:
    static void Describe(engine::ClassBuilder<Bystander>& c) { c.Operation("Wave", &Bystander::Wave); }
    void Wave() { ++Waves; }
    int Waves = 0;
};

class ButtonTest : public testing_support::EngineFixture {
protected:
    // Counts logged errors that contain the text; called without one, it gives the total.
    std::size_t Errors(std::string_view text = {}) const {
        return host.Log.Count(host::LogLevel::Error, text);
    }

    // Declaration order matters twice. Each parent must exist before its child, which gives the
    // button the path Canvas/PausePanel/Resume that the error test looks for. The bystander must
    // be added to the target before the receiver, so that a search for "Bump" has to pass over a
    // behaviour lacking it.
    engine::Object& canvas_ = engine.CreateObject("Canvas");
    engine::Object& panel_ = engine.CreateObject("PausePanel", &canvas_);
    engine::Button& button_ = *engine.CreateObject("Resume", &panel_).AddComponent<engine::Button>();
    engine::Object& target_ = engine.CreateObject("GameManager");
    Bystander& bystander_ = *target_.AddComponent<Bystander>();
    Receiver& receiver_ = *target_.AddComponent<Receiver>();
};

TEST_F(ButtonTest, ClickRunsEachBindingInOrderWithItsArgument) {
    // A binding is a target, an operation name and an optional argument. The last one passes 0,
    // which must arrive as a real argument and not be taken for a missing one.
    button_.OnClick = {{&target_, "Add", 5}, {&target_, "Bump", std::nullopt}, {&target_, "Add", 0}};
    EXPECT_TRUE(button_.Click());
    EXPECT_EQ(receiver_.Calls, (std::vector<int>{5, -1, 0}));
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(ButtonTest, CallsTheFirstBehaviourOfTheTargetThatHasTheOperation) {
    // A second behaviour with the same operations must stay untouched, as a binding calls one
    // match and not all of them.
    Receiver& second = *target_.AddComponent<Receiver>();
    button_.OnClick = {{&target_, "Bump", std::nullopt}, {&target_, "Wave", std::nullopt}};
    button_.Click();
    EXPECT_EQ(receiver_.Calls, (std::vector<int>{-1}));  // the bystander before it lacks Bump
    EXPECT_TRUE(second.Calls.empty());
    EXPECT_EQ(bystander_.Waves, 1);
}

TEST_F(ButtonTest, BadBindingIsLoggedWithTheControlAndTheNextOneStillRuns) {
    engine::Object& gone = engine.CreateObject("Gone");
    engine::Ref<engine::Object> goneRef = &gone;
    engine.Destroy(gone);
    // The reference is checked after a tick, when the destroyed object must be gone. The assertion
    // makes sure that the "missing target" case below really starts from an empty reference. The
    // name gone must not be used from here on.
    engine.Tick(0.1);
    ASSERT_FALSE(goneRef);

    struct Case {
        const char* Name;
        engine::ButtonBinding Bad;
        const char* Mentions;  // besides the control's path
    };
    // The first two rows differ in how the target came to be missing: one reference once pointed
    // at an object since destroyed, the other never had one.
    const Case cases[] = {
        {"missing target", {goneRef, "Bump", std::nullopt}, "Bump"},
        {"no such target", {nullptr, "Bump", std::nullopt}, "Bump"},
        {"unknown operation", {&target_, "Explode", std::nullopt}, "Explode"},
        {"int operation without its argument", {&target_, "Add", std::nullopt}, "Add"},
        {"argument to an operation without one", {&target_, "Bump", 3}, "Bump"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        host.Log.Clear();
        receiver_.Calls.clear();
        button_.OnClick = {c.Bad, {&target_, "Add", 7}};
        // True means that the press was accepted, not that each binding succeeded.
        EXPECT_TRUE(button_.Click());
        EXPECT_EQ(receiver_.Calls, (std::vector<int>{7}));  // nothing from the bad one, the good one ran
        // One error in total, and one match for each of the two texts below, means that a single
        // message names both the control's path and the operation.
        ASSERT_EQ(Errors(), 1u);
        EXPECT_EQ(Errors("Canvas/PausePanel/Resume"), 1u);
        EXPECT_EQ(Errors(c.Mentions), 1u);
    }
}

TEST_F(ButtonTest, ClickIsIgnoredUnlessInteractableActiveAndEnabled) {
    button_.OnClick = {{&target_, "Bump", std::nullopt}};
    struct Case {
        const char* Name;
        bool Interactable, Enabled, PanelActive, Clicks;
    };
    // The first row has all three conditions met and each later row takes one away. In the last
    // the button's own object is left alone and its parent is switched off.
    const Case cases[] = {
        {"ready", true, true, true, true},
        {"not interactable", false, true, true, false},
        {"disabled", true, false, true, false},
        {"under an inactive panel", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        receiver_.Calls.clear();
        // All three switches are set for each case, so nothing carries over from the row before.
        button_.Interactable = c.Interactable;
        button_.SetEnabled(c.Enabled);
        panel_.SetActive(c.PanelActive);
        EXPECT_EQ(button_.Click(), c.Clicks);
        EXPECT_EQ(receiver_.Calls.size(), c.Clicks ? 1u : 0u);
    }
}

// Bindings laid out in a scene file are checked when the scene loads, not when the button is first pressed.
class ButtonLayout : public testing_support::ContentFixture {
protected:
    ButtonLayout() {
        // A scene file names behaviours by their type, so both classes have to be registered
        // before any scene using them is loaded.
        engine.Classes().Add<Receiver>();
        engine.Classes().Add<Bystander>();
    }
    // Writes a scene with one control at Canvas/Resume, splicing the arguments into the JSON
    // unescaped. The control is a component type such as Button or Slider, the field is the name
    // of its binding list, and bindings are JSON objects separated by commas, without the
    // surrounding brackets. Spare has no components, for the case of a target without behaviours.
    void WriteScene(const std::string& control, const std::string& field, const std::string& bindings) {
        content.Scene("Menu", R"({"objects": [
            {"name": "GameManager", "components": [{"type": "Bystander"}, {"type": "Receiver"}]},
            {"name": "Spare"},
            {"name": "Canvas", "components": [{"type": "Canvas"}],
             "children": [{"name": "Resume", "rect": {"size": [300, 100]}, "components": [{"type": ")" +
                                  control + R"(", "fields": {")" + field + R"(": [)" + bindings +
                                  "]}}]}]}]}");
    }
};

TEST_F(ButtonLayout, BindingsThatCannotRunAreLayoutErrorsNamingFileObjectAndField) {
    const std::string good = R"({"Target": "GameManager", "Call": "Add", "Argument": 4})";
    struct Case {
        const char* Control;
        const char* Field;
        const char* Bad;
        const char* Message;
    };
    // The good binding is written first and takes index 0, so each message must point at index 1.
    // That shows the position is counted, and that a valid neighbour is not blamed. The Slider row
    // shows that the check covers another control and field as well.
    const Case cases[] = {
        {"Button", "OnClick", R"({"Target": "GameManager", "Call": "Explode"})",
         "object \"Canvas/Resume\": Button.OnClick[1].Call: no behaviour of \"GameManager\" has the "
         "operation "
         "\"Explode\" (it has Bystander, Receiver)"},
        {"Button", "OnClick", R"({"Target": "Spare", "Call": "Bump"})",
         "Button.OnClick[1].Call: no behaviour of \"Spare\" has the operation \"Bump\" (it has no "
         "behaviours)"},
        {"Button", "OnClick", R"({"Target": "GameManager", "Call": "Add"})",
         "Button.OnClick[1].Call: the operation \"Add\" of Receiver needs an int \"Argument\""},
        {"Button", "OnClick", R"({"Target": "GameManager", "Call": "Bump", "Argument": 2})",
         "Button.OnClick[1].Call: the operation \"Bump\" of Receiver takes no \"Argument\""},
        {"Button", "OnClick", R"({"Call": "Bump"})", "Button.OnClick[1]: a binding needs a \"Target\""},
        {"Button", "OnClick", R"({"Target": "GameManager"})",
         "Button.OnClick[1]: a binding needs a \"Call\""},
        {"Button", "OnClick", R"({"Target": "Nowhere", "Call": "Bump"})",
         "Button.OnClick[1].Target: dangling reference: no object at \"Nowhere\""},
        {"Slider", "OnValueChanged", R"({"Target": "GameManager", "Call": "Wave!"})",
         "object \"Canvas/Resume\": Slider.OnValueChanged[1].Call: no behaviour of \"GameManager\" has the "
         "operation \"Wave!\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Bad);
        host.Log.Clear();
        WriteScene(c.Control, c.Field, good + ", " + c.Bad);
        EXPECT_FALSE(engine.LoadSceneNow("Menu"));
        // The last log line is printed as a hint on failure. The test for an empty log is needed
        // because back() on an empty container is undefined.
        EXPECT_TRUE(Logged(c.Message)) << (host.Log.Lines().empty() ? "" : host.Log.Lines().back().Message);
        EXPECT_TRUE(Logged("scenes/Menu.json"));
        EXPECT_EQ(host.Log.Count(host::LogLevel::Error), 2u) << "the scene's refusal and the one binding";
    }
}

TEST_F(ButtonLayout, GoodBindingsLoadAndRunWhenPressed) {
    WriteScene(
        "Button", "OnClick",
        R"({"Target": "GameManager", "Call": "Add", "Argument": 4}, {"Target": "GameManager", "Call": "Wave"},
                  {"Target": "GameManager", "Call": "Bump"})");
    // The streamed text is evaluated only if the assertion fails, so back() is not reached when a
    // clean load has logged nothing.
    ASSERT_TRUE(engine.LoadSceneNow("Menu")) << host.Log.Lines().back().Message;
    EXPECT_TRUE(engine.ClickButton("Canvas/Resume"));
    engine::Object* manager = engine.Find("GameManager");
    // The calls to Add and Bump arrive in the order written, while Wave, placed between them, goes
    // to the other behaviour and leaves no gap here.
    EXPECT_EQ(manager->GetComponent<Receiver>()->Calls, (std::vector<int>{4, -1}));
    EXPECT_EQ(manager->GetComponent<Bystander>()->Waves, 1);
    EXPECT_EQ(host.Log.Count(host::LogLevel::Error), 0u);
}

}  // namespace
