// SPDX-License-Identifier: GPL-2.0-or-later
// Speed of the high-resolution sky at scale 4 (1280 x 800 for a 320 x 200
// view): a level and a banked horizon, each with 0, 1 and 4 render workers
// (the calling thread draws too), a banked frame that builds its panorama
// again (the first banked frame of a scenery), and the one-time cost of a 4x
// picture (1280 x 224) loaded and converted to the palette.
#include <benchmark/benchmark.h>

#include <SDL3/SDL.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/hires/fresh_hires.h"
#include "hires/hires_surface.h"
#include "hires/render_workers.h"
#include "hires/skybox_hires.h"
#include "platform/dos_runtime.h"
#include "render/drawing_target.h"
#include "render/projection.h"
#include "render/race_assets.h"
#include "render/raster_2d.h"
#include "render/window_pool.h"
#include "runtime/fixed_math.h"
#include "runtime/mmgr.h"
#include "tests/kit/media_kit.h"

namespace {

constexpr uint16_t STRIP_WIDTHS[4] = {320, 192, 320, 192};
constexpr uint16_t STRIP_HEIGHT = 56;

uint8_t* make_strip(uint16_t width, int k)
{
    const uint32_t bytes = SHAPE2D_HEADER_BYTES + uint32_t{width} * STRIP_HEIGHT;
    uint8_t* p = mmgr_alloc_resbytes("strip", static_cast<int32_t>(bytes));
    std::memset(p, 0, SHAPE2D_HEADER_BYTES);
    shape2d_put_word(p, SHAPE2D_WIDTH, width);
    shape2d_put_word(p, SHAPE2D_HEIGHT, STRIP_HEIGHT);
    for (uint32_t i = 0; i < uint32_t{width} * STRIP_HEIGHT; ++i)
        p[SHAPE2D_HEADER_BYTES + i] = static_cast<uint8_t>(20 + 40 * k + (i % width) % 37 + (i / width) % 3);
    return p;
}

// A fresh program with the mode on at scale 4, the workers as asked, the
// strips and palette of a scenery, and a 320 x 200 view.
sprite* fresh_sky(const char* workers)
{
    bench_fresh_hires_program();
    SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "MOLTAVEX_RENDER_WORKERS", workers, true);
    render_workers_shutdown();
    for (int k = 0; k < 4; ++k) {
        skyboxes[k] = make_strip(STRIP_WIDTHS[k], k);
        skybox[k] = STRIP_HEIGHT;
    }
    skybox[SKYBOX_SKY_COLOUR] = 7;
    skybox[SKYBOX_GROUND_COLOUR] = 8;
    const std::vector<uint8_t> palette = media_kit_vga_palette();
    skybox_hires_set_palette(palette.data());
    set_projection(45, 30, 320, 200);
    sprite* window = sprite_make_wnd(320, 200);
    return window;
}

void sky(benchmark::State& state, uint16_t roll, const char* workers)
{
    sprite* window = fresh_sky(workers);
    const matrix3 m = *mat_rot_zxy(roll, 20, 0, 1);
    uint16_t heading = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(skybox_hires_render(window, skybox, skyboxes, 0, &m, 1, heading, 200, 0));
        heading = static_cast<uint16_t>((heading + 3) & 1023);
    }
    state.counters["workers"] = render_workers_count();
    state.counters["panorama_builds"] = skybox_hires.panorama_builds;
    render_workers_shutdown();
}

void level_0(benchmark::State& s) { sky(s, 0, "0"); }
void level_1(benchmark::State& s) { sky(s, 0, "1"); }
void level_4(benchmark::State& s) { sky(s, 0, "4"); }
void banked_0(benchmark::State& s) { sky(s, 60, "0"); }
void banked_1(benchmark::State& s) { sky(s, 60, "1"); }
void banked_4(benchmark::State& s) { sky(s, 60, "4"); }
BENCHMARK(level_0)->Name("SkyLevelS4/workers:0")->Unit(benchmark::kMillisecond);
BENCHMARK(level_1)->Name("SkyLevelS4/workers:1")->Unit(benchmark::kMillisecond);
BENCHMARK(level_4)->Name("SkyLevelS4/workers:4")->Unit(benchmark::kMillisecond);
BENCHMARK(banked_0)->Name("SkyBankedS4/workers:0")->Unit(benchmark::kMillisecond);
BENCHMARK(banked_1)->Name("SkyBankedS4/workers:1")->Unit(benchmark::kMillisecond);
BENCHMARK(banked_4)->Name("SkyBankedS4/workers:4")->Unit(benchmark::kMillisecond);

// A banked frame whose panorama is built anew each time (the sky colour
// alternates): the frame after a scenery's pictures came in.
void BM_SkyBankedPanoramaBuild(benchmark::State& state)
{
    sprite* window = fresh_sky("0");
    const matrix3 m = *mat_rot_zxy(60, 20, 0, 1);
    for (auto _ : state) {
        skybox[SKYBOX_SKY_COLOUR] = skybox[SKYBOX_SKY_COLOUR] == 7 ? 9 : 7;
        benchmark::DoNotOptimize(skybox_hires_render(window, skybox, skyboxes, 0, &m, 1, 0, 200, 0));
    }
    state.counters["panorama_builds"] = skybox_hires.panorama_builds;
}
BENCHMARK(BM_SkyBankedPanoramaBuild)->Unit(benchmark::kMillisecond);

// The first look for a scenery's picture: the PNG read, checked, decoded and
// converted to the palette in pieces.
void BM_PictureLoadAndConvert(benchmark::State& state)
{
    fresh_sky("0");
    const media_kit_work_dir dir;
    dir.write("skyboxes/desert-scen.png", media_kit_png_of(1280, 224, [](int x, int y) {
                  return media_kit_rgba((x / 7 + y / 5) % 256);
              }));
    for (auto _ : state) {
        skybox_hires_unload();
        benchmark::DoNotOptimize(skybox_hires_image(0, 0, 320, 56));
    }
}
BENCHMARK(BM_PictureLoadAndConvert)->Unit(benchmark::kMillisecond);

} // namespace
