// Keyboard, mouse and joystick input of the emulated machine.
#include "platform/input.h"

#include <SDL3/SDL.h>

void flush_stdin()
{
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_EVENT_KEY_DOWN || event.type == SDL_EVENT_QUIT ||
                event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED)
                return;
        }
        SDL_Delay(1);
    }
}
