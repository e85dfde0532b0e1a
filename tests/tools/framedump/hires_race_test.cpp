// SPDX-License-Identifier: GPL-2.0-or-later
// The high-resolution race picture on the sample replays, set up as the
// frame-dump tool sets up a race, with a "--zv:" preset: after every tick the
// picture of the tick and an interpolated one half a tick earlier (as the
// mode draws between ticks, where the adaptive detail thins the far tiles),
// each presented, and the hash of the presented high-resolution picture. The
// hashes match the goldens of tests/golden/hires for every worker count
// (MOLTAVEX_RENDER_WORKERS unset, 1, 2, 4, 7 and "auto") and in the plain and
// the sanitizer build. The goldens guard stability, not fidelity; they are
// rewritten only by scripts/regen_hires_goldens.sh (MOLTAVEX_WRITE_HIRES_GOLDENS
// names the directory to write them to). The cars cast their shadows there at
// render scales 2 and 4.
#include "tools/framedump/quorvane.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hires/hires_install.h"
#include "hires/hires_present.h"
#include "hires/shadow_casters.h"
#include "hires/shadow_receivers.h"
#include "hires/hires_surface.h"
#include "hires/render_workers.h"
#include "kit/build_info.h"
#include "kit/fresh_program.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "platform/dos_memory.h"
#include "platform/dos_runtime.h"
#include "platform/video.h"
#include "render/drawing_target.h"
#include "render/frame_adaptive.h"
#include "render/frame_camera.h"
#include "render/frame_interpolate.h"
#include "render/frame_present.h"
#include "render/line_draw.h"
#include "render/race_frame.h"
#include "render/race_frame_draw.h"
#include "simulation/game_step.h"
#include "shell/race_state.h"
#include "shell/shell_install.h"
#include "simulation/game_state.h"
#include "tools/framedump/qvd_output.h"

namespace {

const uint16_t DRIVEN_TICKS = kit_sanitized() ? 6 : 40;
// The sample replays' first ticks are the start sequence: the pictures start
// later in the race, where the cars move.
constexpr uint16_t FIRST_TICK = 60;
constexpr uint32_t CHUNK = 50000; // bytes hashed at a time

struct race_case {
    const char* replay;
    int camera;
    int target;
    const char* preset;
};

const race_case race_cases[] = {
    {"opp20", 2, 0, "full"},   {"opp20", 1, 1, "high"}, {"default", 3, 0, "medium"},
    {"lap20", 4, 0, "low"},    {"crash", 2, 0, "auto"},
};
const char* const worker_values[] = {nullptr, "1", "2", "4", "7", "auto"};

std::string race_case_name(const race_case& c)
{
    return std::string(c.replay) + "_camera" + std::to_string(c.camera) + "_target" + std::to_string(c.target) + "_" +
           c.preset;
}

// The presented high-resolution picture's hash: MurmurHash3 of the hashes of
// its 50000-byte pieces. That is the 8-bit picture, or, where the picture
// has true-colour overlay cells (the cars' shadows), the true-colour picture
// composed with the game's palette.
uint32_t presented_hash()
{
    int32_t width = 0, height = 0;
    uint8_t* vga = memory + static_cast<uint32_t>(DOS_VIDEO_SEGMENT) * 16u;
    const uint8_t* picture = hires_framebuffer(vga, &width, &height);
    uint32_t bytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
    static std::vector<uint8_t> composed;
    if (const uint32_t* argb = hires_framebuffer_argb(vga, sdl3_video.palette_pixels)) {
        composed.resize(static_cast<size_t>(bytes) * 4);
        for (uint32_t i = 0; i < bytes; ++i)
            for (int b = 0; b < 4; ++b) composed[4 * i + b] = static_cast<uint8_t>(argb[i] >> (8 * b));
        picture = composed.data();
        bytes *= 4;
    }
    std::vector<uint8_t> pieces;
    for (uint32_t at = 0; at < bytes; at += CHUNK) {
        const uint32_t h = quorvane_murmur3(picture + at, static_cast<uint16_t>(std::min(CHUNK, bytes - at)));
        for (int b = 0; b < 4; ++b) pieces.push_back(static_cast<uint8_t>(h >> (8 * b)));
    }
    return quorvane_murmur3(pieces.data(), static_cast<uint16_t>(pieces.size()));
}

class HiresRace : public TempDirTest,
                  public ::testing::WithParamInterface<std::tuple<race_case, const char*>> {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_TRUE(tool_run::link_sample_data(kit_sample_data_dir(), dir()));
    }
    void TearDown() override
    {
        hires_shutdown();
        SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), "MOLTAVEX_RENDER_WORKERS");
        TempDirTest::TearDown();
    }
    // The tool's start-up and race set-up with the preset option.
    static void set_up(const race_case& c)
    {
        kit_fresh_program();
        sdl3_batch_mode = 1;
        shell_install_hooks();
        full_data_initialize();
        std::string program = "quorvane", name = c.replay, camera = std::to_string(c.camera),
                    target = std::to_string(c.target), option = std::string("--zv:") + c.preset;
        char* argv[] = {program.data(), name.data(), camera.data(), target.data(), option.data(), nullptr};
        quorvane_arguments args{};
        ASSERT_EQ(quorvane_parse_arguments(4, argv, &args), 0);
        quorvane_start_up(5, argv);
        ASSERT_EQ(quorvane_load_replay(args), 0);
        ASSERT_EQ(quorvane_set_up_race(args), 0);
        ASSERT_EQ(hires_enabled(), 1);
    }
    // "tick hash" of each picture: the tick's, then "tick-" for the one half
    // a tick before it.
    static std::vector<std::string> pictures()
    {
        std::vector<std::string> lines;
        static game_state previous, between;
        auto line = [&](const std::string& tick) {
            char hex[9];
            std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(presented_hash()));
            lines.push_back(tick + " " + hex);
        };
        while (state.frame < FIRST_TICK && state.frame < gameconfig.replay_length) quorvane_simulate_tick();
        quorvane_render_picture();
        line(std::to_string(state.frame));
        for (uint16_t t = 0; t < DRIVEN_TICKS && state.frame < gameconfig.replay_length; ++t) {
            previous = state;
            quorvane_simulate_tick();
            frame_interpolate_state(&between, &state, &previous, 0x8000);
            sprite_select_render_window();
            update_frame_snapshot(0, &rect_windshield, &between, nullptr, nullptr);
            frame_present(&rect_windshield);
            line(std::to_string(state.frame) + "-");
            quorvane_render_picture();
            line(std::to_string(state.frame));
        }
        return lines;
    }
};

TEST_P(HiresRace, PresentedPicturesMatchTheGolden)
{
    const race_case& c = std::get<0>(GetParam());
    const char* workers = std::get<1>(GetParam());
    if (workers != nullptr) SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "MOLTAVEX_RENDER_WORKERS", workers, true);
    set_up(c);
    const int expected_workers = workers == nullptr ? 0 : render_workers_parse(workers, SDL_GetNumLogicalCPUCores());
    EXPECT_EQ(render_workers_count(), expected_workers);
    const std::vector<std::string> lines = pictures();
    ASSERT_GT(lines.size(), 2u);
    const std::string file = race_case_name(c) + ".golden";
    if (const char* out = std::getenv("MOLTAVEX_WRITE_HIRES_GOLDENS")) {
        if (workers != nullptr) return;
        std::ofstream o(std::string(out) + "/" + file);
        for (const std::string& l : lines) o << l << "\n";
        ASSERT_TRUE(o.good());
        return;
    }
    std::ifstream in(std::string(MOLTAVEX_HIRES_GOLDEN_DIR) + "/" + file);
    std::vector<std::string> golden;
    for (std::string l; std::getline(in, l);) golden.push_back(l);
    ASSERT_FALSE(golden.empty()) << "no golden " << file << " (scripts/regen_hires_goldens.sh writes it)";
    // The sanitizer build draws the first pictures only.
    ASSERT_LE(lines.size(), golden.size());
    for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], golden[i]) << "picture " << i << " of " << file;
}

INSTANTIATE_TEST_SUITE_P(SampleReplays, HiresRace,
                         ::testing::Combine(::testing::ValuesIn(race_cases), ::testing::ValuesIn(worker_values)),
                         [](const auto& info) {
                             const char* w = std::get<1>(info.param);
                             return race_case_name(std::get<0>(info.param)) + "_workers_" + (w == nullptr ? "unset" : w);
                         });

// The cars' shadows in the sample race at the Full preset: both cars cast
// one, with receivers near them, and the presented picture has true-colour
// overlay cells (the shadows); with the camera in the player's car only the
// opponent's casts one; at the Low preset (render scale 1) there are none.
class HiresRaceShadows : public HiresRace {
protected:
    // Casters and receivers of the queued frame; overlay cells of the
    // presented picture.
    static std::tuple<int32_t, uint32_t, int32_t> frame()
    {
        sprite_select_render_window();
        update_frame_queue(0, &rect_windshield);
        const int32_t casters = shadow_casters.car_shadow_count;
        const uint32_t receivers = shadow_receivers.shadow_surface_count;
        update_frame_draw(0, &rect_windshield);
        frame_present(&rect_windshield);
        const hires_surface* vga = hires_surface_find(memory + static_cast<uint32_t>(DOS_VIDEO_SEGMENT) * 16u);
        return {casters, receivers, vga != nullptr ? vga->overlay_cells : 0};
    }
};

TEST_F(HiresRaceShadows, BothCarsCastShadowsAtTheFullPreset)
{
    set_up({"opp20", 2, 0, "full"});
    while (state.frame < FIRST_TICK) quorvane_simulate_tick();
    auto [casters, receivers, overlay] = frame();
    EXPECT_EQ(casters, 2);
    EXPECT_GT(receivers, 0u);
    EXPECT_GT(overlay, 100);
    cameramode = CAMERA_IN_CAR;
    followOpponentFlag = 0;
    std::tie(casters, receivers, overlay) = frame();
    EXPECT_EQ(casters, 1);
}

TEST_F(HiresRaceShadows, NoShadowsAtTheLowPreset)
{
    set_up({"opp20", 2, 0, "low"});
    while (state.frame < FIRST_TICK) quorvane_simulate_tick();
    const auto [casters, receivers, overlay] = frame();
    EXPECT_EQ(casters, 0);
    EXPECT_EQ(receivers, 0u);
    EXPECT_EQ(overlay, 0);
}

} // namespace
