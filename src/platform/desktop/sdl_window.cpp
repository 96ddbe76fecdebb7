#include "platform/desktop/sdl_window.hpp"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

namespace desktop {

namespace {

std::string Text(const GLubyte* s) {
    return s ? reinterpret_cast<const char*>(s) : "?";
}

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string& error, bool* noDisplay) {
    if (noDisplay) *noDisplay = false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display to open a window on (") + SDL_GetError() + ")";
        if (noDisplay) *noDisplay = true;
        return nullptr;
    }
    // SDL falls back to a driver that shows nothing when no display answers; a window nobody sees is no
    // window, unless that driver was asked for (tests, pictures).
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string driverName = driver ? driver : "";
    if ((driverName == "offscreen" || driverName == "dummy" || driverName == "evdev") &&
        !SDL_getenv("SDL_VIDEODRIVER")) {
        error = "no display to open a window on (SDL found only its " + driverName + " video driver)";
        if (noDisplay) *noDisplay = true;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window);
    w->driver_ = driverName;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        options.GlEs ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, options.GlMajor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, options.GlMinor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.Resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.Fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    flags |= options.Hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    w->window_ = SDL_CreateWindow(options.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.Size.Width, options.Size.Height, flags);
    const std::string wanted = std::string(options.GlEs ? "OpenGL ES " : "OpenGL ") +
                               std::to_string(options.GlMajor) + "." + std::to_string(options.GlMinor) +
                               (options.GlEs ? "" : " core");
    if (!w->window_) {
        // SDL fails here when the driver has no OpenGL of that kind at all, or when there is no display.
        error = "no window with an " + wanted + " context could be opened (" + SDL_GetError() + ")";
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        error = "no " + wanted + " context could be made (" + SDL_GetError() +
                "); the game needs OpenGL 3.3 or OpenGL ES 3.0";
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(w->window_, w->context_) != 0) {
        error = "the " + wanted + " context could not be made current (" + std::string(SDL_GetError()) + ")";
        return nullptr;
    }
    // Adaptive vsync where the driver has it (a late frame shows at once instead of waiting a whole
    // refresh), plain vsync otherwise.
    if (options.Vsync) w->vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    if (!options.Vsync) SDL_GL_SetSwapInterval(0);
    const std::string version = Text(glGetString(GL_VERSION));  // ES drivers name themselves in it
    w->description_ =
        (version.rfind("OpenGL", 0) == 0 ? "" : "OpenGL ") + version + ", " + Text(glGetString(GL_RENDERER));
    return w;
}

Window::~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

host::ScreenSize Window::WindowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
}

host::ScreenSize Window::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

bool Window::Fullscreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Window::SetFullscreen(bool on) {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Window::Swap() {
    SDL_GL_SwapWindow(window_);
}

}  // namespace desktop
