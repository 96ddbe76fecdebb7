/*
 * Copies a source's axes, keys and pointer events into members, so reads between two samples agree
 * even if the source moves on. Without a source, the setters alone supply the values.
 */
#include "platform/headless/frame_input.hpp"

namespace platform {

FrameInput::FrameInput(const host::Input* source) : source_(source) {
    for (std::string_view name : kAxes) axes_.emplace(std::string(name), 0.0f);
}

void FrameInput::Sample() {
    if (!source_) return;
    for (auto& [name, value] : axes_) value = source_->GetAxis(name);
    // Bit k stands for key code k: holding only the key with code 3 makes held_ 8.
    held_ = down_ = 0;
    for (unsigned k = 0; k < static_cast<unsigned>(host::KeyCode::Count); ++k) {
        const auto key = static_cast<host::KeyCode>(k);
        if (source_->GetKey(key)) held_ |= 1u << k;
        if (source_->GetKeyDown(key)) down_ |= 1u << k;
    }
    const std::span<const host::PointerEvent> events = source_->Pointers();
    pointers_.assign(events.begin(), events.end());
}

void FrameInput::SetAxis(std::string_view axis, float value) {
    const auto it = axes_.find(axis);
    if (it == axes_.end())
        axes_.emplace(std::string(axis), value);
    else
        it->second = value;
}

float FrameInput::GetAxis(std::string_view axis) const {
    const auto it = axes_.find(axis);
    if (it != axes_.end()) return it->second;
    if (!source_) return 0;
    const float value = source_->GetAxis(axis);
    // Kept so that a repeated read agrees; from then on Sample refreshes this name too.
    axes_.emplace(std::string(axis), value);
    return value;
}

}  // namespace platform
