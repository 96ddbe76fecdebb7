#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/input.hpp"

namespace engine::ui {

// The input the game reads: the host's keys and axes with the on-screen controls laid over them. The
// engine puts it in Services().Input, so the hero reads a stick on the screen and a gamepad's stick, the
// jump button and the space bar, through the same calls.
//
// An axis held by an on-screen control reads the control's value; otherwise the host's. A key reads as
// held when the host or a control holds it, and as down in a frame when either pressed it for that frame.
class ControlInput final : public host::Input {
public:
    void Wrap(host::Input& hostInput) { host_ = &hostInput; }
    host::Input& Host() const { return *host_; }

    // Holds the axis at `value` until ReleaseAxis. The first use of a name allocates; later ones do not.
    void HoldAxis(std::string_view axis, float value);
    void ReleaseAxis(std::string_view axis);
    // Presses count per control: a key stays held while any control holds it.
    void PressKey(host::KeyCode key);
    void ReleaseKey(host::KeyCode key);
    // At the start of each frame, after the pointers are handled: a key pressed since the previous call
    // reads as down for exactly this frame (a press and a release between two frames still counts).
    void BeginFrame();
    // Lets go of everything the controls hold (a scene change leaves no stick deflected).
    void ReleaseAll();

    float GetAxis(std::string_view axis) const override;
    bool GetKey(host::KeyCode key) const override;
    bool GetKeyDown(host::KeyCode key) const override;
    std::span<const host::PointerEvent> Pointers() const override { return host_->Pointers(); }

private:
    struct Axis {
        std::string Name;
        float Value = 0;
        bool Held = false;
    };
    struct Key {
        int Holders = 0;
        bool Down = false;
        bool PressedSinceFrame = false;
    };
    static constexpr std::size_t kKeyCount = static_cast<std::size_t>(host::KeyCode::Count);

    host::Input* host_ = nullptr;
    std::vector<Axis> axes_;
    std::array<Key, kKeyCount> keys_{};
};

}  // namespace engine::ui
