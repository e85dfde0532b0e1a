// SPDX-License-Identifier: GPL-2.0-or-later
// The race frame on sample replays made by the generator's own code: drawing a
// picture after every tick (in every camera mode, following either car) and
// an in-between picture of the last two ticks leaves every state image
// exactly as the race without pictures has it, and
// the visible tiles and car places of each camera mode make sense; the
// render layer's reset after such pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/build_info.h"
#include "kit/fresh_program.h"
#include "kit/generated_data.h"
#include "kit/replay_golden.h"
#include "kit/reset_check.h"
#include "kit/temp_dir.h"
#include "platform/dos_runtime.h"
#include "render/car_shapes.h"
#include "render/drawing_target.h"
#include "render/frame_camera.h"
#include "render/race_frame.h"
#include "render/race_frame_draw.h"
#include "render/render_reset.h"
#include "render/frame_interpolate.h"
#include "render/frame_scene.h"
#include "render/polyinfo_queue.h"
#include "render/projection.h"
#include "render/shape3d.h"
#include "render/shape3d_camera.h"
#include "render/window_pool.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "tools/replaydump/zembrit.h"
#include "tools/sampledata/data_writer.h"
#include "tools/sampledata/game_data.h"
#include "tools/sampledata/replay_recorder.h"
#include "tools/sampledata/shape_files.h"

namespace {

// Pictures are drawn for this many ticks of a replay (all ticks are compared).
const uint16_t DRAWN_TICKS = kit_sanitized() ? 150 : 5000;

struct chain_run {
    std::vector<uint32_t> links;
    game_state previous{};
    bool draw = false;
    bool renderer_ready = false;
    sprite* window = nullptr;
    uint32_t frames = 0;
    uint32_t frames_with_records = 0;
    uint32_t cars_listed = 0;
    uint32_t cars_placed = 0;
    std::string problem;

    void set_up_renderer()
    {
        shape3d_load_all();
        shape3d_load_car_shapes(gameconfig.player_car_id, gameconfig.opponent_number != 0
                                                              ? gameconfig.opponent_car_id
                                                              : "\xff\xff\xff\xff");
        frame_bind_object_shapes();
        init_polyinfo();
        set_projection(35, 33, 320, 200);
        window = sprite_make_wnd(320, 200);
        renderer_ready = true;
    }

    // Checks of the list and the car places of the frame just queued.
    void check_frame()
    {
        const visible_tile_list& list = frame_visible_tiles;
        if (list.count != LOOKAHEAD_ENTRIES) problem = "list count";
        const uint16_t octant = (frame_current_view.camera_heading >> 7) & 7;
        if (list.entries != lookahead_tiles_tables[octant]) problem = "octant table";
        if (list.camera_column != (frame_current_view.camera.x >> 10)) problem = "camera column";
        for (int k = 0; k < list.count; ++k) {
            if (list.state[k] == VISIBLE_EXCLUDED) continue;
            if (list.column[k] > 29 || list.row[k] > 29) problem = "tile off the grid";
        }
        ++frames;
        if (polyinfonumpolys > 0) ++frames_with_records;
        // A car on a listed tile (one drawn at detail levels 0 and 1) has a place.
        for (int car = 0; car < 2; ++car) {
            const car_state& c = car == 0 ? frame_state->player : frame_state->opponent;
            if (car == 1 && gameconfig.opponent_number == 0) continue;
            if (c.crash_state == 2 || detail_level > 1) continue;
            if (car == 0 && cameramode == CAMERA_IN_CAR && followOpponentFlag == 0) continue;
            if (car == 1 && cameramode == CAMERA_IN_CAR && followOpponentFlag != 0) continue;
            const int column = c.pos_x >> 16, row = 29 - (c.pos_z >> 16);
            bool listed = false;
            for (int k = 0; k < list.count; ++k)
                if (list.state[k] != VISIBLE_EXCLUDED && list.camera_column + list.entries[k].column == column &&
                    list.camera_row + list.entries[k].row == row)
                    listed = true;
            if (!listed) continue;
            ++cars_listed;
            if (frame_car_slots[car].column != CAR_NOT_PLACED) ++cars_placed;
        }
    }

    static void tick(void* user)
    {
        auto* r = static_cast<chain_run*>(user);
        if (r->draw && state.frame <= DRAWN_TICKS) {
            if (!r->renderer_ready) r->set_up_renderer();
            cameramode = static_cast<uint8_t>(state.frame % 4);
            followOpponentFlag = static_cast<uint8_t>(gameconfig.opponent_number != 0 && (state.frame / 4) % 2 == 1);
            detail_level = static_cast<uint8_t>((state.frame / 8) % 5);
            sprite_select_target(r->window);
            const rect view = {0, 319, 0, 199};
            update_frame_queue(0, &view);
            r->check_frame();
            update_frame_draw(0, &view);
            // An in-between picture of the last two ticks, as the
            // high-resolution mode draws them.
            if (state.frame > 1) {
                static game_state between;
                frame_interpolate_state(&between, &state, &r->previous, 0x4000u * (state.frame % 4));
                update_frame_snapshot(0, &view, &between, nullptr, nullptr);
            }
        }
        r->previous = state;
        uint8_t image[GAME_STATE_SIZE];
        gamestate_serialize(image, &state);
        r->links.push_back(state_chain_step(r->links.empty() ? STATE_CHAIN_START : r->links.back(), image));
    }
};

class RaceFrame : public TempDirTest, public ::testing::WithParamInterface<std::string> {
protected:
    void record(const std::string& name)
    {
        const data_context context = kit_data_context();
        std::string error;
        ASSERT_TRUE(kit_write_race_files(dir(), &error)) << error;
        ASSERT_TRUE(write_scenery_banks(context, dir(), &error)) << error;
        ASSERT_TRUE(write_car_banks(context, dir(), &error)) << error;
        const replay_plan* plan = kit_replay_plan(name);
        ASSERT_NE(plan, nullptr) << name;
        const recorded_replay r = record_replay(*plan, kit_sample_tracks(), dir());
        ASSERT_EQ(r.error, "");
    }
    chain_run run(bool draw)
    {
        kit_fresh_program();
        sdl3_batch_mode = 1;
        zembrit_install_hooks();
        chain_run r;
        r.draw = draw;
        const recorded_replay out = step_replay_file(dir(), GetParam(), chain_run::tick, &r);
        EXPECT_EQ(out.error, "");
        return r;
    }
};

TEST_P(RaceFrame, PicturesNeverChangeTheRace)
{
    record(GetParam());
    ASSERT_FALSE(HasFatalFailure());
    const chain_run plain = run(false);
    const chain_run drawn = run(true);
    ASSERT_GT(plain.links.size(), 10u);
    ASSERT_EQ(plain.links.size(), drawn.links.size());
    for (size_t t = 0; t < plain.links.size(); ++t)
        ASSERT_EQ(plain.links[t], drawn.links[t]) << "the state image differs after tick " << t + 1;
    EXPECT_EQ(drawn.problem, "");
    EXPECT_GT(drawn.frames, 10u);
    // Every picture queues something (the track, the fences or the cars).
    EXPECT_EQ(drawn.frames_with_records, drawn.frames);
    EXPECT_GT(drawn.cars_listed, drawn.frames / 4);
    EXPECT_EQ(drawn.cars_placed, drawn.cars_listed);
}

INSTANTIATE_TEST_SUITE_P(SampleReplays, RaceFrame, ::testing::Values("default", "opp20", "crash", "finish"),
                         [](const auto& info) { return info.param; });

// The render layer's reset after pictures of a race with an opponent in
// every camera mode and detail level: every global of the layer is back as
// at program start.
class RaceFrameReset : public RaceFrame {};

TEST_P(RaceFrameReset, TheRenderResetPutsBackEveryGlobalOfTheLayer)
{
    record(GetParam());
    ASSERT_FALSE(HasFatalFailure());
    const chain_run drawn = run(true);
    ASSERT_GT(drawn.frames, 10u);
    kit_expect_reset_puts_back("render", render_reset, 20);
}

INSTANTIATE_TEST_SUITE_P(SampleReplay, RaceFrameReset, ::testing::Values("opp20"),
                         [](const auto& info) { return info.param; });

}  // namespace
