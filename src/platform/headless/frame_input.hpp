#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/input.hpp"

namespace platform {

// One frame's input, held still for the whole frame: named axes, keys held and down, pointer events. It
// either copies a live input once per frame (Sample, for recording what the game read) or is set by hand
// (a replay). An axis the game asks for that it does not know yet is read from the live input at that
// moment and kept from then on, so every name the game reads is in the frame it was read in.
class FrameInput final : public host::Input {
public:
    // The axes every frame holds, as the game's controls name them.
    static constexpr std::array<std::string_view, 6> kAxes = {
        "Horizontal", "Vertical", "RightStickHorizontal", "RightStickVertical", "Mouse X", "Mouse Y"};

    // `source` null: a replay, set by hand.
    explicit FrameInput(const host::Input* source = nullptr);
    void SetSource(const host::Input* source) { source_ = source; }

    // The live input's state now: every known axis, every key, the frame's pointer events.
    void Sample();
    void SetAxis(std::string_view axis, float value);
    void SetKeys(std::uint32_t held, std::uint32_t down) {
        held_ = held;
        down_ = down;
    }
    std::vector<host::PointerEvent>& PointersToSet() { return pointers_; }

    std::uint32_t Held() const { return held_; }
    std::uint32_t Down() const { return down_; }
    // Every axis known, by name.
    const std::map<std::string, float, std::less<>>& Axes() const { return axes_; }

    float GetAxis(std::string_view axis) const override;
    bool GetKey(host::KeyCode key) const override { return (held_ >> static_cast<unsigned>(key)) & 1u; }
    bool GetKeyDown(host::KeyCode key) const override { return (down_ >> static_cast<unsigned>(key)) & 1u; }
    std::span<const host::PointerEvent> Pointers() const override { return pointers_; }

private:
    const host::Input* source_;
    mutable std::map<std::string, float, std::less<>> axes_;
    std::uint32_t held_ = 0, down_ = 0;
    std::vector<host::PointerEvent> pointers_;
};

}  // namespace platform
