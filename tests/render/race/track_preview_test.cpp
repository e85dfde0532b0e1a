// SPDX-License-Identifier: GPL-2.0-or-later
// The track menu's preview: which shapes each kind of tile queues and where
// (terrain, elements, secondary parts, hill tops with their one hill piece,
// elevated corners, hill roads, bad codes and the grid's edge, the water under
// a piece in the full-grid view), the one pass of the high-resolution
// picture, the sky with
// "sce3" but not "sce4", and pictures of small tracks drawn with the
// generator's scenery banks, where the far and the near rows both show.
#include "render/track_preview.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/generated_data.h"
#include "kit/render3d_kit.h"
#include "kit/temp_dir.h"
#include "render/frame_camera.h"
#include "render/frame_scene.h"
#include "render/race_assets.h"
#include "render/shape3d.h"
#include "simulation/game_state.h"
#include "simulation/generated/track_catalogue_data.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"
#include "tools/sampledata/shape_files.h"

namespace {

constexpr uint8_t SKY = 203, GROUND = 204, SCE3 = 201, SCE4 = 202;
constexpr uint16_t SCE3_HEIGHT = 20, SCE4_HEIGHT = 24;

int16_t half(int32_t value, int16_t camera) { return static_cast<int16_t>((value - camera) >> 1); }

int slot_of(const char* name)
{
    for (int i = 0; i < GAME_SHAPE_NAMED_SLOTS; ++i)
        if (std::string(game_shape_names[i]) == name) return i;
    return -1;
}

const shape3d* low(uint8_t code) { return static_cast<const shape3d*>(trkObjectList[code].low_detail_shape); }

class TrackPreview : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        set_up_program();
    }
    void set_up_program()
    {
        render3d_kit_fresh();
        init_row_tables();
        init_trackdata();
        std::memset(track_element_map, 0, TRACK_MAP_SIZE);
        frame_bind_object_shapes();
    }
    // The generator's scenery banks written (which sets up the arena afresh)
    // and loaded into a fresh program.
    void load_scenery()
    {
        std::string error;
        ASSERT_TRUE(write_scenery_banks(kit_data_context(), dir(), &error)) << error;
        set_up_program();
        ASSERT_EQ(shape3d_load_all(), 0);
    }
    // Every named slot holds a small shape, so every catalogue row has one.
    static void fill_every_slot()
    {
        shape_spec s;
        for (int16_t y : {0, 10})
            for (const auto& [x, z] : {std::pair{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}) s.vertices.push_back({static_cast<int16_t>(x), y, static_cast<int16_t>(z)});
        s.primitives.push_back({4, 1, {1}, {0, 1, 2, 3}});
        const shape3d shape = kit_shape_in_arena(s);
        for (int i = 0; i < GAME_SHAPE_NAMED_SLOTS; ++i) game3dshapes[i] = shape;
    }
    static void put(uint8_t column, uint8_t row, uint8_t element, uint8_t terrain = 0)
    {
        track_element_map[trackrows[row] + column] = element;
        track_terrain_map[terrainrows[row] + column] = terrain;
    }
    static std::vector<transformed_shape> tile(uint8_t column, uint8_t row)
    {
        transformed_shape out[TRACK_PREVIEW_TILE_SHAPES];
        const int n = track_preview_tile_shapes(column, row, out);
        return std::vector<transformed_shape>(out, out + n);
    }
    // A sky of our own: "sce3" and "sce4" in colours of their own.
    static void sky()
    {
        skyboxes[2] = make_plain_shape(320, SCE3_HEIGHT, std::vector<uint8_t>(320 * SCE3_HEIGHT, SCE3));
        skyboxes[3] = make_plain_shape(192, SCE4_HEIGHT, std::vector<uint8_t>(192 * SCE4_HEIGHT, SCE4));
        skybox[2] = SCE3_HEIGHT;
        skybox[3] = SCE4_HEIGHT;
        skybox[SKYBOX_MIN_HEIGHT] = SCE3_HEIGHT;
        skybox[SKYBOX_MAX_HEIGHT] = SCE4_HEIGHT;
        skybox[SKYBOX_SKY_COLOUR] = SKY;
        skybox[SKYBOX_GROUND_COLOUR] = GROUND;
    }
    sprite* drawn_window()
    {
        sprite* w = sprite_make_wnd(320, 200);
        render_window_sprite = w;
        sprite_select_render_window();
        sprite_clear_target(SKY);
        draw_track_preview();
        return w;
    }
    static int count(const sprite* w, int top, int bottom, bool (*match)(uint8_t))
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 320; ++x)
                if (match(window_pixel(w, x, y))) ++n;
        return n;
    }
};

// The first code of the catalogue whose row passes the test.
uint8_t find_code(bool (*wanted)(const track_object_info&))
{
    for (int code = 1; code < TRKOBJECTLIST_ROWS; ++code)
        if (trkObjectList[code].low_detail_shape != nullptr && wanted(trkObjectList[code])) return static_cast<uint8_t>(code);
    return 0;
}

TEST_F(TrackPreview, ATileQueuesItsTerrainAndElementAtHalfScale)
{
    fill_every_slot();
    const uint8_t plain = find_code([](const track_object_info& r) { return r.size_flags == 0 && r.second_element == 0; });
    ASSERT_NE(plain, 0);
    put(3, 5, plain, 1);
    const std::vector<transformed_shape> t = tile(3, 5);
    ASSERT_EQ(t.size(), 2u);
    // The terrain first, low detail, at the tile's centre on the ground.
    EXPECT_EQ(t[0].shape, terrain_scene_objects[1].low_detail_shape);
    EXPECT_EQ(t[0].x, half(track_column_centers[3], track_preview_camera_x));
    EXPECT_EQ(t[0].y, half(0, track_preview_camera_y));
    EXPECT_EQ(t[0].z, half(track_row_centers[5], track_preview_camera_z));
    EXPECT_EQ(t[0].yaw, terrain_scene_objects[1].orientation);
    EXPECT_EQ(t[0].flags, 5);
    EXPECT_EQ(t[0].cull_radius, 1024);
    // Then the element with its yaw, flags | 4 and its material.
    const track_object_info& row = trkObjectList[plain];
    EXPECT_EQ(t[1].shape, low(plain));
    EXPECT_EQ(t[1].x, half(track_object_base_x(&row, 3), track_preview_camera_x));
    EXPECT_EQ(t[1].z, half(track_object_base_z(&row, 5), track_preview_camera_z));
    EXPECT_EQ(t[1].yaw, row.orientation);
    EXPECT_EQ(t[1].flags, row.flags | 4);
    EXPECT_EQ(t[1].material, static_cast<int8_t>(row.surface) < 0 ? 0 : row.surface);
}

// The far row lies more than 32767 units from the camera; its place is not
// wrapped around to behind the camera.
TEST_F(TrackPreview, TheFarRowLiesAheadOfTheCamera)
{
    fill_every_slot();
    put(15, 0, 0, 1);
    const std::vector<transformed_shape> t = tile(15, 0);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].z, (track_row_centers[0] - track_preview_camera_z) / 2);
    EXPECT_GT(t[0].z, 16000);
}

TEST_F(TrackPreview, ASecondaryPartComesBeforeItsElementWithTheElementsYaw)
{
    fill_every_slot();
    const uint8_t code = find_code([](const track_object_info& r) {
        return r.second_element != 0 && trkObjectList[r.second_element].low_detail_shape != nullptr;
    });
    if (code == 0) GTEST_SKIP() << "no piece with a secondary part in the catalogue";
    put(10, 10, code);
    const std::vector<transformed_shape> t = tile(10, 10);
    ASSERT_EQ(t.size(), 2u);
    const track_object_info& row = trkObjectList[code];
    const track_object_info& second = trkObjectList[row.second_element];
    EXPECT_EQ(t[0].shape, second.low_detail_shape);
    EXPECT_EQ(t[0].yaw, row.orientation);
    EXPECT_EQ(t[0].flags, 5);
    EXPECT_EQ(t[0].material, static_cast<int8_t>(second.surface) < 0 ? 0 : second.surface);
    EXPECT_EQ(t[1].shape, low(code));
}

// On a hill top a piece stands on one hill piece of its own size, all raised
// to 450; an empty hill top is the raised hill-top terrain.
TEST_F(TrackPreview, AHillTopPieceStandsOnOneHillPieceOfItsSize)
{
    fill_every_slot();
    const char* names[4] = {"high", "hig1", "hig2", "hig3"};
    for (uint8_t size = 0; size < 4; ++size) {
        uint8_t found = 0;
        for (int c = 1; c < TRKOBJECTLIST_ROWS && found == 0; ++c)
            if (trkObjectList[c].low_detail_shape != nullptr && trkObjectList[c].second_element == 0 &&
                (trkObjectList[c].size_flags & 3) == size && (c < 105 || c > 108))
                found = static_cast<uint8_t>(c);
        ASSERT_NE(found, 0) << "a piece of size " << int{size};
        std::memset(track_element_map, 0, TRACK_MAP_SIZE);
        put(12, 12, found, 6);
        const std::vector<transformed_shape> t = tile(12, 12);
        ASSERT_EQ(t.size(), 2u) << "size " << int{size};
        EXPECT_EQ(t[0].shape, &game3dshapes[slot_of(names[size])]) << names[size];
        EXPECT_EQ(t[0].yaw, 0);
        EXPECT_EQ(t[0].flags, 5);
        EXPECT_EQ(t[0].y, half(450, track_preview_camera_y));
        EXPECT_EQ(t[1].shape, low(found));
        EXPECT_EQ(t[1].y, half(450, track_preview_camera_y));
    }
    std::memset(track_element_map, 0, TRACK_MAP_SIZE);
    put(12, 12, 0, 6);
    const std::vector<transformed_shape> t = tile(12, 12);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].shape, terrain_scene_objects[6].low_detail_shape);
    EXPECT_EQ(t[0].y, half(450, track_preview_camera_y));
}

TEST_F(TrackPreview, ElevatedCornersQueueTheFullTerrainOfTheirFourTiles)
{
    fill_every_slot();
    put(4, 4, 105, 1);
    put(5, 4, 0, 2);
    put(4, 5, 0, 3);
    put(5, 5, 0, 4);
    const std::vector<transformed_shape> t = tile(4, 4);
    ASSERT_EQ(t.size(), 5u);
    const struct {
        uint8_t terrain, column, row;
    } expected[4] = {{1, 4, 4}, {2, 5, 4}, {3, 4, 5}, {4, 5, 5}};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(t[j].shape, terrain_scene_objects[expected[j].terrain].shape) << j;
        EXPECT_EQ(t[j].x, half(track_column_centers[expected[j].column], track_preview_camera_x)) << j;
        EXPECT_EQ(t[j].z, half(track_row_centers[expected[j].row], track_preview_camera_z)) << j;
    }
    EXPECT_EQ(t[4].shape, low(105));
}

// The full-grid view of the high-resolution mode draws no covered tile, so a
// piece over several tiles brings their water (terrains 1..5) along.
TEST_F(TrackPreview, APieceBringsTheWaterOfItsOtherTilesInTheFullGridView)
{
    fill_every_slot();
    const uint8_t square = find_code([](const track_object_info& r) {
        return (r.size_flags & 3) == 3 && r.second_element == 0;
    });
    ASSERT_NE(square, 0);
    put(4, 4, square, 0);
    put(5, 4, 0, 1);
    put(4, 5, 0, 2);
    put(5, 5, 0, 7); // a slope: not water
    EXPECT_EQ(tile(4, 4).size(), 1u);
    keenscan_enabled = 1;
    const std::vector<transformed_shape> t = tile(4, 4);
    ASSERT_EQ(t.size(), 3u);
    const struct {
        uint8_t terrain, column, row;
    } expected[2] = {{1, 5, 4}, {2, 4, 5}};
    for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(t[j].shape, terrain_scene_objects[expected[j].terrain].low_detail_shape) << j;
        EXPECT_EQ(t[j].x, half(track_column_centers[expected[j].column], track_preview_camera_x)) << j;
        EXPECT_EQ(t[j].z, half(track_row_centers[expected[j].row], track_preview_camera_z)) << j;
    }
    EXPECT_EQ(t[2].shape, low(square));
    keenscan_enabled = 0;
}

// The classic picture paints tile after tile; the high-resolution one, with
// its depth buffer, draws the whole grid in one pass.
TEST_F(TrackPreview, TheHighResolutionPictureDrawsTheGridInOnePass)
{
    fill_every_slot();
    sky();
    hires3d_spy_install(0);
    auto passes = [] {
        int n = 0;
        for (const auto& c : hires3d_spy_calls) n += c.name == "hires_begin" ? 1 : 0;
        return n;
    };
    drawn_window();
    EXPECT_EQ(passes(), 900);
    hires3d_spy_calls.clear();
    render_hooks.hires_enabled = [] { return 1; };
    drawn_window();
    EXPECT_EQ(passes(), 1);
}

// Codes and places the game never writes: nothing drawn, nothing read past
// the tables.
TEST_F(TrackPreview, BadCodesAndTheGridsEdgeDrawNothing)
{
    fill_every_slot();
    const struct {
        const char* what;
        uint8_t column, row, element, terrain;
        size_t shapes;
    } cases[] = {
        {"part of a bigger piece", 7, 7, 253, 1, 0},
        {"part of a bigger piece", 7, 7, 255, 0, 0},
        {"terrain code 19", 7, 7, 0, 19, 0},
        {"terrain code 255", 7, 7, 0, 255, 0},
        {"a code past the catalogue", 7, 7, 230, 0, 0},
        // An elevated corner on the last column and row: only its own tile.
        {"elevated corner at the corner of the grid", 29, 29, 105, 1, 2},
        {"empty", 7, 7, 0, 0, 0},
    };
    for (const auto& c : cases) {
        std::memset(track_element_map, 0, TRACK_MAP_SIZE);
        put(c.column, c.row, c.element, c.terrain);
        EXPECT_EQ(tile(c.column, c.row).size(), c.shapes) << c.what;
    }
    transformed_shape out[TRACK_PREVIEW_TILE_SHAPES];
    EXPECT_EQ(track_preview_tile_shapes(30, 0, out), 0);
}

// A road piece on a slope is drawn as its hill-road variant, without terrain.
TEST_F(TrackPreview, ARoadOnASlopeBecomesItsHillRoad)
{
    fill_every_slot();
    put(9, 9, 4, 7);
    const std::vector<transformed_shape> t = tile(9, 9);
    const uint8_t hill_road = subst_hillroad_track(7, 4);
    ASSERT_NE(hill_road, 0);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].shape, low(hill_road));
}

// The sky above, "sce3" on the horizon from the left edge, "sce4" (right of
// the view) nowhere, the ground below.
TEST_F(TrackPreview, TheSkyShowsSce3ButNotSce4)
{
    sky();
    const int16_t horizon = track_preview_horizon_row();
    ASSERT_GT(horizon, SCE4_HEIGHT);
    ASSERT_LT(horizon, 100);
    const sprite* w = drawn_window();
    for (int y = 0; y < 200; y += 7) {
        const uint8_t expected = y < horizon - SCE3_HEIGHT ? SKY : y < horizon ? SCE3 : GROUND;
        EXPECT_EQ(window_pixel(w, 5, y), expected) << "row " << y;
        EXPECT_EQ(window_pixel(w, 315, y), expected) << "row " << y;
    }
    EXPECT_EQ(count(w, 0, 200, [](uint8_t c) { return c == SCE4; }), 0);
}

// The generator's scenery on small tracks: one piece on the far row shows
// just below the horizon, one on the near row at the bottom of the picture.
TEST_F(TrackPreview, PiecesOnTheFarAndTheNearRowShowWhereTheyLie)
{
    load_scenery();
    ASSERT_FALSE(HasFatalFailure());
    sky();
    const int16_t horizon = track_preview_horizon_row();
    const uint8_t plain = find_code([](const track_object_info& r) { return r.size_flags == 0 && r.second_element == 0; });
    const auto not_ground = [](uint8_t c) { return c != GROUND && c != SKY && c != SCE3; };
    const sprite* empty = drawn_window();
    EXPECT_EQ(count(empty, 0, 200, not_ground), 0) << "an empty track: sky and ground only";
    sprite_free_wnd(render_window_sprite);

    put(15, 0, plain);
    const sprite* far = drawn_window();
    EXPECT_GT(count(far, horizon, horizon + 25, not_ground), 5) << "the far row just below the horizon";
    EXPECT_EQ(count(far, 120, 200, not_ground), 0);
    sprite_free_wnd(render_window_sprite);

    std::memset(track_element_map, 0, TRACK_MAP_SIZE);
    put(15, 29, plain);
    const sprite* near = drawn_window();
    EXPECT_GT(count(near, 140, 200, not_ground), 15) << "the near row at the bottom";
    EXPECT_EQ(count(near, 0, horizon + 25, not_ground), 0);
}

// A whole sample track: drawn over much of the ground.
TEST_F(TrackPreview, TheDefaultTrackCoversTheGround)
{
    load_scenery();
    ASSERT_FALSE(HasFatalFailure());
    sky();
    const sample_track* found = nullptr;
    for (const sample_track& t : kit_sample_tracks())
        if (t.name == "DEFAULT") found = &t;
    ASSERT_NE(found, nullptr);
    const sample_track& track = *found;
    std::memcpy(track_element_map, track.map.bytes.data(), TRACK_MAP_SIZE);
    const sprite* w = drawn_window();
    const int16_t horizon = track_preview_horizon_row();
    const int drawn = count(w, horizon, 200, [](uint8_t c) { return c != GROUND; });
    EXPECT_GT(drawn, 500) << track.name;
}

} // namespace
