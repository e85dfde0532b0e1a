// The one seam through which the program reads time and sleeps: milliseconds,
// nanoseconds and a millisecond sleep. The platform clock by default; tests
// switch to a virtual clock whose sleep advances time instead of waiting.
#pragma once

#include <cstdint>

struct platform_clock_table {
    uint64_t (*milliseconds)();
    uint64_t (*nanoseconds)();
    void (*sleep_ms)(uint32_t ms);
};

extern platform_clock_table platform_clock;

inline uint64_t clock_milliseconds() { return platform_clock.milliseconds(); }
inline uint64_t clock_nanoseconds() { return platform_clock.nanoseconds(); }
inline void clock_sleep_ms(uint32_t ms) { platform_clock.sleep_ms(ms); }

// Back to the platform's own clock.
void clock_use_platform();

// Virtual clock: time stands still until advanced; a sleep advances it by the
// time asked for. Starts at start_ms.
void clock_use_virtual(uint64_t start_ms = 0);
void clock_virtual_advance_ms(uint64_t ms);
void clock_virtual_advance_ns(uint64_t ns);
// Sets the virtual time (may go back, as a host clock adjustment would).
void clock_virtual_set_ns(uint64_t ns);
// Milliseconds spent in sleeps of the virtual clock since it was installed.
uint64_t clock_virtual_slept_ms();
