#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace host {

// The keys the game reads; the rest of the keyboard is the host's business.
enum class KeyCode { Space, N, F, E, L, V, B, Escape, Count };

std::string_view KeyCodeName(KeyCode key);
bool ParseKeyCode(std::string_view name, KeyCode& key);

// What a pointer did: pressed (finger down, mouse button down), moved while pressed or hovering, lifted.
enum class PointerKind : std::uint8_t { Down, Move, Up };

// One pointer event. Touch is multi-pointer: each finger keeps its id from Down to Up; the mouse is
// pointer 0. Positions are screen pixels, origin at the top-left corner, y down (as the renderer's screen,
// host/draw_list.hpp).
struct PointerEvent {
    int Id = 0;
    PointerKind Kind = PointerKind::Down;
    float X = 0, Y = 0;
    friend bool operator==(const PointerEvent&, const PointerEvent&) = default;
};

// The mouse's pointer id; fingers use other ids.
inline constexpr int kMousePointer = 0;

// Named axes ("Horizontal", "Vertical", "RightStickHorizontal", "RightStickVertical", "Mouse X", "Mouse Y")
// and keys, sampled once per frame by the host before the frame runs.
class Input {
public:
    virtual ~Input() = default;
    virtual float GetAxis(std::string_view axis) const = 0;
    virtual bool GetKey(KeyCode key) const = 0;
    virtual bool GetKeyDown(KeyCode key) const = 0;
    // The pointer events since the previous frame, in the order they happened; valid until the host samples
    // the next frame. A host without pointers reports none.
    virtual std::span<const PointerEvent> Pointers() const { return {}; }
};

}  // namespace host
