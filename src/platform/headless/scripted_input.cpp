/*
 * Holds key, axis and pointer state that a script sets and the engine reads through host::Input.
 * Setters write at any time; BeginFrame then turns the collected presses and pointer events into
 * the state of one frame. Axes and held keys bypass that step and persist until changed.
 */
#include "platform/headless/scripted_input.hpp"

namespace platform {

void ScriptedInput::SetAxis(std::string_view axis, float value) {
    const auto it = axes_.find(axis);
    if (it == axes_.end()) {
        axes_.emplace(std::string(axis), value);
    } else {
        it->second = value;
    }
}

void ScriptedInput::Press(host::KeyCode key) {
    if (KeyState* state = State(key)) {
        state->Held = true;
        state->Down = true;
        state->PressedSinceFrame = true;
    }
}

void ScriptedInput::Release(host::KeyCode key) {
    if (KeyState* state = State(key)) state->Held = false;
}

void ScriptedInput::Pointer(int id, host::PointerKind kind, float x, float y) {
    pendingPointers_.push_back({id, kind, x, y});
}

void ScriptedInput::BeginFrame() {
    // Swapped, not copied: both vectors keep their capacity, so a warm frame allocates nothing.
    pointers_.swap(pendingPointers_);
    // After the swap this vector holds the previous frame's events, which would otherwise be
    // delivered again.
    pendingPointers_.clear();
    for (KeyState& state : keys_) {
        // A press stays down through the first BeginFrame after it; the next one finds
        // PressedSinceFrame false and clears Down.
        state.Down = state.PressedSinceFrame;
        state.PressedSinceFrame = false;
    }
}

float ScriptedInput::GetAxis(std::string_view axis) const {
    const auto it = axes_.find(axis);
    return it == axes_.end() ? 0.0f : it->second;
}

bool ScriptedInput::GetKey(host::KeyCode key) const {
    const KeyState* state = State(key);
    return state && state->Held;
}

bool ScriptedInput::GetKeyDown(host::KeyCode key) const {
    const KeyState* state = State(key);
    return state && state->Down;
}

ScriptedInput::KeyState* ScriptedInput::State(host::KeyCode key) {
    // A negative code wraps to a huge index, so the single upper bound rejects it too.
    const auto index = static_cast<std::size_t>(key);
    return index < kKeyCount ? &keys_[index] : nullptr;
}

const ScriptedInput::KeyState* ScriptedInput::State(host::KeyCode key) const {
    const auto index = static_cast<std::size_t>(key);
    return index < kKeyCount ? &keys_[index] : nullptr;
}

}  // namespace platform
