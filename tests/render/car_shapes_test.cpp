// SPDX-License-Identifier: GPL-2.0-or-later
// The cars' shapes: loading both banks into the car slots (a private copy
// for the same car twice, nothing for no opponent, refused car ids), the
// high-resolution renderer told to forget the models on loading and freeing,
// the wheel pose, the wheel capture, and the ground bounds, offset and height.
#include "render/car_shapes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kit/data_dir.h"
#include "kit/render3d_kit.h"
#include "kit/shape_kit.h"
#include "runtime/projection_state.h"
#include "simulation/owoot_rule.h"

namespace {

// Reads vertex i through shape3d_vertex_read into a local, so tests can compare single
// coordinates.
vector3 vertex(const shape3d* s, uint16_t i)
{
    vector3 v;
    shape3d_vertex_read(s, i, &v);
    return v;
}

// --- the wheel pose on a car1 in the arena ---------------------------------

class WheelPose : public ::testing::Test {
protected:
    // Builds car1 with default wheels in the arena and captures its front wheel centres and base
    // wheel vertices. Each test poses from that capture.
    void SetUp() override
    {
        render3d_kit_fresh();
        car1 = kit_shape_in_arena(kit_car1_shape(kit_default_wheels()));
        shape3d_init_car_wheel_vertices(&car1, &centres, base);
    }
    shape3d car1{};
    car_front_wheel_centers centres{};
    vector3 base[CAR_WHEEL_BASE_VERTICES]{};
    // Starts with steering and suspension at 0, which the unchanged-value tests depend on.
    car_wheel_vertex_state wheel_state{};
};

TEST_F(WheelPose, CaptureTakesTheFrontCentresAndTheBaseVertices)
{
    // Wheel 0: near centre (-46, 14, 62) (vertex 8), far centre (-30, 14, 62)
    // (vertex 11): cx1 = (-46 + -30) >> 1.
    EXPECT_EQ(centres.words[0], -38);
    EXPECT_EQ(centres.words[2], 62);
    EXPECT_EQ(centres.words[3], 38);
    EXPECT_EQ(centres.words[5], 62);
    // Front vertices relative to their centre (centre minus vertex), y kept.
    EXPECT_EQ(base[0].x, -38 - -46);
    EXPECT_EQ(base[0].y, 14);
    EXPECT_EQ(base[2].z, 62 - 76);
    // Rear vertices as they stand.
    const vector3 v20 = vertex(&car1, 20);
    // base[k] belongs to vertex 8 + k, so base[12] is vertex 20, the first rear vertex.
    EXPECT_EQ(base[12].x, v20.x);
    EXPECT_EQ(base[12].z, v20.z);
}

TEST_F(WheelPose, SuspensionDisplacementTable)
{
    const struct {
        int16_t value;
        int16_t displacement;
    } cases[] = {{-32768, 512}, {-64, -1}, {-65, -1}, {-128, -2}, {63, 0}, {64, 1}, {384, 6}, {-384, -6}};
    for (const auto& c : cases) {
        car_wheel_vertex_state st{};
        st.suspension[2] = 99;  // so that a displacement of 0 is applied too
        const int16_t suspension[4] = {0, 0, c.value, 0};
        shape3d_update_car_wheel_vertices(&car1, 8, 0, suspension, &st, base, &centres);
        EXPECT_EQ(st.suspension[2], c.displacement) << c.value;
        // Wheel 2 owns vertices 20 to 25, that is base 12 to 17, and each gets its base y minus
        // the displacement; with -384, y becomes base y + 6.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(vertex(&car1, static_cast<uint16_t>(20 + k)).y, base[12 + k].y - c.displacement) << c.value;
    }
}

TEST_F(WheelPose, AnUnchangedDisplacementWritesNothing)
{
    // A marker in vertex 26 of wheel 3; y staying 2 shows the update did not rewrite the vertex.
    vector3 odd = {1, 2, 3};
    shape3d_vertex_write(&car1, 26, &odd);
    const int16_t suspension[4] = {0, 0, 0, 63};  // displacement 0 = the state's
    shape3d_update_car_wheel_vertices(&car1, 8, 0, suspension, &wheel_state, base, &centres);
    EXPECT_EQ(vertex(&car1, 26).y, 2);
}

TEST_F(WheelPose, SteeringTurnsTheFrontWheelsAboutTheirCentres)
{
    const int16_t rest[4] = {0, 0, 0, 0};
    // 512 -> a = 256, a quarter turn: x = m(b.z, 16384) + cx, z = m(b.x, 16384) + cz.
    shape3d_update_car_wheel_vertices(&car1, 8, 512, rest, &wheel_state, base, &centres);
    EXPECT_EQ(wheel_state.steering, 512);
    // Vertices 8 to 13 turn about centre 0 and vertices 14 to 19 about centre 1; y stays as
    // captured.
    for (int k = 0; k < 12; ++k) {
        const int16_t cx = k < 6 ? centres.words[0] : centres.words[3];
        const int16_t cz = k < 6 ? centres.words[2] : centres.words[5];
        const vector3 v = vertex(&car1, static_cast<uint16_t>(8 + k));
        EXPECT_EQ(v.x, multiply_and_scale(base[k].x, cos_fast(256)) + multiply_and_scale(base[k].z, sin_fast(256)) + cx)
            << k;
        EXPECT_EQ(v.z, multiply_and_scale(base[k].z, cos_fast(256)) + multiply_and_scale(base[k].x, sin_fast(256)) + cz)
            << k;
        EXPECT_EQ(v.y, base[k].y) << k;
    }
    // The rear wheels do not steer.
    EXPECT_EQ(vertex(&car1, 20).x, base[12].x);
}

TEST_F(WheelPose, AnUnchangedSteeringLeavesXAndZAlone)
{
    const int16_t rest[4] = {0, 0, 0, 0};
    // The state already holds steering 40, and the call asks for 40 again.
    wheel_state.steering = 40;
    vector3 marked = {777, 14, 888};
    shape3d_vertex_write(&car1, 9, &marked);
    shape3d_update_car_wheel_vertices(&car1, 8, 40, rest, &wheel_state, base, &centres);
    EXPECT_EQ(vertex(&car1, 9).x, 777);
    EXPECT_EQ(vertex(&car1, 9).z, 888);
}

// --- ground bounds ------------------------------------------------------------

shape_spec with_sphere(shape_spec s, int16_t centre_y, int16_t radius)
{
    // c is the index the new centre vertex gets. The rim vertex sits radius along x from it, and
    // the type-11 primitive on both indices is what the bounds count as a sphere.
    const uint8_t c = static_cast<uint8_t>(s.vertices.size());
    s.vertices.push_back({0, centre_y, 0});
    s.vertices.push_back({radius, centre_y, 0});
    s.primitives.push_back({11, 0, std::vector<uint8_t>(s.paint_count, 3), {c, static_cast<uint8_t>(c + 1)}});
    return s;
}

class GroundBounds : public ::testing::Test {
protected:
    void SetUp() override { render3d_kit_fresh(); }
};

TEST_F(GroundBounds, WheelsPolygonsAndSpheres)
{
    // The box's bottom lies at 0, the wheels reach 14 - 14 = 0, a sphere of
    // radius 6 sits at -20.
    shape3d s = kit_shape_in_arena(with_sphere(kit_car1_shape(kit_default_wheels()), -20, 6));
    car_ground_bounds b;
    shape3d_car_ground_bounds(&s, &b);
    EXPECT_EQ(b.valid, 1);
    EXPECT_EQ(b.lowest_y, 0);
    ASSERT_EQ(b.sphere_count, 1);
    EXPECT_EQ(b.spheres[0].centre_y, -20);
    EXPECT_EQ(b.spheres[0].radius, 6u);
    // Without focal lengths: -20 - (6 + 1) / 2.
    projection_focal_length_x = 0;
    // (6 + 1) / 2 is 3 in integer arithmetic, which gives -23.
    EXPECT_EQ(shape3d_car_ground_height(&s), -23);
    // With them: -20 - ceil(13 * 6 * 200 / (32 * 100)) = -20 - 5.
    projection_focal_length_x = 200;
    projection_focal_length_y = 100;
    // 13 * 6 * 200 = 15600 and 32 * 100 = 3200; 15600 / 3200 is 4.875, rounded up to 5.
    EXPECT_EQ(shape3d_car_ground_height(&s), -25);
}

TEST_F(GroundBounds, DegenerateAndMissingShapesLeaveItClear)
{
    car_ground_bounds b;
    // A null shape leaves the bounds invalid with no spheres.
    shape3d_car_ground_bounds(nullptr, &b);
    EXPECT_EQ(b.valid, 0);
    EXPECT_EQ(b.sphere_count, 0);
    // A polygon whose vertices lie on one line is passed over.
    shape_spec line;
    line.vertices = {{0, -5, 0}, {1, -6, 0}, {2, -7, 0}};
    line.primitives = {{3, 0, {1}, {0, 1, 2}}};
    shape3d s = kit_shape_in_arena(line);
    shape3d_car_ground_bounds(&s, &b);
    EXPECT_EQ(b.valid, 0);
    // With no valid bounds the ground height is 0.
    EXPECT_EQ(shape3d_car_ground_height(&s), 0);
    // A point counts.
    line.primitives = {{1, 0, {1}, {2}}};
    s = kit_shape_in_arena(line);
    shape3d_car_ground_bounds(&s, &b);
    EXPECT_EQ(b.valid, 1);
    // The point uses vertex 2, at y -7.
    EXPECT_EQ(b.lowest_y, -7);
    // A primitive hidden from every view (mask 0) is passed over.
    line.primitives[0].visibility_mask = 0;
    s = kit_shape_in_arena(line);
    shape3d_car_ground_bounds(&s, &b);
    EXPECT_EQ(b.valid, 0);
}

TEST_F(GroundBounds, OffsetIsCachedPerFocalLengths)
{
    shape3d s = kit_shape_in_arena(with_sphere(kit_car1_shape(kit_default_wheels()), -20, 6));
    // Slot 1 is filled by hand with the shape pointer, its bounds, the focal lengths it was cached
    // for and a planted offset.
    car_ground_offsets[1].shape = &s;
    shape3d_car_ground_bounds(&s, &car_ground_offsets[1].bounds);
    projection_focal_length_x = 0;
    projection_focal_length_y = 0;
    car_ground_offsets[1].focal_x = 0;
    car_ground_offsets[1].focal_y = 0;
    car_ground_offsets[1].offset = 1234;  // what the cache holds for these lengths
    // The current focal lengths equal the cached ones, so the planted 1234 comes back unchanged
    // instead of being recomputed.
    EXPECT_EQ(shape3d_car_ground_offset(&s), 1234);
    projection_focal_length_x = 200;
    projection_focal_length_y = 100;
    // New focal lengths miss the cache, so the offset is recomputed, -25 as in the ground-height
    // example plus 6, and the new lengths are stored.
    EXPECT_EQ(shape3d_car_ground_offset(&s), -25 + 6);
    EXPECT_EQ(car_ground_offsets[1].focal_x, 200);
    // Any other shape: 0.
    shape3d other = s;
    // A copy with the same content at another address gets 0, so the lookup does not go by
    // content.
    EXPECT_EQ(shape3d_car_ground_offset(&other), 0);
}

// --- loading the banks --------------------------------------------------------

class CarBanks : public DataDirTest {
protected:
    void SetUp() override
    {
        DataDirTest::SetUp();
        // Bank files are named "st" plus the four-character car id plus ".3sh". OTHR differs only
        // in vertex 0's x, -77 against -50, so each slot's source can be told apart.
        write_file("stTEST.3sh", kit_car_bank(kit_car1_shape(kit_default_wheels())));
        shape_spec other_car = kit_car1_shape(kit_default_wheels());
        other_car.vertices[0].x = -77;
        write_file("stOTHR.3sh", kit_car_bank(other_car));
    }
};

TEST_F(CarBanks, TheSameCarTwiceGetsAPrivateCopy)
{
    shape3d_load_car_shapes("TEST", "TEST");
    ASSERT_NE(carresptr, nullptr);
    ASSERT_NE(car2resptr, nullptr);
    // The opponent gets its own resource, and a live chunk named "car2" must be among the
    // resources.
    EXPECT_NE(carresptr, car2resptr);
    bool named = false;
    for (const mmgr_chunk& c : resources)
        if (c.state == MMGR_STATE_LIVE && std::strncmp(c.name, "car2", MMGR_NAME_LENGTH) == 0) named = true;
    EXPECT_TRUE(named);
    shape3d* player = &game3dshapes[GAME_SHAPE_PLAYER_CAR0 + 2];
    shape3d* opponent = &game3dshapes[GAME_SHAPE_OPPONENT_CAR0 + 2];
    EXPECT_EQ(vertex(player, 9).x, vertex(opponent, 9).x);
    const vector3 before = vertex(opponent, 9);
    // Posing the player with steering 300 and the lowest suspension value on wheel 0 must leave
    // the opponent's vertices where they were.
    const int16_t suspension[4] = {-32768, 0, 0, 0};
    shape3d_update_car_wheel_vertices(player, 8, 300, suspension, &player_wheel_vertex_state,
                                      player_base_wheel_vertices, &player_front_wheel_centers);
    EXPECT_NE(vertex(player, 8).y, vertex(opponent, 8).y);
    EXPECT_EQ(vertex(opponent, 8).y, 14);
    EXPECT_EQ(vertex(opponent, 9).x, before.x);
    EXPECT_EQ(vertex(opponent, 9).z, before.z);
    // Every car slot is filled.
    for (int slot = GAME_SHAPE_PLAYER_DEBRIS; slot < GAME_SHAPE_SLOTS; ++slot)
        EXPECT_NE(game3dshapes[slot].vertices, nullptr) << slot;
    // Slot 0 of car_ground_offsets tracks the player's shape, and slot 1 the opponent's.
    EXPECT_EQ(car_ground_offsets[0].shape, player);
    EXPECT_EQ(car_ground_offsets[1].shape, opponent);
    EXPECT_EQ(shape3d_car_ground_offset(player), 6);
}

TEST_F(CarBanks, TwoCarsLoadTheirOwnBanks)
{
    shape3d_load_car_shapes("TEST", "OTHR");
    EXPECT_EQ(vertex(&game3dshapes[GAME_SHAPE_PLAYER_CAR0 + 2], 0).x, -50);
    EXPECT_EQ(vertex(&game3dshapes[GAME_SHAPE_OPPONENT_CAR0 + 2], 0).x, -77);
}

TEST_F(CarBanks, NoOpponentLeavesItsSlotsAsTheyWere)
{
    shape3d marker{};
    marker.vertex_count = 99;
    // The opponent slots are marked with vertex_count 99 to see whether loading touches them.
    for (int slot : {120, 121, 122, 123, 125, 127, 129}) game3dshapes[slot] = marker;
    // Four 0xFF bytes as the opponent id mean no opponent, and car2resptr stays null.
    const char none[4] = {'\xff', '\xff', '\xff', '\xff'};
    shape3d_load_car_shapes("TEST", none);
    EXPECT_EQ(car2resptr, nullptr);
    for (int slot : {120, 121, 122, 123, 125, 127, 129}) EXPECT_EQ(game3dshapes[slot].vertex_count, 99) << slot;
    // Slot 126 is outside the marked set and gets filled anyway.
    EXPECT_NE(game3dshapes[126].vertices, nullptr);
}

TEST_F(CarBanks, FreeingPutsTheWheelsBackAndEmptiesTheSlots)
{
    shape3d_load_car_shapes("TEST", "TEST");
    shape3d* player = &game3dshapes[GAME_SHAPE_PLAYER_CAR0 + 2];
    // 640 / 64 gives a displacement of 10 on each wheel, so there is a pose in place when freeing
    // runs.
    const int16_t suspension[4] = {640, 640, 640, 640};
    shape3d_update_car_wheel_vertices(player, 8, 200, suspension, &player_wheel_vertex_state,
                                      player_base_wheel_vertices, &player_front_wheel_centers);
    shape3d_free_car_shapes();
    EXPECT_EQ(carresptr, nullptr);
    EXPECT_EQ(car2resptr, nullptr);
    for (int slot = GAME_SHAPE_PLAYER_DEBRIS; slot < GAME_SHAPE_SLOTS; ++slot)
        EXPECT_EQ(game3dshapes[slot].vertices, nullptr) << slot;
    // After freeing, the player's wheel state is back to zero steering and suspension.
    EXPECT_EQ(player_wheel_vertex_state.steering, 0);
    EXPECT_EQ(player_wheel_vertex_state.suspension[0], 0);
}

// Loading and freeing the cars' banks tell the high-resolution renderer to
// forget what it kept of their models (the shadow silhouettes).
TEST_F(CarBanks, LoadingAndFreeingForgetTheShadowModels)
{
    // Static, so the lambda can count without capturing anything.
    static int resets;
    resets = 0;
    render_hooks.shape3d_hires_shadow_models_reset = [] { ++resets; };
    shape3d_load_car_shapes("TEST", "OTHR");
    // One reset for the load and a second for the free.
    EXPECT_EQ(resets, 1);
    shape3d_free_car_shapes();
    EXPECT_EQ(resets, 2);
}

TEST_F(CarBanks, TheOwootRuleReadsThePlayersWheels)
{
    // With owoot enabled, loading fills wheel_controls[0] with wheel 0's near centre (-46, 14,
    // 62), the point held by vertex 8 in the wheel-pose capture.
    owoot_enabled = 1;
    shape3d_load_car_shapes("TEST", "OTHR");
    EXPECT_EQ(wheel_controls[0].x, -46);
    EXPECT_EQ(wheel_controls[0].y, 14);
    EXPECT_EQ(wheel_controls[0].z, 62);
}

TEST_F(CarBanks, CarIdsThatCannotBeFileNamesAreRefused)
{
    // Ids holding "..", "/" or "\" end the process with code 1 and "Invalid car id", whichever car
    // they are given for.
    EXPECT_EXIT(shape3d_load_car_shapes("../x", "TEST"), ::testing::ExitedWithCode(1), "Invalid car id");
    EXPECT_EXIT(shape3d_load_car_shapes("TEST", "a/b\\"), ::testing::ExitedWithCode(1), "Invalid car id");
}

TEST_F(CarBanks, AMissingShapeNameIsFatal)
{
    // The bank holds only car0 and car1, so the lookup of car2 fails and ends the process with
    // code 1.
    write_file("stBADX.3sh", build_shape_bank({{"car0", kit_plain_shape(8)}, {"car1", kit_car1_shape(kit_default_wheels())}}));
    EXPECT_EXIT(shape3d_load_car_shapes("BADX", "TEST"), ::testing::ExitedWithCode(1), "car2 SHAPE NOT FOUND");
}

}  // namespace
