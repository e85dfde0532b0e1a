// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated 100 Hz timer interrupt: counters, the five callback slots and
// the pump that catches up with the clock in whole 10 ms ticks on the main
// thread. Counter reads sleep 1 ms instead of spinning on an unchanged counter;
// the polls of loops that wait for input wait for it or for the next tick.
#pragma once

#include <cstdint>

using timer_callback = void (*)();

constexpr int TIMER_CALLBACK_SLOTS = 5;
constexpr uint64_t TIMER_TICK_MS = 10;
constexpr uint32_t TIMER_SLOW_DIVIDER_LAST = 4; // the slow counter moves every 5th tick

struct dos_timer_state {
    timer_callback callbacks[TIMER_CALLBACK_SLOTS];
    uint32_t realtime_counter; // every tick
    uint32_t game_counter;     // every tick that is not suspended
    uint32_t slow_counter;     // every 5th tick, suspended or not
    uint32_t last_counter;     // game counter at the last timer_get_delta
    uint32_t previous_read;    // game counter returned by the last counter read
    uint32_t slow_divider;     // 0..4
    uint64_t last_tick;        // milliseconds of the last tick
    uint64_t pump_now;         // the clock reading the running pump catches up with
    bool initialized;
    bool suspended;
    bool dispatching;
};

extern dos_timer_state dos_timer;

void dos_timer_setup_interrupt();
void dos_timer_shutdown();
void sdl3_timer_pump();
int dos_timer_register_callback(timer_callback routine);
void dos_timer_unregister_callback(timer_callback routine);
void dos_timer_set_callbacks_suspended(int flag);
int sdl3_timer_callbacks_suspended();
// Ticks the running pump still has to run after the current one (0 outside a
// pump): the audio update keeps its queue's lead for the end of the pump.
uint32_t dos_timer_pending_ticks();
void dos_timer_reset_counter();
uint32_t dos_timer_get_realtime_counter();

uint32_t timer_get_counter();
uint32_t timer_get_delta();
uint32_t timer_get_slow_counter();
// timer_get_delta for a loop that polls input (the menus, dialogs and the
// editor): when the counter has not moved since the previous read, it waits
// until input arrives or the next tick is due instead of sleeping 1 ms, so
// the loop makes one pass per tick or input event, not about ten. The counts
// are those of timer_get_delta; only fewer passes see a delta of 0.
uint32_t timer_poll_delta();
// timer_poll_delta with the wait cut to most_ms (0: no wait), for a loop
// that also has a picture falling due between two ticks.
uint32_t timer_poll_delta_within(uint32_t most_ms);
// timer_get_counter that waits like timer_poll_delta (the delta of
// timer_get_delta is left as it is).
uint32_t timer_poll_counter();
// timer_poll_counter with the wait cut to most_ms (0: no wait).
uint32_t timer_poll_counter_within(uint32_t most_ms);

void sdl3_platform_delay(uint32_t ms);
uint64_t presentation_now();
