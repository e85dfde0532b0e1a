// SPDX-License-Identifier: GPL-2.0-or-later
// The drawing stage of a race picture: the explosion over a crashed car
// (scaled to its rectangle, clipped to the view, one of three pictures by
// tick), the race clock in the LED font only while driving after the first
// input, and the layers it leaves for the presentation.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "kit/render_kit.h"
#include "render/bitmap_font.h"
#include "render/frame_camera.h"
#include "render/frame_present.h"
#include "render/frame_scene.h"
#include "render/line_draw.h"
#include "render/race_assets.h"
#include "render/race_frame_draw.h"
#include "render/race_overlays.h"
#include "render/shape3d_camera.h"
#include "render/skybox.h"
#include "render/text_format.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/track_tables.h"
#include "tools/datakit/font_writer.h"
#include "tools/datakit/resource_builder.h"

namespace {

// A font whose every digit and ':' is a filled block of w x rows pixels.
uint8_t* make_block_font(int16_t rows, int w)
{
    // Each glyph is a solid rows x w block. The advance of w + 1 leaves one blank column between
    // characters. The space gets a block too, so every character of a clock text such as " 1:01"
    // fills its cell.
    font_spec spec;
    spec.rows = rows;
    spec.advance = static_cast<uint16_t>(w + 1);
    std::vector<std::string> glyph(static_cast<size_t>(rows), std::string(static_cast<size_t>(w), '#'));
    for (char c : std::string("0123456789: ")) spec.glyphs[static_cast<uint8_t>(c)] = font_glyph_of(glyph, w);
    const std::vector<uint8_t> file = build_font(spec);
    // The built font file is copied into a "font" resource chunk, and the chunk's bytes are
    // returned as the font definition.
    uint8_t* chunk = mmgr_alloc_resbytes("font", static_cast<int32_t>(file.size()));
    std::copy(file.begin(), file.end(), chunk);
    return chunk;
}

// Each test draws into a 320 x 200 render window cleared to colour 0, so any nonzero pixel counts
// as drawn.
class RaceFrameDrawTest : public RenderPictureTest {
protected:
    void SetUp() override
    {
        RenderPictureTest::SetUp();
        init_polyinfo();
        render_window_sprite = sprite_make_wnd(320, 200);
        window_fill(render_window_sprite, 0);
        sprite_select_render_window();
        // Three explosion pictures of 8 x 8 in colours 7, 8, 9, anchored at their middle.
        for (int k = 0; k < 3; ++k) {
            // Each picture has its own colour (7, 8 or 9), so a test can tell from the colour
            // alone which picture was drawn.
            sdgame2shapes[k] = make_plain_shape(8, 8, std::vector<uint8_t>(64, static_cast<uint8_t>(7 + k)), 4, 4);
            sdgame2_widths[k] = 8;
        }
        // The default font has 5 rows and the LED font has 7. The clock test checks that the 5-row
        // default is current again after the clock is drawn.
        fontdefptr = make_block_font(5, 3);
        fontledresptr = make_block_font(7, 4);
        font_set_fontdef();
        // The race texts, all empty; the sky in plain colour 0.
        std::vector<resource_entry_spec> texts;
        // All seven race texts are empty, so they put nothing into the window.
        for (const char* id : {"epre", "erpl", "ewww", "eopp", "epen", "edm1", "edm2"}) texts.push_back({id, text_entry("")});
        const std::vector<uint8_t> game = build_resource_file(texts);
        gameresptr = mmgr_alloc_resbytes("game", static_cast<int32_t>(game.size()));
        std::copy(game.begin(), game.end(), gameresptr);
        detail_level = 4;
        state = game_state{};
        frame_state = &state;
        // Replay mode 2 and camera mode 1 keep the clock and the in-car water off unless a test
        // changes them.
        game_replay_mode = 2;
        cameramode = 1;
    }
    // Each call starts from a fresh view: upright, with the rotation built from zero angles,
    // following the player's car, and with the given camera heading.
    void draw(const rect& view, uint16_t heading = 0)
    {
        frame_current_view = frame_view{};
        frame_current_view.camera.up_sign = 1;
        frame_current_view.roll_pitch = *mat_rot_zxy(0, 0, 0, 1);
        frame_current_view.camera_heading = heading;
        frame_current_view.followed.car = &frame_state->player;
        update_frame_draw(0, &view);
    }
    // Pixels of the render window with a nonzero colour, as (x, y, colour).
    static std::set<std::tuple<int, int, int>> drawn()
    {
        std::set<std::tuple<int, int, int>> out;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (const uint8_t v = window_pixel(render_window_sprite, x, y); v != 0) out.insert({x, y, v});
        return out;
    }
    // The rectangle is half-open, and its fields run left, right, top, bottom.
    static std::set<std::tuple<int, int, int>> block(const rect& r, int colour)
    {
        std::set<std::tuple<int, int, int>> out;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) out.insert({x, y, colour});
        return out;
    }
};

TEST_F(RaceFrameDrawTest, ExplosionFillsTheCrashRectangleOfACarDrawnWhileCrashed)
{
    frame_car_slots[0].drawn_while_crashed = 1;
    frame_car_slots[0].crash_rect = {100, 140, 50, 90}; // 40 x 40: five times the picture
    draw({0, 320, 0, 200});
    // Tick 0 selects the first picture (colour 7), stretched over the whole 40 x 40 rectangle.
    EXPECT_EQ(drawn(), block({100, 140, 50, 90}, 7));
}

TEST_F(RaceFrameDrawTest, ExplosionPictureChangesEveryFourTicks)
{
    // The picture index is (tick / 4) mod 3. Tick 3 gives 0 (colour 7), tick 4 gives 1 (colour 8),
    // tick 11 gives 2 (colour 9), and tick 12 gives 3 mod 3 = 0, back to colour 7.
    for (const auto& [tick, colour] : std::vector<std::pair<uint16_t, int>>{{3, 7}, {4, 8}, {11, 9}, {12, 7}}) {
        // drawn() compares the whole window, so the previous iteration's pixels must be cleared
        // first.
        window_fill(render_window_sprite, 0);
        state.frame = tick;
        frame_car_slots[1].drawn_while_crashed = 1;
        frame_car_slots[1].crash_rect = {100, 116, 50, 66};
        draw({0, 320, 0, 200});
        EXPECT_EQ(drawn(), block({100, 116, 50, 66}, colour)) << "tick " << tick;
    }
}

TEST_F(RaceFrameDrawTest, ACrashedCarOutsideTheViewShowsNoExplosion)
{
    frame_car_slots[0].drawn_while_crashed = 1;
    frame_car_slots[0].crash_rect = {100, 140, 150, 190};
    // The crash rectangle covers rows 150 to 190 and the view ends at row 120, so the two do not
    // overlap.
    draw({0, 320, 0, 120});
    EXPECT_TRUE(drawn().empty());
}

TEST_F(RaceFrameDrawTest, AnExplosionAtTheEdgeIsClippedToTheView)
{
    frame_car_slots[0].drawn_while_crashed = 1;
    frame_car_slots[0].crash_rect = {300, 340, 50, 90};
    draw({0, 320, 0, 200});
    EXPECT_EQ(drawn(), block({300, 320, 50, 90}, 7));
    // Clipping changes the slot's stored rectangle too: the right edge goes from 340 to 320, which
    // leaves 20 drawn columns.
    EXPECT_EQ(frame_car_slots[0].crash_rect.right, 320) << "the rectangle itself is clipped to the view";
}

TEST_F(RaceFrameDrawTest, InDirtyRectangleModeTheExplosionTakesTheCarsLayer)
{
    // In dirty-rectangle mode the explosion is drawn over the other-car layer's rectangle, not
    // over the slot's own crash rectangle.
    slow_video_mgmt_copy = 1;
    frame_car_slots[1].drawn_while_crashed = 1;
    frame_car_slots[1].crash_rect = {0, 8, 0, 8};
    for (int i = 0; i < FRAME_RECT_LAYERS; ++i) frame_layer_rects[i] = empty_rect;
    frame_layer_rects[FRAME_LAYER_OTHER_CAR] = {200, 216, 100, 116};
    draw({0, 320, 0, 200}, 77);
    EXPECT_EQ(drawn(), block({200, 216, 100, 116}, 7));
    // The layer rectangles and the camera heading are recorded for page 0.
    EXPECT_EQ(frame_rects_page0[FRAME_LAYER_OTHER_CAR].left, 200) << "the layers go to the page drawn";
    EXPECT_EQ(frame_buffer_camera_headings[0], 77);
    EXPECT_EQ(last_rendered_camera_heading, 77);
}

// The water of a sunk car rises over four seconds from its end tick: half
// the view after two seconds. The end tick is the followed car's own.
TEST_F(RaceFrameDrawTest, TheInCarViewOfASunkCarShowsTheWaterRisingFromItsEndTick)
{
    // At 20 ticks a second, water rows = view height x ticks since the end tick / 80, capped at
    // the view height. 40 ticks give 50 rows. 340 ticks give the full 100 rows. The opponent's 20
    // ticks give 25 rows.
    framespersec = 20;
    skybox[SKYBOX_THIRD_COLOUR] = 6;
    // Camera mode 0 is the in-car view, the only view where water is drawn.
    cameramode = 0;
    slow_video_mgmt_copy = 1;
    // Driving after the first input: no text but the clock (its own layer).
    game_replay_mode = 0;
    state.race_mode = 1;
    struct {
        const char* name;
        bool opponent;
        uint16_t frame, player_end, opponent_end;
        int16_t water_rows;
    } cases[] = {
        {"player, two seconds", false, 100, 60, 0, 50},
        {"player, four seconds and more", false, 400, 60, 0, 100},
        {"opponent's end tick", true, 100, 0, 80, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window_fill(render_window_sprite, 0);
        // Each case starts with empty layers, so the texts layer read below can only come from
        // this case's water.
        for (int i = 0; i < FRAME_LAYERS; ++i) frame_layer_rects[i] = empty_rect;
        state.frame = c.frame;
        state.pEndFrame = c.player_end;
        state.oEndFrame = c.opponent_end;
        car_state& car = c.opponent ? state.opponent : state.player;
        car.crash_state = 2;
        frame_current_view = frame_view{};
        frame_current_view.camera.up_sign = 1;
        frame_current_view.roll_pitch = *mat_rot_zxy(0, 0, 0, 1);
        frame_current_view.followed.car = &car;
        frame_current_view.followed.is_opponent = c.opponent ? 1 : 0;
        const rect view = {0, 320, 50, 150};
        update_frame_draw(0, &view);
        const int16_t top = static_cast<int16_t>(150 - c.water_rows);
        std::set<std::tuple<int, int, int>> water = block({0, 320, top, 150}, 6);
        std::set<std::tuple<int, int, int>> seen;
        for (const auto& p : drawn())
            if (std::get<1>(p) >= 50) seen.insert(p);
        EXPECT_EQ(seen, water) << "below the clock";
        // The water's area is reported in the texts layer.
        const rect texts = frame_layer_rects[FRAME_LAYER_TEXTS];
        EXPECT_EQ(texts.top, top);
        EXPECT_EQ(texts.bottom, 150);
        // The crash state is cleared so that the next case's other car is not also sunk.
        car.crash_state = 0;
    }
}

TEST_F(RaceFrameDrawTest, NoWaterOutsideTheInCarView)
{
    framespersec = 20;
    skybox[SKYBOX_THIRD_COLOUR] = 6;
    cameramode = 1;
    state.frame = 100;
    state.player.crash_state = 2;
    draw({0, 320, 0, 200});
    EXPECT_TRUE(drawn().empty());
}

// A sky that asks for the whole view makes layer 0 the view and empties the others.
TEST_F(RaceFrameDrawTest, ASkyThatAsksForTheWholeViewEmptiesTheOtherLayers)
{
    slow_video_mgmt_copy = 1;
    for (int i = 0; i < FRAME_LAYERS; ++i) frame_layer_rects[i] = {1, 2, 3, 4};
    frame_current_view = frame_view{};
    // With the camera upside down, the sky repaints the whole view.
    frame_current_view.camera.up_sign = -1; // upside down: the sky repaints the whole view
    frame_current_view.roll_pitch = *mat_rot_zxy(0, 0, 0, 1);
    frame_current_view.camera_heading = 5;
    frame_current_view.followed.car = &state.player;
    const rect view = {0, 320, 10, 190};
    update_frame_draw(0, &view);
    EXPECT_EQ(frame_rects_page0[FRAME_LAYER_TEXTS].top, 10);
    EXPECT_EQ(frame_rects_page0[FRAME_LAYER_TEXTS].bottom, 190);
    // Every layer after the first reads as empty (left 9999), even though all of them were
    // prefilled with {1, 2, 3, 4}.
    for (int i = 1; i < FRAME_LAYERS; ++i) EXPECT_EQ(frame_rects_page0[i].left, 9999) << "layer " << i;
    EXPECT_EQ(frame_buffer_camera_headings[0], 5);
}

// One clock situation: the replay mode, the race mode, and whether the clock is expected.
struct clock_case {
    const char* name;
    int16_t replay_mode;
    uint8_t race_mode;
    bool drawn;
};

class RaceClockTest : public RaceFrameDrawTest, public ::testing::WithParamInterface<clock_case> {};

TEST_P(RaceClockTest, TheClockIsDrawnOnlyWhileDrivingAfterTheFirstInput)
{
    const clock_case& c = GetParam();
    slow_video_mgmt_copy = 1;
    for (int i = 0; i < FRAME_RECT_LAYERS; ++i) frame_layer_rects[i] = empty_rect;
    game_replay_mode = c.replay_mode;
    state.race_mode = c.race_mode;
    framespersec = 20;
    elapsed_time1 = 20;
    // roofbmpheight 10 puts the clock's top at row 12.
    elapsed_time2 = 1200; // 61 seconds at 20 ticks a second: " 1:01"
    roofbmpheight = 10;
    dialog_fnt_colour = 5;
    draw({0, 320, 0, 200});
    const rect clock = frame_layer_rects[FRAME_LAYER_CLOCK];
    if (c.drawn) {
        EXPECT_STREQ(resID_buffer, " 1:01");
        // Each LED character advances 5 columns, so from x 140 the third character, ':', starts at
        // x 150.
        EXPECT_EQ(clock.left, 140);
        EXPECT_EQ(clock.top, 12);
        EXPECT_EQ(clock.bottom, 12 + 7 + 1) << "the LED font's rows and the shadow";
        EXPECT_EQ(window_pixel(render_window_sprite, 150, 12), 5) << "the ':' in the text colour";
    } else {
        // An undrawn clock leaves its layer empty.
        EXPECT_EQ(clock.left, 9999);
    }
    EXPECT_EQ(active_font_definition, fontdefptr) << "the default font is current again";
    EXPECT_EQ(font_glyph_height, 5);
}

// Each instance takes the case's name as its test name.
INSTANTIATE_TEST_SUITE_P(Cases, RaceClockTest,
                         ::testing::Values(clock_case{"driving", 0, 1, true},
                                           clock_case{"before_first_input", 0, 0, false},
                                           clock_case{"replay", 2, 1, false},
                                           clock_case{"start_sequence", 1, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RaceFrameDrawTest, FontSetFontdefTakesTheDefaultFontsRows)
{
    // The LED font sets the glyph height to 7. Switching back with font_set_fontdef restores the
    // default font's 5 rows.
    font_set_fontdef2(fontledresptr);
    EXPECT_EQ(font_glyph_height, 7);
    font_set_fontdef();
    EXPECT_EQ(active_font_definition, fontdefptr);
    EXPECT_EQ(font_glyph_height, 5);
}

} // namespace
