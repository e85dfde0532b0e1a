// Drawing the race never changes it: the state image after every tick is the
// same whether each tick is drawn and presented or not, for every camera and
// both targets, on the start of the sample race against an opponent (with the
// legacy capture unarmed, as in the game). And the tool's start-up and race
// set-up leave no file open, so the hash file, whose handle the simulation is
// handed, always gets the first handle.
#include "tools/framedump/quorvane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/fresh_program.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "platform/dos_file.h"
#include "platform/dos_runtime.h"
#include "render/drawing_target.h"
#include "shell/shell_install.h"
#include "simulation/game_state.h"

namespace {

#ifdef MOLTAVEX_SANITIZED
constexpr uint16_t TICKS = 120;
#else
constexpr uint16_t TICKS = 400;
#endif

struct camera_case {
    int camera;
    int target;
};

class QuorvaneInProcess : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_TRUE(tool_run::link_sample_data(MOLTAVEX_SAMPLE_DATA_DIR, dir()));
    }
    // The tool's start-up and race set-up, in this process from program start.
    void set_up(int camera_number, int target_number)
    {
        kit_fresh_program();
        sdl3_batch_mode = 1;
        shell_install_hooks();
        full_data_initialize();
        std::string program = "quorvane", name = "opp20", camera = std::to_string(camera_number),
                    target = std::to_string(target_number);
        char* argv[] = {program.data(), name.data(), camera.data(), target.data(), nullptr};
        quorvane_arguments args{};
        EXPECT_EQ(quorvane_parse_arguments(4, argv, &args), 0);
        quorvane_start_up(4, argv);
        EXPECT_EQ(quorvane_load_replay(args), 0);
        EXPECT_EQ(quorvane_set_up_race(args), 0);
    }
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
