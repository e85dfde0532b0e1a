// SPDX-License-Identifier: GPL-2.0-or-later
// The main menu (see the header): its picture, hot areas and keyboard order,
// the idle time-out, and the helpers every menu shares.
#include "shell/main_menu.h"

#include "audio/audio_resources.h"
#include "platform/input.h"
#include "platform/key_codes.h"
#include "platform/timer_interrupt.h"
#include "render/bitmap_font.h"
#include "render/line_draw.h"
#include "render/race_assets.h"
#include "render/race_overlays.h"
#include "render/raster_2d.h"
#include "render/shape2d_bank.h"
#include "render/shape_blit.h"
#include "render/text_format.h"
#include "render/window_pool.h"
#include "runtime/file_load.h"
#include "runtime/game_timing.h"
#include "runtime/legacy_int.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "shell/dialog.h"
#include "shell/ingame_keys.h"
#include "shell/menu_art.h"
#include "shell/text_entry.h"

const menu_button_rect menu_buttons[MAIN_MENU_BUTTONS] = {
    {105, 208, 119, 197}, {66, 107, 77, 120}, {5, 67, 114, 170}, {190, 253, 76, 122}, {255, 312, 116, 166}};
const int16_t next_selection[MAIN_MENU_BUTTONS] = {3, 0, 1, 4, 2};
const int16_t previous_selection[MAIN_MENU_BUTTONS] = {1, 2, 4, 0, 3};
uint16_t menu_animation_counter;
int16_t menu_highlight_color;
int16_t menu_idle_counter;

namespace {

constexpr int16_t MAIN_MENU_BACKGROUND = 0; // the main menu's index among the menu backgrounds
constexpr int16_t NOTHING_DRAWN = -1;

// The menu song, its voices and its name in the song file.
constexpr const char* MENU_SONG_FILE = "skidslct";
constexpr const char* MENU_VOICE_FILE = "skidms";
constexpr const char* MENU_SONG_NAME = "SLCT";

} // namespace

int16_t run_menu()
{
    uint8_t* song = nullptr;
    if (is_audioloaded == 0) song = file_prepare_audiores(MENU_SONG_FILE, MENU_VOICE_FILE, MENU_SONG_NAME);
    show_waiting();
    waitflag = MAIN_MENU_WAIT_Y;
    sprite* window = sprite_make_wnd(SCREEN_WIDTH, SCREEN_HEIGHT);
    sprite_select_target(window);
    uint8_t* bank = file_load_shape2d_fatal("sdmsel");
    sprite_putimage(locate_shape_fatal(bank, "scrn"));
    mmgr_free(bank);

    int16_t selection = 0;
    int16_t drawn = NOTHING_DRAWN;
    int16_t blit_mode = 0; // the dissolve the first time
    int16_t result = 0;
    for (;;) {
        if (selection != drawn || frame_status_expire_idle() != 0) {
            menu_background_draw(window, sprite_window_image(window), MAIN_MENU_BACKGROUND);
            // The cursor is off while the picture and the status text go
            // under it (the dissolve shows it at its end), so the background
            // it keeps is never an old one.
            mouse_draw_opaque_check();
            sprite_blit_to_video(window, blit_mode);
            mouse_draw_opaque_check();
            if (frame_status_overlay_active() != 0) frame_status_draw_text();
            mouse_draw_transparent_check();
            blit_mode = BLIT_TO_VIDEO_PLAIN;
            menu_reset_animation_timers();
            if (song != nullptr) {
                load_audio_finalize(song);
                song = nullptr;
            }
            drawn = selection;
        }
        const uint16_t elapsed =
            menu_animate_button_highlight(selection, menu_buttons, menu_highlight_second_color, menu_highlight_first_color);
        const uint16_t key = input_checking(elapsed);
        const int16_t hit = mouse_multi_hittest(MAIN_MENU_BUTTONS, menu_buttons);
        menu_update_idle_counter(as_i16(elapsed), MAIN_MENU_IDLE_TICKS);
        if (idle_expired != 0) {
            result = 0;
            break;
        }
        if (hit >= 0) selection = hit;
        if (key == KEY_ENTER || key == KEY_SPACE || key == KEY_ESC) {
            // The race, the track menu and the title take the keyboard
            // without check_input: the key is held off here.
            kb_consume_last_key();
            result = key == KEY_ESC ? -1 : selection;
            break;
        }
        if (key == KEY_LEFT) selection = previous_selection[selection];
        if (key == KEY_RIGHT) selection = next_selection[selection];
        if (key == KEY_F12 || key == KEY_SHIFT_F12) {
            handle_ingame_kb_shortcuts(key);
            drawn = NOTHING_DRAWN;
        }
    }
    menu_background_unload();
    sprite_free_wnd(window);
    return result;
}

uint16_t menu_animate_button_highlight(int16_t index, const menu_button_rect* rects, int16_t second_colour,
                                       int16_t first_colour)
{
    // A pass with nothing due waits for the next tick or input. After a reset
    // the outline is due at once: the read does not wait, so the picture is
    // never presented without it.
    const uint32_t ticks = menu_highlight_color == 0 ? timer_get_delta_alt() : timer_poll_delta();
    const uint16_t elapsed = as_u16(static_cast<int32_t>(ticks));
    menu_animation_counter = as_u16(menu_animation_counter + elapsed);
    while (menu_animation_counter > MENU_ANIMATION_CYCLE)
        menu_animation_counter = static_cast<uint16_t>(menu_animation_counter - MENU_ANIMATION_CYCLE);
    const int16_t colour = menu_animation_counter < MENU_ANIMATION_SECOND_PHASE ? first_colour : second_colour;
    if (colour != menu_highlight_color) {
        menu_highlight_color = colour;
        const menu_button_rect& r = rects[index];
        mouse_draw_opaque_check();
        sprite_draw_rect_outline(r.x1, r.y1, r.x2, r.y2, as_u8(colour));
        mouse_draw_transparent_check();
    }
    return elapsed;
}

void menu_update_idle_counter(int16_t elapsed, int16_t limit)
{
    menu_idle_counter = as_i16(menu_idle_counter + elapsed);
    if (menu_idle_counter > limit) {
        menu_idle_counter = 0;
        idle_expired = as_u8(idle_expired + 1);
    }
}

void menu_reset_animation_timers()
{
    menu_animation_counter = 0;
    menu_highlight_color = 0;
    menu_idle_counter = 0;
}

void draw_button(const char* label, int16_t x, int16_t y, int16_t width, int16_t height, uint8_t top_colour,
                 uint8_t bottom_colour, uint8_t fill_colour, uint8_t text_colour)
{
    sprite_fill_rect(x, y, width, height, fill_colour);
    draw_beveled_border(x, y, width, height, top_colour, top_colour, bottom_colour, bottom_colour);
    if (label == nullptr) return;
    int16_t lines = 1;
    for (const char* p = label; *p != '\0'; ++p)
        if (*p == DIALOG_LINE_BREAK) lines = as_i16(lines + 1);
    const int16_t block = as_i16(lines * BUTTON_LINE_HEIGHT);
    int16_t line_y = as_i16(y + legacy_s16_div_or_zero(as_i16(height - block), 2) + 1);
    if (active_font_definition != nullptr) font_set_word(active_font_definition, FONT_FOREGROUND, text_colour);
    const char* p = label;
    for (;;) {
        // A line longer than the buffer (no label comes near) is cut.
        char line[BUTTON_LINE_CHARS];
        int n = 0;
        for (; *p != '\0' && *p != DIALOG_LINE_BREAK; ++p)
            if (n + 1 < BUTTON_LINE_CHARS) line[n++] = *p;
        line[n] = '\0';
        const int16_t line_x = as_i16(x + legacy_s16_div_or_zero(as_i16(width - font_text_width(line)), 2));
        font_draw_text(line, line_x, line_y);
        line_y = as_i16(line_y + BUTTON_LINE_HEIGHT);
        if (*p == '\0') break;
        ++p;
    }
}

void draw_text_lines(const char* text, int16_t x, int16_t y)
{
    if (text == nullptr) return;
    char line[BUTTON_LINE_CHARS];
    int n = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != DIALOG_LINE_BREAK) {
            // A line longer than the buffer (no text comes near) is cut.
            if (n + 1 < BUTTON_LINE_CHARS) line[n++] = *p;
            continue;
        }
        line[n] = '\0';
        if (n != 0) font_draw_text(line, x, y);
        y = as_i16(y + font_glyph_height);
        n = 0;
    }
}

void main_menu_reset()
{
    menu_animation_counter = 0;
    menu_highlight_color = 0;
    menu_idle_counter = 0;
}
