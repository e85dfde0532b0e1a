// SPDX-License-Identifier: GPL-2.0-or-later
// Deadlines and waits on the game counter (signed 32-bit comparisons) and on
// the slow counter (deadline kept as two 16-bit halves, compared as one
// unsigned 32-bit value), and key reads with a time limit.
#include "runtime/game_timing.h"

#include "platform/input.h"
#include "runtime/fatal.h"
#include "runtime/legacy_int.h"

int32_t timer_wait_target;
uint16_t slow_timer_deadline_high;
uint16_t slow_timer_deadline_low;

namespace {

int32_t signed_counter() { return static_cast<int32_t>(timer_get_counter()); }
uint32_t slow_deadline() { return (static_cast<uint32_t>(slow_timer_deadline_high) << 16) | slow_timer_deadline_low; }

} // namespace

void timer_reg_callback(timer_callback routine)
{
    if (!dos_timer_register_callback(routine)) fatal_error("NO ROOM LEFT ON TIMER INTERRUPT ROUTINE LIST\r");
}

void timer_remove_callback(timer_callback routine) { dos_timer_unregister_callback(routine); }

int32_t timer_set_deadline(int32_t ticks)
{
    // DOS quirk: the deadline is a signed 32-bit sum, so one past 0x7FFFFFFF
    // wraps negative and counts as reached at once. Kept on purpose: waits end
    // where the DOS program's ended.
    timer_wait_target = as_i32(static_cast<int64_t>(signed_counter()) + ticks);
    return timer_wait_target;
}

int timer_deadline_reached() { return signed_counter() >= timer_wait_target ? 1 : 0; }

uint32_t timer_wait_for_deadline()
{
    for (;;) {
        const int32_t counter = signed_counter();
        if (counter >= timer_wait_target) return static_cast<uint32_t>(counter);
    }
}

uint32_t timer_wait_ticks(int32_t ticks)
{
    const int32_t target = as_i32(static_cast<int64_t>(signed_counter()) + ticks);
    for (;;) {
        const int32_t counter = signed_counter();
        if (counter >= target) return static_cast<uint32_t>(counter);
    }
}

uint32_t timer_get_delta_alt() { return timer_get_delta(); }

uint32_t timer_custom_delta(uint32_t mark) { return timer_get_counter() - mark; }

void timer_reset() { dos_timer_reset_counter(); }

namespace {

uint16_t read_key_until(int32_t target)
{
    for (;;) {
        const uint16_t key = kb_call_readchar_callback();
        if (key != 0) return key;
        if (signed_counter() >= target) return 0;
    }
}

} // namespace

uint16_t timer_read_key_until_deadline() { return read_key_until(timer_wait_target); }

uint16_t timer_read_key_with_timeout(int32_t ticks)
{
    return read_key_until(as_i32(static_cast<int64_t>(signed_counter()) + ticks));
}

void slow_timer_set_deadline(int32_t ticks)
{
    const uint32_t deadline = timer_get_slow_counter() + static_cast<uint32_t>(ticks);
    slow_timer_deadline_high = static_cast<uint16_t>(deadline >> 16);
    slow_timer_deadline_low = static_cast<uint16_t>(deadline & 0xFFFFu);
}

int slow_timer_deadline_reached() { return timer_get_slow_counter() >= slow_deadline() ? 1 : 0; }

int slow_timer_poll_deadline(int32_t ticks)
{
    timer_poll_counter();
    const uint32_t slow = dos_timer.slow_counter;
    if (slow < slow_deadline()) return 0;
    const uint32_t deadline = slow + static_cast<uint32_t>(ticks);
    slow_timer_deadline_high = static_cast<uint16_t>(deadline >> 16);
    slow_timer_deadline_low = static_cast<uint16_t>(deadline & 0xFFFFu);
    return 1;
}

int timer_deadline_passed() { return static_cast<int32_t>(dos_timer.game_counter) >= timer_wait_target ? 1 : 0; }

uint32_t slow_timer_wait_ticks(int32_t ticks)
{
    const uint32_t target = timer_get_slow_counter() + static_cast<uint32_t>(ticks);
    for (;;) {
        const uint32_t counter = timer_get_slow_counter();
        if (counter >= target) return counter;
    }
}
