#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "host/input.hpp"

namespace platform {

// Input driven by a test or a script. The host calls BeginFrame once before each engine frame; a key
// pressed since the previous BeginFrame reads as down for exactly that one frame.
class ScriptedInput final : public host::Input {
public:
    // Holds until set again; unknown axes read 0.
    void SetAxis(std::string_view axis, float value);
    // Down in the coming frame, then held until Release. Pressing a held key counts as a new press.
    void Press(host::KeyCode key);
    // A key pressed and released before the same BeginFrame still reads as down (not held) for that frame.
    void Release(host::KeyCode key);
    void BeginFrame();

    float GetAxis(std::string_view axis) const override;
    bool GetKey(host::KeyCode key) const override;
    bool GetKeyDown(host::KeyCode key) const override;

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
};

}  // namespace platform
