/*
 * Feeds hand-built SDL events to desktop::AppEventOf and compares the AppEvent it returns, so no
 * window or event queue is needed. Three helpers fill in just the fields that tell one event from
 * another, and a single table test walks through them.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/desktop/window_events.hpp"

namespace {

using desktop::AppEvent;

SDL_Event WindowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    // SDL_Event is a union and type says which member holds, so it must be set along with
    // window.event.
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    return e;
}

// SDL marks the key-down events that a held key produces with a non-zero repeat. Were these not
// mapped to None, holding F11 would flip fullscreen back and forth.
SDL_Event KeyDown(SDL_Keycode key, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event Plain(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

TEST(AppEvents, WindowAndSystemEventsMapToTheAppsLifecycle) {
    // Left and right Alt are separate bits of mod, KMOD_LALT and KMOD_RALT, so one row for each
    // catches a check of just one side. Enter without Alt must stay None.
    const struct {
        const char* What;
        SDL_Event Event;
        AppEvent Expected;
    } cases[] = {
        {"quit", Plain(SDL_QUIT), AppEvent::Quit},
        {"window closed", WindowEvent(SDL_WINDOWEVENT_CLOSE), AppEvent::Quit},
        {"system ends the app", Plain(SDL_APP_TERMINATING), AppEvent::Quit},
        {"minimised", WindowEvent(SDL_WINDOWEVENT_MINIMIZED), AppEvent::Background},
        {"hidden", WindowEvent(SDL_WINDOWEVENT_HIDDEN), AppEvent::Background},
        {"focus lost", WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), AppEvent::Background},
        {"phone: will enter background", Plain(SDL_APP_WILLENTERBACKGROUND), AppEvent::Background},
        {"restored", WindowEvent(SDL_WINDOWEVENT_RESTORED), AppEvent::Foreground},
        {"shown", WindowEvent(SDL_WINDOWEVENT_SHOWN), AppEvent::Foreground},
        {"focus back", WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), AppEvent::Foreground},
        {"phone: did enter foreground", Plain(SDL_APP_DIDENTERFOREGROUND), AppEvent::Foreground},
        {"resized", WindowEvent(SDL_WINDOWEVENT_RESIZED), AppEvent::Resized},
        {"size changed", WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), AppEvent::Resized},
        {"F11", KeyDown(SDLK_F11), AppEvent::ToggleFullscreen},
        {"Alt+Enter", KeyDown(SDLK_RETURN, KMOD_LALT), AppEvent::ToggleFullscreen},
        {"right Alt+keypad Enter", KeyDown(SDLK_KP_ENTER, KMOD_RALT), AppEvent::ToggleFullscreen},
        {"Enter alone", KeyDown(SDLK_RETURN), AppEvent::None},
        {"F11 held (key repeat)", KeyDown(SDLK_F11, KMOD_NONE, true), AppEvent::None},
        {"a game key", KeyDown(SDLK_SPACE), AppEvent::None},
        {"mouse moved", Plain(SDL_MOUSEMOTION), AppEvent::None},
        {"window moved", WindowEvent(SDL_WINDOWEVENT_MOVED), AppEvent::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(desktop::AppEventOf(c.Event), c.Expected);
    }
}

}  // namespace
