// SPDX-License-Identifier: GPL-2.0-or-later
// The cars' shadow casters: the frame's set-up (light, camera inverse,
// ground), which casters are registered, their reach and shadow volumes, and
// the silhouettes of small models built in memory: a square, a sphere, a
// wheel, a model without extent; their cache from frame to frame; the car
// menu's silhouette projected along the light.
#include "hires/shadow_casters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hires/scene_start.h"
#include "hires/shadow_receivers.h"
#include "hires/shape3d_hires.h"
#include "kit/hires_kit.h"
#include "kit/render3d_kit.h"
#include "render/shape3d_camera.h"
#include "runtime/projection_state.h"

namespace {

// A 100 x 100 square at height y (-50..50 in x and z), one polygon.
shape_spec square_model(int16_t y = 0, uint32_t visibility_mask = 0xFFFFFFFFu)
{
    shape_spec s;
    s.vertices = {{-50, y, -50}, {50, y, -50}, {50, y, 50}, {-50, y, 50}};
    shape_primitive_spec p{};
    p.type = 4;
    p.paints = {4};
    p.indexes = {0, 1, 2, 3};
    p.visibility_mask = visibility_mask;
    s.primitives = {p};
    return s;
}

int covered_cells(const shadow_silhouette& s)
{
    int n = 0;
    for (const auto& row : s.coverage)
        for (uint8_t c : row) n += c == SHADOW_MAP_COVERED ? 1 : 0;
    return n;
}

class ShadowCasterTest : public HiresTest {
protected:
    void SetUp() override
    {
        HiresTest::SetUp();
        init_polyinfo();
        set_projection(40, 40, 320, 200);
        hires_set_render_scale(4);
        kit_straight_camera();
        shape3d_hires_shadows_begin(0, 100, 0);
    }
};

// A caster is registered with the mode on at render scale 2 or 4, at most
// two a frame, each with half sizes of at least 1; a model after an ignored
// caster is ignored too.
TEST_F(ShadowCasterTest, WhichCastersAreRegistered)
{
    const struct {
        const char* what;
        int on, scale;
        double hx, hz;
        int32_t count;
    } cases[] = {
        {"scale 4", 1, 4, 20, 40, 1},  {"scale 2", 1, 2, 20, 40, 1},     {"scale 1", 1, 1, 20, 40, 0},
        {"mode off", 0, 4, 20, 40, 0}, {"half size 0", 1, 4, 0, 40, 0}, {"half size 0.99", 1, 4, 20, 0.99, 0},
        {"half size 1", 1, 4, 1, 1, 1},
    };
    for (const auto& c : cases) {
        hires_set_enabled(c.on);
        hires_set_render_scale(c.scale);
        shape3d_hires_shadows_begin(0, 100, 0);
        shape3d_hires_shadow_car(0, -100, 500, 0, c.hx, c.hz);
        EXPECT_EQ(shadow_casters.car_shadow_count, c.count) << c.what;
        EXPECT_EQ(shape3d_hires_shadows_active(), c.count) << c.what;
        EXPECT_EQ(shadow_casters.shadow_model_pending, c.count) << c.what;
    }

    hires_set_enabled(1);
    hires_set_render_scale(4);
    const shape3d first = kit_shape_in_arena(square_model());
    const shape3d second = kit_shape_in_arena(square_model(5));
    shape3d_hires_shadows_begin(0, 100, 0);
    for (int i = 0; i < 2; ++i) {
        shape3d_hires_shadow_car(0, -100, static_cast<int16_t>(500 + 100 * i), 0, 20, 40);
        shape3d_hires_shadow_model(&first);
    }
    shape3d_hires_shadow_car(0, -100, 900, 0, 20, 40);
    EXPECT_EQ(shadow_casters.car_shadow_count, 2);
    EXPECT_EQ(shadow_casters.shadow_model_pending, 0);
    shape3d_hires_shadow_model(&second);
    EXPECT_EQ(shadow_casters.shadow_silhouettes[1].model, &first);
    EXPECT_EQ(shadow_casters.car_shadows[1].z, 600);
    // A model without a caster just before, or a null model, does nothing.
    shape3d_hires_shadows_begin(0, 100, 0);
    shape3d_hires_shadow_model(&second);
    EXPECT_EQ(shadow_casters.car_shadow_count, 0);
    shape3d_hires_shadow_car(0, -100, 500, 0, 20, 40);
    shape3d_hires_shadow_model(nullptr);
    EXPECT_EQ(shadow_casters.car_shadows[0].silhouette, nullptr);
    EXPECT_EQ(shadow_casters.shadow_model_pending, 0);
}

// The frame's set-up: the race's light, the camera's inverse (world axes
// back from camera space) and the ground below the camera; an empty scene
// and the car shapes' reset drop the casters.
TEST_F(ShadowCasterTest, TheFrameSetUp)
{
    select_cliprect_rotate(30, 100, 700, &select_rect_rc, 0);
    shape3d_hires_set_shadow_light(128, 2.0);
    shape3d_hires_shadows_begin(10, 250, -40);
    EXPECT_EQ(shadow_casters.shadow_light_x, 0.0);
    EXPECT_EQ(shadow_casters.shadow_light_z, 1.0);
    EXPECT_EQ(shadow_casters.shadow_light_cotangent, 0.36397);
    EXPECT_EQ(shadow_casters.shadow_ground_y, -250.0);
    const shape3d_hires_vertex probes[] = {{0, 0, 100}, {300, -20, 7}, {-1000, 450, 2000}};
    for (const auto& w : probes) {
        const shape3d_hires_vertex back = shadow_to_world(shadow_to_camera(w));
        EXPECT_NEAR(back.x, w.x, 1e-9);
        EXPECT_NEAR(back.y, w.y, 1e-9);
        EXPECT_NEAR(back.z, w.z, 1e-9);
    }
    // The menu's light: angle 128 (45 degrees from z toward x), never a
    // negative cotangent.
    shape3d_hires_set_shadow_light(128, 1.732051);
    EXPECT_NEAR(shadow_casters.shadow_light_x, std::sqrt(0.5), 1e-3);
    EXPECT_EQ(shadow_casters.shadow_light_x, shadow_casters.shadow_light_z);
    EXPECT_EQ(shadow_casters.shadow_light_cotangent, 1.732051);
    shape3d_hires_set_shadow_light(0, -3.0);
    EXPECT_EQ(shadow_casters.shadow_light_cotangent, 0.0);

    // At scale 1 the camera and the ground are left as they were.
    hires_set_render_scale(1);
    select_cliprect_rotate(0, 0, 0, &select_rect_rc, 0);
    shape3d_hires_shadows_begin(0, 900, 0);
    EXPECT_EQ(shadow_casters.shadow_ground_y, -250.0);
    hires_set_render_scale(4);

    shape3d_hires_shadows_begin(0, 100, 0);
    shape3d_hires_shadow_car(0, -100, 500, 0, 20, 40);
    shape3d_hires_reset();
    EXPECT_EQ(shadow_casters.car_shadow_count, 0);
    shape3d_hires_shadow_car(0, -100, 500, 0, 20, 40);
    shape3d_hires_shadow_models_reset();
    EXPECT_EQ(shadow_casters.car_shadow_count, 0);
    EXPECT_EQ(shadow_casters.shadow_model_pending, 0);
}

// The shadow reaches min((0.6 height + depth) cotangent, 0.7 min(half
// sizes)) along the light; the volume spans from 256 below the caster (not
// below the ground) to 0.5 above it, its footprint turned with the yaw.
TEST_F(ShadowCasterTest, ReachAndVolume)
{
    car_shadow c{};
    c.height = 100;
    c.half_size_x = 100;
    c.half_size_z = 200;
    shadow_casters.shadow_light_cotangent = SHADOW_RACE_COTANGENT;
    EXPECT_DOUBLE_EQ(shadow_reach(c, 256), 70.0); // min(115.01, 70)
    EXPECT_DOUBLE_EQ(shadow_reach(c, 0), 60 * SHADOW_RACE_COTANGENT);

    const struct {
        int16_t y;
        uint16_t yaw;
        double min_x, max_x, min_y, max_y, min_z, max_z;
    } cases[] = {
        // No model: height 50, reach min(286 * 0.36397, 70) = 70 along z.
        {-20, 0, 400, 600, -100, -19.5, 1800, 2270},
        {300, 0, 400, 600, 44, 300.5, 1800, 2270},
        // Turned a quarter: the footprint's extents swap.
        {-20, 256, 300, 700, -100, -19.5, 1900, 2170},
    };
    for (const auto& k : cases) {
        shape3d_hires_shadows_begin(0, 100, 0);
        shape3d_hires_shadow_car(500, k.y, 2000, k.yaw, 100, 200);
        const car_shadow& s = shadow_casters.car_shadows[0];
        EXPECT_DOUBLE_EQ(s.height, 50.0);
        EXPECT_DOUBLE_EQ(s.volume_min_x, k.min_x) << k.y << " " << k.yaw;
        EXPECT_DOUBLE_EQ(s.volume_max_x, k.max_x);
        EXPECT_DOUBLE_EQ(s.volume_min_y, k.min_y);
        EXPECT_DOUBLE_EQ(s.volume_max_y, k.max_y);
        EXPECT_DOUBLE_EQ(s.volume_min_z, k.min_z);
        EXPECT_DOUBLE_EQ(s.volume_max_z, k.max_z);
        EXPECT_EQ(s.receiver_top, SHADOW_NO_TOP);
        EXPECT_EQ(s.grille_receiver_top, SHADOW_NO_TOP);
    }
}

// The square seen from above: 124 x 252 cells of the map inside 2 cells of
// margin, 31,248 cells covered; row 0, column 0 and the last row and column
// never. The caster takes the map's area as its footprint.
TEST_F(ShadowCasterTest, TheSquaresSilhouette)
{
    const shape3d square = kit_shape_in_arena(square_model());
    shape3d_hires_shadow_car(0, -100, 500, 0, 10, 10);
    shape3d_hires_shadow_model(&square);
    const shadow_silhouette& s = shadow_casters.shadow_silhouettes[0];
    ASSERT_EQ(shadow_casters.car_shadows[0].silhouette, &s);
    EXPECT_DOUBLE_EQ(s.scale_x, 1.24);
    EXPECT_DOUBLE_EQ(s.scale_z, 2.52);
    EXPECT_DOUBLE_EQ(s.min_x, -50 - 2 / 1.24);
    EXPECT_DOUBLE_EQ(s.max_x, 50 + 2 / 1.24);
    EXPECT_DOUBLE_EQ(s.min_z, -50 - 2 / 2.52);
    EXPECT_DOUBLE_EQ(s.max_z, 50 + 2 / 2.52);
    EXPECT_EQ(s.top, 0.0);
    EXPECT_EQ(covered_cells(s), 31248);
    for (int row = 0; row < SHADOW_MAP_ROWS; ++row)
        for (int column = 0; column < SHADOW_MAP_COLUMNS; ++column) {
            const bool inside = row >= 2 && row <= 253 && column >= 2 && column <= 125;
            ASSERT_EQ(s.coverage[row][column], inside ? 255 : 0) << row << " " << column;
        }
    const car_shadow& c = shadow_casters.car_shadows[0];
    EXPECT_EQ(c.min_x, s.min_x);
    EXPECT_EQ(c.max_z, s.max_z);
    EXPECT_DOUBLE_EQ(c.half_size_x, 50 + 2 / 1.24);
    EXPECT_DOUBLE_EQ(c.half_size_z, 50 + 2 / 2.52);
    EXPECT_EQ(c.height, 0.0);
    EXPECT_EQ(c.projected, 0);
    // The volume follows the new footprint and height: reach
    // min(256 * 0.36397, 0.7 * 50.79) along z.
    EXPECT_DOUBLE_EQ(c.volume_max_z, 500 + s.max_z + 0.7 * (50 + 2 / 2.52));
}

// A sphere (a 12-gon round its centre in a race, its top its highest point)
// and a wheel (both rims and the tread between them) from above.
TEST_F(ShadowCasterTest, SpheresAndWheelsFromAbove)
{
    shape_spec sphere;
    sphere.vertices = {{10, 5, 0}, {10, 5, 40}};
    sphere.primitives = {{11, 0, {4}, {0, 1}}};
    shape_spec wheel;
    // Rim centre (0, 14, 0), axis ends 14 up and 14 along z, the other rim
    // 8 along x.
    wheel.vertices = {{0, 14, 0}, {0, 28, 0}, {0, 14, 14}, {8, 14, 0}, {8, 28, 0}, {8, 14, 14}};
    wheel.primitives = {{12, 0, {4}, {0, 1, 2, 3, 4, 5}}};
    const struct {
        const char* what;
        shape_spec model;
        double min_x, max_x, min_z, max_z, top;
        int cells; // covered
    } cases[] = {
        {"sphere", sphere, -30, 50, -40, 40, 45, 23446},
        // The rims seen edge on; the tread fills the rectangle between them.
        {"wheel", wheel, 0, 8, -14, 14, 28, 31248},
    };
    for (const auto& k : cases) {
        const shape3d model = kit_shape_in_arena(k.model);
        shape3d_hires_shadows_begin(0, 100, 0);
        shape3d_hires_shadow_car(0, -100, 500, 0, 10, 10);
        shape3d_hires_shadow_model(&model);
        const shadow_silhouette& s = shadow_casters.shadow_silhouettes[0];
        ASSERT_NE(s.model, nullptr) << k.what;
        EXPECT_NEAR(s.min_x + 2 / s.scale_x, k.min_x, 1e-9) << k.what;
        EXPECT_NEAR(s.max_x - 2 / s.scale_x, k.max_x, 1e-9) << k.what;
        EXPECT_NEAR(s.min_z + 2 / s.scale_z, k.min_z, 1e-9) << k.what;
        EXPECT_NEAR(s.max_z - 2 / s.scale_z, k.max_z, 1e-9) << k.what;
        EXPECT_EQ(s.top, k.top) << k.what;
        EXPECT_EQ(covered_cells(s), k.cells) << k.what;
        EXPECT_EQ(s.coverage[128][64], 255) << k.what;
    }
    // The 12-gon has a corner at angle 768 (k = 9), straight down z: its
    // first covered row is the map's third.
    const shape3d model = kit_shape_in_arena(sphere);
    shape3d_hires_shadows_begin(0, 100, 0);
    shape3d_hires_shadow_car(0, -100, 500, 0, 10, 10);
    shape3d_hires_shadow_model(&model);
    const shadow_silhouette& s = shadow_casters.shadow_silhouettes[0];
    int first_row = -1;
    for (int row = 0; row < SHADOW_MAP_ROWS && first_row < 0; ++row)
        for (int column = 0; column < SHADOW_MAP_COLUMNS; ++column)
            if (s.coverage[row][column] != 0) {
                first_row = row;
                break;
            }
    EXPECT_EQ(first_row, 2);
    // Its corners lie on the circle, its sides inside it: the map's corners
    // stay empty.
    EXPECT_EQ(s.coverage[3][3], 0);
    EXPECT_EQ(s.coverage[252][124], 0);
}

// Nothing to build: no primitives, or no extent along x or z. The caster
// keeps its footprint box.
TEST_F(ShadowCasterTest, AModelWithoutExtentKeepsTheFootprintBox)
{
    shape_spec flat_z;
    flat_z.vertices = {{-50, 0, 0}, {50, 0, 0}, {0, 30, 0}};
    flat_z.primitives = {{3, 0, {4}, {0, 1, 2}}};
    shape_spec no_primitives;
    no_primitives.vertices = {{-50, 0, 0}, {50, 0, 0}};
    shape_spec zero_line;
    zero_line.vertices = {{5, 0, 5}, {5, 9, 5}};
    zero_line.primitives = {{2, 0, {4}, {0, 1}}};
    for (const shape_spec& spec : {flat_z, no_primitives, zero_line}) {
        const shape3d model = kit_shape_in_arena(spec);
        shape3d_hires_shadows_begin(0, 100, 0);
        shape3d_hires_shadow_car(0, -100, 500, 0, 12, 30);
        shape3d_hires_shadow_model(&model);
        const car_shadow& c = shadow_casters.car_shadows[0];
        EXPECT_EQ(c.silhouette, nullptr);
        EXPECT_EQ(c.min_x, -12.0);
        EXPECT_EQ(c.max_z, 30.0);
        EXPECT_EQ(c.height, 6.0);
        EXPECT_EQ(shadow_casters.shadow_silhouettes[0].model, nullptr);
    }
}

// The same model on the next frame keeps its silhouette; another model, or
// on the menu another floor height or light, rebuilds it; so does the car
// shapes' reset.
TEST_F(ShadowCasterTest, SilhouettesAreKeptUntilTheirKeyChanges)
{
    const shape3d a = kit_shape_in_arena(square_model());
    const shape3d b = kit_shape_in_arena(square_model(10));
    constexpr uint8_t MARK = 7; // a value no build writes, in a cell it never sets
    auto frame = [](const shape3d* model, int menu, int16_t base = -20, uint16_t light = 128) {
        shape3d_hires_shadows_begin(0, 100, 0);
        if (menu != 0) shape3d_hires_set_shadow_light(light, 1.732051);
        shape3d_hires_shadow_car(0, -100, 500, 0, 10, 10);
        if (menu != 0) shape3d_hires_shadow_projected_model(model, base);
        else shape3d_hires_shadow_model(model);
        return shadow_casters.shadow_silhouettes[0].coverage[0][0];
    };
    const struct {
        const char* what;
        const shape3d* model;
        int menu;
        int16_t base;
        uint16_t light;
        bool kept;
    } steps[] = {
        {"first race frame", &a, 0, 0, 0, false}, {"same model", &a, 0, 0, 0, true},
        {"another model", &b, 0, 0, 0, false},    {"the menu", &b, 1, -20, 128, false},
        {"same floor", &b, 1, -20, 128, true},    {"another floor", &b, 1, -21, 128, false},
        {"another light", &b, 1, -21, 256, false}, {"back in the race", &b, 0, 0, 0, false},
    };
    for (const auto& s : steps) {
        shadow_casters.shadow_silhouettes[0].coverage[0][0] = MARK;
        EXPECT_EQ(frame(s.model, s.menu, s.base, s.light) == MARK, s.kept) << s.what;
        EXPECT_EQ(shadow_casters.shadow_silhouettes[0].model, s.model) << s.what;
    }
    shadow_casters.shadow_silhouettes[0].coverage[0][0] = MARK;
    shape3d_hires_shadow_models_reset();
    EXPECT_EQ(shadow_casters.shadow_silhouettes[0].model, nullptr);
    EXPECT_NE(frame(&b, 0), MARK);
}

// On the menu the model is projected along the light onto the floor: a
// square 30 above the floor lands shifted by 30 * cotangent along the light
// (turned into the car's frame); a primitive whose visibility mask is 0 is
// left out there, though not in a race.
TEST_F(ShadowCasterTest, TheMenuProjectsTheModelAlongTheLight)
{
    const shape3d high = kit_shape_in_arena(square_model(10));
    shape3d_hires_set_shadow_light(128, 1.732051);
    shape3d_hires_shadow_car(0, -100, 500, 0, 10, 10);
    shape3d_hires_shadow_projected_model(&high, -20);
    const shadow_silhouette& s = shadow_casters.shadow_silhouettes[0];
    const double shift = 30 * std::sqrt(0.5) * 1.732051;
    EXPECT_NEAR(s.light_x, std::sqrt(0.5) * 1.732051, 1e-4);
    EXPECT_EQ(s.light_x, s.light_z);
    EXPECT_NEAR(s.min_x + 2 / s.scale_x, -50 + shift, 1e-3);
    EXPECT_NEAR(s.max_z - 2 / s.scale_z, 50 + shift, 1e-3);
    EXPECT_EQ(s.projected, 1u);
    EXPECT_EQ(s.base_height, -20);
    EXPECT_DOUBLE_EQ(s.vertical_ratio, 0.40625 * projection_focal_length_x / projection_focal_length_y);
    EXPECT_EQ(shadow_casters.car_shadows[0].projected, 1);
    // A projected caster's volume is the floor's slab.
    EXPECT_EQ(shadow_casters.car_shadows[0].volume_min_y, -100.5);
    EXPECT_EQ(shadow_casters.car_shadows[0].volume_max_y, -99.5);

    // The car turned a quarter: in its own frame the light turns back.
    shape3d_hires_shadows_begin(0, 100, 0);
    shape3d_hires_set_shadow_light(128, 1.732051);
    shape3d_hires_shadow_car(0, -100, 500, 256, 10, 10);
    shape3d_hires_shadow_projected_model(&high, -20);
    EXPECT_NEAR(s.light_x, -std::sqrt(0.5) * 1.732051, 1e-4);
    EXPECT_NEAR(s.light_z, std::sqrt(0.5) * 1.732051, 1e-4);

    const shape3d hidden = kit_shape_in_arena(square_model(0, 0));
    shape3d_hires_shadows_begin(0, 100, 0);
    shape3d_hires_shadow_car(0, -100, 500, 0, 10, 10);
    shape3d_hires_shadow_model(&hidden);
    EXPECT_NE(shadow_casters.car_shadows[0].silhouette, nullptr);
    shape3d_hires_shadows_begin(0, 100, 0);
    shape3d_hires_set_shadow_light(128, 1.732051);
    shape3d_hires_shadow_car(0, -100, 500, 0, 10, 10);
    shape3d_hires_shadow_projected_model(&hidden, 0);
    EXPECT_EQ(shadow_casters.car_shadows[0].silhouette, nullptr);
}

// A model whose primitive names a vertex it does not have, or whose stream
// runs past its data, is walked safely: the bad primitive is left out.
TEST_F(ShadowCasterTest, BadPrimitivesAreLeftOut)
{
    shape_spec spec = square_model();
    spec.primitives.push_back({4, 0, {4}, {0, 1, 2, 9}});
    spec.primitives.push_back({16, 0, {4}, {}});
    const shape3d model = kit_shape_in_arena(spec);
    shape3d_hires_shadow_car(0, -100, 500, 0, 10, 10);
    shape3d_hires_shadow_model(&model);
    EXPECT_EQ(covered_cells(shadow_casters.shadow_silhouettes[0]), 31248);
}

} // namespace
