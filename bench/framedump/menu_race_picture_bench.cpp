// SPDX-License-Identifier: GPL-2.0-or-later
// One picture of the car menu's turning car beside one race picture, both in
// the high-resolution mode at the Full preset (1280 x 800) with no render
// workers, in one run: the race of the sample replay "opp20" (both cars, their
// shadows, the PNG sky) at three moments, and the car menu on the same data
// (the car COUN with its shadow over the showroom's PNG background) turning
// as it does at 60 pictures a second. "Picture": drawn into video memory;
// "Presented": and what changed on the screen since the last picture
// composed into the window's true-colour picture, as presentation does it.
// The race runs first: the car menu takes the car shapes over and keeps
// them.
#include <benchmark/benchmark.h>

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/drawing_target.h"
#include "bench/framedump/sample_race.h"
#include "hires/hires_present.h"
#include "hires/hires_surface.h"
#include "hires/render_workers.h"
#include "platform/video.h"
#include "shell/car_menu.h"
#include "simulation/game_state.h"
#include "tools/framedump/quorvane.h"

namespace {

constexpr const char* REPLAY = "opp20";
constexpr uint16_t MOMENTS[] = {80, 200, 400};
// The menu's pictures come 1/60 s apart and its car turns one unit per
// 10 ms: 5 units every 3 pictures.
constexpr uint32_t TURN_UNITS_PER_3_PICTURES = 5;

std::vector<uint32_t> window_picture;
std::vector<uint8_t> presented_bytes;

void set_up_once()
{
    bench_set_up_sample_race("menu_race_picture_bench", REPLAY, "--zv:full");
    SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), "MOLTAVEX_RENDER_WORKERS");
    render_workers_shutdown();
    if (hires_enabled() == 0 || hires_render_scale() != 4) {
        std::fprintf(stderr, "menu_race_picture_bench: not at the Full preset\n");
        std::abort();
    }
    window_picture.assign(static_cast<size_t>(hires_render_width()) * static_cast<size_t>(hires_render_height()), 0);
    presented_bytes.assign(VGA_PIXELS, 0);
}

// What changed on the screen since the last presented picture (its cells
// and its bytes) composed into the window's picture, as presentation does.
void present_screen()
{
    const uint8_t* vga = video_vga_page();
    pixel_box part = hires_take_changes(vga);
    for (int y = 0; y < VGA_HEIGHT; ++y) {
        const uint8_t* a = vga + y * VGA_WIDTH;
        const uint8_t* b = presented_bytes.data() + y * VGA_WIDTH;
        if (std::memcmp(a, b, VGA_WIDTH) == 0) continue;
        int left = 0, right = VGA_WIDTH;
        while (a[left] == b[left]) ++left;
        while (a[right - 1] == b[right - 1]) --right;
        pixel_box_join(&part, pixel_box{left, right, y, y + 1});
    }
    std::memcpy(presented_bytes.data(), vga, VGA_PIXELS);
    hires_copy_framebuffer_argb_part(vga, sdl3_video.palette_pixels, window_picture.data(), hires_render_width() * 4,
                                     part);
    benchmark::DoNotOptimize(window_picture.data());
}

bool car_menu_shown;
bool race_left;
uint8_t colour, transmission = 1;

void race_at(uint16_t tick)
{
    set_up_once();
    if (race_left) {
        std::fprintf(stderr, "menu_race_picture_bench: the race runs before the car menu\n");
        std::abort();
    }
    if (state.frame > tick) restore_gamestate(0);
    while (state.frame < tick) quorvane_simulate_tick();
    quorvane_render_picture();
}

void race_pictures(benchmark::State& st, bool presented)
{
    race_at(MOMENTS[st.range(0)]);
    for (auto _ : st) {
        quorvane_render_picture();
        if (presented) present_screen();
    }
}

void car_menu_pictures(benchmark::State& st, bool presented)
{
    set_up_once();
    if (!car_menu_shown) {
        race_left = true;
        if (car_menu_open("COUN", &colour, &transmission, 0) == 0) {
            std::fprintf(stderr, "menu_race_picture_bench: the car menu shows no car\n");
            std::abort();
        }
        car_menu_draw_picture(0, 1);
        car_menu_shown = true;
    }
    uint32_t picture = 0;
    for (auto _ : st) {
        car_menu_draw_picture(static_cast<uint16_t>(picture * TURN_UNITS_PER_3_PICTURES / 3), 0);
        if (presented) present_screen();
        ++picture;
    }
}

void BM_RacePicture(benchmark::State& st) { race_pictures(st, false); }
void BM_RacePresented(benchmark::State& st) { race_pictures(st, true); }
void BM_CarMenuPicture(benchmark::State& st) { car_menu_pictures(st, false); }
void BM_CarMenuPresented(benchmark::State& st) { car_menu_pictures(st, true); }

} // namespace

BENCHMARK(BM_RacePicture)->DenseRange(0, 2)->ArgName("moment")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RacePresented)->DenseRange(0, 2)->ArgName("moment")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CarMenuPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CarMenuPresented)->Unit(benchmark::kMillisecond);
