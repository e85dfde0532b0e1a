// SPDX-License-Identifier: GPL-2.0-or-later
// The render worker pool: the worker count from MOLTAVEX_RENDER_WORKERS, every
// job of a batch run exactly once whatever the count, how many workers a
// batch wakes, and a changed value taking effect after a shutdown.
#include "hires/render_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "kit/hires_kit.h"

namespace {

using RenderWorkersTest = HiresTest;

TEST(RenderWorkersParse, ValuesAndCores)
{
    const struct {
        const char* value;
        int cores;
        int workers;
    } cases[] = {
        {nullptr, 8, 0}, {"", 8, 0},     {"0", 8, 0},     {"-3", 8, 0},  {"4x", 8, 0},   {"Auto", 8, 0},
        {"AUTO", 8, 0},  {"+", 8, 0},    {"-", 8, 0},     {"x4", 8, 0},  {"4 ", 8, 0},   {"99999999999999999999", 8, 0},
        {"1", 8, 1},     {"4", 1, 4},    {"7", 8, 7},     {"12", 8, 7},  {"+2", 8, 2},   {"0004", 8, 4},
        {"auto", 4, 3},  {"auto", 16, 7}, {"auto", 1, 0}, {"auto", 2, 1}, {"auto", 8, 7}, {"auto", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(render_workers_parse(c.value, c.cores), c.workers) << (c.value ? c.value : "(unset)") << " " << c.cores;
}

// Runs batches of several sizes and checks that every job ran once; the
// number of workers woken is min(workers, jobs - 1) or all workers.
void every_job_once(int workers)
{
    for (const int32_t n : {0, 1, 2, 3, 8, 25, 100}) {
        std::vector<std::atomic<int>> runs(static_cast<size_t>(n));
        for (auto& r : runs) r = 0;
        const int woken = render_workers_run(
            n, [](void* context, int32_t index) { (*static_cast<std::vector<std::atomic<int>>*>(context))[index]++; },
            &runs);
        for (int32_t i = 0; i < n; ++i) ASSERT_EQ(runs[i].load(), 1) << "job " << i << " of " << n;
        const int expected = n <= 1 || workers == 0 ? 0 : workers < n ? workers : n - 1;
        EXPECT_EQ(woken, expected) << n << " jobs";
    }
}

TEST_F(RenderWorkersTest, EveryJobRunsOnceForEveryValue)
{
    const int cores = SDL_GetNumLogicalCPUCores();
    for (const char* value : {static_cast<const char*>(nullptr), "1", "2", "4", "7", "auto", "", "0", "-3", "4x", "Auto"}) {
        SCOPED_TRACE(value ? value : "(unset)");
        render_workers_shutdown();
        hires_kit_set_workers(value);
        const int workers = render_workers_parse(value, cores);
        EXPECT_EQ(render_workers_count(), workers);
        every_job_once(workers);
    }
}

TEST_F(RenderWorkersTest, WakesOnlyWhatTheBatchNeeds)
{
    hires_kit_set_workers("7");
    ASSERT_EQ(render_workers_count(), 7);
    auto nothing = [](void*, int32_t) {};
    EXPECT_EQ(render_workers_run(3, nothing, nullptr), 2);
    EXPECT_EQ(render_workers_run(8, nothing, nullptr), 7);
    EXPECT_EQ(render_workers_run(25, nothing, nullptr), 7);
    EXPECT_EQ(render_workers_run(1, nothing, nullptr), 0);
}

TEST_F(RenderWorkersTest, ManyBatchesInARow)
{
    hires_kit_set_workers("4");
    std::vector<std::atomic<int>> runs(13);
    for (auto& r : runs) r = 0;
    for (int batch = 0; batch < 1000; ++batch)
        render_workers_run(
            13, [](void* context, int32_t index) { (*static_cast<std::vector<std::atomic<int>>*>(context))[index]++; },
            &runs);
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1000);
}

TEST_F(RenderWorkersTest, ChangedValueTakesEffectAfterShutdown)
{
    hires_kit_set_workers("2");
    EXPECT_EQ(render_workers_count(), 2);
    hires_kit_set_workers("5");
    EXPECT_EQ(render_workers_count(), 2); // read once per start
    render_workers_shutdown();
    EXPECT_EQ(render_workers_count(), 5);
    render_workers_shutdown();
    hires_kit_set_workers(nullptr);
    auto nothing = [](void*, int32_t) {};
    EXPECT_EQ(render_workers_run(6, nothing, nullptr), 0);
    EXPECT_EQ(render_workers_count(), 0);
}

TEST_F(RenderWorkersTest, SwitchingTheModeStopsThePool)
{
    hires_kit_set_workers("3");
    EXPECT_EQ(render_workers_count(), 3);
    hires_kit_set_workers("1");
    hires_set_enabled(0); // the pool stops before the buffers go
    EXPECT_EQ(render_workers_count(), 1);
    hires_kit_set_workers("6");
    hires_set_enabled(1);
    EXPECT_EQ(render_workers_count(), 6);
    hires_kit_set_workers("2");
    hires_shutdown();
    EXPECT_EQ(render_workers_count(), 2);
    // Asking for the state the mode is in already leaves the pool running.
    hires_kit_set_workers("4");
    hires_set_enabled(0);
    EXPECT_EQ(render_workers_count(), 2);
}

} // namespace
