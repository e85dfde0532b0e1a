// SPDX-License-Identifier: GPL-2.0-or-later
// Dialog boxes laid out from marked-up texts of the "main" resource file
// ("]" line break, "}" short break, "[" a choice, "@" a field), their choice
// menus, the waiting box, the request for missing data files and the
// disk-error dialog.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/file_load.h"
#include "shell/menu_input.h"

constexpr int DIALOG_MAX_CHOICES = 20;
constexpr int DIALOG_LINE_CHARS = 128;
constexpr char DIALOG_LINE_BREAK = ']';
// The widest line of a box that fits the 320-pixel screen (the box is the
// widest line and 24 pixels, rounded down to a multiple of 8).
constexpr int16_t DIALOG_LINE_WIDTH_MAX = 296;
constexpr char DIALOG_SHORT_BREAK = '}';
constexpr char DIALOG_CHOICE = '[';
constexpr char DIALOG_FIELD = '@';
constexpr int16_t DIALOG_CENTRED = -1;
// Room for a race dialog text copied out of the race's resources.
constexpr int DIALOG_RACE_TEXT_CHARS = 256;

// Dialog types of show_dialog.
constexpr int16_t DIALOG_SHOW = 0;     // draw and return 0
constexpr int16_t DIALOG_MESSAGE = 1;  // wait for a key: 0 Esc, else 1
constexpr int16_t DIALOG_MENU = 2;     // choice menu: index, -1 Esc
constexpr int16_t DIALOG_FIELDS = 3;   // draw and report field positions
constexpr int16_t DIALOG_PAUSE = 4;    // wait 8 slow ticks

struct dialog_layout {
    char text[DIALOG_LINE_CHARS];
    const char* choice_text[DIALOG_MAX_CHOICES];
    uint8_t choice_len[DIALOG_MAX_CHOICES];
    menu_button_rect choice_rect[DIALOG_MAX_CHOICES];
    const char* cursor;
    uint16_t line_height, width, height, x, y, text_index;
    uint8_t choice_count, value_count;
};

extern uint16_t dialog_border_color;
extern uint16_t dialog_background_color;
extern uint16_t performGraphColor;
extern uint16_t waitflag;

// The box of text at (x, y), -1 centring. values: type 2 the per-choice
// disabled flags (may be null), type 3 the (x, y) pairs of the field markers;
// value_capacity counts its entries (int16 words).
// Mend: the DOS program wrote as many marker positions as the text held into
// the caller's array; positions beyond value_capacity are dropped here (the
// count returned is still that of the text, so callers can check it).
int16_t show_dialog(int16_t type, int16_t save_background, const char* text, int16_t x, int16_t y,
                    uint16_t frame_colour, int16_t* values, int value_capacity, int16_t initial_choice);
// The message box of text, centred in the border colour over the saved
// screen: waits for a key, 0 Esc, else 1 (-1 when it cannot be shown).
int16_t show_message(const char* text);
// The steps of show_dialog, for callers that lay out a box themselves.
void dialog_measure(dialog_layout* layout, const char* text);
void dialog_draw_frame(dialog_layout* layout, int16_t x, int16_t y, uint16_t frame_colour);
int16_t dialog_draw_message(dialog_layout* layout, int16_t type, int16_t* values, int value_capacity);
void dialog_measure_choices(dialog_layout* layout);
int16_t dialog_run_menu(dialog_layout* layout, const int16_t* disabled_flags, int disabled_count, int16_t initial);

// The dialog text of id, from "main" when it is loaded and holds it, else the
// port's own wording of it (null for an unknown id).
const char* dialog_text(const char* id);
// The ids of the port's own wordings, 0 .. count - 1 (null past the end).
size_t dialog_own_text_count();
const char* dialog_own_text_id(size_t i);
// The port's own message when a replay chosen in a menu is refused (the
// reason goes to the log).
constexpr const char* DIALOG_REPLAY_REFUSED_TEXT = "This replay cannot be loaded.]";
// A dialog text of the race: from the race's "game" resources when they are
// loaded and hold it (copied into out, bounded by its entry and the
// capacity), else as dialog_text gives it.
const char* dialog_race_text(const char* id, char* out, size_t capacity);

void show_waiting();
// Asks for the data files of group 2 ("sdtitl.*"), 3 ("tedit.*") or 4
// ("opp1.*") until one is there; returns the found file.
file_find_buffer* ensure_file_exists(int16_t group);
// 1 = try again, 0 = give up (also when the box cannot be shown).
int16_t show_disk_error_dialog();
void sprite_xor_rect_outline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);

// Installs the disk-error dialog into the file layer's hooks.
void dialog_install_hooks();
void dialog_reset();
