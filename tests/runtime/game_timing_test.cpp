// SPDX-License-Identifier: GPL-2.0-or-later
// Game-side timing on the emulated timer, on a virtual clock: deadlines and
// waits on the game counter and the slow counter, deltas and the fatal form of
// callback registration.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "platform/dos_runtime.h"
#include "platform/timer_interrupt.h"
#include "runtime/game_timing.h"

namespace {

void callback_a() {}
void callback_b() {}

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock_use_virtual(5000);
        dos_timer_setup_interrupt();
    }
    void TearDown() override
    {
        dos_timer_shutdown();
        dos_timer = dos_timer_state{};
        clock_use_platform();
        timer_wait_target = 0;
    }
    // Advances the virtual clock and runs one pump.
    void advance(uint64_t ms)
    {
        clock_virtual_advance_ms(ms);
        sdl3_timer_pump();
    }
};

TEST_F(TimerTest, WaitsEndOnTheRightTickThroughTheSleepsAlone)
{
    EXPECT_EQ(timer_wait_ticks(7), 7u);
    timer_set_deadline(12);
    EXPECT_EQ(timer_deadline_reached(), 0);
    EXPECT_EQ(timer_wait_for_deadline(), 19u);
    EXPECT_EQ(timer_deadline_reached(), 1);
    EXPECT_EQ(slow_timer_wait_ticks(3), 6u);
}

TEST_F(TimerTest, DeltaAndResetCountFromTheirMarks)
{
    advance(40);
    EXPECT_EQ(timer_get_delta(), 4u);
    advance(20);
    EXPECT_EQ(timer_get_delta_alt(), 2u);
    EXPECT_EQ(timer_custom_delta(1), 5u);
    timer_reset();
    EXPECT_EQ(dos_timer.game_counter, 0u);
    advance(30);
    EXPECT_EQ(timer_get_delta(), 3u);
    EXPECT_EQ(dos_timer.realtime_counter, 9u);
}

TEST_F(TimerTest, ASlowDeadlineAcrossA64KiBoundaryWaitsForTheWholeValue)
{
    // A deadline compared by its low half alone would count as reached at once.
    dos_timer.slow_counter = 65534;
    slow_timer_set_deadline(5);
    EXPECT_EQ(slow_timer_deadline_high, 1);
    EXPECT_EQ(slow_timer_deadline_low, 3);
    struct step {
        uint64_t advance_ms;
        int reached;
    };
    for (const step& s : std::vector<step>{{200, 0}, {40, 0}, {10, 1}}) {
        advance(s.advance_ms);
        EXPECT_EQ(slow_timer_deadline_reached(), s.reached) << "slow counter " << dos_timer.slow_counter;
    }
}

TEST_F(TimerTest, GameDeadlinesCompareAsSigned32BitValues)
{
    // DOS quirk: a deadline past 0x7FFFFFFF wraps negative and counts as reached.
    dos_timer.game_counter = 0x7FFFFFFD;
    EXPECT_EQ(timer_set_deadline(5), INT32_MIN + 2);
    EXPECT_EQ(timer_deadline_reached(), 1);
    dos_timer.game_counter = 0x80000001u; // itself negative: an earlier deadline of 2 is not reached
    timer_wait_target = 2;
    EXPECT_EQ(timer_deadline_reached(), 0);
}

TEST_F(TimerTest, ASixthFatalRegistrationEndsTheProgram)
{
    EXPECT_EXIT(
        {
            sdl3_batch_mode = 1;
            for (int i = 0; i < TIMER_CALLBACK_SLOTS; i++) timer_reg_callback(callback_a);
            timer_reg_callback(callback_b);
        },
        ::testing::ExitedWithCode(1), "NO ROOM LEFT ON TIMER INTERRUPT ROUTINE LIST");
}

} // namespace
