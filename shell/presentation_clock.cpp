// SPDX-License-Identifier: GPL-2.0-or-later
// The 60 Hz picture clock (see the header).
#include "shell/presentation_clock.h"

#include "platform/timer_interrupt.h"

namespace {

constexpr int64_t NS_PER_MS = 1000000;

// If now is before start, the result is 0, so a clock that went backwards behaves as if it were at
// its restart.
uint64_t elapsed_ns(const presentation_clock* clock, int64_t now)
{
    const int64_t e = now - clock->start;
    return e < 0 ? 0 : static_cast<uint64_t>(e);
}

} // namespace

int64_t presentation_clock_now() { return static_cast<int64_t>(presentation_now()); }

void presentation_clock_restart(presentation_clock* clock, int64_t now)
{
    clock->start = now;
    clock->count = 0;
}

bool presentation_clock_due(const presentation_clock* clock, int64_t now)
{
    // Both sides are compared in integers without division. For example, 50 ms elapsed with count
    // 3 gives 0.05e9·60 = 3e9 ≥ 3·1e9, so a picture is due.
    return elapsed_ns(clock, now) * PRESENTATION_PICTURES_PER_SECOND >=
           clock->count * static_cast<uint64_t>(PRESENTATION_NS_PER_SECOND);
}

void presentation_clock_advance(presentation_clock* clock, int64_t now)
{
    // count becomes the number of whole sixtieths elapsed plus one. For example, 20 ms gives
    // 20e6·60/1e9 = 1, so count is 2 and the next picture is due at 33.3 ms. Missed pictures are
    // skipped and not caught up.
    clock->count =
        elapsed_ns(clock, now) * PRESENTATION_PICTURES_PER_SECOND / static_cast<uint64_t>(PRESENTATION_NS_PER_SECOND) + 1;
}

int64_t presentation_clock_next_due(const presentation_clock* clock)
{
    const uint64_t ns = static_cast<uint64_t>(PRESENTATION_NS_PER_SECOND);
    // The division rounds up. count 1 gives (1e9 + 59)/60 = 16666667 ns after start.
    return clock->start + static_cast<int64_t>((clock->count * ns + PRESENTATION_PICTURES_PER_SECOND - 1) /
                                               PRESENTATION_PICTURES_PER_SECOND);
}

uint32_t presentation_clock_wait_ms(const presentation_clock* clock, int64_t next_look, int64_t now)
{
    int64_t due = presentation_clock_next_due(clock);
    if (next_look < due) due = next_look;
    if (due <= now) return 0;
    // For example, 2.1 ms left rounds up to 3 ms, and the result is capped at one timer tick.
    const int64_t ms = (due - now + NS_PER_MS - 1) / NS_PER_MS;
    return ms > static_cast<int64_t>(TIMER_TICK_MS) ? static_cast<uint32_t>(TIMER_TICK_MS) : static_cast<uint32_t>(ms);
}
