// SPDX-License-Identifier: GPL-2.0-or-later
// The file-select and save dialogs (see the header).
#include "shell/file_dialog.h"

#include <cstring>

#include "platform/timer_interrupt.h"
#include "render/bitmap_font.h"
#include "render/dialog_background.h"
#include "render/race_assets.h"
#include "render/raster_2d.h"
#include "render/text_format.h"
#include "runtime/file_load.h"
#include "runtime/game_timing.h"
#include "shell/dialog.h"
#include "shell/menu_input.h"
#include "shell/text_entry.h"

// Holds the names found by the last file_dialog_list, each written by parse_filepath_separators
// into a 13-byte slot; draw_rows and the select dialog read them by index, and slots from
// file_dialog_name_count up hold stale names.
char file_dialog_names[FILE_DIALOG_MAX_NAMES][FILE_DIALOG_NAME_SLOT];
// Counts the valid entries of file_dialog_names, from 0 up to 128.
int16_t file_dialog_name_count;

namespace {

// Mend: the DOS program cut every listed name at its first "."; a name with a
// second dot would then stand for another file. Such names are left out.
bool listable(const char* found)
{
    // The name starts after the last "\", "/" or ":", so that dots in directory parts do not
    // count: "saves/a.b/race.trk" passes, while "race.old.trk" (a second dot), ".trk" (dot first)
    // and "race" (no dot) are left out.
    const char* name = found;
    for (const char* p = found; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    const char* dot = std::strchr(name, '.');
    return dot != nullptr && dot != name && std::strchr(dot + 1, '.') == nullptr;
}

// Draws opaquely in the dialog font colour on the background colour, so it covers whatever text
// was there before.
void draw_text_at(const char* text, int16_t x, int16_t y)
{
    font_set_colors(static_cast<uint8_t>(dialog_fnt_colour), static_cast<uint8_t>(dialog_background_color));
    font_draw_text_opaque(text, x, y);
}

// m holds the (x, y) pairs of the layout's field markers, and pairs 3 to 9 (m[6] to m[19]) are the
// seven rows. Row j shows name top + j, with the selected one in swapped colours, and rows past
// the list show blanks: with top 5 and 8 names, rows 0 to 2 show names 5 to 7 and rows 3 to 6 are
// blank.
void draw_rows(const int16_t* m, int16_t selection, int16_t top)
{
    mouse_draw_opaque_check();
    for (int16_t j = 0; j < FILE_DIALOG_ROWS; ++j) {
        const int16_t x = m[2 * (3 + j)];
        const int16_t y = m[2 * (3 + j) + 1];
        const int16_t i = static_cast<int16_t>(top + j);
        const char* text = i < file_dialog_name_count ? file_dialog_names[i] : "        ";
        if (i == selection)
            font_set_colors(static_cast<uint8_t>(dialog_background_color), static_cast<uint8_t>(dialog_fnt_colour));
        else
            font_set_colors(static_cast<uint8_t>(dialog_fnt_colour), static_cast<uint8_t>(dialog_background_color));
        font_draw_text_opaque(text, x, y);
        const int16_t w = font_text_width(text);
        // Fills the rest of the 162-pixel row with the background so that the tail of a longer
        // name drawn there before is erased.
        if (w < FILE_DIALOG_ROW_PIXELS)
            sprite_fill_rect_clipped(static_cast<int16_t>(x + w), y, static_cast<int16_t>(FILE_DIALOG_ROW_PIXELS - w),
                                     font_glyph_height, static_cast<uint8_t>(dialog_background_color));
    }
    // Puts back the normal colours so that the next text is not drawn inverted after a selected
    // row.
    font_set_colors(static_cast<uint8_t>(dialog_fnt_colour), static_cast<uint8_t>(dialog_background_color));
    mouse_draw_transparent_check();
}

// The message box of why the save dialog refuses the name: no name, a dot,
// or a path or other character no file name may hold.
void say_why_refused(const char* name)
{
    // The empty name is tested first, so "" gets "fne" even though it also holds no bad character;
    // any other name gets "fnd" when it has a dot and "fnc" otherwise.
    const char* why = name[0] == '\0' ? "fne" : std::strchr(name, '.') != nullptr ? "fnd" : "fnc";
    show_message(dialog_text(why));
}

// Lower-cases ASCII capitals only and leaves every other value as it is; it serves the
// first-letter jump.
char folded(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

} // namespace

int file_dialog_name_is_safe(const char* name)
{
    if (name == nullptr || name[0] == '\0') return 0;
    for (const char* p = name; *p != '\0'; ++p) {
        // The byte is read as unsigned, so bytes of 128 and up pass and only 0 to 32 (control
        // characters and space) are refused by range. The loop stops before the terminator, so
        // strchr is never asked about '\0'.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c <= 32 || std::strchr("\"*/:<>?\\|.", c) != nullptr) return 0;
    }
    return 1;
}

void file_dialog_list(const char* directory, const char* extension)
{
    // The count is reset first. Enumeration stops after 128 names, and any further matches are
    // ignored; a name refused by listable uses no slot.
    file_dialog_name_count = 0;
    for (file_find_buffer* f = file_combine_and_find(directory, "*", extension);
         f != nullptr && file_dialog_name_count < FILE_DIALOG_MAX_NAMES; f = file_find_next_alt()) {
        if (!listable(f->name)) continue;
        parse_filepath_separators(file_dialog_names[file_dialog_name_count], FILE_DIALOG_NAME_SLOT, f->name);
        ++file_dialog_name_count;
    }
    // Insertion sort by byte comparison (at most 128 names).
    for (int16_t i = 1; i < file_dialog_name_count; ++i) {
        // The key is copied out because shifting larger names right overwrites slot i. With "b",
        // "c", "a", at i = 2 the key "a" moves "c" and "b" one slot right and lands in slot 0.
        char key[FILE_DIALOG_NAME_SLOT];
        std::memcpy(key, file_dialog_names[i], FILE_DIALOG_NAME_SLOT);
        int16_t j = i;
        while (j > 0 && std::strcmp(file_dialog_names[j - 1], key) > 0) {
            std::memcpy(file_dialog_names[j], file_dialog_names[j - 1], FILE_DIALOG_NAME_SLOT);
            --j;
        }
        std::memcpy(file_dialog_names[j], key, FILE_DIALOG_NAME_SLOT);
    }
}

int16_t do_fileselect_dialog(char* directory, char* result, size_t result_capacity, const char* extension,
                             const char* title)
{
    // The markers are zeroed so that any position show_dialog does not report reads as 0. Pair 0
    // is the title, pair 1 the directory, pair 2 the up line, and pairs 3 to 9 the rows.
    int16_t m[2 * FILE_DIALOG_MARKERS] = {};
    const int16_t markers = show_dialog(DIALOG_FIELDS, 1, dialog_text("loa"), DIALOG_CENTRED, DIALOG_CENTRED,
                                        dialog_border_color, m, 2 * FILE_DIALOG_MARKERS, 0);
    // On -1 the function returns without popping the background, unlike the short-layout case
    // below.
    if (markers == -1) return 0;
    // Mend: a layout text with fewer than ten fields left positions unset in
    // the DOS program; such a dialog closes as cancelled.
    if (markers < FILE_DIALOG_MARKERS) {
        sprite_pop_background();
        return 0;
    }
    // The busy flag is set for the dialog's run and restored once the loop ends.
    const uint8_t busy = g_is_busy;
    g_is_busy = 1;
    mouse_draw_opaque_check();
    // Draws a 176-pixel rule one pixel high, 4 pixels left of and 4 below the third marker, in the
    // border colour.
    sprite_fill_rect_clipped(static_cast<int16_t>(m[4] - 4), static_cast<int16_t>(m[5] + 4), 176, 1,
                             static_cast<uint8_t>(dialog_border_color));
    if (title != nullptr) draw_text_at(title, m[0], m[1]);
    draw_text_at(directory, m[2], m[3]);
    mouse_draw_transparent_check();

    // These are the hit areas, each 162 pixels wide and 10 high at the directory's x: 0 is the
    // directory, 1 the up line, 2 to 8 the rows, and 9 a row just below the last row (m[19] + 10)
    // that scrolls down.
    menu_button_rect rects[FILE_DIALOG_MARKERS];
    const int16_t rx = m[2];
    auto row = [&](int16_t y) { return menu_button_rect{rx, static_cast<int16_t>(rx + FILE_DIALOG_ROW_PIXELS), y, static_cast<int16_t>(y + 10)}; };
    rects[0] = row(m[3]);
    rects[1] = row(m[5]);
    for (int j = 0; j < FILE_DIALOG_ROWS; ++j) rects[2 + j] = row(m[2 * (3 + j) + 1]);
    rects[9] = row(static_cast<int16_t>(m[19] + 10));

    // The outcome stays -1 while the dialog runs, then becomes 0 on cancel or 1 on a choice.
    int16_t outcome = -1;
    bool edit_directory = false;
    while (outcome < 0) {
        if (edit_directory) {
            edit_directory = false;
            // The directory is edited in place. Esc cancels the whole dialog, and any other key
            // that ends the edit leads to a new listing.
            const uint16_t key = call_read_line(directory, FILE_DIALOG_DIRECTORY_BYTES, FILE_DIALOG_DIRECTORY_CHARS, m[2],
                                                m[3], FILE_DIALOG_EDIT_TICKS);
            if (key == KEY_ESC) {
                outcome = 0;
                break;
            }
        }
        file_dialog_list(directory, extension);
        // The scroll hints are drawn only when there are more names than the 7 rows, centred on
        // the up line and just above the down area; a text that dialog_text does not give is
        // skipped.
        if (file_dialog_name_count > FILE_DIALOG_ROWS) {
            mouse_draw_opaque_check();
            const char* up = dialog_text("lsu");
            const char* down = dialog_text("lsd");
            if (up != nullptr) draw_text_at(up, font_centered_text_x(up), m[5]);
            if (down != nullptr) draw_text_at(down, font_centered_text_x(down), static_cast<int16_t>(rects[9].y1 - 1));
            mouse_draw_transparent_check();
        }
        // With no names the loop shows blank rows and goes straight to directory editing, so it
        // cycles between editing and listing until a directory lists something or Esc is pressed.
        if (file_dialog_name_count == 0) {
            draw_rows(m, -1, 0);
            edit_directory = true;
            continue;
        }
        // The drawn values start at -1 to force the first draw, and each new listing starts at the
        // first name.
        int16_t selection = 0, top = 0, drawn_selection = -1, drawn_top = -1;
        while (outcome < 0 && !edit_directory) {
            // These two steps keep the selection inside the window: selection 9 with top 0 gives 9
            // > 6, so top becomes 3 and names 3 to 9 are shown.
            if (selection < top) top = selection;
            if (selection > top + FILE_DIALOG_ROWS - 1) top = static_cast<int16_t>(selection - (FILE_DIALOG_ROWS - 1));
            if (selection != drawn_selection || top != drawn_top) {
                draw_rows(m, selection, top);
                drawn_selection = selection;
                drawn_top = top;
            }
            const uint16_t key = input_checking(static_cast<uint16_t>(timer_poll_delta()));
            const int16_t hit = mouse_multi_hittest(FILE_DIALOG_MARKERS, rects);
            // Clicks act only while a button is down and kbormouse is non-zero. Pointing at a row,
            // handled below, selects it without any click.
            if ((mouse_butstate & 3u) != 0 && kbormouse != 0) {
                if (hit == 0) {
                    check_input();
                    edit_directory = true;
                    continue;
                }
                // The test comes down to selection > 0: a click on the up line moves the selection
                // up by one, and top follows it on the next pass.
                if (hit == 1 && !(selection == 0 && top == 0) && selection > 0) --selection;
                if (hit == 9 && selection < file_dialog_name_count - 1) ++selection;
            }
            // hit - 2 is the row index, so with top 3 a hit of 4 selects name 5; rows past the
            // list are ignored.
            if (hit >= 2 && hit <= 8 && top + hit - 2 < file_dialog_name_count) selection = static_cast<int16_t>(top + hit - 2);
            if (key == KEY_ENTER || key == KEY_SPACE) {
                check_input();
                // result_capacity must be at least 1, and the copy is always terminated.
                std::strncpy(result, file_dialog_names[selection], result_capacity - 1);
                result[result_capacity - 1] = '\0';
                outcome = 1;
            } else if (key == KEY_ESC) {
                check_input();
                outcome = 0;
            } else if (key == KEY_UP) {
                // Up on the first name moves on to directory editing.
                if (selection == 0) edit_directory = true;
                else --selection;
            } else if (key == KEY_DOWN) {
                if (selection < file_dialog_name_count - 1) ++selection;
            } else if (key != 0 && key < 256) {
                // A letter key jumps to the first name, in sorted order, whose first byte folds to
                // the same letter, so "R" selects the first name starting with "r" or "R"; a
                // letter matching no name leaves the selection as it is.
                const char c = folded(key);
                if (c >= 'a' && c <= 'z') {
                    for (int16_t i = 0; i < file_dialog_name_count; ++i) {
                        if (folded(static_cast<unsigned char>(file_dialog_names[i][0])) == c) {
                            selection = i;
                            break;
                        }
                    }
                }
            }
        }
    }
    // Reached on both choice and cancel; it undoes the background saved by show_dialog
    // (save_background 1) and restores the busy flag.
    sprite_pop_background();
    g_is_busy = busy;
    return outcome;
}

int16_t do_savefile_dialog(char* directory, char* name, const char* title)
{
    // Three (x, y) pairs, for the title, the directory and the name.
    int16_t m[6] = {};
    const int16_t markers =
        show_dialog(DIALOG_FIELDS, 1, dialog_text("sav"), DIALOG_CENTRED, DIALOG_CENTRED, dialog_border_color, m, 6, 0);
    if (markers == -1) return 0;
    // With fewer than three fields the box is closed and treated as cancelled.
    if (markers < 3) {
        sprite_pop_background();
        return 0;
    }
    mouse_draw_opaque_check();
    if (title != nullptr) draw_text_at(title, m[0], m[1]);
    draw_text_at(directory, m[2], m[3]);
    draw_text_at(name, m[4], m[5]);
    mouse_draw_transparent_check();
    int16_t outcome = -1;
    while (outcome < 0) {
        const uint16_t key = call_read_line(name, FILE_DIALOG_NAME_CHARS + 1, FILE_DIALOG_NAME_CHARS, m[4], m[5],
                                            FILE_DIALOG_EDIT_TICKS);
        // Spaces become underscores after each edit, so "my race" is checked and saved as
        // "my_race" and not refused for its space.
        for (char* p = name; *p != '\0'; ++p)
            if (*p == ' ') *p = '_';
        if (key == KEY_ESC) {
            outcome = 0;
        } else if (key == KEY_ENTER) {
            // Mend: the DOS program took any typed name, so one with path
            // characters or a dot could save outside the directory shown, and
            // an empty one saved a file the list never shows. Such a name is
            // refused, with a message that says why, and edited again.
            if (file_dialog_name_is_safe(name)) outcome = 1;
            else say_why_refused(name);
        } else {
            // Any key other than Esc or Enter from the name edit moves to directory editing; after
            // that, unless Esc is pressed, name editing starts again.
            const uint16_t dkey = call_read_line(directory, FILE_DIALOG_DIRECTORY_BYTES, FILE_DIALOG_DIRECTORY_CHARS, m[2],
                                                 m[3], FILE_DIALOG_EDIT_TICKS);
            if (dkey == KEY_ESC) outcome = 0;
        }
    }
    sprite_pop_background();
    return outcome;
}

void file_dialog_reset()
{
    // Clears every slot as well as the count.
    std::memset(file_dialog_names, 0, sizeof file_dialog_names);
    file_dialog_name_count = 0;
}
