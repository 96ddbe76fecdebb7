#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/input.hpp"

namespace platform {

// Input driven by a test or a script. The host calls BeginFrame once before each engine frame; a key
// pressed since the previous BeginFrame reads as down for exactly that one frame, and the pointer events
// given since the previous BeginFrame are that frame's Pointers(), in the order given.
class ScriptedInput final : public host::Input {
public:
    // Holds until set again; unknown axes read 0.
    void SetAxis(std::string_view axis, float value);
    // Down in the coming frame, then held until Release. Pressing a held key counts as a new press.
    void Press(host::KeyCode key);
    // A key pressed and released before the same BeginFrame still reads as down (not held) for that frame.
    void Release(host::KeyCode key);
    // Pointer events at screen pixels (origin top-left, y down); pointer 0 is the mouse.
    void PointerDown(int id, float x, float y) { Pointer(id, host::PointerKind::Down, x, y); }
    void PointerMove(int id, float x, float y) { Pointer(id, host::PointerKind::Move, x, y); }
    void PointerUp(int id, float x, float y) { Pointer(id, host::PointerKind::Up, x, y); }
    void Pointer(int id, host::PointerKind kind, float x, float y);
    void BeginFrame();

    float GetAxis(std::string_view axis) const override;
    bool GetKey(host::KeyCode key) const override;
    bool GetKeyDown(host::KeyCode key) const override;
    std::span<const host::PointerEvent> Pointers() const override { return pointers_; }

private:
    struct KeyState {
        bool Held = false;
        bool Down = false;
        bool PressedSinceFrame = false;
    };
    static constexpr std::size_t kKeyCount = static_cast<std::size_t>(host::KeyCode::Count);

    KeyState* State(host::KeyCode key);
    const KeyState* State(host::KeyCode key) const;

    std::array<KeyState, kKeyCount> keys_{};
    std::map<std::string, float, std::less<>> axes_;
    std::vector<host::PointerEvent> pendingPointers_;  // given since the last BeginFrame
    std::vector<host::PointerEvent> pointers_;         // this frame's
};

}  // namespace platform
