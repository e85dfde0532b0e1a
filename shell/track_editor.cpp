// SPDX-License-Identifier: GPL-2.0-or-later
// The track editor's input and actions (see the header).
#include "shell/track_editor.h"

#include <cstdio>
#include <cstring>

#include "platform/input.h"
#include "platform/timer_interrupt.h"
#include "render/drawing_target.h"
#include "render/mouse_cursor.h"
#include "render/text_format.h"
#include "runtime/file_load.h"
#include "runtime/game_timing.h"
#include "runtime/legacy_int.h"
#include "shell/best_times.h"
#include "shell/dialog.h"
#include "shell/file_dialog.h"
#include "shell/main_menu.h"
#include "shell/race_state.h"
#include "shell/scrollbar.h"
#include "shell/track_editor_screen.h"
#include "simulation/game_state.h"
#include "simulation/track_catalogue.h"
#include "simulation/track_file.h"
#include "simulation/track_setup.h"

using namespace track_editor_screen;

// The entries are matched in the order of the area enum below; the page bar's ranges lie inside
// the palette's, so listing it before the palette is what lets a press there reach the page bar.
const menu_button_rect track_editor_buttons[EDITOR_HOT_AREAS] = {
    {9, 199, 181, 187}, {202, 206, 4, 179}, {220, 315, 132, 139}, {8, 199, 4, 179}, {220, 315, 36, 187}};
// report_result indexes this table directly by result value, so its order must follow the result
// codes of track_setup and of the terrain removals.
const char* const track_editor_result_texts[EDITOR_RESULTS] = {"eok", "ens", "eie", "ems", "eed", "eww", "efu", "enp",
                                                               "est", "ejs", "ejd", "ete", "ewa", "eft", "eat"};

namespace {

// wait_and_act starts its blink counter at this value, so the cursor is drawn on the first loop
// turn rather than a blink later.
constexpr uint16_t BLINK_TICKS = 16;
// Used both as the pause after a key during the route walk and as the interval of the walk's own
// steps.
constexpr int32_t WALK_STEP_TICKS = 10;
// The scenery menu item at this index counts as cancel, like a negative result.
constexpr int16_t SCENERY_CANCEL = 5;

// Hot areas by index.
enum : int16_t { AREA_MAP_COLUMNS = 0, AREA_MAP_ROWS, AREA_PAGE_BAR, AREA_MAP, AREA_PALETTE };

// --- texts ---------------------------------------------------------------------

int16_t ask(const char* text, int16_t initial)
{
    // Callers treat a negative result as cancelled; initial is the item highlighted first.
    return show_dialog(DIALOG_MENU, 1, text, DIALOG_CENTRED, DIALOG_CENTRED, dialog_border_color, nullptr, 0, initial);
}

void report_result(int16_t result)
{
    // Values outside the table show nothing, so editor_pass can use -1 in screen.report for no
    // pending message.
    if (result < 0 || result >= EDITOR_RESULTS) return;
    char text[TEXT_CHARS];
    show_message(editor_text(track_editor_result_texts[result], text, sizeof text));
}

// --- the route walk -----------------------------------------------------------------

void walk_show(int16_t step)
{
    // Steps are 1-based positions on the checked route. For example, with 5 route pieces, step 3
    // puts the cursor on route cell 2, keeps walk_step 3 and shows that cell's element as the
    // tile; step 5 or more lands on cell 4 and ends the walk.
    track_editor_state& e = track_editor;
    const int16_t count = track_pieces_counter;
    if (step >= count) step = count;
    const int16_t i = static_cast<int16_t>(step - 1);
    e.map_column = track_route_columns[i];
    e.map_row = track_route_rows[i];
    if (e.map_column >= TRACK_GRID) e.map_column = TRACK_GRID - 1;
    if (e.map_row >= TRACK_GRID) e.map_row = TRACK_GRID - 1;
    if (step >= count) {
        // walk_step 0 is what wait_and_act reads as no walk running, and the tile chosen before
        // the walk comes back.
        e.walk_step = 0;
        e.tile = e.walk_saved_tile;
    } else {
        e.walk_step = step;
        // The tile is overwritten while walking, which is why validate_track saves it in
        // walk_saved_tile first.
        e.tile = track_element_cell(e.map_column, e.map_row);
    }
}

void validate_track()
{
    track_editor_state& e = track_editor;
    const int16_t result = track_setup();
    report_result(result);
    // Only results above TRACK_SETUP_NO_START move the cursor. The map side is made active, and
    // the walk starts on the first route cell, or with no route pieces the cursor goes to the cell
    // the check stopped at.
    if (result > TRACK_SETUP_NO_START) {
        e.palette_active = 0;
        if (track_pieces_counter > 0) {
            e.walk_saved_tile = e.tile;
            walk_show(1);
        } else {
            e.map_column = track_validation_column;
            e.map_row = track_validation_row;
        }
    }
    check_input();
}

// --- palette actions ------------------------------------------------------------------

void choose_scenery()
{
    char text[TEXT_CHARS];
    // Read as signed, so a stored byte of 200 would be offered as item -56.
    const int16_t scenery = static_cast<int8_t>(track_element_map[TRACK_SCENERY_BYTE]);
    const int16_t choice = ask(editor_text("mss", text, sizeof text), scenery);
    // Mend: a choice past the five sceneries (a longer text) would name a sky
    // the race cannot load; only 0..4 are taken.
    if (choice < 0 || choice == SCENERY_CANCEL || choice >= TRACK_SCENERIES) return;
    // The scenery lives in the element map's byte after the cells, so it is saved with the track;
    // modified makes load and exit ask first.
    track_element_map[TRACK_SCENERY_BYTE] = static_cast<uint8_t>(choice);
    track_editor.modified = 1;
}

void after_new_map()
{
    // A placement remembered from the old map must not be taken back by Enter on the new one.
    track_editor_forget_placement();
    screen.name_code = -1;
    invalidate_map();
}

void new_track()
{
    char text[TEXT_CHARS];
    const int16_t choice = ask(editor_text("men", text, sizeof text), 0);
    // Cancel or an index outside the templates leaves the map and the name untouched.
    if (choice < 0 || choice >= EDITOR_TEMPLATES) return;
    track_editor_new_track(choice);
    after_new_map();
}

void load_track()
{
    track_editor_state& e = track_editor;
    if (e.modified != 0) {
        char text[TEXT_CHARS];
        // Answering the first item saves and returns without loading, even when the save succeeds;
        // any other answer goes on to the file dialog.
        if (ask(editor_text("chl", text, sizeof text), 0) == 0) {
            track_editor_save_track();
            return;
        }
    }
    // Mend: the chosen name was cut to the track name's 8 characters, which
    // could name another file; any listed name fits here, and one longer than
    // a track name is refused when it is loaded.
    char name[FILE_DIALOG_NAME_SLOT] = {};
    // One byte less than the track name's size is copied, so the preset name stays terminated by
    // the zero-filled rest.
    std::memcpy(name, gameconfig.track_name, sizeof gameconfig.track_name - 1);
    const uint8_t busy = g_is_busy;
    // The busy flag is restored to its earlier value, not cleared, so a caller that had it set
    // keeps it.
    g_is_busy = 1;
    const int16_t chosen = do_fileselect_dialog(track_directory, name, sizeof name, ".trk", dialog_text("trk"));
    g_is_busy = busy;
    // A cancelled dialog or a refused file changes nothing here; the refusal's message was already
    // shown by track_editor_load_file.
    if (chosen == 0 || track_editor_load_file(name) == 0) return;
    // Rerun so track_validation_column and track_validation_row match the loaded track; its result
    // is not shown.
    track_setup();
    e.palette_active = 0;
    e.modified = 0;
    e.map_column = track_validation_column;
    e.map_row = track_validation_row;
    after_new_map();
}

void leave()
{
    if (track_editor.modified == 0) {
        screen.done = true;
        return;
    }
    char text[TEXT_CHARS];
    // The first item saves and stays in the editor, even after a successful save; any other
    // answer, including cancel, leaves without saving.
    if (ask(editor_text("chx", text, sizeof text), 0) == 0) track_editor_save_track();
    else screen.done = true;
}

void take_from_palette()
{
    track_editor_state& e = track_editor;
    switch (e.palette_row) {
    // The page bar row cycles among piece pages only: past the last it wraps to the first, never
    // to the terrain page.
    case PALETTE_ROW_PAGE_BAR: e.page = e.page >= EDITOR_LAST_PIECE_PAGE ? EDITOR_FIRST_PIECE_PAGE : static_cast<int16_t>(e.page + 1); return;
    case PALETTE_ROW_SCENERY: choose_scenery(); return;
    case PALETTE_ROW_LOAD_NEW:
        if (e.palette_column == 0) load_track();
        else new_track();
        return;
    case PALETTE_ROW_SAVE_EXIT:
        if (e.palette_column == 0) track_editor_save_track();
        else leave();
        return;
    default: break;
    }
    const uint8_t v = track_editor_palette_cell(e.page, e.palette_column, e.palette_row);
    // Mend: an empty cell is no tile (the DOS program took its value, which
    // on the terrain page is no terrain code).
    if (v > PALETTE_LAST_CODE) return;
    e.tile = v;
    if (e.page != EDITOR_TERRAIN_PAGE) {
        const uint8_t size = track_piece_size_flags(v);
        // A two-row or two-column piece taken while the map cursor sits on the view's last row or
        // column moves the cursor back one cell, so the whole piece stays inside the view.
        if ((size & TRACK_PIECE_TWO_ROWS) != 0 && e.map_row - e.view_row == EDITOR_VIEW_ROWS - 1) --e.map_row;
        if ((size & TRACK_PIECE_TWO_COLUMNS) != 0 && e.map_column - e.view_column == EDITOR_VIEW_COLUMNS - 1)
            --e.map_column;
    }
    // The map side becomes active so the next Enter places the tile.
    e.palette_active = 0;
}

// --- input ---------------------------------------------------------------------------

struct pointed {
    int16_t column, row;
};

pointed map_cell_under_mouse()
{
    const track_editor_state& e = track_editor;
    // View-relative cell, shifted by the view's origin on return; a point at MAP_X + 2 * CELL + 1
    // gives view column 2.
    int16_t column = legacy_s16_div_or_zero(static_cast<int16_t>(mouse_xpos - MAP_X), CELL);
    int16_t row = legacy_s16_div_or_zero(static_cast<int16_t>(mouse_ypos - MAP_Y), CELL);
    if (e.page != EDITOR_TERRAIN_PAGE) {
        const uint8_t size = track_piece_size_flags(e.tile);
        // Same back-off as in take_from_palette, so hovering the view's edge with a large piece
        // keeps it in view.
        if ((size & TRACK_PIECE_TWO_ROWS) != 0 && row == EDITOR_VIEW_ROWS - 1) --row;
        if ((size & TRACK_PIECE_TWO_COLUMNS) != 0 && column == EDITOR_VIEW_COLUMNS - 1) --column;
    }
    return {static_cast<int16_t>(e.view_column + column), static_cast<int16_t>(e.view_row + row)};
}

pointed palette_cell_under_mouse()
{
    if (mouse_ypos < PAGE_BAR_Y) {
        const int16_t column = legacy_s16_div_or_zero(static_cast<int16_t>(mouse_xpos - PALETTE_X), CELL);
        const int16_t row = legacy_s16_div_or_zero(static_cast<int16_t>(mouse_ypos - PALETTE_Y), CELL);
        // Continuation cells stand for their icon's main cell.
        const track_editor_state saved = track_editor;
        track_editor.palette_column = column;
        track_editor.palette_row = row;
        track_editor_palette_to_main();
        const pointed p{track_editor.palette_column, track_editor.palette_row};
        track_editor = saved;
        return p;
    }
    const int16_t row = legacy_s16_div_or_zero(static_cast<int16_t>(mouse_ypos - PALETTE_BUTTONS_Y), CELL);
    // The scenery row is a single button at column 0; other button rows split into left and right
    // at RIGHT_BUTTON_X.
    const int16_t column = row == PALETTE_ROW_SCENERY || mouse_xpos < RIGHT_BUTTON_X ? 0 : PALETTE_RIGHT_BUTTON_COLUMN;
    return {column, row};
}

// Both a nonzero kbormouse and a held left or right button are needed.
bool mouse_held() { return kbormouse != 0 && (mouse_butstate & (MOUSE_BUTTON_LEFT | MOUSE_BUTTON_RIGHT)) != 0; }

// A press on a scroll bar or the page bar, dragged or stepped.
void press_bar(int16_t area)
{
    track_editor_state& e = track_editor;
    // The cursor is hidden before the scroll bar takes over the screen.
    cursor_show(0);
    sprite_select_screen();
    if (area == AREA_MAP_COLUMNS || area == AREA_MAP_ROWS) {
        const bool columns = area == AREA_MAP_COLUMNS;
        int16_t& first = columns ? e.view_column : e.view_row;
        int16_t& cursor = columns ? e.map_column : e.map_row;
        const int16_t before = first;
        int16_t after = columns ? scrollbar_update(SCROLLBAR_PRESS, 9, 192, 181, 5, first, EDITOR_VIEW_COLUMNS, TRACK_GRID)
                                : scrollbar_update(SCROLLBAR_PRESS, 202, 5, 4, 176, first, EDITOR_VIEW_ROWS, TRACK_GRID);
        const int16_t last = columns ? EDITOR_VIEW_LAST_COLUMN : EDITOR_VIEW_LAST_ROW;
        if (after < 0) after = 0;
        if (after > last) after = last;
        // The bar's result is clamped to the scrollable range before use.
        first = after;
        // The cursor moves by the same amount as the view, so it keeps its place on screen: view
        // column 2 to 5 moves cursor column 7 to 10.
        cursor = static_cast<int16_t>(cursor + (after - before));
        if (cursor < 0) cursor = 0;
        if (cursor > TRACK_GRID - 1) cursor = TRACK_GRID - 1;
        e.palette_active = 0;
        invalidate_map();
    } else {
        // The bar counts pages from 0: page 3 is passed as position 2, and a returned 4 becomes
        // page 5, then is clamped into the piece pages.
        const int16_t at = e.page > 0 ? static_cast<int16_t>(e.page - 1) : 0;
        int16_t page =
            static_cast<int16_t>(scrollbar_update(SCROLLBAR_PRESS, 221, 95, 133, 5, at, 1, EDITOR_LAST_PIECE_PAGE) + 1);
        if (page < EDITOR_FIRST_PIECE_PAGE) page = EDITOR_FIRST_PIECE_PAGE;
        if (page > EDITOR_LAST_PIECE_PAGE) page = EDITOR_LAST_PIECE_PAGE;
        e.page = page;
        e.palette_active = 1;
        // -1 differs from every page, so the next editor_pass redraws the palette.
        screen.page_drawn = -1;
    }
}

void press_enter()
{
    if (track_editor.palette_active) {
        take_from_palette();
    } else if (track_editor_place_tile() != 0) {
        // Only a real placement triggers the terrain check in the next pass.
        screen.track_changed = true;
    }
}

// Keys of the table, on whichever side is active.
void handle_key(uint16_t key)
{
    track_editor_state& e = track_editor;
    if (key >= KEY_F1 && key <= KEY_F10 && (key & 0xFF) == 0) {
        // The page is ((key - KEY_F1) >> 8) + 1, so a key 0x200 above F1 selects page 3.
        e.page = static_cast<int16_t>(((key - KEY_F1) >> 8) + 1);
        return;
    }
    switch (key) {
    case KEY_SHIFT_F1:
        e.page = EDITOR_TERRAIN_PAGE;
        e.tile = 0;
        return;
    case KEY_SPACE:
    // Space reaches this toggle only when wait_and_act has not taken it as Enter over the map or
    // palette.
    case KEY_INSERT: e.palette_active = e.palette_active != 0 ? 0 : 1; return;
    case KEY_PLUS: track_editor_page_step(1); return;
    case KEY_MINUS: track_editor_page_step(-1); return;
    case 'C':
    case 'c': validate_track(); return;
    case KEY_ENTER: press_enter(); return;
    default: break;
    }
    // Arrows and Home go to the active side's handler; other keys do nothing.
    if (e.palette_active) track_editor_palette_key(key);
    else track_editor_map_key(key);
}

// One step of the route walk for what came in: keys advance it (after a
// short wait), a mouse move onto the map or the map side being active ends
// it at the last route cell, else it moves on every 10 ticks.
bool walk_input(uint16_t key, int16_t hit, bool moved, uint32_t* ticks)
{
    track_editor_state& e = track_editor;
    if (key != 0) {
        timer_wait_ticks(WALK_STEP_TICKS);
        walk_show(static_cast<int16_t>(e.walk_step + 1));
        return true;
    }
    if ((hit == AREA_MAP && moved) || !e.palette_active) {
        // A step count equal to the route length puts the cursor on the last route cell and ends
        // the walk.
        walk_show(track_pieces_counter);
        return true;
    }
    if (*ticks >= WALK_STEP_TICKS) {
        *ticks = 0;
        walk_show(static_cast<int16_t>(e.walk_step + 1));
        return true;
    }
    return false;
}

// Waits for input with the cursor blinking, and acts on it.
void wait_and_act()
{
    track_editor_state& e = track_editor;
    cursor_prepare();
    uint32_t blink = BLINK_TICKS, walk = 0;
    // Taken once per call, so any motion since the pass began counts as moved.
    const int16_t mouse_x = mouse_xpos, mouse_y = mouse_ypos;
    for (;;) {
        if (blink >= BLINK_TICKS) {
            blink = 0;
            cursor_show(e.blink_phase != 0 ? 0 : 1);
        }
        const uint32_t elapsed = timer_poll_delta();
        blink += elapsed;
        walk += elapsed;
        const uint16_t key = input_checking(static_cast<uint16_t>(elapsed));
        const int16_t hit = mouse_multi_hittest(EDITOR_HOT_AREAS, track_editor_buttons);
        const bool moved = mouse_xpos != mouse_x || mouse_ypos != mouse_y;
        // While walking, all other input is ignored; a true result ends the wait so the pass
        // redraws.
        if (e.walk_step != 0) {
            if (walk_input(key, hit, moved, &walk)) break;
            continue;
        }
        // The bars act only while a button is held, so merely hovering over them does nothing.
        if ((hit == AREA_MAP_COLUMNS || hit == AREA_MAP_ROWS || hit == AREA_PAGE_BAR) && mouse_held()) {
            press_bar(hit);
            break;
        }
        if (hit == AREA_MAP || hit == AREA_PALETTE) {
            const bool palette = hit == AREA_PALETTE;
            const pointed p = palette ? palette_cell_under_mouse() : map_cell_under_mouse();
            const int16_t column = palette ? e.palette_column : e.map_column;
            const int16_t row = palette ? e.palette_row : e.map_row;
            // Hovering moves the cursor to the pointed cell, or switches sides, and ends the wait
            // so the pass redraws it.
            if (p.column != column || p.row != row || (e.palette_active != 0) != palette) {
                cursor_show(0);
                if (palette) {
                    e.palette_column = p.column;
                    e.palette_row = p.row;
                } else {
                    e.map_column = p.column;
                    e.map_row = p.row;
                }
                e.palette_active = palette ? 1 : 0;
                break;
            }
            // Reached only with the pointer on the cursor's own cell, so Space here acts as Enter
            // instead of toggling the side.
            if (key == KEY_SPACE || key == KEY_ENTER) {
                cursor_show(0);
                press_enter();
                break;
            }
        }
        // Any other key, or any key with the pointer elsewhere, goes to handle_key.
        if (key != 0) {
            cursor_show(0);
            handle_key(key);
            break;
        }
    }
    // The cursor is always hidden on return, so the next pass draws onto a screen without it.
    cursor_show(0);
}

// --- one pass ------------------------------------------------------------------------

void editor_pass()
{
    track_editor_state& e = track_editor;
    const int16_t column = e.map_column, row = e.map_row;
    // The view follows the cursor only while the map side is active; the map is redrawn only when
    // the view scrolled.
    if (!e.palette_active && track_editor_follow_cursor() != 0) invalidate_map();
    sprite_select_target(screen.window);
    if (e.page != screen.page_drawn) {
        // On a new page the palette cursor is moved onto the main cell of the icon it lands in
        // before drawing.
        track_editor_palette_to_main();
        preRender_icons(e.page);
        draw_page_bar();
        screen.page_drawn = e.page;
    }
    if (screen.track_changed) {
        screen.track_changed = false;
        // After a placement, pieces the terrain cannot hold are removed; the result waits in
        // screen.report until the screen is drawn.
        const int16_t removed = track_editor_remove_invalid_terrain_tiles();
        if (removed != 0) screen.report = removed;
    }
    sprite_select_target(screen.window);
    draw_map_scroll_bars();
    draw_2DtrackMap(e.view_column, e.view_row, track_editor_drawn_elements, track_editor_drawn_terrain);
    compose_cursor();
    draw_tile_name();
    show_window();
    // The message is shown after show_window, so it appears over the updated screen.
    if (screen.report >= 0) {
        const int16_t report = screen.report;
        screen.report = -1;
        report_result(report);
    }
    wait_and_act();
    // Enter takes a placement back only while the cursor has not moved since:
    // a move by any means (keys, mouse, scroll bars, the track check), even
    // away and back, makes the next Enter place again.
    if (e.map_column != column || e.map_row != row) track_editor_forget_placement();
}

} // namespace

int16_t track_editor_load_file(const char* name)
{
    char path[FILE_PATH_BUF_CHARS];
    // A name as long as the track name field or longer is refused, since it must fit with its
    // terminator; track_file_read returns nonzero on failure.
    if (!file_dialog_name_is_safe(name) || std::strlen(name) >= sizeof gameconfig.track_name ||
        file_build_path(track_directory, name, ".trk", path, FILE_PATH_BUF_CHARS) == 0 ||
        track_file_read(path, track_element_map) != 0) {
        show_message(dialog_text("btr"));
        return 0;
    }
    // The whole field is zeroed first, so a shorter name leaves no characters of the old one.
    std::memset(gameconfig.track_name, 0, sizeof gameconfig.track_name);
    std::memcpy(gameconfig.track_name, name, std::strlen(name));
    return 1;
}

int16_t track_editor_save_track()
{
    const uint8_t busy = g_is_busy;
    g_is_busy = 1;
    int16_t saved = 0;
    // Mend: the DOS program edited the track name in place, so a cancelled or
    // failed save left the name of a file that was never written (which the
    // results screen then looked for); the name is taken once the track is
    // saved.
    char name[sizeof gameconfig.track_name] = {};
    std::memcpy(name, gameconfig.track_name, sizeof name - 1);
    for (;;) {
        invalidate_map();
        // Each turn redraws the map, then shows the dialog again; cancelling it ends the loop with
        // nothing saved.
        if (do_savefile_dialog(track_directory, name, dialog_text("trk")) == 0) break;
        char path[FILE_PATH_BUF_CHARS];
        if (file_build_path(track_directory, name, ".trk", path, FILE_PATH_BUF_CHARS) == 0) {
            show_message(dialog_text("ser"));
            continue;
        }
        if (file_size_of(path) >= 0) {
            // A negative answer drops the save, item 0 returns to the dialog, and any other item
            // overwrites.
            const int16_t answer = ask(dialog_text("fex"), 0);
            if (answer < 0) break;
            if (answer == 0) continue;
        }
        // The safe save: a failed write leaves the old file as it was.
        if (file_write_fatal(path, track_element_map, TRACK_MAP_SIZE) == 0) {
            std::memset(gameconfig.track_name, 0, sizeof gameconfig.track_name);
            std::memcpy(gameconfig.track_name, name, sizeof name - 1);
            // Every saved track starts with empty best times.
            highscore_load_or_create(1);
            track_editor.modified = 0;
            saved = 1;
            break;
        }
        // A failed write shows the message and loops back to the dialog.
        show_message(dialog_text("ser"));
    }
    g_is_busy = busy;
    return saved;
}

void track_editor_damaged_text(const char* fault, char* out, size_t capacity)
{
    // With no room, out is left untouched.
    if (capacity == 0) return;
    const char* head = dialog_text("tdm");
    std::snprintf(out, capacity, "%s", head != nullptr ? head : "");
    // The fault's words, broken into lines the box can hold on the screen.
    char line[DIALOG_LINE_CHARS] = "";
    for (const char* word = fault; *word != '\0';) {
        while (*word == ' ') ++word;
        const size_t length = std::strcspn(word, " ");
        if (length == 0) break;
        // A word longer than a line is cut to one.
        const int shown = static_cast<int>(std::min(length, static_cast<size_t>(DIALOG_LINE_CHARS - 1)));
        char wider[DIALOG_LINE_CHARS];
        const int written = std::snprintf(wider, sizeof wider, "%s%s%.*s", line, line[0] != '\0' ? " " : "", shown, word);
        const bool fits = written >= 0 && static_cast<size_t>(written) < sizeof wider;
        // A word joins the line unless the line already holds words and the joined text overflows
        // the buffer or DIALOG_LINE_WIDTH_MAX; then the line is flushed with a break and the word
        // starts the next. A first word always stays, however wide it is.
        if (line[0] != '\0' && (!fits || font_text_width(wider) > DIALOG_LINE_WIDTH_MAX)) {
            const size_t used = std::strlen(out);
            // snprintf cuts silently when out fills, so a long fault loses its tail.
            std::snprintf(out + used, capacity - used, "%s%c", line, DIALOG_LINE_BREAK);
            std::snprintf(line, sizeof line, "%.*s", shown, word);
        } else {
            std::memcpy(line, wider, sizeof line);
        }
        word += length;
    }
    const size_t used = std::strlen(out);
    // The last line is flushed even when empty, so an empty fault leaves the head plus one break.
    std::snprintf(out + used, capacity - used, "%s%c", line, DIALOG_LINE_BREAK);
}

void load_tracks_menu_shapes()
{
    // A non-null result is the fault text; the editor then never starts.
    const char* fault = editor_open();
    if (fault != nullptr) {
        char text[TEXT_CHARS];
        track_editor_damaged_text(fault, text, sizeof text);
        show_message(text);
        return;
    }
    // Resets the editor state and puts the map cursor on the last checked cell, clamped to the
    // grid.
    track_editor_start();
    while (!screen.done) editor_pass();
    editor_close();
}

void track_editor_reset()
{
    track_editor_screen_reset();
}
