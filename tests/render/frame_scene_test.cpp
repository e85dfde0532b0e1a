// SPDX-License-Identifier: GPL-2.0-or-later
// The race view's 3D queue for small known states: every shape slot holds a
// single point whose paint is the slot number, so each queued object leaves
// one record naming its shape, with its camera depth as key, in the order the
// objects were queued. The camera stands level and looks north, so camera
// space is world space moved by the camera position.
#include "render/frame_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kit/render3d_kit.h"
#include "render/frame_adaptive.h"
#include "render/frame_camera.h"
#include "render/frame_scene_cars.h"
#include "render/frame_scene_tiles.h"
#include "render/line_draw.h"
#include "simulation/car_data.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/generated/track_catalogue_data.h"
#include "simulation/track_setup.h"

namespace {

int slot_of(const char* name)
{
    for (int i = 0; i < GAME_SHAPE_NAMED_SLOTS; ++i)
        if (std::strcmp(game_shape_names[i], name) == 0) return i;
    return -1;
}

int16_t centre_x(int column) { return static_cast<int16_t>(column * 1024 + 512); }
int16_t centre_z(int row) { return static_cast<int16_t>(30208 - 1024 * row); }

struct record_seen {
    uint8_t paint;
    int16_t key;
    bool operator==(const record_seen&) const = default;
};

class FrameScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        render3d_kit_fresh();
        set_projection(80, 80, 320, 200);
        init_row_tables();
        init_trackdata();
        std::memset(trakdata_ptr, 0, TRAKDATA_SIZE);
        std::memset(roadside_sign_indices_by_tile, 0xFF, TRACK_CELLS + 1);
        std::vector<named_shape_spec> bank;
        for (int slot = 0; slot < GAME_SHAPE_SLOTS; ++slot) {
            shape_spec s;
            s.vertices = {{0, 0, 0}};
            s.primitives = {{1, 0, {static_cast<uint8_t>(slot)}, {0}}};
            char name[5];
            std::snprintf(name, sizeof name, "s%03d", slot);
            bank.push_back({name, s});
        }
        const std::vector<shape3d> shapes = kit_bank_in_arena(bank);
        ASSERT_EQ(shapes.size(), static_cast<size_t>(GAME_SHAPE_SLOTS));
        for (int slot = 0; slot < GAME_SHAPE_SLOTS; ++slot) game3dshapes[slot] = shapes[slot];
        frame_bind_object_shapes();
        gameconfig.opponent_number = 0;
        start_finish_column = 0;
        start_finish_row = 0;
        state.race_mode = 1;
        state.player.pos_x = -(1 << 22);  // far off the grid until a test places it
        frame_car_slots[0].column = CAR_NOT_PLACED;
        frame_car_slots[1].column = CAR_NOT_PLACED;
    }

    // The camera at the centre of a tile, `height` above the ground.
    void camera_on(int column, int row, int16_t height = 100)
    {
        camera = frame_camera{centre_x(column), height, static_cast<int16_t>(centre_z(row)), 0, 0, 0, 1};
        rect view = {0, 319, 0, 199};
        select_cliprect_rotate(0, 0, 0, &view, 0);
    }

    // A list of one entry: tile (column, row) drawing element e on terrain t.
    void one_entry(int column, int row, uint8_t e, uint8_t t = 0, int8_t detail_class = 0)
    {
        single = lookahead_entry{0, 0, detail_class};
        list = visible_tile_list{};
        list.entries = &single;
        list.count = 1;
        // The list's own tile for the entry: its offsets (0, 0) from here.
        list.camera_column = static_cast<int8_t>(column);
        list.camera_row = static_cast<int8_t>(row);
        list.column[0] = static_cast<uint8_t>(column);
        list.row[0] = static_cast<uint8_t>(row);
        list.element[0] = e;
        list.terrain[0] = t;
        list.detail_class[0] = static_cast<uint8_t>(detail_class);
    }

    void place_player(int column, int row, int16_t x_in_tile = 512, int16_t z_in_tile = 512)
    {
        state.player.pos_x = (column * 1024 + x_in_tile) * 64;
        state.player.pos_z = ((29 - row) * 1024 + z_in_tile) * 64;
        state.player.pos_y = 0;
    }

    int16_t draw(uint8_t base_flags = 0)
    {
        return frame_draw_tiles(&list, &camera, frame_car_slots, base_flags, 2);
    }

    std::vector<record_seen> records() const
    {
        std::vector<record_seen> out;
        for (int32_t i : kit_draw_order()) {
            const kit_record r = kit_read_record(i);
            out.push_back({r.paint, r.key});
        }
        return out;
    }
    std::vector<uint8_t> paints() const
    {
        std::vector<uint8_t> out;
        for (const record_seen& r : records()) out.push_back(r.paint);
        return out;
    }

    // The high-resolution mode with the adaptive detail controller at level
    // 1 (large mask) deciding, its grid made for a camera on (column, row).
    void adaptive_view(int column, int row, uint16_t heading = 0)
    {
        keenscan_enabled = 1;
        frame_adaptive_active = 1;
        frame_adaptive_set_preset(&frame_adaptive, AMPLIVIEW_PRESET_HIGH);
        frame_adaptive_prepare(&frame_adaptive, static_cast<int16_t>(column), static_cast<int16_t>(row),
                               cos_fast(heading), sin_fast(heading));
    }
    void classic_view()
    {
        keenscan_enabled = 0;
        frame_adaptive_active = 0;
    }
    // The paints of the queue for one entry, drawn from a camera on (15, 29).
    std::vector<uint8_t> entry_paints(int column, int row, uint8_t e, uint8_t t = 0)
    {
        camera_on(15, 29);
        one_entry(column, row, e, t);
        list.low_detail_threshold = FULL_GRID_LOW_DETAIL_THRESHOLD;
        draw();
        return paints();
    }
    static uint8_t paint_of(const void* shape)
    {
        return static_cast<uint8_t>(static_cast<const shape3d*>(shape) - game3dshapes);
    }

    frame_camera camera{};
    lookahead_entry single{};
    visible_tile_list list{};
};

TEST_F(FrameScene, TheNorthBorderFromItsMiddle)
{
    // The camera two rows below the north edge; the octant-0 list reaches
    // row 0 with its places 10..14 (classes 1, 0, 0, 0, 1): five fences of
    // case 0, the outer two in low detail, each 2048 ahead.
    camera_on(15, 2);
    visible_tiles_build(&list, camera.x, camera.z, 0, state.player.pos_x, state.player.pos_z, 0);
    frame_place_cars(&list, frame_car_slots);
    EXPECT_EQ(draw(), 0);
    const int fenc = slot_of("fenc"), zfen = slot_of("zfen");
    const std::vector<record_seen> expected = {
        {static_cast<uint8_t>(zfen), 2048}, {static_cast<uint8_t>(fenc), 2048}, {static_cast<uint8_t>(fenc), 2048},
        {static_cast<uint8_t>(fenc), 2048}, {static_cast<uint8_t>(zfen), 2048}};
    EXPECT_EQ(records(), expected);
}

TEST_F(FrameScene, AMiddleTileQueuesNoFenceAndACornerTileItsCornerFence)
{
    camera_on(15, 20);
    one_entry(15, 15, 0);
    draw();
    EXPECT_TRUE(records().empty());

    camera_on(0, 3);
    one_entry(0, 0, 0);
    draw();
    ASSERT_EQ(paints(), std::vector<uint8_t>{static_cast<uint8_t>(slot_of("cfen"))});
    // In low detail the corner's low-detail shape.
    camera_on(0, 3);
    one_entry(0, 0, 0, 0, 1);
    draw();
    EXPECT_EQ(paints(), std::vector<uint8_t>{static_cast<uint8_t>(slot_of("zcfe"))});
}

TEST_F(FrameScene, BorderCasesAlternateFenceAndCorner)
{
    const uint8_t fenc = static_cast<uint8_t>(slot_of("fenc")), cfen = static_cast<uint8_t>(slot_of("cfen"));
    const struct {
        int column, row;
        uint8_t shape;
    } cases[] = {{15, 0, fenc}, {29, 0, cfen}, {29, 15, fenc}, {29, 29, cfen},
                 {15, 29, fenc}, {0, 29, cfen}, {0, 15, fenc}, {0, 0, cfen}};
    for (const auto& c : cases) {
        camera_on(c.column, c.row + 3);
        one_entry(c.column, c.row, 0);
        draw();
        EXPECT_EQ(paints(), std::vector<uint8_t>{c.shape}) << c.column << "," << c.row;
    }
}

TEST_F(FrameScene, ATwoColumnsWidePieceOnTheBorderQueuesItsFirstFenceTwice)
{
    // Code 100: the loop turned east, two columns wide.
    ASSERT_EQ(trkObjectList[100].size_flags & 3, TRACK_PIECE_TWO_COLUMNS);
    camera_on(15, 3);
    one_entry(15, 0, 100);
    draw();
    const uint8_t fenc = static_cast<uint8_t>(slot_of("fenc"));
    std::vector<uint8_t> fences;
    for (uint8_t p : paints())
        if (p == fenc) fences.push_back(p);
    EXPECT_EQ(fences.size(), 3u);
}

TEST_F(FrameScene, GroundPieces)
{
    const uint8_t high = static_cast<uint8_t>(slot_of("high"));
    const uint8_t goup = static_cast<uint8_t>(slot_of("goup"));
    const uint8_t road = static_cast<uint8_t>(slot_of("road"));
    // A bare hill top at 450.
    camera_on(15, 20);
    one_entry(15, 15, 0, 6);
    draw();
    EXPECT_EQ(paints(), std::vector<uint8_t>{high});
    // A straight on the hill top: no terrain, one fill piece, the road raised.
    camera_on(15, 20);
    one_entry(15, 15, 4, 6);
    draw();
    EXPECT_EQ(paints(), (std::vector<uint8_t>{high, road}));
    // Slope terrain under nothing.
    camera_on(15, 20);
    one_entry(15, 15, 0, 7);
    draw();
    EXPECT_EQ(paints(), std::vector<uint8_t>{goup});
    // Mend: a terrain code past the terrain rows draws nothing.
    camera_on(15, 20);
    one_entry(15, 15, 0, 19);
    draw();
    EXPECT_TRUE(records().empty());
}

TEST_F(FrameScene, TheElevatedCornerShowsTheTerrainOfItsFourTiles)
{
    for (int c = 15; c <= 16; ++c)
        for (int r = 15; r <= 16; ++r) track_terrain_map[terrainrows[r] + c] = static_cast<uint8_t>(c == 15 && r == 16 ? 0 : 1);
    camera_on(15, 20);
    one_entry(15, 15, 105, 1);
    draw();
    const uint8_t lake = static_cast<uint8_t>(slot_of("lake"));
    const uint8_t vcor = static_cast<uint8_t>(slot_of("vcor"));
    EXPECT_EQ(paints(), (std::vector<uint8_t>{lake, lake, lake, vcor}));
}

TEST_F(FrameScene, ACarUnderATunnelRoofIsDrawnBetweenTheTunnelAndItsRoof)
{
    // The tunnel is sorted; its roof is held back 2048 nearer, and the car's
    // bias (-2048, up points across the view) becomes -1024.
    camera_on(15, 20);
    place_player(15, 15);
    one_entry(15, 15, 109);
    cameramode = CAMERA_CHASE;
    frame_place_cars(&list, frame_car_slots);
    ASSERT_EQ(frame_car_slots[0].column, 15);
    EXPECT_EQ(frame_car_slots[0].depth_bias, -2048);
    draw();
    EXPECT_EQ(frame_car_slots[0].depth_bias, -1024);
    const int16_t z = 5 * 1024;
    const std::vector<record_seen> expected = {{static_cast<uint8_t>(slot_of("tunn")), z},
                                               {126, z},
                                               {static_cast<uint8_t>(slot_of("tun2")), z}};
    EXPECT_EQ(records(), expected);
    // The sorted list: keys and their order.
    ASSERT_EQ(transformedshape_counter, 3);
    EXPECT_EQ(transformedshape_zarray[0], z);
    EXPECT_EQ(transformedshape_zarray[1], z - 1024);
    EXPECT_EQ(transformedshape_zarray[2], z - 2048);
    EXPECT_EQ(transformedshape_indices[0], 0);
    EXPECT_EQ(transformedshape_indices[1], 2);
    EXPECT_EQ(transformedshape_indices[2], 1);
}

TEST_F(FrameScene, CarsAndObjectsOnOneTileGoByTheirKeysLargestFirst)
{
    // A barn (sorted) with the car 300 behind its centre: the car's key is
    // its depth plus -2048, so it is drawn after (in front of) the barn.
    cameramode = CAMERA_CHASE;
    camera_on(15, 20);
    place_player(15, 15, 512, 212);
    one_entry(15, 15, 138);
    frame_place_cars(&list, frame_car_slots);
    draw();
    const int16_t z = 5 * 1024;
    EXPECT_EQ(records(), (std::vector<record_seen>{{static_cast<uint8_t>(slot_of("barn")), z}, {126, z - 300}}));
    // Pitched so that its up direction points away from the camera, its bias
    // is +2048, and it goes first.
    state.player.pitch = 768;
    camera_on(15, 20);
    frame_place_cars(&list, frame_car_slots);
    EXPECT_EQ(frame_car_slots[0].depth_bias, 2048);
    draw();
    EXPECT_EQ(paints(), (std::vector<uint8_t>{126, static_cast<uint8_t>(slot_of("barn"))}));
}

TEST_F(FrameScene, OnTheStartTileTheCarsBiasIsNotAppliedAndTheFlagWavesBeforeTheStart)
{
    cameramode = CAMERA_CHASE;
    start_finish_column = 15;
    start_finish_row = 15;
    track_angle = 0;
    hillFlag = 0;
    state.race_mode = 0;
    start_flag_animation = 100;
    camera_on(15, 20);
    place_player(15, 15, 512, 212);
    one_entry(15, 15, 1);
    frame_place_cars(&list, frame_car_slots);
    EXPECT_EQ(frame_car_slots[0].depth_bias, -2048);
    draw();
    ASSERT_EQ(transformedshape_counter, 3);
    const int16_t z = 5 * 1024;
    // The start piece, the car without its bias, the flag with key bias 0.
    EXPECT_EQ(transformedshape_zarray[0], z);
    EXPECT_EQ(transformedshape_zarray[1], z - 300);
    const int16_t flag_z = static_cast<int16_t>(z + multiply_and_scale(cos_fast(256), 36) + multiply_and_scale(cos_fast(512), 438));
    EXPECT_EQ(transformedshape_zarray[2], flag_z);
    EXPECT_EQ(currenttransshape[2].shape, &game3dshapes[slot_of("truk")]);
    EXPECT_EQ(currenttransshape[2].material, 1);  // 100 >> 6
    // The flag's cloth: vertices 8..11 (the kit's "truk" has one vertex, so
    // nothing past it is written).
    struct {
        int16_t animation;
        uint8_t material;
    } materials[] = {{0, 0}, {255, 3}, {256, 3}, {500, 3}, {-64, 255}, {-32768, 0}};
    for (const auto& m : materials) {
        start_flag_animation = m.animation;
        camera_on(15, 20);
        frame_place_cars(&list, frame_car_slots);
        draw();
        ASSERT_EQ(transformedshape_counter, 3) << m.animation;
        EXPECT_EQ(currenttransshape[2].material, m.material) << m.animation;
    }
    // After the first input the flag is gone.
    state.race_mode = 1;
    camera_on(15, 20);
    frame_place_cars(&list, frame_car_slots);
    draw();
    EXPECT_EQ(transformedshape_counter, 2);
}

TEST_F(FrameScene, AtDetailThreeTheCarUsesItsLowDetailShapeAndKeepsItsWheels)
{
    cameramode = CAMERA_CHASE;
    state.player.steering = 100;
    for (uint8_t detail : {2, 3}) {
        detail_level = detail;
        player_wheel_vertex_state = car_wheel_vertex_state{};
        camera_on(15, 20);
        place_player(15, 15);
        one_entry(15, 15, 0);
        frame_place_cars(&list, frame_car_slots);
        draw();
        EXPECT_EQ(paints(), std::vector<uint8_t>{static_cast<uint8_t>(detail == 3 ? 128 : 126)});
        EXPECT_EQ(player_wheel_vertex_state.steering, detail == 3 ? 0 : 100);
    }
}

TEST_F(FrameScene, CarDebrisFollowsTheCarWithItsBias)
{
    cameramode = CAMERA_CHASE;
    place_player(15, 15);
    state.particles_alive = 1;
    state.particle_speed[4] = 10;
    state.particle_kind[4] = 0;
    state.particle_shape[4] = 6;
    state.particle_z[4] = -100 * 64;
    state.particle_speed[5] = 10;
    state.particle_kind[5] = 0;
    state.particle_shape[5] = 200;  // mend: past the debris rows, skipped
    camera_on(15, 20);
    one_entry(15, 15, 0);
    frame_place_cars(&list, frame_car_slots);
    draw();
    const int16_t z = 5 * 1024;
    // Both carry the car's bias (-2048); the debris lies 100 nearer and is
    // drawn after the car.
    EXPECT_EQ(records(), (std::vector<record_seen>{{126, z}, {GAME_SHAPE_PLAYER_DEBRIS + 2, z - 100}}));
}

TEST_F(FrameScene, ACrashedCarDrawnMarksItsSlot)
{
    cameramode = CAMERA_CHASE;
    place_player(15, 15);
    state.player.crash_state = 1;
    camera_on(15, 20);
    one_entry(15, 15, 0);
    frame_place_cars(&list, frame_car_slots);
    draw();
    EXPECT_EQ(frame_car_slots[0].drawn_while_crashed, 1);
    // Its crash rectangle is where the car's pixels went.
    EXPECT_LE(frame_car_slots[0].crash_rect.left, frame_car_slots[0].crash_rect.right);
    // The next picture that does not draw it shows no explosion: a car in
    // the water is not placed.
    state.player.crash_state = 2;
    frame_place_cars(&list, frame_car_slots);
    EXPECT_EQ(frame_car_slots[0].column, CAR_NOT_PLACED);
    draw();
    EXPECT_EQ(frame_car_slots[0].drawn_while_crashed, 0);
}

TEST_F(FrameScene, CarPlacement)
{
    camera_on(15, 20);
    place_player(15, 15);
    one_entry(15, 15, 0);
    // In-car view of the player's own car: not placed.
    cameramode = CAMERA_IN_CAR;
    frame_place_cars(&list, frame_car_slots);
    EXPECT_EQ(frame_car_slots[0].column, CAR_NOT_PLACED);
    cameramode = CAMERA_TRACKSIDE;
    frame_place_cars(&list, frame_car_slots);
    EXPECT_EQ(frame_car_slots[0].column, 15);
    EXPECT_EQ(frame_car_slots[0].row, 15);
    // All four wheels on grass: placed without a bias.
    for (uint8_t& s : state.player.wheel_surface) s = 4;
    frame_place_cars(&list, frame_car_slots);
    EXPECT_EQ(frame_car_slots[0].column, 15);
    EXPECT_EQ(frame_car_slots[0].depth_bias, 0);
    // Not on a listed tile: not placed.
    place_player(10, 10);
    frame_place_cars(&list, frame_car_slots);
    EXPECT_EQ(frame_car_slots[0].column, CAR_NOT_PLACED);
    EXPECT_EQ(frame_car_slots[0].depth_bias, 0);
}

TEST_F(FrameScene, ClearedSignsShowTheirDebris)
{
    camera_on(15, 20);
    roadside_sign_indices_by_tile[trackrows[15] + 15] = 3;
    roadside_sign_shape_indices[3] = 1;
    trakdata_set_i16(roadside_sign_positions, 9, centre_x(15));
    trakdata_set_i16(roadside_sign_positions, 10, 0);
    trakdata_set_i16(roadside_sign_positions, 11, centre_z(15));
    one_entry(15, 15, 4);
    draw();
    const int16_t z = 5 * 1024;
    EXPECT_EQ(records(), (std::vector<record_seen>{{static_cast<uint8_t>(slot_of("road")), z},
                                                    {static_cast<uint8_t>(slot_of("sigr")), z}}));
    state.sign_knocked_down[3] = 1;
    state.particles_alive = 1;
    state.particle_speed[0] = 5;
    state.particle_kind[0] = 5;  // sign 3
    state.particle_shape[0] = 2;
    state.particle_x[0] = 64 * 10;
    camera_on(15, 20);
    draw();
    EXPECT_EQ(records(), (std::vector<record_seen>{{static_cast<uint8_t>(slot_of("road")), z},
                                                    {static_cast<uint8_t>(slot_of("exp2")), z}}));
}

TEST_F(FrameScene, TheSortedListHasABound)
{
    camera_on(15, 20);
    for (int i = 0; i < SORTED_SHAPES_MAX + 10; ++i) {
        *curtransshape_ptr = kit_object(&game3dshapes[0], 0, 0, 1000);
        transformed_shape_add_for_sort(0, SORT_OBJECT);
    }
    EXPECT_EQ(transformedshape_counter, SORTED_SHAPES_MAX);
    EXPECT_EQ(frame_draw_sorted_shapes(frame_car_slots), 0);
    EXPECT_EQ(polyinfonumpolys, SORTED_SHAPES_MAX);
}

TEST_F(FrameScene, CloudsShowWithinTheirAngleAndAhead)
{
    camera_on(15, 20, 100);
    const matrix3 level = *mat_rot_zxy(0, 0, 0, 1);
    // Heading 0, no random offset: the clouds at 30 and 960 are within
    // 135 of straight ahead (a < 135 or a > 889).
    run_game_random = 0;
    frame_add_clouds(&camera, 0, &level, 0);
    EXPECT_EQ(paints(), (std::vector<uint8_t>{static_cast<uint8_t>(slot_of("cld3")), static_cast<uint8_t>(slot_of("cld2"))}));
    camera_on(15, 20, 100);
    run_game_random = 512;  // all of them turned behind: 542, ... none within
    frame_add_clouds(&camera, 0, &level, 0);
    EXPECT_EQ(paints().size(), 2u);  // 880 + 512 = 368 and 400 + 512 = 912, 320 + 512 = 832
}

TEST_F(FrameScene, ObjectRowsByCode)
{
    EXPECT_EQ(frame_track_object_from_legacy_index(4), &trkObjectList[4]);
    EXPECT_EQ(frame_track_object_from_legacy_index(214), &trkObjectList[214]);
    EXPECT_EQ(frame_track_object_from_legacy_index(215), &terrain_scene_objects[0]);
    EXPECT_EQ(frame_track_object_from_legacy_index(233), &terrain_scene_objects[18]);
    EXPECT_EQ(frame_track_object_from_legacy_index(234), nullptr);
    // The bound shapes: a row's full and low-detail slots.
    EXPECT_EQ(trkObjectList[4].shape, &game3dshapes[slot_of("road")]);
    EXPECT_EQ(trkObjectList[4].low_detail_shape, &game3dshapes[slot_of("zroa")]);
    EXPECT_EQ(trkObjectList[2].shape, &game3dshapes[GAME_SHAPE_PLAYER_CAR0 + 2]);
    EXPECT_EQ(trkObjectList[3].low_detail_shape, &game3dshapes[GAME_SHAPE_OPPONENT_CAR0 + 4]);
    EXPECT_EQ(particle_scene_objects[9].shape, &game3dshapes[GAME_SHAPE_OPPONENT_DEBRIS + 1]);
    EXPECT_EQ(trkObjectList[33].shape, nullptr);  // an empty code
}

// The adaptive detail's grid for a camera on (15, 20) looking north, the
// large mask: rows 11..20 ahead, columns 11..19.
TEST_F(FrameScene, TheAdaptiveDetailDrawsATileFullLowOrNotAtAll)
{
    const uint8_t full = paint_of(trkObjectList[4].shape), low = paint_of(trkObjectList[4].low_detail_shape);
    ASSERT_NE(full, low);
    const struct {
        int column, row;
        std::vector<uint8_t> paints;
    } cases[] = {
        {15, 15, {full}}, // "H"
        {11, 15, {low}},  // "L", four to the left
        {15, 11, {low}},  // nine ahead
        {11, 12, {}},     // "." in the mask
        {15, 21, {}},     // behind the camera
        {10, 15, {}},     // too far aside
    };
    for (const auto& c : cases) {
        classic_view();
        EXPECT_EQ(entry_paints(c.column, c.row, 4), std::vector<uint8_t>{full}) << c.column << "," << c.row;
        adaptive_view(15, 20);
        EXPECT_EQ(entry_paints(c.column, c.row, 4), c.paints) << c.column << "," << c.row;
    }
    // Without the controller deciding (the finest level, or a picture that
    // is not interpolated) the high-resolution mode draws every tile full.
    adaptive_view(15, 20);
    frame_adaptive_active = 0;
    EXPECT_EQ(entry_paints(11, 12, 4), std::vector<uint8_t>{full});
}

TEST_F(FrameScene, APieceIsHiddenOnlyWhenAllItsTilesAreAndLowWhenNoneIsFull)
{
    // The two-by-two large corner (code 10) by its owning tile.
    ASSERT_EQ(trkObjectList[10].size_flags & 3, 3);
    const uint8_t full = paint_of(trkObjectList[10].shape), low = paint_of(trkObjectList[10].low_detail_shape);
    const struct {
        int column, row;
        std::vector<uint8_t> paints;
    } cases[] = {
        {9, 13, {}},      // all four tiles outside the mask
        {10, 13, {low}},  // three outside, (11, 14) low
        {12, 14, {full}}, // (13, 14) full
    };
    for (const auto& c : cases) {
        adaptive_view(15, 20);
        EXPECT_EQ(entry_paints(c.column, c.row, 10), c.paints) << c.column << "," << c.row;
    }
    // A row without a low-detail shape shows its full shape in the
    // high-resolution mode (the classic mode shows none).
    trkObjectList[10].low_detail_shape = nullptr;
    adaptive_view(15, 20);
    EXPECT_EQ(entry_paints(10, 13, 10), std::vector<uint8_t>{full});
}

TEST_F(FrameScene, TheAdaptiveDetailLeavesOutFencesAndCornerTerrainOfHiddenTiles)
{
    const uint8_t fenc = static_cast<uint8_t>(slot_of("fenc")), zfen = static_cast<uint8_t>(slot_of("zfen"));
    auto fences = [&](const std::vector<uint8_t>& paints) {
        std::vector<uint8_t> out;
        for (uint8_t p : paints)
            if (p == fenc || p == zfen) out.push_back(p);
        return out;
    };
    // The large corner on (12, 0)..(13, 1) at the north border; the grid for
    // a camera on (15, 9): (12, 0) lies outside the mask, the others are low.
    classic_view();
    EXPECT_EQ(fences(entry_paints(12, 0, 10)), (std::vector<uint8_t>{fenc, fenc}));
    adaptive_view(15, 9);
    EXPECT_EQ(fences(entry_paints(12, 0, 10)), std::vector<uint8_t>{zfen});

    // The elevated corner on (11, 13)..(12, 14) over lakes, the grid for a
    // camera on (15, 20): the lake of (11, 13) is left out.
    for (int c = 11; c <= 12; ++c)
        for (int r = 13; r <= 14; ++r) track_terrain_map[terrainrows[r] + c] = 1;
    const uint8_t lake = static_cast<uint8_t>(slot_of("lake"));
    auto lakes = [&](const std::vector<uint8_t>& paints) { return std::count(paints.begin(), paints.end(), lake); };
    classic_view();
    EXPECT_EQ(lakes(entry_paints(11, 13, 105, 1)), 4);
    adaptive_view(15, 20);
    EXPECT_EQ(lakes(entry_paints(11, 13, 105, 1)), 3);
}

// The full-grid view draws no covered entry, so a piece spanning tiles
// brings the water of its other tiles (terrains 1..5) along; the classic view
// draws those tiles from their own entries.
TEST_F(FrameScene, AMultiTilePieceBringsTheWaterOfItsOtherTilesInTheFullGridView)
{
    ASSERT_EQ(trkObjectList[10].size_flags & 3, 3);
    const uint8_t lake = static_cast<uint8_t>(slot_of("lake"));
    const uint8_t corner = static_cast<uint8_t>(slot_of("lakc"));
    // The large corner on (11, 13)..(12, 14): its own tile grass, the others
    // a lake, a lake corner and a slope.
    track_terrain_map[terrainrows[13] + 12] = 1;
    track_terrain_map[terrainrows[14] + 11] = 2;
    track_terrain_map[terrainrows[14] + 12] = 7;
    auto ground = [&](const std::vector<uint8_t>& paints) {
        std::vector<uint8_t> out;
        for (uint8_t p : paints)
            if (p == lake || p == corner) out.push_back(p);
        return out;
    };
    classic_view();
    EXPECT_EQ(ground(entry_paints(11, 13, 10)), std::vector<uint8_t>{});
    keenscan_enabled = 1;
    EXPECT_EQ(ground(entry_paints(11, 13, 10)), (std::vector<uint8_t>{lake, corner}));
    // Clipped to the grid: a piece on the last column finds its own tile again.
    track_terrain_map[terrainrows[13] + 29] = 1;
    EXPECT_EQ(ground(entry_paints(29, 13, 10)), std::vector<uint8_t>{lake});
}

TEST_F(FrameScene, ACarTakesTheDetailOfTheTilesUnderItAndItsWheels)
{
    // Wheels 600 units to each side of the car, along x.
    for (int w = 0; w < 4; ++w) {
        simd_player.wheel_points[w][0] = static_cast<int16_t>((w & 1) != 0 ? 600 * 64 / 2 : -600 * 64 / 2);
        simd_player.wheel_points[w][1] = 0;
        simd_player.wheel_points[w][2] = 0;
    }
    adaptive_view(15, 20);
    const struct {
        int column, row;
        int16_t x_in_tile;
        tile_detail_flag flag;
    } cases[] = {
        {15, 15, 512, TILE_DETAIL_FULL},   // on one full tile
        {11, 15, 512, TILE_DETAIL_LOW},    // one low tile
        {15, 22, 512, TILE_DETAIL_HIDDEN}, // behind the camera
        {11, 15, 100, TILE_DETAIL_LOW},    // a wheel on (10, 15), outside the mask: still low
        {12, 15, 900, TILE_DETAIL_FULL},   // (12, 15) low, a wheel on (13, 15) full
        {10, 22, 900, TILE_DETAIL_HIDDEN}, // all outside
    };
    for (const auto& c : cases) {
        place_player(c.column, c.row, c.x_in_tile);
        EXPECT_EQ(frame_adaptive_car_flags(&state.player, &simd_player), c.flag) << c.column << "," << c.x_in_tile;
    }
    // Off the grid the range is clipped to it: a car west of column 0 takes
    // column 0's detail.
    adaptive_view(1, 20);
    place_player(0, 20, -700);
    EXPECT_EQ(frame_adaptive_car_flags(&state.player, &simd_player), TILE_DETAIL_FULL);
    adaptive_view(3, 20);
    EXPECT_EQ(frame_adaptive_car_flags(&state.player, &simd_player), TILE_DETAIL_HIDDEN);
}

TEST_F(FrameScene, TheAdaptiveDetailChoosesTheCarsShapeAndTheModeLiftsIt)
{
    for (int16_t* p : {&state.player.roll, &state.player.pitch, &state.player.yaw}) *p = 0;
    const int16_t ground = shape3d_car_ground_offset(&game3dshapes[GAME_SHAPE_PLAYER_CAR0 + 2]);
    auto add = [&]() {
        camera_on(15, 29);
        transformedshape_counter = 0;
        curtransshape_ptr = currenttransshape;
        frame_add_car(&state.player, 0, 2, &game3dshapes[GAME_SHAPE_PLAYER_CAR0 + 2], &player_wheel_vertex_state,
                      player_base_wheel_vertices, &player_front_wheel_centers,
                      &frame_layer_rects[FRAME_LAYER_PLAYER_CAR], &frame_car_slots[0].crash_rect, &camera, 0, 0,
                      gameconfig.player_car_colour, 0);
    };
    const struct {
        int column, row;
        int added;
        uint8_t paint;
    } cases[] = {{15, 15, 1, GAME_SHAPE_PLAYER_CAR0 + 2}, {11, 15, 1, GAME_SHAPE_PLAYER_CAR0 + 4}, {15, 22, 0, 0}};
    for (const auto& c : cases) {
        adaptive_view(15, 20);
        place_player(c.column, c.row);
        add();
        ASSERT_EQ(transformedshape_counter, c.added) << c.column << "," << c.row;
        if (c.added == 0) continue;
        const transformed_shape& t = currenttransshape[0];
        EXPECT_EQ(paint_of(t.shape), c.paint);
        EXPECT_EQ(t.flags & 0x40, 0x40);
        // Lifted by the ground offset, and 2 lower off the grass.
        EXPECT_EQ(t.y, -camera.y - ground - 2);
        EXPECT_EQ(t.x, centre_x(c.column) - camera.x);
    }
    // The classic mode: no lift, no flag.
    classic_view();
    place_player(15, 15);
    add();
    ASSERT_EQ(transformedshape_counter, 1);
    EXPECT_EQ(currenttransshape[0].y, -camera.y);
    EXPECT_EQ(currenttransshape[0].flags & 0x40, 0);
}

TEST_F(FrameScene, TheRenderOffsetSinksACarOnGrassByWhereItsWheelsStand)
{
    shape3d* car1 = &game3dshapes[GAME_SHAPE_PLAYER_CAR0 + 2];
    const int16_t ground = shape3d_car_ground_offset(car1);
    car_state& car = state.player;
    car.roll = car.pitch = car.yaw = 0;
    const struct {
        const char* what;
        int16_t roll;
        uint8_t surface;   // of wheel 2
        int16_t x, z;      // wheel 2's position
        int16_t dy;
    } cases[] = {
        {"on the road", 0, 1, 0, 0, static_cast<int16_t>(-ground - 2)},
        {"a wheel on grass, bit 8 of x ^ z set", 0, 4, 0x100, 0, static_cast<int16_t>(-ground - 1)},
        {"a wheel on grass, bit 8 clear", 0, 4, 0x100, 0x100, static_cast<int16_t>(-ground)},
        {"upside down", 512, 1, 0, 0, static_cast<int16_t>(ground - 2)},
    };
    for (const auto& c : cases) {
        for (uint8_t& s : car.wheel_surface) s = 1;
        car.roll = c.roll;
        car.wheel_surface[2] = c.surface;
        car.wheel_positions[6] = c.x;
        car.wheel_positions[8] = c.z;
        vector3 offset;
        frame_car_render_offset(&offset, &car, car1);
        EXPECT_EQ(offset.x, 0) << c.what;
        EXPECT_EQ(offset.y, c.dy) << c.what;
        EXPECT_EQ(offset.z, 0) << c.what;
    }
}

TEST_F(FrameScene, DebrisTakesTheDetailOfItsOwnTile)
{
    cameramode = CAMERA_CHASE;
    state.particles_alive = 1;
    for (int i = 0; i < 3; ++i) {
        state.particle_speed[i] = 10;
        state.particle_kind[i] = 0;
        state.particle_shape[i] = 6;
    }
    // From the car on (15, 15): piece 0 there, piece 1 on (11, 15), piece 2
    // on (15, 22) behind the grid's camera.
    place_player(15, 15);
    state.particle_x[1] = -4 * 1024 * 64;
    state.particle_z[2] = -7 * 1024 * 64;
    const uint8_t full = paint_of(particle_scene_objects[6].shape);
    particle_scene_objects[6].low_detail_shape = &game3dshapes[50];
    adaptive_view(15, 20);
    camera_on(15, 29);
    frame_draw_adaptive_debris(&camera, frame_car_slots, 0);
    std::vector<uint8_t> got = paints();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<uint8_t>{50, full}));
    ASSERT_EQ(transformedshape_counter, 2);
    EXPECT_EQ(currenttransshape[0].flags, 0x45);
    EXPECT_EQ(currenttransshape[0].material, gameconfig.player_car_colour);
    // The car's own debris pass leaves them out while the controller decides.
    camera_on(15, 29);
    one_entry(15, 15, 0);
    frame_place_cars(&list, frame_car_slots);
    draw();
    EXPECT_EQ(paints(), std::vector<uint8_t>{GAME_SHAPE_PLAYER_CAR0 + 2});
    // Opponent debris only with an opponent; a knocked-down sign's debris
    // from the sign's position.
    for (int i = 0; i < 3; ++i) state.particle_speed[i] = 0;
    state.particle_speed[5] = 10;
    state.particle_kind[5] = 1;
    state.particle_shape[5] = 6;
    state.particle_speed[6] = 10;
    state.particle_kind[6] = 3 + 2;
    state.particle_shape[6] = 7;
    trakdata_set_i16(roadside_sign_positions, 9, centre_x(12));
    trakdata_set_i16(roadside_sign_positions, 11, centre_z(15));
    state.sign_knocked_down[3] = 1;
    camera_on(15, 29);
    frame_draw_adaptive_debris(&camera, frame_car_slots, 0);
    ASSERT_EQ(transformedshape_counter, 1);
    EXPECT_EQ(paint_of(currenttransshape[0].shape), paint_of(particle_scene_objects[7].shape));
    EXPECT_EQ(currenttransshape[0].x, centre_x(12) - camera.x);
    EXPECT_EQ(currenttransshape[0].flags, 0x05);
}

TEST_F(FrameScene, OnTheFullGridACarIsPlacedOnlyOnAListedTile)
{
    cameramode = CAMERA_CHASE;
    adaptive_view(15, 20);
    camera_on(15, 20);
    visible_tiles_build_full_grid(&list, camera.x, camera.z, 0, state.player.pos_x, state.player.pos_z, 0,
                                  &frame_adaptive);
    ASSERT_EQ(list.grid_valid, 1);
    ASSERT_EQ(list.count, 70);
    const struct {
        int column, row;
        uint8_t placed_column;
    } cases[] = {{15, 15, 15}, {11, 15, 11}, {15, 22, CAR_NOT_PLACED}, {10, 15, CAR_NOT_PLACED}};
    for (const auto& c : cases) {
        place_player(c.column, c.row);
        frame_place_cars(&list, frame_car_slots);
        EXPECT_EQ(frame_car_slots[0].column, c.placed_column) << c.column << "," << c.row;
    }
}

// In the full-grid view a car casts its shadow: its position (>> 6) minus
// the camera, its yaw negated, the half width and half length of its box,
// then its model; not in the water, not while the camera sits in it, and not
// while the adaptive detail hides all its tiles.
TEST_F(FrameScene, ACarCastsItsShadowUnlessHiddenInTheWaterOrCarryingTheCamera)
{
    static std::vector<std::vector<int64_t>> calls;
    render_hooks.shape3d_hires_shadow_car = [](int16_t x, int16_t y, int16_t z, uint16_t yaw, double hx, double hz) {
        calls.push_back({x, y, z, yaw, static_cast<int64_t>(hx), static_cast<int64_t>(hz)});
    };
    render_hooks.shape3d_hires_shadow_model = [](const shape3d* model) {
        calls.push_back({-1, model - game3dshapes});
    };
    simd_player.collision_box[0] = 21;
    simd_player.collision_box[2] = 44;
    for (int w = 0; w < 4; ++w) simd_player.wheel_points[w][0] = simd_player.wheel_points[w][2] = 0;
    const shape3d* car1 = &game3dshapes[GAME_SHAPE_PLAYER_CAR0 + 2];
    const struct {
        const char* what;
        uint8_t camera_mode;
        bool followed, in_water, adaptive;
        int row; // the car's tile row (the camera stands on row 20)
        bool casts;
    } cases[] = {
        {"chase camera", CAMERA_CHASE, true, false, false, 15, true},
        {"in the car", CAMERA_IN_CAR, true, false, false, 15, false},
        {"in the other car", CAMERA_IN_CAR, false, false, false, 15, true},
        {"in the water", CAMERA_CHASE, false, true, false, 15, false},
        {"tiles shown", CAMERA_CHASE, false, false, true, 15, true},
        {"tiles hidden", CAMERA_CHASE, false, false, true, 25, false},
    };
    for (const auto& c : cases) {
        calls.clear();
        camera_on(15, 20);
        if (c.adaptive) adaptive_view(15, 20);
        else keenscan_enabled = 1;
        place_player(15, c.row, 300, 700);
        state.player.pos_y = 40 * 64;
        state.player.yaw = 100;
        state.player.crash_state = c.in_water ? 2 : 0;
        cameramode = c.camera_mode;
        frame_current_view.followed.car = c.followed ? &state.player : &state.opponent;
        frame_add_car_shadow(&state.player, &simd_player, &camera, car1);
        if (!c.casts) {
            EXPECT_TRUE(calls.empty()) << c.what;
            continue;
        }
        const std::vector<std::vector<int64_t>> want = {
            {15 * 1024 + 300 - camera.x, 40 - camera.y, (29 - c.row) * 1024 + 700 - camera.z, 65536 - 100, 21, 44},
            {-1, GAME_SHAPE_PLAYER_CAR0 + 2}};
        EXPECT_EQ(calls, want) << c.what;
    }
}

}  // namespace
