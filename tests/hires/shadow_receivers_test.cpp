// SPDX-License-Identifier: GPL-2.0-or-later
// Where the cars' shadows land: the receiver polygons collected near the
// casters (normal, plane, dominant axis, box, the casters they overlap, the
// receiver tops), and the shadows drawn through the whole high-resolution
// path (shapes queued, the scene rasterised, the shadows into the overlay)
// as small pictures of their alphas: the soft box and its fade with depth,
// surfaces that receive none, a car on a bridge deck or a ramp shading the
// deck and not the road below, grille decks weakening it, none at render
// scale 1, the car menu's floor, and the same bytes for every worker count.
#include "hires/shadow_receivers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hires/hires_depth.h"
#include "hires/scene_start.h"
#include "hires/shadow_casters.h"
#include "hires/shape3d_hires.h"
#include "kit/hires_kit.h"
#include "kit/render3d_kit.h"
#include "render/shape3d_render.h"
#include "runtime/projection_state.h"

namespace {

using V = shape3d_hires_vertex;
using picture = std::vector<std::string>;

constexpr int SCALE = 2;
constexpr uint16_t PITCH_DOWN = 768; // the camera looks straight down
constexpr uint16_t PITCH_UP = 256;   // ... straight up
constexpr uint8_t GREY = 8;          // a solid paint
constexpr uint8_t GRILLE = 119;      // a pattern with holes (0xCC33)
constexpr uint8_t DOUBLE_SIDED = 0x01;

// A horizontal quad over x0..x1, z0..z1 at height y of its object; seen from
// both sides.
shape_spec flat_quad(int16_t x0, int16_t x1, int16_t z0, int16_t z1, int16_t y = 0, uint8_t paint = GREY)
{
    shape_spec s;
    s.vertices = {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}};
    s.primitives = {{4, DOUBLE_SIDED, {paint}, {0, 1, 2, 3}}};
    return s;
}

// A ramp across x: height y0 at x0 rising to y1 at x1.
shape_spec ramp(int16_t x0, int16_t x1, int16_t z0, int16_t z1, int16_t y0, int16_t y1)
{
    shape_spec s;
    s.vertices = {{x0, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y0, z1}};
    s.primitives = {{4, DOUBLE_SIDED, {GREY}, {0, 1, 2, 3}}};
    return s;
}

class ShadowDrawTest : public HiresTest {
protected:
    // The window of the screen the pictures show, in low-resolution pixels.
    int16_t left = 152, top = 95, width = 16, height = 10;
    uint16_t focal = 100;

    void SetUp() override
    {
        HiresTest::SetUp();
        init_polyinfo();
        set_projection(40, 40, 320, 200);
        hires_set_render_scale(SCALE);
    }
    // A camera at height camera_y above the ground, turned by pitch and
    // heading, its projection centred on the window; the frame's shadows
    // begin.
    void camera(uint16_t pitch, uint16_t heading, int16_t camera_y)
    {
        const rect view = {left, static_cast<int16_t>(left + width - 1), top, static_cast<int16_t>(top + height - 1)};
        select_cliprect_rotate(0, pitch, heading, &view, 0);
        projection_center_x = static_cast<int16_t>(left + width / 2);
        projection_center_y = static_cast<int16_t>(top + height / 2);
        projection_focal_length_x = focal;
        projection_focal_length_y = focal;
        shape3d_hires_shadows_begin(0, camera_y, 0);
    }
    // An object at (x, y, z) relative to the camera.
    static void queue(const shape3d* s, int16_t x, int16_t y, int16_t z, uint8_t flags = 0)
    {
        const transformed_shape t = kit_object(s, x, y, z, flags);
        shape3d_transform_and_queue(&t);
    }
    // The window cleared (no overlay left from an earlier picture), then
    // the queued scene and its shadows drawn into it.
    void draw() const
    {
        sprite_select_screen();
        sprite_set_target_clip_bounds(left, static_cast<int16_t>(left + width), top,
                                      static_cast<int16_t>(top + height));
        sprite_clear_target(0);
        shape3d_render_queued_primitives();
    }
    // The shadow's alpha at high-resolution (x, y) of the window.
    int alpha(int x, int y) const
    {
        const hires_surface* s = hires_surface_find(hires_kit_vga());
        const int hx = left * SCALE + x, hy = top * SCALE + y;
        const uint32_t k = static_cast<uint32_t>((hy >> hires.render_shift) * 320 + (hx >> hires.render_shift));
        if (s == nullptr || s->state[k] != HIRES_CELL_OVERLAY) return 0;
        const uint32_t sub =
            static_cast<uint32_t>(((hy & hires.render_mask) << hires.render_shift) + (hx & hires.render_mask));
        return static_cast<int>(hires_overlay_cell(s, k)[sub] >> 24);
    }
    // The window's alphas: '.' none, '#' 96, else the tens digit.
    picture shadow_picture() const
    {
        picture p;
        for (int y = 0; y < height * SCALE; ++y) {
            std::string row;
            for (int x = 0; x < width * SCALE; ++x) {
                const int a = alpha(x, y);
                row += a == 0 ? '.' : a >= 96 ? '#' : static_cast<char>('0' + a / 10);
            }
            p.push_back(row);
        }
        return p;
    }
    // Cells of the screen with an overlay.
    static int32_t overlay_cells()
    {
        const hires_surface* s = hires_surface_find(hires_kit_vga());
        return s == nullptr ? 0 : s->overlay_cells;
    }
};

std::string show(const picture& p)
{
    std::string out = "\n";
    for (const auto& row : p) out += "        \"" + row + "\",\n";
    return out;
}

// --- receivers --------------------------------------------------------------

class ShadowReceiverTest : public ShadowDrawTest {
protected:
    void SetUp() override
    {
        ShadowDrawTest::SetUp();
        camera(0, 0, 100);
        // A box caster 20 x 40 at (0, -50, 500): its volume spans x -10..10,
        // y -100..-49.5, z 480..520 + its reach.
        shape3d_hires_shadow_car(0, -50, 500, 0, 10, 20);
    }
};

// Each receiver: its unit normal (Newell), plane, dominant axis and box (a
// floor's y range covering its plane's height at every vertex), and the
// casters whose volume its box meets; degenerate or far polygons give none.
TEST_F(ShadowReceiverTest, CollectedPolygons)
{
    const struct {
        const char* what;
        std::vector<V> v;
        uint32_t index;
        int32_t axis;
        double ny, min_y, max_y;
    } cases[] = {
        {"floor", {{-30, -60, 470}, {30, -60, 470}, {30, -60, 530}, {-30, -60, 530}}, 1, 1, -1, -60, -60},
        {"wall along x", {{-30, -90, 490}, {30, -90, 490}, {30, -50, 490}, {-30, -50, 490}}, 2, 2, 0, -90, -50},
        {"wall along z", {{5, -90, 470}, {5, -90, 530}, {5, -50, 530}, {5, -50, 470}}, 3, 0, 0, -90, -50},
        // Not flat: the plane through its mean lies at -65 below its second
        // corner, under the lowest vertex.
        {"warped floor", {{-30, -60, 470}, {30, -60, 470}, {30, -60, 530}, {-30, -40, 530}}, 4, 1, -0.97, -65, -40},
        {"collinear", {{-30, -60, 500}, {0, -60, 500}, {30, -60, 500}}, 0, 0, 0, 0, 0},
        {"beyond the volume", {{-30, -60, 900}, {30, -60, 900}, {30, -60, 960}}, 0, 0, 0, 0, 0},
        {"below the ground", {{-30, -101, 470}, {30, -101, 470}, {30, -101, 530}}, 0, 0, 0, 0, 0},
        {"two points", {{-30, -60, 470}, {30, -60, 470}}, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const uint32_t got = shape3d_hires_shadow_polygon(c.v.data(), static_cast<uint32_t>(c.v.size()), 0);
        EXPECT_EQ(got, c.index) << c.what;
        if (got == 0) continue;
        const shadow_surface& s = shadow_receivers.shadow_surfaces[got - 1];
        EXPECT_EQ(s.dominant_axis, c.axis) << c.what;
        EXPECT_NEAR(s.normal_y, c.ny, 0.01) << c.what;
        EXPECT_NEAR(std::hypot(s.normal_x, s.normal_y, s.normal_z), 1.0, 1e-12) << c.what;
        EXPECT_NEAR(s.min_y, c.min_y, 1e-9) << c.what;
        EXPECT_NEAR(s.max_y, c.max_y, 1e-9) << c.what;
        EXPECT_EQ(s.casters, 1) << c.what;
        EXPECT_EQ(s.primitive, -1) << c.what;
        EXPECT_EQ(s.vertex_count, static_cast<int32_t>(c.v.size())) << c.what;
        double sum = 0;
        for (const V& p : c.v) sum += s.normal_x * p.x + s.normal_y * p.y + s.normal_z * p.z;
        EXPECT_NEAR(s.plane, sum / static_cast<double>(c.v.size()), 1e-9) << c.what;
    }
    // The highest receiver top; a grille raises its own top as well.
    EXPECT_EQ(shadow_casters.car_shadows[0].receiver_top, -40.0);
    EXPECT_EQ(shadow_casters.car_shadows[0].grille_receiver_top, SHADOW_NO_TOP);
    const std::vector<V> grille = {{-30, -70, 470}, {30, -70, 470}, {30, -70, 530}};
    EXPECT_EQ(shape3d_hires_shadow_polygon(grille.data(), 3, 1), 5u);
    EXPECT_EQ(shadow_receivers.shadow_surfaces[4].grille, 1);
    EXPECT_EQ(shadow_casters.car_shadows[0].grille_receiver_top, -70.0);
    EXPECT_EQ(shadow_casters.car_shadows[0].receiver_top, -40.0);
}

// The overlap test of an object's first vertices; the link between a scene
// primitive and its receiver; the array grows past its first 32 entries.
TEST_F(ShadowReceiverTest, OverlapLinksAndGrowth)
{
    const std::vector<V> near = {{-5, -60, 500}}, far = {{-5, -60, 1500}};
    EXPECT_EQ(shape3d_hires_shadow_overlap(near.data(), 1), 1);
    EXPECT_EQ(shape3d_hires_shadow_overlap(far.data(), 1), 0);
    EXPECT_EQ(shape3d_hires_shadow_overlap(near.data(), 0), 0);
    const std::vector<V> floor = {{-30, -60, 470}, {30, -60, 470}, {30, -60, 530}};
    for (uint32_t i = 1; i <= 40; ++i) EXPECT_EQ(shape3d_hires_shadow_polygon(floor.data(), 3, 0), i);
    EXPECT_EQ(shadow_receivers.shadow_surface_capacity, 64u);

    const std::vector<V> tri = {{0, 0, 50}, {10, 0, 50}, {0, 10, 50}};
    std::vector<uint8_t> indexes = {0, 1, 2};
    shape3d_hires_queue(3, 0, 3, indexes.data(), tri.data(), 0);
    shape3d_hires_set_shadow_surface(3, 7);
    EXPECT_EQ(hires_scene.primitives[3].receiver_surface, 7u);
    EXPECT_EQ(shadow_receivers.shadow_surfaces[6].primitive, 3);
    // Out of range: nothing is linked.
    shape3d_hires_set_shadow_surface(4, 8);
    shape3d_hires_set_shadow_surface(3, 41);
    shape3d_hires_set_shadow_surface(3, 0);
    EXPECT_EQ(hires_scene.primitives[3].receiver_surface, 7u);
    EXPECT_EQ(shadow_receivers.shadow_surfaces[7].primitive, -1);

    // A new frame, an empty scene: no receivers, the memory kept.
    shape3d_hires_shadows_begin(0, 100, 0);
    EXPECT_EQ(shadow_receivers.shadow_surface_count, 0u);
    EXPECT_EQ(shadow_receivers.shadow_surface_capacity, 64u);
    EXPECT_EQ(shape3d_hires_shadow_polygon(floor.data(), 3, 0), 0u) << "no casters";
}

// --- pictures ---------------------------------------------------------------

// Looking straight down from 200 above the ground, one world unit per pixel:
// a box caster 16 x 10 on the ground, without light slant. Full alpha 96
// inside, fading over the outer eighth (48 where |u| / half size is
// 0.9375), the corners softened.
TEST_F(ShadowDrawTest, TheSoftBoxOnTheGround)
{
    camera(PITCH_DOWN, 0, 200);
    shape3d_hires_set_shadow_light(0, 0.0);
    shape3d_hires_shadow_car(0, -200, 0, 0, 8, 5);
    draw();
    const picture want = {
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        "..........577777777775..........",
        "........28############82........",
        "........4##############4........",
        "........4##############4........",
        "........4##############4........",
        "........4##############4........",
        "........4##############4........",
        "........4##############4........",
        "........28############82........",
        "..........577777777775..........",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
    };
    EXPECT_EQ(shadow_picture(), want) << show(shadow_picture());
    EXPECT_EQ(alpha(23, 9), 48);  // u = 7.5, w = 0.5
    EXPECT_EQ(alpha(16, 9), 96);
}

// The shadow at the caster's middle by its depth above the ground: full
// down to 192, fading linearly to nothing at 256; nothing when the ground is
// more than 0.5 above the caster.
TEST_F(ShadowDrawTest, TheShadowFadesWithDepth)
{
    const struct {
        int16_t depth;
        int alpha;
    } cases[] = {{-1, 0}, {0, 96}, {100, 96}, {192, 96}, {224, 48}, {240, 24}, {255, 1}, {256, 0}, {300, 0}};
    for (const auto& c : cases) {
        camera(PITCH_DOWN, 0, 200);
        shape3d_hires_set_shadow_light(0, 0.0);
        shape3d_hires_shadow_car(0, static_cast<int16_t>(-200 + c.depth), 0, 0, 8, 5);
        draw();
        EXPECT_EQ(alpha(16, 9), c.alpha) << c.depth;
    }
}

// A surface of a shape that receives no shadows (flag 0x40) gets none, even
// where the ground behind it would; one that receives them does.
TEST_F(ShadowDrawTest, SurfacesWithoutTheReceiverFlagGetNone)
{
    const shape3d left_half = kit_shape_in_arena(flat_quad(-20, 0, -20, 20));
    const shape3d top_right = kit_shape_in_arena(flat_quad(0, 20, 0, 20));
    camera(PITCH_DOWN, 0, 200);
    shape3d_hires_set_shadow_light(0, 0.0);
    shape3d_hires_shadow_car(0, -190, 0, 0, 8, 5);
    queue(&left_half, 0, -195, 0, SHAPE_FLAG_NO_RECEIVER);
    queue(&top_right, 0, -195, 0);
    draw();
    const picture want = {
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        "................666664..........",
        "................######71........",
        "................#######3........",
        "................#######3........",
        "................#######3........",
        "................######9.........",
        "................######9.........",
        "................######9.........",
        "................#####93.........",
        "................22222...........",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
    };
    EXPECT_EQ(shadow_picture(), want) << show(shadow_picture());
}

// A car 10 above a bridge deck or a ramp 100 above the road. From above,
// its shadow lies on the deck or the ramp (the ramp rises along x: toward
// its low end the shadow is deeper below the car, so it shrinks and slides
// further along the light). From under them, looking down at the road,
// nothing: the deck or the ramp takes the shadow first, though neither is in
// view (receivers are collected for objects out of view too). The road under
// a car with nothing below it is shaded.
TEST_F(ShadowDrawTest, ACarOnADeckOrARampShadesItAndNotTheRoadBelow)
{
    const shape3d deck = kit_shape_in_arena(flat_quad(-60, 60, -60, 60));
    const shape3d slope = kit_shape_in_arena(ramp(-60, 60, -60, 60, -20, 20));
    const struct {
        const char* what;
        const shape3d* under; // the car stands on it
        int16_t camera_y;
        picture want;
    } cases[] = {
        {"deck from above", &deck, 200, {
             "................................",
             "................................",
             "...........4555555554...........",
             ".........07##########70.........",
             ".........2############2.........",
             ".........2############2.........",
             ".........2############2.........",
             ".........2############2.........",
             ".........2############2.........",
             ".........2############2.........",
             "..........07########70..........",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
         }},
        {"ramp from above", &slope, 200, {
             "................................",
             "................................",
             "...........23445566760..........",
             "..........5###########3.........",
             "..........############4.........",
             "..........############4.........",
             "..........############4.........",
             "..........############4.........",
             "..........############4.........",
             "..........9###########4.........",
             "...........6########81..........",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
         }},
        {"deck from below", &deck, 60, {
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
         }},
        {"ramp from below", &slope, 60, {
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
         }},
        {"nothing below", nullptr, 60, {
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             ".............6####6.............",
             ".............######.............",
             ".............######.............",
             ".............######.............",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
             "................................",
         }},
    };
    for (const auto& c : cases) {
        // One world unit per pixel at the road from below, 5/6 of a unit at
        // the deck from above.
        focal = c.camera_y == 60 ? 30 : 60;
        camera(PITCH_DOWN, 0, c.camera_y);
        shape3d_hires_shadow_car(0, static_cast<int16_t>(110 - c.camera_y), 0, 0, 6, 4);
        if (c.under != nullptr) queue(c.under, 0, static_cast<int16_t>(100 - c.camera_y), 0);
        draw();
        EXPECT_EQ(shadow_picture(), c.want) << c.what << show(shadow_picture());
    }
}

// A deck seen from below, the car standing on it: its underside lies in the
// deck's own shade and shows no shadow; from above the deck takes it.
TEST_F(ShadowDrawTest, ADeckSeenFromBelowShowsNoShadowOnItsUnderside)
{
    const shape3d deck = kit_shape_in_arena(flat_quad(-60, 60, -60, 60));
    for (const bool from_below : {true, false}) {
        focal = 30;
        // 60 below the deck looking up, or 60 above it looking down.
        camera(from_below ? PITCH_UP : PITCH_DOWN, 0, from_below ? 40 : 160);
        const int16_t deck_y = from_below ? 60 : -60;
        shape3d_hires_shadow_car(0, deck_y, 0, 0, 6, 4);
        queue(&deck, 0, deck_y, 0);
        draw();
        if (from_below) EXPECT_EQ(overlay_cells(), 0) << show(shadow_picture());
        else EXPECT_GT(overlay_cells(), 10) << show(shadow_picture());
    }
}

// Under a grille deck (a pattern with holes) the road's shadow is halved;
// under two grille layers more than 0.5 apart it is quartered; two layers at
// the same height count once; a plain deck under a grille stops it.
TEST_F(ShadowDrawTest, GrilleDecksWeakenTheShadow)
{
    const shape3d grille = kit_shape_in_arena(flat_quad(-60, 60, -60, 60, 0, GRILLE));
    const shape3d plain = kit_shape_in_arena(flat_quad(-60, 60, -60, 60));
    const struct {
        const char* what;
        std::vector<std::pair<const shape3d*, int16_t>> decks; // and their depths below the car
        int alpha;
    } cases[] = {
        {"no deck", {}, 96},
        {"one grille", {{&grille, 10}}, 48},
        {"two grilles 10 apart", {{&grille, 10}, {&grille, 20}}, 24},
        {"two grilles 1 apart", {{&grille, 10}, {&grille, 11}}, 24},
        {"two grilles together", {{&grille, 10}, {&grille, 10}}, 48},
        {"grille over a plain deck", {{&grille, 10}, {&plain, 20}}, 0},
    };
    // Looking down at the road from 60 under the car, one unit per pixel.
    focal = 30;
    for (const auto& c : cases) {
        camera(PITCH_DOWN, 0, 60);
        shape3d_hires_shadow_car(0, 50, 0, 0, 6, 4);
        for (const auto& [d, below] : c.decks) queue(d, 0, static_cast<int16_t>(50 - below), 0);
        draw();
        EXPECT_EQ(alpha(16, 7), c.alpha) << c.what << show(shadow_picture());
    }
    // The halved shadow whole.
    camera(PITCH_DOWN, 0, 60);
    shape3d_hires_shadow_car(0, 50, 0, 0, 6, 4);
    queue(&grille, 0, 40, 0);
    draw();
    const picture want = {
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        ".............344443.............",
        ".............444444.............",
        ".............444444.............",
        ".............444444.............",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
    };
    EXPECT_EQ(shadow_picture(), want) << show(shadow_picture());
}

// At render scale 1 no car casts a shadow: the picture has no overlay.
TEST_F(ShadowDrawTest, NoShadowAtRenderScale1)
{
    const shape3d deck = kit_shape_in_arena(flat_quad(-60, 60, -60, 60));
    for (int scale : {2, 1}) {
        hires_set_render_scale(scale);
        camera(PITCH_DOWN, 0, 200);
        shape3d_hires_shadow_car(0, -100, 0, 0, 6, 4);
        queue(&deck, 0, -100, 0);
        draw();
        EXPECT_EQ(overlay_cells() > 0, scale == 2) << scale;
        EXPECT_EQ(shape3d_hires_shadows_active(), 0) << "the render pass empties the scene";
    }
}

// The car menu's floor: the model's silhouette, projected along the light
// (angle 128, 30 degrees up) from 4 above the floor, lands shifted along the
// light by 4.9 in x and z; only points within 0.5 of the floor are shaded,
// not the step lying 1 above it (from z = 6 on, the picture's upper rows).
TEST_F(ShadowDrawTest, TheMenusShadowLiesOnTheFloorOnly)
{
    shape_spec block;
    block.vertices = {{-4, 4, -3}, {4, 4, -3}, {4, 4, 3}, {-4, 4, 3}};
    block.primitives = {{4, DOUBLE_SIDED, {GREY}, {0, 1, 2, 3}}};
    const shape3d model = kit_shape_in_arena(block);
    const shape3d step = kit_shape_in_arena(flat_quad(-20, 20, 6, 20));
    camera(PITCH_DOWN, 0, 200);
    shape3d_hires_set_shadow_light(128, 1.732051);
    shape3d_hires_shadow_car(0, -200, 0, 0, 4, 3);
    shape3d_hires_shadow_projected_model(&model, 0);
    queue(&step, 0, -199, 0);
    draw();
    const picture want = {
        "................................",
        "................................",
        "................................",
        "................................",
        ".................########.......",
        ".................########.......",
        ".................########.......",
        ".................########.......",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
        "................................",
    };
    EXPECT_EQ(shadow_picture(), want) << show(shadow_picture());
}

// The whole picture at render scale 4 with both cars' shadows, on a deck and
// on a ramp above a grille field big enough for the rasterizer to hand its
// bands to the render workers: the same cells and overlay values for every
// worker count.
TEST_F(ShadowDrawTest, TheSamePictureForEveryWorkerCount)
{
    const shape3d deck = kit_shape_in_arena(flat_quad(-150, 150, -150, 150));
    const shape3d slope = kit_shape_in_arena(ramp(-200, 200, -150, 150, -40, 60));
    const shape3d field = kit_shape_in_arena(flat_quad(-1500, 1500, -1500, 1500, 0, GRILLE));
    left = 0;
    top = 0;
    width = 320;
    height = 200;
    struct result {
        std::vector<uint8_t> cells, states;
        std::vector<uint32_t> overlay;
        int32_t overlay_cells;
    };
    auto draw_with = [&](const char* workers) {
        hires_set_enabled(0);
        hires_kit_set_workers(workers);
        hires_set_enabled(1);
        hires_set_render_scale(4);
        focal = 60;
        camera(940, 40, 300);
        shape3d_hires_shadow_car(-100, -220, 450, 100, 60, 100);
        shape3d_hires_shadow_car(250, -260, 600, 300, 60, 100);
        queue(&field, 0, -300, 1000);
        queue(&deck, -100, -230, 450);
        queue(&slope, 250, -280, 600);
        draw();
        const hires_surface* s = hires_surface_find(hires_kit_vga());
        result r{};
        r.cells.assign(s->cells, s->cells + size_t{HIRES_PAGE_CELLS} * 16);
        r.states.assign(s->state, s->state + HIRES_PAGE_CELLS);
        r.overlay_cells = s->overlay_cells;
        // The overlay values of cells with an overlay (the others are not
        // kept).
        for (uint32_t k = 0; k < HIRES_PAGE_CELLS; ++k) {
            if (s->state[k] != HIRES_CELL_OVERLAY) continue;
            const uint32_t* values = hires_overlay_cell(s, k);
            r.overlay.insert(r.overlay.end(), values, values + 16);
        }
        return r;
    };
    const result alone = draw_with(nullptr);
    EXPECT_GT(alone.overlay_cells, 200);
    for (const char* workers : {"1", "2", "4", "7", "auto"}) {
        const result r = draw_with(workers);
        EXPECT_EQ(r.cells, alone.cells) << workers;
        EXPECT_EQ(r.states, alone.states) << workers;
        EXPECT_EQ(r.overlay_cells, alone.overlay_cells) << workers;
        EXPECT_EQ(r.overlay, alone.overlay) << workers;
    }
}

} // namespace
