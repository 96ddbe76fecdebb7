/*
 * Sorts an SDL event into the one thing it means for the app, looking at nothing but the event
 * itself. No state is kept, so a window that is minimised and also loses focus gives Background
 * for each event, and the caller has to cope with repeats.
 */
#include "platform/desktop/window_events.hpp"

namespace desktop {

AppEvent AppEventOf(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            return AppEvent::Quit;
        case SDL_APP_WILLENTERBACKGROUND:
            return AppEvent::Background;
        case SDL_APP_DIDENTERFOREGROUND:
            return AppEvent::Foreground;
        case SDL_KEYDOWN: {
            // A held key keeps sending key-downs; without this, holding F11 would switch back and
            // forth.
            if (event.key.repeat) return AppEvent::None;
            const SDL_Keycode key = event.key.keysym.sym;
            // KMOD_ALT covers both the left and the right Alt.
            const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
            if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)))
                return AppEvent::ToggleFullscreen;
            return AppEvent::None;
        }
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    return AppEvent::Quit;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    return AppEvent::Background;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    return AppEvent::Foreground;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                    // Another display can have a different pixel density, which changes the
                    // drawable even when the window's own size stays the same.
                    return AppEvent::Resized;
                default:
                    return AppEvent::None;
            }
        default:
            return AppEvent::None;
    }
}

}  // namespace desktop
