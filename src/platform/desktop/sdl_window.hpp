#pragma once

#include <memory>
#include <string>

#include "host/draw_list.hpp"

struct SDL_Window;

namespace desktop {

struct WindowOptions {
    std::string Title = "Zemko's Run";
    host::ScreenSize Size{1280, 720};  // in the window system's units; the drawable may be larger (high DPI)
    bool Fullscreen = false;           // the desktop's own resolution, no mode change
    bool Vsync = true;
    bool Resizable = true;
    bool Hidden = false;
    // The OpenGL context asked for: core profile, or OpenGL ES where that is what the platform has.
    int GlMajor = 3;
    int GlMinor = 3;
    bool GlEs = false;
};

// One SDL window with its OpenGL context, current on the thread that made it. SDL's video subsystem is
// started by the first window and stopped with the last.
class Window {
public:
    // Null, with the reason in `error`, when there is no display (`NoDisplay` set) or no OpenGL context of
    // that version can be made.
    static std::unique_ptr<Window> Create(const WindowOptions& options, std::string& error,
                                          bool* noDisplay = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    host::ScreenSize WindowSize() const;    // what mouse events use
    host::ScreenSize DrawableSize() const;  // pixels: what the renderer draws and the UI lays out on
    bool Fullscreen() const;
    void SetFullscreen(bool on);
    void ToggleFullscreen() { SetFullscreen(!Fullscreen()); }
    // Whether swapping waits for the display (false when the driver cannot).
    bool Vsync() const { return vsync_; }
    void Swap();
    SDL_Window* Sdl() const { return window_; }
    // "OpenGL 4.5 (Core Profile) Mesa 22.3.6, llvmpipe (LLVM 15.0.6, 256 bits)"
    const std::string& Description() const { return description_; }
    // SDL's video driver: "x11", "wayland", "offscreen", ...
    const std::string& Driver() const { return driver_; }

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool vsync_ = false;
    std::string description_;
    std::string driver_;
};

}  // namespace desktop
