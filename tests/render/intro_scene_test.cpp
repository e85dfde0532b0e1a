// SPDX-License-Identifier: GPL-2.0-or-later
// The intro scene on small fixture shapes: the camera of each phase at both
// simulation rates, the stars' colour stepping across stars and pictures,
// where the logo and the car land in the picture, the dirty-rectangle
// pictures leaving exactly what a full redraw leaves, and the high-resolution
// mode's pictures moved on between ticks.
#include "render/intro_scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kit/render3d_kit.h"
#include "render/frame_camera.h"
#include "render/frame_present.h"
#include "render/line_draw.h"
#include "render/shape_blit.h"
#include "runtime/random.h"
#include "simulation/game_state.h"

namespace {

constexpr uint8_t LOGO_COLOUR = 14;
constexpr uint8_t LOG2_COLOUR = 2;
constexpr uint8_t CAR_COLOUR = 4;
constexpr uint8_t PAINT_DOUBLE_SIDED = 1;

// A shape whose first eight vertices are its bounding box, then one
// double-sided quad over four corners.
shape_spec quad_shape(const std::vector<shape_vertex_spec>& corners, uint8_t paint)
{
    int16_t lo[3] = {32767, 32767, 32767}, hi[3] = {-32768, -32768, -32768};
    for (const auto& c : corners) {
        const int16_t v[3] = {c.x, c.y, c.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v[k]);
            hi[k] = std::max(hi[k], v[k]);
        }
    }
    shape_spec s;
    for (int16_t y : {lo[1], hi[1]}) {
        s.vertices.push_back({lo[0], y, lo[2]});
        s.vertices.push_back({hi[0], y, lo[2]});
        s.vertices.push_back({hi[0], y, hi[2]});
        s.vertices.push_back({lo[0], y, hi[2]});
    }
    for (const auto& c : corners) s.vertices.push_back(c);
    s.primitives.push_back({4, PAINT_DOUBLE_SIDED, {paint}, {8, 9, 10, 11}});
    return s;
}

// The fixture bank: two flat logos of 600 units around their origin and an
// upright car board 100 wide and 60 high.
std::vector<named_shape_spec> fixture_bank()
{
    const auto flat = [](uint8_t paint) {
        return quad_shape({{-300, 0, -300}, {300, 0, -300}, {300, 0, 300}, {-300, 0, 300}}, paint);
    };
    return {{"logo", flat(LOGO_COLOUR)},
            {"log2", flat(LOG2_COLOUR)},
            {"brav", quad_shape({{-50, 0, 0}, {50, 0, 0}, {50, 60, 0}, {-50, 60, 0}}, CAR_COLOUR)}};
}

class IntroScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        render3d_kit_fresh();
        const std::vector<shape3d> shapes = kit_bank_in_arena(fixture_bank());
        ASSERT_EQ(shapes.size(), 3u);
        logoshape = shapes[0];
        logo2shape = shapes[1];
        bravshape = shapes[2];
        window = sprite_make_wnd(320, 200);
        render_window_sprite = window;
        session = intro_session{};
        static const uint8_t seed[6] = {'t', 'o', 'b', 'a', 'l', '\0'};
        init_tobalrandom(seed);
        intro_make_stars(&session);
    }
    int count(uint8_t colour, int left = 0, int right = 320, int top = 0, int bottom = 200) const
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (window_pixel(window, x, y) == colour) ++n;
        return n;
    }
    std::vector<uint8_t> window_bytes() const
    {
        std::vector<uint8_t> out;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) out.push_back(window_pixel(window, x, y));
        return out;
    }
    // Draws one picture into the window the way the session does (which
    // keeps the shapes' rectangle as layer 0).
    void draw(const intro_scene_params& p)
    {
        sprite_select_render_window();
        intro_render_scene_impl(&p, session.stars, session.star_points[0], &session.star_count[0],
                                &frame_layer_rects[0], &session.shapes_rect, &session.drawn_rect);
        frame_layer_rects[0] = session.shapes_rect;
    }
    // Looking down at the logo from above and south of it, the car beside it.
    static intro_scene_params overhead(uint16_t logo, uint16_t car)
    {
        intro_scene_params p{};
        p.camera_x = INTRO_LOGO_X;
        p.camera_y = 1500;
        p.camera_z = INTRO_LOGO_Z - 1500;
        p.car_x = INTRO_LOGO_X + 350;
        p.car_z = INTRO_LOGO_Z;
        p.pitch = static_cast<uint16_t>(-128 & 1023);  // 45 degrees down
        p.draw_car = car;
        p.logo = logo;
        return p;
    }
    sprite* window = nullptr;
    intro_session session{};
};

car_state car_at(int16_t x, int16_t y, int16_t z, int16_t yaw)
{
    car_state c{};
    c.pos_x = x * 64;
    c.pos_y = y * 64;
    c.pos_z = z * 64;
    c.yaw = yaw;
    return c;
}

TEST_F(IntroScene, PhasesFollowTheTicksAtEitherRate)
{
    for (const uint16_t fps : {uint16_t{10}, uint16_t{20}}) {
        intro_glide g{};
        intro_scene_begin(&session, &g);
        const car_state car = car_at(1500, 0, 1300, 1100);
        struct expectation {
            uint16_t tick;
            uint16_t draw_car, logo;
            int16_t camera_x, camera_y, camera_z;
        };
        const expectation table[] = {
            // From the car (its eye 20 above it), no car drawn.
            {0, 0, 0, 1500, 20, 1300},
            {static_cast<uint16_t>(6 * fps - 1), 0, 0, 1500, 20, 1300},
            // From the fixed point over the logo, looking at the car.
            {static_cast<uint16_t>(6 * fps), 1, 0, 1024, 90, 1024},
            {static_cast<uint16_t>(11 * fps), 1, 0, 1024, 90, 1024},
            // The glide: the logo switches, the camera climbs 20 and backs 5 a tick.
            {static_cast<uint16_t>(11 * fps + 1), 1, 1, 1024, 110, 1019},
            {static_cast<uint16_t>(23 * fps), 1, 1, 1024, static_cast<int16_t>(90 + 20 * 12 * fps),
             static_cast<int16_t>(1024 - 5 * 12 * fps)},
        };
        size_t next = 0;
        for (uint16_t tick = 0; tick <= 23 * fps; ++tick) {
            ASSERT_EQ(g.tick, tick);
            const intro_scene_params p = intro_scene_parameters(&g, &car, fps);
            if (next < std::size(table) && table[next].tick == tick) {
                const expectation& e = table[next++];
                EXPECT_EQ(p.draw_car, e.draw_car) << fps << " ticks a second, tick " << tick;
                EXPECT_EQ(p.logo, e.logo) << fps << " ticks a second, tick " << tick;
                EXPECT_EQ(p.camera_x, e.camera_x) << tick;
                EXPECT_EQ(p.camera_y, e.camera_y) << tick;
                EXPECT_EQ(p.camera_z, e.camera_z) << tick;
                if (e.draw_car == 0) {
                    EXPECT_EQ(p.heading, 1100 & 1023) << "the car's heading";
                    EXPECT_EQ(p.pitch, 0);
                }
            }
            if (tick < 23 * fps) intro_glide_tick(&g, fps);
        }
        EXPECT_EQ(next, std::size(table));
        // The target crept one unit a tick toward the logo's centre from the car.
        EXPECT_EQ(g.target.x, 1500 - (23 - 11) * fps);
        EXPECT_EQ(g.target.z, 1300 - (23 - 11) * fps);
    }
}

// From the fixed point the camera turns toward the car: the car lands in the
// middle of the picture.
TEST_F(IntroScene, TheFixedCameraKeepsTheCarInTheMiddle)
{
    intro_glide g{};
    intro_scene_begin(&session, &g);
    g.tick = 7 * 20;
    for (const int16_t yaw : {0, 300, 700}) {
        const car_state car = car_at(1600, 0, 1500, yaw);
        const intro_scene_params p = intro_scene_parameters(&g, &car, 20);
        draw(p);
        EXPECT_GT(count(CAR_COLOUR, 140, 180, 80, 110), 30) << "yaw " << yaw;
    }
}

TEST_F(IntroScene, TheLogoFlagPicksTheShapeAndTheCarIsDrawnOnlyWhenAsked)
{
    intro_glide g{};
    intro_scene_begin(&session, &g);
    draw(overhead(0, 0));
    EXPECT_GT(count(LOG2_COLOUR, 100, 220, 60, 160), 1000) << "\"log2\" in the middle";
    EXPECT_EQ(count(LOGO_COLOUR, 100, 220, 60, 160), 0);
    EXPECT_LT(count(CAR_COLOUR), 10) << "stars only";
    draw(overhead(1, 1));
    EXPECT_GT(count(LOGO_COLOUR, 100, 220, 60, 160), 1000) << "\"logo\" in the middle";
    EXPECT_EQ(count(LOG2_COLOUR, 100, 220, 60, 160), 0);
    EXPECT_GT(count(CAR_COLOUR, 160, 320, 0, 200), 20) << "the car right of the logo";
}

// The scene with the live opponent car: that car is drawn where it is,
// whatever car the parameters name; the picture is the one of parameters
// that name the opponent's place and yaw.
TEST_F(IntroScene, TheSceneWithTheLiveOpponentDrawsThatCar)
{
    intro_glide g{};
    intro_scene_begin(&session, &g);
    auto picture = [&](const intro_scene_params& p, bool live) {
        intro_colorvalue = 1;
        sprite_select_render_window();
        if (live)
            intro_render_scene(&p, session.stars, session.star_points[0], &session.star_count[0],
                               &frame_layer_rects[0], &session.shapes_rect, &session.drawn_rect);
        else
            intro_render_scene_impl(&p, session.stars, session.star_points[0], &session.star_count[0],
                                    &frame_layer_rects[0], &session.shapes_rect, &session.drawn_rect);
        return window_bytes();
    };
    intro_scene_params elsewhere = overhead(0, 1);
    elsewhere.car_x = INTRO_LOGO_X - 350;  // left of the logo
    elsewhere.car_yaw = 300;

    state.opponent = car_at(INTRO_LOGO_X + 350, 0, INTRO_LOGO_Z, 1024 - 40);
    const std::vector<uint8_t> live = picture(elsewhere, true);
    EXPECT_GT(count(CAR_COLOUR, 160, 320, 0, 200), 20) << "the opponent right of the logo";
    EXPECT_LT(count(CAR_COLOUR, 0, 160, 0, 200), 10) << "no car where the parameters say";
    intro_scene_params named = elsewhere;
    named.car_x = INTRO_LOGO_X + 350;
    named.car_z = INTRO_LOGO_Z;
    named.car_yaw = 1024 - 40;
    EXPECT_EQ(live, picture(named, false));

    // Without the car flag no car is drawn.
    intro_scene_params no_car = elsewhere;
    no_car.draw_car = 0;
    picture(no_car, true);
    EXPECT_LT(count(CAR_COLOUR), 10) << "stars only";
}

// Each star that lies in front is drawn in the next colour of 1..15; the
// cycle goes on from one picture to the next.
TEST_F(IntroScene, StarColoursCycleAcrossStarsAndPictures)
{
    slow_video_mgmt = 1;  // records the stars' points
    intro_glide g{};
    intro_scene_begin(&session, &g);
    intro_scene_params p{};
    p.camera_y = 20;
    uint16_t expected = intro_colorvalue;
    EXPECT_EQ(expected, 1);
    int drawn_total = 0;
    for (const uint16_t heading : {0, 256, 512, 768}) {
        p.heading = heading;
        draw(p);
        const uint16_t n = session.star_count[0];
        drawn_total += n;
        expected = static_cast<uint16_t>((expected - 1 + n) % 15 + 1);
        EXPECT_EQ(intro_colorvalue, expected) << "after heading " << heading;
        // The stars inside the picture are its only pixels, in 1..15.
        for (uint16_t i = 0; i < n; ++i) {
            const int16_t x = session.star_points[0][i][0], y = session.star_points[0][i][1];
            if (x < 0 || x >= 320 || y < 0 || y >= 200) continue;
            const uint8_t c = window_pixel(window, x, y);
            EXPECT_GE(c, 1);
            EXPECT_LE(c, 15);
        }
    }
    EXPECT_GT(drawn_total, 100) << "all around, every star is in front once";
}

// In dirty-rectangle mode the erased stars and the cleared rectangles leave
// the same picture a full redraw makes, picture after picture.
TEST_F(IntroScene, DirtyRectanglePicturesMatchFullRedraws)
{
    intro_glide g{};
    intro_scene_begin(&session, &g);
    std::vector<intro_scene_params> pictures;
    for (int k = 0; k < 12; ++k) {
        intro_scene_params p = overhead(static_cast<uint16_t>(k > 5), 1);
        p.camera_x = static_cast<int16_t>(INTRO_LOGO_X - 300 + 60 * k);
        p.camera_y = static_cast<int16_t>(900 + 100 * k);
        p.car_x = static_cast<int16_t>(INTRO_LOGO_X + 400 - 70 * k);
        p.heading = static_cast<uint16_t>((1024 - 8 * k) & 1023);
        pictures.push_back(p);
    }
    slow_video_mgmt = 1;
    intro_scene_begin(&session, &g);
    std::vector<std::vector<uint8_t>> dirty;
    const uint16_t colour_start = intro_colorvalue;
    for (const auto& p : pictures) {
        draw(p);
        dirty.push_back(window_bytes());
    }
    slow_video_mgmt = 0;
    intro_scene_begin(&session, &g);
    intro_colorvalue = colour_start;
    for (size_t k = 0; k < pictures.size(); ++k) {
        draw(pictures[k]);
        ASSERT_EQ(window_bytes(), dirty[k]) << "picture " << k;
    }
}

// The session puts the render window on the screen: whole, or in
// dirty-rectangle mode only the changed area, which ends the same.
TEST_F(IntroScene, TheSessionPutsThePictureOnTheScreen)
{
    for (const uint16_t dirty : {uint16_t{0}, uint16_t{1}}) {
        slow_video_mgmt = dirty;
        intro_glide g{};
        intro_scene_begin(&session, &g);
        sprite_select_screen();
        sprite_clear_target(0);
        for (int k = 0; k < 3; ++k) {
            intro_scene_params p = overhead(1, 1);
            p.car_x = static_cast<int16_t>(p.car_x - 150 * k);
            session.redraw = 1;
            intro_render_session(&session, &p);
            EXPECT_EQ(session.redraw, 0);
            const uint8_t* screen = render_page(screen_sprite.bitmap.seg);
            for (int y = 0; y < 200; y += 3)
                for (int x = 0; x < 320; x += 3)
                    ASSERT_EQ(screen[y * 320 + x], window_pixel(window, x, y))
                        << "dirty " << dirty << ", picture " << k << " at " << x << ", " << y;
        }
    }
}

// The high-resolution mode's in-between pictures: each value moved on by
// e / span of its last step, e being the time since the latest set but at
// most one tick (a stalled simulation leaves the scene one tick ahead),
// truncated toward zero; the angles the shorter way round the 10-bit circle;
// nothing moved at e = 0.
TEST(IntroExtrapolation, ValuesMoveOnAlongTheirLastStep)
{
    intro_scene_params previous{};
    previous.camera_x = 1000;
    previous.camera_y = 90;
    previous.camera_z = -30;
    previous.car_x = 5000;
    previous.car_y = 0;
    previous.car_z = 20000;
    previous.car_yaw = 1020;
    previous.heading = 10;
    previous.pitch = 500;
    previous.draw_car = 1;
    intro_scene_params latest = previous;
    latest.camera_x = 1010;   // +10
    latest.camera_y = 110;    // +20
    latest.camera_z = -35;    // -5
    latest.car_x = 4993;      // -7
    latest.car_z = 20300;     // +300
    latest.car_yaw = 4;       // +8 across 0
    latest.heading = 1000;    // -34 across 0
    latest.pitch = 1012;      // 512 apart: taken as -512
    const struct {
        int64_t since, tick, span;
        int16_t camera_x, camera_y, camera_z, car_x, car_z;
        uint16_t car_yaw, heading, pitch;
    } cases[] = {
        {0, 50, 50, 1010, 110, -35, 4993, 20300, 4, 1000, 1012},
        {25, 50, 50, 1015, 120, -37, 4990, 20450, 8, 983, 756},
        {50, 50, 50, 1020, 130, -40, 4986, 20600, 12, 966, 500},
        {10, 50, 100, 1011, 112, -35, 4993, 20330, 4, 997, 961},
        // Later than a tick: one tick ahead, no more.
        {80, 50, 50, 1020, 130, -40, 4986, 20600, 12, 966, 500},
        {500, 50, 100, 1015, 120, -37, 4990, 20450, 8, 983, 756},
        // A set taken after now (a clock that went back): not moved.
        {-20, 50, 50, 1010, 110, -35, 4993, 20300, 4, 1000, 1012},
    };
    for (const auto& c : cases) {
        const intro_scene_params p = intro_extrapolate(&latest, &previous, c.since, c.tick, c.span);
        EXPECT_EQ(p.camera_x, c.camera_x) << c.since << "/" << c.span;
        EXPECT_EQ(p.camera_y, c.camera_y) << c.since << "/" << c.span;
        EXPECT_EQ(p.camera_z, c.camera_z) << c.since << "/" << c.span;
        EXPECT_EQ(p.car_x, c.car_x) << c.since << "/" << c.span;
        EXPECT_EQ(p.car_y, 0);
        EXPECT_EQ(p.car_z, c.car_z) << c.since << "/" << c.span;
        EXPECT_EQ(p.car_yaw, c.car_yaw) << c.since << "/" << c.span;
        EXPECT_EQ(p.heading, c.heading) << c.since << "/" << c.span;
        EXPECT_EQ(p.pitch, c.pitch) << c.since << "/" << c.span;
        EXPECT_EQ(p.draw_car, 1);
    }
    // No span: the latest values as they are.
    EXPECT_EQ(intro_extrapolate(&latest, &previous, 30, 50, 0).camera_x, 1010);
}

} // namespace
