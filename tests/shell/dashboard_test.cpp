// SPDX-License-Identifier: GPL-2.0-or-later
// The cockpit dashboard on small kit-made banks and cars: loading, layout and
// freeing, the background, the wheel and marker by steering, the needles and
// digits, the gear knob during a shift, the redraw decisions of the per-page
// caches (counted as draws on the screen), the part over the 3D view; and the
// sample data's dashboards drawn with their cars' geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/build_info.h"
#include "kit/render_kit.h"
#include "kit/sample_data_copy.h"
#include "kit/shape2d_kit.h"
#include "kit/temp_dir.h"
#include "platform/dos_file.h"
#include "render/frame_present.h"
#include "render/race_assets.h"
#include "render/rle_blit.h"
#include "render/shape2d_bank.h"
#include "render/window_pool.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "shell/dashboard.h"
#include "shell/race_state.h"
#include "shell/shell_reset.h"
#include "simulation/car_data.h"
#include "simulation/game_state.h"
#include "tools/datakit/car_data_builder.h"

namespace fs = std::filesystem;

namespace {

// The kit dashboard: screen positions and colours of its parts.
constexpr int16_t DASH_Y = 150;
constexpr uint8_t DASH_COLOUR = 10, ROOF_COLOUR = 11;
constexpr int16_t WHEEL_X = 130, WHEEL_Y = 190;
constexpr uint8_t WHEEL_COLOURS[3] = {21, 22, 23};
constexpr int16_t INS_X = 100, INS_Y = 155, INS_W = 40, INS_H = 20;
constexpr uint8_t INS_COLOUR = 30, COVER_LEFT_COLOUR = 51, COVER_RIGHT_COLOUR = 53;
constexpr int16_t COVER_W = 8;
constexpr int16_t GBOX_X = 250, GBOX_Y = 160, GBOX_W = 20, GBOX_H = 30;
constexpr uint8_t GBOX_COLOUR = 40;
constexpr uint8_t DIGIT_COLOUR = 60; // + digit
constexpr int16_t DAST_Y = 140, DAST_OPAQUE_W = 50;
constexpr uint8_t DAST_COLOUR = 0x70;
constexpr uint8_t KNOB_COLOUR = 80, MARKER_COLOUR = 90;
constexpr uint8_t SPEED_COLOUR = 100, RPM_COLOUR = 101;
// Digits of the digital speedometer (hundreds, tens, units) in the panel.
constexpr int16_t DIGIT_X[3] = {2, 8, 14};
constexpr int16_t DIGIT_Y = 2;

shape2d_picture solid(const std::string& id, uint16_t w, uint16_t h, uint8_t colour, int16_t x = 0, int16_t y = 0,
                      int16_t anchor = 0)
{
    shape2d_picture p;
    p.id = id;
    p.width = w;
    p.height = h;
    p.pos_x = static_cast<uint16_t>(x);
    p.pos_y = static_cast<uint16_t>(y);
    p.anchor_x = anchor;
    p.anchor_y = anchor;
    p.pixels.assign(static_cast<size_t>(w) * h, colour);
    return p;
}

// A picture of the instrument panel's size: inside the columns [from, to)
// `inside`, elsewhere `outside`.
shape2d_picture columns(const std::string& id, int16_t from, int16_t to, uint8_t inside, uint8_t outside)
{
    shape2d_picture p = solid(id, INS_W, INS_H, outside, INS_X, INS_Y);
    for (int y = 0; y < INS_H; ++y)
        for (int x = from; x < to; ++x) p.pixels[static_cast<size_t>(y * INS_W + x)] = inside;
    return p;
}

struct kit_banks {
    bool roof = true;
    bool dash = true;
    bool dast = false;
    bool dasm = false;
    bool digits = true;
    uint16_t gbox_h = GBOX_H; // at most INS_H: the panels share a window
};

std::vector<uint8_t> stda_bank(const kit_banks& k)
{
    std::vector<shape2d_picture> p;
    if (k.roof) p.push_back(solid("roof", 320, 4, ROOF_COLOUR));
    for (int w = 0; w < 3; ++w)
        p.push_back(solid("whl" + std::to_string(w + 1), 60, 10, WHEEL_COLOURS[w], WHEEL_X, WHEEL_Y));
    p.push_back(solid("ins2", INS_W, INS_H, INS_COLOUR, INS_X, INS_Y));
    p.push_back(solid("gbox", GBOX_W, k.gbox_h, GBOX_COLOUR, GBOX_X, GBOX_Y));
    p.push_back(columns("ins1", 0, COVER_W, COVER_LEFT_COLOUR, 0));
    p.push_back(columns("ins3", INS_W - COVER_W, INS_W, COVER_RIGHT_COLOUR, 0));
    p.push_back(columns("inm1", 0, COVER_W, 0, 255));
    p.push_back(columns("inm3", INS_W - COVER_W, INS_W, 0, 255));
    if (k.dash) p.push_back(solid("dash", 320, 200 - DASH_Y, DASH_COLOUR, 0, DASH_Y));
    if (k.digits)
        for (int d = 0; d < 10; ++d) p.push_back(solid("dig" + std::to_string(d), 4, 6, static_cast<uint8_t>(DIGIT_COLOUR + d)));
    if (k.dast) {
        shape2d_picture dast = solid("dast", 320, 10, 0, 0, DAST_Y), dasm = solid("dasm", 320, 10, 255, 0, DAST_Y);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < DAST_OPAQUE_W; ++x) {
                dast.pixels[static_cast<size_t>(y * 320 + x)] = DAST_COLOUR;
                dasm.pixels[static_cast<size_t>(y * 320 + x)] = 0;
            }
        p.push_back(dast);
        if (k.dasm) p.push_back(dasm);
    }
    return kit_bank_file(p, SHAPE2D_VSH);
}

std::vector<uint8_t> stdb_bank()
{
    return kit_bank_file({solid("gnob", 3, 3, KNOB_COLOUR, 0, 0, 1), solid("gnab", 3, 3, 0, 0, 0, 1),
                          solid("dot ", 3, 3, MARKER_COLOUR, 0, 0, 1), solid("dota", 3, 3, 0, 0, 0, 1),
                          solid("dot1", 3, 3, 0, 0, 0, 1), solid("dot2", 3, 3, 0, 0, 0, 1)},
                         SHAPE2D_VSH);
}

// Marker entry m: x 160 + 3m, y 170 + m / 2 (screen).
int16_t marker_x(int m) { return static_cast<int16_t>(160 + 3 * m); }
int16_t marker_y(int m) { return static_cast<int16_t>(170 + m / 2); }

// Speedometer: centre (10, 10), 20 positions, position k ends at (k, 0);
// rev counter: centre (30, 10), 16 positions, position k ends at (20 + k, 19).
car_kit::car_fields kit_car()
{
    car_kit::car_fields f;
    f.needle_colours = SPEED_COLOUR | (RPM_COLOUR << 8);
    for (int m = 0; m < DASHBOARD_MARKER_ENTRIES; ++m)
        f.steering_marker.push_back({static_cast<uint8_t>(marker_x(m)), static_cast<uint8_t>(marker_y(m))});
    f.speedometer_x = 10;
    f.speedometer_y = 10;
    f.speedometer_positions = 20;
    for (int k = 0; k < 20; ++k) f.speedometer_points.push_back({static_cast<uint8_t>(k), 0});
    f.rev_counter_x = 30;
    f.rev_counter_y = 10;
    f.rev_counter_positions = 16;
    for (int k = 0; k < 16; ++k) f.rev_counter_points.push_back({static_cast<uint8_t>(20 + k), 19});
    return f;
}

car_kit::car_fields digital_car()
{
    car_kit::car_fields f = kit_car();
    f.speedometer_x = 0;
    f.speedometer_y = 0;
    f.speedometer_positions = 0;
    f.speedometer_points.clear();
    for (int k = 0; k < 3; ++k) f.speedometer_points.push_back({static_cast<uint8_t>(DIGIT_X[k]), DIGIT_Y});
    return f;
}

void use_car(const car_kit::car_fields& f)
{
    const std::vector<uint8_t> record = car_kit::encode_simd(f);
    simd_decode(&simd_player, record.data());
}

uint8_t* screen_bytes() { return sprite_page(screen_sprite); }
uint8_t screen_pixel(int x, int y) { return screen_bytes()[full_screen_line_offsets[y] + x]; }
void screen_fill(uint8_t colour)
{
    for (int y = 0; y < SCREEN_HEIGHT; ++y) std::memset(screen_bytes() + full_screen_line_offsets[y], colour, SCREEN_WIDTH);
}
std::vector<uint8_t> screen_copy()
{
    std::vector<uint8_t> s;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        s.insert(s.end(), screen_bytes() + full_screen_line_offsets[y], screen_bytes() + full_screen_line_offsets[y] + SCREEN_WIDTH);
    return s;
}
// Pixels of the screen equal to a colour inside a rectangle.
int count_colour(uint8_t colour, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += screen_pixel(x, y) == colour;
    return n;
}
// Draws reported on the screen's page since the spy was installed.
int screen_draws()
{
    const uint32_t screen = static_cast<uint32_t>(screen_bytes() - memory);
    int n = 0;
    for (const hires_spy_event& e : hires_spy_events) n += e.kind != hires_spy_event::forget && e.page == screen;
    return n;
}
// Changed screen pixels, all inside the rectangle.
bool changes_only_inside(const std::vector<uint8_t>& before, int x0, int y0, int x1, int y1, int* changed)
{
    const std::vector<uint8_t> now = screen_copy();
    *changed = 0;
    bool inside = true;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            if (now[static_cast<size_t>(y * SCREEN_WIDTH + x)] != before[static_cast<size_t>(y * SCREEN_WIDTH + x)]) {
                ++*changed;
                inside = inside && x >= x0 && x < x1 && y >= y0 && y < y1;
            }
    return inside;
}

// The pixels of a run-length shape.
std::vector<uint8_t> rle_pixels(const uint8_t* shape)
{
    shape2d_rle_decoder d;
    shape2d_rle_start(&d, render_page_ref(shape));
    std::vector<uint8_t> pixels;
    uint8_t v = 0;
    while (shape2d_rle_next(&d, &v) != 0) pixels.push_back(v);
    return pixels;
}

struct chunk_view {
    std::string name;
    uint16_t segment, size, state;
    bool operator==(const chunk_view&) const = default;
};
std::vector<chunk_view> live_chunks()
{
    std::vector<chunk_view> v;
    for (int i = 1; i <= mmgr_last_live_chunk && i < MMGR_SLOT_COUNT; ++i)
        if (resources[i].state == MMGR_STATE_LIVE)
            v.push_back({std::string(resources[i].name, strnlen(resources[i].name, MMGR_NAME_LENGTH)), resources[i].segment,
                         resources[i].size, resources[i].state});
    return v;
}

class DashboardTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        render_kit_fresh();
        shell_reset();
        shape2d_install_resource_loaders();
        sprite_select_screen();
        height_above_replaybar = SCREEN_HEIGHT;
        std::memcpy(gameconfig.player_car_id, "KITC", 4);
        use_car(kit_car());
        screen_fill(0);
    }
    void TearDown() override
    {
        dos_file_reset();
        TempDirTest::TearDown();
    }
    // The banks of a car id (four lower-case letters). Freed banks stay in
    // the memory manager's cache by file name, so other banks get other ids.
    void write_banks(const kit_banks& k = {}, const std::string& id = "kitc")
    {
        write_file("stda" + id + ".vsh", stda_bank(k));
        write_file("stdb" + id + ".vsh", stdb_bank());
        std::memcpy(gameconfig.player_car_id, id.data(), 4);
    }
    void load(const kit_banks& k = {}, const std::string& id = "kitc")
    {
        write_banks(k, id);
        setup_car_shapes(DASHBOARD_LOAD);
    }
    // The race frame's calls: the clip of the dashboard area, then the
    // background (on a full redraw) and the instruments.
    static void clip_to_dashboard() { sprite_set_target_clip_bounds(0, SCREEN_WIDTH, dashbmp_y, height_above_replaybar); }
    static void full_frame()
    {
        full_redraw_frames_remaining = 1;
        clip_to_dashboard();
        setup_car_shapes(DASHBOARD_BACKGROUND);
        clip_to_dashboard();
        setup_car_shapes(DASHBOARD_UPDATE);
        full_redraw_frames_remaining = 0;
    }
    static void frame()
    {
        clip_to_dashboard();
        setup_car_shapes(DASHBOARD_UPDATE);
    }
    static car_state& car() { return state.player; }
};

TEST_F(DashboardTest, LoadSetsTheLayoutAndFreeGivesEverythingBack)
{
    write_banks();
    const std::vector<chunk_view> before = live_chunks();
    const uint16_t windows = wnd_count, pool = next_wnd_def;
    setup_car_shapes(DASHBOARD_LOAD);
    EXPECT_EQ(dashbmp_y, DASH_Y);
    EXPECT_EQ(roofbmpheight, 4);
    EXPECT_EQ(dastbmp_y, 0);
    EXPECT_EQ(dastshapeptr, nullptr);
    ASSERT_NE(stdaresptr, nullptr);
    ASSERT_NE(stdbresptr, nullptr);
    EXPECT_EQ(gnobshapes[DASHBOARD_MARKER], kit_locate(stdbresptr, "dot "));
    // A needle speedometer locates no digits.
    EXPECT_EQ(digshapes[0], nullptr);
    // Two panels: the gearbox is taller than the instrument panel.
    ASSERT_NE(dashboard_instrument_sprite, nullptr);
    EXPECT_NE(dashboard_gearbox_sprite, dashboard_instrument_sprite);
    EXPECT_EQ(dashboard_instrument_sprite->width, INS_W);
    EXPECT_EQ(dashboard_instrument_sprite->row_count, INS_H);
    EXPECT_EQ(dashboard_gearbox_sprite->row_count, GBOX_H);
    EXPECT_EQ(wnd_count, windows + 2);
    EXPECT_EQ(drawing_sprite.bitmap.seg, screen_sprite.bitmap.seg);
    setup_car_shapes(DASHBOARD_FREE);
    EXPECT_EQ(live_chunks(), before);
    EXPECT_EQ(wnd_count, windows);
    EXPECT_EQ(next_wnd_def, pool);
    EXPECT_EQ(stdaresptr, nullptr);
    EXPECT_EQ(stdbresptr, nullptr);
    // Freeing what was never loaded (a race set up without dashboard) does nothing.
    setup_car_shapes(DASHBOARD_FREE);
    EXPECT_EQ(live_chunks(), before);
}

TEST_F(DashboardTest, PanelsShareOneWindowWhenTheGearboxFits)
{
    kit_banks k;
    k.gbox_h = 10;
    write_banks(k, "kits");
    const std::vector<chunk_view> before = live_chunks();
    const uint16_t windows = wnd_count;
    setup_car_shapes(DASHBOARD_LOAD);
    EXPECT_EQ(dashboard_gearbox_sprite, dashboard_instrument_sprite);
    EXPECT_EQ(wnd_count, windows + 1);
    // The gearbox copy takes only the gearbox's part of the shared window.
    full_frame();
    car().shifting = 1;
    car().shift_timer = 5;
    car().knob_x = 5;
    car().knob_y = 5;
    frame();
    EXPECT_EQ(screen_pixel(GBOX_X + 5, GBOX_Y + 5), KNOB_COLOUR);
    EXPECT_EQ(count_colour(GBOX_COLOUR, GBOX_X, GBOX_Y, GBOX_X + GBOX_W, GBOX_Y + 10), GBOX_W * 10 - 9);
    EXPECT_EQ(count_colour(INS_COLOUR, GBOX_X, GBOX_Y, 320, 200), 0);
    EXPECT_EQ(screen_pixel(GBOX_X + GBOX_W, GBOX_Y), DASH_COLOUR);
    EXPECT_EQ(screen_pixel(GBOX_X, GBOX_Y + 10), DASH_COLOUR);
    setup_car_shapes(DASHBOARD_FREE);
    EXPECT_EQ(live_chunks(), before);
    EXPECT_EQ(wnd_count, windows);
}

// The roof's height and the part over the 3D view come from optional
// pictures; "dast" without its mask counts as none.
TEST_F(DashboardTest, OptionalPicturesSetTheLayout)
{
    struct row {
        bool roof, dast, dasm;
        int16_t roof_height, dast_y;
    };
    const row rows[] = {
        {true, false, false, 4, 0},
        {false, false, false, 0, 0},
        {false, true, true, 0, DAST_Y},
        {true, true, false, 4, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.roof << r.dast << r.dasm);
        kit_banks k;
        k.roof = r.roof;
        k.dast = r.dast;
        k.dasm = r.dasm;
        load(k, "kit" + std::to_string(&r - rows));
        EXPECT_EQ(roofbmpheight, r.roof_height);
        EXPECT_EQ(dastbmp_y, r.dast_y);
        EXPECT_EQ(dasmshapeptr != nullptr, r.dast_y != 0);
        // The background draws the roof only when there is one.
        screen_fill(0);
        full_frame();
        EXPECT_EQ(count_colour(ROOF_COLOUR, 0, 0, 320, 4), r.roof ? 320 * 4 : 0);
        setup_car_shapes(DASHBOARD_FREE);
        dos_file_reset();
    }
}

TEST_F(DashboardTest, TheDashboardPictureIsRequired)
{
    kit_banks k;
    k.dash = false;
    write_banks(k);
    EXPECT_EXIT(setup_car_shapes(DASHBOARD_LOAD), ::testing::ExitedWithCode(1), "locateshape - dash SHAPE NOT FOUND");
}

TEST_F(DashboardTest, BackgroundDrawsTheDashboardAndResetsThePageCaches)
{
    load();
    dashboard_buffer_index = 1;
    replay_controls_drawn[1] = 1;
    dashboard_speed_index_cache[1] = 7;
    dashboard_gear_knob_visible_cache[1] = 1;
    dashboard_steering_dot_y_cache[1] = 33;
    clip_to_dashboard();
    setup_car_shapes(DASHBOARD_BACKGROUND);
    EXPECT_EQ(count_colour(ROOF_COLOUR, 0, 0, 320, 4), 320 * 4);
    EXPECT_EQ(screen_pixel(0, DASH_Y), DASH_COLOUR);
    EXPECT_EQ(screen_pixel(WHEEL_X, WHEEL_Y), WHEEL_COLOURS[1]);
    // The 3D view between roof and dashboard is left alone.
    EXPECT_EQ(count_colour(0, 0, 4, 320, DASH_Y), 320 * (DASH_Y - 4));
    EXPECT_EQ(replay_controls_drawn[1], 0);
    EXPECT_EQ(dashboard_speed_index_cache[1], DASHBOARD_NO_INDEX);
    EXPECT_EQ(dashboard_rpm_index_cache[1], DASHBOARD_NO_INDEX);
    EXPECT_EQ(dashboard_gear_knob_visible_cache[1], 0);
    EXPECT_EQ(dashboard_steering_dot_y_cache[1], 0);
    EXPECT_EQ(dashboard_wheel_shape_cache[1], 0);
    setup_car_shapes(DASHBOARD_FREE);
}

// The wheel picture by steering, with the instrument cover of a turned wheel;
// the marker by steering / 8 toward zero, mirrored about entry 0 on the left.
TEST_F(DashboardTest, WheelAndMarkerFollowTheSteering)
{
    struct row {
        int16_t steering;
        int wheel;
        int entry; // marker table entry (negative: mirrored)
    };
    const row rows[] = {
        {0, 1, 0}, {7, 1, 0}, {-7, 1, 0}, {-8, 1, -1}, {16, 1, 2}, {-16, 1, -2},
        {87, 1, 10}, {88, 2, 11}, {-87, 1, -10}, {-88, 0, -11}, {240, 2, 30}, {-240, 0, -30},
    };
    load();
    full_frame();
    for (const row& r : rows) {
        SCOPED_TRACE(r.steering);
        car().steering = r.steering;
        frame();
        EXPECT_EQ(dashboard_wheel_shape_cache[0], r.wheel);
        EXPECT_EQ(screen_pixel(WHEEL_X, WHEEL_Y), WHEEL_COLOURS[r.wheel]);
        EXPECT_EQ(count_colour(COVER_LEFT_COLOUR, INS_X, INS_Y, INS_X + INS_W, INS_Y + INS_H), r.wheel == 0 ? COVER_W * INS_H : 0);
        EXPECT_EQ(count_colour(COVER_RIGHT_COLOUR, INS_X, INS_Y, INS_X + INS_W, INS_Y + INS_H), r.wheel == 2 ? COVER_W * INS_H : 0);
        const int m = r.entry < 0 ? -r.entry : r.entry;
        const int16_t x = r.entry < 0 ? static_cast<int16_t>(2 * marker_x(0) - marker_x(m)) : marker_x(m);
        const int16_t y = marker_y(m);
        EXPECT_EQ(dashboard_steering_position_cache[0], r.entry);
        EXPECT_EQ(dashboard_steering_dot_x_cache[0], x);
        EXPECT_EQ(dashboard_steering_dot_y_cache[0], y);
        // One marker (3 x 3 around its point) on the screen: the old one was put back.
        EXPECT_EQ(count_colour(MARKER_COLOUR, 0, 0, 320, 200), 9);
        EXPECT_EQ(count_colour(MARKER_COLOUR, x - 1, y - 1, x + 2, y + 2), 9);
    }
    setup_car_shapes(DASHBOARD_FREE);
}

// Speed / 640 and rpm / 128 pick the needles' end points, at most the last
// position; the rev needle colour is the high byte of a word above 255.
TEST_F(DashboardTest, NeedlesPointAtTheirPositions)
{
    struct row {
        uint16_t drive_speed, rpm;
        int speed, rpm_index;
    };
    const row rows[] = {
        {0, 0, 0, 0}, {640 * 5 + 639, 128 * 3 + 127, 5, 3}, {640 * 19, 128 * 15, 19, 15}, {65535, 65535, 19, 15},
    };
    load();
    full_frame();
    for (const row& r : rows) {
        SCOPED_TRACE(r.drive_speed);
        car().drive_speed = r.drive_speed;
        car().rpm = r.rpm;
        frame();
        EXPECT_EQ(dashboard_speed_index_cache[0], r.speed);
        EXPECT_EQ(dashboard_rpm_index_cache[0], r.rpm_index);
        EXPECT_EQ(screen_pixel(INS_X + r.speed, INS_Y), SPEED_COLOUR);
        EXPECT_EQ(screen_pixel(INS_X + 20 + r.rpm_index, INS_Y + 19), RPM_COLOUR);
        EXPECT_EQ(screen_pixel(INS_X + 10, INS_Y + 10), SPEED_COLOUR);
    }
    // A colour word below 256 gives both needles its low byte.
    car_kit::car_fields f = kit_car();
    f.needle_colours = 77;
    use_car(f);
    full_frame();
    EXPECT_EQ(screen_pixel(INS_X + 20 + 15, INS_Y + 19), 77);
    EXPECT_EQ(count_colour(RPM_COLOUR, INS_X, INS_Y, INS_X + INS_W, INS_Y + INS_H), 0);
    setup_car_shapes(DASHBOARD_FREE);
}

TEST_F(DashboardTest, ACarWithoutSpeedometerDrawsOnlyTheRevNeedle)
{
    car_kit::car_fields f = kit_car();
    f.speedometer_y = DASHBOARD_NO_SPEEDOMETER;
    use_car(f);
    load();
    car().drive_speed = 640 * 7;
    car().rpm = 128 * 4;
    full_frame();
    EXPECT_EQ(dashboard_speed_index_cache[0], DASHBOARD_NO_INDEX);
    EXPECT_EQ(count_colour(SPEED_COLOUR, INS_X, INS_Y, INS_X + INS_W, INS_Y + INS_H), 0);
    EXPECT_EQ(screen_pixel(INS_X + 24, INS_Y + 19), RPM_COLOUR);
    setup_car_shapes(DASHBOARD_FREE);
}

// The positions counts come from the car file: the index stops at the
// table's last entry, and a count of 0 or less shows no needle.
TEST_F(DashboardTest, NeedlePositionCountsAreBoundedByTheirTables)
{
    struct row {
        int16_t rpm_positions, speed_positions;
        uint16_t rpm, drive_speed;
        int16_t rpm_index, speed_index;
    };
    const row rows[] = {
        {0, 20, 65535, 640, DASHBOARD_NO_INDEX, 1},
        {-300, -1, 65535, 65535, DASHBOARD_NO_INDEX, DASHBOARD_NO_INDEX},
        {200, 300, 65535, 65535, DASHBOARD_RPM_ENTRIES - 1, 102},
        {5, 1, 65535, 65535, 4, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.rpm_positions);
        car_kit::car_fields f = kit_car();
        f.rev_counter_positions = r.rpm_positions;
        f.speedometer_positions = r.speed_positions;
        // The last entry of each table ends at a pixel of its own.
        f.rev_counter_points.resize(DASHBOARD_RPM_ENTRIES, {39, 0});
        f.rev_counter_points.back() = {39, 1};
        f.speedometer_points.resize(DASHBOARD_SPEED_ENTRIES, {0, 19});
        use_car(f);
        load();
        screen_fill(0);
        car().rpm = r.rpm;
        car().drive_speed = r.drive_speed;
        full_frame();
        EXPECT_EQ(dashboard_rpm_index_cache[0], r.rpm_index);
        EXPECT_EQ(dashboard_speed_index_cache[0], r.speed_index);
        const int rpm_pixels = count_colour(RPM_COLOUR, INS_X, INS_Y, INS_X + INS_W, INS_Y + INS_H);
        EXPECT_EQ(rpm_pixels > 0, r.rpm_index != DASHBOARD_NO_INDEX);
        EXPECT_EQ(count_colour(SPEED_COLOUR, INS_X, INS_Y, INS_X + INS_W, INS_Y + INS_H) > 0, r.speed_index != DASHBOARD_NO_INDEX);
        if (r.rpm_index == DASHBOARD_RPM_ENTRIES - 1) {
            EXPECT_EQ(screen_pixel(INS_X + 39, INS_Y + 1), RPM_COLOUR);
        }
        setup_car_shapes(DASHBOARD_FREE);
        dos_file_reset();
    }
}

// Speed >> 8 in three digits: below 100 the tens only when not 0; from 100
// the hundreds digit 1 or 2 and then tens (always) and units of the rest.
TEST_F(DashboardTest, DigitalSpeedometerDigits)
{
    struct row {
        int speed;
        int hundreds, tens, units; // -1: not drawn
    };
    const row rows[] = {
        {0, -1, -1, 0}, {7, -1, -1, 7}, {42, -1, 4, 2}, {99, -1, 9, 9}, {100, 1, 0, 0},
        {105, 1, 0, 5}, {199, 1, 9, 9}, {200, 2, 0, 0}, {207, 2, 0, 7}, {255, 2, 5, 5},
    };
    use_car(digital_car());
    load();
    ASSERT_NE(digshapes[9], nullptr);
    full_frame();
    for (const row& r : rows) {
        SCOPED_TRACE(r.speed);
        car().drive_speed = static_cast<uint16_t>(r.speed << 8 | 0xFF);
        frame();
        EXPECT_EQ(dashboard_speed_index_cache[0], r.speed);
        const int expected[3] = {r.hundreds, r.tens, r.units};
        for (int k = 0; k < 3; ++k) {
            const uint8_t pixel = screen_pixel(INS_X + DIGIT_X[k], INS_Y + DIGIT_Y);
            EXPECT_EQ(pixel, expected[k] < 0 ? INS_COLOUR : DIGIT_COLOUR + expected[k]) << "place " << k;
        }
        EXPECT_EQ(count_colour(SPEED_COLOUR, INS_X, INS_Y, INS_X + INS_W, INS_Y + INS_H), 0);
    }
    setup_car_shapes(DASHBOARD_FREE);
}

// What each update draws on the screen, from the page's caches.
TEST_F(DashboardTest, OnlyWhatChangedIsRedrawn)
{
    load();
    car().steering = 20;
    car().rpm = 1000;
    car().drive_speed = 3000;
    full_frame();
    hires_spy_install();
    std::vector<uint8_t> before = screen_copy();
    int changed = 0;
    // Nothing changed: nothing drawn.
    frame();
    EXPECT_EQ(screen_draws(), 0);
    // Within the same needle positions and marker entry: still nothing.
    car().rpm = 1020;
    car().drive_speed = 3100;
    car().steering = 23;
    frame();
    EXPECT_EQ(screen_draws(), 0);
    EXPECT_EQ(screen_copy(), before);
    // A new rev position: the instrument panel, and the marker put back and
    // drawn again since it was erased.
    car().rpm = 1200;
    frame();
    EXPECT_GT(screen_draws(), 0);
    EXPECT_TRUE(changes_only_inside(before, INS_X, INS_Y, INS_X + INS_W, INS_Y + INS_H, &changed));
    EXPECT_GT(changed, 0);
    EXPECT_NE(dashboard_steering_dot_y_cache[0], 0);
    // A new marker entry: only around the old and the new marker.
    hires_spy_events.clear();
    before = screen_copy();
    car().steering = 24;
    frame();
    EXPECT_GT(screen_draws(), 0);
    EXPECT_TRUE(changes_only_inside(before, marker_x(2) - 1, marker_y(2) - 1, marker_x(3) + 2, marker_y(3) + 2, &changed));
    EXPECT_EQ(changed, 18);
    // A full redraw pending draws everything again.
    hires_spy_events.clear();
    full_redraw_frames_remaining = 1;
    frame();
    full_redraw_frames_remaining = 0;
    EXPECT_GT(screen_draws(), 0);
    // The other video page has caches of its own.
    hires_spy_events.clear();
    dashboard_buffer_index = 1;
    full_frame();
    hires_spy_events.clear();
    dashboard_buffer_index = 0;
    frame();
    dashboard_buffer_index = 1;
    frame();
    EXPECT_EQ(screen_draws(), 0);
    setup_car_shapes(DASHBOARD_FREE);
}

// The knob appears when a change starts, follows the knob position, is drawn
// on every frame once it arrived until the shift timer runs out, then the
// panel goes back to the dashboard picture.
TEST_F(DashboardTest, GearKnobDuringAShift)
{
    load();
    full_frame();
    hires_spy_install();
    struct step {
        uint8_t shifting, timer;
        int16_t knob_x, knob_y;
        bool drawn;
        uint8_t at_knob; // screen colour at the knob position
        uint8_t shown;   // cache afterwards
    };
    const step steps[] = {
        {0, 0, 5, 5, false, DASH_COLOUR, 0},   // at rest: nothing
        {1, 15, 5, 5, true, KNOB_COLOUR, 1},   // the change starts
        {1, 14, 5, 5, false, KNOB_COLOUR, 1},  // the knob has not moved
        {1, 13, 5, 17, true, KNOB_COLOUR, 1},  // the knob moved
        {0, 12, 5, 17, true, KNOB_COLOUR, 1},  // arrived: drawn while the timer runs
        {0, 11, 5, 17, true, KNOB_COLOUR, 1},
        {0, 0, 5, 17, true, DASH_COLOUR, 0},   // done: the dashboard picture again
        {0, 0, 5, 17, false, DASH_COLOUR, 0},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const step& s = steps[i];
        SCOPED_TRACE(i);
        car().shifting = s.shifting;
        car().shift_timer = s.timer;
        car().knob_x = s.knob_x;
        car().knob_y = s.knob_y;
        hires_spy_events.clear();
        const std::vector<uint8_t> before = screen_copy();
        frame();
        int changed = 0;
        EXPECT_TRUE(changes_only_inside(before, GBOX_X, GBOX_Y, GBOX_X + GBOX_W, GBOX_Y + GBOX_H, &changed));
        EXPECT_EQ(screen_draws() > 0, s.drawn);
        EXPECT_EQ(screen_pixel(GBOX_X + s.knob_x, GBOX_Y + s.knob_y), s.at_knob);
        EXPECT_EQ(dashboard_gear_knob_visible_cache[0], s.shown);
        if (s.shown != 0) {
            // One knob, the gearbox panel around it.
            EXPECT_EQ(count_colour(KNOB_COLOUR, GBOX_X, GBOX_Y, GBOX_X + GBOX_W, GBOX_Y + GBOX_H), 9);
            EXPECT_EQ(count_colour(GBOX_COLOUR, GBOX_X, GBOX_Y, GBOX_X + GBOX_W, GBOX_Y + GBOX_H), GBOX_W * GBOX_H - 9);
        }
    }
    setup_car_shapes(DASHBOARD_FREE);
}

TEST_F(DashboardTest, ThePartOverTheViewIsMaskedIn)
{
    // Without "dast" nothing is drawn over the view.
    load();
    dashboard_visible = 1;
    screen_fill(0x0F);
    hires_spy_install();
    dashboard_draw_overlap(0);
    dashboard_draw_overlap(1);
    EXPECT_EQ(screen_draws(), 0);
    setup_car_shapes(DASHBOARD_FREE);
    dos_file_reset();

    kit_banks k;
    k.dast = k.dasm = true;
    load(k, "kitd");
    // Not while the dashboard is hidden.
    dashboard_visible = 0;
    dashboard_draw_overlap(0);
    EXPECT_EQ(count_colour(0x0F, 0, 0, 320, 200), 320 * 200);
    dashboard_visible = 1;
    sprite_set_target_clip_bounds(0, 320, 0, 200);
    dashboard_draw_overlap(0);
    EXPECT_EQ(count_colour(DAST_COLOUR, 0, DAST_Y, DAST_OPAQUE_W, DAST_Y + 10), DAST_OPAQUE_W * 10);
    EXPECT_EQ(count_colour(0x0F, 0, 0, 320, 200), 320 * 200 - DAST_OPAQUE_W * 10);
    // Clipped to the area above the control bar.
    screen_fill(0x0F);
    height_above_replaybar = DAST_Y + 4;
    dashboard_draw_overlap(1);
    EXPECT_EQ(count_colour(DAST_COLOUR, 0, 0, 320, 200), DAST_OPAQUE_W * 4);
    EXPECT_EQ(drawing_sprite.clip_bottom, DAST_Y + 4);
    setup_car_shapes(DASHBOARD_FREE);
}

// --- the sample data --------------------------------------------------------

class SampleDashboardTest : public DashboardTest {
protected:
    void SetUp() override
    {
        DashboardTest::SetUp();
        ASSERT_TRUE(kit_copy_sample_data(kit_sample_data_dir(), dir(), [](const std::string& name) {
            return name.rfind("std", 0) == 0 || name.rfind("car", 0) == 0;
        })) << kit_sample_data_dir();
    }
    static void use_sample_car(const char* id)
    {
        std::memcpy(gameconfig.player_car_id, id, 4);
        const std::string name = std::string("car") + id;
        uint8_t* file = file_load_resfile(name.c_str());
        const uint8_t* simd = locate_shape_nofatal(file, "simd");
        ASSERT_NE(simd, nullptr);
        simd_decode(&simd_player, simd);
        mmgr_free(file);
    }
    // Screen position of a point of the instrument window.
    static int16_t ins_x(int16_t x) { return static_cast<int16_t>(shape2d_get_pos_x(whlshapes[DASHBOARD_INSTRUMENTS]) + x); }
    static int16_t ins_y(int16_t y) { return static_cast<int16_t>(shape2d_get_pos_y(whlshapes[DASHBOARD_INSTRUMENTS]) + y); }
};

// Each car's needles end inside their dials, the digits show on the digital
// one, the marker sits on the wheel rim and the knob in the gearbox gate.
TEST_F(SampleDashboardTest, TheSampleCarsDrawTheirInstruments)
{
    int digital = 0;
    for (const char* id : {"COUN", "ZORA", "BULK"}) {
        SCOPED_TRACE(id);
        use_sample_car(id);
        setup_car_shapes(DASHBOARD_LOAD);
        EXPECT_EQ(dashbmp_y, 140);
        EXPECT_EQ(roofbmpheight, 6);
        EXPECT_EQ(dastbmp_y, 0);
        screen_fill(0);
        car() = car_state{};
        car().rpm = 128 * 30;
        car().drive_speed = 640 * 40;
        car().steering = 120;
        full_frame();
        const uint16_t colours = static_cast<uint16_t>(simd_player.record[174] | simd_player.record[175] << 8);
        const uint8_t rpm_colour = colours < 256 ? colours & 0xFF : colours >> 8;
        const int16_t rpm = dashboard_rpm_index_cache[0];
        EXPECT_EQ(rpm, 30);
        EXPECT_EQ(screen_pixel(ins_x(simd_player.record[516 + 2 * rpm]), ins_y(simd_player.record[517 + 2 * rpm])), rpm_colour);
        if (simd_player.dashboard_words_a[1] == 0) {
            ++digital;
            // 40 * 640 >> 8 = 100.
            EXPECT_EQ(dashboard_speed_index_cache[0], 100);
            const uint8_t* one = digshapes[1];
            const uint8_t* zero = digshapes[0];
            EXPECT_NE(one, nullptr);
            for (int k = 0; k < 3; ++k) {
                const uint8_t* digit = k == 0 ? one : zero;
                const std::vector<uint8_t> pixels = rle_pixels(digit);
                const int w = shape2d_get_width(digit);
                const int16_t x = ins_x(simd_player.record[302 + 2 * k]), y = ins_y(simd_player.record[303 + 2 * k]);
                ASSERT_EQ(pixels.size(), static_cast<size_t>(w * shape2d_get_height(digit)));
                for (size_t i = 0; i < pixels.size(); ++i)
                    ASSERT_EQ(screen_pixel(x + static_cast<int>(i) % w, y + static_cast<int>(i) / w), pixels[i]) << k;
            }
        } else {
            EXPECT_EQ(dashboard_speed_index_cache[0], 40);
            EXPECT_EQ(screen_pixel(ins_x(simd_player.record[302 + 80]), ins_y(simd_player.record[303 + 80])), colours & 0xFF);
        }
        // The marker of steering 120 (entry 15) lies on the turned wheel.
        EXPECT_EQ(dashboard_wheel_shape_cache[0], 2);
        const int16_t mx = dashboard_steering_dot_x_cache[0], my = dashboard_steering_dot_y_cache[0];
        const uint8_t* wheel = whlshapes[DASHBOARD_WHEEL_RIGHT];
        EXPECT_GE(mx, shape2d_get_pos_x(wheel));
        EXPECT_LT(mx, shape2d_get_pos_x(wheel) + shape2d_get_width(wheel));
        EXPECT_GE(my, shape2d_get_pos_y(wheel));
        const uint8_t* dot = gnobshapes[DASHBOARD_MARKER];
        const int centre = SHAPE2D_HEADER_BYTES + shape2d_get_anchor_y(dot) * shape2d_get_width(dot) + shape2d_get_anchor_x(dot);
        EXPECT_EQ(screen_pixel(mx, my), dot[centre]);
        // The knob of second gear inside the gearbox panel.
        car().shifting = 1;
        car().shift_timer = 10;
        car().knob_x = static_cast<int16_t>(simd_player.knob_x[2]);
        car().knob_y = static_cast<int16_t>(simd_player.knob_y[2]);
        frame();
        const uint8_t* gbox = whlshapes[DASHBOARD_GEARBOX];
        EXPECT_EQ(dashboard_gear_knob_visible_cache[0], 1);
        EXPECT_LT(car().knob_x, shape2d_get_width(gbox));
        EXPECT_LT(car().knob_y, shape2d_get_height(gbox));
        setup_car_shapes(DASHBOARD_FREE);
        dos_file_reset();
    }
    EXPECT_EQ(digital, 1);
}

} // namespace
