// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated 100 Hz timer interrupt on a virtual clock: tick counting with
// the carried remainder, the slow counter, suspension, callback slots and the
// 1 ms sleep of unchanged reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/dos_runtime.h"
#include "platform/platform_hooks.h"
#include "platform/timer_interrupt.h"

namespace {

std::string calls;
int audio_updates = 0;
std::vector<bool> music_syncs; // the suspension seen by each music sync

void callback_a() { calls += 'a'; }
void callback_b() { calls += 'b'; }
void callback_c() { calls += 'c'; }
void callback_d() { calls += 'd'; }
void callback_e() { calls += 'e'; }
void callback_f() { calls += 'f'; }
void count_audio_update() { audio_updates++; }
void record_music_sync() { music_syncs.push_back(sdl3_timer_callbacks_suspended() != 0); }

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock_use_virtual(5000);
        platform_hooks.audio_update = count_audio_update;
        dos_timer_setup_interrupt();
    }
    void TearDown() override
    {
        dos_timer_shutdown();
        dos_timer = dos_timer_state{};
        platform_hooks_reset();
        clock_use_platform();
        calls.clear();
        audio_updates = 0;
        music_syncs.clear();
    }
    // Advances the virtual clock and runs one pump.
    void advance(uint64_t ms)
    {
        clock_virtual_advance_ms(ms);
        sdl3_timer_pump();
    }
};

TEST_F(TimerTest, TicksFollowElapsedMillisecondsWithTheRemainderCarried)
{
    struct step {
        uint64_t advance_ms;
        uint32_t realtime, slow;
    };
    // 25 ms: two ticks and 5 ms carried; 5 more: the third. The slow counter
    // moves on the 5th tick (the divider counts 0..4).
    const std::vector<step> steps = {
        {25, 2, 0}, {5, 3, 0}, {9, 3, 0}, {1, 4, 0}, {10, 5, 1}, {49, 9, 1}, {1, 10, 2}, {10000, 1010, 202},
    };
    for (const step& s : steps) {
        advance(s.advance_ms);
        EXPECT_EQ(dos_timer.realtime_counter, s.realtime) << "after +" << s.advance_ms;
        EXPECT_EQ(dos_timer.game_counter, s.realtime);
        EXPECT_EQ(dos_timer.slow_counter, s.slow);
        EXPECT_EQ(audio_updates, static_cast<int>(s.realtime));
    }
}

// The audio update learns how many ticks of the running pump are still to
// come (35 ms: three ticks, 5 ms carried to the next pump), and none outside
// a pump.
TEST_F(TimerTest, TheAudioUpdateSeesTheTicksStillToComeInItsPump)
{
    static std::vector<uint32_t> pending;
    pending.clear();
    platform_hooks.audio_update = [] { pending.push_back(dos_timer_pending_ticks()); };
    advance(35);
    advance(5);
    EXPECT_EQ(pending, (std::vector<uint32_t>{2, 1, 0, 0}));
    EXPECT_EQ(dos_timer_pending_ticks(), 0u);
}

TEST_F(TimerTest, ACatchUpRunsEveryMissedTicksCallbacksBackToBack)
{
    ASSERT_EQ(dos_timer_register_callback(callback_a), 1);
    advance(60000);
    EXPECT_EQ(calls.size(), 6000u);
    EXPECT_EQ(dos_timer.game_counter, 6000u);
}

TEST_F(TimerTest, AClockThatGoesBackRestartsCountingWithoutTicks)
{
    advance(35);
    clock_virtual_set_ns(5000ull * 1000000 + 2 * 1000000); // 33 ms earlier
    sdl3_timer_pump();
    EXPECT_EQ(dos_timer.realtime_counter, 3u);
    advance(9);
    EXPECT_EQ(dos_timer.realtime_counter, 3u);
    advance(1);
    EXPECT_EQ(dos_timer.realtime_counter, 4u);
}

TEST_F(TimerTest, SuspensionHoldsTheGameCounterAndCallbacksButNotTheOthers)
{
    platform_hooks.music_sync = record_music_sync;
    ASSERT_EQ(dos_timer_register_callback(callback_a), 1);
    advance(7);
    // Suspending first counts the 13 ms so far (one tick) under the old setting.
    clock_virtual_advance_ms(6);
    dos_timer_set_callbacks_suspended(1);
    EXPECT_EQ(sdl3_timer_callbacks_suspended(), 1);
    EXPECT_EQ(dos_timer.game_counter, 1u);
    EXPECT_EQ(calls, "a");
    advance(50);
    EXPECT_EQ(dos_timer.realtime_counter, 6u);
    EXPECT_EQ(dos_timer.slow_counter, 1u);
    EXPECT_EQ(dos_timer.game_counter, 1u);
    EXPECT_EQ(calls, "a");
    EXPECT_EQ(audio_updates, 6);
    dos_timer_set_callbacks_suspended(0);
    advance(10);
    EXPECT_EQ(dos_timer.game_counter, 2u);
    EXPECT_EQ(calls, "aa");
    // Replacement music follows each change, after it is made.
    EXPECT_EQ(music_syncs, std::vector<bool>({true, false}));
}

TEST_F(TimerTest, EveryReadOfAnUnchangedCounterSleepsOneMillisecond)
{
    timer_get_counter();
    const uint64_t slept = clock_virtual_slept_ms();
    timer_get_counter(); // unchanged: sleeps 1 ms, pumps again
    EXPECT_EQ(clock_virtual_slept_ms(), slept + 1);
    advance(10);
    timer_get_counter(); // moved: no sleep
    EXPECT_EQ(clock_virtual_slept_ms(), slept + 1);

    dos_timer_set_callbacks_suspended(1);
    const uint64_t before = clock_virtual_slept_ms();
    for (int i = 0; i < 30; i++) timer_get_counter();
    EXPECT_EQ(clock_virtual_slept_ms(), before + 30);
    EXPECT_EQ(dos_timer.game_counter, 1u);
    EXPECT_EQ(dos_timer.realtime_counter, 4u); // the sleeps moved real time on
}

// The menus' poll: a read of an unchanged counter sleeps until the next tick
// is due (at least 1 ms), so it returns the tick's delta; a moved counter is
// read at once. Suspended, it sleeps to the next real-time tick and returns 0.
TEST_F(TimerTest, APollOfAnUnchangedCounterWaitsForTheNextTick)
{
    const struct {
        uint64_t into_tick_ms; // time since the last tick when polled
        uint64_t slept_ms;
    } cases[] = {{0, 10}, {3, 7}, {9, 1}};
    for (const auto& c : cases) {
        timer_poll_delta();
        clock_virtual_advance_ms(c.into_tick_ms);
        const uint64_t slept = clock_virtual_slept_ms();
        EXPECT_EQ(timer_poll_delta(), 1u) << c.into_tick_ms;
        EXPECT_EQ(clock_virtual_slept_ms() - slept, c.slept_ms) << c.into_tick_ms;
        EXPECT_EQ(clock_milliseconds() - dos_timer.last_tick, 0u) << "woken at the tick";
    }
    advance(20);
    const uint64_t slept = clock_virtual_slept_ms();
    EXPECT_EQ(timer_poll_delta(), 2u) << "moved: no wait";
    EXPECT_EQ(clock_virtual_slept_ms(), slept);

    dos_timer_set_callbacks_suspended(1);
    const uint32_t realtime = dos_timer.realtime_counter;
    clock_virtual_advance_ms(4);
    EXPECT_EQ(timer_poll_delta(), 0u);
    EXPECT_EQ(dos_timer.realtime_counter, realtime + 1) << "woken at the real-time tick";
}

// A poll with a picture due before the tick waits only until then (0: not at
// all) and returns the ticks that passed; the counter's poll waits like the
// delta's but leaves the delta to timer_get_delta.
TEST_F(TimerTest, ACappedPollWaitsNoLongerThanAskedAndTheCounterPollKeepsTheDelta)
{
    const struct {
        uint64_t into_tick_ms;
        uint32_t most_ms;
        uint64_t slept_ms;
        uint32_t delta;
    } cases[] = {{3, 4, 4, 0}, {3, 7, 7, 1}, {3, 20, 7, 1}, {3, 0, 0, 0}, {0, 1, 1, 0}};
    for (const auto& c : cases) {
        timer_poll_delta();
        clock_virtual_advance_ms(c.into_tick_ms);
        const uint64_t slept = clock_virtual_slept_ms();
        EXPECT_EQ(timer_poll_delta_within(c.most_ms), c.delta) << c.into_tick_ms << " " << c.most_ms;
        EXPECT_EQ(clock_virtual_slept_ms() - slept, c.slept_ms) << c.into_tick_ms << " " << c.most_ms;
    }

    timer_poll_delta();
    advance(20);
    const uint32_t counter = dos_timer.game_counter;
    EXPECT_EQ(timer_poll_counter(), counter) << "moved: no wait";
    uint64_t slept = clock_virtual_slept_ms();
    EXPECT_EQ(timer_poll_counter(), counter + 1) << "unchanged: to the next tick";
    EXPECT_EQ(clock_virtual_slept_ms() - slept, 10u);
    EXPECT_EQ(timer_get_delta(), 3u) << "the delta since the last delta read";
    dos_timer_set_callbacks_suspended(1);
    const uint32_t realtime = dos_timer.realtime_counter;
    EXPECT_EQ(timer_poll_counter(), counter + 1);
    EXPECT_EQ(dos_timer.realtime_counter, realtime + 1) << "suspended: woken at the next real-time tick";
    EXPECT_EQ(clock_milliseconds() - dos_timer.last_tick, 0u);
}

TEST_F(TimerTest, SlotsFillInOrderAndRemovalMovesLaterSlotsDown)
{
    const timer_callback five[] = {callback_a, callback_b, callback_c, callback_d, callback_e};
    for (timer_callback c : five) EXPECT_EQ(dos_timer_register_callback(c), 1);
    EXPECT_EQ(dos_timer_register_callback(callback_f), 0);
    advance(10);
    EXPECT_EQ(calls, "abcde");

    struct removal {
        timer_callback routine;
        std::string order_after;
    };
    const std::vector<removal> removals = {
        {callback_b, "acde"}, // slot 1 of the filled slots: the later ones move down
        {callback_f, "acde"}, // not registered: nothing changes
        {callback_e, "acd"},  // the last slot
        {callback_a, "cd"},
    };
    for (const removal& r : removals) {
        dos_timer_unregister_callback(r.routine);
        calls.clear();
        advance(10);
        EXPECT_EQ(calls, r.order_after);
    }
    EXPECT_EQ(dos_timer.callbacks[2], nullptr);
    EXPECT_EQ(dos_timer.callbacks[4], nullptr);
}

TEST_F(TimerTest, RegistrationHasNoDuplicateCheckAndRemovalTakesTheFirst)
{
    dos_timer_register_callback(callback_a);
    dos_timer_register_callback(callback_b);
    dos_timer_register_callback(callback_a);
    dos_timer_unregister_callback(callback_a);
    advance(10);
    EXPECT_EQ(calls, "ba");
}

void self_removing() { calls += 'r'; dos_timer_unregister_callback(self_removing); dos_timer_register_callback(callback_b); }

TEST_F(TimerTest, ChangesMadeByACallbackTakeEffectFromTheNextTick)
{
    dos_timer_register_callback(self_removing);
    dos_timer_register_callback(callback_a);
    advance(10);
    EXPECT_EQ(calls, "ra");
    advance(10);
    EXPECT_EQ(calls, "raab");
}

uint32_t read_inside = 0;
uint64_t slept_inside = 0;
void reading_callback()
{
    const uint64_t before = clock_virtual_slept_ms();
    read_inside = timer_get_counter();
    timer_get_counter();
    slept_inside += clock_virtual_slept_ms() - before;
}

TEST_F(TimerTest, ReadsFromInsideACallbackNeitherPumpNorSleep)
{
    dos_timer_register_callback(reading_callback);
    advance(30);
    EXPECT_EQ(read_inside, 3u);
    EXPECT_EQ(slept_inside, 0u);
    EXPECT_EQ(dos_timer.realtime_counter, 3u);
}

TEST_F(TimerTest, NothingRunsAfterShutdown)
{
    dos_timer_register_callback(callback_a);
    dos_timer_shutdown();
    advance(100);
    EXPECT_EQ(dos_timer.realtime_counter, 0u);
    EXPECT_EQ(dos_timer.callbacks[0], nullptr);
    EXPECT_EQ(calls, "");
}

} // namespace
