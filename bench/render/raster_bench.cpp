// SPDX-License-Identifier: GPL-2.0-or-later
// Speed of the classic renderer's inner loops: polygon fills per fill mode
// (pixels covered per second), line set-up and drawing (lines per second) and
// the full-window copy blit (bytes per second), into a 320 x 200 window with
// the high-resolution mirror's default (no-op) hooks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/dos_runtime.h"
#include "platform/platform_reset.h"
#include "render/drawing_target.h"
#include "render/line_draw.h"
#include "render/polygon_raster.h"
#include "render/render_hooks.h"
#include "render/render_reset.h"
#include "render/shape_blit.h"
#include "render/window_pool.h"
#include "runtime/mmgr.h"
#include "runtime/runtime_reset.h"
#include "simulation/simulation_reset.h"

namespace {

// Linear congruential generator, fixed by its seed, so each benchmark builds the same shapes every
// run.
struct bench_random {
    uint32_t state;
    int32_t next(int32_t lo, int32_t hi)
    {
        state = state * 1103515245u + 12345u;
        // This drops the low 8 bits and maps the rest into lo..hi inclusive; for example next(0,
        // 319) gives (state >> 8) % 320. It needs hi >= lo.
        return lo + static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(hi - lo + 1));
    }
};

// Resets the platform, runtime, simulation and render layers in this order, turns on batch mode,
// sets up the arena and data, then selects a new 320 x 200 window as the drawing target.
sprite* fresh_window()
{
    platform_reset();
    runtime_reset();
    simulation_reset();
    render_reset();
    sdl3_batch_mode = 1;
    mmgr_init_conventional_arena();
    full_data_initialize();
    sprite* w = sprite_make_wnd(320, 200);
    sprite_select_target(w);
    return w;
}

// The points of all polygons are stored end to end; counts[i] says how many of them, taken in
// order, belong to polygon i.
struct polygon_set {
    std::vector<screen_point> points;
    std::vector<int16_t> counts;
};

// Small triangles (8..20 pixels across) and screen-sized quadrilaterals.
polygon_set make_polygons(bool large)
{
    polygon_set s;
    // The two sizes use different seeds, so they get different shapes.
    bench_random r{large ? 11u : 7u};
    for (int i = 0; i < 64; ++i) {
        const int n = large ? 4 : 3;
        // Small triangles put each corner within 10 of a random centre. Large quads reach 160..200
        // to each side and about 100 up and down, so many of them run past the window edges.
        const int cx = r.next(0, 319), cy = r.next(0, 199), span = large ? 160 : 10;
        if (large) {
            s.points.push_back({static_cast<int16_t>(cx - span - r.next(0, 40)), static_cast<int16_t>(cy - 100)});
            s.points.push_back({static_cast<int16_t>(cx + span + r.next(0, 40)), static_cast<int16_t>(cy - 100 - r.next(0, 20))});
            s.points.push_back({static_cast<int16_t>(cx + span), static_cast<int16_t>(cy + 100)});
            s.points.push_back({static_cast<int16_t>(cx - span), static_cast<int16_t>(cy + 100 + r.next(0, 20))});
        } else {
            for (int k = 0; k < n; ++k)
                s.points.push_back({static_cast<int16_t>(cx + r.next(-span, span)), static_cast<int16_t>(cy + r.next(-span, span))});
        }
        s.counts.push_back(static_cast<int16_t>(n));
    }
    return s;
}

// This is a file-scope counter, so the captureless hook lambdas below can add to it.
uint64_t counted_pixels;

void fill(const polygon_set& s, int mode)
{
    const screen_point* p = s.points.data();
    for (int16_t n : s.counts) {
        switch (mode) {
        case 0: preRender_default(7, n, p); break;
        case 1: preRender_patterned(0x77DD, 7, n, p); break;
        case 2: preRender_two_color(0xB66D, 7, 9, n, p); break;
        default: preRender_default(GRILLE_COLOUR, n, p); break;
        }
        // Moves p past this polygon's n points to the start of the next one.
        p += n;
    }
}

// Pixels covered by the set: its solid fill, counted once through the mirror hook.
uint64_t covered_pixels(const polygon_set& s)
{
    counted_pixels = 0;
    // The hooks count each single write as 1 and each run as its length.
    render_hooks.hires_write = [](const uint8_t*, uint16_t, uint8_t) { ++counted_pixels; };
    render_hooks.hires_write_run = [](const uint8_t*, uint16_t, uint16_t count, uint8_t) { counted_pixels += count; };
    // Only the solid fill is counted, and that count serves as the items of every mode; the
    // default hooks come back before any timed fill.
    fill(s, 0);
    render_hooks_reset();
    return counted_pixels;
}

void BM_PolygonFill(benchmark::State& state)
{
    fresh_window();
    const int mode = static_cast<int>(state.range(0));
    const polygon_set s = make_polygons(state.range(1) != 0);
    const uint64_t pixels = covered_pixels(s);
    for (auto _ : state) fill(s, mode);
    // Items are the covered pixels times the iterations, so the reported rate is pixels per
    // second.
    state.SetItemsProcessed(static_cast<int64_t>(pixels) * state.iterations());
    static const char* const names[] = {"solid", "patterned", "two-colour", "grille"};
    state.SetLabel(std::string(names[mode]) + (state.range(1) ? ", screen-sized quads" : ", small triangles") +
                   " (items = pixels covered)");
}
// This gives 4 fill modes times 2 sizes, 8 runs in all. The first argument picks the label in
// names.
BENCHMARK(BM_PolygonFill)->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

std::vector<int16_t> random_lines()
{
    // Each line is four values x0, y0, x1, y1. x runs from -400 to 720 (320 + 400) and y from -400
    // to 600 (200 + 400), so ends can lie up to 400 pixels outside the window on any side.
    bench_random r{3};
    std::vector<int16_t> v;
    for (int i = 0; i < 1024; ++i) {
        v.push_back(static_cast<int16_t>(r.next(-400, 720)));
        v.push_back(static_cast<int16_t>(r.next(-400, 600)));
        v.push_back(static_cast<int16_t>(r.next(-400, 720)));
        v.push_back(static_cast<int16_t>(r.next(-400, 600)));
    }
    return v;
}

void BM_LineSetup(benchmark::State& state)
{
    fresh_window();
    const auto v = random_lines();
    // One setup record is reused for every line.
    line_setup s{};
    for (auto _ : state) {
        for (size_t i = 0; i < v.size(); i += 4) {
            benchmark::DoNotOptimize(line_prepare_clipped(v[i], v[i + 1], v[i + 2], v[i + 3], &s));
        }
        // ClobberMemory makes the writes into s count as seen, so the setup calls are not dropped.
        benchmark::ClobberMemory();
    }
    // Each iteration handles v.size() / 4 = 1024 lines.
    state.SetItemsProcessed(static_cast<int64_t>(v.size() / 4) * state.iterations());
    state.SetLabel("clipped set-ups of lines within 400 pixels of the screen (items = lines)");
}
BENCHMARK(BM_LineSetup);

void BM_LineSetupAndDraw(benchmark::State& state)
{
    fresh_window();
    const auto v = random_lines();
    for (auto _ : state)
        for (size_t i = 0; i < v.size(); i += 4) preRender_line(v[i], v[i + 1], v[i + 2], v[i + 3], 7);
    state.SetItemsProcessed(static_cast<int64_t>(v.size() / 4) * state.iterations());
    state.SetLabel("clipped lines within 400 pixels of the screen (items = lines)");
}
BENCHMARK(BM_LineSetupAndDraw);

void BM_FullWindowBlit(benchmark::State& state)
{
    sprite* w = fresh_window();
    // The window's image is fetched while the window is still the target; the next line then makes
    // the screen the target.
    const uint8_t* image = sprite_window_image(w);
    sprite_select_screen();
    // The mode is also the index into names, and only 2 (copy) and 3 (mapped) are registered.
    const uint16_t mode = static_cast<uint16_t>(state.range(0));
    for (auto _ : state) {
        sprite_putimage_at(image, 0, 0, mode);
        benchmark::ClobberMemory();
    }
    // Each blit moves 320 * 200 = 64000 bytes.
    state.SetBytesProcessed(int64_t{320} * 200 * state.iterations());
    static const char* const names[] = {"AND", "OR", "copy", "mapped"};
    state.SetLabel(std::string("320 x 200 window to the screen, ") + names[mode]);
}
BENCHMARK(BM_FullWindowBlit)->Arg(2)->Arg(3);

} // namespace
