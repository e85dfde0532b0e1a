// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing the race never changes it: the state image after every tick is the
// same whether each tick is drawn and presented or not, for every camera and
// both targets, on the start of the sample race against an opponent (with the
// legacy capture unarmed, as in the game). The high-resolution switches
// ("--zv:", F12, Shift+F12) leave nothing behind in the classic picture once
// the mode is off again. And the tool's start-up and race set-up leave no
// file open, so the hash file, whose handle the simulation is handed, always
// gets the first handle.
#include "tools/framedump/quorvane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hires/hires_surface.h"
#include "kit/build_info.h"
#include "kit/fresh_program.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "platform/dos_file.h"
#include "platform/dos_runtime.h"
#include "platform/dos_memory.h"
#include "render/drawing_target.h"
#include "render/frame_camera.h"
#include "shell/ingame_keys.h"
#include "shell/shell_install.h"
#include "simulation/game_state.h"

namespace {

const uint16_t TICKS = kit_sanitized() ? 120 : 400;

struct camera_case {
    int camera;
    int target;
};

class QuorvaneInProcess : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_TRUE(tool_run::link_sample_data(kit_sample_data_dir(), dir()));
    }
    // The tool's start-up and race set-up, in this process from program start;
    // a start-up option, when given, goes to the start-up after the tool's own
    // four arguments.
    void set_up(int camera_number, int target_number, const char* option = nullptr)
    {
        kit_fresh_program();
        sdl3_batch_mode = 1;
        shell_install_hooks();
        full_data_initialize();
        std::string program = "quorvane", name = "opp20", camera = std::to_string(camera_number),
                    target = std::to_string(target_number), extra = option != nullptr ? option : "";
        char* argv[] = {program.data(), name.data(), camera.data(), target.data(), extra.data(), nullptr};
        quorvane_arguments args{};
        EXPECT_EQ(quorvane_parse_arguments(4, argv, &args), 0);
        quorvane_start_up(option != nullptr ? 5 : 4, argv);
        EXPECT_EQ(quorvane_load_replay(args), 0);
        EXPECT_EQ(quorvane_set_up_race(args), 0);
    }
    std::vector<std::vector<uint8_t>> pictures(const char* option, uint16_t key);
    // The state images of the first TICKS ticks, each tick drawn or not.
    std::vector<std::vector<uint8_t>> images(int camera, int target, bool drawn)
    {
        set_up(camera, target);
        std::vector<std::vector<uint8_t>> out;
        if (drawn) quorvane_render_picture();
        for (uint16_t t = 0; t < TICKS; ++t) {
            quorvane_simulate_tick();
            if (drawn) quorvane_render_picture();
            std::vector<uint8_t> image(GAME_STATE_SIZE);
            gamestate_serialize(image.data(), &state);
            out.push_back(image);
        }
        return out;
    }
};

class RenderInvariant : public QuorvaneInProcess, public ::testing::WithParamInterface<camera_case> {};

TEST_P(RenderInvariant, StateImagesAreTheSameWithAndWithoutDrawing)
{
    const auto plain = images(GetParam().camera, GetParam().target, false);
    const auto drawn = images(GetParam().camera, GetParam().target, true);
    ASSERT_EQ(plain.size(), drawn.size());
    for (size_t t = 0; t < plain.size(); ++t) {
        if (plain[t] == drawn[t]) continue;
        size_t byte = 0;
        while (plain[t][byte] == drawn[t][byte]) ++byte;
        FAIL() << "tick " << t + 1 << ": state image byte " << byte << " differs";
    }
}

// The screen after each of the first TICKS pictures of the chase camera,
// with a start-up option and then a key of the race; when these switched the
// high-resolution mode on, one high-resolution picture is drawn and F12
// switches the mode off again before the pictures.
std::vector<std::vector<uint8_t>> QuorvaneInProcess::pictures(const char* option, uint16_t key)
{
    set_up(2, 0, option);
    if (key != 0) {
        EXPECT_EQ(handle_ingame_kb_shortcuts(key), 1);
    }
    if (keenscan_enabled != 0) {
        EXPECT_EQ(hires_enabled(), 1);
        quorvane_render_picture();
        EXPECT_EQ(handle_ingame_kb_shortcuts(KEY_F12), 1);
        EXPECT_EQ(keenscan_enabled, 0);
        EXPECT_EQ(hires_enabled(), 0);
    }
    const uint8_t* screen = memory + static_cast<uint32_t>(DOS_VIDEO_SEGMENT) * 16u;
    std::vector<std::vector<uint8_t>> out;
    quorvane_render_picture();
    for (uint16_t t = 0; t < TICKS; ++t) {
        quorvane_simulate_tick();
        quorvane_render_picture();
        out.emplace_back(screen, screen + SCREEN_WIDTH * SCREEN_HEIGHT);
    }
    return out;
}

// "--zv:" and the mode keys switch the high-resolution picture on; switched
// off again, the classic picture is the one drawn without them: every object
// of a tile depth-sorted again (cars over the start piece otherwise), the
// classic queue's limits back.
TEST_F(QuorvaneInProcess, HighResolutionSwitchesLeaveTheClassicPictureAlone)
{
    const auto plain = pictures(nullptr, 0);
    const struct {
        const char* what;
        const char* option;
        uint16_t key;
    } switches[] = {{"--zv:full", "--zv:full", 0},
                    {"--zv:auto", "--zv:auto", 0},
                    {"F12", nullptr, KEY_F12},
                    {"Shift+F12", nullptr, KEY_SHIFT_F12}};
    for (const auto& s : switches) {
        const auto switched = pictures(s.option, s.key);
        ASSERT_EQ(plain.size(), switched.size());
        size_t differing = 0, first = 0;
        for (size_t t = plain.size(); t-- > 0;)
            if (plain[t] != switched[t]) ++differing, first = t;
        EXPECT_EQ(differing, 0u) << s.what << ": first at tick " << first + 1;
    }
}

TEST_F(QuorvaneInProcess, TheHashFileGetsTheFirstHandle)
{
    set_up(1, 1);
    const dos_file_handle file = dos_file_open("opp20.QVD", 1);
    EXPECT_EQ(file, DOS_FILE_FIRST_HANDLE);
    dos_file_close(file);
}

INSTANTIATE_TEST_SUITE_P(Cameras, RenderInvariant,
                         ::testing::Values(camera_case{1, 0}, camera_case{2, 0}, camera_case{3, 0}, camera_case{4, 0},
                                           camera_case{1, 1}, camera_case{2, 1}, camera_case{3, 1},
                                           camera_case{4, 1}),
                         [](const auto& info) {
                             return "camera" + std::to_string(info.param.camera) + "_target" +
                                    std::to_string(info.param.target);
                         });

} // namespace
