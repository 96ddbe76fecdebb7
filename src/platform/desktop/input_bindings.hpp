#pragma once

#include <span>
#include <string_view>

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

#include "host/input.hpp"

// Every binding of the desktop host in one place: which key, button or stick gives which of the game's
// named axes and key codes. The rest of the host only reads these tables.
//
// Menus: until a screen keeps a keyboard or gamepad focus, the D-pad steers like the left stick (the
// "Horizontal" and "Vertical" axes) and A and B act as their in-game keys (Space, V); Start is Escape, the
// pause key. A menu that takes a focus reads the same axes for moving it, A for choosing and Escape for back.
namespace desktop {

// The named axes the game reads; GetAxis knows these and reads 0 for any other name.
enum class Axis { Horizontal, Vertical, RightStickHorizontal, RightStickVertical, MouseX, MouseY, Count };
std::string_view AxisName(Axis axis);

struct KeyToAxis {
    SDL_Scancode Key;
    Axis Target;
    float Value;  // what the key adds to the axis while held (keys pulling both ways cancel)
};
struct KeyToKey {
    SDL_Scancode Key;
    host::KeyCode Code;
};
struct ButtonToAxis {
    SDL_GameControllerButton Button;
    Axis Target;
    float Value;
};
struct ButtonToKey {
    SDL_GameControllerButton Button;
    host::KeyCode Code;
};
struct StickToAxis {
    SDL_GameControllerAxis Stick;
    Axis Target;
    float Sign;  // SDL's sticks read y down; the game's "Vertical" is up
};
struct TriggerToKey {
    SDL_GameControllerAxis Trigger;
    host::KeyCode Code;
};

std::span<const KeyToAxis> KeyAxes();
std::span<const KeyToKey> KeyKeys();
std::span<const ButtonToAxis> ButtonAxes();
std::span<const ButtonToKey> ButtonKeys();
std::span<const StickToAxis> StickAxes();
std::span<const TriggerToKey> TriggerKeys();

// A stick closer to its centre than this (a fraction of full travel) reads 0; beyond, the rest of the
// travel maps onto 0..1, so a worn stick does not creep and a full push still reads 1.
inline constexpr float kStickDeadZone = 0.2f;
// A trigger pulled further than this fraction holds its key.
inline constexpr float kTriggerPressed = 0.5f;
// "Mouse X" / "Mouse Y" per pixel of mouse travel in one frame, while the right button is held.
inline constexpr float kMouseAxisPerPixel = 0.1f;

// A raw SDL axis value (-32768..32767) as -1..1 with the dead zone applied.
float StickValue(Sint16 raw);

}  // namespace desktop
