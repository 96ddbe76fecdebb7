#pragma once

#include <SDL2/SDL_events.h>

namespace desktop {

// What an SDL event means for the app as a whole, apart from input.
enum class AppEvent {
    None,
    Quit,        // the window closed, or the system ends the app: the game quits as through its quit dialog
    Background,  // minimised, hidden, focus lost, or the phone's will-enter-background
    Foreground,  // restored, shown, focus back, or the phone's did-enter-foreground
    ToggleFullscreen,  // F11, or Alt+Enter
    Resized,           // the drawable may have a new size
};

AppEvent AppEventOf(const SDL_Event& event);

}  // namespace desktop
