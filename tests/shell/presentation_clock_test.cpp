// SPDX-License-Identifier: GPL-2.0-or-later
// The 60 Hz picture clock: the time its next picture falls due is the first
// nanosecond at which it says one is due (at once after a restart).
#include "shell/presentation_clock.h"

#include <gtest/gtest.h>

namespace {

TEST(PresentationClock, TheNextDueTimeIsTheFirstAtWhichAPictureIsDue)
{
    const struct {
        int64_t start;
        int64_t drawn; // -1: none drawn since the restart
        int64_t next;
    } cases[] = {
        {1000, -1, 1000},
        {1000, 1000, 1000 + 16666667},
        {1000, 1000 + 20000000, 1000 + 33333334},
        {0, 49999999, 50000000},
        {5, 50000005, 5 + 66666667},
    };
    for (const auto& c : cases) {
        presentation_clock clock;
        presentation_clock_restart(&clock, c.start);
        if (c.drawn >= 0) presentation_clock_advance(&clock, c.drawn);
        EXPECT_EQ(presentation_clock_next_due(&clock), c.next) << c.start << " " << c.drawn;
        EXPECT_TRUE(presentation_clock_due(&clock, c.next)) << c.start << " " << c.drawn;
        if (c.drawn >= 0) {
            EXPECT_FALSE(presentation_clock_due(&clock, c.next - 1)) << c.start << " " << c.drawn;
        }
    }
}

} // namespace
