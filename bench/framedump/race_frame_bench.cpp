// SPDX-License-Identifier: GPL-2.0-or-later
// Speed of whole classic race pictures: update_frame plus frame_present into
// the memory image, one picture per simulated tick of the sample replay
// "opp20" (both cars racing), the simulation tick itself not timed. The goal
// is at least 5000 pictures a second on one core. Also the same pictures
// presented whole instead of by dirty rectangles, and the frame-dump tool's
// whole loop (tick, picture, hash).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dos_memory.h"
#include "platform/dos_runtime.h"
#include "render/drawing_target.h"
#include "shell/shell_install.h"
#include "render/frame_present.h"
#include "render/line_draw.h"
#include "simulation/game_state.h"
#include "tools/framedump/quorvane.h"
#include "tools/framedump/qvd_output.h"
#include "bench/framedump/sample_race.h"


namespace {

constexpr const char* REPLAY = "opp20";

void set_up_once()
{
    bench_set_up_sample_race("race_frame_bench", REPLAY, nullptr);
}

// The next tick of the race, back to its start after the last one.
void next_tick()
{
    if (state.frame >= gameconfig.replay_length) restore_gamestate(0);
    quorvane_simulate_tick();
}

void pictures(benchmark::State& st, uint16_t dirty_rectangles)
{
    set_up_once();
    slow_video_mgmt_copy = dirty_rectangles;
    for (auto _ : st) {
        quorvane_render_picture();
        st.PauseTiming();
        next_tick();
        st.ResumeTiming();
    }
    st.counters["pictures_per_second"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}

void BM_RaceFrameDirtyRectangles(benchmark::State& st) { pictures(st, 1); }
void BM_RaceFrameWholeCopy(benchmark::State& st) { pictures(st, 0); }

// The frame-dump tool's loop: one tick, one picture and its hash.
void BM_FrameDumpTick(benchmark::State& st)
{
    set_up_once();
    slow_video_mgmt_copy = 1;
    const uint8_t* video = memory + static_cast<uint32_t>(DOS_VIDEO_SEGMENT) * 16u;
    uint32_t sum = 0;
    for (auto _ : st) {
        next_tick();
        quorvane_render_picture();
        sum += quorvane_murmur3(video, QUORVANE_PICTURE_BYTES);
    }
    benchmark::DoNotOptimize(sum);
    st.counters["ticks_per_second"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_RaceFrameDirtyRectangles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaceFrameWholeCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameDumpTick)->Unit(benchmark::kMicrosecond);
