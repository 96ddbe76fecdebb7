/*
 * Lays virtual axes and keys over a host input. Hold and press calls change the stored state,
 * BeginFrame turns the presses gathered since its last call into this frame's downs, and the
 * getters look at that state before asking the host, which Wrap must have set.
 */
#include "engine/ui/control_input.hpp"

namespace engine::ui {

// One value per name: the latest caller wins, and a single release ends the hold however many
// callers held it.
void ControlInput::HoldAxis(std::string_view axis, float value) {
    for (Axis& a : axes_) {
        if (a.Name == axis) {
            a.Value = value;
            a.Held = true;
            return;
        }
    }
    axes_.push_back({std::string(axis), value, true});
}

void ControlInput::ReleaseAxis(std::string_view axis) {
    for (Axis& a : axes_) {
        if (a.Name == axis) {
            a.Value = 0;
            a.Held = false;
        }
    }
}

void ControlInput::PressKey(host::KeyCode key) {
    const auto i = static_cast<std::size_t>(key);
    if (i >= kKeyCount) return;
    ++keys_[i].Holders;
    keys_[i].PressedSinceFrame = true;
}

void ControlInput::ReleaseKey(host::KeyCode key) {
    const auto i = static_cast<std::size_t>(key);
    if (i < kKeyCount && keys_[i].Holders > 0) --keys_[i].Holders;
}

void ControlInput::BeginFrame() {
    for (Key& k : keys_) {
        k.Down = k.PressedSinceFrame;
        k.PressedSinceFrame = false;
    }
}

void ControlInput::ReleaseAll() {
    for (Axis& a : axes_) {
        a.Value = 0;
        a.Held = false;
    }
    // Holder counts drop to zero too, so a control's later ReleaseKey finds nothing to take off.
    for (Key& k : keys_) k = Key{};
}

float ControlInput::GetAxis(std::string_view axis) const {
    for (const Axis& a : axes_) {
        // A held axis at 0 still hides the host's value.
        if (a.Held && a.Name == axis) return a.Value;
    }
    return host_->GetAxis(axis);
}

bool ControlInput::GetKey(host::KeyCode key) const {
    const auto i = static_cast<std::size_t>(key);
    return (i < kKeyCount && keys_[i].Holders > 0) || host_->GetKey(key);
}

bool ControlInput::GetKeyDown(host::KeyCode key) const {
    const auto i = static_cast<std::size_t>(key);
    return (i < kKeyCount && keys_[i].Down) || host_->GetKeyDown(key);
}

}  // namespace engine::ui
