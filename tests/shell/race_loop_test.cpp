// SPDX-License-Identifier: GPL-2.0-or-later
// The race loop's arithmetic: the rewind's pace and the part of a tick shown
// by a 60 Hz picture.
#include "shell/race_loop.h"

#include <gtest/gtest.h>

namespace {

TEST(RaceLoopRewind, HoldingQMovesBackThreeTwentiethsOfATickPerTimerTick)
{
    uint32_t time = 0;
    uint32_t distance = 0;
    EXPECT_EQ(race_rewind_step(150, 100, &time, &distance), 135) << "100 timer ticks from 150 move back 15 ticks";
    EXPECT_EQ(time, 100u);
    EXPECT_EQ(distance, 300u);
    // Step by step gives the same place.
    time = distance = 0;
    uint16_t target = 150;
    for (int i = 0; i < 100; ++i) target = race_rewind_step(150, 1, &time, &distance);
    EXPECT_EQ(target, 135);
}

TEST(RaceLoopRewind, AfterTenSecondsTheSpeedDoubles)
{
    uint32_t time = 0;
    uint32_t distance = 0;
    EXPECT_EQ(race_rewind_step(2000, 1000, &time, &distance), 2000 - 150);
    EXPECT_EQ(race_rewind_step(2000, 100, &time, &distance), 2000 - 150 - 30);
    EXPECT_EQ(time, REWIND_SLOW_TICKS) << "the slow time stops counting at 1000";
    // Both phases in one call: 10 slow ticks, then 20 fast ones.
    time = 990;
    distance = 0;
    EXPECT_EQ(race_rewind_step(2000, 30, &time, &distance), 2000 - (30 + 120) / 20);
}

TEST(RaceLoopRewind, TheTargetNeverGoesBeforeTickZero)
{
    const struct {
        uint16_t start;
        uint32_t ticks;
    } cases[] = {{10, 100}, {0, 1}, {1, 7}, {100, 5000}};
    for (const auto& c : cases) {
        uint32_t time = 0;
        uint32_t distance = 0;
        EXPECT_EQ(race_rewind_step(c.start, c.ticks, &time, &distance), 0) << c.start << " " << c.ticks;
        EXPECT_EQ(distance, c.start * 20u);
        EXPECT_EQ(race_rewind_step(c.start, 1, &time, &distance), 0) << "stays at 0";
    }
}

TEST(RaceLoopInterpolation, TheFractionIsThePartOfTheTickAtTheNextPicture)
{
    const uint64_t tick20 = 50000000; // 20 ticks per second
    const struct {
        int64_t elapsed_ns;
        uint64_t tick_ns;
        uint32_t fraction;
    } cases[] = {
        {0, tick20, 21845},                  // the next picture is 1/60 s in: a third of the tick
        {-5, tick20, 21845},                 // a clock that went back counts as 0
        {16666667, tick20, 43690},           // the second picture: two thirds
        {33333334, tick20, 0x10000},         // the third picture lands on the next tick
        {tick20, tick20, 0x10000},           // the tick is over
        {0, 2 * tick20, 10922},              // half speed: ticks twice as long
        {0, 100000000, 10922},               // 10 ticks per second
    };
    for (const auto& c : cases)
        EXPECT_EQ(race_interpolation_fraction(c.elapsed_ns, c.tick_ns), c.fraction) << c.elapsed_ns << " " << c.tick_ns;
}

} // namespace
