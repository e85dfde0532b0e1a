// SPDX-License-Identifier: GPL-2.0-or-later
// One picture of the car menu's turning car beside one race picture, both in
// the high-resolution mode at the Full preset (1280 x 800) with no render
// workers, in one run: the race of the sample replay "opp20" (both cars, their
// shadows, the PNG sky) at three moments, and the car menu on the same data
// (the car COUN with its shadow over the showroom's PNG background) as it
// runs on the virtual clock, 60 pictures a second with its looks at the input
// between them, a picture's time the menu's time from one picture to the
// next. "Picture": drawn into video memory; "Presented": and what changed on
// the screen since the last picture composed into the window's true-colour
// picture, as presentation does it. The race runs first: the car menu takes
// the car shapes over.
#include <benchmark/benchmark.h>

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/framedump/sample_race.h"
#include "hires/hires_present.h"
#include "hires/hires_surface.h"
#include "hires/render_workers.h"
#include "platform/clock.h"
#include "platform/video.h"
#include "render/render_hooks.h"
#include "shell/car_menu.h"
#include "simulation/game_state.h"
#include "tools/framedump/quorvane.h"

namespace {

constexpr const char* REPLAY = "opp20";
constexpr uint16_t MOMENTS[] = {80, 200, 400};
// The menu's first pictures are not timed (the first one is drawn whole and
// dissolved onto the screen); a jump of the clock past its idle time-out
// (two minutes) ends it.
constexpr int UNTIMED_PICTURES = 3;
constexpr uint64_t IDLE_JUMP_MS = 121000;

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

// The menu being timed: the benchmark's state, and whether each picture is
// presented too.
struct menu_run {
    benchmark::State* state;
    bool presented;
    int pictures;
    bool timed_out;
};
menu_run run;
void (*draw_shadows)();

// Every render pass of the menu ends with the shadows: one picture more. The
// screen holds the last picture whole by then.
void picture_drawn()
{
    draw_shadows();
    if (run.timed_out || ++run.pictures <= UNTIMED_PICTURES) return;
    if (run.presented) present_screen();
    if (run.state->KeepRunning()) return;
    run.timed_out = true;
    clock_virtual_advance_ms(IDLE_JUMP_MS);
}

void car_menu_pictures(benchmark::State& st, bool presented)
{
    set_up_once();
    static bool virtual_clock = false;
    if (!virtual_clock) {
        clock_use_virtual(clock_milliseconds());
        virtual_clock = true;
    }
    race_left = true;
    run = menu_run{&st, presented, 0, false};
    draw_shadows = render_hooks.shape3d_hires_draw_shadows;
    render_hooks.shape3d_hires_draw_shadows = picture_drawn;
    char car_id[4] = {'C', 'O', 'U', 'N'};
    run_car_menu(car_id, &colour, &transmission, 0);
    render_hooks.shape3d_hires_draw_shadows = draw_shadows;
    if (!run.timed_out) st.SkipWithError("the car menu ended before its pictures were timed");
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
