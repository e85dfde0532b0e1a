// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated 100 Hz timer interrupt. No thread and no host timer: every read
// of time, keys, mouse, joystick or video status pumps, and the pump runs the
// ticks that the clock says have passed.
#include "platform/timer_interrupt.h"

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/platform_hooks.h"

dos_timer_state dos_timer;

void dos_timer_setup_interrupt()
{
    if (dos_timer.initialized) return;
    dos_timer = dos_timer_state{};
    dos_timer.last_tick = clock_milliseconds();
    dos_timer.initialized = true;
}

void dos_timer_shutdown()
{
    dos_timer.initialized = false;
    for (timer_callback& slot : dos_timer.callbacks) slot = nullptr;
}

void sdl3_timer_pump()
{
    if (!dos_timer.initialized || dos_timer.dispatching) return;
    dos_timer.dispatching = true;
    const uint64_t now = clock_milliseconds();
    dos_timer.pump_now = now;
    if (now < dos_timer.last_tick) {
        // The clock went back: start counting from here.
        dos_timer.last_tick = now;
        dos_timer.dispatching = false;
        return;
    }
    // No limit on catching up: a pump that fell behind runs every missed tick.
    // Each tick keeps nothing here; what the callbacks and the audio update feed
    // is bounded by its owner.
    while (now - dos_timer.last_tick >= TIMER_TICK_MS) {
        dos_timer.realtime_counter++;
        dos_timer.last_tick += TIMER_TICK_MS;
        if (dos_timer.slow_divider == TIMER_SLOW_DIVIDER_LAST) {
            dos_timer.slow_counter++;
            dos_timer.slow_divider = 0;
        } else {
            dos_timer.slow_divider++;
        }
        if (!dos_timer.suspended) {
            dos_timer.game_counter++;
            // A routine registered or removed during the calls counts from the next tick.
            timer_callback slots[TIMER_CALLBACK_SLOTS];
            for (int i = 0; i < TIMER_CALLBACK_SLOTS; i++) slots[i] = dos_timer.callbacks[i];
            for (timer_callback routine : slots) {
                if (routine) routine();
            }
        }
        platform_hooks.audio_update();
        // A callback may have shut the timer down.
        if (!dos_timer.initialized) break;
    }
    dos_timer.dispatching = false;
}

int dos_timer_register_callback(timer_callback routine)
{
    for (timer_callback& slot : dos_timer.callbacks) {
        if (!slot) {
            slot = routine;
            return 1;
        }
    }
    return 0;
}

void dos_timer_unregister_callback(timer_callback routine)
{
    for (int i = 0; i < TIMER_CALLBACK_SLOTS; i++) {
        if (dos_timer.callbacks[i] != routine) continue;
        for (int j = i; j + 1 < TIMER_CALLBACK_SLOTS; j++) dos_timer.callbacks[j] = dos_timer.callbacks[j + 1];
        dos_timer.callbacks[TIMER_CALLBACK_SLOTS - 1] = nullptr;
        return;
    }
}

void dos_timer_set_callbacks_suspended(int flag)
{
    sdl3_timer_pump();
    dos_timer.suspended = flag != 0;
    platform_hooks.music_sync();
}

int sdl3_timer_callbacks_suspended() { return dos_timer.suspended ? 1 : 0; }

uint32_t dos_timer_pending_ticks()
{
    if (!dos_timer.dispatching || dos_timer.pump_now < dos_timer.last_tick) return 0;
    const uint64_t pending = (dos_timer.pump_now - dos_timer.last_tick) / TIMER_TICK_MS;
    return pending > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(pending);
}

void dos_timer_reset_counter()
{
    sdl3_timer_pump();
    dos_timer.game_counter = 0;
    dos_timer.last_counter = 0;
}

uint32_t dos_timer_get_realtime_counter()
{
    sdl3_platform_pump();
    return dos_timer.realtime_counter;
}

namespace {

// Common start of the counter reads: pump, and sleep 1 ms (then pump again)
// when the game counter has not moved since the previous read. Reads from
// inside a timer routine neither pump nor sleep.
void counter_read_pump()
{
    if (dos_timer.dispatching) {
        dos_timer.previous_read = dos_timer.game_counter;
        return;
    }
    sdl3_platform_pump();
    if (!dos_timer.dispatching && dos_timer.initialized && dos_timer.game_counter == dos_timer.previous_read) {
        clock_sleep_ms(1);
        sdl3_platform_pump();
    }
    dos_timer.previous_read = dos_timer.game_counter;
}

} // namespace

uint32_t timer_get_counter()
{
    counter_read_pump();
    return dos_timer.game_counter;
}

uint32_t timer_get_delta()
{
    counter_read_pump();
    const uint32_t delta = dos_timer.game_counter - dos_timer.last_counter;
    dos_timer.last_counter = dos_timer.game_counter;
    return delta;
}

namespace {

// The poll's pump: when the game counter has not moved since the previous
// read, wait until input arrives or the next tick is due (at least 1 ms, at
// most most_ms; while the counter is suspended that is the next real-time
// tick), then pump again. Reads from inside a timer routine neither pump nor
// wait.
void poll_pump(uint64_t most_ms)
{
    if (!dos_timer.dispatching) {
        sdl3_platform_pump();
        if (!dos_timer.dispatching && dos_timer.initialized && dos_timer.game_counter == dos_timer.previous_read &&
            most_ms != 0) {
            const uint64_t now = clock_milliseconds();
            uint64_t wait = 1;
            if (now >= dos_timer.last_tick && now - dos_timer.last_tick < TIMER_TICK_MS)
                wait = TIMER_TICK_MS - (now - dos_timer.last_tick);
            if (wait > most_ms) wait = most_ms;
            clock_wait_input_ms(static_cast<uint32_t>(wait));
            sdl3_platform_pump();
        }
    }
    dos_timer.previous_read = dos_timer.game_counter;
}

} // namespace

uint32_t timer_poll_delta() { return timer_poll_delta_within(static_cast<uint32_t>(TIMER_TICK_MS)); }

uint32_t timer_poll_delta_within(uint32_t most_ms)
{
    poll_pump(most_ms);
    const uint32_t delta = dos_timer.game_counter - dos_timer.last_counter;
    dos_timer.last_counter = dos_timer.game_counter;
    return delta;
}

uint32_t timer_poll_counter() { return timer_poll_counter_within(static_cast<uint32_t>(TIMER_TICK_MS)); }

uint32_t timer_poll_counter_within(uint32_t most_ms)
{
    poll_pump(most_ms);
    return dos_timer.game_counter;
}

uint32_t timer_get_slow_counter()
{
    counter_read_pump();
    return dos_timer.slow_counter;
}

void sdl3_platform_delay(uint32_t ms) { clock_sleep_ms(ms); }

uint64_t presentation_now() { return clock_nanoseconds(); }
