// SPDX-License-Identifier: GPL-2.0-or-later
// Scripted input for tests: real SDL events pushed into the queue by the event
// pump's script hook once the (virtual) clock reaches their time, so the whole
// input path runs. A program still pumping long after the script ran out
// fails the test case at once instead of hanging: the pump throws
// scripted_input_ran_out, which unwinds the waiting loops to GoogleTest (the
// case fails, naming where the program waited) and the program goes on with
// the next case.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <stdexcept>
#include <string>

struct scripted_input_ran_out : std::runtime_error {
    explicit scripted_input_ran_out(const std::string& what) : std::runtime_error(what) {}
};

// Starts SDL's event queue, forgets any earlier script and installs the hook.
void scripted_input_start();
// Events, pushed in the order added once the clock reaches at_ms.
void scripted_input_add(uint64_t at_ms, const SDL_Event& event);
void scripted_key(uint64_t at_ms, SDL_Scancode scancode, SDL_Keymod modifiers, bool down, bool repeat = false);
// A key press and its release one millisecond later.
void scripted_key_tap(uint64_t at_ms, SDL_Scancode scancode, SDL_Keymod modifiers = SDL_KMOD_NONE);
// A key held down as a keyboard holds it: pressed at at_ms, `repeats`
// auto-repeats 33 ms apart from half a second on, then let go 33 ms after the
// last; -> the time it is let go.
uint64_t scripted_key_held(uint64_t at_ms, SDL_Scancode scancode, int repeats = 3);
void scripted_mouse_motion(uint64_t at_ms, float x, float y);
void scripted_mouse_button(uint64_t at_ms, uint8_t button, bool down, float x, float y);
void scripted_window_event(uint64_t at_ms, SDL_EventType type);
// Events not yet pushed.
int scripted_input_pending();
// After the last event has been pushed, a pump more than this many
// milliseconds later fails the test case (0: never).
void scripted_input_set_idle_limit(uint64_t ms);
