// SPDX-License-Identifier: GPL-2.0-or-later
// The classic 3D queue: the near plane, near-plane clipping, depth keys and
// the draw order, the queue's limits, the bounding pre-test, view-direction
// sectors, attached primitives, the per-kind records, dirty rectangles, the
// extended-visibility queue's growth and the calls into the high-resolution seam.
#include "render/shape3d_transform.h"

#include <gtest/gtest.h>

#include "kit/render3d_kit.h"
#include "render/ampliview_scene.h"
#include "runtime/vector_helpers.h"

namespace {

using points_t = std::vector<std::pair<int16_t, int16_t>>;

class Shape3dQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        render3d_kit_fresh();
        kit_straight_camera();
    }
    // Queues one object of the shape at the position (camera space = world space).
    int16_t queue(const shape3d& s, int16_t x, int16_t y, int16_t z, uint8_t flags = 0, uint8_t material = 0,
                  rect* bounds = nullptr)
    {
        transformed_shape t = kit_object(&s, x, y, z, flags, material);
        t.bounds = bounds;
        return shape3d_transform_and_queue(&t);
    }
};

// A shape with one vertex and one point primitive of the paint.
shape_spec point_shape(int16_t x, int16_t y, int16_t z, uint8_t paint = 7)
{
    shape_spec s;
    s.vertices = {{x, y, z}};
    s.primitives = {{1, 0, {paint}, {0}}};
    return s;
}

TEST_F(Shape3dQueueTest, NearPlaneIsAtTwelve)
{
    const shape3d s = kit_shape_in_arena(point_shape(0, 0, 0));
    const struct {
        int16_t z;
        int16_t result;
        int32_t queued;
    } cases[] = {{11, -1, 0}, {12, 0, 1}, {-5, -1, 0}};
    for (const auto& c : cases) {
        kit_straight_camera();
        EXPECT_EQ(queue(s, 0, 0, c.z), c.result) << c.z;
        EXPECT_EQ(polyinfonumpolys, c.queued) << c.z;
    }
    const kit_record r = kit_read_record(0);
    EXPECT_EQ(r.key, 12);
    EXPECT_EQ(r.kind, 5);
    EXPECT_EQ(r.points, (points_t{{160, 100}}));
}

TEST_F(Shape3dQueueTest, TriangleWithOneNearVertexBecomesAQuadrilateral)
{
    shape_spec spec;
    spec.vertices = {{-100, 50, 200}, {100, 50, 200}, {0, -50, 0}};
    spec.primitives = {{3, PRIMITIVE_DOUBLE_SIDED, {9}, {0, 1, 2}}};
    const shape3d s = kit_shape_in_arena(spec);
    ASSERT_EQ(queue(s, 0, 0, 0), 0);
    const kit_record r = kit_read_record(0);
    EXPECT_EQ(r.count, 4);
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.paint, 9);
    // (200 + 200 + 0) >> 2.
    EXPECT_EQ(r.key, 100);
    // The crossing of the near vertex's edges at z = 12 lie at x = -6 and 6,
    // y = -44 (12/200 of the way from (0, -50)); projected with focal lengths
    // 192 and 120 about (160, 100): x 160 -+ 96, y 100 + 440.
    EXPECT_EQ(r.points, (points_t{{64, 540}, {64, 70}, {256, 70}, {256, 540}}));
}

TEST_F(Shape3dQueueTest, PolygonClippedToOnePointIsTestedWithTheBufferBytesAfterIt)
{
    // The in-front vertex lies on the near plane, so both crossings are its
    // own screen point and only it is emitted; the back-face test then reads
    // points 1 and 2 from the buffer, as the DOS program did.
    shape_spec spec;
    spec.vertices = {{0, 0, 12}, {30, 0, 0}, {0, 30, 0}};
    spec.primitives = {{3, 0, {9}, {0, 1, 2}}};
    const shape3d s = kit_shape_in_arena(spec);
    const struct {
        int16_t p1[2], p2[2];
        int16_t result;
    } cases[] = {
        {{170, 100}, {170, 110}, 0},  // (160,100) (170,100) (170,110) faces the camera
        {{170, 110}, {170, 100}, -1}, // the other way round
        {{0, 0}, {0, 0}, -1},         // a fresh buffer: degenerate
    };
    for (const auto& c : cases) {
        kit_straight_camera();
        uint8_t* at = polyinfo_next_record() + POLYINFO_HEADER_BYTES;
        le_write_i16(at + 4, c.p1[0]);
        le_write_i16(at + 6, c.p1[1]);
        le_write_i16(at + 8, c.p2[0]);
        le_write_i16(at + 10, c.p2[1]);
        EXPECT_EQ(queue(s, 0, 0, 0), c.result) << c.p1[0] << "," << c.p1[1];
    }
    const kit_record r = kit_read_record(0);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.points, (points_t{{160, 100}}));
    EXPECT_EQ(r.key, 12); // the sum of all three depths, over one point
}

TEST_F(Shape3dQueueTest, PolygonWithEveryVertexNearIsNotQueued)
{
    shape_spec spec;
    spec.vertices = {{-10, 0, 11}, {10, 0, 11}, {0, 10, 5}};
    spec.primitives = {{3, PRIMITIVE_DOUBLE_SIDED, {9}, {0, 1, 2}}};
    const shape3d s = kit_shape_in_arena(spec);
    EXPECT_EQ(queue(s, 0, 0, 0), -1);
    EXPECT_EQ(polyinfonumpolys, 0);
}

TEST_F(Shape3dQueueTest, DepthOrderWithinAnObject)
{
    // Stream order A (z 100), B (z 100), C (z 200), D attached to C (z 50).
    shape_spec spec;
    spec.vertices = {{0, 0, 100}, {1, 0, 100}, {2, 0, 200}, {3, 0, 50}};
    spec.primitives = {{1, 0, {1}, {0}}, {1, 0, {2}, {1}}, {1, 0, {3}, {2}}, {1, PRIMITIVE_ATTACHED, {4}, {3}}};
    const shape3d s = kit_shape_in_arena(spec);
    const struct {
        uint8_t flags;
        std::vector<int32_t> order;
    } cases[] = {
        // Far first; B's key equals A's, so B follows A; C is farther than
        // both; D goes straight after C whatever its key.
        {0, {2, 3, 0, 1}},
        // Unsorted: stream order.
        {SHAPE_FLAG_UNSORTED, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        kit_straight_camera();
        ASSERT_EQ(queue(s, 0, 0, 0, c.flags), 0);
        EXPECT_EQ(kit_draw_order(), c.order) << int(c.flags);
    }
}

TEST_F(Shape3dQueueTest, ObjectsAreDrawnInQueueOrderWhateverTheirKeys)
{
    const shape3d near = kit_shape_in_arena(point_shape(0, 0, 100));
    const shape3d far = kit_shape_in_arena(point_shape(0, 0, 900));
    ASSERT_EQ(queue(near, 0, 0, 0), 0);
    ASSERT_EQ(queue(far, 0, 0, 0), 0);
    EXPECT_EQ(kit_draw_order(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(polygon_list_tail, 1);
}

// A shape of `n` point primitives on one vertex at z = 500.
shape_spec many_points(int n)
{
    shape_spec spec = point_shape(0, 0, 500);
    spec.primitives.assign(static_cast<size_t>(n), {1, 0, {7}, {0}});
    return spec;
}

TEST_F(Shape3dQueueTest, FourHundredthRecordFillsTheQueue)
{
    const shape3d s = kit_shape_in_arena(many_points(200));
    EXPECT_EQ(queue(s, 0, 0, 0), 0);
    EXPECT_EQ(polyinfonumpolys, 200);
    EXPECT_EQ(queue(s, 0, 0, 0), 1); // its last primitive is the 400th record
    EXPECT_EQ(polyinfonumpolys, 400);
    EXPECT_EQ(polygon_buffer_full, 1);
    EXPECT_EQ(queue(s, 0, 0, 0), 1); // not processed
    EXPECT_EQ(polyinfonumpolys, 400);
    EXPECT_EQ(kit_draw_order().size(), 400u);
    kit_straight_camera();
    EXPECT_EQ(polygon_buffer_full, 0);
    EXPECT_EQ(queue(s, 0, 0, 0), 0);
}

TEST_F(Shape3dQueueTest, QueueIsFullPastTheLastValidOffset)
{
    // Ten-point polygons take 46 bytes: after 225 records 10350 bytes are
    // used (not past 10354), the 226th passes it.
    shape_spec spec;
    for (int k = 0; k < 10; ++k)
        spec.vertices.push_back({static_cast<int16_t>(sin_fast(static_cast<uint16_t>(k * 102)) / 200),
                                 static_cast<int16_t>(cos_fast(static_cast<uint16_t>(k * 102)) / 200), 500});
    spec.primitives.assign(230, {10, PRIMITIVE_DOUBLE_SIDED, {7}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}});
    const shape3d s = kit_shape_in_arena(spec);
    EXPECT_EQ(queue(s, 0, 0, 0), 1);
    EXPECT_EQ(polyinfonumpolys, 226);
    EXPECT_EQ(polyinfoptrnext, 226u * 46u);
}

TEST_F(Shape3dQueueTest, VertexCountLimit)
{
    shape_spec spec;
    for (int i = 0; i < 255; ++i) spec.vertices.push_back({static_cast<int16_t>(i - 127), 0, 500});
    spec.primitives = {{1, 0, {7}, {254}}};
    shape3d s = kit_shape_in_arena(spec);
    EXPECT_EQ(queue(s, 0, 0, 0), 0);
    // A header holds at most 255; 256 only by hand.
    s.vertex_count = 256;
    kit_straight_camera();
    EXPECT_EQ(queue(s, 0, 0, 0), 1);
    EXPECT_EQ(polyinfonumpolys, 0);
}

TEST_F(Shape3dQueueTest, FlatObjectIsPreTestedOnFourVertices)
{
    // Vertices 0..3 lie far left of the view, 4..7 in it; the point is drawn
    // from vertex 5.
    for (int16_t y4 : {int16_t{0}, int16_t{1}}) {
        shape_spec spec;
        for (int i = 0; i < 4; ++i) spec.vertices.push_back({-5000, 0, static_cast<int16_t>(i)});
        for (int i = 0; i < 4; ++i) spec.vertices.push_back({static_cast<int16_t>(i), i == 0 ? y4 : int16_t{0}, 0});
        spec.primitives = {{1, 0, {7}, {5}}};
        const shape3d s = kit_shape_in_arena(spec);
        kit_straight_camera();
        EXPECT_EQ(queue(s, 0, 0, 1000), y4 == 0 ? -1 : 0) << "vertex 4 at y " << y4;
    }
}

TEST_F(Shape3dQueueTest, PreTestWithNearAndOutsideVertices)
{
    // Of the bounding vertices one is near and the others are in front but
    // right of the view: the object goes on only when the origin's |x| is
    // within the cull radius. The point (vertex 8) is in view.
    shape_spec spec;
    spec.vertices = {{0, 0, -100}};
    for (int i = 1; i < 8; ++i) spec.vertices.push_back({3000, 0, 100});
    spec.vertices.push_back({0, 0, 3000});
    spec.primitives = {{1, 0, {7}, {8}}};
    const shape3d s = kit_shape_in_arena(spec);
    for (int16_t x : {int16_t{0}, int16_t{500}, int16_t{-500}, int16_t{-501}}) {
        kit_straight_camera();
        transformed_shape t = kit_object(&s, x, 0, 0, 0, 0, 500);
        EXPECT_EQ(shape3d_transform_and_queue(&t), x == -501 ? -1 : 0) << x;
    }
}

TEST_F(Shape3dQueueTest, TypesThirteenToFifteenAreNeverQueued)
{
    shape_spec spec = point_shape(0, 0, 500);
    spec.vertices.push_back({10, 0, 500});
    spec.vertices.push_back({0, 10, 500});
    spec.primitives = {{13, PRIMITIVE_DOUBLE_SIDED, {7}, {0, 1, 2}}, {14, 0, {7}, {}}, {15, 0, {7}, {}}};
    const shape3d s = kit_shape_in_arena(spec);
    EXPECT_EQ(queue(s, 0, 0, 0), -1);
    EXPECT_EQ(polyinfonumpolys, 0);
}

TEST_F(Shape3dQueueTest, ViewDirectionSectorsPickPrimitives)
{
    // Seen straight along +z from afar, the object's view vector is (0, 0,
    // 4096): heading 256 from the side axis, sector 15 x 768 / 1024 = 11.
    const uint32_t sector11 = 0x80000000u >> 11;
    shape_spec spec;
    spec.vertices = {{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}};
    // The triangle (0, 1, 2) faces away from the camera.
    spec.primitives = {{1, 0, {1}, {0}}, {1, 0, {2}, {1}}, {3, 0, {3}, {0, 1, 2}}, {3, 0, {4}, {0, 1, 2}}};
    spec.primitives[0].visibility_mask = sector11;
    spec.primitives[1].visibility_mask = ~sector11;
    spec.primitives[3].facing_mask = sector11; // known to face the camera: no back-face test
    const shape3d s = kit_shape_in_arena(spec);
    const struct {
        int16_t z;
        uint8_t flags;
        std::vector<uint8_t> paints;
    } cases[] = {
        {5000, 0, {1, 4}},                     // far: sector 11
        {1500, 0, {1, 2}},                     // within twice the radius: every primitive, all tested
        {5000, SHAPE_FLAG_CAMERA_SPACE, {1, 2}}, // no sectors in camera space
    };
    for (const auto& c : cases) {
        kit_straight_camera();
        transformed_shape t = kit_object(&s, 0, 0, c.z, c.flags, 0, 1000);
        shape3d_transform_and_queue(&t);
        std::vector<uint8_t> paints;
        for (int32_t i = 0; i < polyinfonumpolys; ++i) paints.push_back(kit_read_record(i).paint);
        EXPECT_EQ(paints, c.paints) << c.z << " " << int(c.flags);
        if (c.flags == 0 && c.z == 5000) {
            EXPECT_EQ(shape_view_direction_sector, 11);
        }
    }
}

TEST_F(Shape3dQueueTest, AttachedPrimitivesFollowTheirLeader)
{
    // Leaders and attached primitives in stream order; a primitive is hidden
    // by a zero visibility mask.
    const struct {
        std::vector<std::pair<uint8_t, bool>> stream; // (flags, visible)
        std::vector<uint8_t> queued;                  // paints (= stream positions + 1)
    } cases[] = {
        {{{0, false}, {PRIMITIVE_ATTACHED, true}, {PRIMITIVE_ATTACHED, true}, {0, true}}, {4}},
        {{{0, true}, {PRIMITIVE_ATTACHED, false}, {PRIMITIVE_ATTACHED, true}}, {1, 3}},
        {{{PRIMITIVE_ATTACHED, true}, {0, true}}, {1, 2}},
    };
    for (const auto& c : cases) {
        shape_spec spec = point_shape(0, 0, 300);
        spec.primitives.clear();
        for (size_t i = 0; i < c.stream.size(); ++i) {
            shape_primitive_spec p{1, c.stream[i].first, {static_cast<uint8_t>(i + 1)}, {0}};
            p.visibility_mask = c.stream[i].second ? 0xFFFFFFFFu : 0u;
            spec.primitives.push_back(p);
        }
        const shape3d s = kit_shape_in_arena(spec);
        kit_straight_camera();
        queue(s, 0, 0, 0);
        std::vector<uint8_t> paints;
        for (int32_t i = 0; i < polyinfonumpolys; ++i) paints.push_back(kit_read_record(i).paint);
        EXPECT_EQ(paints, c.queued);
    }
}

TEST_F(Shape3dQueueTest, LineCrossingTheNearPlane)
{
    shape_spec spec;
    spec.vertices = {{0, 0, 100}, {0, 0, -100}, {0, 0, 20000}, {10, 0, 20000}};
    spec.primitives = {{2, 0, {5}, {0, 1}}, {2, 0, {6}, {2, 3}}};
    const shape3d s = kit_shape_in_arena(spec);
    ASSERT_EQ(queue(s, 0, 0, 0, SHAPE_FLAG_UNSORTED), 0);
    const kit_record near = kit_read_record(0);
    EXPECT_EQ(near.points, (points_t{{160, 100}, {160, 100}}));
    EXPECT_EQ(near.key, 0); // (100 + -100) >> 1
    // DOS quirk: the crossing point overwrote the near end's cached point.
    EXPECT_EQ(shape3d_cache.points[1][0], 160);
    EXPECT_EQ(shape3d_cache.points[1][1], 100);
    // DOS quirk: 20000 + 20000 added in 16 bits is -25536, halved -12768.
    EXPECT_EQ(kit_read_record(1).key, -12768);
}

TEST_F(Shape3dQueueTest, SphereRecord)
{
    shape_spec spec;
    spec.vertices = {{0, 0, 1000}, {100, 0, 1000}};
    spec.primitives = {{11, 0, {5}, {0, 1}}};
    const shape3d s = kit_shape_in_arena(spec);
    le_write_u16(polyinfoptr + 12, 0x5A5A); // the second point's y
    ASSERT_EQ(queue(s, 0, 0, 0), 0);
    const kit_record r = kit_read_record(0);
    EXPECT_EQ(r.kind, 2);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.key, 1000);
    // Radius 100 at depth 1000 with focal length 192: 19 pixels; the second
    // point's y is not written.
    EXPECT_EQ(r.points, (points_t{{160, 100}, {19, 0x5A5A}}));
}

TEST_F(Shape3dQueueTest, WheelRecordTakesTheRimFacingTheCamera)
{
    // Rim A (vertices 0..2) faces the camera when its points run clockwise on
    // the screen; rim B (3..5) lies 40 units farther.
    const struct {
        std::vector<shape_vertex_spec> rim_a;
        std::vector<int32_t> order; // vertices in the record
        int16_t key;
    } cases[] = {
        {{{0, 0, 400}, {-20, 0, 400}, {0, 20, 400}}, {0, 1, 2, 3}, 400},
        {{{0, 0, 400}, {0, 20, 400}, {-20, 0, 400}}, {3, 4, 5, 0}, 440},
    };
    for (const auto& c : cases) {
        shape_spec spec;
        spec.vertices = c.rim_a;
        spec.vertices.insert(spec.vertices.end(), {{0, 0, 440}, {-20, 0, 440}, {0, 20, 440}});
        spec.primitives = {{12, 0, {5}, {0, 1, 2, 3, 4, 5}}};
        const shape3d s = kit_shape_in_arena(spec);
        kit_straight_camera();
        ASSERT_EQ(queue(s, 0, 0, 0), 0);
        const kit_record r = kit_read_record(0);
        points_t expected;
        for (int32_t v : c.order) expected.emplace_back(shape3d_cache.points[v][0], shape3d_cache.points[v][1]);
        EXPECT_EQ(r.points, expected);
        EXPECT_EQ(r.key, c.key); // 4 z >> 2
    }
}

TEST_F(Shape3dQueueTest, DirtyRectangleGrowsByEveryKind)
{
    // (flags, shape, expected rectangle)
    shape_spec point = point_shape(0, 0, 192);
    point.vertices[0].x = 10; // (170, 100)
    shape_spec sphere;
    sphere.vertices = {{0, -40, 960}, {25, -40, 960}}; // centre (160, 105), radius 5
    sphere.primitives = {{11, 0, {5}, {0, 1}}};
    shape_spec wheel;
    wheel.vertices = {{0, 0, 192}, {0, 3, 192}, {4, 0, 192}, {10, 0, 192}, {10, 3, 192}, {14, 0, 192}};
    wheel.primitives = {{12, 0, {5}, {0, 1, 2, 3, 4, 5}}};
    const struct {
        shape_spec spec;
        rect expected;
    } cases[] = {
        {point, {170, 171, 100, 101}},
        // DOS quirk: the second corner's x is the centre's y plus the radius:
        // corners (155, 100) and (110, 100).
        {sphere, {110, 156, 100, 101}},
        // Rim centres (160, 100) and (170, 100); the larger rim distance is 4
        // (y step 3 x 120/192 = 1.9 -> 1, x step 4): corners +-5 around both.
        {wheel, {155, 176, 95, 106}},
    };
    for (const auto& c : cases) {
        const shape3d s = kit_shape_in_arena(c.spec);
        kit_straight_camera();
        rect r = empty_rect;
        ASSERT_EQ(queue(s, 0, 0, 0, SHAPE_FLAG_GROW_RECT, 0, &r), 0);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        rect untouched = empty_rect;
        kit_straight_camera();
        ASSERT_EQ(queue(s, 0, 0, 0, 0, 0, &untouched), 0);
        EXPECT_EQ(untouched.left, empty_rect.left);
    }
}

TEST_F(Shape3dQueueTest, GhostsPaintsAndMaterials)
{
    shape_spec spec = point_shape(0, 0, 300);
    spec.paint_count = 2;
    spec.primitives = {{1, 0, {10, 20}, {0}}, {1, 0, {BACKLIGHT_PAINT, 30}, {0}}};
    const shape3d s = kit_shape_in_arena(spec);
    backlights_paint_override = 47;
    const struct {
        uint8_t material, flags;
        uint8_t paint0, paint1, kind;
        int32_t ghosts;
    } cases[] = {
        {0, 0, 10, 47, 5, 0},
        {1, 0, 20, 30, 5, 0},
        {2, 0, 10, 47, 5, 0}, // past the paint count: variant 0
        {0, SHAPE_FLAG_GHOST, 10, 47, 0x85, 2},
    };
    for (const auto& c : cases) {
        kit_straight_camera();
        ASSERT_EQ(queue(s, 0, 0, 0, c.flags | SHAPE_FLAG_UNSORTED, c.material), 0);
        EXPECT_EQ(kit_read_record(0).paint, c.paint0);
        EXPECT_EQ(kit_read_record(1).paint, c.paint1);
        EXPECT_EQ(kit_read_record(0).kind, c.kind);
        EXPECT_EQ(queued_ghost_primitives, c.ghosts);
    }
}

TEST_F(Shape3dQueueTest, HalfScaleHalvesEveryVertex)
{
    const shape3d s = kit_shape_in_arena(point_shape(200, 0, 1000));
    const rect view = {0, 319, 0, 199};
    select_cliprect_rotate(0, 0, 0, &view, 1);
    // (100, 0, 500) relative to the object at z 500: (100, 0, 1000).
    ASSERT_EQ(queue(s, 0, 0, 500), 0);
    EXPECT_EQ(kit_read_record(0).points, (points_t{{179, 100}}));
    EXPECT_EQ(kit_read_record(0).key, 1000);
}

TEST_F(Shape3dQueueTest, CameraHeadingAndRotation)
{
    const rect view = {0, 319, 0, 199};
    EXPECT_EQ(select_cliprect_rotate(0, 0, 0, &view, 0), 0);
    // The angles turn the world into the camera, so the camera's forward
    // axis lies at -yaw; whole turns do not count.
    const uint16_t h = select_cliprect_rotate(0, 0, 100, &view, 0);
    EXPECT_EQ(h, 924);
    EXPECT_EQ(select_cliprect_rotate(0, 0, 100 + 1024, &view, 0), h);
    EXPECT_EQ(select_cliprect_rotate(0, 0, static_cast<uint16_t>(100 - 1024), &view, 0), h);
    // A camera turned by a quarter looks along -x.
    const shape3d s = kit_shape_in_arena(point_shape(0, 0, 0));
    EXPECT_EQ(select_cliprect_rotate(0, 0, 256, &view, 0), 768);
    EXPECT_EQ(queue(s, 500, 0, 0), -1); // behind
    ASSERT_EQ(queue(s, -500, 0, 0), 0);
    EXPECT_EQ(kit_read_record(0).points, (points_t{{160, 100}}));
    EXPECT_EQ(kit_read_record(0).key, 500);
}

TEST_F(Shape3dQueueTest, PrimitiveStreamEndsAtABadTypeOrTheShapesData)
{
    shape_spec spec = many_points(3);
    const shape3d good = kit_shape_in_arena(spec);
    const uint32_t stream = shape_stream_offset(spec);
    // A type byte above 15 in the second record ends the stream there.
    std::vector<uint8_t> entry = build_shape_entry(spec);
    entry[stream + 4] = 16;
    uint8_t* p = mmgr_alloc_resbytes("badtype", static_cast<int32_t>(entry.size()));
    std::copy(entry.begin(), entry.end(), p);
    shape3d bad{};
    shape3d_init_shape(p, &bad);
    EXPECT_EQ(queue(bad, 0, 0, 0), 0);
    EXPECT_EQ(polyinfonumpolys, 1);
    // A stream that is cut at the end of the data is read up to there.
    shape3d cut = good;
    cut.data_end = good.primitives + 9; // two whole records of 4 bytes and one byte
    kit_straight_camera();
    EXPECT_EQ(queue(cut, 0, 0, 0), 0);
    EXPECT_EQ(polyinfonumpolys, 2);
    // An entry outside any chunk reads nothing.
    std::vector<uint8_t> host = build_shape_entry(spec);
    shape3d loose{};
    shape3d_init_shape(host.data(), &loose);
    kit_straight_camera();
    EXPECT_EQ(queue(loose, 0, 0, 0), -1);
    EXPECT_EQ(polyinfonumpolys, 0);
}

TEST_F(Shape3dQueueTest, ExtendedQueueGrowsInsteadOfFilling)
{
    polyinfo_set_keenscan(1);
    EXPECT_EQ(polyinfo_primitive_capacity, 592);
    EXPECT_EQ(polyinfo_last_valid_offset, 13246u);
    const shape3d s = kit_shape_in_arena(many_points(200));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(queue(s, 0, 0, 0), 0);
    EXPECT_EQ(polyinfonumpolys, 600);
    // 592 -> 1184 when record 592 is reserved; the head moved along.
    EXPECT_EQ(native_primitive_capacity, 1184);
    EXPECT_EQ(polyinfo_primitive_capacity, 1184);
    EXPECT_EQ(polygon_next_index, native_polygon_links);
    EXPECT_EQ(kit_draw_order().size(), 600u);
    EXPECT_EQ(kit_draw_order().front(), 0);
    EXPECT_EQ(polygon_buffer_full, 0);
    // The data moved to the heap buffer of 0x3400 bytes.
    EXPECT_EQ(polyinfoptr, native_polyinfo);
    EXPECT_EQ(native_data_capacity, 0x3400u);
    EXPECT_EQ(kit_read_record(599).points, (points_t{{160, 100}}));
    // Switching on again changes nothing; off empties the queue and keeps the storage.
    polyinfo_set_keenscan(1);
    EXPECT_EQ(polyinfonumpolys, 600);
    polyinfo_set_keenscan(0);
    EXPECT_EQ(polyinfonumpolys, 0);
    EXPECT_EQ(polyinfo_primitive_capacity, 400);
    EXPECT_EQ(polyinfoptr, native_polyinfo);
    EXPECT_EQ(queue(s, 0, 0, 0), 0);
    EXPECT_EQ(kit_draw_order().size(), 200u);
}

TEST_F(Shape3dQueueTest, ExtendedQueueDataBufferDoubles)
{
    polyinfo_set_keenscan(1);
    shape_spec spec;
    for (int k = 0; k < 10; ++k)
        spec.vertices.push_back({static_cast<int16_t>(sin_fast(static_cast<uint16_t>(k * 102)) / 200),
                                 static_cast<int16_t>(cos_fast(static_cast<uint16_t>(k * 102)) / 200), 500});
    spec.primitives.assign(150, {10, PRIMITIVE_DOUBLE_SIDED, {7}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}});
    const shape3d s = kit_shape_in_arena(spec);
    EXPECT_EQ(queue(s, 0, 0, 0), 0);
    EXPECT_EQ(native_data_capacity, 0x3400u);
    EXPECT_EQ(queue(s, 0, 0, 0), 0); // 300 x 46 bytes
    EXPECT_EQ(native_data_capacity, 0x6800u);
    EXPECT_EQ(polyinfo_last_valid_offset, 0x6800u - 66u);
    EXPECT_EQ(polyinfoptrnext, 300u * 46u);
    EXPECT_EQ(kit_read_record(299).count, 10);
    EXPECT_EQ(kit_read_record(0).points, kit_read_record(299).points);
}

TEST_F(Shape3dQueueTest, ExtendedQueueLimitsAreFatal)
{
    polyinfo_set_keenscan(1);
    // A capacity that could not double any more, already reached.
    native_primitive_capacity = polyinfo_primitive_capacity = POLYINFO_NATIVE_MAX_GROWABLE + 1;
    polyinfonumpolys = native_primitive_capacity;
    EXPECT_EXIT(polyinfo_reserve(), ::testing::ExitedWithCode(1), "Keenscan scene has too many primitives");
    polyinfonumpolys = 0;
    polyinfoptrnext = POLYINFO_NATIVE_MAX_USED + 1;
    EXPECT_EXIT(polyinfo_reserve(), ::testing::ExitedWithCode(1), "Keenscan scene data exceeds addressable memory");
}

TEST_F(Shape3dQueueTest, ClassicPathFeedsTheHighResolutionSeam)
{
    hires3d_spy_install(0);
    const rect view = {0, 319, 0, 199};
    select_cliprect_rotate(0, 0, 0, &view, 1);
    select_cliprect_rotate(0, 0, 0, &view, 0);
    shape_spec spec = point_shape(0, 0, 300);
    spec.primitives.push_back({1, PRIMITIVE_ATTACHED, {7}, {0}});
    const shape3d s = kit_shape_in_arena(spec);
    queue(s, 0, 0, 0);
    queue(s, 0, 0, 0, SHAPE_FLAG_NO_DEPTH | SHAPE_FLAG_GHOST);
    const std::vector<hires3d_spy_call> expected = {
        {"reset", {}},
        {"model_scale", {1}}, // 0.5
        {"reset", {}},
        {"model_scale", {2}}, // 1.0
        {"begin_shape", {0, 1}},
        {"receiver", {1}},
        {"queue", {0, 5, 1, 0, 0}},
        {"queue", {1, 5, 1, 0, PRIMITIVE_ATTACHED}},
        {"begin_shape", {2, 2}},
        {"receiver", {0}},
        {"queue", {2, 5, 1, 0, 0}},
        {"queue", {3, 5, 1, 0, PRIMITIVE_ATTACHED}},
    };
    EXPECT_EQ(hires3d_spy_calls, expected);
    EXPECT_EQ(shape3d_queued_primitive_count(), 4);
}

} // namespace
