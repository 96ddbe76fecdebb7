/*
 * Turns SDL events into per-frame game input in two stages. Handle updates the raw state as events
 * arrive: scancodes, pad buttons and axes, finger ids, mouse travel and a queue of pointer events;
 * UpdateKeys then derives the held keys from the keyboard and the pads together. BeginFrame
 * publishes the queue, the fresh presses and the axes, and starts collecting anew. What it
 * publishes stays put until its next call, while GetKey reads held_, which moves as events come
 * in.
 */
#include "platform/desktop/sdl_input.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <string>

namespace desktop {

SdlInput::SdlInput() {
    pads_.reserve(4);
    fingers_.reserve(kMaxPointerId);
    // Both queues get room, since BeginFrame swaps their buffers.
    pendingPointers_.reserve(64);
    pointers_.reserve(64);
}

SdlInput::~SdlInput() {
    CloseControllers();
}

void SdlInput::CloseControllers() {
    if (pads_.empty()) return;
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        for (Pad& pad : pads_) {
            if (pad.Controller) SDL_GameControllerClose(pad.Controller);
        }
    }  // else SDL has freed them already
    pads_.clear();
    // With no pads left, keys that only a pad held are released here; those held on the keyboard
    // stay.
    UpdateKeys();
}

void SdlInput::SetScreen(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
    // A zero size keeps the last scale instead of dividing by zero.
    if (windowWidth <= 0 || windowHeight <= 0 || drawableWidth <= 0 || drawableHeight <= 0) return;
    // A window 1280 wide with a drawable 2560 wide gives 2, so a click at x 100 lands on pixel
    // 200.
    pointScaleX_ = static_cast<float>(drawableWidth) / static_cast<float>(windowWidth);
    pointScaleY_ = static_cast<float>(drawableHeight) / static_cast<float>(windowHeight);
    drawableWidth_ = static_cast<float>(drawableWidth);
    drawableHeight_ = static_cast<float>(drawableHeight);
}

int SdlInput::AddControllerMappings(const std::filesystem::path& file, host::LogSink* log) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return 0;
    const int added = SDL_GameControllerAddMappingsFromFile(file.c_str());
    if (added < 0 && log) {
        const std::string message =
            "Input: controller mappings " + file.string() + " could not be read (" + SDL_GetError() + ")";
        log->Write({host::LogLevel::Warning, message});
    }
    return std::max(0, added);
}

// The result points into pads_, so it is good only until a pad is added or removed.
SdlInput::Pad* SdlInput::FindPad(SDL_JoystickID id) {
    for (Pad& pad : pads_) {
        if (pad.Id == id) return &pad;
    }
    return nullptr;
}

// Takes a device index, which is what SDL puts in an added event; removal, axis and button events
// name the pad by its instance id instead, so that id is what gets stored for FindPad.
void SdlInput::OpenController(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || FindPad(id)) return;  // SDL reports pads present at start-up once more
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) return;
    Pad pad;
    pad.Id = id;
    pad.Controller = controller;
    pads_.push_back(pad);
}

void SdlInput::CloseController(SDL_JoystickID id) {
    for (auto it = pads_.begin(); it != pads_.end(); ++it) {
        if (it->Id != id) continue;
        if (it->Controller) SDL_GameControllerClose(it->Controller);
        pads_.erase(it);  // what it held lets go with it
        UpdateKeys();
        return;
    }
}

std::size_t SdlInput::OpenControllers() const {
    return pads_.size();
}

void SdlInput::Point(int id, host::PointerKind kind, float x, float y) {
    pendingPointers_.push_back({id, kind, x, y});
}

void SdlInput::Touch(const SDL_TouchFingerEvent& e) {
    if (e.touchId == SDL_MOUSE_TOUCHID) return;  // SDL's copy of a mouse click; the mouse reports itself
    // SDL gives finger positions from 0 to 1: 0.25 on a drawable 1920 wide is pixel 480.
    const float x = e.x * drawableWidth_;
    const float y = e.y * drawableHeight_;
    auto it = std::find_if(fingers_.begin(), fingers_.end(),
                           [&](const Finger& f) { return f.Touch == e.touchId && f.Finger == e.fingerId; });
    if (e.type == SDL_FINGERDOWN) {
        if (it != fingers_.end()) return;  // already down: a repeated report
        // The search starts at 1 because 0 is the mouse; with 1 and 3 taken, the new finger gets
        // 2.
        int free = 1;
        while (free <= kMaxPointerId && std::any_of(fingers_.begin(), fingers_.end(),
                                                    [free](const Finger& f) { return f.Pointer == free; }))
            ++free;
        // The finger is not recorded, so its later moves and its lift are dropped by the lookup as
        // well.
        if (free > kMaxPointerId) return;  // more fingers than the UI follows
        fingers_.push_back({e.touchId, e.fingerId, free});
        Point(free, host::PointerKind::Down, x, y);
        return;
    }
    if (it == fingers_.end()) return;  // a finger that went down before the window had it
    if (e.type == SDL_FINGERMOTION) {
        Point(it->Pointer, host::PointerKind::Move, x, y);
    } else {
        Point(it->Pointer, host::PointerKind::Up, x, y);
        // Erased only after the Up has used its id, which is then free for the next finger.
        fingers_.erase(it);
    }
}

bool SdlInput::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Scancode code = event.key.keysym.scancode;
            if (code < 0 || code >= SDL_NUM_SCANCODES) return false;
            // Auto-repeat sets the same true again, which UpdateKeys does not count as a new
            // press.
            keysHeld_[code] = event.type == SDL_KEYDOWN;
            UpdateKeys();
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (event.button.which == SDL_TOUCH_MOUSEID) return true;  // a finger reports itself
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            const float x = static_cast<float>(event.button.x) * pointScaleX_;
            const float y = static_cast<float>(event.button.y) * pointScaleY_;
            // Only a change of state counts, so a release arriving after ReleaseAll does not send
            // a second Up.
            if (event.button.button == SDL_BUTTON_LEFT && down != mouseLeft_) {
                mouseLeft_ = down;
                Point(host::kMousePointer, down ? host::PointerKind::Down : host::PointerKind::Up, x, y);
            } else if (event.button.button == SDL_BUTTON_RIGHT && down != mouseLook_) {
                mouseLook_ = down;
                // The pointer stays in the window while looking around (a window-less test has none).
                if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(down ? SDL_TRUE : SDL_FALSE);
            }
            return true;
        }
        case SDL_MOUSEMOTION: {
            if (event.motion.which == SDL_TOUCH_MOUSEID) return true;
            if (mouseLeft_) {
                Point(host::kMousePointer, host::PointerKind::Move,
                      static_cast<float>(event.motion.x) * pointScaleX_,
                      static_cast<float>(event.motion.y) * pointScaleY_);
            }
            if (mouseLook_ || SDL_GetRelativeMouseMode()) {
                // Summed over the events of a frame, and left in SDL's relative units rather than
                // scaled to the drawable.
                mouseTravelX_ += static_cast<float>(event.motion.xrel);
                mouseTravelY_ += static_cast<float>(event.motion.yrel);
            }
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            Touch(event.tfinger);
            return true;
        case SDL_CONTROLLERDEVICEADDED:
            OpenController(event.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            CloseController(event.cdevice.which);
            return true;
        case SDL_CONTROLLERAXISMOTION:
            // Events from a pad that is not open, or with an axis number past the array, change
            // nothing but still count as used.
            if (Pad* pad = FindPad(event.caxis.which); pad && event.caxis.axis < SDL_CONTROLLER_AXIS_MAX) {
                pad->Axes[event.caxis.axis] = event.caxis.value;
                UpdateKeys();  // triggers hold keys
            }
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (Pad* pad = FindPad(event.cbutton.which);
                pad && event.cbutton.button < SDL_CONTROLLER_BUTTON_MAX) {
                pad->Buttons[event.cbutton.button] = event.type == SDL_CONTROLLERBUTTONDOWN;
                UpdateKeys();
            }
            return true;
        default:
            return false;
    }
}

// Held keys from every source at once; a key newly held counts as pressed once, whichever source held it.
void SdlInput::UpdateKeys() {
    std::array<bool, kKeyCount> held{};
    // OR-ed together, so a key bound to several sources stays held until the last of them lets go.
    for (const KeyToKey& b : KeyKeys()) held[static_cast<std::size_t>(b.Code)] |= keysHeld_[b.Key];
    for (const Pad& pad : pads_) {
        for (const ButtonToKey& b : ButtonKeys())
            held[static_cast<std::size_t>(b.Code)] |= pad.Buttons[b.Button];
        for (const TriggerToKey& t : TriggerKeys()) {
            // A fully pulled trigger reports 32767 and so becomes 1; the key is held only while
            // the pull is above the threshold.
            held[static_cast<std::size_t>(t.Code)] |= pad.Axes[t.Trigger] / 32767.0f > kTriggerPressed;
        }
    }
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        // Set on the change from up to held and cleared only by BeginFrame, so a tap that starts
        // and ends between two frames still reaches GetKeyDown, even though GetKey is false by
        // then.
        if (held[i] && !held_[i]) pressedSinceFrame_[i] = true;
        held_[i] = held[i];
    }
}

void SdlInput::UpdateAxes() {
    std::array<float, kAxisCount> keyboard{};
    for (const KeyToAxis& b : KeyAxes()) {
        // Values add up, so two held keys with opposite values cancel out.
        if (keysHeld_[b.Key]) keyboard[static_cast<std::size_t>(b.Target)] += b.Value;
    }
    std::array<float, kAxisCount> pads{};
    for (const Pad& pad : pads_) {
        for (const StickToAxis& s : StickAxes())
            pads[static_cast<std::size_t>(s.Target)] += s.Sign * StickValue(pad.Axes[s.Stick]);
        for (const ButtonToAxis& b : ButtonAxes()) {
            if (pad.Buttons[b.Button]) pads[static_cast<std::size_t>(b.Target)] += b.Value;
        }
    }
    for (std::size_t i = 0; i < kAxisCount; ++i) {
        // The keyboard is clamped by itself first: two keys worth +1 each give 1, and a stick at
        // -1 brings that to 0. Without the inner clamp the result would be 2 - 1 = 1.
        axes_[i] = std::clamp(std::clamp(keyboard[i], -1.0f, 1.0f) + pads[i], -1.0f, 1.0f);
    }
    // The game's mouse axes read travel, not -1..1; up is positive as on the sticks.
    axes_[static_cast<std::size_t>(Axis::MouseX)] = mouseTravelX_ * kMouseAxisPerPixel;
    // SDL's y grows downwards, hence the minus: a move of 10 up arrives as -10. Both mouse entries
    // replace the clamped sums written by the loop.
    axes_[static_cast<std::size_t>(Axis::MouseY)] = -mouseTravelY_ * kMouseAxisPerPixel;
}

void SdlInput::BeginFrame() {
    // Swapped, not copied: both keep their capacity, so a warm frame allocates nothing.
    pointers_.swap(pendingPointers_);
    // After the swap this holds the previous frame's events, which must not be delivered again.
    pendingPointers_.clear();
    down_ = pressedSinceFrame_;
    pressedSinceFrame_ = {};
    UpdateAxes();
    // Reset only after UpdateAxes has read it, or the mouse axes would stay at 0.
    mouseTravelX_ = mouseTravelY_ = 0;
}

// Pads stay open and only their state is zeroed. The axes the game reads change at the next
// BeginFrame, which also delivers the pointer lifts queued here.
void SdlInput::ReleaseAll() {
    keysHeld_ = {};
    for (Pad& pad : pads_) {
        pad.Axes = {};
        pad.Buttons = {};
    }
    UpdateKeys();
    // Tested before mouseLook_ is cleared, or relative mode would stay on.
    if (mouseLook_ && SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(SDL_FALSE);
    mouseLook_ = false;
    mouseTravelX_ = mouseTravelY_ = 0;
    if (mouseLeft_) {
        mouseLeft_ = false;
        Point(host::kMousePointer, host::PointerKind::Up, -1, -1);  // lifted nowhere: no button fires
    }
    for (const Finger& f : fingers_) Point(f.Pointer, host::PointerKind::Up, -1, -1);
    // With the list empty, later moves and lifts of these fingers find no entry and are ignored.
    fingers_.clear();
}

float SdlInput::GetAxis(Axis axis) const {
    const auto index = static_cast<std::size_t>(axis);
    return index < kAxisCount ? axes_[index] : 0.0f;
}

float SdlInput::GetAxis(std::string_view axis) const {
    for (std::size_t i = 0; i < kAxisCount; ++i) {
        if (AxisName(static_cast<Axis>(i)) == axis) return axes_[i];
    }
    // An unknown name reads like an axis at rest.
    return 0;
}

bool SdlInput::GetKey(host::KeyCode key) const {
    const auto index = static_cast<std::size_t>(key);
    // The cast turns a negative code into a huge index, so this one test covers both ends of the
    // range.
    return index < kKeyCount && held_[index];
}

bool SdlInput::GetKeyDown(host::KeyCode key) const {
    const auto index = static_cast<std::size_t>(key);
    return index < kKeyCount && down_[index];
}

}  // namespace desktop
