// SPDX-License-Identifier: GPL-2.0-or-later
// The legacy render stack: arming and disarming, the words each retention
// call stores, the crack line's words, and an unarmed stack that leaves a
// canary-filled residue untouched whatever is drawn.
#include "render/legacy_render_stack.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kit/render_kit.h"
#include "render/line_draw.h"
#include "render/polygon_raster.h"
#include "render/sphere_wheel.h"
#include "render/shape_blit.h"
#include "simulation/car_motion_state.h"
#include "simulation/player_tick.h"

namespace {


// Each test starts from a fresh render kit, a residue whose every word holds 0x7777, a context
// whose words begin at residue word 4, and a 64 by 48 window selected as the drawing target.
class LegacyRenderStackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        render_kit_fresh();
        // The 0x7777 fill lets a test tell an untouched word from a stored one, and the tables
        // below expect 0x7777 wherever nothing was written.
        std::fill(std::begin(legacy_execution_residue), std::end(legacy_execution_residue), static_cast<int16_t>(0x7777));
        // Pointing the context's words at residue word 4 makes stores through the context land in
        // the same array as the stack words, so o(i) can read them. The 0x2345 comes back as the
        // opponent context's primitive_buffer_segment once the stack is armed.
        context = {&legacy_execution_residue[4], 0, 0x2345, 20628, 0};
        window = sprite_make_wnd(64, 48);
        sprite_select_target(window);
    }
    void arm() { shape3d_set_legacy_render_stack(legacy_execution_residue, KIT_LEGACY_FP, KIT_LEGACY_CS, &context); }
    // w(i) reads stack word i, and o(i) reads word 4 + i, which is where the context stores its
    // words.
    int16_t w(int i) const { return legacy_execution_residue[i]; }
    int16_t o(int i) const { return legacy_execution_residue[4 + i]; }
    legacy_render_context context{};
    sprite* window = nullptr;
};

// Arming copies the segment and the frame pointer and sets the headings flag. A null context
// clears the flag and the context's words even when a stack is given. A null stack leaves the
// wheel headings null.
TEST_F(LegacyRenderStackTest, ArmingAndDisarming)
{
    EXPECT_EQ(legacy_render_wheel_headings, nullptr);
    arm();
    EXPECT_EQ(legacy_render_player_headings_active, 1);
    EXPECT_EQ(legacy_opponent_render_context.primitive_buffer_segment, 0x2345);
    EXPECT_EQ(legacy_render_polygon_frame_pointer, KIT_LEGACY_FP);
    int16_t other[4] = {};
    shape3d_set_legacy_render_stack(other, KIT_LEGACY_FP, KIT_LEGACY_CS, nullptr);
    EXPECT_EQ(legacy_render_player_headings_active, 0);
    EXPECT_EQ(legacy_opponent_render_context.words, nullptr);
    shape3d_set_legacy_render_stack(nullptr, 0, 0, nullptr);
    EXPECT_EQ(legacy_render_player_headings_active, 0);
    EXPECT_EQ(legacy_render_wheel_headings, nullptr);
}

TEST_F(LegacyRenderStackTest, RetentionCalls)
{
    arm();
    shape3d_retain_legacy_skybox_horizon(11);
    const int16_t rect[3] = {21, 22, 23};
    shape3d_retain_legacy_skybox_rect(rect);
    EXPECT_EQ(o(0), 11);
    EXPECT_EQ(o(1), 21);
    EXPECT_EQ(o(3), 23);
    // Crack bounds overwrite O2 and O3, so the 23 that the rect stored in O3 becomes 32.
    shape3d_retain_legacy_crack_bounds(31, 32);
    EXPECT_EQ(o(2), 31);
    EXPECT_EQ(o(3), 32);
    const int16_t points[4] = {41, 42, 43, 44};
    shape3d_retain_legacy_skybox_points(points);
    EXPECT_EQ(w(0), 41);
    EXPECT_EQ(w(3), 44);
}

TEST_F(LegacyRenderStackTest, CrackLineWords)
{
    // Word n of the record holds 100 + n.
    const line_setup s = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113};
    // This confirms that word n of the record is its nth field, so the tables below can name each
    // word by its value.
    for (int i = 0; i < LINE_SETUP_WORDS; ++i) ASSERT_EQ(line_setup_word(&s, i), 100 + i);
    // Each case sets whether the stack (W) and the context (O) are armed, plus the slow and drawn
    // arguments. With slow set to 1, W gets words 0..3 and O gets words 10..13. With slow set to
    // 0, W gets CS + 2508, FP - 80, word 0 and word 1, and O gets words 8..11; an undrawn line
    // puts the passed -5 in W0 instead. A side that is not armed keeps 0x7777.
    const struct {
        bool w_set, o_set;
        uint16_t slow;
        int16_t drawn;
        int16_t w[4];
        int16_t o[4];
    } cases[] = {
        {true, true, 1, 1, {100, 101, 102, 103}, {110, 111, 112, 113}},
        {true, true, 0, 1, {static_cast<int16_t>(KIT_LEGACY_CS + 2508), static_cast<int16_t>(KIT_LEGACY_FP - 80), 100, 101}, {108, 109, 110, 111}},
        {true, true, 0, 0, {-5, static_cast<int16_t>(KIT_LEGACY_FP - 80), 100, 101}, {108, 109, 110, 111}},
        {false, true, 1, 0, {0x7777, 0x7777, 0x7777, 0x7777}, {110, 111, 112, 113}},
        {false, true, 0, 0, {0x7777, 0x7777, 0x7777, 0x7777}, {108, 109, 110, 111}},
        {true, false, 0, 1, {static_cast<int16_t>(KIT_LEGACY_CS + 2508), static_cast<int16_t>(KIT_LEGACY_FP - 80), 100, 101}, {0x7777, 0x7777, 0x7777, 0x7777}},
    };
    for (const auto& c : cases) {
        // Refilling the residue for each case stops words stored by the previous case from passing
        // for this one.
        std::fill(std::begin(legacy_execution_residue), std::end(legacy_execution_residue), static_cast<int16_t>(0x7777));
        shape3d_set_legacy_render_stack(c.w_set ? legacy_execution_residue : nullptr, KIT_LEGACY_FP, KIT_LEGACY_CS, c.o_set ? &context : nullptr);
        shape3d_retain_legacy_crack_line(&s, -5, c.slow, c.drawn);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(w(i), c.w[i]) << "W" << i << " slow " << c.slow << " drawn " << c.drawn;
            EXPECT_EQ(o(i), c.o[i]) << "O" << i << " slow " << c.slow << " drawn " << c.drawn;
        }
    }
}

// The line from (2, 3) to (20, 9) in colour 5 with the slow flag clear is drawn. Its words follow
// the slow 0, drawn layout, and its first pixel lands at (2, 3).
TEST_F(LegacyRenderStackTest, CrackLineTellsWhetherItDrew)
{
    arm();
    slow_video_mgmt_copy = 0;
    preRender_crack_line(2, 3, 20, 9, 5);
    EXPECT_EQ(w(0), static_cast<int16_t>(KIT_LEGACY_CS + 2508));
    EXPECT_EQ(w(2), 0);  // x fraction
    EXPECT_EQ(w(3), 2);  // x
    EXPECT_EQ(o(0), 5);  // colour (word 8)
    EXPECT_EQ(o(1), 8);  // type: a shallow line rightward
    EXPECT_EQ(window_pixel(window, 2, 3), 5);
    preRender_crack_line(-20, 3, -10, 9, 5); // wholly left: rejected
    // Once the line is rejected, W0 no longer holds CS + 2508, and O1 holds 0x02FF, with the left
    // flag in the high byte.
    EXPECT_EQ(w(0), 9);
    EXPECT_EQ(o(1), 0x02FF);
}

// With the stack unarmed, no drawing step touches the residue.
TEST_F(LegacyRenderStackTest, UnarmedStackLeavesTheResidueAlone)
{
    // arm() is never called in this test, so the copy holds the 0x7777 fill from SetUp.
    int16_t canary[LEGACY_RESIDUE_WORDS];
    std::copy(std::begin(legacy_execution_residue), std::end(legacy_execution_residue), canary);
    // The slow flag is set here: this is the case in which an armed stack stores words 0..3 of
    // each crack line.
    slow_video_mgmt_copy = 1;
    for (int i = 0; i < 20; ++i) {
        preRender_crack_line(static_cast<int16_t>(i * 3 - 10), 1, static_cast<int16_t>(70 - i), 40, 3);
        preRender_line(static_cast<int16_t>(i), 0, 30, static_cast<int16_t>(i * 2), 4);
    }
    const screen_point tri[] = {{1, 1}, {40, 5}, {10, 30}};
    preRender_default(6, 3, tri);
    preRender_patterned(0x77DD, 6, 3, tri);
    preRender_two_color(0x77DD, 6, 7, 3, tri);
    preRender_sphere(30, 20, 30, 2);
    preRender_sphere(30, 20, 300, GRILLE_COLOUR);
    const screen_point wheel[4] = {{30, 20}, {40, 20}, {30, 30}, {34, 20}};
    preRender_wheel(wheel, WHEEL_RIM_SCALE, 1, 2, 3);
    draw_beveled_border(2, 2, 30, 20, 1, 2, 3, 4);
    EXPECT_TRUE(std::equal(std::begin(canary), std::end(canary), std::begin(legacy_execution_residue)));
    EXPECT_EQ(legacy_render_player_headings_active, 0);
}

} // namespace
