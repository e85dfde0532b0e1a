// SPDX-License-Identifier: GPL-2.0-or-later
// The title sequence (see the header).
#include "shell/title_sequence.h"

#include "audio/audio_resources.h"
#include "audio/sound_driver.h"
#include "render/bitmap_font.h"
#include "render/drawing_target.h"
#include "render/race_assets.h"
#include "render/raster_2d.h"
#include "render/shape_blit.h"
#include "render/text_format.h"
#include "render/window_pool.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "shell/credits_page.h"
#include "shell/dialog.h"
#include "shell/intro_scene_loop.h"
#include "shell/licence_notice.h"
#include "shell/menu_input.h"
#include "shell/text_entry.h"

// Holds the shape bank loaded for the current picture; free_window_and_bank releases it and sets
// it back to null.
uint8_t* ui_temp_resource;

namespace {

constexpr const char* TITLE_SONG_FILE = "skidtitl";
constexpr const char* TITLE_VOICE_FILE = "skidms";
constexpr const char* TITLE_SONG_NAME = "TITL";
constexpr const char* TITLE_BANK = "sdtitl";
constexpr const char* CREDITS_BANK = "sdcred";
// Any mode other than BLIT_TO_VIDEO_PLAIN gives the dissolve.
constexpr int16_t DISSOLVE = 0;

void make_window()
{
    render_window_sprite = sprite_make_wnd(SCREEN_WIDTH, SCREEN_HEIGHT);
}

void free_window_and_bank()
{
    sprite_free_wnd(render_window_sprite);
    render_window_sprite = nullptr;
    // Both pointers go back to null, so the bank is freed at most once per load.
    if (ui_temp_resource != nullptr) mmgr_free(ui_temp_resource);
    ui_temp_resource = nullptr;
}

// The synthesizer library's notice lines in "fontn"; the font in use and its colours come back.
void draw_notice()
{
    // Without "fontn" loaded, no notice is drawn.
    if (fontnptr == nullptr) return;
    uint8_t* const font = active_font_definition;
    const uint16_t foreground = font != nullptr ? font_word(font, FONT_FOREGROUND) : 0;
    const uint16_t background = font != nullptr ? font_word(font, FONT_BACKGROUND) : 0;
    font_set_fontdef2(fontnptr);
    for (int16_t i = 0; i < synth_title_notice_line_count; ++i)
        intro_draw_text(synth_title_notice_line(i), TITLE_NOTICE_X,
                        static_cast<int16_t>(TITLE_NOTICE_FIRST_Y + TITLE_NOTICE_LINE_STEP * i), TITLE_NOTICE_COLOUR,
                        TITLE_NOTICE_SHADOW);
    // When no font was active before, nothing is put back.
    if (font == nullptr) return;
    font_set_fontdef2(font);
    font_set_colors(static_cast<uint8_t>(foreground), static_cast<uint8_t>(background));
}

} // namespace

// Returns the key that cut the title pictures short, a non-zero result of the intro scene, or the
// credits' result. The audio is unloaded on each of these paths.
int16_t run_intro_looped()
{
    uint8_t* song = file_prepare_audiores(TITLE_SONG_FILE, TITLE_VOICE_FILE, TITLE_SONG_NAME);
    ui_temp_resource = file_load_resource(RESOURCE_TYPE_SHAPE2D, TITLE_BANK);
    make_window();
    sprite_select_screen();
    mouse_draw_opaque_check();
    sprite_clear_target(0);
    mouse_draw_transparent_check();
    sprite_select_render_window();
    sprite_clear_target(0);

    // The producer picture, the song starting when it is in.
    const uint8_t* producer = locate_shape_fatal(ui_temp_resource, "prod");
    // waitflag follows the producer picture's y position.
    waitflag = shape2d_get_pos_y(producer) != 0 ? TITLE_WAIT_Y_HIGH : TITLE_WAIT_Y_LOW;
    sprite_putimage(producer);
    uint16_t key = sprite_blit_to_video(render_window_sprite, DISSOLVE);
    load_audio_finalize(song);

    // The title picture with the notice.
    if (key == 0) key = input_repeat_check(TITLE_PICTURE_TICKS);
    if (key == 0) {
        sprite_select_render_window();
        sprite_clear_target(0);
        waitflag = TITLE_WAIT_Y_LOW;
        sprite_putimage(locate_shape_fatal(ui_temp_resource, "titl"));
        draw_notice();
        key = sprite_blit_to_video(render_window_sprite, DISSOLVE);
    }
    if (key == 0) key = input_repeat_check(TITLE_PICTURE_TICKS);
    // The window and bank are freed before either the early return or the intro scene.
    free_window_and_bank();
    if (key != 0) {
        audio_unload();
        return static_cast<int16_t>(key);
    }

    const int16_t scene = setup_intro();
    // A non-zero scene result returns before the credits are loaded.
    if (scene != 0) {
        audio_unload();
        return scene;
    }

    // The credits page.
    ui_temp_resource = file_load_resource(RESOURCE_TYPE_SHAPE2D, CREDITS_BANK);
    make_window();
    sprite_select_render_window();
    sprite_clear_target(0);
    // A cleared window is dissolved onto the screen, and its key result is not kept.
    sprite_blit_to_video(render_window_sprite, DISSOLVE);
    // Its result becomes the sequence's result once the window, bank and audio are released.
    const int16_t result = load_intro_resources(ui_temp_resource);
    free_window_and_bank();
    audio_unload();
    return result;
}

void title_sequence_reset() { ui_temp_resource = nullptr; }
