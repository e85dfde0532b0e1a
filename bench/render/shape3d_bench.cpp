// SPDX-License-Identifier: GPL-2.0-or-later
// Speed of the classic 3D path: shape3d_transform_and_queue over a full scene
// (objects per second, with the primitives queued per second beside it), and
// the render pass over a full queue of 400 records into a 320 x 200 window.
// Shapes are written by the data kit's bank builder; the high-resolution hooks
// keep their defaults.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/dos_runtime.h"
#include "platform/platform_reset.h"
#include "render/drawing_target.h"
#include "render/polyinfo_queue.h"
#include "render/projection.h"
#include "render/render_reset.h"
#include "render/shape3d.h"
#include "render/shape3d_camera.h"
#include "render/shape3d_render.h"
#include "render/shape3d_transform.h"
#include "render/window_pool.h"
#include "runtime/mmgr.h"
#include "runtime/runtime_reset.h"
#include "simulation/simulation_reset.h"
#include "tools/datakit/shape_bank_builder.h"

namespace {

struct bench_random {
    uint32_t state;
    int32_t next(int32_t lo, int32_t hi)
    {
        state = state * 1103515245u + 12345u;
        return lo + static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(hi - lo + 1));
    }
};

int16_t i16(int32_t v) { return static_cast<int16_t>(v); }

// A box (its 8 corners are the bounding points) with its six faces, and
// 0..22 more vertices carrying lines, points, spheres and wheels.
shape_spec make_shape(bench_random& r)
{
    shape_spec s;
    const int16_t hx = i16(r.next(40, 300)), hy = i16(r.next(30, 200)), hz = i16(r.next(40, 300));
    for (int c = 0; c < 8; ++c)
        s.vertices.push_back({i16(c & 1 ? hx : -hx), i16(c & 4 ? hy : 0), i16(c & 2 ? hz : -hz)});
    const uint8_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : faces)
        s.primitives.push_back({4, 0, {static_cast<uint8_t>(r.next(0, 128))}, {f[0], f[1], f[2], f[3]}});
    const int extra = r.next(0, 22);
    for (int i = 0; i < extra; ++i)
        s.vertices.push_back({i16(r.next(-hx, hx)), i16(r.next(0, hy)), i16(r.next(-hz, hz))});
    const uint8_t v = static_cast<uint8_t>(s.vertices.size());
    for (int i = 0; i + 6 <= extra; i += 6) {
        const uint8_t b = static_cast<uint8_t>(8 + i);
        const uint8_t paint = static_cast<uint8_t>(r.next(0, 100));
        switch (r.next(0, 3)) {
        case 0: s.primitives.push_back({12, 0, {paint}, {b, static_cast<uint8_t>(b + 1), static_cast<uint8_t>(b + 2),
                                                        static_cast<uint8_t>(b + 3), static_cast<uint8_t>(b + 4),
                                                        static_cast<uint8_t>(b + 5)}}); break;
        case 1: s.primitives.push_back({11, 0, {paint}, {b, static_cast<uint8_t>(b + 1)}}); break;
        case 2: s.primitives.push_back({2, 0, {paint}, {b, static_cast<uint8_t>(b + 1)}}); break;
        default: s.primitives.push_back({1, 0, {paint}, {static_cast<uint8_t>(r.next(0, v - 1))}}); break;
        }
    }
    return s;
}

struct scene {
    std::vector<shape3d> shapes;
    std::vector<transformed_shape> objects;
    sprite* window;
};

// Program start, 24 shapes in one bank chunk, a 320 x 200 window, the race
// projection, and `count` objects spread in front of a straight camera, far
// first.
scene make_scene(int count)
{
    platform_reset();
    runtime_reset();
    simulation_reset();
    render_reset();
    sdl3_batch_mode = 1;
    mmgr_init_conventional_arena();
    full_data_initialize();
    init_polyinfo();
    set_projection(40, 40, 320, 200);
    scene sc{};
    bench_random r{5};
    for (int i = 0; i < 24; ++i) {
        const std::vector<uint8_t> entry = build_shape_entry(make_shape(r));
        uint8_t* p = mmgr_alloc_resbytes("shape3d", static_cast<int32_t>(entry.size()));
        std::copy(entry.begin(), entry.end(), p);
        shape3d s{};
        shape3d_init_shape(p, &s);
        sc.shapes.push_back(s);
    }
    for (int i = 0; i < count; ++i) {
        transformed_shape t{};
        t.z = i16(8000 - i * (7400 / count));
        t.x = i16(r.next(-t.z * 3 / 4, t.z * 3 / 4));
        t.y = i16(-r.next(50, 400));
        t.shape = &sc.shapes[static_cast<size_t>(r.next(0, 23))];
        t.yaw = i16(r.next(0, 1023));
        t.cull_radius = 1024;
        t.flags = SHAPE_FLAG_GROW_RECT;
        sc.objects.push_back(t);
    }
    sc.window = sprite_make_wnd(320, 200);
    sprite_select_target(sc.window);
    return sc;
}

rect bench_bounds;

void queue_scene(scene& sc)
{
    const rect view = {0, 319, 0, 199};
    select_cliprect_rotate(0, 0, 0, &view, 0);
    for (auto& o : sc.objects) {
        bench_bounds = empty_rect;
        o.bounds = &bench_bounds;
        benchmark::DoNotOptimize(shape3d_transform_and_queue(&o));
    }
}

void BM_Shape3dTransformAndQueue(benchmark::State& state)
{
    scene sc = make_scene(static_cast<int>(state.range(0)));
    int64_t records = 0;
    for (auto _ : state) {
        queue_scene(sc);
        records += polyinfonumpolys;
    }
    state.SetItemsProcessed(static_cast<int64_t>(sc.objects.size()) * state.iterations());
    state.counters["records_per_second"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    state.counters["records_per_scene"] = static_cast<double>(records) / static_cast<double>(state.iterations());
    state.SetLabel("shape3d_transform_and_queue, straight camera (items = objects)");
}
BENCHMARK(BM_Shape3dTransformAndQueue)->Arg(60)->Arg(120);

void BM_RenderPassFullQueue(benchmark::State& state)
{
    scene sc = make_scene(400);
    queue_scene(sc);
    // Keep the full queue and put it back before every pass (the pass
    // empties it; the records in the buffer stay as they are).
    const int32_t count = polyinfonumpolys;
    const uint32_t used = polyinfoptrnext;
    const std::vector<int32_t> links(polygon_next_index, polygon_next_index + polyinfo_primitive_capacity + 1);
    for (auto _ : state) {
        std::copy(links.begin(), links.end(), polygon_next_index);
        polyinfonumpolys = count;
        polyinfoptrnext = used;
        shape3d_render_queued_primitives();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(count) * state.iterations());
    state.counters["records"] = count;
    state.SetLabel("render pass over a full classic queue into a 320 x 200 window (items = records)");
}
BENCHMARK(BM_RenderPassFullQueue);

} // namespace
