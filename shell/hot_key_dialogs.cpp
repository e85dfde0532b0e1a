// SPDX-License-Identifier: GPL-2.0-or-later
// The hot keys' dialogs and their binding (see the header).
#include "shell/hot_key_dialogs.h"

#include <cstring>

#include "audio/sound_driver.h"
#include "platform/dos_runtime.h"
#include "platform/input.h"
#include "platform/key_codes.h"
#include "platform/timer_interrupt.h"
#include "render/dialog_background.h"
#include "render/drawing_target.h"
#include "render/frame_camera.h"
#include "render/frame_present.h"
#include "render/race_assets.h"
#include "render/raster_2d.h"
#include "runtime/legacy_int.h"
#include "runtime/resource_file.h"
#include "shell/dialog.h"
#include "shell/race_state.h"
#include "shell/startup.h"

const hot_key_binding startup_hot_keys[HOT_KEY_BINDINGS] = {
    {KEY_CTRL_G, hot_key_graphics_settings},
    {KEY_CTRL_J, hot_key_joystick_calibration},
    {KEY_CTRL_K, hot_key_keyboard_driving},
    {KEY_ALT_M, hot_key_music},
    {KEY_CTRL_P, hot_key_pause},
    {'p', hot_key_pause},
    {KEY_CTRL_Q, hot_key_exit_question},
    {KEY_CTRL_S, hot_key_sound_effects},
    {KEY_CTRL_X, hot_key_exit_question},
};

namespace {

// A dialog of a hot key can open in the middle of a race: the timer
// callbacks (the race clock, the recording) stand still and the input mode
// is put back afterwards.
void hold_race_begin()
{
    input_push_status();
    dos_timer_set_callbacks_suspended(1);
}

void hold_race_end()
{
    dos_timer_set_callbacks_suspended(0);
    input_pop_status();
}

void flash(const char* id)
{
    show_dialog(DIALOG_PAUSE, 1, dialog_text(id), DIALOG_CENTRED, DIALOG_CENTRED, dialog_border_color, nullptr, 0, 0);
}

void message(const char* id) { show_message(dialog_text(id)); }

// --- the graphics menu -------------------------------------------------------

// The text of id copied into out, never past capacity nor past the end of its
// resource entry; false when there is no such text.
bool copy_text_bounded(const char* id, char* out, size_t capacity)
{
    const char* text = dialog_text(id);
    if (text == nullptr || capacity == 0) return false;
    size_t limit = capacity - 1;
    if (mainresptr != nullptr) {
        const uint32_t entry = resource_entry_length(mainresptr, reinterpret_cast<const uint8_t*>(text));
        if (entry != 0 && entry < limit) limit = entry;
    }
    size_t n = 0;
    while (n < limit && text[n] != '\0') {
        out[n] = text[n];
        ++n;
    }
    out[n] = '\0';
    return true;
}

bool graphics_choice_active(int16_t choice)
{
    if (choice <= GRAPHICS_MENU_DETAIL_LAST) return detail_level == choice;
    if (choice == GRAPHICS_MENU_WHOLE_SCREEN) return slow_video_mgmt == 0;
    if (choice == GRAPHICS_MENU_CHANGED_AREAS) return slow_video_mgmt == 1;
    if (choice == GRAPHICS_MENU_SLOW_RATE) return configured_frame_rate == SLOW_TICKS_PER_SECOND;
    if (choice == GRAPHICS_MENU_FAST_RATE) return configured_frame_rate == FAST_TICKS_PER_SECOND;
    return false;
}

// A "*" right after the "[" of each active choice among the first nine.
void mark_graphics_choices(char* text)
{
    int16_t choice = 0;
    for (char* p = text; *p != '\0' && choice < GRAPHICS_MENU_MARKED_CHOICES; ++p) {
        if (*p != DIALOG_CHOICE) continue;
        // Mend: the DOS program wrote the mark whatever followed the "["; a
        // "[" that ends the (bounded) text gets none, so the end stays.
        if (graphics_choice_active(choice) && p[1] != '\0') p[1] = '*';
        ++choice;
    }
}

// --- the joystick calibration ------------------------------------------------

struct grid_point {
    int16_t x, y;
};

// Box column and row of each direction: centre in the middle, up in the top
// middle, then clockwise.
constexpr uint8_t direction_column[JOYSTICK_DIRECTIONS] = {1, 1, 2, 2, 2, 1, 0, 0, 0};
constexpr uint8_t direction_row[JOYSTICK_DIRECTIONS] = {1, 0, 0, 1, 2, 2, 2, 1, 0};

struct calibration_grid {
    int16_t column_x[3];
    int16_t row_y[3];
    int16_t box_width, box_height;
};

calibration_grid grid_of(const grid_point* m)
{
    calibration_grid g{};
    g.column_x[0] = m[0].x;
    g.column_x[1] = m[1].x;
    g.column_x[2] = m[2].x;
    g.row_y[0] = m[1].y;
    g.row_y[1] = m[4].y;
    g.row_y[2] = m[5].y;
    g.box_width = as_i16(m[1].x - 8 - m[0].x);
    g.box_height = as_i16(m[4].y - 8 - m[0].y);
    return g;
}

void draw_grid_lines(const grid_point* m)
{
    const uint8_t colour = as_u8(dialog_border_color);
    const int16_t down = as_i16(m[6].y - 8 - m[1].y);
    const int16_t across = as_i16(m[3].x - m[0].x);
    sprite_fill_rect_clipped(as_i16(m[1].x - 4), m[1].y, 1, down, colour);
    sprite_fill_rect_clipped(as_i16(m[2].x - 4), m[2].y, 1, down, colour);
    sprite_fill_rect_clipped(m[0].x, as_i16(m[4].y - 4), across, 1, colour);
    sprite_fill_rect_clipped(m[0].x, as_i16(m[5].y - 4), across, 1, colour);
}

void show_direction(const calibration_grid& g, uint8_t direction)
{
    mouse_draw_opaque_check();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            sprite_fill_rect_clipped(g.column_x[column], g.row_y[row], g.box_width, g.box_height,
                                     as_u8(dialog_background_color));
    sprite_fill_rect_clipped(g.column_x[direction_column[direction]], g.row_y[direction_row[direction]], g.box_width,
                             g.box_height, as_u8(dialog_fnt_colour));
}

} // namespace

void select_keyboard_driving()
{
    hold_race_begin();
    audio_suspend();
    flash("key");
    dos_joystick_set_enabled(0);
    mouse_driving_enabled = 0;
    audio_resume();
    hold_race_end();
}

void select_mouse_driving()
{
    audio_suspend();
    mouse_driving_enabled = 1;
    flash("mou");
    audio_resume();
}

void toggle_music_with_dialog()
{
    hold_race_begin();
    audio_toggle_music();
    flash(audio_music_enabled != 0 ? "mon" : "mof");
    hold_race_end();
}

void toggle_effects_with_dialog()
{
    hold_race_begin();
    audio_toggle_effects();
    flash(audio_effects_enabled != 0 ? "son" : "sof");
    hold_race_end();
}

void show_pause_dialog()
{
    hold_race_begin();
    audio_suspend();
    message("pau");
    audio_resume();
    hold_race_end();
}

void show_exit_to_dos_dialog()
{
    hold_race_begin();
    audio_suspend();
    const int16_t choice = show_dialog(DIALOG_MENU, 1, dialog_text("dos"), DIALOG_CENTRED, DIALOG_CENTRED,
                                       dialog_border_color, nullptr, 0, 0);
    if (choice == 1) call_exitlist2();
    audio_resume();
    hold_race_end();
}

int16_t show_insufficient_memory_dialog()
{
    return show_message(dialog_text("mer"));
}

void show_graphic_levels_menu()
{
    hold_race_begin();
    audio_suspend();
    const uint16_t rate_before = configured_frame_rate;
    int16_t choice = 0;
    for (;;) {
        char text[GRAPHICS_MENU_TEXT_CHARS];
        if (!copy_text_bounded("mrl", text, sizeof text)) break;
        mark_graphics_choices(text);
        choice = show_dialog(DIALOG_MENU, 1, text, DIALOG_CENTRED, DIALOG_CENTRED, performGraphColor, nullptr, 0, choice);
        if (choice < 0 || choice >= GRAPHICS_MENU_MARKED_CHOICES) break;
        if (choice <= GRAPHICS_MENU_DETAIL_LAST) detail_level = static_cast<uint8_t>(choice);
        else if (choice == GRAPHICS_MENU_WHOLE_SCREEN) slow_video_mgmt = 0;
        else if (choice == GRAPHICS_MENU_CHANGED_AREAS) slow_video_mgmt = 1;
        else if (choice == GRAPHICS_MENU_SLOW_RATE) configured_frame_rate = SLOW_TICKS_PER_SECOND;
        else configured_frame_rate = FAST_TICKS_PER_SECOND;
    }
    if (configured_frame_rate != rate_before) message("mrs");
    audio_resume();
    hold_race_end();
}

void calibrate_joystick_driving()
{
    hold_race_begin();
    audio_suspend();
    int16_t values[2 * JOYSTICK_GRID_MARKERS];
    const int16_t markers = show_dialog(DIALOG_FIELDS, 1, dialog_text("joy"), DIALOG_CENTRED, DIALOG_CENTRED,
                                        dialog_border_color, values, 2 * JOYSTICK_GRID_MARKERS, 0);
    if (markers < JOYSTICK_GRID_MARKERS) {
        // Mend: the DOS program laid the grid out from whatever markers the
        // text held and read unset positions for the missing ones; without
        // all seven the joystick is switched off, and the box that was shown
        // (with its saved background) is taken away again.
        if (markers >= 0) sprite_pop_background();
        dos_joystick_set_enabled(0);
    } else {
        grid_point m[JOYSTICK_GRID_MARKERS];
        for (int i = 0; i < JOYSTICK_GRID_MARKERS; ++i) m[i] = {values[2 * i], values[2 * i + 1]};
        dos_joystick_set_enabled(1);
        const calibration_grid g = grid_of(m);
        mouse_draw_opaque_check();
        sprite_select_screen();
        draw_grid_lines(m);
        joystick_reset_calibration();
        bool seen[JOYSTICK_DIRECTIONS] = {};
        int shown = -1;
        for (;;) {
            if (kb_read_char() != 0) break;
            const uint8_t flags = dos_get_joy_flags();
            if ((flags & (INPUT_BUTTON0 | INPUT_BUTTON1)) != 0) break;
            const uint8_t direction = input_direction_from_flags(flags);
            if (direction != shown) {
                show_direction(g, direction);
                seen[direction] = true;
                shown = direction;
            }
            // The timer stands still here: the look waits for input (a key,
            // the stick) or the next real-time tick, so the wait for the
            // stick does not keep a core busy.
            timer_poll_counter();
        }
        bool all_seen = true;
        for (bool s : seen) all_seen = all_seen && s;
        sprite_pop_background();
        if (!all_seen) {
            dos_joystick_set_enabled(0);
            message("jox");
        }
    }
    kb_check();
    mouse_driving_enabled = 0;
    audio_resume();
    hold_race_end();
}

void hot_key_graphics_settings(uint16_t, int16_t) { show_graphic_levels_menu(); }
void hot_key_joystick_calibration(uint16_t, int16_t) { calibrate_joystick_driving(); }
void hot_key_keyboard_driving(uint16_t, int16_t) { select_keyboard_driving(); }
void hot_key_music(uint16_t, int16_t) { toggle_music_with_dialog(); }
void hot_key_pause(uint16_t, int16_t) { show_pause_dialog(); }
void hot_key_exit_question(uint16_t, int16_t) { show_exit_to_dos_dialog(); }
void hot_key_sound_effects(uint16_t, int16_t) { toggle_effects_with_dialog(); }

void startup_register_hot_keys()
{
    for (const hot_key_binding& b : startup_hot_keys) kb_reg_callback(b.key_code, b.routine);
}
