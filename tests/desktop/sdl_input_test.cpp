/*
 * Feeds SDL events and a virtual gamepad to SdlInput and checks the keys, axes and pointers that
 * it reports. Tests queue events or set pad state, then call Frame, which hands over what SDL has
 * queued and starts a new input frame; the getters are read after that. SDL reports a pad's
 * changes while events are polled, so they travel the same way as pushed events. GamepadTest
 * builds on SdlInputTest and adds the attached device.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "platform/desktop/input_bindings.hpp"
#include "platform/desktop/sdl_input.hpp"
#include "platform/headless/recording_log_sink.hpp"
#include "support/engine_fixture.hpp"

namespace {

using desktop::Axis;
using host::KeyCode;
using host::PointerKind;

// SDL's event queue and game controller layer, with an input that every queued event is handed to.
class SdlInputTest : public testing::Test {
protected:
    void SetUp() override {
        // The fixture starts the subsystems itself and TearDown quits the same three, so the
        // counts that SDL keeps for them stay balanced.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0)
            << SDL_GetError();
        Pump();  // whatever SDL queued at start-up
        input.BeginFrame();
    }
    void TearDown() override {
        // Controllers are closed while their subsystem is still running.
        input.CloseControllers();
        SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }

    void Pump() {
        // Empties the queue, including events that SDL adds by itself such as a device being
        // attached.
        SDL_Event e;
        while (SDL_PollEvent(&e)) input.Handle(e);
    }
    // SDL copies the event into its queue, so the caller may reuse its own. A result of 1 means
    // queued; 0 would mean that a filter dropped it.
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void Key(SDL_Scancode code, bool down, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = code;
        // Real key events carry both the physical key and its layout-dependent symbol, so both are
        // filled in.
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        Push(e);
    }
    void Frame() {
        // The order matters: events handled first become the state of the frame that BeginFrame
        // starts. The other way round they would show one frame late.
        Pump();
        input.BeginFrame();
    }

    desktop::SdlInput input;
};

TEST_F(SdlInputTest, MovementKeysHoldTheNamedAxesAndOpposingKeysCancel) {
    struct Case {
        std::vector<SDL_Scancode> Held;
        float Horizontal, Vertical;
    };
    // Keys add up and the sum is held to -1..1: A and D give -1 + 1 = 0, while D and the right
    // arrow read 1 and not 2.
    const Case cases[] = {
        {{SDL_SCANCODE_D}, 1, 0},
        {{SDL_SCANCODE_A}, -1, 0},
        {{SDL_SCANCODE_W}, 0, 1},
        {{SDL_SCANCODE_S}, 0, -1},
        {{SDL_SCANCODE_RIGHT}, 1, 0},
        {{SDL_SCANCODE_LEFT, SDL_SCANCODE_UP}, -1, 1},
        {{SDL_SCANCODE_DOWN}, 0, -1},
        {{SDL_SCANCODE_A, SDL_SCANCODE_D}, 0, 0},
        {{SDL_SCANCODE_D, SDL_SCANCODE_RIGHT}, 1, 0},  // two keys the same way still read full
        {{SDL_SCANCODE_Q}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.Held.front()));
        for (SDL_Scancode k : c.Held) Key(k, true);
        Frame();
        EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), c.Horizontal);
        EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), c.Vertical);
        // Letting go must bring both axes back to 0, which also gives the next case a clean start.
        for (SDL_Scancode k : c.Held) Key(k, false);
        Frame();
        EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0);
        EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0);
    }
    EXPECT_FLOAT_EQ(input.GetAxis("Sideways"), 0) << "an axis the game does not have";
}

TEST_F(SdlInputTest, TheGamesKeysAreTheKeysOfTheSameNameDownForOneFrameThenHeld) {
    const struct {
        SDL_Scancode Code;
        KeyCode Key;
    } cases[] = {{SDL_SCANCODE_SPACE, KeyCode::Space}, {SDL_SCANCODE_N, KeyCode::N},
                 {SDL_SCANCODE_F, KeyCode::F},         {SDL_SCANCODE_E, KeyCode::E},
                 {SDL_SCANCODE_L, KeyCode::L},         {SDL_SCANCODE_V, KeyCode::V},
                 {SDL_SCANCODE_B, KeyCode::B},         {SDL_SCANCODE_ESCAPE, KeyCode::Escape}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(host::KeyCodeName(c.Key)));
        Key(c.Code, true);
        Frame();
        EXPECT_TRUE(input.GetKeyDown(c.Key));
        // In the frame of the press both answers are true; from the next frame on only GetKey is.
        EXPECT_TRUE(input.GetKey(c.Key));
        Key(c.Code, true, /*repeat=*/true);  // the system's key repeat is not a new press
        Frame();
        EXPECT_FALSE(input.GetKeyDown(c.Key));
        EXPECT_TRUE(input.GetKey(c.Key));
        Key(c.Code, false);
        Frame();
        EXPECT_FALSE(input.GetKey(c.Key));
    }
    // A tap between two frames still shows as pressed in the next one.
    Key(SDL_SCANCODE_SPACE, true);
    Key(SDL_SCANCODE_SPACE, false);
    Frame();
    EXPECT_TRUE(input.GetKeyDown(KeyCode::Space));
    // The press is remembered for one frame although the key is already up again, so the two
    // answers differ here.
    EXPECT_FALSE(input.GetKey(KeyCode::Space));
}

TEST_F(SdlInputTest, TheMouseIsPointerZeroInDrawablePixelsAndLooksAroundWithTheRightButton) {
    // The first pair is the window size and the second the drawable size, so a click at (100, 50)
    // is reported at (200, 100).
    input.SetScreen(640, 360, 1280, 720);  // a high-DPI window: two pixels per window unit
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100;
    e.button.y = 50;
    Push(e);
    e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.x = 110;
    e.motion.y = 60;
    Push(e);
    e = {};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 110;
    e.button.y = 60;
    Push(e);
    Frame();
    const std::vector<host::PointerEvent> expected = {
        {0, PointerKind::Down, 200, 100}, {0, PointerKind::Move, 220, 120}, {0, PointerKind::Up, 220, 120}};
    // Order counts as well as content: the three events must come out in the order in which they
    // were queued.
    EXPECT_EQ(std::vector<host::PointerEvent>(input.Pointers().begin(), input.Pointers().end()), expected);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0) << "no look without the right button";

    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    Push(e);
    // Relative motion adds up within a frame: twice 15 gives 30 across. SDL counts y downwards, so
    // twice -5 becomes 10 upwards.
    for (int i = 0; i < 2; ++i) {
        e = {};
        e.type = SDL_MOUSEMOTION;
        e.motion.xrel = 15;
        e.motion.yrel = -5;
        Push(e);
    }
    Frame();
    EXPECT_TRUE(input.Pointers().empty()) << "the right button is no pointer";
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 30 * desktop::kMouseAxisPerPixel);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), 10 * desktop::kMouseAxisPerPixel) << "up is positive";
    // The right button is still down here; with no new motion the axis falls back to 0.
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0) << "travel counts for its own frame only";
}

TEST_F(SdlInputTest, FingersTakeTheirOwnPointerIdsInDrawablePixels) {
    input.SetScreen(640, 360, 1280, 720);
    // SDL gives finger positions as fractions of the window, so they scale by the drawable size:
    // 0.25 * 1280 = 320 and 0.5 * 720 = 360.
    const auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 7;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        Push(e);
    };
    finger(SDL_FINGERDOWN, 100, 0.25f, 0.5f);
    finger(SDL_FINGERDOWN, 200, 0.75f, 0.5f);
    finger(SDL_FINGERMOTION, 100, 0.5f, 0.25f);
    finger(SDL_FINGERUP, 100, 0.5f, 0.25f);
    // Pointer 0 belongs to the mouse, so fingers start at 1. Finger 100 had 1 and has lifted,
    // finger 200 still holds 2, so the lowest free id is 1 again.
    finger(SDL_FINGERDOWN, 300, 0.1f, 0.1f);    // takes the id the first finger gave back
    finger(SDL_FINGERMOTION, 999, 0.1f, 0.1f);  // a finger that never went down here
    Frame();
    const std::vector<host::PointerEvent> expected = {
        {1, PointerKind::Down, 320, 360}, {2, PointerKind::Down, 960, 360}, {1, PointerKind::Move, 640, 180},
        {1, PointerKind::Up, 640, 180},   {1, PointerKind::Down, 128, 72},
    };
    EXPECT_EQ(std::vector<host::PointerEvent>(input.Pointers().begin(), input.Pointers().end()), expected);

    // SDL's copies (a mouse as a finger, a finger as a mouse) are not second pointers.
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    // SDL marks a touch made from mouse input with this id, and a mouse event made from touch with
    // SDL_TOUCH_MOUSEID. Taking either in would report one press twice.
    e.tfinger.touchId = SDL_MOUSE_TOUCHID;
    Push(e);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.which = SDL_TOUCH_MOUSEID;
    e.button.button = SDL_BUTTON_LEFT;
    Push(e);
    Frame();
    EXPECT_TRUE(input.Pointers().empty());

    // Focus lost: the fingers still down lift where no control is.
    input.ReleaseAll();
    Frame();
    // Fingers 200 and 300 never lifted above, so exactly two pointers are released.
    ASSERT_EQ(input.Pointers().size(), 2u);
    for (const host::PointerEvent& p : input.Pointers()) EXPECT_EQ(p.Kind, PointerKind::Up);
}

TEST(InputBindings, StickValuesHaveADeadZoneAndReachFullTravel) {
    EXPECT_FLOAT_EQ(desktop::StickValue(0), 0);
    // 6000 is 0.18 of full travel.
    EXPECT_FLOAT_EQ(desktop::StickValue(6000), 0) << "inside the dead zone";
    EXPECT_FLOAT_EQ(desktop::StickValue(32767), 1);
    // -32768 lies one step beyond -32767, so it has to be clamped to give exactly -1.
    EXPECT_FLOAT_EQ(desktop::StickValue(-32768), -1);
    // Travel is stretched again past the dead zone, so the value does not jump at its edge. A
    // linear stretch with a dead zone of 0.2 fits: (0.6 - 0.2) / (1 - 0.2) = 0.5.
    EXPECT_NEAR(desktop::StickValue(static_cast<Sint16>(32767 * 0.6)), 0.5f, 0.001f);
    // Every key code of the game has a keyboard key, and every bound name is one the game reads.
    for (int k = 0; k < static_cast<int>(KeyCode::Count); ++k) {
        // One entry in the table is enough; a key code may be bound to several keys.
        bool bound = false;
        for (const desktop::KeyToKey& b : desktop::KeyKeys())
            bound = bound || b.Code == static_cast<KeyCode>(k);
        EXPECT_TRUE(bound) << host::KeyCodeName(static_cast<KeyCode>(k));
    }
}

TEST_F(SdlInputTest, ControllerMappingsComeFromAnOptionalFile) {
    testing_support::TempContent folder;
    platform::RecordingLogSink log;
    EXPECT_EQ(input.AddControllerMappings(folder.Dir() / "input" / "gamecontrollerdb.txt", &log), 0)
        << "no file: SDL's own database only";
    folder.Write("input/gamecontrollerdb.txt",
                 "# a pad SDL does not know\n"
                 "03000000aaaa0000bbbb000000000000,Workshop Pad,a:b0,b:b1,x:b2,y:b3,start:b7,leftx:a0,"
                 "lefty:a1,platform:Linux,\n");
    // The count is of mappings, so the comment line in the file adds nothing. SDL's loader passes
    // over mappings for other platforms, and this one is marked for Linux.
    EXPECT_EQ(input.AddControllerMappings(folder.Dir() / "input" / "gamecontrollerdb.txt", &log), 1);
    // Covers both calls: a missing file is normal and leaves no log line either.
    EXPECT_TRUE(log.Lines().empty());
}

// A gamepad as SDL's game controller layer sees a real one: a virtual joystick of the controller type.
class GamepadTest : public SdlInputTest {
protected:
    void SetUp() override {
        // Comes first, because a virtual joystick can be attached only once the joystick subsystem
        // is running.
        SdlInputTest::SetUp();
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        // The type, together with the full set of axes and buttons, lets SDL treat the joystick as
        // a game controller without a mapping for it.
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Test pad";
        device = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(device, 0) << SDL_GetError();
        Frame();  // the device-added event opens it
        ASSERT_EQ(input.OpenControllers(), 1u);
        // SDL finds a joystick by instance id only while it is open, and it is the input that
        // opened it. So this has to follow the Frame and the check on open controllers. The device
        // index is a different number from the instance id and is converted first.
        joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        // The device goes before the base class quits the joystick subsystem.
        SDL_JoystickDetachVirtual(device);
        SdlInputTest::TearDown();
    }
    void SetAxis(SDL_GameControllerAxis axis, Sint16 value) {
        // Sets the raw state of the virtual device. Events come from it at the next poll, so a
        // Frame is needed before the input shows the change.
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick, axis, value), 0) << SDL_GetError();
    }
    void SetButton(SDL_GameControllerButton button, bool down) {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0), 0) << SDL_GetError();
    }

    int device = -1;
    SDL_Joystick* joystick = nullptr;
};

TEST_F(GamepadTest, SticksDriveTheMovementAndCameraAxes) {
    SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SetAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed up
    SetAxis(SDL_CONTROLLER_AXIS_RIGHTX, -32768);
    SetAxis(SDL_CONTROLLER_AXIS_RIGHTY, 32767);
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 1);
    // SDL's stick axes grow downwards and the game's upwards, so -32768 reads as 1 here and 32767
    // on the right stick reads as -1.
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1);
    EXPECT_FLOAT_EQ(input.GetAxis("RightStickHorizontal"), -1);
    EXPECT_FLOAT_EQ(input.GetAxis("RightStickVertical"), -1);
    // 3000 is 0.09 of full travel, inside the dead zone, so the axis reads exactly 0.
    SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 3000);  // resting a little off centre
    SetAxis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0);
    // The D-pad steers too, as menus will read it.
    SetButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    Frame();
    // The stick was centred above, so the full -1 comes from the D-pad alone.
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), -1);
    SetButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0);
}

TEST_F(GamepadTest, ButtonsAndTriggersHoldTheHerosKeysAndStartPauses) {
    const struct {
        SDL_GameControllerButton Button;
        KeyCode Key;
    } buttons[] = {{SDL_CONTROLLER_BUTTON_A, KeyCode::Space},
                   {SDL_CONTROLLER_BUTTON_B, KeyCode::V},
                   {SDL_CONTROLLER_BUTTON_X, KeyCode::B},
                   {SDL_CONTROLLER_BUTTON_Y, KeyCode::N},
                   {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, KeyCode::L},
                   {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, KeyCode::E},
                   {SDL_CONTROLLER_BUTTON_START, KeyCode::Escape}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(b.Button));
        SetButton(b.Button, true);
        Frame();
        EXPECT_TRUE(input.GetKeyDown(b.Key));
        // A frame with no new events: the press is over, but the button is still held.
        Frame();
        EXPECT_FALSE(input.GetKeyDown(b.Key));
        EXPECT_TRUE(input.GetKey(b.Key));
        SetButton(b.Button, false);
        Frame();
        EXPECT_FALSE(input.GetKey(b.Key));
    }
    // A trigger's raw travel -32768..32767 reaches the game controller layer as 0..32767.
    SetAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    // Raw -20000 becomes (-20000 + 32768) / 2 = 6384, about 0.19 of the trigger's travel, too
    // little to count as a press.
    SetAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -20000);  // barely touched
    Frame();
    EXPECT_TRUE(input.GetKey(KeyCode::F));
    EXPECT_FALSE(input.GetKey(KeyCode::E));
    // The keyboard and the pad hold the same key: it lets go only when both have.
    Key(SDL_SCANCODE_F, true);
    // The key press is already queued, while the trigger's release is noticed only during polling.
    // The key therefore takes hold before the trigger lets go, and F is never without a holder.
    SetAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    Frame();
    EXPECT_TRUE(input.GetKey(KeyCode::F));
    EXPECT_FALSE(input.GetKeyDown(KeyCode::F)) << "held throughout, never pressed again";
    Key(SDL_SCANCODE_F, false);
    Frame();
    EXPECT_FALSE(input.GetKey(KeyCode::F));
}

TEST_F(GamepadTest, AnUnpluggedPadLetsGoOfWhatItHeld) {
    SetButton(SDL_CONTROLLER_BUTTON_A, true);
    SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    Frame();
    ASSERT_TRUE(input.GetKey(KeyCode::Space));
    // These have to hold first, or the zeroes after the unplugging would prove nothing.
    ASSERT_FLOAT_EQ(input.GetAxis("Horizontal"), 1);
    SDL_JoystickDetachVirtual(device);
    // TearDown detaches whatever index is stored here, so it must not keep one that is gone and
    // could name another device.
    device = -1;
    // The removal arrives as an event and the input closes the pad. The joystick pointer of the
    // fixture is stale from here on, so SetAxis and SetButton must not be called again.
    Frame();
    EXPECT_EQ(input.OpenControllers(), 0u);
    EXPECT_FALSE(input.GetKey(KeyCode::Space));
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0);
}

}  // namespace
