// SPDX-License-Identifier: GPL-2.0-or-later
// Scripted input: a time-ordered list of SDL events that the event pump's
// script hook pushes when they are due.
#include "kit/scripted_input.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/program_symbols.h"
#include "platform/clock.h"
#include "platform/error_text.h"
#include "platform/platform_hooks.h"
#include "platform/video.h"

namespace {

struct scripted_event {
    uint64_t at_ms;
    SDL_Event event;
};

constexpr uint64_t DEFAULT_IDLE_LIMIT_MS = 60000;

std::vector<scripted_event> script;
size_t next_event = 0;
uint64_t last_push_ms = 0;
uint64_t idle_limit_ms = DEFAULT_IDLE_LIMIT_MS;
bool ran_out = false;
// Functions of the waiting program named in the failure.
constexpr int WAIT_STACK_DEPTH = 8;

SDL_WindowID current_window_id()
{
    SDL_Window* window = sdl3_video_window();
    return window ? SDL_GetWindowID(window) : 0;
}

void script_step()
{
    if (ran_out) return;
    const uint64_t now = clock_milliseconds();
    while (next_event < script.size() && script[next_event].at_ms <= now) {
        SDL_Event e = script[next_event].event;
        switch (e.type) {
        case SDL_EVENT_KEY_DOWN:
        case SDL_EVENT_KEY_UP:
            e.key.windowID = current_window_id();
            break;
        case SDL_EVENT_MOUSE_MOTION:
            e.motion.windowID = current_window_id();
            break;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
        case SDL_EVENT_MOUSE_BUTTON_UP:
            e.button.windowID = current_window_id();
            break;
        default:
            if (e.type >= SDL_EVENT_WINDOW_FIRST && e.type <= SDL_EVENT_WINDOW_LAST) e.window.windowID = current_window_id();
            break;
        }
        if (!SDL_PushEvent(&e)) {
            std::fprintf(stderr, "scripted input: cannot push event: %s\n", sdl3_error_text());
            std::_Exit(98);
        }
        next_event++;
        last_push_ms = now;
    }
    if (next_event == script.size() && idle_limit_ms != 0 && now > last_push_ms + idle_limit_ms) {
        // The test case fails here and the program goes on with the next one:
        // the exception unwinds the session's loops back to GoogleTest, which
        // reports it for this case; the next case's fresh program puts back
        // whatever the session left half done. Later pumps (a tear-down's
        // shut-down) push and throw nothing more.
        ran_out = true;
        char text[160];
        std::snprintf(text, sizeof text, "the script ran out at %llu ms and the program still waits at %llu ms",
                      static_cast<unsigned long long>(last_push_ms), static_cast<unsigned long long>(now));
        const std::string message = std::string("scripted input: ") + text + ", in " + program_call_stack(WAIT_STACK_DEPTH);
        std::fprintf(stderr, "%s\n", message.c_str());
        throw scripted_input_ran_out(message);
    }
}

} // namespace

void scripted_input_start()
{
    if (!SDL_InitSubSystem(SDL_INIT_EVENTS)) {
        std::fprintf(stderr, "scripted input: %s\n", sdl3_error_text());
        std::_Exit(98);
    }
    script.clear();
    next_event = 0;
    ran_out = false;
    last_push_ms = clock_milliseconds();
    idle_limit_ms = DEFAULT_IDLE_LIMIT_MS;
    platform_hooks.input_script_step = script_step;
}

void scripted_input_add(uint64_t at_ms, const SDL_Event& event)
{
    // Kept in time order; events of the same time keep the order they were added.
    auto it = script.end();
    while (it != script.begin() + static_cast<std::ptrdiff_t>(next_event) && (it - 1)->at_ms > at_ms) --it;
    script.insert(it, scripted_event{at_ms, event});
}

void scripted_key(uint64_t at_ms, SDL_Scancode scancode, SDL_Keymod modifiers, bool down, bool repeat)
{
    SDL_Event e{};
    e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    e.key.scancode = scancode;
    e.key.key = SDL_GetKeyFromScancode(scancode, modifiers, false);
    e.key.mod = modifiers;
    e.key.down = down;
    e.key.repeat = repeat;
    scripted_input_add(at_ms, e);
}

void scripted_key_tap(uint64_t at_ms, SDL_Scancode scancode, SDL_Keymod modifiers)
{
    scripted_key(at_ms, scancode, modifiers, true);
    scripted_key(at_ms + 1, scancode, modifiers, false);
}

uint64_t scripted_key_held(uint64_t at_ms, SDL_Scancode scancode, int repeats)
{
    scripted_key(at_ms, scancode, SDL_KMOD_NONE, true);
    uint64_t t = at_ms + 500;
    for (int r = 0; r < repeats; ++r, t += 33) scripted_key(t, scancode, SDL_KMOD_NONE, true, true);
    scripted_key(t, scancode, SDL_KMOD_NONE, false);
    return t;
}

void scripted_mouse_motion(uint64_t at_ms, float x, float y)
{
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_MOTION;
    e.motion.x = x;
    e.motion.y = y;
    scripted_input_add(at_ms, e);
}

void scripted_mouse_button(uint64_t at_ms, uint8_t button, bool down, float x, float y)
{
    SDL_Event e{};
    e.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    e.button.button = button;
    e.button.down = down;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    scripted_input_add(at_ms, e);
}

void scripted_window_event(uint64_t at_ms, SDL_EventType type)
{
    SDL_Event e{};
    e.type = type;
    scripted_input_add(at_ms, e);
}

int scripted_input_pending() { return static_cast<int>(script.size() - next_event); }

void scripted_input_set_idle_limit(uint64_t ms) { idle_limit_ms = ms; }
