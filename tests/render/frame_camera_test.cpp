// SPDX-License-Identifier: GPL-2.0-or-later
// The race frame's cameras and stages up to the queue: the roll snap of the
// in-car view, the custom camera's look at the car, the material phase, the
// followed car, the snapshot variant leaving the simulation's globals alone,
// when the adaptive detail controller decides, and seeded scenes drawn whole
// (nothing outside the clip changes; a heading a whole turn further gives the
// same picture).
#include "render/frame_camera.h"
#include "render/race_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kit/build_info.h"
#include "kit/render3d_kit.h"
#include "render/frame_adaptive.h"
#include "render/frame_scene.h"
#include "render/line_draw.h"
#include "render/shape3d_render.h"
#include "simulation/car_data.h"
#include "simulation/car_motion_state.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/generated/track_catalogue_data.h"
#include "simulation/ground_query.h"
#include "simulation/player_tick.h"
#include "simulation/track_setup.h"

namespace {

// The race view is 160 by 100 pixels with a 4-pixel border on every side, so the scene windows
// below are 168 by 108 and the border stays as canary unless a draw leaks past the clip.
constexpr int16_t RACE_VIEW_W = 160, RACE_VIEW_H = 100, RACE_VIEW_BORDER = 4;

// A fresh program with the track tables, every shape slot filled from a
// seeded bank, the rows bound, and the player's car on tile (15, 15).
void race_environment(uint32_t bank_seed)
{
    // Each environment starts from a fresh program before the row tables and track data are built,
    // so no test sees globals left by the one before.
    render3d_kit_fresh();
    init_row_tables();
    init_trackdata();
    // Zeroed track data means every trackside camera entry reads as zero until a test writes one.
    std::memset(trakdata_ptr, 0, TRAKDATA_SIZE);
    std::memset(roadside_sign_indices_by_tile, 0xFF, TRACK_CELLS + 1);
    // The bank gives 40 seeded shapes; the assertion stops here if fewer came back, because the
    // loop below indexes them modulo 40, so slot 43 takes shape 3.
    const std::vector<shape3d> shapes = kit_bank_in_arena(kit_random_bank(bank_seed, 40));
    ASSERT_EQ(shapes.size(), 40u);
    for (int slot = 0; slot < GAME_SHAPE_SLOTS; ++slot) game3dshapes[slot] = shapes[static_cast<size_t>(slot) % 40];
    // This runs after the slots are filled, so the binding sees the seeded shapes.
    frame_bind_object_shapes();
    gameconfig.opponent_number = 0;
    // Positions are world units times 64: x (15 * 1024 + 512) * 64 is the middle of tile column
    // 15, and z 14 * 1024 + 512 is the middle of row 15, as the chase camera test's z 12 * 1024 +
    // 512 in row 17 shows.
    state.player.pos_x = (15 * 1024 + 512) * 64;
    state.player.pos_z = (14 * 1024 + 512) * 64;
    // The in-car eye test expects 60 - 6 = 54 from this height.
    simd_player.car_height = 60;
}

// These tests are about the stages up to the queue: the picture's last stage
// draws only the queue (no sky, texts or resources).
void camera_test_picture(const rect* view)
{
    // Page 0 both times: the queue is built for the view and then only the queue is drawn, with no
    // sky or texts.
    update_frame_queue(0, view);
    frame_draw_queue_only(0, view);
}

void camera_test_snapshot(const rect* view, const game_state* image, const car_state* ghost,
                          const ghost_camera_record* camera)
{
    // The snapshot path ends in the same queue-only stage as the live picture, so the two can be
    // compared on the stages before it.
    update_frame_snapshot_drawn_by(0, view, image, ghost, camera, frame_draw_queue_only);
}

class FrameCamera : public ::testing::Test {
protected:
    // Every FrameCamera test uses the bank of seed 7.
    void SetUp() override { race_environment(7); }
};

TEST_F(FrameCamera, TheInCarViewIsNotRolledByOneUnit)
{
    cameramode = CAMERA_IN_CAR;
    const struct {
        int16_t roll;
        uint16_t camera_roll;
    } cases[] = {{0, 0}, {1, 0}, {2, 2}, {1022, 1022}, {1023, 0}, {-1, 0}, {1025, 0}, {300, 300}};
    for (const auto& c : cases) {
        state.player.roll = c.roll;
        EXPECT_EQ(frame_camera_for(frame_followed()).roll, c.camera_roll) << c.roll;
    }
}

TEST_F(FrameCamera, TheInCarEyeSitsAtTheCarsHeightLessSix)
{
    cameramode = CAMERA_IN_CAR;
    // A yaw of 1024 + 100 gives heading 100: the camera heading wraps modulo a whole turn.
    state.player.yaw = 1024 + 100;
    const frame_camera cam = frame_camera_for(frame_followed());
    EXPECT_EQ(cam.x, 15 * 1024 + 512);
    EXPECT_EQ(cam.y, 54);
    EXPECT_EQ(cam.z, 14 * 1024 + 512);
    EXPECT_EQ(cam.heading, 100);
}

TEST_F(FrameCamera, TheCustomCameraOrbitsBehindAndAboveAndLooksAtTheCarRaisedByFifty)
{
    cameramode = CAMERA_CUSTOM;
    for (int16_t yaw : {0, 100, 300, 700, 1000}) {
        state.player.yaw = yaw;
        const frame_camera cam = frame_camera_for(frame_followed());
        const vector3 car = {static_cast<int16_t>(15 * 1024 + 512), 0, static_cast<int16_t>(14 * 1024 + 512)};
        EXPECT_GT(cam.y, 0) << yaw;
        // Behind: the camera lies on the far side of the car's forward axis.
        const matrix3 m = *mat_rot_zxy(0, 0, static_cast<uint16_t>(-yaw), 0);
        const vector3 probe = {0, 0, 1000};
        vector3 forward;
        mat_mul_vector(&probe, &m, &forward);
        const int32_t along = (cam.x - car.x) * forward.x + (cam.z - car.z) * forward.z;
        EXPECT_LT(along, 0) << yaw;
        // The car raised by 50 lies on the view axis.
        rect view = {0, 319, 0, 199};
        // This leaves the camera's rotation in mat_temp; the car's point, raised by 50 and taken
        // relative to the camera, is turned into view space below.
        select_cliprect_rotate(cam.roll, cam.pitch, cam.heading, &view, 0);
        const vector3 target = {static_cast<int16_t>(car.x - cam.x), static_cast<int16_t>(50 - cam.y),
                                static_cast<int16_t>(car.z - cam.z)};
        vector3 v;
        mat_mul_vector(&target, &mat_temp, &v);
        // The point must be more than 150 ahead and off the axis by at most a fiftieth of its
        // depth in x and y.
        EXPECT_GT(v.z, 150) << yaw;
        EXPECT_LE(std::abs(v.x), v.z / 50) << yaw;
        EXPECT_LE(std::abs(v.y), v.z / 50) << yaw;
    }
}

TEST_F(FrameCamera, TheTracksideCameraStandsAboveItsPosition)
{
    cameramode = CAMERA_TRACKSIDE;
    // Camera 5 takes words 15, 16 and 17 of the table, three words per camera: x, height, z.
    trakdata_set_i16(trackside_camera_positions, 3 * 5, 15 * 1024);
    trakdata_set_i16(trackside_camera_positions, 3 * 5 + 1, 10);
    trakdata_set_i16(trackside_camera_positions, 3 * 5 + 2, 13 * 1024);
    state.trackside_camera_index[0] = 5;
    camera_track_height_offset = 7;
    frame_camera cam = frame_camera_for(frame_followed());
    EXPECT_EQ(cam.x, 15 * 1024);
    // The expected height adds the position's 10, the track height offset of 7 and a further 90.
    EXPECT_EQ(cam.y, 10 + 7 + 90);
    EXPECT_EQ(cam.z, 13 * 1024);
    // Mend: an index past the camera table reads camera 0.
    state.trackside_camera_index[0] = 200;
    cam = frame_camera_for(frame_followed());
    // Camera 0 reads zero because race_environment zeroed the track data.
    EXPECT_EQ(cam.x, 0);
}

TEST_F(FrameCamera, TheFollowedCar)
{
    EXPECT_EQ(frame_followed().car, &state.player);
    // Following an opponent needs both the flag and an opponent number; number 2 gives
    // state.opponent.
    followOpponentFlag = 1;
    gameconfig.opponent_number = 2;
    EXPECT_EQ(frame_followed().car, &state.opponent);
    EXPECT_EQ(frame_followed().is_opponent, 1);
    // No opponent: the ghost, or the player's car while there is none.
    gameconfig.opponent_number = 0;
    EXPECT_EQ(frame_followed().car, &state.player);
    EXPECT_EQ(frame_followed().is_ghost, 1);
    // Static so that the capture-less lambdas below can return their addresses.
    static car_state ghost;
    static ghost_camera_record record;
    render_hooks.ghost_car_state = []() -> const car_state* { return &ghost; };
    render_hooks.ghost_camera_state = []() -> const ghost_camera_record* { return &record; };
    EXPECT_EQ(frame_followed().car, &ghost);
    EXPECT_EQ(frame_followed().record, &record);
}

TEST_F(FrameCamera, TheMaterialPhase)
{
    state.frame = 5;
    // The phase comes from state.frame and frame_callback_count: frame 5 gives 1, frame 31 gives
    // 3, and frame 0 with 9 callbacks gives 2.
    EXPECT_EQ(frame_material_phase(), 1);
    state.frame = 16 + 15;
    EXPECT_EQ(frame_material_phase(), 3);
    state.frame = 0;
    frame_callback_count = 9;
    EXPECT_EQ(frame_material_phase(), 2);
}

TEST_F(FrameCamera, InitRectArraysRepaintsTheWholeView)
{
    // With this flag set, the first rectangle of each page covers the whole 320 by 200 screen, and
    // later entries carry a left of 9999 and a right of -1, left past right.
    slow_video_mgmt_copy = 1;
    init_rect_arrays();
    EXPECT_EQ(frame_rects_page0[0].right, 320);
    EXPECT_EQ(frame_rects_page1[0].bottom, 200);
    EXPECT_EQ(frame_rects_page0[1].left, 9999);
    EXPECT_EQ(frame_rects_page1[14].right, -1);
}

// Globals the ground query and wheel code leave behind; the ground state and residue words are
// compared byte for byte, the rest field by field.
struct simulation_globals {
    track_collision_state ground;
    int16_t planindex_copy;
    vector3 forward, world;
    uint16_t heading_offset;
    int16_t pitch, roll, yaw;
    int16_t residue[LEGACY_RESIDUE_WORDS];
    int16_t headings_active;
    bool operator==(const simulation_globals& o) const
    {
        return std::memcmp(&ground, &o.ground, sizeof ground) == 0 && planindex_copy == o.planindex_copy &&
               forward.x == o.forward.x && forward.y == o.forward.y && forward.z == o.forward.z &&
               world.x == o.world.x && world.y == o.world.y && world.z == o.world.z &&
               heading_offset == o.heading_offset && pitch == o.pitch && roll == o.roll && yaw == o.yaw &&
               std::memcmp(residue, o.residue, sizeof residue) == 0 && headings_active == o.headings_active;
    }
};

// Copies the current values of those globals so a later capture can be compared against them.
simulation_globals capture()
{
    simulation_globals g{};
    track_collision_capture(&g.ground);
    g.planindex_copy = planindex_copy;
    g.forward = wheel_forward_travel;
    g.world = wheel_world_travel;
    g.heading_offset = wheel_heading_offset;
    g.pitch = car_initial_pitch;
    g.roll = car_initial_roll;
    g.yaw = car_initial_yaw;
    std::memcpy(g.residue, legacy_execution_residue, sizeof g.residue);
    g.headings_active = legacy_render_player_headings_active;
    return g;
}

TEST_F(FrameCamera, TheSnapshotLeavesTheSimulationsGlobalsAsTheyWere)
{
    // A chase camera standing in a wall's reach changes the ground query's
    // results and the wheel travel in update_frame; the snapshot puts them back.
    cameramode = CAMERA_CHASE;
    state.player_camera[0] = 15 * 1024 + 512;
    // Every global gets a distinct nonzero value so any write by the frame shows up as a
    // difference.
    state.player_camera[1] = -40;  // below the ground: lifted by the query
    state.player_camera[2] = 13 * 1024;
    planindex = 77;
    terrainHeight = 1234;
    planindex_copy = 5;
    wheel_forward_travel = vector3{1, 2, 3};
    car_initial_yaw = 99;
    // Each residue word gets its own value, so a shifted or partial restore still differs.
    for (int i = 0; i < LEGACY_RESIDUE_WORDS; ++i) legacy_execution_residue[i] = static_cast<int16_t>(0x5A00 + i);
    legacy_render_player_headings_active = 3;
    const simulation_globals before = capture();
    rect view = {0, 319, 0, 199};
    static game_state image;
    image = state;
    image.player.crash_state = 2;  // replaced by the live state's
    // Neither a ghost nor a camera record is given to this snapshot.
    camera_test_snapshot(&view, &image, nullptr, nullptr);
    EXPECT_TRUE(capture() == before);
    // Afterwards the live state is selected again and the snapshot flag is cleared.
    EXPECT_EQ(frame_state, &state);
    EXPECT_EQ(frame_uses_snapshot, 0);
    // The live frame leaves the query's results changed, as the DOS program did.
    camera_test_picture(&view);
    EXPECT_FALSE(capture() == before);
}

// The controller decides per tile only for the interpolated pictures of the
// high-resolution mode below its finest level; the classic picture restarts
// it every time, as does the mode's reset.
TEST_F(FrameCamera, TheAdaptiveDetailDecidesOnlyForInterpolatedHighResolutionPictures)
{
    cameramode = CAMERA_CHASE;
    state.player_camera[0] = 15 * 1024 + 512;
    state.player_camera[1] = 300;
    state.player_camera[2] = 12 * 1024 + 512;  // tile (15, 17), looking north
    rect view = {0, 319, 0, 199};
    static game_state image;
    image = state;
    // Nonzero history lets each picture show whether it cleared the controller's window and good
    // count or kept them.
    auto dirty = []() {
        frame_adaptive.window_frames = 5;
        frame_adaptive.good_windows = 2;
    };

    frame_adaptive_set_preset(&frame_adaptive, AMPLIVIEW_PRESET_MEDIUM);
    dirty();
    camera_test_picture(&view);
    EXPECT_EQ(frame_adaptive_active, 0);
    EXPECT_EQ(frame_adaptive.window_frames, 0);
    EXPECT_EQ(frame_adaptive.good_windows, 0);
    EXPECT_EQ(frame_adaptive.preset, AMPLIVIEW_PRESET_MEDIUM);
    // The classic picture clears the history but keeps the preset, and walks LOOKAHEAD_ENTRIES
    // tiles rather than the grid.
    EXPECT_EQ(frame_visible_tiles.count, LOOKAHEAD_ENTRIES);

    // From here the high-resolution mode is on, so only the snapshot's interpolated pictures may
    // hand the tiles to the controller.
    keenscan_enabled = 1;
    const struct {
        const char* what;
        uint16_t preset;
        bool snapshot;
        uint8_t active;
        int16_t tiles;
    } cases[] = {
        {"live picture", AMPLIVIEW_PRESET_MEDIUM, false, 0, 900},
        {"interpolated picture", AMPLIVIEW_PRESET_MEDIUM, true, 1, 70},
        {"interpolated picture at the finest level", AMPLIVIEW_PRESET_FULL, true, 0, 900},
        {"interpolated picture, small mask", AMPLIVIEW_PRESET_AUTO, true, 1, 23},
    };
    for (const auto& c : cases) {
        frame_adaptive_set_preset(&frame_adaptive, c.preset);
        // Level 4 is reached only under the automatic preset, so it is set by hand to get the
        // small mask's 23 tiles; medium gives level 2 and the large mask's 70, full gives all 900
        // of the 30 by 30 grid.
        if (c.preset == AMPLIVIEW_PRESET_AUTO) frame_adaptive.level = 4;
        dirty();
        if (c.snapshot) camera_test_snapshot(&view, &image, nullptr, nullptr);
        else camera_test_picture(&view);
        EXPECT_EQ(frame_adaptive_active, c.active) << c.what;
        EXPECT_EQ(frame_adaptive.window_frames, 5) << c.what;  // the history is kept
        EXPECT_EQ(frame_visible_tiles.count, c.tiles) << c.what;
        EXPECT_EQ(frame_adaptive.grid_valid, c.active) << c.what;
        if (c.active != 0) {
            // The grid's key is the camera's tile: x 15 * 1024 + 512 is column 15, z 12 * 1024 +
            // 512 is row 17.
            EXPECT_EQ(frame_adaptive.key_column, 15) << c.what;
            EXPECT_EQ(frame_adaptive.key_row, 17) << c.what;
        }
    }

    // The mode's reset also clears the grid and puts the preset back to automatic.
    frame_keenscan_reset();
    EXPECT_EQ(frame_adaptive_active, 0);
    EXPECT_EQ(frame_adaptive.window_frames, 0);
    EXPECT_EQ(frame_adaptive.grid_valid, 0);
    EXPECT_EQ(frame_adaptive.preset, AMPLIVIEW_PRESET_AUTO);
    EXPECT_EQ(frame_adaptive.level, 0);  // the automatic preset starts again at the finest level
}

// The full-grid view asks the high-resolution scene for its ground plane,
// for the picture's camera, before the tiles; the classic view does not.
std::vector<std::vector<int>> ground_calls;

TEST_F(FrameCamera, TheFullGridViewStartsTheGroundPlaneAtTheCamera)
{
    // The hook records the camera it was given and how many polygons were already queued; 0 shows
    // it ran before any tile.
    render_hooks.shape3d_hires_ground_begin = [](int16_t x, int16_t y, int16_t z) {
        ground_calls.push_back({x, y, z, polyinfonumpolys});
    };
    cameramode = CAMERA_CHASE;
    state.player_camera[0] = 15 * 1024 + 512;
    state.player_camera[1] = 300;
    state.player_camera[2] = 12 * 1024 + 512;
    detail_level = 1; // no clouds: the queue is empty until the tiles
    const rect view = {0, 319, 0, 199};
    // The classic view must not call the hook at all.
    camera_test_picture(&view);
    EXPECT_TRUE(ground_calls.empty());
    keenscan_enabled = 1;
    camera_test_picture(&view);
    ASSERT_EQ(ground_calls.size(), 1u);
    EXPECT_EQ(ground_calls[0], (std::vector<int>{15 * 1024 + 512, 300, 12 * 1024 + 512, 0}));
}

// What the draw stage saw during the snapshot, read back after the call returns.
struct seen_in_stage {
    const game_state* state;
    uint8_t uses_snapshot;
    uint8_t ghost_crash_state;
    uint16_t record_tick;
    int16_t record_end_tick;
    uint8_t player_crash_state;
    uint16_t end_frame;
    int calls;
};
seen_in_stage seen;

TEST_F(FrameCamera, TheSnapshotDrawsCopiesWithTheLiveCrashStates)
{
    static car_state live_ghost;
    static ghost_camera_record live_record;
    live_ghost.crash_state = 1;
    live_record.tick = 321;
    live_record.end_tick = 400;
    render_hooks.ghost_car_state = []() -> const car_state* { return &live_ghost; };
    render_hooks.ghost_camera_state = []() -> const ghost_camera_record* { return &live_record; };
    seen = seen_in_stage{};
    // The stage reads the frame globals as they stand while the snapshot is selected.
    const frame_draw_stage_fn look = [](uint16_t, const rect*) {
        seen.state = frame_state;
        seen.uses_snapshot = frame_uses_snapshot;
        seen.ghost_crash_state = frame_ghost->crash_state;
        seen.record_tick = frame_ghost_camera->tick;
        seen.record_end_tick = frame_ghost_camera->end_tick;
        seen.player_crash_state = frame_state->player.crash_state;
        seen.end_frame = frame_state->pEndFrame;
        ++seen.calls;
    };
    // Live and image values differ, so the stage shows which of them it got: crash state 1 and end
    // frame 77 are the live ones.
    state.player.crash_state = 1;
    state.pEndFrame = 77;
    game_state image = state;
    image.player.crash_state = 0;
    image.pEndFrame = 5;
    image.frame = 1234;
    car_state ghost{};
    ghost_camera_record record{};
    record.tick = 1;
    record.end_tick = 2;
    // The given ghost and record differ from the live hooks' ones; the stage must see the live
    // crash state and ticks.
    record.trackside_index = 9;
    rect view = {0, 319, 0, 199};
    update_frame_snapshot_drawn_by(0, &view, &image, &ghost, &record, look);
    ASSERT_EQ(seen.calls, 1);
    // The stage sees a copy, neither the live state nor the image passed in.
    EXPECT_NE(seen.state, &state);
    EXPECT_NE(seen.state, &image);
    EXPECT_EQ(seen.uses_snapshot, 1);
    EXPECT_EQ(seen.ghost_crash_state, 1);
    EXPECT_EQ(seen.record_tick, 321);
    EXPECT_EQ(seen.record_end_tick, 400);
    EXPECT_EQ(seen.player_crash_state, 1);
    EXPECT_EQ(seen.end_frame, 77);
    // The inputs are left as they were, and the live pointers come back.
    EXPECT_EQ(image.player.crash_state, 0);
    EXPECT_EQ(record.tick, 1);
    EXPECT_EQ(frame_state, &state);
    EXPECT_EQ(frame_ghost, nullptr);
    EXPECT_EQ(frame_ghost_camera, nullptr);
}

// --- seeded whole scenes --------------------------------------------------------

bool canary_intact(const sprite* w, const rect& clip)
{
    for (int y = 0; y < w->row_count; ++y)
        for (int x = 0; x < w->width; ++x) {
            // Inside is half-open: left and top included, right and bottom excluded.
            const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
            if (!inside && window_pixel(w, x, y) != KIT_CANARY) return false;
        }
    return true;
}

// A random track around the car: pieces of the real catalogue, terrain.
void random_track(kit_random& r)
{
    // Code 0 fills three of the twenty entries, so empty tiles come up more often than any piece.
    const uint8_t codes[] = {0, 0, 0, 1, 4, 5, 6, 10, 26, 31, 68, 99, 100, 105, 109, 115, 138, 146, 151, 171};
    for (int row = 0; row < 30; ++row)
        for (int column = 0; column < 30; ++column) {
            track_element_map[trackrows[row] + column] = codes[r.next(0, sizeof codes - 1)];
            // A terrain value from 0 to 18 is placed only when r.next(0, 3) gives 0; other tiles
            // get 0.
            track_terrain_map[terrainrows[row] + column] = static_cast<uint8_t>(r.next(0, 3) == 0 ? r.next(0, 18) : 0);
        }
}

void draw_random_scene(sprite* window, uint32_t seed, int turns, rect* clip_out)
{
    kit_random r{seed};
    window_fill(window, KIT_CANARY);
    sprite_select_target(window);
    // Each edge is drawn in from the border: with draws of 0 to 20 the left edge runs 4 to 24 and
    // the right 164 down to 144; top 4 to 14, bottom 103 down to 93.
    const rect clip = {static_cast<int16_t>(RACE_VIEW_BORDER + r.next(0, 20)), static_cast<int16_t>(RACE_VIEW_BORDER + RACE_VIEW_W - r.next(0, 20)),
                       static_cast<int16_t>(RACE_VIEW_BORDER + r.next(0, 10)), static_cast<int16_t>(RACE_VIEW_BORDER + RACE_VIEW_H - 1 - r.next(0, 10))};
    *clip_out = clip;
    random_track(r);
    // The car lands between tile 2 and tile 28 on each axis, in world units times 64.
    state.player.pos_x = static_cast<int32_t>(r.next(2 * 1024, 28 * 1024)) * 64;
    state.player.pos_z = static_cast<int32_t>(r.next(2 * 1024, 28 * 1024)) * 64;
    state.player.pos_y = static_cast<int32_t>(r.next(0, 100)) * 64;
    // The same draw plus 1024 times turns, so seeds repeated with other turns differ in yaw only
    // by whole turns.
    state.player.yaw = static_cast<int16_t>(r.next(0, 1023) + 1024 * turns);
    state.player.pitch = static_cast<int16_t>(r.next(0, 30));
    state.player.steering = static_cast<int16_t>(r.next(0, 200)) - 100;
    state.frame = static_cast<uint16_t>(r.next(0, 100));
    state.race_mode = static_cast<uint8_t>(r.next(0, 1));
    detail_level = static_cast<uint8_t>(r.next(0, 4));
    cameramode = CAMERA_IN_CAR;
    followOpponentFlag = 0;
    // The queue is built for the clip, then the target's clip bounds are set to the same rectangle
    // before the queued primitives are drawn.
    update_frame_queue(0, &clip);
    sprite_set_target_clip_bounds(clip.left, clip.right, clip.top, clip.bottom);
    shape3d_render_queued_primitives();
    // The scene ends with keenscan switched off in the polygon info.
    polyinfo_set_keenscan(0);
}

TEST(FrameScenes, NothingOutsideTheClipChangesAndAWholeTurnGivesTheSamePicture)
{
    // Fewer scenes run under the sanitizers.
    const uint32_t scenes = kit_sanitized() ? 6 : 30;
    for (uint32_t seed = 1; seed <= scenes; ++seed) {
        race_environment(seed);
        sprite* window = sprite_make_wnd(RACE_VIEW_W + 2 * RACE_VIEW_BORDER, RACE_VIEW_H + 2 * RACE_VIEW_BORDER);
        // The projection covers the 160 by 100 view, its origin moved in by the border.
        set_projection(40, 40, RACE_VIEW_W, RACE_VIEW_H);
        projection_set_origin(RACE_VIEW_BORDER, RACE_VIEW_BORDER);
        rect clip;
        draw_random_scene(window, seed, 0, &clip);
        // The first picture's hash is compared with the same scene at one turn and at minus three
        // turns.
        const uint32_t once = window_hash(window);
        EXPECT_TRUE(canary_intact(window, rect{clip.left, clip.right, clip.top, clip.bottom})) << seed;
        // Counting pixels that are not canary checks that the scene drew something inside the
        // clip.
        int drawn = 0;
        for (int y = 0; y < window->row_count; ++y)
            for (int x = 0; x < window->width; ++x) drawn += window_pixel(window, x, y) != KIT_CANARY;
        EXPECT_GT(drawn, 0) << seed;
        draw_random_scene(window, seed, 1, &clip);
        EXPECT_EQ(window_hash(window), once) << seed;
        draw_random_scene(window, seed, -3, &clip);
        EXPECT_EQ(window_hash(window), once) << seed;
    }
}

}  // namespace
