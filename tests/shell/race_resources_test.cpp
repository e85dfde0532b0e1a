// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up and the race resources on the sample data, headless: init_main in
// batch mode with the dummy drivers, the race set-up loading and freeing in
// its fixed order, the attract demonstration without dashboard and control
// bar, the sky kept when it is already loaded, and damaged data ending with
// the loader's message.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/audio_output.h"
#include "audio/audio_reset.h"
#include "kit/build_info.h"
#include "kit/fresh_program.h"
#include "kit/hook_stand_ins.h"
#include "kit/sample_data_copy.h"
#include "kit/temp_dir.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/dos_runtime.h"
#include "platform/timer_interrupt.h"
#include "render/bitmap_font.h"
#include "render/drawing_target.h"
#include "render/frame_camera.h"
#include "render/frame_present.h"
#include "render/mouse_cursor.h"
#include "render/raster_2d.h"
#include "render/race_assets.h"
#include "render/projection.h"
#include "render/line_draw.h"
#include "render/skybox.h"
#include "render/window_pool.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "runtime/runtime_hooks.h"
#include "shell/legacy_dos_context.h"
#include "shell/race_resources.h"
#include "shell/shell_install.h"
#include "shell/shell_reset.h"
#include "shell/startup.h"
#include "simulation/game_state.h"
#include "simulation/track_tables.h"

namespace fs = std::filesystem;

namespace {

// The live chunks' names without their extensions, oldest first.
std::vector<std::string> live_chunk_names()
{
    std::vector<std::string> names;
    for (int i = 1; i <= mmgr_last_live_chunk && i < MMGR_SLOT_COUNT; ++i) {
        if (resources[i].state != MMGR_STATE_LIVE) continue;
        const std::string name(resources[i].name, strnlen(resources[i].name, MMGR_NAME_LENGTH));
        names.push_back(name.substr(0, name.find('.')));
    }
    return names;
}

// Fatal errors of the test process: the message on standard error, status 1.

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    for (const std::string& n : names)
        if (n == name) return true;
    return false;
}

// The names in `order` appear in `names` in that order.
bool in_order(const std::vector<std::string>& names, const std::vector<std::string>& order)
{
    size_t at = 0;
    for (const std::string& n : names)
        if (at < order.size() && n == order[at]) ++at;
    return at == order.size();
}

class SampleDataShellTest : public TempDirTest {
protected:
    // A copy of the sample data (without its replays) as the working directory.
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_TRUE(kit_copy_sample_data(kit_sample_data_dir(), dir(), kit_sample_file_not_replay))
            << kit_sample_data_dir();
        kit_fresh_program();
        audio_reset();
        shell_reset();
        sdl3_batch_mode = 1;
        clock_use_virtual(0);
        // No disk-error dialog is installed: a missing file ends with the file
        // error instead of asking for a disk.
        shell_install_hooks();
        runtime_hooks.fatal_error_v = kit_fatal_to_stderr;
    }
    void TearDown() override
    {
        dos_audio_shutdown();
        dos_timer_shutdown();
        clock_use_platform();
        // The file layer's handles and listing go before the directory.
        dos_file_reset();
        TempDirTest::TearDown();
    }
    // init_main with the arguments, then what the main menu loop loads once
    // and the DEFAULT track; the default car, no opponent.
    void start(std::vector<std::string> args = {})
    {
        args.insert(args.begin(), "moltavex");
        args_ = args;
        argv_.clear();
        for (std::string& a : args_) argv_.push_back(a.data());
        argv_.push_back(nullptr);
        init_main(static_cast<int>(args_.size()), argv_.data());
        init_row_tables();
        mainresptr = file_load_resfile("main");
        fontdefptr = font_load_resource("fontdef.fnt");
        fontnptr = font_load_resource("fontn.fnt");
        init_trackdata();
        reset_race_loop_state();
        file_read_fatal("DEFAULT.trk", track_element_map, TRACK_MAP_SIZE);
        set_default_car();
    }

private:
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

TEST_F(SampleDataShellTest, InitMainStartsTheMachineHeadless)
{
    start({"/ns", "--nointro"});
    EXPECT_EQ(textresprefix, 'e');
    EXPECT_EQ(startup_options.no_sound, 1);
    EXPECT_EQ(startup_options.skip_intro, 1);
    EXPECT_TRUE(framespersec == 10 || framespersec == 20);
    EXPECT_EQ(configured_frame_rate, framespersec);
    EXPECT_LE(detail_level, 4);
    EXPECT_EQ(video_uses_page_flipping, 0);
    EXPECT_EQ(video_page_count, 1);
    ASSERT_NE(mouse_small_sprite, nullptr);
    ASSERT_NE(mouse_medium_sprite, nullptr);
    ASSERT_NE(mouse_background_sprite, nullptr);
    EXPECT_EQ(mouse_background_sprite->width, mouse_small_sprite->width + 1);
    EXPECT_TRUE(contains(live_chunk_names(), "audiostate"));
    // The polygon buffer's segment counts what start-up loaded.
    EXPECT_GT(quorvane_legacy_polyinfo_segment(), LEGACY_DEFAULT_PSP_SEGMENT + LEGACY_POLYINFO_SEGMENT_OFFSET);
}

TEST_F(SampleDataShellTest, RaceResourcesLoadAndFreeInTheirOrder)
{
    start();
    const std::vector<std::string> before = live_chunk_names();
    ASSERT_EQ(setup_player_cars(), 0);
    const int8_t scenery = static_cast<int8_t>(track_element_map[TRACK_SCENERY_BYTE]);
    const std::string sky = skybox_resource_names[scenery];
    const std::vector<std::string> loaded = live_chunk_names();
    EXPECT_TRUE(in_order(loaded, {"adeng1", "geeng", "fontled", "sdgame", "game", "sdgame2", sky, "game1", "game2", "MCGA WINDOW"}))
        << ::testing::PrintToString(loaded);
    EXPECT_NE(render_window_sprite, nullptr);
    EXPECT_EQ(is_in_replay_copy, 255);
    ASSERT_NE(sdgame2shapes[SDGAME2_RIGHT], nullptr);
    EXPECT_EQ(sdgame2_widths[0], shape2d_get_width(sdgame2shapes[0]));
    EXPECT_EQ(skybox_resources_loaded, 1);
    EXPECT_EQ(loaded_skybox_index, scenery);
    EXPECT_LE(skybox[SKYBOX_MIN_HEIGHT], skybox[SKYBOX_MAX_HEIGHT]);
    EXPECT_EQ(meter_needle_color, dialog_fnt_colour);

    free_player_cars();
    EXPECT_EQ(live_chunk_names(), before);
    EXPECT_EQ(render_window_sprite, nullptr);
    EXPECT_EQ(skybox_resources_loaded, 0);
}

TEST_F(SampleDataShellTest, AttractModeLoadsNoControlBar)
{
    start();
    idle_expired = 1;
    ASSERT_EQ(setup_player_cars(), 0);
    EXPECT_FALSE(contains(live_chunk_names(), "sdgame"));
    EXPECT_EQ(sdgameresptr, nullptr);
    free_player_cars();
}

// The loaded sky paints the render window: sky colour on top, the scenery's
// panorama resting on the horizon, ground colour at the bottom.
TEST_F(SampleDataShellTest, TheLoadedSkyPaintsTheRenderWindow)
{
    start();
    ASSERT_EQ(setup_player_cars_without_dashboard(), 0);
    sprite_select_render_window();
    set_projection(40, 40, 320, 200);
    const rect view = {0, 320, 0, 200};
    const matrix3 level = *mat_rot_zxy(0, 0, 0, 1);
    slow_video_mgmt_copy = 0;
    EXPECT_EQ(skybox_render(0, &view, 1, &level, 0, 0, 200), 0);
    const uint8_t* image = sprite_window_image(render_window_sprite) + SHAPE2D_HEADER_BYTES;
    auto pixel = [&](int x, int y) { return image[y * 320 + x]; };
    EXPECT_EQ(pixel(0, 0), skybox[SKYBOX_SKY_COLOUR]);
    EXPECT_EQ(pixel(319, 199), skybox[SKYBOX_GROUND_COLOUR]);
    // Some panorama pixel differs from both colours in the band above the horizon.
    int panorama = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            panorama += pixel(x, y) != skybox[SKYBOX_SKY_COLOUR] && pixel(x, y) != skybox[SKYBOX_GROUND_COLOUR];
    EXPECT_GT(panorama, 100);
    free_player_cars();
}

// With page flipping no render window is made (and no memory check runs).
TEST_F(SampleDataShellTest, PageFlippingMakesNoRenderWindow)
{
    start();
    video_uses_page_flipping = 1;
    ASSERT_EQ(setup_player_cars_without_dashboard(), 0);
    EXPECT_EQ(render_window_sprite, nullptr);
    EXPECT_EQ(live_chunk_names().back(), "game2");
    free_player_cars();
}

TEST_F(SampleDataShellTest, LoadingTheLoadedSkyChangesNothing)
{
    start();
    load_skybox(2);
    const uint8_t* bank = skybox_res_ofs;
    skybox[SKYBOX_SKY_COLOUR] = 123;
    load_skybox(2);
    EXPECT_EQ(skybox_res_ofs, bank);
    EXPECT_EQ(skybox[SKYBOX_SKY_COLOUR], 123);
    // Bit 3 keeps the bank but refreshes the colours.
    load_skybox(2 | SKYBOX_REFRESH_ONLY);
    EXPECT_EQ(skybox_res_ofs, bank);
    EXPECT_NE(skybox[SKYBOX_SKY_COLOUR], 123);
    // Another scenery replaces the bank.
    load_skybox(4);
    EXPECT_EQ(loaded_skybox_index, 4);
    EXPECT_TRUE(contains(live_chunk_names(), "country"));
    EXPECT_FALSE(contains(live_chunk_names(), "alpine"));
    unload_skybox();
    EXPECT_FALSE(contains(live_chunk_names(), "country"));
}

// A replay header's car id that is not a plain name fails the set-up before
// any file name is built from it.
TEST_F(SampleDataShellTest, CarIdsThatAreNoFileNamesFailTheSetUp)
{
    start();
    std::memcpy(gameconfig.player_car_id, "../x", 4);
    EXPECT_EQ(setup_player_cars(), 1);
    free_player_cars();
}

TEST_F(SampleDataShellTest, DamagedDataEndsWithTheLoadersMessage)
{
    start();
    const int8_t scenery = static_cast<int8_t>(track_element_map[TRACK_SCENERY_BYTE]);
    const std::string sky = skybox_resource_names[scenery];
    for (const auto& entry : fs::directory_iterator(dir()))
        if (entry.path().stem() == sky) fs::remove(entry.path());
    // The message names the last file kind the loader tried.
    EXPECT_EXIT(setup_player_cars(), ::testing::ExitedWithCode(1), sky + "\\.[A-Za-z]+ FILE ERROR");
    // A scenery without a sky bank.
    EXPECT_EXIT(load_skybox(6), ::testing::ExitedWithCode(1), "Track scenery 6 has no sky");
}

TEST_F(SampleDataShellTest, DataVersionMismatchStopsTheStart)
{
    fs::remove(fs::path(dir()) / "misc.res");
    EXPECT_EXIT(start(), ::testing::ExitedWithCode(1), "Incompatible game data\\. Use Quentrabox Vrombo 1\\.1");
}

} // namespace
