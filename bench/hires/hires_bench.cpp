// SPDX-License-Identifier: GPL-2.0-or-later
// Speed of the high-resolution layer at scale 4 (1280 x 800): a whole picture
// of resolved spans (the whole-cell-row stores) and of depth-tested spans,
// the same picture in 25 bands on the worker pool, the composed true-colour
// picture with and without overlay cells, the 8-bit picture, the mirror of a
// full-screen window copy, a scene change's window (a new window with a
// true-colour background, copied to the screen, both forgotten), and an
// empty batch of the worker pool. The presented frame's budget is 15.67 ms.
#include <benchmark/benchmark.h>

#include <SDL3/SDL.h>

#include <sys/resource.h>

#include <array>
#include <cstdint>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "hires/hires_band.h"
#include "bench/hires/fresh_hires.h"
#include "hires/hires_mirror.h"
#include "hires/hires_pixel.h"
#include "hires/hires_present.h"
#include "hires/hires_reset.h"
#include "hires/hires_surface.h"
#include "hires/render_workers.h"
#include "platform/dos_runtime.h"
#include "render/drawing_target.h"
#include "render/window_pool.h"

namespace {

// A fresh program with the mode on at scale 4 and a frame open on the screen
// with a depth window over it.
void fresh_frame(bool overlays)
{
    bench_fresh_hires_program();
    uint8_t* vga = render_page(DOS_VIDEO_SEGMENT);
    for (uint32_t k = 0; k < 64000; ++k) vga[k] = static_cast<uint8_t>(k * 7);
    hires_begin_argb(&screen_sprite);
    if (overlays)
        for (int32_t y = 0; y < 800; y += 3)
            for (int32_t x = y % 5; x < 1280; x += 5) hires_argb_pixel(x, y, 0x80000000u | static_cast<uint32_t>(x));
    hires_depth_begin(0, 1280, 0, 800);
}

std::array<uint32_t, 256> palette()
{
    std::array<uint32_t, 256> p{};
    for (uint32_t i = 0; i < 256; ++i) p[i] = 0xFF000000u | (i << 16) | ((255u - i) << 8) | (i ^ 0x5Au);
    return p;
}

struct span_picture {
    hires_target target;
    hires_band bands[25];
    bool resolved;
};

// Eight spans per row of random length, like the polygons of a race scene.
void draw_band(void* context, int32_t index)
{
    auto* p = static_cast<span_picture*>(context);
    hires_band* band = &p->bands[index];
    for (int32_t y = band->first_row; y < band->end_row; ++y) {
        int32_t x = (y * 29) % 61;
        for (int32_t i = 0; i < 8 && x < 1280; ++i) {
            const int32_t end = x + 90 + (y * 13 + i * 37) % 160;
            const uint8_t colour = static_cast<uint8_t>(y + i);
            if (p->resolved) hires_raster_resolved_span(band, x, end, y, 0.5, 1e-5, 1 + i, colour, 0, 0, 0);
            else hires_raster_span(band, x, end, y, 0.5 + i * 0.01, 1e-5, 1 + i, 0, colour, 0, 0, HIRES_PATTERN_SOLID, 1);
            x = end;
        }
    }
}

void spans(benchmark::State& st, bool resolved, const char* workers)
{
    SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "MOLTAVEX_RENDER_WORKERS", workers, true);
    fresh_frame(false);
    static span_picture p;
    p = span_picture{};
    p.resolved = resolved;
    hires_raster_prepare(&p.target);
    for (int32_t i = 0; i < 25; ++i) p.bands[i] = hires_band{&p.target, 32 * i, 32 * i + 32, 0};
    for (auto _ : st) {
        render_workers_run(25, draw_band, &p);
        benchmark::ClobberMemory();
    }
    st.counters["pictures_per_second"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
    hires_reset();
}

void BM_ResolvedSpans(benchmark::State& st) { spans(st, true, "0"); }
void BM_DepthTestedSpans(benchmark::State& st) { spans(st, false, "0"); }
void BM_ResolvedSpans4Workers(benchmark::State& st) { spans(st, true, "4"); }
void BM_DepthTestedSpans4Workers(benchmark::State& st) { spans(st, false, "4"); }

void compose(benchmark::State& st, bool overlays)
{
    fresh_frame(overlays);
    hires_end();
    const auto colours = palette();
    static std::array<uint32_t, 1280 * 800> out;
    for (auto _ : st) {
        hires_copy_framebuffer_argb(render_page(DOS_VIDEO_SEGMENT), colours.data(), out.data(), 1280 * 4);
        benchmark::ClobberMemory();
    }
    hires_reset();
}

void BM_ComposeArgb(benchmark::State& st) { compose(st, false); }
void BM_ComposeArgbOverlays(benchmark::State& st) { compose(st, true); }

void BM_Framebuffer8(benchmark::State& st)
{
    fresh_frame(false);
    hires_end();
    int32_t width = 0, height = 0;
    for (auto _ : st) benchmark::DoNotOptimize(hires_framebuffer(render_page(DOS_VIDEO_SEGMENT), &width, &height));
    hires_reset();
}

// The race frame's copy of the render window to the screen, as the mirror
// sees it: 200 rows of 320 cells.
void BM_MirrorWindowCopy(benchmark::State& st)
{
    fresh_frame(false);
    hires_end();
    sprite* window = sprite_make_wnd(320, 200);
    hires_begin(window);
    hires_end();
    const uint8_t* from = render_page(window->bitmap.seg);
    const uint8_t* to = render_page(DOS_VIDEO_SEGMENT);
    for (auto _ : st)
        for (int32_t y = 0; y < 200; ++y)
            hires_raster(to, static_cast<uint16_t>(y * 320), from, window->row_offsets[y], 320, BLIT_COPY, nullptr);
    hires_reset();
}

// A scene change as the layer sees it: a new full-screen window gets a
// true-colour background (its cells and overlay), goes to the screen (the
// screen's overlay), and both pages are forgotten, as a new scene clears
// them. Between scenes the C library gives the free top of its heap back to
// the system (as it does when a scene's other buffers go); page_faults: the
// fresh pages a scene change touched.
void BM_SceneChangeWindow(benchmark::State& st)
{
    fresh_frame(false);
    hires_end();
    uint8_t* to = render_page(DOS_VIDEO_SEGMENT);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : st) {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        sprite* window = sprite_make_wnd(320, 200);
        if (hires_begin_argb(window) == 0) {
            st.SkipWithError("no overlay");
            break;
        }
        for (int32_t y = 0; y < 800; ++y)
            for (int32_t x = 0; x < 1280; ++x) hires_argb_pixel(x, y, 0xFF000000u | static_cast<uint32_t>(x * y));
        hires_end();
        const uint8_t* from = render_page(window->bitmap.seg);
        for (int32_t y = 0; y < 200; ++y)
            hires_raster(to, static_cast<uint16_t>(y * 320), from, window->row_offsets[y], 320, BLIT_COPY, nullptr);
        hires_forget(from);
        hires_forget(to);
        sprite_free_wnd(window);
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    st.counters["page_faults"] = benchmark::Counter(static_cast<double>(after.ru_minflt - before.ru_minflt),
                                                    benchmark::Counter::kAvgIterations);
    hires_reset();
}

void BM_WorkersEmptyBatch(benchmark::State& st)
{
    SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "MOLTAVEX_RENDER_WORKERS", "4", true);
    render_workers_shutdown();
    auto nothing = [](void*, int32_t) {};
    for (auto _ : st) benchmark::DoNotOptimize(render_workers_run(25, nothing, nullptr));
    render_workers_shutdown();
}

} // namespace

BENCHMARK(BM_ResolvedSpans)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepthTestedSpans)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolvedSpans4Workers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DepthTestedSpans4Workers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComposeArgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeArgbOverlays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Framebuffer8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MirrorWindowCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneChangeWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkersEmptyBatch)->Unit(benchmark::kMicrosecond)->UseRealTime();
