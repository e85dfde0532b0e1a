// SPDX-License-Identifier: GPL-2.0-or-later
// Ctrl+F12 on a high-resolution picture (1280 x 800) with SDL's dummy video
// driver: the time the main thread spends in the screenshot, against the
// whole of it with the PNG encoded and written. Goal: the main thread's part
// under 20 ms, so the game's pictures and input go on meanwhile.
#include <benchmark/benchmark.h>

#include <SDL3/SDL.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/platform_hooks.h"
#include "platform/video.h"

namespace {

namespace fs = std::filesystem;

constexpr int SHOT_WIDTH = 1280;
constexpr int SHOT_HEIGHT = 800;

int shot_on() { return 1; }
int shot_generation() { return 1; }
int shot_width() { return SHOT_WIDTH; }
int shot_height() { return SHOT_HEIGHT; }

// A picture that compresses about as a race does: smooth areas and detail.
void shot_fill(const uint8_t*, const uint32_t*, uint32_t* pixels, int pitch)
{
    uint32_t noise = 12345;
    for (int y = 0; y < SHOT_HEIGHT; y++) {
        for (int x = 0; x < SHOT_WIDTH; x++) {
            noise = noise * 1103515245u + 12345u;
            const uint32_t detail = y > SHOT_HEIGHT / 2 ? (noise >> 24) & 0x1F : 0;
            pixels[y * (pitch / 4) + x] =
                0xFF000000u | static_cast<uint32_t>(x * 255 / SHOT_WIDTH) << 16 | (y * 255 / SHOT_HEIGHT) << 8 | detail;
        }
    }
}

// A window showing the picture, in a directory of its own.
void shot_setup()
{
    static bool done = false;
    if (done) return;
    done = true;
    setenv("SDL_VIDEO_DRIVER", "dummy", 1);
    setenv("MOLTAVEX_VSYNC", "0", 1);
    const fs::path dir = fs::temp_directory_path() / "moltavex-screenshot-bench";
    fs::create_directories(dir);
    fs::current_path(dir);
    dos_video_set_mode_13h();
    platform_hooks.hires_enabled = shot_on;
    platform_hooks.hires_render_width = shot_width;
    platform_hooks.hires_render_height = shot_height;
    platform_hooks.hires_copy_framebuffer_argb = shot_fill;
    platform_hooks.hires_generation = shot_generation;
    sdl3_video_present();
}

void remove_shots()
{
    for (const auto& entry : fs::directory_iterator(fs::current_path()))
        if (entry.path().extension() == ".PNG") fs::remove(entry.path());
}

void BM_ScreenshotMainThread(benchmark::State& s)
{
    shot_setup();
    for (auto _ : s) {
        sdl3_video_screenshot();
        s.PauseTiming();
        sdl3_video_screenshot_wait();
        remove_shots();
        s.ResumeTiming();
    }
}
BENCHMARK(BM_ScreenshotMainThread)->Unit(benchmark::kMillisecond);

void BM_ScreenshotWritten(benchmark::State& s)
{
    shot_setup();
    for (auto _ : s) {
        sdl3_video_screenshot();
        sdl3_video_screenshot_wait();
        s.PauseTiming();
        remove_shots();
        s.ResumeTiming();
    }
}
BENCHMARK(BM_ScreenshotWritten)->Unit(benchmark::kMillisecond);

} // namespace
