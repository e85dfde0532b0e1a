// SPDX-License-Identifier: GPL-2.0-or-later
// The high-resolution path of the 3D transformation, through a spy of the
// high-resolution scene's entries: vertices in camera space in double
// precision (half scale included), the pre-test of larger shapes, which
// primitives reach the scene (near vertices, clip outcodes, the visibility of
// polygons, the bounds of spheres and wheels, attached primitives), the scene
// list's entries (paint, ghost bit), the object's rectangle and the results;
// the polygons offered as shadow receivers while cars cast shadows, and their
// link to the kept primitives; the classic queue stays empty.
#include "render/shape3d_transform_hires.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/render3d_kit.h"
#include "platform/platform_hooks.h"
#include "render/ampliview_scene.h"
#include "render/material_lists.h"
#include "render/shape3d_transform.h"

inline bool operator==(const shape3d_hires_vertex& a, const shape3d_hires_vertex& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline void PrintTo(const shape3d_hires_vertex& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }

namespace {

struct queued {
    uint32_t index;
    uint16_t kind, count, flags;
    shape3d_hires_vertex first;
};

std::vector<queued> queued_calls;
std::vector<std::vector<uint32_t>> shape_calls; // begin_shape (first, kind), then the receiver
std::vector<uint32_t> visible_calls;            // index * 2 + cull
std::vector<uint32_t> bounds_calls;
int visible_result = 1;
bool bounds_on_screen = true;

class TransformHiresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        render3d_kit_fresh();
        kit_straight_camera();
        queued_calls.clear();
        shape_calls.clear();
        visible_calls.clear();
        bounds_calls.clear();
        visible_result = 1;
        bounds_on_screen = true;
        render_hooks.hires_enabled = [] { return 1; };
        render_hooks.shape3d_hires_begin_shape = [](uint32_t first, uint32_t kind) {
            shape_calls.push_back({first, kind});
        };
        render_hooks.shape3d_hires_set_shadow_receiver = [](uint32_t r) { shape_calls.back().push_back(r); };
        render_hooks.shape3d_hires_queue = [](uint32_t index, uint16_t kind, uint16_t count, const uint8_t* indexes,
                                              const shape3d_hires_vertex* v, uint16_t flags) {
            queued_calls.push_back({index, kind, count, flags, v[indexes[0]]});
        };
        // Right of the window beyond x = 1000, left of it below -1000.
        render_hooks.shape3d_hires_clip_flags = [](double x, double, double) -> uint16_t {
            return static_cast<uint16_t>((x > 1000 ? 8 : 0) | (x < -1000 ? 4 : 0));
        };
        render_hooks.shape3d_hires_polygon_visible = [](uint32_t index, int cull) {
            visible_calls.push_back(index * 2 + static_cast<uint32_t>(cull));
            return visible_result;
        };
        render_hooks.shape3d_hires_update_bounds = [](uint32_t index, uint16_t, rect* r) {
            bounds_calls.push_back(index);
            if (!bounds_on_screen) return;
            r->left = std::min<int16_t>(r->left, 10);
            r->right = std::max<int16_t>(r->right, 20);
            r->top = std::min<int16_t>(r->top, 30);
            r->bottom = std::max<int16_t>(r->bottom, 40);
        };
    }
    static int16_t queue(const shape3d& s, int16_t x, int16_t y, int16_t z, uint8_t flags = 0, rect* bounds = nullptr)
    {
        transformed_shape t = kit_object(&s, x, y, z, flags);
        t.bounds = bounds;
        return shape3d_transform_and_queue(&t);
    }
};

shape_primitive_spec primitive(uint8_t type, std::vector<uint8_t> indexes, uint8_t paint = 7, uint8_t flags = 0)
{
    return shape_primitive_spec{type, flags, {paint}, indexes};
}

// A triangle facing the camera (clockwise on the screen, y up in camera space).
shape_spec triangle_shape(uint8_t flags = 0)
{
    shape_spec s;
    s.vertices = {{0, 0, 0}, {0, 10, 0}, {10, 0, 0}};
    s.primitives = {primitive(3, {0, 1, 2}, 7, flags)};
    return s;
}

TEST_F(TransformHiresTest, VerticesInCameraSpace)
{
    shape_spec s;
    s.vertices = {{11, 21, 31}};
    s.primitives = {primitive(1, {0})};
    const shape3d shape = kit_shape_in_arena(s);
    EXPECT_EQ(queue(shape, 0, 0, 100), 0);
    ASSERT_EQ(queued_calls.size(), 1u);
    EXPECT_EQ(queued_calls[0].first, (shape3d_hires_vertex{11, 21, 131}));
    EXPECT_EQ(queued_calls[0].kind, 5);
    // Half scale halves the shape's vertices (in double, not shifted), not
    // its position.
    const rect view = {0, 319, 0, 199};
    select_cliprect_rotate(0, 0, 0, &view, 1);
    EXPECT_EQ(queue(shape, 0, 0, 100), 0);
    EXPECT_EQ(queued_calls[1].first, (shape3d_hires_vertex{5.5, 10.5, 115.5}));
    // Nothing of it went to the classic queue; the camera selection emptied
    // the scene list.
    EXPECT_EQ(polyinfonumpolys, 0);
    EXPECT_EQ(ampliview_scene_count, 1u);
    // A row vector times a Q14 matrix, kept in double.
    const double quarter[3][3] = {{0, 0, -16384}, {0, 16384, 0}, {16384, 0, 0}};
    EXPECT_EQ(shape3d_hires_rotate({1.5, 2, 3}, quarter), (shape3d_hires_vertex{3, 2, -1.5}));
}

TEST_F(TransformHiresTest, PreTestOfLargerShapes)
{
    // Nine vertices: the first eight are tested.
    auto shape_at = [](int16_t near_z) {
        shape_spec s;
        for (int i = 0; i < 9; ++i) s.vertices.push_back({static_cast<int16_t>(i), 0, static_cast<int16_t>(i < 4 ? near_z : 100)});
        s.primitives = {primitive(1, {8})};
        return s;
    };
    const shape3d mixed = kit_shape_in_arena(shape_at(-50));
    EXPECT_EQ(queue(mixed, 0, 0, 0), 0);
    // All eight in front and right of the window: nothing, not even the shape's start.
    const shape3d right = kit_shape_in_arena(shape_at(100));
    EXPECT_EQ(queue(right, 2000, 0, 0), -1);
    // All eight behind the near plane.
    EXPECT_EQ(queue(right, 0, 0, -200), -1);
    // Some behind, some in front outside: goes on (the primitive decides).
    EXPECT_EQ(queue(mixed, 2000, 0, 0), -1);
    EXPECT_EQ(shape_calls.size(), 2u);
    // A shape of 256 vertices is not processed.
    shape3d big = right;
    big.vertex_count = 256;
    EXPECT_EQ(queue(big, 0, 0, 0), 1);
}

TEST_F(TransformHiresTest, ShapeKindsAndReceivers)
{
    const shape3d s = kit_shape_in_arena(triangle_shape());
    const struct {
        uint8_t flags;
        std::vector<uint32_t> call;
    } cases[] = {{0, {0, 1, 1}}, {SHAPE_FLAG_NO_DEPTH, {1, 2, 1}}, {SHAPE_FLAG_GHOST, {2, 1, 0}},
                 {SHAPE_FLAG_NO_RECEIVER, {3, 1, 0}}};
    for (const auto& c : cases) {
        queue(s, 0, 0, 100, c.flags);
        EXPECT_EQ(shape_calls.back(), c.call) << int{c.flags};
    }
    ASSERT_EQ(ampliview_scene_count, 4u);
    EXPECT_EQ(ampliview_scene[0].kind, 0);
    EXPECT_EQ(ampliview_scene[2].kind, 0x80); // the ghost
}

TEST_F(TransformHiresTest, WhichPrimitivesReachTheScene)
{
    const struct {
        const char* what;
        shape_spec shape;
        size_t queued, entries;
    } cases[] = {
        {"a point in front", {{{0, 0, 0}}, 1, {primitive(1, {0})}}, 1, 1},
        {"a point behind", {{{0, 0, -200}}, 1, {primitive(1, {0})}}, 0, 0},
        {"a line half behind", {{{0, 0, 0}, {0, 0, -200}}, 1, {primitive(2, {0, 1})}}, 1, 1},
        {"a line behind", {{{0, 0, -150}, {0, 0, -200}}, 1, {primitive(2, {0, 1})}}, 0, 0},
        {"a line right of the window", {{{1500, 0, 0}, {1600, 0, 0}}, 1, {primitive(2, {0, 1})}}, 0, 0},
        {"a sphere half behind", {{{0, 0, 0}, {0, 0, -200}}, 1, {primitive(11, {0, 1})}}, 0, 0},
        {"a sphere right of the window", {{{1500, 0, 0}, {1600, 0, 0}}, 1, {primitive(11, {0, 1})}}, 1, 1},
        {"a polygon right of the window", {{{1500, 0, 0}, {1500, 10, 0}, {1510, 0, 0}}, 1, {primitive(3, {0, 1, 2})}},
         0, 0},
        {"a polygon half behind, outside", {{{1500, 0, 0}, {1500, 10, -300}, {1510, 0, 0}}, 1, {primitive(3, {0, 1, 2})}},
         1, 1},
        {"a polygon behind", {{{0, 0, -200}, {0, 10, -200}, {10, 0, -200}}, 1, {primitive(3, {0, 1, 2})}}, 0, 0},
        {"kind 4", {{{0, 0, 0}, {0, 10, 0}, {10, 0, 0}}, 1, {primitive(13, {0, 1, 2})}}, 0, 0},
        {"hidden by its masks",
         {{{0, 0, 0}}, 1, {shape_primitive_spec{1, 0, {7}, {0}, 0, 0}}}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kit_straight_camera();
        queued_calls.clear();
        const shape3d s = kit_shape_in_arena(c.shape);
        const int16_t result = queue(s, 0, 0, 100);
        EXPECT_EQ(queued_calls.size(), c.queued);
        EXPECT_EQ(ampliview_scene_count, c.entries);
        EXPECT_EQ(result, c.entries != 0 ? 0 : -1);
    }
}

TEST_F(TransformHiresTest, DroppedPrimitivesLeaveTheirIndexToTheNext)
{
    shape_spec s = triangle_shape();
    s.primitives.push_back(primitive(1, {0}, 9));
    const shape3d shape = kit_shape_in_arena(s);
    // The polygon does not pass its visibility: the point takes index 0.
    visible_result = 0;
    EXPECT_EQ(queue(shape, 0, 0, 100), 0);
    ASSERT_EQ(queued_calls.size(), 2u);
    EXPECT_EQ(queued_calls[0].index, 0u);
    EXPECT_EQ(queued_calls[1].index, 0u);
    EXPECT_EQ(visible_calls, std::vector<uint32_t>{1}); // index 0, culled
    ASSERT_EQ(ampliview_scene_count, 1u);
    EXPECT_EQ(ampliview_scene[0].paint, 9);
    EXPECT_EQ(ampliview_scene[0].kind, 5);
    // A double-sided polygon is not culled.
    kit_straight_camera();
    visible_calls.clear();
    const shape3d both = kit_shape_in_arena(triangle_shape(PRIMITIVE_DOUBLE_SIDED));
    queue(both, 0, 0, 100);
    EXPECT_EQ(visible_calls, std::vector<uint32_t>{0});
    // Spheres and wheels whose bounds stay off the screen are dropped.
    kit_straight_camera();
    bounds_on_screen = false;
    shape_spec ball;
    ball.vertices = {{0, 0, 0}, {0, 10, 0}};
    ball.primitives = {primitive(11, {0, 1})};
    const shape3d b = kit_shape_in_arena(ball);
    EXPECT_EQ(queue(b, 0, 0, 100), -1);
    EXPECT_EQ(bounds_calls.size(), 1u);
}

TEST_F(TransformHiresTest, AttachedPrimitivesFollowTheirLeader)
{
    shape_spec s;
    s.vertices = {{0, 0, 0}, {0, 0, -500}};
    s.primitives = {primitive(1, {1}, 1),                      // behind: not kept
                    primitive(1, {0}, 2, PRIMITIVE_ATTACHED),  // skipped with it
                    primitive(1, {0}, 3),                      // kept
                    primitive(1, {1}, 4, PRIMITIVE_ATTACHED),  // not kept; the next still follows 3
                    primitive(1, {0}, 5, PRIMITIVE_ATTACHED)};
    const shape3d shape = kit_shape_in_arena(s);
    EXPECT_EQ(queue(shape, 0, 0, 100), 0);
    ASSERT_EQ(ampliview_scene_count, 2u);
    EXPECT_EQ(ampliview_scene[0].paint, 3);
    EXPECT_EQ(ampliview_scene[1].paint, 5);
    EXPECT_EQ(queued_calls[1].flags, PRIMITIVE_ATTACHED);
}

TEST_F(TransformHiresTest, PaintsRectanglesAndTheBackLights)
{
    const shape3d s = kit_shape_in_arena(triangle_shape(0));
    shape_spec lights = triangle_shape();
    lights.primitives[0].paints = {BACKLIGHT_PAINT};
    const shape3d l = kit_shape_in_arena(lights);
    backlights_paint_override = 47;
    queue(l, 0, 0, 100);
    EXPECT_EQ(ampliview_scene[0].paint, 47);
    rect r = empty_rect;
    queue(s, 0, 0, 100, SHAPE_FLAG_GROW_RECT, &r);
    EXPECT_EQ((std::vector<int>{r.left, r.right, r.top, r.bottom}), (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(bounds_calls, std::vector<uint32_t>{1});
    // Without the flag the rectangle is left alone.
    rect untouched = empty_rect;
    queue(s, 0, 0, 100, 0, &untouched);
    EXPECT_EQ(untouched.left, empty_rect.left);
}

// --- shadow receivers ---------------------------------------------------------

struct offered {
    uint32_t count;
    int grille;
    shape3d_hires_vertex first;
};
std::vector<uint32_t> overlap_calls; // their vertex counts
std::vector<offered> offered_polygons;
std::vector<std::pair<uint32_t, uint32_t>> surface_links; // scene index, receiver
int shadows_active_result;
int overlap_result;
int render_width_result;

class ShadowReceiverCollectionTest : public TransformHiresTest {
protected:
    void SetUp() override
    {
        TransformHiresTest::SetUp();
        overlap_calls.clear();
        offered_polygons.clear();
        surface_links.clear();
        shadows_active_result = 1;
        overlap_result = 1;
        render_width_result = 1280;
        render_hooks.shape3d_hires_shadows_active = [] { return shadows_active_result; };
        render_hooks.shape3d_hires_shadow_overlap = [](const shape3d_hires_vertex*, uint32_t count) {
            overlap_calls.push_back(count);
            return overlap_result;
        };
        render_hooks.shape3d_hires_shadow_polygon = [](const shape3d_hires_vertex* v, uint32_t count, int grille) {
            offered_polygons.push_back({count, grille, v[0]});
            return static_cast<uint32_t>(100 + offered_polygons.size());
        };
        render_hooks.shape3d_hires_set_shadow_surface = [](uint32_t primitive, uint32_t surface) {
            surface_links.emplace_back(primitive, surface);
        };
        platform_hooks.hires_render_width = [] { return render_width_result; };
    }
    void TearDown() override { platform_hooks_reset(); }
};

// Polygons that are not attached and are drawn solid, in two colours or with
// holes (the grilles) are offered, each with its camera-space vertices; a
// pattern of fill kind 1 without bits and fill kinds above 2 are not, nor are
// lines. The kept primitives are linked to their receivers by their place in
// the stream.
TEST_F(ShadowReceiverCollectionTest, PolygonsAreOfferedAsReceivers)
{
    // Fill kinds read from the colour list: paint p has fill kind p (and the
    // pattern of paint p, all bits set).
    material_patlist_ptr_cpy = MATERIAL_COLOR_LIST;
    shape_spec s;
    s.vertices = {{0, 0, 0}, {0, 10, 0}, {10, 0, 0}, {10, 10, 0}};
    s.primitives = {primitive(3, {0, 1, 2}, 0),                      // solid: receiver 101
                    primitive(3, {1, 3, 2}, 0, PRIMITIVE_ATTACHED),  // attached: none
                    primitive(2, {0, 3}, 0),                         // a line: none
                    primitive(3, {0, 1, 2}, 1),                      // with holes: grille receiver 102
                    primitive(4, {0, 1, 3, 2}, 2),                   // two colours: receiver 103
                    primitive(3, {0, 1, 2}, 3)};                     // fill kind 3: none
    const shape3d shape = kit_shape_in_arena(s);
    EXPECT_EQ(queue(shape, 0, 0, 100), 0);
    EXPECT_EQ(overlap_calls, std::vector<uint32_t>{4});
    ASSERT_EQ(offered_polygons.size(), 3u);
    EXPECT_EQ(offered_polygons[0].count, 3u);
    EXPECT_EQ(offered_polygons[0].grille, 0);
    EXPECT_EQ(offered_polygons[0].first, (shape3d_hires_vertex{0, 0, 100}));
    EXPECT_EQ(offered_polygons[1].grille, 1);
    EXPECT_EQ(offered_polygons[2].count, 4u);
    EXPECT_EQ(offered_polygons[2].grille, 0);
    // Kept: stream positions 0, 1, 2, 3, 4, 5 at scene indexes 0..5; those
    // at 0, 3 and 4 have receivers.
    EXPECT_EQ(surface_links, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 101}, {3, 102}, {4, 103}}));

    // A fill kind 1 whose pattern has no bits is not offered.
    material_lists_reset();
    shape_spec empty_pattern = triangle_shape();
    empty_pattern.primitives[0].paints = {118};
    const shape3d e = kit_shape_in_arena(empty_pattern);
    queue(e, 0, 0, 100);
    EXPECT_EQ(offered_polygons.size(), 3u);
}

// Nothing is offered when no car casts a shadow, at render scale 1, for
// ghosts, objects that write no depth or receive no shadows, or when the box
// of the object's first 8 vertices cannot hold a shadow. An object out of
// view is still looked at (its receivers can stop a shadow in view).
TEST_F(ShadowReceiverCollectionTest, WhenPolygonsAreOffered)
{
    const shape3d s = kit_shape_in_arena(triangle_shape());
    shape_spec large;
    for (int i = 0; i < 10; ++i) large.vertices.push_back({static_cast<int16_t>(i), 0, static_cast<int16_t>(i)});
    large.primitives = {primitive(3, {0, 8, 9})};
    const shape3d l = kit_shape_in_arena(large);
    const struct {
        const char* what;
        const shape3d* shape;
        int16_t x;
        uint8_t flags;
        int active, width, overlap;
        std::vector<uint32_t> overlaps;
        size_t offered;
        int16_t result;
    } cases[] = {
        {"offered", &s, 0, 0, 1, 1280, 1, {3}, 1, 0},
        {"scale 2", &s, 0, 0, 1, 640, 1, {3}, 1, 0},
        {"no caster", &s, 0, 0, 0, 1280, 1, {}, 0, 0},
        {"scale 1", &s, 0, 0, 1, 320, 1, {}, 0, 0},
        {"ghost", &s, 0, SHAPE_FLAG_GHOST, 1, 1280, 1, {}, 0, 0},
        {"no depth", &s, 0, SHAPE_FLAG_NO_DEPTH, 1, 1280, 1, {}, 0, 0},
        {"no receiver", &s, 0, SHAPE_FLAG_NO_RECEIVER, 1, 1280, 1, {}, 0, 0},
        {"no overlap", &s, 0, 0, 1, 1280, 0, {3}, 0, 0},
        {"first 8 of 10 vertices", &l, 0, 0, 1, 1280, 1, {8}, 1, 0},
        {"out of view", &l, 3000, 0, 1, 1280, 1, {8}, 1, -1},
    };
    for (const auto& c : cases) {
        overlap_calls.clear();
        offered_polygons.clear();
        shadows_active_result = c.active;
        render_width_result = c.width;
        overlap_result = c.overlap;
        EXPECT_EQ(queue(*c.shape, c.x, 0, 100, c.flags), c.result) << c.what;
        EXPECT_EQ(overlap_calls, c.overlaps) << c.what;
        EXPECT_EQ(offered_polygons.size(), c.offered) << c.what;
    }
}

} // namespace
