// SPDX-License-Identifier: GPL-2.0-or-later
// Speed of whole high-resolution race pictures at the Full preset (1280 x
// 800, the whole track): update_frame and frame_present of the sample race
// "opp20" (both cars racing) set up as the frame-dump tool sets it up with
// "--zv:full", at several moments of the race, with MOLTAVEX_RENDER_WORKERS
// unset (all bands on the calling thread) and set to 1, 2 and 4. The goal is
// at most 4 ms a picture with 4 workers; the adaptive detail controller only
// asks for 15.7 ms. The data's sky pictures (skyboxes/) are there, so the
// horizon is the PNG sky's, and both cars cast their shadows; the same
// pictures without the shadows show what they cost. Also the 3D scene alone
// (the render pass) of the same pictures.
#include <benchmark/benchmark.h>

#include <SDL3/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "hires/hires_surface.h"
#include "hires/render_workers.h"
#include "hires/shadow_casters.h"
#include "hires/shape3d_hires.h"
#include "hires/skybox_hires.h"
#include "platform/dos_runtime.h"
#include "render/drawing_target.h"
#include "render/polyinfo_queue.h"
#include "render/raster_2d.h"
#include "render/race_frame.h"
#include "render/render_hooks.h"
#include "render/shape3d_render.h"
#include "shell/race_state.h"
#include "shell/shell_install.h"
#include "simulation/game_state.h"
#include "tools/framedump/quorvane.h"
#include "bench/framedump/sample_race.h"


namespace {

constexpr const char* REPLAY = "opp20";
// Ticks of the race whose pictures are drawn: the start, a straight with
// both cars, the far part of the track.
constexpr uint16_t MOMENTS[] = {80, 200, 400};

void set_up_once()
{
    bench_set_up_sample_race("hires_race_bench", REPLAY, "--zv:full");
    if (hires_enabled() == 0) {
        std::fprintf(stderr, "hires_race_bench: the high-resolution mode is off\n");
        std::abort();
    }
}

// The pool with this many workers (0: the variable unset), the race at the tick.
void prepare(int workers, uint16_t tick)
{
    set_up_once();
    SDL_Environment* env = SDL_GetEnvironment();
    if (workers == 0) SDL_UnsetEnvironmentVariable(env, "MOLTAVEX_RENDER_WORKERS");
    else SDL_SetEnvironmentVariable(env, "MOLTAVEX_RENDER_WORKERS", std::to_string(workers).c_str(), true);
    render_workers_shutdown();
    render_workers_count();
    if (state.frame > tick) restore_gamestate(0);
    while (state.frame < tick) quorvane_simulate_tick();
    quorvane_render_picture();
}

// Casters of the last picture whose shadows were drawn (the render pass
// empties the scene after them).
int32_t casters_drawn;
void (*draw_shadows)();

void count_casters()
{
    if (draw_shadows != nullptr) return;
    draw_shadows = render_hooks.shape3d_hires_draw_shadows;
    render_hooks.shape3d_hires_draw_shadows = [] {
        casters_drawn = shadow_casters.car_shadow_count;
        draw_shadows();
    };
}

// Sky pictures loaded for the race's scenery.
int png_sky_pictures()
{
    int n = 0;
    for (const skybox_image& i : skybox_hires.images) n += i.surface != nullptr ? 1 : 0;
    return n;
}

void BM_HiresRacePicture(benchmark::State& st)
{
    const int workers = static_cast<int>(st.range(0));
    prepare(workers, MOMENTS[st.range(1)]);
    count_casters();
    for (auto _ : st) quorvane_render_picture();
    st.counters["workers"] = render_workers_count();
    st.counters["casters"] = casters_drawn;
    st.counters["png_sky"] = png_sky_pictures();
    st.counters["pictures_per_second"] =
        benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}

// The same pictures with no car casting a shadow.
void BM_HiresRacePictureNoShadows(benchmark::State& st)
{
    const int workers = static_cast<int>(st.range(0));
    auto* const cast = render_hooks.shape3d_hires_shadow_car;
    render_hooks.shape3d_hires_shadow_car = [](int16_t, int16_t, int16_t, uint16_t, double, double) {};
    prepare(workers, MOMENTS[st.range(1)]);
    count_casters();
    for (auto _ : st) quorvane_render_picture();
    render_hooks.shape3d_hires_shadow_car = cast;
    st.counters["workers"] = render_workers_count();
    st.counters["casters"] = casters_drawn;
}

// Only the 3D scene of the picture: the render pass that turns the queued
// primitives into commands and draws them (the queue filled untimed).
void BM_HiresRaceScene(benchmark::State& st)
{
    const int workers = static_cast<int>(st.range(0));
    prepare(workers, MOMENTS[st.range(1)]);
    uint32_t primitives_drawn = 0;
    for (auto _ : st) {
        st.PauseTiming();
        sprite_select_render_window();
        update_frame_queue(0, &rect_windshield);
        sprite_set_target_clip_bounds(0, 320, rect_windshield.top, rect_windshield.bottom);
        primitives_drawn = hires_scene.primitive_count;
        st.ResumeTiming();
        shape3d_render_queued_primitives();
    }
    polyinfo_set_keenscan(0);
    st.counters["primitives"] = primitives_drawn;
}

void moments_and_workers(benchmark::internal::Benchmark* b)
{
    for (int64_t m = 0; m < static_cast<int64_t>(std::size(MOMENTS)); ++m)
        for (int64_t w : {0, 1, 2, 4}) b->Args({w, m});
    b->ArgNames({"workers", "moment"});
}

} // namespace

BENCHMARK(BM_HiresRacePicture)->Apply(moments_and_workers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HiresRacePictureNoShadows)->Apply(moments_and_workers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HiresRaceScene)->Apply(moments_and_workers)->Unit(benchmark::kMillisecond)->UseRealTime();
