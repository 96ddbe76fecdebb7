#pragma once

#include <string_view>

namespace host {

// The keys the game reads; the rest of the keyboard is the host's business.
enum class KeyCode { Space, N, F, E, L, V, B, Escape, Count };

std::string_view KeyCodeName(KeyCode key);
bool ParseKeyCode(std::string_view name, KeyCode& key);

// Named axes ("Horizontal", "Vertical", "RightStickHorizontal", "RightStickVertical", "Mouse X", "Mouse Y")
// and keys, sampled once per frame by the host before the frame runs.
class Input {
public:
    virtual ~Input() = default;
    virtual float GetAxis(std::string_view axis) const = 0;
    virtual bool GetKey(KeyCode key) const = 0;
    virtual bool GetKeyDown(KeyCode key) const = 0;
};

}  // namespace host
