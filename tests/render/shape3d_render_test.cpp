// SPDX-License-Identifier: GPL-2.0-or-later
// The render pass: the material lists and their spill past paint 128, small
// pictures of queued scenes (draw order, fill kinds, grilles, lines, points,
// spheres), the legacy render stack's words per primitive kind and from the
// camera, the high-resolution batch, and the queue emptied after every pass.
#include "render/shape3d_render.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kit/render3d_kit.h"
#include "render/ampliview_scene.h"
#include "render/legacy_render_stack.h"
#include "render/material_lists.h"
#include "simulation/car_motion_state.h"
#include "simulation/player_tick.h"

namespace {

using picture = std::vector<std::string>;
// A colour's character is the one at its index: 0 is '.', 1..9 are digits, 10..31 are 'A'..'V', so
// 'S' is 28.
const std::string PALETTE = ".123456789ABCDEFGHIJKLMNOPQRSTUV"; // colours 0..31
// Any pixel still showing '9' was never written by the pass, so the scenes use paints whose
// colours differ from 9.
constexpr uint8_t UNDRAWN_COLOUR = 9;

// Checks material_lookup against the lists' starting tables for chosen paints of each list,
// including reads past paint 128 and from a base outside the table, then checks that the four
// working list pointers start at their list bases.
TEST(MaterialLists, InitialValues)
{
    // Each case is a list base, a paint index into that list, and the word the lookup must return.
    const struct {
        uint16_t base, paint, value;
    } cases[] = {
        {MATERIAL_COLOR_LIST, 0, 0},
        {MATERIAL_COLOR_LIST, 15, 15},
        {MATERIAL_COLOR_LIST, 16, 108},
        {MATERIAL_COLOR_LIST, 17, 116},
        {MATERIAL_COLOR_LIST, 100, 136},
        {MATERIAL_COLOR_LIST, 128, 17},
        {MATERIAL_PATTERN_LIST, 21, 0},
        {MATERIAL_PATTERN_LIST, 22, 1},
        {MATERIAL_PATTERN_LIST, 94, 1},
        {MATERIAL_PATTERN_LIST, 117, 0},
        {MATERIAL_PATTERN_LIST, 118, 1},
        {MATERIAL_PATTERN_LIST, 126, 1},
        {MATERIAL_PATTERN_LIST, 127, 0},
        {MATERIAL_PATTERN2_LIST, 0, 0xFFFF},
        {MATERIAL_PATTERN2_LIST, 18, 0},
        {MATERIAL_PATTERN2_LIST, 22, 0x77DD},
        {MATERIAL_PATTERN2_LIST, 23, 0xDD77},
        {MATERIAL_PATTERN2_LIST, 64, 0},
        {MATERIAL_PATTERN2_LIST, 93, 0},
        {MATERIAL_PATTERN2_LIST, 94, 0x77DD},
        {MATERIAL_PATTERN2_LIST, 95, 0xFFFF},
        {MATERIAL_PATTERN2_LIST, 118, 0},
        {MATERIAL_PATTERN2_LIST, 119, 0xCC33},
        {MATERIAL_PATTERN2_LIST, 120, 0x33CC},
        {MATERIAL_PATTERN2_LIST, 121, 0xB66D},
        {MATERIAL_PATTERN2_LIST, 122, 0x4992},
        {MATERIAL_PATTERN2_LIST, 125, 0xB66D},
        {MATERIAL_PATTERN2_LIST, 126, 0x4992},
        {MATERIAL_PATTERN2_LIST, 127, 0},
        {MATERIAL_PATTERN2_LIST, 128, 0},
        // DOS quirk: past paint 128 a list reads the next one.
        {MATERIAL_COLOR_LIST, 130, 0},      // fill kind of paint 1
        {MATERIAL_COLOR_LIST, 151, 1},      // fill kind of paint 22
        {MATERIAL_PATTERN_LIST, 129, 0xFFFF}, // mask of paint 0
        {MATERIAL_PATTERN_LIST, 151, 0x77DD}, // mask of paint 22
        // Past the masks: the zero tail; a base outside the table reads 0.
        {MATERIAL_PATTERN2_LIST, 129, 0},
        {MATERIAL_PATTERN2_LIST, 255, 0},
        {0xFFFF, 255, 0},
    };
    // Each case is checked on its own, so a failure names the base and paint that went wrong.
    for (const auto& c : cases)
        EXPECT_EQ(material_lookup(c.base, c.paint), c.value) << c.base << " " << c.paint;
    EXPECT_EQ(material_clrlist_ptr_cpy, MATERIAL_COLOR_LIST);
    // Both colour pointers start on the colour list; TwoColourFill and the legacy word tests move
    // the second one to change which colour a paint takes.
    EXPECT_EQ(material_clrlist2_ptr_cpy, MATERIAL_COLOR_LIST);
    EXPECT_EQ(material_patlist_ptr_cpy, MATERIAL_PATTERN_LIST);
    EXPECT_EQ(material_patlist2_ptr_cpy, MATERIAL_PATTERN2_LIST);
}

// A 20 x 20 view in a window with a 2-pixel canary border; the projection is
// centred on it with focal length 12 both ways, so a point at depth 12 lands
// at (12 + x, 12 - y) and one at depth 24 at (12 + x/2, 12 - y/2).
class RenderPassTest : public ::testing::Test {
protected:
    // Every test starts from a fresh kit with a 20 x 20 view inside a 2-pixel canary border, 24 x
    // 24 in all, which is why each picture row has 24 characters.
    void SetUp() override
    {
        render3d_kit_fresh();
        window = canary_window(20, 20, 2, UNDRAWN_COLOUR);
        set_projection(40, 40, 20, 20);
        // The origin at (2, 2) puts projected column and row 0 on the first pixel inside the
        // border.
        projection_set_origin(2, 2);
        // The camera comes last, once the window and projection are in place.
        camera();
    }
    // Clips to rows and columns 2..21, exactly the view inside the border; the loop tests call it
    // again after they reset the lists.
    void camera() { kit_straight_camera({2, 21, 2, 21}); }
    // Builds the spec in the arena, wraps it as an object at the origin with the given flags and
    // queues it; the tests take 0 as queued and -1 as rejected.
    int16_t queue(const shape_spec& spec, uint8_t flags = 0)
    {
        shapes.push_back(kit_shape_in_arena(spec));
        transformed_shape t = kit_object(&shapes.back(), 0, 0, 0, flags);
        return shape3d_transform_and_queue(&t);
    }
    // Reads the whole window, border included, through PALETTE, one string per row.
    picture pic() const { return window_picture(window, PALETTE); }
    sprite* window = nullptr;
    std::vector<shape3d> shapes = std::vector<shape3d>();
    // Queued objects were built from these shapes; they are dropped only once the test is over.
    void TearDown() override { shapes.clear(); }
};

// A quad facing the camera, x -hx..hx and y -hy..hy at depth z.
shape_spec quad(int16_t hx, int16_t hy, int16_t z, uint8_t paint)
{
    // For quad(3, 3, 12, 5) at depth 12, x -3..3 lands on columns 9..15 and y 3..-3 on rows 9..15;
    // at depth 24, quad(12, 8, 24, 22) covers columns 6..18 and rows 8..16.
    shape_spec s;
    s.vertices = {{static_cast<int16_t>(-hx), hy, z}, {hx, hy, z}, {hx, static_cast<int16_t>(-hy), z},
                  {static_cast<int16_t>(-hx), static_cast<int16_t>(-hy), z}};
    // The first field is the primitive kind as these tests use it: 1 point, 2 line, 4 quad, 11
    // sphere, 12 wheel.
    s.primitives = {{4, 0, {paint}, {0, 1, 2, 3}}};
    return s;
}

shape_spec point(int16_t x, int16_t y, int16_t z, uint8_t paint)
{
    shape_spec s;
    // point(0, 5, 12, 7) projects to column 12, row 7, which is the lone '7' in the
    // GhostLineAndPoint picture.
    s.vertices = {{x, y, z}};
    s.primitives = {{1, 0, {paint}, {0}}};
    return s;
}

shape_spec line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t z, uint8_t paint)
{
    shape_spec s;
    // line(-6, -5, 5, -5, 12, 3) runs along row 17 from column 6 to column 17, the twelve '3's in
    // GhostLineAndPoint.
    s.vertices = {{x0, y0, z}, {x1, y1, z}};
    s.primitives = {{2, 0, {paint}, {0, 1}}};
    return s;
}

// Even with nothing to draw, the pass must clear every queue counter and flag and restore the
// list's end marker.
TEST_F(RenderPassTest, EmptyQueueOnlyResetsTheQueue)
{
    // Stale values are planted first so the test can see the pass clear each of them.
    polyinfoptrnext = 12;
    polygon_buffer_full = 1;
    queued_ghost_primitives = 3;
    ampliview_scene_count = 2;
    // The snapshot is taken after the stale stores; it must stay unchanged, so these counters are
    // not part of the memory it compares.
    const memory_snapshot before;
    shape3d_render_queued_primitives();
    EXPECT_TRUE(before.changed().empty());
    EXPECT_EQ(polyinfoptrnext, 0u);
    EXPECT_EQ(polygon_buffer_full, 0);
    EXPECT_EQ(queued_ghost_primitives, 0);
    EXPECT_EQ(ampliview_scene_count, 0u);
    // The slot just past the primitive capacity holds -1, the marker that ends the record list.
    EXPECT_EQ(polygon_next_index[polyinfo_primitive_capacity], -1);
}

// The far patterned quad is queued before the near solid one, yet the near quad covers it, so
// drawing follows depth and not queue order.
TEST_F(RenderPassTest, SolidQuadInFrontOfAPatternedOne)
{
    // Paint 22: colour 28 ('S'), patterned with 0x77DD: bit 7 - (x & 7) of
    // 0x77 on even rows, of 0xDD on odd rows; clear bits leave holes.
    ASSERT_EQ(queue(quad(12, 8, 24, 22)), 0);
    // Traced on row 8, which is even: column 6 reads bit 1 of 0x77 (set, 'S'), column 7 bit 0
    // (set, 'S'), column 8 bit 7 (clear, left '9').
    ASSERT_EQ(queue(quad(3, 3, 12, 5)), 0);
    shape3d_render_queued_primitives();
    // After the pass no records remain counted.
    EXPECT_EQ(polyinfonumpolys, 0);
    EXPECT_EQ(pic(), (picture{
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999SS9SSS9SSS9SS99999",
                         "9999999SS5555555SS999999",
                         "999999SS955555559SS99999",
                         "9999999SS5555555SS999999",
                         "999999SS955555559SS99999",
                         "9999999SS5555555SS999999",
                         "999999SS955555559SS99999",
                         "9999999SS5555555SS999999",
                         "999999SS9SSS9SSS9SS99999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                     }));
}

TEST_F(RenderPassTest, GhostLineAndPoint)
{
    // The ghost quad covers the same columns 6..18 and rows 8..16 as a far quad; its pixels come
    // out colour 0 in pairs that shift by two columns from one row to the next, and the other
    // pixels keep the canary.
    ASSERT_EQ(queue(quad(12, 8, 24, 5), SHAPE_FLAG_GHOST), 0);
    ASSERT_EQ(queue(line(-6, -5, 5, -5, 12, 3)), 0);
    // The line (row 17) and the point (row 7) lie outside the quad's rows, so neither overlaps it.
    ASSERT_EQ(queue(point(0, 5, 12, 7)), 0);
    shape3d_render_queued_primitives();
    EXPECT_EQ(pic(), (picture{
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999799999999999",
                         "99999999..99..99..999999",
                         "999999..99..99..99.99999",
                         "99999999..99..99..999999",
                         "999999..99..99..99.99999",
                         "99999999..99..99..999999",
                         "999999..99..99..99.99999",
                         "99999999..99..99..999999",
                         "999999..99..99..99.99999",
                         "99999999..99..99..999999",
                         "999999333333333333999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                     }));
}

TEST_F(RenderPassTest, TwoColourFill)
{
    // No initial paint is a two-colour fill; list bases moved into the table
    // make paint 2 one: fill kind = colour of paint 2 = 2, mask = the mask of
    // paint 22 (0x77DD), second colour = colour of paint 7. Set bits take the
    // colour (2), clear ones the second colour (7).
    material_patlist_ptr_cpy = MATERIAL_COLOR_LIST;
    // The arithmetic behind the lists: the mask of paint 2 is read at 2 + 20 = 22 (0x77DD), and
    // its second colour at 2 + 5 = 7.
    material_patlist2_ptr_cpy = MATERIAL_PATTERN2_LIST + 20;
    material_clrlist2_ptr_cpy = MATERIAL_COLOR_LIST + 5;
    ASSERT_EQ(queue(quad(6, 4, 12, 2)), 0);
    shape3d_render_queued_primitives();
    // On row 8, column 8 reads bit 7 of 0x77, which is clear, so it takes colour 7; on row 9,
    // column 6 reads bit 1 of 0xDD, also clear, so it is 7 as well.
    EXPECT_EQ(pic(), (picture{
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999227222722272299999",
                         "999999722272227222799999",
                         "999999227222722272299999",
                         "999999722272227222799999",
                         "999999227222722272299999",
                         "999999722272227222799999",
                         "999999227222722272299999",
                         "999999722272227222799999",
                         "999999227222722272299999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                     }));
}

TEST_F(RenderPassTest, SphereAndPoint)
{
    shape_spec sphere;
    sphere.vertices = {{0, 0, 12}, {3, 0, 12}};
    // Centre (0, 0, 12) and edge vertex (3, 0, 12) draw a disc of radius 3 around (12, 12):
    // columns 9..15 on row 12 and 10..14 on rows 11 and 13.
    sphere.primitives = {{11, 0, {4}, {0, 1}}};
    ASSERT_EQ(queue(sphere), 0);
    EXPECT_EQ(queue(point(-11, 0, 12, 6)), -1); // column 1: left of the view
    // (-8, -7) at depth 12 lands at column 4, row 19; row 12 column 1 stays '9' because the
    // rejected point was never drawn.
    ASSERT_EQ(queue(point(-8, -7, 12, 6)), 0);
    shape3d_render_queued_primitives();
    EXPECT_EQ(pic(), (picture{
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999944444999999999",
                         "999999999444444499999999",
                         "999999999944444999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999969999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                     }));
}

TEST_F(RenderPassTest, FloorCrossingTheNearPlane)
{
    // A floor quad 6 below the eye from depth 48 to depth 6: the near edge is
    // cut at depth 12, so the record holds (6, 18), (11, 13), (13, 13), (18, 18).
    shape_spec floor;
    floor.vertices = {{-6, -6, 48}, {6, -6, 48}, {6, -6, 6}, {-6, -6, 6}};
    floor.primitives = {{4, 0, {3}, {0, 1, 2, 3}}};
    ASSERT_EQ(queue(floor), 0);
    // The key comes from the unclipped depths, so it uses 6 and not the cut depth 12.
    EXPECT_EQ(kit_read_record(0).key, 27); // (48 + 48 + 6 + 6) >> 2
    shape3d_render_queued_primitives();
    // The clipped outline fills rows 13..18, three pixels wide on row 13 and thirteen wide on row
    // 18.
    EXPECT_EQ(pic(), (picture{
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999993339999999999",
                         "999999999933333999999999",
                         "999999999333333399999999",
                         "999999993333333339999999",
                         "999999933333333333999999",
                         "999999333333333333399999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                         "999999999999999999999999",
                     }));
}

TEST_F(RenderPassTest, ListEndingEarlyStopsThePass)
{
    // The three points land on row 12 at columns 6, 12 and 18.
    for (int16_t x : {-6, 0, 6}) ASSERT_EQ(queue(point(x, 0, 12, 3)), 0);
    // Cutting record 0's link makes the pass stop after that record even though three are counted,
    // so only column 6 is drawn.
    polygon_next_index[0] = -1; // the list claims three records but ends after one
    shape3d_render_queued_primitives();
    EXPECT_EQ(window_pixel(window, 6, 12), 3);
    EXPECT_EQ(window_pixel(window, 12, 12), UNDRAWN_COLOUR);
    EXPECT_EQ(window_pixel(window, 18, 12), UNDRAWN_COLOUR);
    // Even a cut-short pass resets the count and the end marker.
    EXPECT_EQ(polyinfonumpolys, 0);
    EXPECT_EQ(polygon_next_index[polyinfo_primitive_capacity], -1);
}

TEST_F(RenderPassTest, HighResolutionTargetTakesTheSceneInOneBatch)
{
    // With the high-resolution target the quad's record is never drawn; the snapshot check below
    // proves it.
    ASSERT_EQ(queue(quad(3, 3, 12, 5)), 0); // classic records are not drawn
    const struct {
        uint16_t paint;
        uint8_t kind;
    } entries[] = {{5, 0}, {118, 0}, {22, 0}, {5, 0x80}, {10, 3}, {7, 1}, {9, 5}};
    for (const auto& e : entries) ampliview_scene_append(e.paint, e.kind);
    hires3d_spy_install(1);
    const memory_snapshot before;
    shape3d_render_queued_primitives();
    // Entry indices keep counting across the skipped paint-118 entry, so the paint-22 call carries
    // index 2. The paint-22 call's fields 28 and 0x77DD are its colour and mask, and 1 is its
    // pattern-list value.
    const std::vector<hires3d_spy_call> expected = {
        {"hires_begin", {}},
        {"batch_begin", {}},
        {"render", {0, 0, 5, 5, 0, 0, 0xFFFF}},
        // paint 118: patterned with mask 0, skipped
        {"render", {2, 0, 28, 28, 0, 1, 0x77DD}},
        {"render", {3, 0x80, 5, 5, 0, 0, 0xFFFF}}, // the ghost bit passed on
        {"render", {4, 3, 10, 11, 12, 0, 0}},      // wheel: colours of paints 10, 11, 12
        {"render", {5, 1, 7, 0, 0, 0, 0}},
        {"render", {6, 5, 9, 0, 0, 0, 0}},
        {"batch_end", {}},
        {"draw_shadows", {}},
        {"hires_end", {}},
        {"reset", {}},
    };
    EXPECT_EQ(hires3d_spy_calls, expected);
    // The scene goes only to the batch calls, so no memory in the snapshot changes.
    EXPECT_TRUE(before.changed().empty());
    EXPECT_EQ(polyinfonumpolys, 0);
    // The pass empties both the classic queue and the scene list.
    EXPECT_EQ(ampliview_scene_count, 0u);
}

// --- the legacy render stack -------------------------------------------------

constexpr int16_t UNSET = 0x7777;

// Fills the render stack with UNSET before each pass so that any word the pass leaves alone is
// visible; words 0..3 are W0..W3 and words 4..7 are O0..O3, where the context points.
class LegacyWordsTest : public RenderPassTest {
protected:
    void SetUp() override
    {
        RenderPassTest::SetUp();
        std::fill(std::begin(legacy_execution_residue), std::end(legacy_execution_residue), UNSET);
        // The base 0x0100 and 0x2345 reappear in the polygon cases as O1 (0x100 + 6 + 16) and O2.
        context = {&legacy_execution_residue[4], 0x0100, 0x2345, 20628, 0};
        shape3d_set_legacy_render_stack(legacy_execution_residue, KIT_LEGACY_FP, KIT_LEGACY_CS, &context);
    }
    void TearDown() override
    {
        // Null pointers replace the stack before the base teardown runs.
        shape3d_set_legacy_render_stack(nullptr, 0, 0, nullptr);
        RenderPassTest::TearDown();
    }
    std::vector<int16_t> words() const
    {
        // Only the first eight words are compared: the W and O words.
        return std::vector<int16_t>(legacy_execution_residue, legacy_execution_residue + 8);
    }
    legacy_render_context context{};
};

// Wraps a 32-bit value to the signed 16-bit word the stack holds, since KIT_LEGACY_FP,
// KIT_LEGACY_CS and their offsets are compared as int16_t.
int16_t s16(int32_t v) { return static_cast<int16_t>(v); }

TEST_F(LegacyWordsTest, WordsOfEachPrimitiveKind)
{
    shape_spec sphere3, sphere1, wheel;
    sphere3.vertices = {{0, 0, 12}, {3, 0, 12}};
    sphere3.primitives = {{11, 0, {4}, {0, 1}}};
    sphere1 = sphere3;
    // An edge vertex at x = 1 shrinks the sphere to one row; W0 is then left unwritten, where the
    // three-row sphere writes 21.
    sphere1.vertices[1].x = 1;
    wheel.vertices = {{0, 0, 40}, {0, 20, 40}, {20, 0, 40}, {5, 0, 60}, {5, 20, 60}, {25, 0, 60}};
    wheel.primitives = {{12, 0, {10}, {0, 1, 2, 3, 4, 5}}};
    // The quad's record starts at 0 and has 4 points: O1 = 0x100 + 6 + 16.
    const int16_t o1 = 0x116, o2 = 0x2345;
    const struct {
        const char* what;
        std::vector<shape_spec> objects;
        bool two_colour;
        std::vector<int16_t> expected; // W0..W3, O0..O3
    } cases[] = {
        {"solid polygon", {quad(3, 3, 12, 5)}, false, {21, 2, s16(KIT_LEGACY_FP), 0x131F, UNSET, o1, o2, UNSET}},
        {"patterned polygon", {quad(3, 3, 12, 22)}, false, {2, s16(KIT_LEGACY_FP), 0x1348, s16(KIT_LEGACY_CS), 0x77DD, o1, o2, UNSET}},
        {"patterned, mask 0", {quad(3, 3, 12, 118)}, false, {UNSET, UNSET, UNSET, UNSET, 0, o1, o2, UNSET}},
        {"two-colour polygon", {quad(3, 3, 12, 2)}, true, {s16(KIT_LEGACY_FP), 0x13E1, s16(KIT_LEGACY_CS), 7, 4, o1, o2, UNSET}},
        {"line", {line(-6, -5, 5, -5, 12, 3)}, false, {s16(KIT_LEGACY_FP), 0x13FF, s16(KIT_LEGACY_CS), 6, UNSET, UNSET, UNSET, UNSET}},
        {"sphere", {sphere3}, false, {21, s16(KIT_LEGACY_FP), 0x1477, s16(KIT_LEGACY_CS), UNSET, UNSET, UNSET, UNSET}},
        {"one-row sphere", {sphere1}, false, {UNSET, s16(KIT_LEGACY_FP), 0x1477, s16(KIT_LEGACY_CS), UNSET, UNSET, UNSET, UNSET}},
        {"wheel", {wheel}, false, {s16(KIT_LEGACY_FP), 0x145D, s16(KIT_LEGACY_CS), s16(KIT_LEGACY_FP - 50), 20648, UNSET, UNSET, UNSET}},
        {"point", {point(0, 0, 12, 3)}, false, {0, 0, s16(KIT_LEGACY_FP), 0x148D, UNSET, UNSET, UNSET, UNSET}},
    };
    // Each case starts from UNSET words and reset lists, so the two-colour list moves from one
    // case do not carry into the next.
    for (const auto& c : cases) {
        std::fill(std::begin(legacy_execution_residue), std::end(legacy_execution_residue), UNSET);
        material_lists_reset();
        // These are the same moves as in TwoColourFill: paint 2 becomes a two-colour fill of
        // colours 2 and 7 with mask 0x77DD.
        if (c.two_colour) {
            material_patlist_ptr_cpy = MATERIAL_COLOR_LIST;
            material_patlist2_ptr_cpy = MATERIAL_PATTERN2_LIST + 20;
            material_clrlist2_ptr_cpy = MATERIAL_COLOR_LIST + 5;
        }
        // The camera is selected again after the stack is refilled.
        camera();
        for (const auto& o : c.objects) ASSERT_EQ(queue(o), 0) << c.what;
        const memory_snapshot before;
        shape3d_render_queued_primitives();
        EXPECT_EQ(words(), c.expected) << c.what;
        // Only the mask-0 case has O0 equal to 0; for it the pass must leave memory untouched.
        if (c.expected[4] == 0) {
            EXPECT_TRUE(before.changed().empty()) << c.what; // the mask-0 polygon draws nothing
        }
    }
}

// W0 counts the non-ghost records stored before the point, and W1 the records drawn before it, so
// the two differ when storage order and depth order differ.
TEST_F(LegacyWordsTest, PointWordsCountStoredAndDrawnRecordsWithoutGhosts)
{
    // Fill kind 3 for paint 3 (the fill kinds read from the colour list): a
    // ghost polygon of it draws nothing but is still a ghost record.
    material_patlist_ptr_cpy = MATERIAL_COLOR_LIST;
    shape_spec near_then_far = quad(3, 3, 12, 5);
    // A point at (8, 8, 24) is added to the quad's own shape: one record stored after the quad but
    // drawn before it, since it is farther.
    near_then_far.vertices.push_back({8, 8, 24});
    near_then_far.primitives.push_back({1, 0, {6}, {4}});
    const struct {
        const char* what;
        std::vector<std::pair<shape_spec, uint8_t>> objects;
        int16_t w0, w1;
    } cases[] = {
        {"ghost before", {{quad(3, 3, 12, 3), SHAPE_FLAG_GHOST}, {point(8, 8, 12, 6), 0}}, 0, 0},
        {"solid before", {{quad(3, 3, 12, 5), 0}, {point(8, 8, 12, 6), 0}}, 1, 1},
        // Stored second, drawn first (the point is farther).
        {"drawn before", {{near_then_far, 0}}, 1, 0},
    };
    for (const auto& c : cases) {
        camera();
        // Each case repaints the canary so the count of changed pixels below sees only this pass.
        window_fill(window, UNDRAWN_COLOUR);
        for (const auto& [spec, flags] : c.objects) ASSERT_EQ(queue(spec, flags), 0) << c.what;
        shape3d_render_queued_primitives();
        EXPECT_EQ(legacy_execution_residue[0], c.w0) << c.what;
        EXPECT_EQ(legacy_execution_residue[1], c.w1) << c.what;
        // With these lists paints 3 and 5 are fill kinds 3 and 5: only the
        // point is drawn.
        int changed = 0;
        // The whole 24 x 24 window is scanned, border included, and exactly one pixel, the point,
        // may differ.
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) changed += window_pixel(window, x, y) != UNDRAWN_COLOUR ? 1 : 0;
        EXPECT_EQ(changed, 1) << c.what;
    }
}

// Rotating the camera writes four words at O0..O3. With one non-zero angle they are -sin, cos, F
// and an address; with two or three they are a count, F, an address and CS. All-zero angles, or a
// yaw of 256, 512 or 768 alone, write nothing.
TEST_F(LegacyWordsTest, CameraWords)
{
    // F is KIT_LEGACY_FP minus 42.
    const int16_t f = s16(KIT_LEGACY_FP - 42), cs = s16(KIT_LEGACY_CS);
    auto neg_sin = [](uint16_t a) { return s16(-sin_fast(a)); };
    const struct {
        uint16_t roll, pitch, yaw;
        std::vector<int16_t> o; // empty: unchanged
    } cases[] = {
        {10, 20, 30, {7, f, 0x15FA, cs}},
        {10, 0, 30, {5, f, 0x156A, cs}},
        {10, 20, 0, {6, f, 0x156A, cs}},
        {0, 20, 30, {3, f, 0x156A, cs}},
        {10, 0, 0, {neg_sin(10), cos_fast(10), f, 0x14BA}},
        {0, 20, 0, {neg_sin(20), cos_fast(20), f, 0x14D3}},
        {0, 0, 30, {neg_sin(30), cos_fast(30), f, 0x1513}},
        {1024, 0, 30, {neg_sin(30), cos_fast(30), f, 0x1513}}, // whole turns do not count
        {0, 0, 0x101, {neg_sin(0x101), cos_fast(0x101), f, 0x1513}},
        {0, 0, 0, {}},
        {0, 0, 256, {}},
        {0, 0, 512, {}},
        {0, 0, 768, {}},
    };
    // The same rectangle that camera() uses, the view inside the border.
    const rect view = {2, 21, 2, 21};
    for (const auto& c : cases) {
        std::fill(std::begin(legacy_execution_residue), std::end(legacy_execution_residue), UNSET);
        select_cliprect_rotate(c.roll, c.pitch, c.yaw, &view, 0);
        const std::vector<int16_t> expected = c.o.empty() ? std::vector<int16_t>(4, UNSET) : c.o;
        EXPECT_EQ(std::vector<int16_t>(legacy_execution_residue + 4, legacy_execution_residue + 8), expected)
            << c.roll << " " << c.pitch << " " << c.yaw;
        // Camera selection never touches W0.
        EXPECT_EQ(legacy_execution_residue[0], UNSET);
    }
}

} // namespace
