// SPDX-License-Identifier: GPL-2.0-or-later
// The one seam through which the program reads time and sleeps: milliseconds,
// nanoseconds, a millisecond sleep and a sleep that input ends early. The
// platform clock by default; tests switch to a virtual clock whose sleeps
// advance time instead of waiting.
#pragma once

#include <cstdint>

struct platform_clock_table {
    uint64_t (*milliseconds)();
    uint64_t (*nanoseconds)();
    void (*sleep_ms)(uint32_t ms);
    // Sleeps at most ms, waking as soon as the window has an event (a key,
    // the mouse); a plain sleep while no window events can come.
    void (*wait_input_ms)(uint32_t ms);
};

extern platform_clock_table platform_clock;

inline uint64_t clock_milliseconds() { return platform_clock.milliseconds(); }
inline uint64_t clock_nanoseconds() { return platform_clock.nanoseconds(); }
inline void clock_sleep_ms(uint32_t ms) { platform_clock.sleep_ms(ms); }
inline void clock_wait_input_ms(uint32_t ms) { platform_clock.wait_input_ms(ms); }

// Back to the platform's own clock.
void clock_use_platform();

// Virtual clock: time stands still until advanced; a sleep or a wait for
// input advances it by the whole time asked for (scripted input comes from the
// pump, never during a wait). Starts at start_ms.
void clock_use_virtual(uint64_t start_ms = 0);
void clock_virtual_advance_ms(uint64_t ms);
void clock_virtual_advance_ns(uint64_t ns);
// Sets the virtual time (may go back, as a host clock adjustment would).
void clock_virtual_set_ns(uint64_t ns);
// Milliseconds spent in sleeps and waits of the virtual clock since it was
// installed.
uint64_t clock_virtual_slept_ms();
