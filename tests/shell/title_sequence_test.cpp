// SPDX-License-Identifier: GPL-2.0-or-later
// The title sequence on the sample data with scripted input on the virtual
// clock: its length without input, the key that cuts each part short and
// what it returns, the intro scene alone at both simulation rates (its
// length, F11, a key), and the credits page's arrow, flash and final picture.
#include "shell/title_sequence.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "hires/hires_surface.h"
#include "kit/build_info.h"
#include "kit/pump_actions.h"
#include "kit/shell_input_kit.h"
#include "platform/platform_hooks.h"
#include "render/bitmap_font.h"
#include "render/frame_scene.h"
#include "render/intro_scene.h"
#include "render/race_assets.h"
#include "render/race_overlays.h"
#include "render/shape3d_camera.h"
#include "render/shape3d_transform_hires.h"
#include "render/window_pool.h"
#include "runtime/file_load.h"
#include "runtime/random.h"
#include "shell/credits_page.h"
#include "shell/ingame_keys.h"
#include "shell/intro_scene_loop.h"
#include "shell/licence_notice.h"
#include "shell/menu_input.h"
#include "shell/shell_install.h"
#include "simulation/game_state.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t START = SHELL_KIT_START_MS;
constexpr uint8_t FLASH_FIRST_COLOUR = 240;  // the flash's halo, and nothing else on the page
constexpr int16_t ARROW_BAND_TOP = 150;

// Called on every pump, after the script.
std::function<void()> watcher;
void (*saved_script_step)() = nullptr;
void watched_step()
{
    saved_script_step();
    if (watcher) watcher();
}

class TitleSequence : public ShellInputTest {
protected:
    void SetUp() override
    {
        ShellInputTest::SetUp();
        for (const char* name : {"sdtitl.pvs", "sdcred.xvs", "cred.res", "title.3sh", "carCOUN.res", "fontn.fnt",
                                 "fontdef.fnt", "skidtitl.Pkm", "adskidms.vce"})
            fs::copy_file(fs::path(kit_sample_data_dir()) / name, fs::path(dir()) / name);
        shell_install_hooks();
        init_polyinfo();
        init_row_tables();
        init_trackdata();
        fontdefptr = font_load_resource("fontdef.fnt");
        fontnptr = font_load_resource("fontn.fnt");
        font_set_fontdef2(fontdefptr);
        static const uint8_t seed[6] = {'t', 'o', 'b', 'a', 'l', '\0'};
        init_tobalrandom(seed);
        init_game_state_with_frame_rate(20);
        watcher = nullptr;
        saved_script_step = platform_hooks.input_script_step;
        platform_hooks.input_script_step = watched_step;
        windows_before = wnd_count;
    }
    void TearDown() override
    {
        watcher = nullptr;
        ShellInputTest::TearDown();
    }
    static uint64_t now() { return clock_milliseconds(); }
    static int count_screen(int16_t top, int16_t bottom, bool (*match)(uint8_t))
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 320; ++x)
                if (match(screen_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y)))) ++n;
        return n;
    }
    // Nothing of the sequence is left behind.
    void expect_all_given_back() const
    {
        EXPECT_EQ(wnd_count, windows_before);
        EXPECT_EQ(render_window_sprite, nullptr);
        EXPECT_EQ(ui_temp_resource, nullptr);
        EXPECT_EQ(logoshape.vertices, nullptr);
        EXPECT_EQ(is_audioloaded, 0);
    }
    uint16_t windows_before = 0;
};

// The notice lines fit the dark panel of the sample data's title picture
// (x 3 to 207) in "fontn".
TEST_F(TitleSequence, TheNoticeLinesFitUnderTheTitle)
{
    font_set_fontdef2(fontnptr);
    for (int16_t i = 0; i < synth_title_notice_line_count; ++i) {
        const char* line = synth_title_notice_line(i);
        EXPECT_LE(TITLE_NOTICE_X + font_text_width(line), 207) << line;
    }
}

TEST_F(TitleSequence, WithoutInputEveryPartPlaysAndTheMenuFollows)
{
    EXPECT_EQ(run_intro_looped(), 0);
    const uint64_t took = now() - START;
    // About 4 s of producer, 4 s of title, 23 s of intro scene, the arrow,
    // its flash and 5 s of credits.
    EXPECT_GT(took, 37000u);
    EXPECT_LT(took, 41000u);
    expect_all_given_back();
}

// The key that cuts a part short, what the sequence returns and how soon.
TEST_F(TitleSequence, AKeyCutsEachPartShort)
{
    const struct {
        const char* when;
        uint64_t at;
        SDL_Scancode key;
        int16_t result;
        uint64_t by;  // the sequence has ended by then
    } cases[] = {
        {"producer picture", 300, SDL_SCANCODE_ESCAPE, 27, 1000},
        {"producer picture", 2000, SDL_SCANCODE_SPACE, 32, 2600},
        {"title picture", 6000, SDL_SCANCODE_A, 'a', 6600},
        {"title picture", 7000, SDL_SCANCODE_ESCAPE, 27, 7600},
        // The intro scene answers any key with 1, Esc too: no exit question.
        {"intro scene", 12000, SDL_SCANCODE_ESCAPE, 1, 12600},
        {"credits' final picture", 36000, SDL_SCANCODE_SPACE, 1, 36600},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        scripted_key_tap(START + c.at, c.key);
        EXPECT_EQ(run_intro_looped(), c.result) << c.when;
        EXPECT_LT(now(), START + c.by) << c.when;
        expect_all_given_back();
    }
}

// F11 in the intro scene shows the frame-rate lines and the scene goes on.
TEST_F(TitleSequence, F11InTheIntroSceneTogglesTheFrameRateWithoutEndingIt)
{
    scripted_key_tap(START + 12000, SDL_SCANCODE_F11);
    EXPECT_EQ(run_intro_looped(), 0);
    EXPECT_EQ(fps_display_enabled, 1);
    EXPECT_GT(now() - START, 37000u);
}

TEST_F(TitleSequence, TheIntroSceneRuns23SecondsAtEitherRate)
{
    for (const uint16_t fps : {uint16_t{20}, uint16_t{10}}) {
        TearDown();
        SetUp();
        init_game_state_with_frame_rate(fps);
        // The screen is looked at every 100 ms: the pictures change.
        uint64_t last = 0;
        uint32_t changes = 0;
        uint32_t previous = 0;
        watcher = [&] {
            if (now() < last + 100) return;
            last = now();
            uint32_t h = 2166136261u;
            for (int i = 0; i < 64000; i += 7) h = (h ^ screen_pixel(static_cast<int16_t>(i % 320), static_cast<int16_t>(i / 320))) * 16777619u;
            if (h != previous) ++changes;
            previous = h;
        };
        EXPECT_EQ(setup_intro(), 0) << fps;
        const uint64_t took = now() - START;
        EXPECT_GE(took, 23000u) << fps;
        EXPECT_LT(took, 23300u) << fps;
        EXPECT_GT(changes, 200u) << fps << " ticks a second: the picture moves";
        EXPECT_EQ(framespersec, fps);
        EXPECT_EQ(render_window_sprite, nullptr);
        EXPECT_EQ(wnd_count, windows_before);
    }
}

// In the high-resolution mode the intro scene draws at most 60 pictures a
// second of presentation time, about three for each of its 20 ticks a
// second, and the pictures between two ticks move the scene on (the camera
// and the car go on along their last step); its input is looked at every
// 10 ms.
TEST_F(TitleSequence, InTheHighResolutionModeTheIntroSceneMovesOnBetweenTicks)
{
    handle_ingame_kb_shortcuts(KEY_SHIFT_F12);
    ASSERT_EQ(keenscan_enabled, 1);
    struct shot {
        uint64_t ns;
        int32_t car_x, car_z;       // the tick's car
        shape3d_hires_vertex last;  // the last object's place in camera space
    };
    static std::vector<shot> shots;
    static void (*draw_shadows)();
    shots.clear();
    draw_shadows = render_hooks.shape3d_hires_draw_shadows;
    render_hooks.shape3d_hires_draw_shadows = [] {
        shots.push_back({clock_nanoseconds(), state.opponent.pos_x, state.opponent.pos_z, shape3d_hires_state.origin});
        draw_shadows();
    };
    std::vector<uint64_t> looks;
    uint16_t elapsed = input_elapsed_frames;
    watcher = [&] {
        if (input_elapsed_frames != elapsed) looks.push_back(now());
        elapsed = input_elapsed_frames;
    };
    // Through the car's own view and into the fixed camera's.
    scripted_key_tap(START + 8000, SDL_SCANCODE_RETURN);
    EXPECT_EQ(setup_intro(), 1);
    handle_ingame_kb_shortcuts(KEY_F12);

    ASSERT_GT(shots.size(), 400u);
    for (size_t i = 0; i < shots.size(); ++i) {
        size_t within = 0;
        for (size_t j = i; j < shots.size() && shots[j].ns < shots[i].ns + 1000000000u; ++j) ++within;
        ASSERT_LE(within, 60u) << "from picture " << i;
    }
    EXPECT_GE(static_cast<double>(shots.size() - 1), 59 * static_cast<double>(shots.back().ns - shots.front().ns) / 1e9);
    // The pictures after the first of a tick show the scene moved on.
    int later = 0, moved = 0;
    for (size_t i = 1; i < shots.size(); ++i) {
        if (shots[i].car_x != shots[i - 1].car_x || shots[i].car_z != shots[i - 1].car_z) continue;
        ++later;
        const shape3d_hires_vertex& a = shots[i].last;
        const shape3d_hires_vertex& b = shots[i - 1].last;
        moved += a.x != b.x || a.y != b.y || a.z != b.z ? 1 : 0;
    }
    EXPECT_GT(later, 250);
    EXPECT_GT(moved, later * 9 / 10);
    ASSERT_GT(looks.size(), 600u);
    EXPECT_NEAR(static_cast<double>(looks.back() - looks.front()) / static_cast<double>(looks.size() - 1), 10.0, 0.01);
}

// Between its pictures the intro scene waits for input or the next tick:
// the classic mode wakes once per tick (its pictures come with the ticks);
// the high-resolution mode also when its next 60 Hz picture or look at the
// input falls due. Not once per millisecond.
TEST_F(TitleSequence, TheIntroSceneWakesForTicksPicturesAndInputOnly)
{
    const struct {
        const char* mode;
        uint16_t key; // the mode's key, pressed before
        long least, most;
    } cases[] = {{"classic", 0, 99, 101}, {"high resolution", KEY_SHIFT_F12, 100, 160}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        if (c.key != 0) handle_ingame_kb_shortcuts(c.key);
        pump_watch::install();
        const uint64_t from = now() + 2000;
        const uint64_t to = from + 1000;
        scripted_key_tap(to + 100, SDL_SCANCODE_RETURN);
        EXPECT_EQ(setup_intro(), 1) << c.mode;
        if (c.key != 0) handle_ingame_kb_shortcuts(KEY_F12);
        EXPECT_GE(pump_watch::wakes_in(from, to), c.least) << c.mode;
        EXPECT_LE(pump_watch::wakes_in(from, to), c.most) << c.mode;
    }
}

TEST_F(TitleSequence, AKeyEndsTheIntroSceneWithOne)
{
    scripted_key_tap(START + 3000, SDL_SCANCODE_RETURN);
    EXPECT_EQ(setup_intro(), 1);
    EXPECT_LT(now(), START + 3100);
    EXPECT_EQ(logoshape.vertices, nullptr);
}

class CreditsPage : public TitleSequence {
protected:
    void SetUp() override
    {
        TitleSequence::SetUp();
        ui_temp_resource = file_load_resource(RESOURCE_TYPE_SHAPE2D, "sdcred");
        render_window_sprite = sprite_make_wnd(320, 200);
        watcher = [this] {
            if (now() < last_look + 20) return;
            last_look = now();
            const int flash = count_screen(ARROW_BAND_TOP, 200, [](uint8_t c) { return c >= FLASH_FIRST_COLOUR && c < 255; });
            if (flash > 0 && flash_seen == 0) flash_seen = now();
            // The final picture: "Thank you for playing" under the arrow.
            const int type = count_screen(178, 194, [](uint8_t c) { return c != 0; });
            if (type > 100 && final_seen == 0) final_seen = now();
        };
    }
    void TearDown() override
    {
        sprite_free_wnd(render_window_sprite);
        render_window_sprite = nullptr;
        TitleSequence::TearDown();
    }
    uint64_t last_look = 0, flash_seen = 0, final_seen = 0;
};

TEST_F(CreditsPage, TheArrowFliesInFlashesAndTheFinalPictureWaits)
{
    EXPECT_EQ(load_intro_resources(ui_temp_resource), 0);
    // The texts of "cred" in their colours: the title and an entry.
    EXPECT_GT(count_screen(0, 10, [](uint8_t c) { return c == credits_title_color; }), 20);
    EXPECT_GT(count_screen(44, 52, [](uint8_t c) { return c == credits_entry_color; }), 50);
    ASSERT_NE(flash_seen, 0u);
    ASSERT_NE(final_seen, 0u);
    // 230 pixels at 2 a tick, then 40 ticks of flash, then 5 s.
    EXPECT_GT(flash_seen - START, 1100u);
    EXPECT_LT(flash_seen - START, 1400u);
    EXPECT_GT(final_seen, flash_seen + 350);
    EXPECT_GT(now(), final_seen + 4900);
    EXPECT_LT(now(), final_seen + 5300);
}

TEST_F(CreditsPage, AKeyDuringTheArrowsFlightJumpsToTheFinalPicture)
{
    scripted_key_tap(START + 500, SDL_SCANCODE_SPACE);
    EXPECT_EQ(load_intro_resources(ui_temp_resource), 0);
    EXPECT_EQ(flash_seen, 0u) << "no flash";
    ASSERT_NE(final_seen, 0u);
    EXPECT_LT(final_seen, START + 700);
}

TEST_F(CreditsPage, AKeyOnTheFinalPictureReturnsOne)
{
    scripted_key_tap(START + 4000, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(load_intro_resources(ui_temp_resource), 1);
    EXPECT_LT(now(), START + 4100);
}

} // namespace
