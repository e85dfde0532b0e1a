// SPDX-License-Identifier: GPL-2.0-or-later
// The time seam: platform clock (SDL ticks and delay) or a virtual clock for
// tests that advances only when told to or when the program sleeps.
#include "platform/clock.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_timer.h>

namespace {

uint64_t platform_milliseconds() { return SDL_GetTicks(); }
uint64_t platform_nanoseconds() { return SDL_GetTicksNS(); }
void platform_sleep_ms(uint32_t ms) { SDL_Delay(ms); }
void platform_wait_input_ms(uint32_t ms)
{
    // The event is left in the queue for the next pump to take.
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) SDL_WaitEventTimeout(nullptr, static_cast<int32_t>(ms));
    else SDL_Delay(ms);
}

constexpr uint64_t NS_PER_MS = 1000000;

struct virtual_clock_state {
    uint64_t now_ns;
    uint64_t slept_ms;
};
virtual_clock_state virtual_clock;

uint64_t virtual_milliseconds() { return virtual_clock.now_ns / NS_PER_MS; }
uint64_t virtual_nanoseconds() { return virtual_clock.now_ns; }
void virtual_sleep_ms(uint32_t ms)
{
    virtual_clock.now_ns += static_cast<uint64_t>(ms) * NS_PER_MS;
    virtual_clock.slept_ms += ms;
}

} // namespace

constexpr platform_clock_table platform_clock_default = {platform_milliseconds, platform_nanoseconds, platform_sleep_ms,
                                                         platform_wait_input_ms};

platform_clock_table platform_clock = platform_clock_default;

void clock_use_platform() { platform_clock = platform_clock_default; }

void clock_use_virtual(uint64_t start_ms)
{
    virtual_clock = {start_ms * NS_PER_MS, 0};
    platform_clock = {virtual_milliseconds, virtual_nanoseconds, virtual_sleep_ms, virtual_sleep_ms};
}

void clock_virtual_advance_ms(uint64_t ms) { virtual_clock.now_ns += ms * NS_PER_MS; }
void clock_virtual_advance_ns(uint64_t ns) { virtual_clock.now_ns += ns; }
void clock_virtual_set_ns(uint64_t ns) { virtual_clock.now_ns = ns; }
uint64_t clock_virtual_slept_ms() { return virtual_clock.slept_ms; }
