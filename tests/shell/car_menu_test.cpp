// SPDX-License-Identifier: GPL-2.0-or-later
// The car menu on the sample data with scripted input on the virtual clock:
// the car list from a directory with good, badly named and damaged car files,
// the buttons (next and previous with wrap-around, the transmission, the
// colour and its wrap at drawing time, Esc), the two minutes' idle time-out,
// the turning angle, and the picture: the car on its stand in its paint, the
// acceleration graph and the button labels; in the high-resolution mode the
// car turning on presentation time at most 60 pictures a second, the input
// looked at every 10 ms, the car's shadow on the showroom's floor, and the
// pictures that reuse the last one (only after one of the turntable's view
// alone) showing the view as a whole picture shows it.
#include "shell/car_menu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "hires/hires_install.h"
#include "hires/hires_present.h"
#include "hires/hires_reset.h"
#include "hires/hires_surface.h"
#include "hires/shadow_casters.h"
#include "hires/shadow_receivers.h"
#include "hires/shape3d_hires.h"
#include "kit/menu_screen_kit.h"
#include "kit/shape_kit.h"
#include "platform/platform_hooks.h"
#include "platform/video.h"
#include "tools/datakit/resource_builder.h"
#include "render/car_shapes.h"
#include "render/frame_present.h"
#include "render/race_overlays.h"
#include "render/raster_2d.h"
#include "render/shape2d_bank.h"
#include "render/shape_blit.h"
#include "render/window_pool.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "shell/dialog.h"
#include "shell/ingame_keys.h"
#include "shell/main_menu.h"

namespace fs = std::filesystem;

namespace {

// The body paints of the sample cars' three colour variants (their colours
// are the same numbers in the material list).
constexpr uint8_t COUN_PAINTS[3] = {4, 1, 14};

class CarMenuTest : public MenuScreenTest {
protected:
    void SetUp() override
    {
        MenuScreenTest::SetUp();
        use_small_window();
        // The cases count on a list of two cars, COUN and ZORA.
        remove_file("carBULK.res");
    }
    // The player's car menu; returns the id it wrote.
    static std::string run_player_menu()
    {
        run_car_menu(gameconfig.player_car_id, &gameconfig.player_car_colour, &gameconfig.player_transmission, 0);
        return std::string(gameconfig.player_car_id, 4);
    }
};

std::vector<std::string> listed()
{
    std::vector<std::string> ids;
    for (int i = 0; i < carmenu_car_count; ++i) ids.emplace_back(carmenu_car_ids[i], 4);
    return ids;
}

// Only "car" + four letters or digits + ".res" names a car, and only when
// its files load and pass their checks; the list is sorted by byte value and
// the current entry is the car id's, else the first.
TEST_F(CarMenuTest, TheCarListTakesWellFormedNamesOfCarsThatLoad)
{
    copy_file("carCOUN.res", "carABCD.res");
    copy_file("stcoun.3sh", "stABCD.3sh");
    // Names of the wrong length or with characters that are not letters or
    // digits (the file is a good car file each time).
    for (const char* name : {"carx.res", "car.res", "carABC.res", "carABCDE.res", "car..AB.res", "car:ABC.res",
                             "car\\ABC.res", "carA-BC.res", "car AB.res", "carAB.C.res"})
        copy_file("carCOUN.res", name);
    copy_file("stcoun.3sh", "st..AB.3sh");
    // Damaged cars: a cut resource file, no "simd" or one too short, no
    // "gnam", no shape bank, a cut shape bank, a bank without its last piece
    // of debris, a "car1" without its wheels.
    const std::vector<uint8_t> good = read_file("carCOUN.res");
    write_file("carCUTR.res", std::vector<uint8_t>(good.begin(), good.begin() + 40));
    copy_file("stcoun.3sh", "stCUTR.3sh");
    copy_file("carCOUN.res", "carNOST.res");
    copy_file("carCOUN.res", "carCUTS.res");
    const std::vector<uint8_t> bank = read_file("stcoun.3sh");
    write_file("stCUTS.3sh", std::vector<uint8_t>(bank.begin(), bank.begin() + static_cast<long>(bank.size() / 2)));
    {
        std::vector<uint8_t> res = read_file("carCOUN.res");
        // The entry ids follow the 6-byte header: "simd" renamed leaves no simd.
        auto at = std::search(res.begin(), res.end(), std::begin("simd"), std::end("simd") - 1);
        ASSERT_NE(at, res.end());
        *at = 'x';
        write_file("carNSIM.res", res);
        copy_file("stcoun.3sh", "stNSIM.3sh");
        res = read_file("carCOUN.res");
        at = std::search(res.begin(), res.end(), std::begin("gnam"), std::end("gnam") - 1);
        ASSERT_NE(at, res.end());
        *at = 'x';
        write_file("carNGNA.res", res);
        copy_file("stcoun.3sh", "stNGNA.3sh");
    }
    // A "simd" too short for the record.
    write_file("carSSIM.res", build_resource_file({{"simd", std::vector<uint8_t>(100, 1)},
                                                   {"gnam", text_entry("Short")},
                                                   {"gsna", text_entry("Short")}}));
    copy_file("stcoun.3sh", "stSSIM.3sh");
    // A "car1" without its wheel vertices: the race would end with the wheel
    // rule's message; the list leaves the car out.
    copy_file("carCOUN.res", "carSHRT.res");
    write_file("stSHRT.3sh", kit_car_bank(kit_plain_shape(8)));
    {
        std::vector<uint8_t> b = bank;
        auto at = std::search(b.begin(), b.end(), std::begin("exp3"), std::end("exp3") - 1);
        ASSERT_NE(at, b.end());
        *at = 'x';
        write_file("stNEXP.3sh", b);
        copy_file("carCOUN.res", "carNEXP.res");
    }

    const struct {
        const char* car_id;
        int16_t current;
    } cases[] = {{"COUN", 1}, {"ZORA", 2}, {"ABCD", 0}, {"NONE", 0}, {"coun", 0}};
    const uint16_t live = mmgr_last_live_chunk;
    for (const auto& c : cases) {
        EXPECT_EQ(car_menu_build_list(c.car_id), c.current) << c.car_id;
        EXPECT_EQ(listed(), (std::vector<std::string>{"ABCD", "COUN", "ZORA"}));
    }
    // Nothing of the checks stays loaded.
    EXPECT_EQ(mmgr_last_live_chunk, live);
}

TEST_F(CarMenuTest, TheCarListHoldsAtMost120Cars)
{
    for (int i = 0; i < 125; ++i) {
        char id[5];
        std::snprintf(id, sizeof id, "C%03d", i);
        copy_file("carCOUN.res", std::string("car") + id + ".res");
        copy_file("stcoun.3sh", std::string("st") + id + ".3sh");
    }
    car_menu_build_list("COUN");
    EXPECT_EQ(carmenu_car_count, CAR_MENU_MAX_CARS);
    for (int i = 1; i < carmenu_car_count; ++i) EXPECT_LT(std::memcmp(carmenu_car_ids[i - 1], carmenu_car_ids[i], 4), 0);
}

// Next and previous go round the list; with one car both keep it. Esc takes
// the selected button like Enter: on "done" it leaves.
TEST_F(CarMenuTest, NextAndPreviousGoRoundTheListAndEscTakesTheSelectedButton)
{
    const struct {
        bool single_car;
        std::vector<SDL_Scancode> keys;
        const char* car;
    } cases[] = {
        {false, {SDL_SCANCODE_RETURN}, "COUN"},
        {false, {SDL_SCANCODE_ESCAPE}, "COUN"},
        {false, {SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN, SDL_SCANCODE_UP, SDL_SCANCODE_RETURN}, "ZORA"},
        {false, {SDL_SCANCODE_DOWN, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_UP, SDL_SCANCODE_ESCAPE}, "ZORA"},
        // Next twice comes back; previous from the first is the last.
        {false, {SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN, SDL_SCANCODE_RETURN, SDL_SCANCODE_UP, SDL_SCANCODE_RETURN}, "COUN"},
        {false, {SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN, SDL_SCANCODE_UP, SDL_SCANCODE_UP, SDL_SCANCODE_RETURN}, "ZORA"},
        // Up from "done" is "colour", Down from "colour" is "done".
        {false, {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN}, "COUN"},
        {false, {SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN,
                 SDL_SCANCODE_RETURN}, "COUN"},
        // Previous from the first car is the last.
        {false, {SDL_SCANCODE_UP, SDL_SCANCODE_UP, SDL_SCANCODE_UP, SDL_SCANCODE_RETURN, SDL_SCANCODE_UP, SDL_SCANCODE_UP,
                 SDL_SCANCODE_RETURN}, "ZORA"},
        {true, {SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN, SDL_SCANCODE_UP, SDL_SCANCODE_RETURN}, "COUN"},
        {true, {SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN, SDL_SCANCODE_UP, SDL_SCANCODE_UP, SDL_SCANCODE_RETURN}, "COUN"},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        if (c.single_car) remove_file("carZORA.res");
        const uint16_t windows = wnd_count;
        tap_keys(c.keys);
        EXPECT_EQ(run_player_menu(), c.car) << c.keys.size() << " keys";
        EXPECT_EQ(idle_expired, 0);
        EXPECT_EQ(waitflag, CAR_MENU_WAIT_Y);
        EXPECT_EQ(wnd_count, windows);
        EXPECT_EQ(carresptr, nullptr) << "the car's shapes are given back";
    }
}

// Two minutes without a redraw take "done"; the idle flag is cleared on the
// way out, so the main menu does not play the demo.
TEST_F(CarMenuTest, TwoMinutesIdleTakeDone)
{
    scripted_input_set_idle_limit(200000);
    tap_keys({SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN});
    const uint64_t start = clock_milliseconds();
    EXPECT_EQ(run_player_menu(), "ZORA");
    EXPECT_EQ(idle_expired, 0);
    const uint64_t spent = clock_milliseconds() - start;
    // 12001 ticks after the last redraw (the new car), which came at once.
    EXPECT_GE(spent, 120000u);
    EXPECT_LE(spent, 121000u);
}

// One angle unit of 1/1024 turn per timer tick of 10 ms: a quarter turn in
// 2.56 s, a whole one in 10.24 s.
TEST_F(CarMenuTest, TheCarTurnsOneUnitPerTimerTick)
{
    std::vector<std::pair<uint64_t, uint16_t>> samples;
    menu_kit_on_pump() = [&samples] { samples.emplace_back(clock_milliseconds(), carmenu_angle); };
    scripted_input_set_idle_limit(30000);
    scripted_key_tap(SHELL_KIT_START_MS + 20000, SDL_SCANCODE_RETURN);
    run_player_menu();
    ASSERT_FALSE(samples.empty());
    // The angle turned since the first sample at each sample, unwrapped.
    std::vector<std::pair<uint64_t, uint32_t>> turned;
    uint32_t total = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (i != 0) total += static_cast<uint16_t>(samples[i].second - samples[i - 1].second) & 1023u;
        turned.emplace_back(samples[i].first, total);
    }
    auto turned_at = [&turned](uint64_t ms) {
        for (const auto& [t, a] : turned)
            if (t >= ms) return a;
        return turned.back().second;
    };
    const struct {
        uint64_t span_ms;
        uint32_t units;
    } cases[] = {{10, 1}, {100, 10}, {2560, 256}, {10240, 1024}, {15000, 1500}};
    const uint64_t from = SHELL_KIT_START_MS + 1000;
    for (const auto& c : cases) {
        const int64_t got = static_cast<int64_t>(turned_at(from + c.span_ms)) - turned_at(from);
        EXPECT_NEAR(got, c.units, 1) << c.span_ms << " ms";
    }
}

// The car stands on the turntable in the paint of its colour byte; "colour"
// takes the next paint, and past the car's last paint the byte becomes 0 when
// the car is drawn. The picture outside the car is the showroom's.
TEST_F(CarMenuTest, TheCarIsDrawnInThePaintOfItsColour)
{
    const struct {
        uint8_t colour;
        int presses;
        uint8_t after;
    } cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 1, 2}, {2, 1, 0}, {7, 0, 0}, {0, 4, 1}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        gameconfig.player_car_colour = c.colour;
        std::vector<SDL_Scancode> keys = {SDL_SCANCODE_UP};
        for (int i = 0; i < c.presses; ++i) keys.push_back(SDL_SCANCODE_RETURN);
        const uint64_t shown = tap_keys(keys) + 200;
        std::vector<uint8_t> screen;
        capture_screen_at(shown, &screen);
        tap_keys({SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN}, shown + 100);
        run_player_menu();
        EXPECT_EQ(gameconfig.player_car_colour, c.after) << int{c.colour} << " + " << c.presses;
        ASSERT_EQ(screen.size(), 64000u);
        for (int v = 0; v < 3; ++v) {
            const int n = count_colour(screen, COUN_PAINTS[v], 0, 95, 0, 320);
            // The tail lights show colour 4 and the wheels colour 1 in every
            // paint, on a few pixels.
            if (v == c.after)
                EXPECT_GT(n, 1000) << "paint " << v;
            else
                EXPECT_LT(n, 200) << "paint " << v;
        }
    }
}

// What the screen shows: the showroom's picture where the car is not, the car
// within the turntable's view, the graph's curve under its top row, the
// description's panel and the buttons' labels from "misc" ("bau" or "bma" by
// the transmission byte, redrawn when it changes).
TEST_F(CarMenuTest, ThePictureShowsTheShowroomTheGraphAndTheLabels)
{
    const struct {
        uint8_t transmission;
        bool flip;
    } cases[] = {{1, false}, {0, false}, {1, true}, {0, true}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        gameconfig.player_transmission = c.transmission;
        std::vector<SDL_Scancode> keys = {SDL_SCANCODE_UP, SDL_SCANCODE_UP};
        if (c.flip) keys.push_back(SDL_SCANCODE_RETURN);
        keys.push_back(SDL_SCANCODE_DOWN);
        keys.push_back(SDL_SCANCODE_DOWN);
        keys.push_back(SDL_SCANCODE_ESCAPE);
        tap_keys(keys);
        run_player_menu();
        const uint8_t shown_transmission = c.flip ? c.transmission ^ 1 : c.transmission;
        EXPECT_EQ(gameconfig.player_transmission, shown_transmission);

        std::vector<uint8_t> screen(video_vga_page(), video_vga_page() + 64000);
        // The expected picture drawn apart: the showroom, the panel and the
        // buttons (labels from misc.res), the graph's background.
        uint8_t* misc = file_load_resfile("misc");
        uint8_t* bank = file_load_shape2d_fatal("sdcsel");
        sprite* w = sprite_make_wnd(320, 200);
        sprite_select_target(w);
        sprite_clear_target(0);
        sprite_putimage(locate_shape_fatal(bank, "stop"));
        const char* ids[5] = {"bdo", "bnx", "bla", shown_transmission != 0 ? "bau" : "bma", "bco"};
        for (int b = 0; b < 5; ++b) {
            char label[64];
            ASSERT_EQ(resource_text_copy(misc, ids[b], label, sizeof label), 1) << ids[b];
            draw_button(label, 230, static_cast<int16_t>(carmenu_buttons[b].y1 + 1), 86, 16, button_top_color,
                        button_bottom_color, button_fill_color, 0);
        }
        const uint8_t* grap = locate_shape_fatal(bank, "grap");
        const int gx = shape2d_get_pos_x(grap), gy = shape2d_get_pos_y(grap);
        const int gw = shape2d_get_width(grap), gh = shape2d_get_height(grap);
        sprite_putimage(grap);
        const uint8_t* expected = sprite_window_image(w) + SHAPE2D_HEADER_BYTES;
        auto at = [](const uint8_t* p, int x, int y) { return p[y * 320 + x]; };

        // The buttons, inside their outlines.
        int differing = 0;
        for (int b = 0; b < 5; ++b)
            for (int y = carmenu_buttons[b].y1 + 1; y < carmenu_buttons[b].y2; ++y)
                for (int x = 230; x < 316; ++x) differing += at(screen.data(), x, y) != at(expected, x, y);
        EXPECT_EQ(differing, 0) << "the buttons' labels";
        // The showroom round the car: the car lies within its rectangle.
        int car_pixels = 0, outside = 0;
        for (int y = 0; y < 95; ++y)
            for (int x = 0; x < 320; ++x) {
                if (at(screen.data(), x, y) == at(expected, x, y)) continue;
                ++car_pixels;
                outside += x < 40 || x >= 280;
            }
        EXPECT_GT(car_pixels, 2000);
        EXPECT_EQ(outside, 0);
        // The graph: the curve in the graph colour on the background, from
        // its first column, never at or above row 116; everything else there
        // is the background.
        int curve = 0, other = 0, first_column = 0;
        for (int y = gy; y < gy + gh; ++y)
            for (int x = gx; x < gx + gw; ++x) {
                const uint8_t s = at(screen.data(), x, y);
                if (s == at(expected, x, y)) continue;
                if (s == performGraphColor && y > CAR_GRAPH_TOP && x >= CAR_GRAPH_X && x <= CAR_GRAPH_X + CAR_GRAPH_WIDTH) {
                    ++curve;
                    first_column += x == CAR_GRAPH_X;
                } else {
                    ++other;
                }
            }
        EXPECT_GT(curve, 30);
        EXPECT_GT(first_column, 0);
        EXPECT_EQ(other, 0);
        sprite_free_wnd(w);
    }
}

// The turning car stays within its view (rows 0..94): the rows of the
// showroom below it and the panel are never drawn over, in a whole turn.
TEST_F(CarMenuTest, TheCarStaysAboveThePanel)
{
    std::vector<uint8_t> screen;
    uint8_t* bank = file_load_shape2d_fatal("sdcsel");
    const uint8_t* stop = locate_shape_fatal(bank, "stop") + SHAPE2D_HEADER_BYTES;
    int below = 0, pictures = 0;
    uint64_t looked = 0;
    menu_kit_on_pump() = [&] {
        const uint8_t* s = video_vga_page();
        const uint64_t t = clock_milliseconds();
        if (t < MENU_KIT_SHOWN_MS || t < looked + 10) return;
        looked = t;
        ++pictures;
        for (int y = 95; y < 103; ++y)
            for (int x = 0; x < 320; ++x) below += s[y * 320 + x] != stop[y * 320 + x];
    };
    scripted_key_tap(MENU_KIT_SHOWN_MS + 10500, SDL_SCANCODE_RETURN);
    run_player_menu();
    EXPECT_GT(pictures, 100);
    EXPECT_EQ(below, 0);
}

// Redrawing only where the car was and is (the screen refreshed by dirty
// rectangles) shows the same pictures as redrawing the whole view.
TEST_F(CarMenuTest, DirtyRectanglesShowTheSamePictures)
{
    std::vector<std::vector<uint8_t>> pictures[2];
    for (int dirty = 0; dirty < 2; ++dirty) {
        TearDown();
        SetUp();
        slow_video_mgmt = static_cast<uint16_t>(dirty);
        std::vector<std::vector<uint8_t>>* out = &pictures[dirty];
        menu_kit_on_pump() = [out] {
            static uint64_t next = 0;
            const uint64_t t = clock_milliseconds();
            if (out->empty()) next = MENU_KIT_SHOWN_MS;
            if (t < next) return;
            out->emplace_back(video_vga_page(), video_vga_page() + 95 * 320);
            next = t + 97;
        };
        // The next car half-way.
        tap_keys({SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN}, MENU_KIT_SHOWN_MS + 3000);
        tap_keys({SDL_SCANCODE_UP, SDL_SCANCODE_RETURN}, MENU_KIT_SHOWN_MS + 6500);
        run_player_menu();
    }
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    ASSERT_GT(pictures[0].size(), 50u);
    for (size_t i = 0; i < pictures[0].size(); ++i) EXPECT_EQ(pictures[0][i], pictures[1][i]) << "picture " << i;
    int changing = 0;
    for (size_t i = 1; i < pictures[0].size(); ++i) changing += pictures[0][i] != pictures[0][i - 1];
    EXPECT_GT(changing, 50) << "the car turns";
}

// With no car whose files load, a message says so and the car stays.
TEST_F(CarMenuTest, WithoutACarThatLoadsTheMenuSaysSoAndKeepsTheCar)
{
    remove_file("stcoun.3sh");
    remove_file("stzora.p3s");
    std::vector<uint8_t> screen;
    capture_screen_at(MENU_KIT_SHOWN_MS, &screen);
    tap_keys({SDL_SCANCODE_RETURN}, MENU_KIT_SHOWN_MS + 100);
    std::memcpy(gameconfig.player_car_id, "ZORA", 4);
    EXPECT_EQ(run_player_menu(), "ZORA");
    EXPECT_EQ(carmenu_car_count, 0);
    ASSERT_EQ(screen.size(), 64000u);
    // The message box: its frame in the border colour round the middle.
    EXPECT_GT(count_colour(screen, static_cast<uint8_t>(dialog_border_color), 80, 120), 100);
}

// The high-resolution mode (Shift+F12: on, at its Full preset): the car is
// drawn at most 60 times a second, each picture with the angle of its exact
// presentation time (one unit per 10 ms from the first picture, not the
// ticks counted at the last look at the input), and with its shadow: one
// caster projected onto the floor, which darkens the showroom's floor beside
// the car. The input is looked at every 10 ms.
TEST_F(CarMenuTest, TheHighResolutionCarTurnsOnPresentationTimeWithItsShadow)
{
    hires_reset();
    hires_install_hooks();
    handle_ingame_kb_shortcuts(KEY_SHIFT_F12);
    ASSERT_EQ(hires_enabled(), 1);
    ASSERT_EQ(hires_render_scale(), 4);
    struct shot {
        uint64_t ns;
        uint16_t angle;
        int32_t casters, projected;
        double scale, light_x, light_z, cotangent;
    };
    static std::vector<shot> shots;
    static void (*draw_shadows)();
    shots.clear();
    draw_shadows = render_hooks.shape3d_hires_draw_shadows;
    render_hooks.shape3d_hires_draw_shadows = [] {
        const shadow_caster_state& c = shadow_casters;
        shots.push_back({clock_nanoseconds(), carmenu_angle, c.car_shadow_count, c.car_shadows[0].projected,
                         hires_scene.model_scale, c.shadow_light_x, c.shadow_light_z, c.shadow_light_cotangent});
        draw_shadows();
    };
    // Looks at the input: the pumps where the idle count moved on.
    std::vector<uint64_t> looks;
    int16_t idle = menu_idle_counter;
    int floor_shaded = 0;
    uint8_t* bank = file_load_shape2d_fatal("sdcsel");
    const uint8_t* stop = locate_shape_fatal(bank, "stop") + SHAPE2D_HEADER_BYTES;
    menu_kit_on_pump() = [&] {
        const uint64_t t = clock_milliseconds();
        if (menu_idle_counter > idle) looks.push_back(t);
        idle = menu_idle_counter;
        if (t != MENU_KIT_SHOWN_MS + 2000 || floor_shaded != 0) return;
        // Shadowed sub-pixels where the screen shows the showroom's picture.
        const hires_surface* v = hires_surface_find(video_vga_page());
        ASSERT_NE(v, nullptr);
        for (uint32_t k = 0; k < 95 * 320; ++k) {
            if (v->state[k] != HIRES_CELL_OVERLAY || video_vga_page()[k] != stop[k]) continue;
            for (int i = 0; i < 16; ++i) floor_shaded += (hires_overlay_cell(v, k)[i] >> 24) != 0 ? 1 : 0;
        }
    };
    scripted_key_tap(MENU_KIT_SHOWN_MS + 3000, SDL_SCANCODE_RETURN);
    EXPECT_EQ(run_player_menu(), "COUN");
    handle_ingame_kb_shortcuts(KEY_F12);
    hires_reset();

    ASSERT_GT(shots.size(), 150u);
    const shot& first = shots.front();
    for (size_t i = 0; i < shots.size(); ++i) {
        const shot& p = shots[i];
        // The angle of the picture's time.
        const uint64_t units = (p.ns - first.ns) / 10000000u;
        ASSERT_EQ(p.angle, static_cast<uint16_t>((first.angle + units) & 1023u)) << "picture " << i;
        ASSERT_EQ(p.casters, 1) << "picture " << i;
        ASSERT_EQ(p.projected, 1) << "picture " << i;
        // Model scale 20; the showroom's light at angle 128 (45 degrees from
        // z toward x), 30 degrees up.
        ASSERT_EQ(p.scale, 20.0) << "picture " << i;
        ASSERT_NEAR(p.light_x, std::sqrt(0.5), 1e-4) << "picture " << i;
        ASSERT_NEAR(p.light_z, std::sqrt(0.5), 1e-4) << "picture " << i;
        ASSERT_EQ(p.cotangent, 1.732051) << "picture " << i;
        // At most 60 pictures in any second.
        size_t within = 0;
        for (size_t j = i; j < shots.size() && shots[j].ns < p.ns + 1000000000u; ++j) ++within;
        ASSERT_LE(within, 60u) << "from picture " << i;
    }
    // Turning without a stop, they come at the full rate.
    const double seconds = static_cast<double>(shots.back().ns - first.ns) / 1e9;
    EXPECT_GE(static_cast<double>(shots.size() - 1), 59 * seconds);
    // The input every 10 ms (a look is seen at the pump after it, in the
    // same millisecond or the next).
    ASSERT_GT(looks.size(), 200u);
    for (size_t i = 1; i < looks.size(); ++i) {
        EXPECT_GE(looks[i] - looks[i - 1], 9u) << i;
        EXPECT_LE(looks[i] - looks[i - 1], 11u) << i;
    }
    EXPECT_NEAR(static_cast<double>(looks.back() - looks.front()) / static_cast<double>(looks.size() - 1), 10.0, 0.01);
    EXPECT_GT(floor_shaded, 1000) << "the car's shadow on the floor beside it";
}

// In the high-resolution mode the menu sleeps until input arrives or the
// next tick, picture or look at the input falls due, not a millisecond at a
// time (which kept most of a core busy): at most one wake for each of them.
TEST_F(CarMenuTest, TheHighResolutionMenuWakesOnlyForTicksPicturesAndLooks)
{
    hires_reset();
    hires_install_hooks();
    handle_ingame_kb_shortcuts(KEY_SHIFT_F12);
    ASSERT_EQ(hires_enabled(), 1);
    constexpr uint64_t FROM = MENU_KIT_SHOWN_MS + 1000;
    constexpr uint64_t TO = FROM + 1000;
    std::vector<uint64_t> wakes;
    menu_kit_on_pump() = [&wakes] {
        const uint64_t t = clock_milliseconds();
        if (wakes.empty() || wakes.back() != t) wakes.push_back(t);
    };
    scripted_key_tap(TO + 100, SDL_SCANCODE_RETURN);
    EXPECT_EQ(run_player_menu(), "COUN");
    handle_ingame_kb_shortcuts(KEY_F12);
    hires_reset();
    const long in_second = std::count_if(wakes.begin(), wakes.end(), [](uint64_t t) { return t >= FROM && t < TO; });
    EXPECT_GE(in_second, 100) << "every look at the input";
    EXPECT_LE(in_second, 100 + 60 + 100) << "wakes in a second without input";
}

// The pictures of the high-resolution mode as the menu draws them, seen from
// the render pass of the car's shadow: each picture's car, paint and angle,
// what goes over the turntable's view (the frame rate, the status line, or
// the status line's area cleared once it went), the cells of the screen
// written after it (up to the next picture), and its view as presented
// (taken when the next picture comes).
struct hires_picture {
    int run; // the menu's run it belongs to
    std::string car;
    uint8_t colour;
    uint16_t angle;
    bool fps, status, status_cleared;
    pixel_box written;
    bool view_taken;
    size_t view_hash;
};

struct hires_picture_log {
    std::vector<hires_picture> pictures;
    int run = 0;
    int parts = 0, wholes = 0;
    uint64_t part_cells = 0;
    // The screen's changes taken at a picture, for the presentation's next take.
    pixel_box carried;
    bool leave_at_second = false; // Enter when a run's second picture comes
    void (*draw_shadows)() = nullptr;
};
hires_picture_log* picture_log;

// A hash of the turntable's view in the picture presented last.
size_t presented_view_hash()
{
    const presentation_page& p = sdl3_video.presentation_pages[sdl3_video.front_page];
    const size_t rows = static_cast<size_t>(p.height) * static_cast<size_t>(carmenu_cliprect.bottom) / VGA_HEIGHT;
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(p.pixels), rows * static_cast<size_t>(p.width) * 4));
}

// The screen's cells written since the presentation last took them go to
// the picture drawn last.
void note_written()
{
    const hires_surface* screen = hires_surface_find(video_vga_page());
    if (screen != nullptr && !picture_log->pictures.empty())
        pixel_box_join(&picture_log->pictures.back().written, screen->changed);
}

// A picture: the screen's cells written since the presentation's last take
// are the last picture's (the presentation still gets them at its next).
void note_picture()
{
    hires_picture_log& log = *picture_log;
    note_written();
    if (hires_surface* screen = hires_surface_find(video_vga_page())) {
        pixel_box_join(&log.carried, screen->changed);
        screen->changed = pixel_box{};
    }
    if (!log.pictures.empty() && log.pictures.back().run == log.run) {
        log.pictures.back().view_taken = true;
        log.pictures.back().view_hash = presented_view_hash();
        if (log.leave_at_second) scripted_key_tap(clock_milliseconds() + 1, SDL_SCANCODE_RETURN);
    }
    log.pictures.push_back(hires_picture{log.run, std::string(carmenu_car_ids[carmenu_current], 4),
                                         gameconfig.player_car_colour, carmenu_angle, fps_display_enabled != 0,
                                         keenscan_status_active != 0,
                                         keenscan_status_expired_pending != 0 || keenscan_status_clear_frames != 0,
                                         pixel_box{}, false, 0});
    log.draw_shadows();
}

pixel_box take_changes(const uint8_t* page)
{
    note_written();
    pixel_box part = hires_take_changes(page);
    pixel_box_join(&part, picture_log->carried);
    picture_log->carried = pixel_box{};
    return part;
}

void count_whole(const uint8_t* page, const uint32_t* palette, uint32_t* pixels, int pitch)
{
    ++picture_log->wholes;
    hires_copy_framebuffer_argb(page, palette, pixels, pitch);
}

void count_part(const uint8_t* page, const uint32_t* palette, uint32_t* pixels, int pitch, pixel_box part)
{
    ++picture_log->parts;
    picture_log->part_cells += static_cast<uint64_t>((part.right - part.left) * (part.bottom - part.top));
    hires_copy_framebuffer_argb_part(page, palette, pixels, pitch, part);
}

bool covers(const pixel_box& outer, const pixel_box& inner)
{
    return outer.left <= inner.left && outer.right >= inner.right && outer.top <= inner.top &&
           outer.bottom >= inner.bottom;
}

class CarMenuHighResolutionTest : public CarMenuTest {
protected:
    // The mode on at its Full preset (its status line shown from now), the
    // game's colours (so that the presented pictures show what the cells
    // hold) and the pictures logged.
    void SetUp() override
    {
        CarMenuTest::SetUp();
        hires_reset();
        hires_install_hooks();
        handle_ingame_kb_shortcuts(KEY_SHIFT_F12);
        ASSERT_EQ(hires_render_scale(), 4);
        uint8_t* bank = file_load_shape2d_fatal("sdmain");
        dos_video_set_palette(0, 256, locate_shape_fatal(bank, "!pal") + SHAPE2D_HEADER_BYTES);
        mmgr_free(bank);
        picture_log = &log;
        log.draw_shadows = render_hooks.shape3d_hires_draw_shadows;
        render_hooks.shape3d_hires_draw_shadows = note_picture;
        platform_hooks.hires_take_changes = take_changes;
        platform_hooks.hires_copy_framebuffer_argb = count_whole;
        platform_hooks.hires_copy_framebuffer_argb_part = count_part;
    }
    void TearDown() override
    {
        handle_ingame_kb_shortcuts(KEY_F12);
        hires_reset();
        picture_log = nullptr;
        CarMenuTest::TearDown();
    }
    // Two runs of the menu. The first from angle 0: the status line goes
    // half a second after the menu shows, F11 shows the frame rate over the
    // view and hides it again (each a whole picture), the next paint, done.
    // The second from angle 512, half a turn on: the previous car (its first
    // picture whole), done.
    void run_menu_twice()
    {
        struct keys_at {
            uint64_t after_ms; // from when the menu shows
            std::vector<SDL_Scancode> keys;
        };
        const struct {
            uint16_t angle;
            const char* car;
            std::vector<keys_at> keys;
            const char* chosen;
        } runs[] = {
            {0, "COUN", {{900, {SDL_SCANCODE_F11}}, {1500, {SDL_SCANCODE_F11}}, {1800, {SDL_SCANCODE_UP, SDL_SCANCODE_RETURN}},
                         {2200, {SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN}}}, "COUN"},
            {512, "ZORA", {{500, {SDL_SCANCODE_UP, SDL_SCANCODE_UP, SDL_SCANCODE_UP, SDL_SCANCODE_RETURN}},
                           {900, {SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN}}}, "COUN"},
        };
        // The status line lasts two seconds.
        clock_virtual_advance_ms(1200);
        for (const auto& r : runs) {
            ++log.run;
            carmenu_angle = r.angle;
            std::memcpy(gameconfig.player_car_id, r.car, 4);
            const uint64_t shown = clock_milliseconds() + 300;
            for (const keys_at& k : r.keys) tap_keys(k.keys, shown + k.after_ms);
            EXPECT_EQ(run_player_menu(), r.chosen);
        }
    }
    hires_picture_log log;
};

// In the high-resolution mode a picture reuses the last one: the showroom is
// put back only where the car and its shadow were, and only where they were
// and are is copied to the screen and composed for presentation. The
// turntable's view in every picture presented without the frame rate or the
// status line over it, while the car turns from two angles half a turn
// apart, after the status line went and the frame rate was hidden, in the
// next paint and the previous car, is the one in the first picture of the
// menu shown at that car, paint and angle, which draws the whole window.
TEST_F(CarMenuHighResolutionTest, ThePicturesShowTheViewAsAWholePictureShowsIt)
{
    run_menu_twice();
    const std::vector<hires_picture> pictures = log.pictures;
    ASSERT_GT(pictures.size(), 150u);
    int turning = 0;
    for (size_t i = 1; i < pictures.size(); ++i) turning += pictures[i].angle != pictures[i - 1].angle;
    EXPECT_GT(turning, 150) << "the car turns";
    // The screen is composed whole only after the highlight moved and for new
    // pictures of the window (the window copied whole to the screen), else in
    // parts of less than half of it.
    EXPECT_GT(log.parts, 150);
    EXPECT_GT(log.parts, 5 * log.wholes);
    EXPECT_LT(log.part_cells / static_cast<uint64_t>(log.parts), 320u * 200u / 2u);

    // The menu shown once for each picture compared, left at its second. A
    // run for each costs: compared are every third picture and the three from
    // each change (a run's first, the status line gone, the frame rate hidden,
    // the next paint or car), since what a reused picture leaves behind stays
    // in the ones after it.
    log.leave_at_second = true;
    int compared = 0;
    int since_change = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const hires_picture& p = pictures[i];
        const hires_picture& last = pictures[i == 0 ? 0 : i - 1];
        const bool changed = i == 0 || p.run != last.run || p.car != last.car || p.colour != last.colour ||
                             p.fps != last.fps || p.status != last.status || p.status_cleared != last.status_cleared;
        since_change = changed ? 0 : since_change + 1;
        if (!p.view_taken || p.fps || p.status || (since_change >= 3 && i % 3 != 0)) continue;
        log.pictures.clear();
        ++log.run;
        std::memcpy(gameconfig.player_car_id, p.car.data(), 4);
        gameconfig.player_car_colour = p.colour;
        carmenu_angle = p.angle;
        run_player_menu();
        ASSERT_GE(log.pictures.size(), 2u) << "picture " << i;
        const hires_picture& whole = log.pictures.front();
        ASSERT_EQ(whole.angle, p.angle) << "picture " << i;
        ASSERT_EQ(whole.view_hash, p.view_hash)
            << "the view of picture " << i << " of " << pictures.size() << " (" << p.car << " in paint "
            << int{p.colour} << " at angle " << p.angle << ") is not the one a whole picture shows";
        ++compared;
    }
    EXPECT_GT(compared, 50);
}

// A high-resolution picture reuses the last one only when both drew the
// turntable's view alone: a picture with the frame rate or the status line
// over the view or clearing the status line's area, one drawn whole (a new
// car, the frame rate shown or hidden) and the one after such a picture copy
// all of the view to the screen; a picture of the view alone after another
// copies less, unless the highlight moved meanwhile (the window copied
// whole).
TEST_F(CarMenuHighResolutionTest, APictureReusesTheLastOnlyWhenBothDrewTheViewAlone)
{
    run_menu_twice();
    const std::vector<hires_picture>& pictures = log.pictures;
    const pixel_box view = {carmenu_cliprect.left, carmenu_cliprect.right, carmenu_cliprect.top, carmenu_cliprect.bottom};
    auto over_view = [](const hires_picture& p) {
        return p.fps            ? "the frame rate over the view"
               : p.status         ? "the status line over the view"
               : p.status_cleared ? "the status line's area cleared"
                                  : nullptr;
    };
    auto drawn_whole = [&pictures](size_t i) {
        return pictures[i].car != pictures[i - 1].car || pictures[i].fps != pictures[i - 1].fps;
    };
    // By what went before: how many pictures, and those that did otherwise.
    struct kind {
        int pictures = 0;
        std::string wrong;
    };
    const std::string alone = "of the view alone after another";
    std::map<std::string, kind> kinds;
    for (size_t i = 2; i + 1 < pictures.size(); ++i) {
        const hires_picture& p = pictures[i];
        // The first picture of a run is drawn whole (and dissolved in), the
        // last may be left before it is copied.
        if (pictures[i - 2].run != p.run || pictures[i + 1].run != p.run) continue;
        ASSERT_FALSE(pixel_box_empty(p.written)) << "picture " << i << " copied to the screen";
        std::string why = alone;
        if (over_view(p) != nullptr)
            why = std::string("with ") + over_view(p);
        else if (drawn_whole(i))
            why = "drawn whole";
        else if (over_view(pictures[i - 1]) != nullptr)
            why = std::string("after one with ") + over_view(pictures[i - 1]);
        else if (drawn_whole(i - 1))
            why = "after one drawn whole";
        const bool view_copied = covers(p.written, view);
        const bool as_it_should = why == alone ? !view_copied || covers(p.written, PICTURE_WHOLE) : view_copied;
        kind& k = kinds[why];
        ++k.pictures;
        if (!as_it_should) k.wrong += " " + std::to_string(i);
    }
    for (const char* why : {"with the frame rate over the view", "with the status line over the view",
                            "with the status line's area cleared", "drawn whole",
                            "after one with the status line's area cleared", "after one drawn whole"}) {
        EXPECT_GT(kinds[why].pictures, 0) << "pictures " << why;
        EXPECT_EQ(kinds[why].wrong, "") << "pictures " << why << " that reused the last";
    }
    EXPECT_GT(kinds[alone].pictures, 100);
    EXPECT_EQ(kinds[alone].wrong, "") << "pictures " << alone << " that did not reuse it";
}

// With the mode off again (F12) the car turns on the counted ticks, one
// picture per angle unit, and casts no shadow.
TEST_F(CarMenuTest, TheClassicPictureHasNoShadow)
{
    hires_reset();
    hires_install_hooks();
    static int calls;
    calls = 0;
    render_hooks.shape3d_hires_shadow_car = [](int16_t, int16_t, int16_t, uint16_t, double, double) { ++calls; };
    scripted_key_tap(MENU_KIT_SHOWN_MS + 1000, SDL_SCANCODE_RETURN);
    run_player_menu();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(shadow_casters.car_shadow_count, 0);
    hires_reset();
}

} // namespace
