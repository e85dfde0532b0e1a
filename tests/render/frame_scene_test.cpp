// The race view's 3D queue for small known states: every shape slot holds a
// single point whose paint is the slot number, so each queued object leaves
// one record naming its shape, with its camera depth as key, in the order the
// objects were queued. The camera stands level and looks north, so camera
// space is world space moved by the camera position.
#include "render/frame_scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/render3d_kit.h"
#include "render/frame_camera.h"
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

}  // namespace
