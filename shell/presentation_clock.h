// SPDX-License-Identifier: GPL-2.0-or-later
// The 60 Hz picture clock of the high-resolution mode: presentation time, and
// pictures falling due on it, at most 60 a second from the clock's restart
// (the race, the intro scene and the car menu draw by it).
#pragma once

#include <cstdint>

constexpr uint64_t PRESENTATION_PICTURES_PER_SECOND = 60;
constexpr int64_t PRESENTATION_NS_PER_SECOND = 1000000000;

struct presentation_clock {
    int64_t start;  // ns when the clock was last restarted
    uint64_t count; // pictures due since then
};

// Presentation time now, in nanoseconds (the platform's clock seam, which
// tests replace with a virtual clock).
int64_t presentation_clock_now();

void presentation_clock_restart(presentation_clock* clock, int64_t now);
// A picture is due: (now - start) * 60 >= count * 1e9 (a clock that went
// back counts from its start).
bool presentation_clock_due(const presentation_clock* clock, int64_t now);
// The time at which the next picture falls due.
int64_t presentation_clock_next_due(const presentation_clock* clock);
// A picture was drawn at now: the next is due at the next sixtieth.
void presentation_clock_advance(presentation_clock* clock, int64_t now);
// How long a loop that draws by the clock and also looks at the input at
// `next_look` may wait at now: milliseconds, rounded up, until the earlier of
// the next picture and that look (0: one is due now), at most one timer tick.
uint32_t presentation_clock_wait_ms(const presentation_clock* clock, int64_t next_look, int64_t now);
