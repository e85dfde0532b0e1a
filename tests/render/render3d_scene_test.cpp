// SPDX-License-Identifier: GPL-2.0-or-later
// Seeded random 3D scenes (shapes written by the data kit's bank builder,
// checked as the loader checks them) queued and drawn whole, with the
// invariants that hold for any scene: nothing outside the clip or the queue's
// buffer changes, records stay inside the buffer, a heading a whole turn
// further gives the same picture, and an unarmed legacy stack leaves a
// canary-filled residue alone. The golden hashes guard stability (the same
// scene gives the same picture in the plain and the sanitizer build, and after
// a change that should not move a pixel), not fidelity to the DOS program;
// regenerate them only with scripts/regen_render_goldens.sh.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "kit/render3d_kit.h"
#include "render/shape3d_render.h"
#include "simulation/player_tick.h"
#include "tests/render/render3d_scene_golden.h"

namespace {

constexpr int16_t VIEW_W = 300, VIEW_H = 190, BORDER = 4;

struct scene_setup {
    sprite* window;
    std::vector<shape3d> shapes;
};

scene_setup make_setup(uint32_t bank_seed)
{
    render3d_kit_fresh();
    scene_setup s{};
    s.shapes = kit_bank_in_arena(kit_random_bank(bank_seed, 16));
    s.window = sprite_make_wnd(VIEW_W + 2 * BORDER, VIEW_H + 2 * BORDER);
    set_projection(40, 40, VIEW_W, VIEW_H);
    projection_set_origin(BORDER, BORDER);
    return s;
}

// Scene `seed`: the clip, the camera, the objects (queued in the order
// drawn), then the render pass. yaw_turns adds whole turns to every heading.
void draw_scene(const scene_setup& s, uint32_t seed, int yaw_turns = 0)
{
    kit_random r{seed};
    window_fill(s.window, KIT_CANARY);
    sprite_select_target(s.window);
    const int16_t l = static_cast<int16_t>(BORDER + r.next(0, 40)), t = static_cast<int16_t>(BORDER + r.next(0, 30));
    const int16_t rr = static_cast<int16_t>(BORDER + VIEW_W - r.next(0, 40)),
                  b = static_cast<int16_t>(BORDER + VIEW_H - r.next(0, 30));
    sprite_set_target_clip_bounds(l, rr, t, b);
    kit_scene_camera cam = kit_random_camera(r, drawing_sprite);
    // Now and then the view window reaches past the clip: the rasterizers clip.
    if (r.next(0, 3) == 0) cam.view = {static_cast<int16_t>(l - 20), static_cast<int16_t>(rr + 20), t, static_cast<int16_t>(b + 10)};
    polyinfo_set_keenscan(r.next(0, 4) == 0 ? 1 : 0);
    const uint16_t turn = static_cast<uint16_t>(1024 * yaw_turns);
    select_cliprect_rotate(cam.roll, cam.pitch, static_cast<uint16_t>(cam.yaw + turn), &cam.view, cam.half_scale);
    std::vector<rect> bounds;
    std::vector<transformed_shape> objects = kit_random_objects(r, s.shapes, r.next(20, 150), bounds);
    for (auto& o : objects) {
        o.yaw = static_cast<int16_t>(o.yaw - turn);
        shape3d_transform_and_queue(&o);
    }
    // Every record lies inside the bytes used and holds at most 15 points.
    for (int32_t i = 0; i < polyinfonumpolys; ++i) {
        const uint32_t at = static_cast<uint32_t>(polygon_record_offsets[i]);
        const uint8_t count = polyinfoptr[at + POLYINFO_COUNT];
        ASSERT_LE(count, POLYINFO_MAX_POINTS);
        ASSERT_LE(at + POLYINFO_HEADER_BYTES + POLYINFO_POINT_BYTES * count, polyinfoptrnext);
    }
    ASSERT_EQ(kit_draw_order().size(), static_cast<size_t>(polyinfonumpolys));
    shape3d_render_queued_primitives();
}

class Render3dSceneTest : public ::testing::Test {};

TEST_F(Render3dSceneTest, NothingOutsideTheClipOrTheQueueChanges)
{
    const scene_setup s = make_setup(11);
    ASSERT_EQ(s.shapes.size(), 16u);
    const uint8_t* chunk = polyinfoptr;
    const uint32_t chunk_start = static_cast<uint32_t>(chunk - memory);
    const uint32_t chunk_end = chunk_start + mmgr_live_bytes_from(chunk);
    for (uint32_t seed = 100; seed < 130; ++seed) {
        window_fill(s.window, KIT_CANARY);
        const memory_snapshot before;
        draw_scene(s, seed);
        const sprite clip = drawing_sprite;
        int outside = 0;
        for (uint32_t a : before.changed()) {
            if (a >= chunk_start && a < chunk_end) continue;
            if (!inside_clip(s.window, clip, a)) ++outside;
        }
        EXPECT_EQ(outside, 0) << "scene " << seed;
        polyinfo_set_keenscan(0);
    }
    EXPECT_EQ(sprite_row_misses, 0u);
}

TEST_F(Render3dSceneTest, AWholeTurnMoreGivesTheSamePicture)
{
    const scene_setup s = make_setup(12);
    for (uint32_t seed = 200; seed < 215; ++seed) {
        draw_scene(s, seed);
        const uint32_t plain = window_hash(s.window);
        draw_scene(s, seed, 1);
        EXPECT_EQ(window_hash(s.window), plain) << "scene " << seed;
        draw_scene(s, seed, -3);
        EXPECT_EQ(window_hash(s.window), plain) << "scene " << seed;
    }
}

TEST_F(Render3dSceneTest, UnarmedLegacyStackLeavesTheResidueAlone)
{
    const scene_setup s = make_setup(13);
    std::fill(std::begin(legacy_execution_residue), std::end(legacy_execution_residue), static_cast<int16_t>(0x5A5A));
    for (uint32_t seed = 300; seed < 320; ++seed) draw_scene(s, seed);
    for (int16_t w : legacy_execution_residue) EXPECT_EQ(w, 0x5A5A);
}

TEST_F(Render3dSceneTest, ScenesHashAsRecorded)
{
    const scene_setup s = make_setup(14);
    const bool print = std::getenv("MOLTAVEX_PRINT_RENDER_GOLDENS") != nullptr;
    for (size_t i = 0; i < std::size(RENDER3D_SCENE_GOLDEN); ++i) {
        draw_scene(s, static_cast<uint32_t>(400 + i));
        const uint32_t h = window_hash(s.window);
        if (print) std::printf("golden %zu 0x%08" PRIx32 "\n", i, h);
        EXPECT_EQ(h, RENDER3D_SCENE_GOLDEN[i]) << "scene " << i;
    }
}

} // namespace
