// SPDX-License-Identifier: GPL-2.0-or-later
// The high-resolution scene: projection and the near plane, line, sphere and
// wheel projections with their widths and circle segments, outline widening
// of thin decals, depth families, clip outcodes, the visibility of projected
// polygons, screen bounds, the ground plane, and the primitives drawn as
// commands (points, lines with their width limits, two-colour patterns,
// ghosts, spheres and wheels); single primitives sharing the depth buffer.
#include "hires/shape3d_hires.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "hires/hires_depth.h"
#include "hires/scene_start.h"
#include "kit/hires_kit.h"
#include "render/shape3d_camera.h"
#include "runtime/projection_state.h"

namespace {

using V = shape3d_hires_vertex;

class SceneTest : public HiresTest {
protected:
    void SetUp() override
    {
        HiresTest::SetUp();
        projection_center_x = 160;
        projection_center_y = 100;
        projection_focal_length_x = 100;
        projection_focal_length_y = 100;
        select_rect_rc = {0, 319, 0, 199};
        shape3d_hires_reset();
    }
    // Queues the vertices in order as primitive `index`.
    static const scene_primitive& queue(uint32_t index, uint16_t type, const std::vector<V>& v, uint16_t flags = 0)
    {
        std::vector<uint8_t> indexes;
        for (size_t i = 0; i < v.size(); ++i) indexes.push_back(static_cast<uint8_t>(i));
        shape3d_hires_queue(index, type, static_cast<uint16_t>(v.size()), indexes.data(), v.data(), flags);
        return hires_scene.primitives[index];
    }
    static void open(int scale)
    {
        hires_set_render_scale(scale);
        ASSERT_EQ(hires_begin(&screen_sprite), 1);
    }
    static std::string row(int32_t y, int32_t x0, int32_t x1) { return hires_kit_row(hires.active, x0, x1, y); }
    // Rows of column x that hold colour c.
    static int rows_of(int32_t x, uint8_t c)
    {
        int n = 0;
        for (int32_t y = 0; y < hires.render_height; ++y) n += hires_kit_sub_pixel(hires.active, x, y) == c ? 1 : 0;
        return n;
    }
};

TEST_F(SceneTest, Projection)
{
    const struct {
        int scale;
        V v;
        scene_vertex want;
    } cases[] = {
        {1, {0, 0, 50}, {160, 100, 0.02}},
        {4, {0, 0, 50}, {640, 400, 0.02}},
        {4, {50, 0, 50}, {1040, 400, 0.02}},     // x = z: S cx + S fx
        {2, {0, 25, 50}, {320, 100, 0.02}},      // y up, screen y down
        {1, {10, 10, 0}, {1160, -900, 1.0}},     // z 0 or below counts as 1
        {1, {10, 10, -5}, {1160, -900, 1.0}},
    };
    for (const auto& c : cases) {
        hires_set_render_scale(c.scale);
        scene_vertex p;
        shape3d_hires_project(&c.v, &p);
        EXPECT_DOUBLE_EQ(p.x, c.want.x) << c.scale << " " << c.v.x << " " << c.v.z;
        EXPECT_DOUBLE_EQ(p.y, c.want.y);
        EXPECT_DOUBLE_EQ(p.invz, c.want.invz);
    }
}

TEST_F(SceneTest, PolygonsAgainstTheNearPlane)
{
    hires_set_render_scale(1);
    // All behind: nothing.
    EXPECT_EQ(queue(0, SCENE_POLYGON, {{0, 0, 5}, {10, 0, 11}, {0, 10, 11.9}}).vertex_count, 0u);
    // A quad with one vertex behind: that vertex becomes two near-plane points.
    const scene_primitive& quad = queue(1, SCENE_POLYGON, {{0, 0, 24}, {12, 0, 6}, {12, 12, 24}, {0, 12, 24}});
    ASSERT_EQ(quad.vertex_count, 5u);
    // From (0, 0, 24) to (12, 0, 6): z = 12 at two thirds of the way.
    EXPECT_DOUBLE_EQ(quad.vertices[1].x, 160 + 100 * 8.0 / 12);
    EXPECT_DOUBLE_EQ(quad.vertices[1].invz, 1.0 / 12);
    EXPECT_DOUBLE_EQ(quad.vertices[2].invz, 1.0 / 12);
    EXPECT_DOUBLE_EQ(quad.vertices[3].invz, 1.0 / 24);
    // A triangle with one vertex behind gains one.
    EXPECT_EQ(queue(2, SCENE_POLYGON, {{0, 0, 20}, {10, 0, 1}, {0, 10, 20}}).vertex_count, 4u);
    // z = 12 is in front.
    EXPECT_EQ(queue(3, SCENE_POLYGON, {{0, 0, 12}, {10, 0, 12}, {0, 10, 12}}).vertex_count, 3u);
    // Counts outside 1..10, or the mode off: nothing projected.
    std::vector<V> eleven(11, V{0, 0, 20});
    EXPECT_EQ(queue(4, SCENE_POLYGON, eleven).vertex_count, 0u);
    EXPECT_EQ(hires_scene.primitive_count, 5u);
    hires_set_enabled(0);
    EXPECT_EQ(queue(5, SCENE_POLYGON, {{0, 0, 20}, {10, 0, 20}, {0, 10, 20}}).vertex_count, 0u);
    // The classic path hands no vertices.
    hires_set_enabled(1);
    const uint8_t indexes[3] = {0, 1, 2};
    shape3d_hires_queue(6, SCENE_POLYGON, 3, indexes, nullptr, 0);
    EXPECT_EQ(hires_scene.primitives[6].vertex_count, 0u);
    EXPECT_EQ(hires_scene.primitive_count, 7u);
}

TEST_F(SceneTest, LinesSpheresAndWheels)
{
    hires_set_render_scale(4);
    shape3d_hires_set_model_scale(0.5);
    // A line with an end behind the near plane ends on it; its width is
    // 1.5 x model scale x fx x S at z = 1.
    const scene_primitive& line = queue(0, SCENE_LINE, {{0, 0, 36}, {24, 0, 0}});
    ASSERT_EQ(line.vertex_count, 2u);
    EXPECT_DOUBLE_EQ(line.vertices[1].invz, 1.0 / 12);
    EXPECT_DOUBLE_EQ(line.vertices[1].x, 640 + 400 * 16.0 / 12);
    EXPECT_DOUBLE_EQ(line.width, 300.0);
    // Mend: both ends behind, or a sphere centred behind it: not drawn.
    EXPECT_EQ(queue(1, SCENE_LINE, {{0, 0, 5}, {24, 0, 10}}).vertex_count, 0u);
    EXPECT_EQ(queue(2, SCENE_SPHERE, {{0, 0, 10}, {0, 3, 40}}).vertex_count, 0u);
    // A sphere's width: fx x |P1 - P0| x S / z0.
    const scene_primitive& sphere = queue(3, SCENE_SPHERE, {{0, 0, 100}, {0, 3, 104}});
    EXPECT_DOUBLE_EQ(sphere.width, 100 * 5.0 * 4 / 100);
    EXPECT_EQ(sphere.circle_segments, 32u); // q = 20^2 x 0.4150390625 = 166
    // The wheel's rim that faces the camera.
    hires_set_render_scale(1);
    const std::vector<V> wheel = {{0, 0, 100}, {10, 0, 100}, {0, -10, 100}, {0, 0, 110}, {10, 0, 110}, {0, 10, 110}};
    const scene_primitive& facing = queue(4, SCENE_WHEEL, wheel);
    EXPECT_EQ(facing.wheel_face, 0u);
    EXPECT_EQ(facing.vertex_count, 4u);
    EXPECT_DOUBLE_EQ(facing.vertices[3].invz, 1.0 / 110);
    std::vector<V> turned = wheel;
    turned[2].y = 10;
    EXPECT_EQ(queue(5, SCENE_WHEEL, turned).wheel_face, 3u);
    EXPECT_DOUBLE_EQ(hires_scene.primitives[5].vertices[0].invz, 1.0 / 110);
    EXPECT_DOUBLE_EQ(hires_scene.primitives[5].vertices[3].invz, 1.0 / 100);
    EXPECT_EQ(shape3d_hires_wheel_face(5), 3u);
    EXPECT_EQ(shape3d_hires_wheel_face(1u << 30), 0u);
}

// The circle's segments from the ellipse's size q in screen space: here q =
// |P1 - P0|^2 + |P2 - P0|^2 of a wheel facing the camera.
TEST_F(SceneTest, CircleSegmentsBySize)
{
    hires_set_render_scale(1);
    const struct {
        double a, b, c, d; // P1 - P0 = (a, b), P2 - P0 = (c, d) on the screen
        uint32_t segments;
    } cases[] = {{2, 0, 0, 2, 8},    {2, 2, 0, 1, 8},     {2, 2, 0, 1.005, 16}, {8, 4, 0, 8, 16},
                 {8, 4, 0, 8.01, 32}, {32, 16, 0, 32, 32}, {32, 16, 0, 32.01, 64}};
    for (const auto& c : cases) {
        // At z = 100 a camera unit is a pixel (x = 160 + camera x, y = 100 - camera y).
        const scene_primitive& w = queue(0, SCENE_WHEEL, {{0, 0, 100}, {c.a, -c.b, 100}, {c.c, -c.d, 100},
                                                          {0, 0, 110}, {c.a, -c.b, 110}, {c.c, -c.d, 110}});
        EXPECT_EQ(w.wheel_face, 0u);
        EXPECT_EQ(w.circle_segments, c.segments) << c.a * c.a + c.b * c.b + c.c * c.c + c.d * c.d;
    }
    // Objects that write no depth keep 64.
    shape3d_hires_begin_shape(1, 2);
    EXPECT_EQ(queue(1, SCENE_WHEEL, {{0, 0, 100}, {2, 0, 100}, {0, -2, 100}, {0, 0, 110}, {2, 0, 110}, {0, -2, 110}})
                  .circle_segments,
              64u);
}

TEST_F(SceneTest, DepthFamilies)
{
    hires_set_render_scale(1);
    const std::vector<V> triangle = {{0, 0, 50}, {10, 0, 50}, {0, -10, 50}};
    EXPECT_EQ(queue(3, SCENE_POLYGON, triangle).family, 4u);
    EXPECT_EQ(queue(4, SCENE_POLYGON, triangle, 2).family, 4u); // shared: the one before
    EXPECT_EQ(queue(5, SCENE_POLYGON, triangle, 2).family, 4u);
    EXPECT_EQ(queue(6, SCENE_POLYGON, triangle).family, 7u);
    EXPECT_EQ(hires_scene.primitives[5].shared, 1u);
    // A new shape starts its own family.
    shape3d_hires_begin_shape(8, 1);
    EXPECT_EQ(queue(8, SCENE_POLYGON, triangle, 2).family, 9u);
    EXPECT_EQ(hires_scene.primitives[8].shape, 8u);
    EXPECT_EQ(hires_scene.shapes[8].kind, 1u);
    shape3d_hires_set_shadow_receiver(0);
    EXPECT_EQ(hires_scene.shapes[8].shadow_receiver, 0u);
    // A reset empties the scene.
    shape3d_hires_reset();
    EXPECT_EQ(hires_scene.primitive_count, 0u);
    EXPECT_EQ(hires_scene.primitives[6].vertex_count, 0u);
    EXPECT_EQ(hires_scene.current_family, 1u);
    EXPECT_EQ(hires_scene.shapes[0].kind, 1u);
}

// What the shadows ask of the scene: the primitive of a depth family receives
// shadows when the scene holds it and its shape has the receiver flag.
TEST_F(SceneTest, WhichDepthFamiliesReceiveShadows)
{
    hires_set_render_scale(1);
    const std::vector<V> triangle = {{0, 0, 50}, {10, 0, 50}, {0, -10, 50}};
    queue(2, SCENE_POLYGON, triangle); // shape 0, a receiver
    shape3d_hires_begin_shape(5, 1);
    shape3d_hires_set_shadow_receiver(0);
    queue(5, SCENE_POLYGON, triangle);
    ASSERT_EQ(shape3d_hires_link_receiver(2, 9), 1);
    EXPECT_EQ(shape3d_hires_link_receiver(6, 9), 0) << "not queued";
    const struct {
        uint32_t family;
        int receives;
        uint32_t surface;
    } cases[] = {
        {3, 1, 9},                                   // primitive 2 and its receiver polygon
        {6, 0, 77},                                  // its shape has no receiver flag
        {7, 0, 77},                                  // beyond the queued primitives
        {hires_scene.primitive_capacity + 1, 0, 77}, // beyond the arrays
        {0, 0, 77},                                  // an empty pixel
    };
    for (const auto& c : cases) {
        uint32_t surface = 77;
        EXPECT_EQ(shape3d_hires_family_receives_shadow(c.family, &surface), c.receives) << c.family;
        EXPECT_EQ(surface, c.surface) << c.family;
    }
}

// A shared polygon thinner than a pixel gets an outline: the soft limit of
// its line width, less its own width, halved.
TEST_F(SceneTest, ThinDecalsGetAnOutline)
{
    hires_set_render_scale(4);
    // At z = 100 one camera unit is 4 pixels: a sliver 1 pixel wide, 80 long.
    const std::vector<V> sliver = {{0, 0, 100}, {20, 0, 100}, {20, -0.25, 100}, {0, -0.25, 100}};
    EXPECT_DOUBLE_EQ(queue(0, SCENE_POLYGON, sliver, 2).width, 1.5);
    EXPECT_DOUBLE_EQ(queue(1, SCENE_POLYGON, sliver).width, 0.0); // not shared
    const std::vector<V> strip = {{0, 0, 100}, {20, 0, 100}, {20, -1.25, 100}, {0, -1.25, 100}};
    EXPECT_DOUBLE_EQ(queue(2, SCENE_POLYGON, strip, 2).width, 0.0); // 5 pixels wide
    // Far away the soft limit is lower: 1.5 x fx x S / z = 0.6 at z = 1000.
    const std::vector<V> far = {{0, 0, 1000}, {200, 0, 1000}, {200, -2.5, 1000}, {0, -2.5, 1000}};
    EXPECT_DOUBLE_EQ(queue(3, SCENE_POLYGON, far, 2).width, 0.0); // t = 0.75 less its own 1 pixel
    const std::vector<V> finer = {{0, 0, 1000}, {200, 0, 1000}, {200, -0.625, 1000}, {0, -0.625, 1000}};
    EXPECT_DOUBLE_EQ(queue(4, SCENE_POLYGON, finer, 2).width, (0.75 - 0.25) / 2);
}

TEST_F(SceneTest, ClipOutcodes)
{
    hires_set_render_scale(1);
    // v = 0.5 / S + 0.5 = 1: right of x = (319 + 1 + 1 - 160) z / fx, and so on.
    const struct {
        V v;
        uint16_t code;
    } cases[] = {
        {{161, 0, 100}, 0},         {{161.0001, 0, 100}, 8}, {{-161, 0, 100}, 0},
        {{-161.0001, 0, 100}, 4},   {{0, 101, 100}, 0},      {{0, 101.0001, 100}, 1},
        {{0, -101, 100}, 0},        {{0, -101.0001, 100}, 2}, {{1000, 1000, 100}, 9},
        {{1.62, 0, 0}, 8},          {{1.62, 0, -3}, 8}, // z at or below 0 counts as 1
    };
    for (const auto& c : cases)
        EXPECT_EQ(shape3d_hires_clip_flags(c.v.x, c.v.y, c.v.z), c.code) << c.v.x << " " << c.v.y << " " << c.v.z;
    // At S = 4 the margin shrinks to 5/8 of a pixel.
    hires_set_render_scale(4);
    EXPECT_EQ(shape3d_hires_clip_flags(160.625, 0, 100), 0);
    EXPECT_EQ(shape3d_hires_clip_flags(160.626, 0, 100), 8);
}

TEST_F(SceneTest, VisibilityOfProjectedPolygons)
{
    hires_set_render_scale(1);
    // Clockwise on the screen (y down): a positive area.
    queue(0, SCENE_POLYGON, {{0, 0, 100}, {10, 0, 100}, {0, -10, 100}});
    EXPECT_EQ(shape3d_hires_polygon_visible(0, 1), 1);
    queue(1, SCENE_POLYGON, {{0, 0, 100}, {0, -10, 100}, {10, 0, 100}});
    EXPECT_EQ(shape3d_hires_polygon_visible(1, 1), 0);
    EXPECT_EQ(shape3d_hires_polygon_visible(1, 0), 1);
    // Wholly right of the window (x >= 320), unless widened back into it.
    queue(2, SCENE_POLYGON, {{170, 0, 100}, {180, 0, 100}, {170, -10, 100}});
    EXPECT_EQ(shape3d_hires_polygon_visible(2, 0), 0);
    queue(3, SCENE_POLYGON, {{170, 0, 100}, {180, 0, 100}, {170, -0.1, 100}}, 2);
    EXPECT_GT(hires_scene.primitives[3].width, 0.0);
    EXPECT_EQ(shape3d_hires_polygon_visible(3, 0), 0);
    queue(4, SCENE_POLYGON, {{159.5, 0, 100}, {180, 0, 100}, {159.5, -10, 100}});
    EXPECT_EQ(shape3d_hires_polygon_visible(4, 0), 1);
    // Fewer than 3 vertices, or beyond the arrays.
    EXPECT_EQ(queue(5, SCENE_POLYGON, {{0, 0, 100}, {10, 0, 100}}).vertex_count, 2u);
    EXPECT_EQ(shape3d_hires_polygon_visible(5, 0), 0);
    EXPECT_EQ(shape3d_hires_polygon_visible(hires_scene.primitive_capacity, 0), 0);
}

TEST_F(SceneTest, ScreenBounds)
{
    hires_set_render_scale(4);
    const auto bounds = [](uint32_t index, uint16_t type) {
        rect r = {320, 0, 200, 0};
        shape3d_hires_update_bounds(index, type, &r);
        return std::vector<int>{r.left, r.right, r.top, r.bottom};
    };
    // A polygon over x 10..50 and y 20..60 (high-resolution pixels).
    queue(0, SCENE_POLYGON, {{-157.5, 95, 100}, {-147.5, 95, 100}, {-157.5, 85, 100}});
    EXPECT_EQ(bounds(0, SCENE_POLYGON), (std::vector<int>{2, 14, 5, 16}));
    // A line widens by 0.5 S + 0.5.
    queue(1, SCENE_LINE, {{-157.5, 95, 100}, {-147.5, 85, 100}});
    EXPECT_EQ(bounds(1, SCENE_LINE), (std::vector<int>{1, 15, 4, 17}));
    // Reaching the render area's edges.
    queue(2, SCENE_POLYGON, {{-200, 200, 100}, {200, 200, 100}, {0, -200, 100}});
    EXPECT_EQ(bounds(2, SCENE_POLYGON), (std::vector<int>{0, 320, 0, 200}));
    // Wholly outside, or not a number: nothing.
    queue(3, SCENE_POLYGON, {{170, 0, 100}, {180, 0, 100}, {170, -10, 100}});
    EXPECT_EQ(bounds(3, SCENE_POLYGON), (std::vector<int>{320, 0, 200, 0}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    queue(4, SCENE_POLYGON, {{0, 0, 100}, {nan, 0, 100}, {0, -10, 100}});
    EXPECT_EQ(bounds(4, SCENE_POLYGON), (std::vector<int>{320, 0, 200, 0}));
    // A sphere: 0.5 w wide and 0.40625 w high each side of its centre.
    queue(5, SCENE_SPHERE, {{0, 0, 100}, {0, 8, 100}}); // w = 32
    EXPECT_EQ(bounds(5, SCENE_SPHERE), (std::vector<int>{156, 165, 96, 105}));
    // The caller's rectangle only grows.
    rect r = {100, 101, 100, 101};
    shape3d_hires_update_bounds(0, SCENE_POLYGON, &r);
    EXPECT_EQ((std::vector<int>{r.left, r.right, r.top, r.bottom}), (std::vector<int>{2, 101, 5, 101}));
}

TEST_F(SceneTest, TheGroundPlane)
{
    open(4);
    projection_focal_length_y = 200;
    for (int i = 0; i < 3; ++i) mat_temp.m[i][i] = 16384;
    shape3d_hires_ground_begin(0, 100, 0);
    ASSERT_EQ(hires_scene.ground_enabled, 1);
    EXPECT_DOUBLE_EQ(hires_scene.ground_plane.a, 0.0);
    EXPECT_DOUBLE_EQ(hires_scene.ground_plane.b, 1.0 / 80000);
    // Row 500 of a camera 100 units up sees the ground 796 units away.
    EXPECT_NEAR(1.0 / (hires_scene.ground_plane.b * 500 + hires_scene.ground_plane.c), 796.0, 0.05);
    EXPECT_DOUBLE_EQ(hires_scene.ground_plane.b * 399.5 + hires_scene.ground_plane.c, 0.0); // the horizon
    const struct {
        const char* what;
        int16_t y;
        uint16_t focal;
        bool singular, off;
    } cases[] = {{"camera at height 0", 0, 200, false, false},
                 {"camera below the ground", -5, 200, false, false},
                 {"no focal length", 100, 0, false, false},
                 {"a singular camera matrix", 100, 200, true, false},
                 {"the mode off", 100, 200, false, true}};
    for (const auto& c : cases) {
        projection_focal_length_y = c.focal;
        mat_temp.m[1][1] = c.singular ? 0 : 16384;
        if (c.off) hires_set_enabled(0);
        shape3d_hires_ground_begin(0, c.y, 0);
        EXPECT_EQ(hires_scene.ground_enabled, 0) << c.what;
    }
}

TEST_F(SceneTest, PointsAndLinesAsQuads)
{
    open(4);
    // A point: one pixel at the rounded position (at z = 400 a camera unit
    // is a high-resolution pixel).
    queue(0, SCENE_POINT, {{-639.1, 399.6, 400}});
    shape3d_hires_render(0, SCENE_POINT, 5, 0, 0, 0, 0);
    // The point lands on (0.9, 0.4) in high-resolution pixels: pixel (1, 0).
    EXPECT_EQ(row(0, 0, 4), ".5..");
    EXPECT_EQ(row(1, 0, 4), "....");
    // A near line is at most S pixels wide, a far one at least one.
    queue(1, SCENE_LINE, {{-50, 0, 50}, {-20, 0, 50}}); // x 240..480, y 400
    shape3d_hires_render(1, SCENE_LINE, 6, 0, 0, 0, 0);
    EXPECT_EQ(rows_of(350, 6), 4);
    queue(2, SCENE_LINE, {{40000, -5000, 50000}, {60000, -5000, 50000}});
    shape3d_hires_render(2, SCENE_LINE, 7, 0, 0, 0, 0);
    EXPECT_EQ(rows_of(1050, 7), 1);
    // Its ends reach half a pixel past the vertices.
    EXPECT_EQ(row(400, 237, 241), "..66");
    EXPECT_EQ(row(400, 478, 482), "66..");
}

TEST_F(SceneTest, MaterialsAndGhosts)
{
    open(1);
    const std::vector<V> box = {{0, 0, 100}, {16, 0, 100}, {16, -2, 100}, {0, -2, 100}};
    // Two-colour: the set bits take the first colour given.
    queue(0, SCENE_POLYGON, box);
    shape3d_hires_render(0, SCENE_POLYGON, 2, 3, 0, MATERIAL_TWO_COLOUR, 0xF00F);
    EXPECT_EQ(row(100, 160, 176), "2222333322223333");
    EXPECT_EQ(row(101, 160, 176), "3333222233332222");
    // The ghost: colour 0 on the 0xCC33 grille, nearer than the box.
    queue(1, SCENE_POLYGON, {{0, 0, 50}, {4, 0, 50}, {4, -1, 50}, {0, -1, 50}}); // x 160..168
    shape3d_hires_render(1, SCENE_GHOST | SCENE_POLYGON, 9, 9, 9, 0, 0);
    EXPECT_EQ(row(100, 160, 176), "..22..3322223333");
    EXPECT_EQ(row(101, 160, 176), "33..22..33332222");
}

TEST_F(SceneTest, SpheresAndWheelsInTheirColours)
{
    open(1);
    queue(0, SCENE_SPHERE, {{0, 0, 100}, {0, 20, 100}}); // w = 20: 10 wide, 8.125 high each way
    shape3d_hires_render(0, SCENE_SPHERE, 4, 0, 0, 0, 0);
    EXPECT_EQ(row(100, 148, 172), "..44444444444444444444..");
    EXPECT_EQ(hires_kit_sub_pixel(hires.active, 160, 107), 4);
    EXPECT_EQ(hires_kit_sub_pixel(hires.active, 160, 108), 0);
    // A wheel seen face on, its other rim straight behind it (no tread
    // shows): the ring in colour2 and the hub (0.578125 of the rim) in the
    // wheel colour.
    queue(1, SCENE_WHEEL, {{-60, 0, 100}, {-50, 0, 100}, {-60, -10, 100}, {-66, 0, 110}, {-55, 0, 110}, {-66, 11, 110}});
    shape3d_hires_render(1, SCENE_WHEEL, 1, 2, 3, 0, 0);
    EXPECT_EQ(row(100, 88, 112), "..22223333333333332222..");
}

// Single primitives share the depth buffer of their scene until it is reset.
TEST_F(SceneTest, SinglePrimitivesShareTheDepthBuffer)
{
    open(1);
    queue(0, SCENE_POLYGON, {{0, 0, 50}, {4, 0, 50}, {4, -1, 50}, {0, -1, 50}});
    queue(1, SCENE_POLYGON, {{0, 0, 100}, {16, 0, 100}, {16, -2, 100}, {0, -2, 100}});
    shape3d_hires_render(0, SCENE_POLYGON, 1, 0, 0, 0, 0);
    EXPECT_EQ(hires_scene.rendered_depth_valid, 1);
    shape3d_hires_render(1, SCENE_POLYGON, 2, 0, 0, 0, 0);
    EXPECT_EQ(row(100, 156, 178), "....1111111122222222..");
    // After a reset the next one starts a new depth buffer.
    shape3d_hires_reset();
    queue(0, SCENE_POLYGON, {{0, 0, 100}, {16, 0, 100}, {16, -2, 100}, {0, -2, 100}});
    shape3d_hires_render(0, SCENE_POLYGON, 3, 0, 0, 0, 0);
    EXPECT_EQ(row(100, 156, 178), "....3333333333333333..");
    // Nothing for a primitive without vertices or beyond the arrays.
    shape3d_hires_render(5, SCENE_POLYGON, 4, 0, 0, 0, 0);
    shape3d_hires_render(hires_scene.primitive_capacity, SCENE_POLYGON, 4, 0, 0, 0, 0);
    EXPECT_EQ(row(100, 156, 178), "....3333333333333333..");
}

TEST_F(SceneTest, TooManyPrimitivesEndTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            shape3d_hires_begin_shape(0x7FFFFFFF, 1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "Ampliview scene has too many primitives");
}

} // namespace
