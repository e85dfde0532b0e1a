// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit of the classic 3D path (header only): a fresh program with the
// queue set up, shapes written into chunks of the arena, object instances, a
// recording spy of the high-resolution 3D seam, the queue's draw order, and
// seeded random shapes and scenes.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "kit/render_kit.h"
#include "platform/le_access.h"
#include "render/polyinfo_queue.h"
#include "render/projection.h"
#include "render/render_hooks.h"
#include "render/shape3d.h"
#include "render/shape3d_camera.h"
#include "render/shape3d_transform.h"
#include "runtime/resource_file.h"
#include "runtime/shape3d_bank.h"
#include "tools/datakit/shape_bank_builder.h"

// The colour a window is filled with around and under a scene: a pixel that
// keeps it was not drawn.
constexpr uint8_t KIT_CANARY = 0xEE;

// Every layer at program start, the arena, the screen records, the queue's
// buffer and the projection of the race view (40 degrees, 320 x 200).
inline void render3d_kit_fresh()
{
    render_kit_fresh();
    init_polyinfo();
    set_projection(40, 40, 320, 200);
}

// A camera at the origin looking along +z (angles 0): camera space is world
// space. The view window is the whole screen unless given.
inline uint16_t kit_straight_camera(rect view = {0, 319, 0, 199}) { return select_cliprect_rotate(0, 0, 0, &view, 0); }

// The entry of `spec` in a chunk of its own; the shape3d views it.
inline shape3d kit_shape_in_arena(const shape_spec& spec)
{
    const std::vector<uint8_t> entry = build_shape_entry(spec);
    uint8_t* p = mmgr_alloc_resbytes("shape3d", static_cast<int32_t>(entry.size()));
    std::copy(entry.begin(), entry.end(), p);
    shape3d s{};
    shape3d_init_shape(p, &s);
    return s;
}

// A bank of the named shapes loaded into one chunk and checked as the loader
// checks it; the shapes in the given order.
inline std::vector<shape3d> kit_bank_in_arena(const std::vector<named_shape_spec>& shapes)
{
    const std::vector<uint8_t> bank = build_shape_bank(shapes);
    uint8_t* p = mmgr_alloc_resbytes("bank3d", static_cast<int32_t>(bank.size()));
    std::copy(bank.begin(), bank.end(), p);
    std::vector<shape3d> out;
    if (shape3d_bank_check(p, static_cast<uint32_t>(bank.size())).status != SHAPE3D_BANK_OK) return out;
    for (const auto& s : shapes) {
        shape3d v{};
        shape3d_init_shape(locate_shape_nofatal(p, s.id.c_str()), &v);
        out.push_back(v);
    }
    return out;
}

inline transformed_shape kit_object(const shape3d* shape, int16_t x, int16_t y, int16_t z, uint8_t flags = 0,
                                    uint8_t material = 0, uint16_t radius = 1024)
{
    transformed_shape t{};
    t.x = x;
    t.y = y;
    t.z = z;
    t.shape = shape;
    t.cull_radius = radius;
    t.flags = flags;
    t.material = material;
    return t;
}

// Indexes of the queued records in draw order, from the list head.
inline std::vector<int32_t> kit_draw_order()
{
    std::vector<int32_t> order;
    int32_t at = polygon_next_index[polyinfo_primitive_capacity];
    while (at >= 0 && order.size() <= static_cast<size_t>(polyinfonumpolys)) {
        order.push_back(at);
        at = polygon_next_index[at];
    }
    return order;
}

// Fields of queued record i.
struct kit_record {
    int16_t key;
    uint8_t paint, count, kind;
    std::vector<std::pair<int16_t, int16_t>> points;
};
inline kit_record kit_read_record(int32_t i)
{
    const uint8_t* r = polyinfoptr + polygon_record_offsets[i];
    kit_record k{le_read_i16(r), r[2], r[3], r[4], {}};
    for (int p = 0; p < k.count; ++p)
        k.points.emplace_back(le_read_i16(r + 6 + 4 * p), le_read_i16(r + 8 + 4 * p));
    return k;
}

// --- the high-resolution 3D seam spy ---------------------------------------

struct hires3d_spy_call {
    std::string name;
    std::vector<int64_t> args;
    bool operator==(const hires3d_spy_call&) const = default;
};

inline std::vector<hires3d_spy_call> hires3d_spy_calls;
inline int hires3d_spy_begin_result;

inline void hires3d_spy_install(int begin_result)
{
    hires3d_spy_calls.clear();
    hires3d_spy_begin_result = begin_result;
    render_hooks.hires_begin = [](const sprite*) {
        hires3d_spy_calls.push_back({"hires_begin", {}});
        return hires3d_spy_begin_result;
    };
    render_hooks.hires_end = [] { hires3d_spy_calls.push_back({"hires_end", {}}); };
    render_hooks.shape3d_hires_reset = [] { hires3d_spy_calls.push_back({"reset", {}}); };
    render_hooks.shape3d_hires_set_model_scale = [](double s) {
        hires3d_spy_calls.push_back({"model_scale", {static_cast<int64_t>(s * 2)}});
    };
    render_hooks.shape3d_hires_begin_shape = [](uint32_t first, uint32_t kind) {
        hires3d_spy_calls.push_back({"begin_shape", {first, kind}});
    };
    render_hooks.shape3d_hires_set_shadow_receiver = [](uint32_t r) {
        hires3d_spy_calls.push_back({"receiver", {r}});
    };
    render_hooks.shape3d_hires_queue = [](uint32_t index, uint16_t kind, uint16_t count, const uint8_t*,
                                          const shape3d_hires_vertex* v, uint16_t flags) {
        hires3d_spy_calls.push_back({"queue", {index, kind, count, v == nullptr ? 0 : 1, flags}});
    };
    render_hooks.shape3d_hires_batch_begin = [] { hires3d_spy_calls.push_back({"batch_begin", {}}); };
    render_hooks.shape3d_hires_render = [](uint32_t i, uint16_t kind, uint16_t c, uint16_t c2, uint16_t w,
                                           uint16_t mode, uint16_t pattern) {
        hires3d_spy_calls.push_back({"render", {i, kind, c, c2, w, mode, pattern}});
    };
    render_hooks.shape3d_hires_batch_end = [] {
        hires3d_spy_calls.push_back({"batch_end", {}});
        return 1;
    };
    render_hooks.shape3d_hires_draw_shadows = [] { hires3d_spy_calls.push_back({"draw_shadows", {}}); };
}

// --- seeded random shapes and scenes ----------------------------------------

// A portable generator, so scenes do not depend on the standard library. Never
// draw twice within one call's arguments or one operator's operands: their
// order is the compiler's choice, and the scenes would differ between GCC and
// clang. Name each value first.
struct kit_random {
    uint32_t state;
    int32_t next(int32_t lo, int32_t hi) // lo..hi inclusive
    {
        state = state * 1103515245u + 12345u;
        const uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
        return static_cast<int32_t>(static_cast<uint32_t>(lo) + (state >> 8) % span);
    }
};

// A random shape: the 8 corners of a box first (the bounding points), then
// up to 16 more vertices inside it, and 6..30 primitives of every kind with
// random paints (some past 128), flags and masks; two paint variants.
inline shape_spec kit_random_shape(kit_random& r)
{
    shape_spec s;
    s.paint_count = 2;
    const int16_t hx = static_cast<int16_t>(r.next(20, 300)), hy = static_cast<int16_t>(r.next(0, 200)),
                  hz = static_cast<int16_t>(r.next(20, 300));
    const bool flat = r.next(0, 3) == 0;
    for (int c = 0; c < 8; ++c)
        s.vertices.push_back({static_cast<int16_t>(c & 1 ? hx : -hx),
                              static_cast<int16_t>(flat ? 0 : (c & 4 ? hy : 0)),
                              static_cast<int16_t>(c & 2 ? hz : -hz)});
    const int extra = r.next(0, 16);
    for (int i = 0; i < extra; ++i)
        s.vertices.push_back({static_cast<int16_t>(r.next(-hx, hx)), static_cast<int16_t>(r.next(0, hy)),
                              static_cast<int16_t>(r.next(-hz, hz))});
    const int v = static_cast<int>(s.vertices.size());
    const int primitives = r.next(6, 30);
    const uint8_t types[] = {1, 2, 3, 3, 4, 4, 4, 5, 6, 8, 10, 11, 12, 13, 14};
    for (int i = 0; i < primitives; ++i) {
        shape_primitive_spec p{};
        p.type = types[r.next(0, static_cast<int32_t>(std::size(types)) - 1)];
        const uint8_t double_sided = r.next(0, 3) == 0 ? PRIMITIVE_DOUBLE_SIDED : 0;
        const uint8_t attached = i > 0 && r.next(0, 4) == 0 ? PRIMITIVE_ATTACHED : 0;
        p.flags = static_cast<uint8_t>(double_sided | attached);
        for (int m = 0; m < 2; ++m)
            p.paints.push_back(static_cast<uint8_t>(r.next(0, 9) == 0 ? r.next(129, 255) : r.next(0, 128)));
        const uint8_t counts[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 6, 3, 0, 0};
        if (p.type >= 3 && p.type <= 10 && r.next(0, 1) == 0) {
            // A face of the box, so polygons are often proper and facing.
            const uint8_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
            const auto& f = faces[r.next(0, 5)];
            p.type = 4;
            p.indexes.assign(f, f + 4);
        } else {
            for (int k = 0; k < counts[p.type]; ++k) p.indexes.push_back(static_cast<uint8_t>(r.next(0, v - 1)));
        }
        p.visibility_mask = r.next(0, 7) == 0 ? static_cast<uint32_t>(r.next(0, 0x7FFFFFFF)) : 0xFFFFFFFFu;
        p.facing_mask = r.next(0, 5) == 0 ? 0xFFFFFFFFu : 0u;
        s.primitives.push_back(p);
    }
    return s;
}

inline std::vector<named_shape_spec> kit_random_bank(uint32_t seed, int count)
{
    kit_random r{seed};
    std::vector<named_shape_spec> out;
    for (int i = 0; i < count; ++i) {
        char id[5] = {'r', static_cast<char>('a' + i / 26), static_cast<char>('a' + i % 26), 'x', 0};
        out.push_back({id, kit_random_shape(r)});
    }
    return out;
}

// One random scene: a camera with random angles and view window, objects at
// random places in front, each with random angles, flags and material. The
// objects are queued far first, then the queue is drawn.
struct kit_scene_camera {
    uint16_t roll, pitch, yaw;
    rect view;
    uint16_t half_scale;
};

inline kit_scene_camera kit_random_camera(kit_random& r, const sprite& target)
{
    kit_scene_camera c{};
    c.roll = static_cast<uint16_t>(r.next(0, 3) == 0 ? r.next(0, 1023) : 0);
    c.pitch = static_cast<uint16_t>(r.next(-60, 60) & 1023);
    // Mostly looking along +z, where the objects are.
    c.yaw = static_cast<uint16_t>((r.next(0, 5) == 0 ? r.next(0, 1023) : r.next(-120, 120)) & 1023);
    c.view = {target.clip_left, static_cast<int16_t>(target.clip_right - 1), target.clip_top,
              static_cast<int16_t>(target.clip_bottom - 1)};
    c.half_scale = static_cast<uint16_t>(r.next(0, 4) == 0 ? 1 : 0);
    return c;
}

inline std::vector<transformed_shape> kit_random_objects(kit_random& r, const std::vector<shape3d>& shapes, int count,
                                                         std::vector<rect>& bounds)
{
    std::vector<transformed_shape> objects;
    bounds.assign(static_cast<size_t>(count), empty_rect);
    for (int i = 0; i < count; ++i) {
        const shape3d* s = &shapes[static_cast<size_t>(r.next(0, static_cast<int32_t>(shapes.size()) - 1))];
        const int16_t z = static_cast<int16_t>(r.next(-500, 6000)), y = static_cast<int16_t>(r.next(-400, 300)),
                      x = static_cast<int16_t>(r.next(-3000, 3000));
        transformed_shape t = kit_object(s, x, y, z);
        t.roll = static_cast<int16_t>(r.next(0, 7) == 0 ? r.next(0, 1023) : 0);
        t.pitch = static_cast<int16_t>(r.next(0, 7) == 0 ? r.next(0, 1023) : 0);
        t.yaw = static_cast<int16_t>(r.next(0, 1023));
        t.cull_radius = static_cast<uint16_t>(r.next(100, 1000));
        const uint8_t unsorted = r.next(0, 5) == 0 ? SHAPE_FLAG_UNSORTED : 0;
        const uint8_t grow_rect = r.next(0, 1) == 0 ? SHAPE_FLAG_GROW_RECT : 0;
        const uint8_t ghost = r.next(0, 6) == 0 ? SHAPE_FLAG_GHOST : 0;
        t.flags = static_cast<uint8_t>(unsorted | grow_rect | ghost);
        t.material = static_cast<uint8_t>(r.next(0, 2));
        t.bounds = &bounds[static_cast<size_t>(i)];
        objects.push_back(t);
    }
    return objects;
}
