/*
 * Constant tables tie SDL keys, buttons, sticks and triggers to the game's axes and key codes, and
 * small accessors lend them out as read-only spans. Nothing here polls a device or keeps state: a
 * caller walks the rows and combines their values itself. Raw stick readings go through StickValue
 * first, and the row's Sign then sets the direction.
 */
#include "platform/desktop/input_bindings.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace desktop {

namespace {

using host::KeyCode;

// Indexed by the Axis value, so the order must match the enum. A name left out still compiles and
// reads as an empty view.
constexpr std::array<std::string_view, static_cast<std::size_t>(Axis::Count)> kAxisNames = {
    "Horizontal", "Vertical", "RightStickHorizontal", "RightStickVertical", "Mouse X", "Mouse Y",
};

// A and Left both carry -1, so a plain sum with both held gives -2; the table sets no limit.
constexpr KeyToAxis kKeyAxes[] = {
    {SDL_SCANCODE_A, Axis::Horizontal, -1},    {SDL_SCANCODE_D, Axis::Horizontal, 1},
    {SDL_SCANCODE_LEFT, Axis::Horizontal, -1}, {SDL_SCANCODE_RIGHT, Axis::Horizontal, 1},
    {SDL_SCANCODE_S, Axis::Vertical, -1},      {SDL_SCANCODE_W, Axis::Vertical, 1},
    {SDL_SCANCODE_DOWN, Axis::Vertical, -1},   {SDL_SCANCODE_UP, Axis::Vertical, 1},
};

// The game's keys are the keys of the same name.
constexpr KeyToKey kKeyKeys[] = {
    {SDL_SCANCODE_SPACE, KeyCode::Space}, {SDL_SCANCODE_N, KeyCode::N},
    {SDL_SCANCODE_F, KeyCode::F},         {SDL_SCANCODE_E, KeyCode::E},
    {SDL_SCANCODE_L, KeyCode::L},         {SDL_SCANCODE_V, KeyCode::V},
    {SDL_SCANCODE_B, KeyCode::B},         {SDL_SCANCODE_ESCAPE, KeyCode::Escape},
};

constexpr ButtonToAxis kButtonAxes[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Axis::Horizontal, -1},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Axis::Horizontal, 1},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Axis::Vertical, -1},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, Axis::Vertical, 1},
};

// Face buttons by position (SDL names them as on an Xbox pad): south jumps, east punches, west swings the
// weapon, north spins; the shoulders throw the big bomb and hold L; Start pauses.
constexpr ButtonToKey kButtonKeys[] = {
    {SDL_CONTROLLER_BUTTON_A, KeyCode::Space},
    {SDL_CONTROLLER_BUTTON_B, KeyCode::V},
    {SDL_CONTROLLER_BUTTON_X, KeyCode::B},
    {SDL_CONTROLLER_BUTTON_Y, KeyCode::N},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, KeyCode::L},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, KeyCode::E},
    {SDL_CONTROLLER_BUTTON_START, KeyCode::Escape},
};

// A stick pushed fully up reads about -1, and the Sign of -1 turns that into +1 on the vertical
// axes.
constexpr StickToAxis kStickAxes[] = {
    {SDL_CONTROLLER_AXIS_LEFTX, Axis::Horizontal, 1},
    {SDL_CONTROLLER_AXIS_LEFTY, Axis::Vertical, -1},
    {SDL_CONTROLLER_AXIS_RIGHTX, Axis::RightStickHorizontal, 1},
    {SDL_CONTROLLER_AXIS_RIGHTY, Axis::RightStickVertical, -1},
};

// The right trigger fires (held), the left one throws the big bomb (held).
constexpr TriggerToKey kTriggerKeys[] = {
    {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, KeyCode::F},
    {SDL_CONTROLLER_AXIS_TRIGGERLEFT, KeyCode::E},
};

}  // namespace

std::string_view AxisName(Axis axis) {
    const auto index = static_cast<std::size_t>(axis);
    // Axis::Count and values beyond it give an empty name instead of reading past the array.
    return index < kAxisNames.size() ? kAxisNames[index] : std::string_view();
}

// The spans view static arrays, so they stay valid for the whole run, and their length follows the
// rows.
std::span<const KeyToAxis> KeyAxes() {
    return kKeyAxes;
}
std::span<const KeyToKey> KeyKeys() {
    return kKeyKeys;
}
std::span<const ButtonToAxis> ButtonAxes() {
    return kButtonAxes;
}
std::span<const ButtonToKey> ButtonKeys() {
    return kButtonKeys;
}
std::span<const StickToAxis> StickAxes() {
    return kStickAxes;
}
std::span<const TriggerToKey> TriggerKeys() {
    return kTriggerKeys;
}

float StickValue(Sint16 raw) {
    // -32768 / 32767 falls just below -1, hence the clamp.
    const float v = std::max(-1.0f, static_cast<float>(raw) / 32767.0f);
    const float travel = std::fabs(v);
    if (travel <= kStickDeadZone) return 0;
    // Raw 19660 is about 0.6 of full travel: (0.6 - 0.2) / 0.8 = 0.5. Output starts from 0 at the
    // dead zone's edge, without a jump, and copysign restores the direction that fabs dropped.
    return std::copysign(std::min(1.0f, (travel - kStickDeadZone) / (1 - kStickDeadZone)), v);
}

}  // namespace desktop
