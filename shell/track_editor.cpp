// SPDX-License-Identifier: GPL-2.0-or-later
// The track editor's screen and input (see the header).
#include "shell/track_editor.h"

#include <cstdio>
#include <cstring>

#include "platform/input.h"
#include "platform/timer_interrupt.h"
#include "render/bitmap_font.h"
#include "render/drawing_target.h"
#include "render/line_draw.h"
#include "render/mouse_cursor.h"
#include "render/race_assets.h"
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
#include "shell/best_times.h"
#include "shell/dialog.h"
#include "shell/file_dialog.h"
#include "shell/main_menu.h"
#include "shell/race_state.h"
#include "shell/scrollbar.h"
#include "shell/text_entry.h"
#include "simulation/track_catalogue.h"
#include "simulation/track_file.h"
#include "simulation/track_setup.h"

const menu_button_rect track_editor_buttons[EDITOR_HOT_AREAS] = {
    {9, 199, 181, 187}, {202, 206, 4, 179}, {220, 315, 132, 139}, {8, 199, 4, 179}, {220, 315, 36, 187}};
const char* const track_editor_result_texts[EDITOR_RESULTS] = {"eok", "ens", "eie", "ems", "eed", "eww", "efu", "enp",
                                                               "est", "ejs", "ejd", "ete", "ewa", "eft", "eat"};
uint8_t track_editor_drawn_elements[EDITOR_VIEW_CELLS];
uint8_t track_editor_drawn_terrain[EDITOR_VIEW_CELLS];

namespace {

constexpr int16_t CELL = 16;
constexpr int16_t MAP_X = 8, MAP_Y = 4;
constexpr int16_t MAP_RIGHT = MAP_X + EDITOR_VIEW_COLUMNS * CELL; // 200, exclusive
constexpr int16_t MAP_BOTTOM = MAP_Y + EDITOR_VIEW_ROWS * CELL;   // 180, exclusive
constexpr int16_t PALETTE_X = 220, PALETTE_Y = 36;
constexpr int16_t PALETTE_WIDTH = EDITOR_PAGE_COLUMNS * CELL;    // 96
constexpr int16_t PALETTE_BUTTONS_Y = 28; // row = (y - 28) / 16 below the icons
constexpr int16_t PAGE_BAR_Y = 132, SCENERY_Y = 140, LOAD_NEW_Y = 156, SAVE_EXIT_Y = 172;
constexpr int16_t RIGHT_BUTTON_X = PALETTE_X + PALETTE_RIGHT_BUTTON_COLUMN * CELL; // 268
constexpr int16_t NAME_X = 8, NAME_Y = 192;
constexpr uint16_t BLINK_TICKS = 16;
constexpr int32_t WALK_STEP_TICKS = 10;
constexpr uint8_t DRAWN_FILLER = 255;
constexpr uint8_t DRAWN_NOTHING = 255; // a terrain code never drawn: the cell is drawn again
constexpr int TERRAIN_ICONS = TERRAIN_CODE_LAST + 1;
constexpr int CURSOR_SHAPES = 4; // 1 x 1, two rows, two columns, 2 x 2 (by size flags)
constexpr int TEXT_CHARS = 256;
constexpr int NAME_CHARS = 64;
constexpr int16_t SCENERY_CANCEL = 5;

// Hot areas by index.
enum : int16_t { AREA_MAP_COLUMNS = 0, AREA_MAP_ROWS, AREA_PAGE_BAR, AREA_MAP, AREA_PALETTE };

const char* const terrain_icon_names[TERRAIN_ICONS] = {"flat", "lake", "lak1", "lak2", "lak3", "lak4", "high",
                                                       "goun", "gouw", "gous", "goue", "gou1", "gou2", "gou3",
                                                       "gou4", "gou5", "gou6", "gou7", "gou8"};

struct editor_screen {
    uint8_t* bank;   // "sdtedit"
    uint8_t* tedit;  // the resource file "tedit"
    uint8_t* terrain_icons[TERRAIN_ICONS];
    uint8_t* cursor_frames[CURSOR_SHAPES];
    uint8_t* cursor_buffers[CURSOR_SHAPES];
    sprite* cursor_windows[CURSOR_SHAPES];
    sprite* window;
    uint8_t* icons[EDITOR_ELEMENT_CODES];
    uint8_t* masks[EDITOR_ELEMENT_CODES];
    int16_t page_drawn;        // -1 none
    bool shown;                // the window has been shown (the dissolve is done)
    bool track_changed;        // the terrain check is due
    int16_t report;            // a result to report, -1 none
    int16_t name_code;         // the code whose name is shown, -1 none
    int16_t name_width;        // pixels of the name shown
    bool done;
    // The map cursor's cell on the screen and shape while it blinks there.
    int16_t cursor_x, cursor_y;
    uint8_t cursor_shape;
    // The palette outline while it is drawn.
    int16_t outline_x1, outline_y1, outline_x2, outline_y2;
};

editor_screen screen;

// --- texts ---------------------------------------------------------------------

// A text of "tedit", copied out within its entry (empty when missing).
const char* editor_text(const char* id, char* out, size_t capacity)
{
    resource_text_copy(screen.tedit, id, out, capacity);
    return out;
}

void show_message(const char* text)
{
    show_dialog(DIALOG_MESSAGE, 1, text, DIALOG_CENTRED, DIALOG_CENTRED, dialog_border_color, nullptr, 0, 0);
}

int16_t ask(const char* text, int16_t initial)
{
    return show_dialog(DIALOG_MENU, 1, text, DIALOG_CENTRED, DIALOG_CENTRED, dialog_border_color, nullptr, 0, initial);
}

void report_result(int16_t result)
{
    if (result < 0 || result >= EDITOR_RESULTS) return;
    char text[TEXT_CHARS];
    show_message(editor_text(track_editor_result_texts[result], text, sizeof text));
}

// --- drawing ---------------------------------------------------------------------

void draw_terrain(uint8_t terrain, int16_t x, int16_t y)
{
    if (terrain < TERRAIN_ICONS && screen.terrain_icons[terrain] != nullptr)
        sprite_copy_image_at(screen.terrain_icons[terrain], x, y);
}

void draw_piece(uint8_t code, int16_t x, int16_t y)
{
    // Codes past the icon tables (hill-road variants, or a damaged map's
    // values) have no icon and draw nothing.
    if (code >= EDITOR_ELEMENT_CODES || screen.icons[code] == nullptr || screen.masks[code] == nullptr) return;
    sprite_putimage_and(screen.masks[code], x, y);
    sprite_putimage_or(screen.icons[code], x, y);
}

uint8_t terrain_at(int16_t column, int16_t row)
{
    if (column < 0 || column >= TRACK_GRID || row < 0 || row >= TRACK_GRID) return DRAWN_NOTHING;
    return track_terrain_map[terrainrows[row] + column];
}

uint8_t element_at(int16_t column, int16_t row) { return track_element_map[trackrows[row] + column]; }

// The piece `code` with its main cell at (column, row) of the map and at
// (x, y) on the screen: the terrain of every cell it covers within the
// view, then its mask and picture.
void draw_piece_over_terrain(uint8_t code, int16_t column, int16_t row, int16_t x, int16_t y, int16_t first_column,
                             int16_t first_row)
{
    const uint8_t size = track_piece_size_flags(code);
    const int16_t wide = (size & TRACK_PIECE_TWO_COLUMNS) != 0 ? 2 : 1;
    const int16_t tall = (size & TRACK_PIECE_TWO_ROWS) != 0 ? 2 : 1;
    for (int16_t dy = 0; dy < tall; ++dy)
        for (int16_t dx = 0; dx < wide; ++dx) {
            const int16_t c = static_cast<int16_t>(column + dx), r = static_cast<int16_t>(row + dy);
            if (c < first_column || r < first_row) continue;
            draw_terrain(terrain_at(c, r), static_cast<int16_t>(x + CELL * dx), static_cast<int16_t>(y + CELL * dy));
        }
    draw_piece(code, x, y);
}

void invalidate_map() { std::memset(track_editor_drawn_terrain, DRAWN_NOTHING, sizeof track_editor_drawn_terrain); }

void draw_map_scroll_bars()
{
    const track_editor_state& e = track_editor;
    scrollbar_update(SCROLLBAR_DRAW, 9, 192, 181, 5, e.view_column, EDITOR_VIEW_COLUMNS, TRACK_GRID);
    scrollbar_update(SCROLLBAR_DRAW, 202, 5, 4, 176, e.view_row, EDITOR_VIEW_ROWS, TRACK_GRID);
}

void draw_page_bar()
{
    const int16_t page = track_editor.page;
    if (page == EDITOR_TERRAIN_PAGE) scrollbar_update(SCROLLBAR_DRAW, 221, 95, 133, 5, 0, 1, 1);
    else scrollbar_update(SCROLLBAR_DRAW, 221, 95, 133, 5, static_cast<int16_t>(page - 1), 1, EDITOR_LAST_PIECE_PAGE);
}

void draw_static_screen()
{
    char text[TEXT_CHARS];
    sprite_select_target(screen.window);
    sprite_clear_target(0);
    draw_button(editor_text("bti", text, sizeof text), 217, 3, 102, 22, button_top_color, button_bottom_color,
                button_fill_color, 0);
    draw_three_color_beveled_border(5, 0, 206, 190, 11, 9, 1);
    draw_three_color_beveled_border(217, 32, 102, 158, 11, 9, 1);
    const struct {
        const char* id;
        int16_t x, y, width;
    } buttons[] = {{"bsc", 221, SCENERY_Y, 94}, {"blo", 221, LOAD_NEW_Y, 46}, {"bsa", 221, SAVE_EXIT_Y, 46},
                   {"bcl", 269, LOAD_NEW_Y, 46}, {"bex", 269, SAVE_EXIT_Y, 46}};
    for (const auto& b : buttons)
        draw_button(editor_text(b.id, text, sizeof text), b.x, b.y, b.width, 14, button_top_color, button_bottom_color,
                    button_fill_color, 0);
}

// The cursor's picture in the window of its shape: the frame with the tile's
// icon in it, or on the terrain page the terrain icon framed.
void compose_cursor()
{
    const uint8_t shape = track_editor_cursor_size();
    sprite_select_target(screen.cursor_windows[shape]);
    if (track_editor.page == EDITOR_TERRAIN_PAGE) {
        draw_terrain(track_editor.tile, 0, 0);
        sprite_draw_rect_outline(0, 0, CELL - 1, CELL - 1, static_cast<uint8_t>(performGraphColor));
    } else {
        sprite_copy_image_at(screen.cursor_frames[shape], 0, 0);
        draw_piece(track_editor.tile, 0, 0);
    }
}

// The code whose name the tile line shows.
uint8_t named_code()
{
    const track_editor_state& e = track_editor;
    if (!e.palette_active) return track_editor_map_tile(e.map_column, e.map_row);
    if (e.page == EDITOR_TERRAIN_PAGE) return 0;
    const uint8_t v = track_editor_palette_cell(e.page, e.palette_column, e.palette_row);
    return v > PALETTE_LAST_CODE ? 0 : v;
}

void draw_tile_name()
{
    const uint8_t code = named_code();
    if (code == screen.name_code) return;
    screen.name_code = code;
    char text[NAME_CHARS] = {};
    if (code < EDITOR_ELEMENT_CODES) editor_text(track_editor_data.name_ids[code], text, sizeof text);
    sprite_select_target(screen.window);
    font_set_colors(static_cast<uint8_t>(dialog_fnt_colour), 0);
    font_draw_text_opaque(text, NAME_X, NAME_Y);
    const int16_t width = font_text_width(text);
    if (width < screen.name_width)
        sprite_fill_rect_clipped(static_cast<int16_t>(NAME_X + width), NAME_Y,
                                 static_cast<int16_t>(screen.name_width - width), font_glyph_height, 0);
    screen.name_width = width;
}

void show_window()
{
    mouse_draw_opaque_check();
    if (!screen.shown) {
        sprite_blit_to_video(screen.window, 0);
        screen.shown = true;
    } else {
        sprite_blit_to_video(screen.window, BLIT_TO_VIDEO_PLAIN);
    }
    mouse_draw_transparent_check();
}

// --- the blinking cursors -----------------------------------------------------------

struct outline {
    int16_t x1, y1, x2, y2;
};

outline palette_outline()
{
    const track_editor_state& e = track_editor;
    const int16_t x = static_cast<int16_t>(PALETTE_X + CELL * e.palette_column);
    switch (e.palette_row) {
    case PALETTE_ROW_PAGE_BAR: return {PALETTE_X, PAGE_BAR_Y, PALETTE_X + PALETTE_WIDTH - 1, PAGE_BAR_Y + 7};
    case PALETTE_ROW_SCENERY: return {PALETTE_X, SCENERY_Y, PALETTE_X + PALETTE_WIDTH - 1, SCENERY_Y + 15};
    case PALETTE_ROW_LOAD_NEW:
    case PALETTE_ROW_SAVE_EXIT: {
        const int16_t y = e.palette_row == PALETTE_ROW_LOAD_NEW ? LOAD_NEW_Y : SAVE_EXIT_Y;
        const int16_t bx = e.palette_column == 0 ? PALETTE_X : RIGHT_BUTTON_X;
        return {bx, y, static_cast<int16_t>(bx + 47), static_cast<int16_t>(y + 15)};
    }
    default: break;
    }
    const int16_t y = static_cast<int16_t>(PALETTE_Y + CELL * e.palette_row);
    uint8_t size = 0;
    if (e.page != EDITOR_TERRAIN_PAGE) {
        const uint8_t v = track_editor_palette_cell(e.page, e.palette_column, e.palette_row);
        if (v <= PALETTE_LAST_CODE) size = track_piece_size_flags(v);
    }
    const int16_t w = (size & TRACK_PIECE_TWO_COLUMNS) != 0 ? 2 * CELL : CELL;
    const int16_t h = (size & TRACK_PIECE_TWO_ROWS) != 0 ? 2 * CELL : CELL;
    return {x, y, static_cast<int16_t>(x + w - 1), static_cast<int16_t>(y + h - 1)};
}

void cursor_prepare()
{
    const track_editor_state& e = track_editor;
    screen.cursor_shape = track_editor_cursor_size();
    screen.cursor_x = static_cast<int16_t>(MAP_X + CELL * (e.map_column - e.view_column));
    screen.cursor_y = static_cast<int16_t>(MAP_Y + CELL * (e.map_row - e.view_row));
    if (!e.palette_active) {
        mouse_draw_opaque_check();
        sprite_select_screen();
        sprite_clear_shape_alt(screen.cursor_buffers[screen.cursor_shape], screen.cursor_x, screen.cursor_y);
        mouse_draw_transparent_check();
    }
    track_editor.blink_phase = 0;
}

// Shows (phase 1) or hides (phase 0) the cursor on the screen.
void cursor_show(uint8_t phase)
{
    if (phase == track_editor.blink_phase) return;
    track_editor.blink_phase = phase;
    mouse_draw_opaque_check();
    sprite_select_screen();
    if (track_editor.palette_active) {
        // Drawn and taken away again at the same place, whatever moved meanwhile.
        if (phase != 0) {
            const outline o = palette_outline();
            screen.outline_x1 = o.x1;
            screen.outline_y1 = o.y1;
            screen.outline_x2 = o.x2;
            screen.outline_y2 = o.y2;
        }
        sprite_xor_rect_outline(screen.outline_x1, screen.outline_y1, screen.outline_x2, screen.outline_y2,
                                track_editor_highlight_color);
    } else {
        const uint8_t* picture = phase != 0 ? sprite_window_image(screen.cursor_windows[screen.cursor_shape])
                                            : screen.cursor_buffers[screen.cursor_shape];
        sprite_copy_image_at(picture, screen.cursor_x, screen.cursor_y);
    }
    mouse_draw_transparent_check();
}

// --- the route walk -----------------------------------------------------------------

void walk_show(int16_t step)
{
    track_editor_state& e = track_editor;
    const int16_t count = track_pieces_counter;
    if (step >= count) step = count;
    const int16_t i = static_cast<int16_t>(step - 1);
    e.map_column = track_route_columns[i];
    e.map_row = track_route_rows[i];
    if (e.map_column >= TRACK_GRID) e.map_column = TRACK_GRID - 1;
    if (e.map_row >= TRACK_GRID) e.map_row = TRACK_GRID - 1;
    if (step >= count) {
        e.walk_step = 0;
        e.tile = e.walk_saved_tile;
    } else {
        e.walk_step = step;
        e.tile = element_at(e.map_column, e.map_row);
    }
}

void validate_track()
{
    track_editor_state& e = track_editor;
    const int16_t result = track_setup();
    report_result(result);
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
    const int16_t scenery = static_cast<int8_t>(track_element_map[TRACK_SCENERY_BYTE]);
    const int16_t choice = ask(editor_text("mss", text, sizeof text), scenery);
    // Mend: a choice past the five sceneries (a longer text) would name a sky
    // the race cannot load; only 0..4 are taken.
    if (choice < 0 || choice == SCENERY_CANCEL || choice >= TRACK_SCENERIES) return;
    track_element_map[TRACK_SCENERY_BYTE] = static_cast<uint8_t>(choice);
    track_editor.modified = 1;
}

void after_new_map()
{
    track_editor_forget_placement();
    screen.name_code = -1;
    invalidate_map();
}

void new_track()
{
    char text[TEXT_CHARS];
    const int16_t choice = ask(editor_text("men", text, sizeof text), 0);
    if (choice < 0 || choice >= EDITOR_TEMPLATES) return;
    track_editor_new_track(choice);
    after_new_map();
}

void load_track()
{
    track_editor_state& e = track_editor;
    if (e.modified != 0) {
        char text[TEXT_CHARS];
        if (ask(editor_text("chl", text, sizeof text), 0) == 0) {
            track_editor_save_track();
            return;
        }
    }
    // Mend: the chosen name was cut to the track name's 8 characters, which
    // could name another file; any listed name fits here, and one longer than
    // a track name is refused when it is loaded.
    char name[FILE_DIALOG_NAME_SLOT] = {};
    std::memcpy(name, gameconfig.track_name, sizeof gameconfig.track_name - 1);
    const uint8_t busy = g_is_busy;
    g_is_busy = 1;
    const int16_t chosen = do_fileselect_dialog(track_directory, name, sizeof name, ".trk", dialog_text("trk"));
    g_is_busy = busy;
    if (chosen == 0 || track_editor_load_file(name) == 0) return;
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
    if (ask(editor_text("chx", text, sizeof text), 0) == 0) track_editor_save_track();
    else screen.done = true;
}

void take_from_palette()
{
    track_editor_state& e = track_editor;
    switch (e.palette_row) {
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
        if ((size & TRACK_PIECE_TWO_ROWS) != 0 && e.map_row - e.view_row == EDITOR_VIEW_ROWS - 1) --e.map_row;
        if ((size & TRACK_PIECE_TWO_COLUMNS) != 0 && e.map_column - e.view_column == EDITOR_VIEW_COLUMNS - 1)
            --e.map_column;
    }
    e.palette_active = 0;
}

// --- input ---------------------------------------------------------------------------

struct pointed {
    int16_t column, row;
};

pointed map_cell_under_mouse()
{
    const track_editor_state& e = track_editor;
    int16_t column = legacy_s16_div_or_zero(static_cast<int16_t>(mouse_xpos - MAP_X), CELL);
    int16_t row = legacy_s16_div_or_zero(static_cast<int16_t>(mouse_ypos - MAP_Y), CELL);
    if (e.page != EDITOR_TERRAIN_PAGE) {
        const uint8_t size = track_piece_size_flags(e.tile);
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
    const int16_t column = row == PALETTE_ROW_SCENERY || mouse_xpos < RIGHT_BUTTON_X ? 0 : PALETTE_RIGHT_BUTTON_COLUMN;
    return {column, row};
}

bool mouse_held() { return kbormouse != 0 && (mouse_butstate & (MOUSE_BUTTON_LEFT | MOUSE_BUTTON_RIGHT)) != 0; }

// A press on a scroll bar or the page bar, dragged or stepped.
void press_bar(int16_t area)
{
    track_editor_state& e = track_editor;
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
        first = after;
        cursor = static_cast<int16_t>(cursor + (after - before));
        if (cursor < 0) cursor = 0;
        if (cursor > TRACK_GRID - 1) cursor = TRACK_GRID - 1;
        e.palette_active = 0;
        invalidate_map();
    } else {
        const int16_t at = e.page > 0 ? static_cast<int16_t>(e.page - 1) : 0;
        int16_t page =
            static_cast<int16_t>(scrollbar_update(SCROLLBAR_PRESS, 221, 95, 133, 5, at, 1, EDITOR_LAST_PIECE_PAGE) + 1);
        if (page < EDITOR_FIRST_PIECE_PAGE) page = EDITOR_FIRST_PIECE_PAGE;
        if (page > EDITOR_LAST_PIECE_PAGE) page = EDITOR_LAST_PIECE_PAGE;
        e.page = page;
        e.palette_active = 1;
        screen.page_drawn = -1;
    }
}

void press_enter()
{
    if (track_editor.palette_active) {
        take_from_palette();
    } else if (track_editor_place_tile() != 0) {
        screen.track_changed = true;
    }
}

// Keys of the table, on whichever side is active.
void handle_key(uint16_t key)
{
    track_editor_state& e = track_editor;
    if (key >= KEY_F1 && key <= KEY_F10 && (key & 0xFF) == 0) {
        e.page = static_cast<int16_t>(((key - KEY_F1) >> 8) + 1);
        return;
    }
    switch (key) {
    case KEY_SHIFT_F1:
        e.page = EDITOR_TERRAIN_PAGE;
        e.tile = 0;
        return;
    case KEY_SPACE:
    case KEY_INSERT: e.palette_active = e.palette_active != 0 ? 0 : 1; return;
    case KEY_PLUS: track_editor_page_step(1); return;
    case KEY_MINUS: track_editor_page_step(-1); return;
    case 'C':
    case 'c': validate_track(); return;
    case KEY_ENTER: press_enter(); return;
    default: break;
    }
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
        if (e.walk_step != 0) {
            if (walk_input(key, hit, moved, &walk)) break;
            continue;
        }
        if ((hit == AREA_MAP_COLUMNS || hit == AREA_MAP_ROWS || hit == AREA_PAGE_BAR) && mouse_held()) {
            press_bar(hit);
            break;
        }
        if (hit == AREA_MAP || hit == AREA_PALETTE) {
            const bool palette = hit == AREA_PALETTE;
            const pointed p = palette ? palette_cell_under_mouse() : map_cell_under_mouse();
            const int16_t column = palette ? e.palette_column : e.map_column;
            const int16_t row = palette ? e.palette_row : e.map_row;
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
            if (key == KEY_SPACE || key == KEY_ENTER) {
                cursor_show(0);
                press_enter();
                break;
            }
        }
        if (key != 0) {
            cursor_show(0);
            handle_key(key);
            break;
        }
    }
    cursor_show(0);
}

// --- one pass ------------------------------------------------------------------------

void editor_pass()
{
    track_editor_state& e = track_editor;
    const int16_t column = e.map_column, row = e.map_row;
    if (!e.palette_active && track_editor_follow_cursor() != 0) invalidate_map();
    sprite_select_target(screen.window);
    if (e.page != screen.page_drawn) {
        track_editor_palette_to_main();
        preRender_icons(e.page);
        draw_page_bar();
        screen.page_drawn = e.page;
    }
    if (screen.track_changed) {
        screen.track_changed = false;
        const int16_t removed = track_editor_remove_invalid_terrain_tiles();
        if (removed != 0) screen.report = removed;
    }
    sprite_select_target(screen.window);
    draw_map_scroll_bars();
    draw_2DtrackMap(e.view_column, e.view_row, track_editor_drawn_elements, track_editor_drawn_terrain);
    compose_cursor();
    draw_tile_name();
    show_window();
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

// --- set-up and release ------------------------------------------------------------

// Loads and checks the editor's data and makes its windows: null, or what
// is wrong with the data (nothing is then left loaded).
const char* editor_open()
{
    editor_screen& s = screen;
    s = editor_screen{};
    s.bank = file_load_shape2d_fatal("sdtedit");
    for (int t = 0; t < TERRAIN_ICONS; ++t) s.terrain_icons[t] = locate_shape_fatal(s.bank, terrain_icon_names[t]);
    for (int k = 0; k < CURSOR_SHAPES; ++k) {
        const char frame[5] = {'c', 'r', 's', static_cast<char>('0' + k), '\0'};
        const char buffer[5] = {'u', 'c', 'r', static_cast<char>('0' + k), '\0'};
        s.cursor_frames[k] = locate_shape_fatal(s.bank, frame);
        s.cursor_buffers[k] = locate_shape_fatal(s.bank, buffer);
    }
    // Mend: the DOS program took the buffers' sizes on trust; a buffer that
    // is not its cursor frame's size would be written past its picture.
    const char* fault = nullptr;
    for (int k = 0; k < CURSOR_SHAPES && fault == nullptr; ++k)
        if (shape2d_get_width(s.cursor_frames[k]) != shape2d_get_width(s.cursor_buffers[k]) ||
            shape2d_get_height(s.cursor_frames[k]) != shape2d_get_height(s.cursor_buffers[k]))
            fault = "a cursor buffer of \"sdtedit\" is not its frame's size";
    if (fault == nullptr) {
        s.tedit = file_load_resfile("tedit");
        fault = track_editor_tables_read(s.tedit);
    }
    for (int code = 0; code < EDITOR_ELEMENT_CODES && fault == nullptr; ++code) {
        s.icons[code] = locate_shape_nofatal(s.bank, track_editor_data.icon_names[code]);
        s.masks[code] = locate_shape_nofatal(s.bank, track_editor_data.mask_names[code]);
        if (s.icons[code] == nullptr || s.masks[code] == nullptr)
            fault = "an icon named by \"snam\" or \"mnam\" is not in \"sdtedit\"";
    }
    // Mend: editor data that failed its check ended the game, also when the
    // editor opened by itself for a track that failed its own check (so then
    // every "Drive" ended the game); the caller says what is wrong and goes
    // on without the editor instead.
    if (fault != nullptr) {
        if (s.tedit != nullptr) mmgr_free(s.tedit);
        mmgr_free(s.bank);
        s = editor_screen{};
        return fault;
    }
    for (int k = 0; k < CURSOR_SHAPES; ++k)
        s.cursor_windows[k] = sprite_make_wnd(static_cast<int16_t>(shape2d_get_width(s.cursor_frames[k])),
                                              static_cast<int16_t>(shape2d_get_height(s.cursor_frames[k])));
    s.window = sprite_make_wnd(SCREEN_WIDTH, SCREEN_HEIGHT);
    draw_static_screen();
    s.page_drawn = -1;
    s.report = -1;
    s.name_code = -1;
    invalidate_map();
    return nullptr;
}

void editor_close()
{
    editor_screen& s = screen;
    sprite_free_wnd(s.window);
    mmgr_free(s.tedit);
    for (int k = CURSOR_SHAPES - 1; k >= 0; --k) sprite_free_wnd(s.cursor_windows[k]);
    mmgr_free(s.bank);
    s = editor_screen{};
}

} // namespace

void draw_2DtrackMap(int16_t first_column, int16_t first_row, uint8_t* previous_elements, uint8_t* previous_terrain)
{
    sprite_context saved;
    sprite_save_context(&saved);
    sprite_set_target_clip_bounds(MAP_X, MAP_RIGHT, MAP_Y, MAP_BOTTOM);
    bool redraw[EDITOR_VIEW_CELLS] = {};
    for (int16_t i = 0; i < EDITOR_VIEW_ROWS; ++i)
        for (int16_t j = 0; j < EDITOR_VIEW_COLUMNS; ++j) {
            const int16_t column = static_cast<int16_t>(first_column + j), row = static_cast<int16_t>(first_row + i);
            const int at = i * EDITOR_VIEW_COLUMNS + j;
            const uint8_t code = element_at(column, row);
            const uint8_t key = code >= ELEMENT_FILLER_NW ? DRAWN_FILLER : code;
            if (previous_elements[at] == key && previous_terrain[at] == terrain_at(column, row)) continue;
            redraw[at] = true;
            // A changed part of a piece draws the piece again from its main cell.
            const int16_t mi = static_cast<int16_t>(code == ELEMENT_FILLER_W ? i : i - 1);
            const int16_t mj = static_cast<int16_t>(code == ELEMENT_FILLER_N ? j : j - 1);
            if (key == DRAWN_FILLER && mi >= 0 && mj >= 0) redraw[mi * EDITOR_VIEW_COLUMNS + mj] = true;
        }
    for (int16_t i = 0; i < EDITOR_VIEW_ROWS; ++i)
        for (int16_t j = 0; j < EDITOR_VIEW_COLUMNS; ++j) {
            const int at = i * EDITOR_VIEW_COLUMNS + j;
            if (!redraw[at]) continue;
            const int16_t column = static_cast<int16_t>(first_column + j), row = static_cast<int16_t>(first_row + i);
            const int16_t x = static_cast<int16_t>(MAP_X + CELL * j), y = static_cast<int16_t>(MAP_Y + CELL * i);
            const uint8_t code = element_at(column, row);
            const uint8_t terrain = terrain_at(column, row);
            previous_terrain[at] = terrain;
            if (code >= ELEMENT_FILLER_NW) {
                previous_elements[at] = DRAWN_FILLER;
                // The part of a piece whose main cell lies outside the view is
                // drawn from where that cell would be.
                const int16_t dc = code == ELEMENT_FILLER_N ? 0 : 1;
                const int16_t dr = code == ELEMENT_FILLER_W ? 0 : 1;
                if ((j == 0 && dc != 0) || (i == 0 && dr != 0)) {
                    draw_terrain(terrain, x, y);
                    draw_piece_over_terrain(track_editor_map_tile(column, row), static_cast<int16_t>(column - dc),
                                            static_cast<int16_t>(row - dr), static_cast<int16_t>(x - CELL * dc),
                                            static_cast<int16_t>(y - CELL * dr), first_column, first_row);
                }
                continue;
            }
            previous_elements[at] = code;
            draw_terrain(terrain, x, y);
            if (code != 0) draw_piece_over_terrain(code, column, row, x, y, first_column, first_row);
        }
    sprite_restore_context(&saved);
}

void preRender_icons(int16_t page)
{
    sprite_fill_rect_clipped(PALETTE_X, PALETTE_Y, PALETTE_WIDTH, EDITOR_PAGE_ROWS * CELL, 0);
    for (int16_t row = 0; row < EDITOR_PAGE_ROWS; ++row)
        for (int16_t column = 0; column < EDITOR_PAGE_COLUMNS; ++column) {
            const uint8_t v = track_editor_palette_cell(page, column, row);
            if (v > PALETTE_LAST_CODE) continue;
            const int16_t x = static_cast<int16_t>(PALETTE_X + CELL * column);
            const int16_t y = static_cast<int16_t>(PALETTE_Y + CELL * row);
            if (page == EDITOR_TERRAIN_PAGE) {
                draw_terrain(v, x, y);
                continue;
            }
            const uint8_t size = track_piece_size_flags(v);
            for (int16_t dy = 0; dy < ((size & TRACK_PIECE_TWO_ROWS) != 0 ? 2 : 1); ++dy)
                for (int16_t dx = 0; dx < ((size & TRACK_PIECE_TWO_COLUMNS) != 0 ? 2 : 1); ++dx)
                    draw_terrain(0, static_cast<int16_t>(x + CELL * dx), static_cast<int16_t>(y + CELL * dy));
            draw_piece(v, x, y);
        }
}

int16_t track_editor_load_file(const char* name)
{
    char path[FILE_PATH_BUF_CHARS];
    if (!file_dialog_name_is_safe(name) || std::strlen(name) >= sizeof gameconfig.track_name ||
        file_build_path(track_directory, name, ".trk", path, FILE_PATH_BUF_CHARS) == 0 ||
        track_file_read(path, track_element_map) != 0) {
        show_message(dialog_text("btr"));
        return 0;
    }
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
        if (do_savefile_dialog(track_directory, name, dialog_text("trk")) == 0) break;
        char path[FILE_PATH_BUF_CHARS];
        if (file_build_path(track_directory, name, ".trk", path, FILE_PATH_BUF_CHARS) == 0) {
            show_message(dialog_text("ser"));
            continue;
        }
        if (file_size_of(path) >= 0) {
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
        show_message(dialog_text("ser"));
    }
    g_is_busy = busy;
    return saved;
}

void track_editor_damaged_text(const char* fault, char* out, size_t capacity)
{
    if (capacity == 0) return;
    const char* head = dialog_text("tdm");
    std::snprintf(out, capacity, "%s", head != nullptr ? head : "");
    // The fault's words, broken into lines the box can hold on the screen.
    char line[DIALOG_LINE_CHARS] = "";
    for (const char* word = fault; *word != '\0';) {
        while (*word == ' ') ++word;
        const size_t length = std::strcspn(word, " ");
        if (length == 0) break;
        char wider[DIALOG_LINE_CHARS];
        std::snprintf(wider, sizeof wider, "%s%s%.*s", line, line[0] != '\0' ? " " : "", static_cast<int>(length), word);
        if (line[0] != '\0' && font_text_width(wider) > DIALOG_LINE_WIDTH_MAX) {
            const size_t used = std::strlen(out);
            std::snprintf(out + used, capacity - used, "%s%c", line, DIALOG_LINE_BREAK);
            std::snprintf(line, sizeof line, "%.*s", static_cast<int>(length), word);
        } else {
            std::memcpy(line, wider, sizeof line);
        }
        word += length;
    }
    const size_t used = std::strlen(out);
    std::snprintf(out + used, capacity - used, "%s%c", line, DIALOG_LINE_BREAK);
}

void load_tracks_menu_shapes()
{
    const char* fault = editor_open();
    if (fault != nullptr) {
        char text[TEXT_CHARS];
        track_editor_damaged_text(fault, text, sizeof text);
        show_message(text);
        return;
    }
    track_editor_start();
    while (!screen.done) editor_pass();
    editor_close();
}

void track_editor_reset()
{
    screen = editor_screen{};
    std::memset(track_editor_drawn_elements, 0, sizeof track_editor_drawn_elements);
    std::memset(track_editor_drawn_terrain, 0, sizeof track_editor_drawn_terrain);
}
