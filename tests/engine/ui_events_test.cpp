/*
 * Drives the interface with pointer events as a touch screen would and checks which control
 * receives them. Events are queued on the test host, one engine frame is run, and the result shows
 * in a control's state, in the input that game code reads, or in a counter bound to the controls'
 * events. Buttons and the slider share that one counter, so a test with both counts both. What
 * lies on top, what is switched off and where a press began decide who gets it; scripted clicks
 * are held to the same conditions.
 */
#include "engine/ui/ui_events.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/components/button.hpp"
#include "engine/components/canvas.hpp"
#include "engine/components/image.hpp"
#include "engine/components/on_screen_controls.hpp"
#include "engine/components/slider.hpp"
#include "engine/components/text.hpp"
#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace {

using engine::RectTransform;

class Counter final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Counter)
public:
    static void Describe(engine::ClassBuilder<Counter>& c) { c.Operation("Bump", &Counter::Bump); }
    void Bump() { ++Bumps; }
    int Bumps = 0;
};

// A 1920 x 1080 screen with one canvas. Positions are screen pixels, origin top-left.
class UiEventsTest : public testing_support::EngineFixture {
protected:
    // The rectangle holds the two anchor corners, the size and the pivot. Anchors are fractions of
    // the parent measured from its bottom-left, and the position is an offset from them with y up,
    // while pointer events have y down: an offset of -260 from the middle of a 1080 screen is
    // pixel row 540 + 260 = 800.
    engine::Object& Element(const char* name, engine::Object& parent, RectTransform rect,
                            engine::Vec2 position = {0, 0}) {
        engine::Object& o = engine.CreateObject(name, &parent);
        o.Rect = rect;
        o.SetLocalPosition({position.x, position.y, 0});
        return o;
    }
    engine::Button& MakeButton(const char* name, engine::Object& parent, RectTransform rect,
                               engine::Vec2 position = {0, 0}) {
        engine::Object& o = Element(name, parent, rect, position);
        o.AddComponent<engine::Image>();
        auto* b = o.AddComponent<engine::Button>();
        // Every button made here bumps the same counter, so Clicks doesn't tell which one fired.
        b->OnClick = {{&target_, "Bump", std::nullopt}};
        return *b;
    }
    // One frame with these pointer events.
    void Pointers(std::vector<host::PointerEvent> events) {
        // All events of one call are queued before the frame begins, so they are handled in order
        // within a single frame. A test that needs to see the state between press and release
        // makes two calls.
        for (const auto& e : events) host.Input.Pointer(e.Id, e.Kind, e.X, e.Y);
        host.Input.BeginFrame();
        Frame();
    }
    void Tap(float x, float y, int id = 1) {
        Pointers({{id, host::PointerKind::Down, x, y}, {id, host::PointerKind::Up, x, y}});
    }
    int Clicks() const { return counter_.Bumps; }

    // The order of these members matters, since they are initialised from top to bottom: the
    // button is bound to target_ and placed under canvas_, so both must exist before it.
    engine::Object& target_ = engine.CreateObject("Target");
    Counter& counter_ = *target_.AddComponent<Counter>();
    engine::Object& canvas_ = engine.CreateObject("Canvas");
    engine::Canvas& canvasComponent_ = *canvas_.AddComponent<engine::Canvas>();
    // 200 x 100 in the middle of the screen: pixels 860..1060 across, 490..590 down.
    engine::Button& button_ =
        MakeButton("Play", canvas_, {{0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0.5f, 0.5f}});
};

constexpr host::PointerKind kDown = host::PointerKind::Down;
constexpr host::PointerKind kMove = host::PointerKind::Move;
constexpr host::PointerKind kUp = host::PointerKind::Up;

TEST_F(UiEventsTest, AButtonFiresOnReleaseOverItselfOnly) {
    Tap(960, 540);
    EXPECT_EQ(Clicks(), 1);
    Tap(100, 100);
    EXPECT_EQ(Clicks(), 1) << "a tap beside it";

    // The press gets a frame of its own, so the Pressed state can be read before the finger moves
    // away.
    Pointers({{1, kDown, 960, 540}});
    EXPECT_EQ(button_.CurrentState(), engine::Button::State::Pressed);
    EXPECT_EQ(Clicks(), 1) << "not on the press";
    Pointers({{1, kMove, 1500, 540}, {1, kUp, 1500, 540}});
    EXPECT_EQ(Clicks(), 1) << "slid off before lifting";
    EXPECT_EQ(button_.CurrentState(), engine::Button::State::Normal);

    // The control is settled where the finger goes down; lifting over the button doesn't make up
    // for a press that began beside it.
    Pointers({{2, kDown, 100, 100}, {2, kMove, 960, 540}, {2, kUp, 960, 540}});
    EXPECT_EQ(Clicks(), 1) << "pressed elsewhere and slid on";

    button_.Interactable = false;
    Tap(960, 540);
    EXPECT_EQ(Clicks(), 1);
    EXPECT_EQ(button_.CurrentState(), engine::Button::State::Disabled);
}

TEST_F(UiEventsTest, APressOnALabelOfAButtonPressesTheButton) {
    // Anchors from 0 to 1 with no extra size fill the parent, so the label covers the whole
    // button.
    engine::Object& label = Element("Label", button_.Owner(), {{0, 0}, {1, 1}, {0, 0}, {0.5f, 0.5f}});
    label.AddComponent<engine::Image>();  // an icon drawn over the button, hit first
    Tap(960, 540);
    EXPECT_EQ(Clicks(), 1);
    // LastPressed names the element that was hit, not the button above it in the hierarchy that
    // took the click.
    EXPECT_EQ(engine.Ui().LastPressed(), &label);
}

TEST_F(UiEventsTest, ACoveredButtonGivesThePressToTheCover) {
    // Made after the button under the same canvas, so it lies on top. Unlike the label it is not
    // the button's child, so a press on it ends there and doesn't reach the button.
    engine::Object& cover = Element("Cover", canvas_, {{0, 0}, {1, 1}, {0, 0}, {0.5f, 0.5f}});
    auto* image = cover.AddComponent<engine::Image>();
    Tap(960, 540);
    EXPECT_EQ(Clicks(), 0);
    EXPECT_EQ(engine.Ui().LastPressed(), &cover);

    image->RaycastTarget = false;  // a decoration lets presses through
    Tap(960, 540);
    EXPECT_EQ(Clicks(), 1);

    image->RaycastTarget = true;
    cover.SetActive(false);  // a hidden cover covers nothing
    Tap(960, 540);
    EXPECT_EQ(Clicks(), 2);
}

TEST_F(UiEventsTest, TheCanvasSortedHighestIsOnTopAndADisabledOneTakesNothing) {
    engine::Object& overlay = engine.CreateObject("Overlay");
    auto* overlayCanvas = overlay.AddComponent<engine::Canvas>();
    engine::Object& shade = Element("Shade", overlay, {{0, 0}, {1, 1}, {0, 0}, {0.5f, 0.5f}});
    shade.AddComponent<engine::Image>();

    // Only the order changes between the taps, not the place: the shade fills the screen and lies
    // over the button as soon as its canvas sorts higher.
    overlayCanvas->SortOrder = -1;  // below the button's canvas
    Tap(960, 540);
    EXPECT_EQ(Clicks(), 1);
    overlayCanvas->SortOrder = 1;
    Tap(960, 540);
    EXPECT_EQ(Clicks(), 1);
    EXPECT_EQ(engine.Ui().LastPressed(), &shade);

    overlayCanvas->SetEnabled(false);
    canvasComponent_.SetEnabled(false);
    Tap(960, 540);
    EXPECT_EQ(Clicks(), 1);
    // A press that hits nothing clears LastPressed; the shade from the tap before is not kept.
    EXPECT_EQ(engine.Ui().LastPressed(), nullptr) << "nothing takes the press";
    // The overlay stays disabled. It still sorts higher, but that no longer matters, and the
    // button gets the tap.
    canvasComponent_.SetEnabled(true);
    Tap(960, 540);
    EXPECT_EQ(Clicks(), 2);
}

TEST_F(UiEventsTest, APressEndsWhenItsCanvasIsSwitchedOffMidway) {
    Pointers({{1, kDown, 960, 540}});
    // Switched off between the press and the release, so the release finds the press already given
    // up. The click is lost, not saved until the canvas is back.
    canvasComponent_.SetEnabled(false);
    Pointers({{1, kUp, 960, 540}});
    canvasComponent_.SetEnabled(true);
    EXPECT_EQ(Clicks(), 0);
    EXPECT_EQ(button_.CurrentState(), engine::Button::State::Normal);
}

TEST_F(UiEventsTest, ASliderTakesTheValueUnderThePointerAndDrags) {
    // 400 wide, pixels 760..1160 across, 800 down.
    engine::Object& o =
        Element("Volume", canvas_, {{0.5f, 0.5f}, {0.5f, 0.5f}, {400, 40}, {0.5f, 0.5f}}, {0, -260});
    // The range is 0 to 10 over 400 pixels from 760: x 860 is a quarter of the way, 2.5, and x
    // 1060 is three quarters, 7.5.
    auto* slider = o.AddComponent<engine::Slider>();
    slider->MaxValue = 10;
    slider->OnValueChanged = {{&target_, "Bump", std::nullopt}};
    Pointers({{1, kDown, 860, 800}});
    EXPECT_FLOAT_EQ(slider->Value(), 2.5f);
    EXPECT_TRUE(slider->Dragging());
    Pointers({{1, kMove, 1060, 700}});  // off it vertically: a drag goes on
    EXPECT_FLOAT_EQ(slider->Value(), 7.5f);
    // The move and the release share a frame. The move drags the value to its maximum; the release
    // at the same place changes nothing, so the notices are 2.5, 7.5 and 10.
    Pointers({{1, kMove, 5000, 700}, {1, kUp, 5000, 700}});
    EXPECT_FLOAT_EQ(slider->Value(), 10);
    EXPECT_FALSE(slider->Dragging());
    EXPECT_EQ(Clicks(), 3) << "one change notice per new value";
    Pointers({{1, kMove, 760, 800}});
    EXPECT_FLOAT_EQ(slider->Value(), 10) << "moves after the release do nothing";
}

TEST_F(UiEventsTest, TheOnScreenStickHoldsTheNamedAxesWhileDragged) {
    // 200 x 200 at the bottom-left, centre at pixels (200, 880); full deflection 100 pixels away.
    engine::Object& o = Element("Stick", canvas_, {{0, 0}, {0, 0}, {200, 200}, {0.5f, 0.5f}}, {200, 200});
    auto* stick = o.AddComponent<engine::OnScreenJoystick>();
    engine::Object& knob = Element("Knob", o, {{0.5f, 0.5f}, {0.5f, 0.5f}, {60, 60}, {0.5f, 0.5f}});
    stick->Handle = &knob;
    // The same input that game code reads, so the test sees the stick as the game would.
    const host::Input& input = *engine.Services().Input;
    host.Input.SetAxis("Horizontal", 0.25f);  // a gamepad's stick, read while the screen's is idle

    Pointers({{3, kDown, 250, 880}});
    // 50 pixels right of the centre out of 100 gives 0.5, which replaces the gamepad's 0.25 and
    // isn't added to it.
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0);
    EXPECT_FLOAT_EQ(knob.LocalPosition().x, 50);
    Pointers({{3, kMove, 200, 780}});  // straight up, to the rim
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0);
    // Pixel y fell from 880 to 780, yet the axis reads +1: up on the screen is positive.
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1);
    Pointers({{3, kMove, 600, 880}});  // far beyond the rim: the deflection stops at 1
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 1);
    Pointers({{3, kUp, 600, 880}});
    // On release the axis goes back to what the gamepad reports, not to zero, and the knob returns
    // to the centre.
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.25f);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0);
    EXPECT_FLOAT_EQ(knob.LocalPosition().x, 0);

    Pointers({{3, kDown, 300, 880}});
    o.SetActive(false);  // the controls are switched off with a finger on the stick
    // No frame runs after the switch-off: hiding the stick lets go of the axis at once, though the
    // finger never lifted.
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.25f);
}

TEST_F(UiEventsTest, OnScreenButtonsHoldTheirKeysAndTwoFingersWorkAtOnce) {
    // Anchored to the bottom-right corner and moved 100 in and 100 up, which puts its centre at
    // pixel (1820, 980).
    engine::Object& jump = Element("Jump", canvas_, {{1, 0}, {1, 0}, {100, 100}, {0.5f, 0.5f}}, {-100, 100});
    jump.AddComponent<engine::OnScreenButton>()->Key = "Space";  // pixels 1770..1870, 930..1030
    engine::Object& stick = Element("Stick", canvas_, {{0, 0}, {0, 0}, {200, 200}, {0.5f, 0.5f}}, {200, 200});
    stick.AddComponent<engine::OnScreenJoystick>();
    const host::Input& input = *engine.Services().Input;

    // Different ids make these two fingers; each stays with the control it went down on until it
    // lifts.
    Pointers({{1, kDown, 250, 880}, {2, kDown, 1820, 980}});
    EXPECT_TRUE(input.GetKeyDown(host::KeyCode::Space));
    EXPECT_TRUE(input.GetKey(host::KeyCode::Space));
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.5f);
    Pointers({{2, kMove, 1000, 500}});  // a finger that slides off keeps the key held
    EXPECT_FALSE(input.GetKeyDown(host::KeyCode::Space)) << "down for one frame only";
    EXPECT_TRUE(input.GetKey(host::KeyCode::Space));
    Pointers({{2, kUp, 1000, 500}});
    // Lifting finger 2 frees the key even though it is far from the button by then.
    EXPECT_FALSE(input.GetKey(host::KeyCode::Space));
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.5f) << "the other finger still holds the stick";

    // A tap within one frame still reads as down for that frame.
    Tap(1820, 980, 4);
    EXPECT_TRUE(input.GetKeyDown(host::KeyCode::Space));
    // The finger is up again by the end of the frame, so GetKeyDown is true while GetKey is false:
    // code that polls only GetKey misses such a tap.
    EXPECT_FALSE(input.GetKey(host::KeyCode::Space));
}

TEST_F(UiEventsTest, AnOnScreenButtonWithAKeyTheGameCannotReadIsReportedOnItsFirstFrame) {
    engine::Object& fire = Element("Fire", canvas_, {{1, 0}, {1, 0}, {100, 100}, {0.5f, 0.5f}}, {-100, 100});
    fire.AddComponent<engine::OnScreenButton>()->Key = "Fier";
    // No pointer event is sent: a wrong key name is reported even if nobody presses the button.
    Frame();
    EXPECT_TRUE(Logged("Canvas/Fire: OnScreenButton has no key \"Fier\""));
    // Emptied so that the next match proves a second report and not the first one again.
    host.Log.Clear();
    Pointers({{1, kDown, 1820, 980}});  // pressed anyway: said again, nothing held
    EXPECT_TRUE(Logged("Canvas/Fire: OnScreenButton has no key \"Fier\""));
    EXPECT_FALSE(fire.GetComponent<engine::OnScreenButton>()->Held());
}

TEST_F(UiEventsTest, AScriptedClickGoesThroughThePointerPath) {
    EXPECT_TRUE(engine.ClickButton("Canvas/Play"));
    EXPECT_EQ(Clicks(), 1);

    // Break puts one obstacle in the button's way and Mend removes it, so each case meets its own
    // obstacle alone and must report that reason.
    struct Case {
        const char* Name;
        std::function<void()> Break, Mend;
        const char* Why;
    };
    engine::Object& cover = Element("Cover", canvas_, {{0, 0}, {1, 1}, {0, 0}, {0.5f, 0.5f}});
    cover.AddComponent<engine::Image>();
    // Hidden until the first case shows it; otherwise it would cover the button in the other cases
    // too.
    cover.SetActive(false);
    const Case cases[] = {
        {"covered", [&] { cover.SetActive(true); }, [&] { cover.SetActive(false); },
         "\"Canvas/Cover\" is on top of it"},
        {"canvas off", [&] { canvasComponent_.SetEnabled(false); },
         [&] { canvasComponent_.SetEnabled(true); }, "it is not on an enabled canvas"},
        {"not interactable", [&] { button_.Interactable = false; }, [&] { button_.Interactable = true; },
         "it is not interactable"},
        {"no area",
         [&] {
             // Its anchors coincide, so the size alone gives the button its extent; at zero
             // nothing is left to hit.
             button_.Owner().Rect.Size = {0, 0};
         },
         [&] {
             button_.Owner().Rect.Size = {200, 100};
         },
         "it has no area on the screen"},
        {"off the screen",
         [&] {
             // Measured from the middle of the screen: 960 + 3000 is far past the right edge at
             // 1920.
             button_.Owner().SetLocalPosition({3000, 0, 0});
         },
         [&] {
             button_.Owner().SetLocalPosition({0, 0, 0});
         },
         "it is off the screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        host.Log.Clear();
        c.Break();
        EXPECT_FALSE(engine.ClickButton("Canvas/Play"));
        EXPECT_TRUE(Logged(std::string("Cannot click the button at \"Canvas/Play\": ") + c.Why));
        c.Mend();
    }
    // Still the one click from the start, so none of the five refused attempts reached the button.
    EXPECT_EQ(Clicks(), 1);
    EXPECT_TRUE(engine.ClickButton("Canvas/Play"));
    EXPECT_EQ(Clicks(), 2);
    EXPECT_FALSE(engine.ClickButton("Canvas/Nothing"));
    EXPECT_TRUE(Logged("No active button at \"Canvas/Nothing\""));
}

TEST_F(UiEventsTest, HitTestsFollowTheScreenSize) {
    // Pinned to the top-right corner: it moves with the screen's edge.
    engine::Button& corner = MakeButton("Corner", canvas_, {{1, 1}, {1, 1}, {100, 100}, {1, 1}});
    for (const host::ScreenSize screen : {host::ScreenSize{1920, 1080}, host::ScreenSize{2400, 1080}}) {
        SCOPED_TRACE(screen.Width);
        host.Renderer.SetSize(screen);
        // At 2400 wide the scale is 1.25, so a button that grew with the width would be 125 pixels
        // wide and start at 2275. The second probe, at 2400 - 137.5 = 2262.5, lies just left of
        // that.
        const float scale = static_cast<float>(screen.Width) / 1920;
        // No frame runs after the size is changed, so the hit test must work from the screen's
        // present size.
        EXPECT_EQ(engine.Ui().ControlAt({static_cast<float>(screen.Width) - 10, 10}), &corner);
        EXPECT_EQ(engine.Ui().ControlAt({static_cast<float>(screen.Width) - 110 * scale, 10}), nullptr);
    }
}

}  // namespace
