#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_gamecontroller.h>

#include "host/input.hpp"
#include "host/log_sink.hpp"
#include "platform/desktop/input_bindings.hpp"

namespace desktop {

// The keyboard, the mouse, game controllers and touch as the game's input (bindings in input_bindings.hpp).
// The host hands it every SDL event of a frame (Handle), then calls BeginFrame once before the frame runs:
// a key pressed since the previous BeginFrame reads as down for exactly that frame, mouse travel becomes
// that frame's "Mouse X" / "Mouse Y", and the pointer events given since are that frame's Pointers().
// Pointers: the left mouse button is pointer 0, each finger takes the lowest free id from 1 to 15 from
// down to up; positions are drawable pixels (origin top-left), whatever the window's DPI scale.
class SdlInput final : public host::Input {
public:
    SdlInput();
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // The window's size in its own units (what mouse events use) and in drawable pixels (what the renderer
    // and the UI use); fingers come normalised and are scaled to the drawable.
    void SetScreen(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
    // Adds SDL's controller mappings from a file (SDL_GameControllerAddMappingsFromFile); a missing file is
    // fine, a malformed one is logged. Returns how many were added.
    int AddControllerMappings(const std::filesystem::path& file, host::LogSink* log);

    // True when the event was input (and so is used); window and app events are the host's.
    bool Handle(const SDL_Event& event);
    void BeginFrame();
    // Lets go of everything held (keys, buttons, sticks, pointers): focus went elsewhere and the key-up
    // events will never come.
    void ReleaseAll();

    float GetAxis(std::string_view axis) const override;
    bool GetKey(host::KeyCode key) const override;
    bool GetKeyDown(host::KeyCode key) const override;
    std::span<const host::PointerEvent> Pointers() const override { return pointers_; }

    float GetAxis(Axis axis) const;
    std::size_t OpenControllers() const;
    // Closes every open controller, letting go of what they held; before SDL's game controller subsystem
    // stops (which frees them).
    void CloseControllers();

    static constexpr int kMaxPointerId = 15;

private:
    static constexpr std::size_t kKeyCount = static_cast<std::size_t>(host::KeyCode::Count);
    static constexpr std::size_t kAxisCount = static_cast<std::size_t>(Axis::Count);
    struct Pad {
        SDL_JoystickID Id = -1;
        SDL_GameController* Controller = nullptr;
        std::array<Sint16, SDL_CONTROLLER_AXIS_MAX> Axes{};
        std::array<bool, SDL_CONTROLLER_BUTTON_MAX> Buttons{};
    };
    struct Finger {
        SDL_TouchID Touch = 0;
        SDL_FingerID Finger = 0;
        int Pointer = 0;
    };

    void OpenController(int deviceIndex);
    void CloseController(SDL_JoystickID id);
    Pad* FindPad(SDL_JoystickID id);
    void Point(int id, host::PointerKind kind, float x, float y);
    void Touch(const SDL_TouchFingerEvent& e);
    void UpdateKeys();
    void UpdateAxes();

    std::array<bool, SDL_NUM_SCANCODES> keysHeld_{};
    std::array<bool, kKeyCount> held_{};
    std::array<bool, kKeyCount> pressedSinceFrame_{};
    std::array<bool, kKeyCount> down_{};
    std::array<float, kAxisCount> axes_{};
    std::vector<Pad> pads_;
    std::vector<Finger> fingers_;
    bool mouseLeft_ = false;
    bool mouseLook_ = false;  // right button held: mouse travel turns the camera
    float mouseTravelX_ = 0, mouseTravelY_ = 0;
    float mouseAxisX_ = 0, mouseAxisY_ = 0;
    float pointScaleX_ = 1, pointScaleY_ = 1;  // window units to drawable pixels
    float drawableWidth_ = 1, drawableHeight_ = 1;
    std::vector<host::PointerEvent> pendingPointers_;
    std::vector<host::PointerEvent> pointers_;
};

}  // namespace desktop
