// SPDX-License-Identifier: GPL-2.0-or-later
// The track editor's screen (see the header).
#include "shell/track_editor_screen.h"

#include <cstring>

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
#include "runtime/legacy_int.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "shell/dialog.h"
#include "shell/main_menu.h"
#include "shell/scrollbar.h"
#include "shell/text_entry.h"
#include "simulation/game_state.h"
#include "simulation/track_catalogue.h"

using namespace track_editor_screen;

// Per view cell, at index row * EDITOR_VIEW_COLUMNS + column, the element code last drawn there;
// draw_2DtrackMap compares it with the map to skip unchanged cells, and every filler code is
// stored as DRAWN_FILLER.
uint8_t track_editor_drawn_elements[EDITOR_VIEW_CELLS];
uint8_t track_editor_drawn_terrain[EDITOR_VIEW_CELLS];

namespace {

// Every code from ELEMENT_FILLER_NW up collapses to this one key, so the element cache does not
// tell one filler kind from another.
constexpr uint8_t DRAWN_FILLER = 255;
constexpr uint8_t DRAWN_NOTHING = 255; // a terrain code never drawn: the cell is drawn again
constexpr int NAME_CHARS = 64;

// Indexed by terrain code, 0..TERRAIN_CODE_LAST; editor_open looks up each name in the "sdtedit"
// bank and stops the program when one is missing.
const char* const terrain_icon_names[TERRAIN_ICONS] = {"flat", "lake", "lak1", "lak2", "lak3", "lak4", "high",
                                                       "goun", "gouw", "gous", "goue", "gou1", "gou2", "gou3",
                                                       "gou4", "gou5", "gou6", "gou7", "gou8"};

// Copies the terrain picture opaquely over the cell; a code past the table, or one without a
// loaded icon, draws nothing.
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
    // The mask goes in first with AND so the icon's OR lands on cleared pixels while the terrain
    // stays visible around the piece; reversing the two calls would mix the icon into the terrain.
    sprite_putimage_and(screen.masks[code], x, y);
    sprite_putimage_or(screen.icons[code], x, y);
}

// The piece `code` with its main cell at (column, row) of the map and at
// (x, y) on the screen: the terrain of every cell it covers within the
// view and the map, then its mask and picture.
void draw_piece_over_terrain(uint8_t code, int16_t column, int16_t row, int16_t x, int16_t y, int16_t first_column,
                             int16_t first_row)
{
    // One or two cells each way, from the piece's size flags; for example a piece with both flags
    // covers a 2 x 2 block, with (column, row) as its top-left.
    const uint8_t size = track_piece_size_flags(code);
    const int16_t wide = (size & TRACK_PIECE_TWO_COLUMNS) != 0 ? 2 : 1;
    const int16_t tall = (size & TRACK_PIECE_TWO_ROWS) != 0 ? 2 : 1;
    for (int16_t dy = 0; dy < tall; ++dy)
        for (int16_t dx = 0; dx < wide; ++dx) {
            const int16_t c = static_cast<int16_t>(column + dx), r = static_cast<int16_t>(row + dy);
            // Covered cells before the view's first column or row, or off the 30-cell grid, get no
            // terrain; for example a two-column piece at column 29 skips column 30. Pixels past
            // the view's right and bottom edges are cut by the clip bounds that draw_2DtrackMap
            // sets.
            if (c < first_column || r < first_row || c >= TRACK_GRID || r >= TRACK_GRID) continue;
            draw_terrain(track_terrain_cell(c, r), static_cast<int16_t>(x + CELL * dx),
                         static_cast<int16_t>(y + CELL * dy));
        }
    // The piece is drawn only after all of its terrain, so no terrain cell covers part of it.
    draw_piece(code, x, y);
}

// Builds the fixed parts into screen.window: cleared to colour 0, the title button, the map and
// palette frames, and the five buttons. It needs screen.window made and "tedit" loaded first,
// which is the order editor_open keeps.
void draw_static_screen()
{
    char text[TEXT_CHARS];
    sprite_select_target(screen.window);
    sprite_clear_target(0);
    draw_button(editor_text("bti", text, sizeof text), 217, 3, 102, 22, button_top_color, button_bottom_color,
                button_fill_color, 0);
    draw_three_color_beveled_border(5, 0, 206, 190, 11, 9, 1);
    draw_three_color_beveled_border(217, 32, 102, 158, 11, 9, 1);
    // Scenery spans the palette at 94 pixels; load and save sit on the left at x 221, and the
    // "bcl" and exit buttons on the right at x 269, matching the palette rows of the model's
    // header.
    const struct {
        const char* id;
        int16_t x, y, width;
    } buttons[] = {{"bsc", 221, SCENERY_Y, 94}, {"blo", 221, LOAD_NEW_Y, 46}, {"bsa", 221, SAVE_EXIT_Y, 46},
                   {"bcl", 269, LOAD_NEW_Y, 46}, {"bex", 269, SAVE_EXIT_Y, 46}};
    for (const auto& b : buttons)
        draw_button(editor_text(b.id, text, sizeof text), b.x, b.y, b.width, 14, button_top_color, button_bottom_color,
                    button_fill_color, 0);
}

// The code whose name the tile line shows.
uint8_t named_code()
{
    // On the map side the name is that of the piece covering the cursor cell; a filler cell gives
    // its piece's code.
    const track_editor_state& e = track_editor;
    if (!e.palette_active) return track_editor_map_tile(e.map_column, e.map_row);
    if (e.page == EDITOR_TERRAIN_PAGE) return 0;
    const uint8_t v = track_editor_palette_cell(e.page, e.palette_column, e.palette_row);
    // Palette values above PALETTE_LAST_CODE, and every cell of the terrain page, show as code 0.
    return v > PALETTE_LAST_CODE ? 0 : v;
}

struct outline {
    int16_t x1, y1, x2, y2;
};

// Button rows give fixed rectangles. For example, the page bar is (220, 132) to (315, 139), and
// the scenery button is the full palette width and 16 pixels tall.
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
        // Column 0 selects the left button; any other column selects the right one.
        const int16_t bx = e.palette_column == 0 ? PALETTE_X : RIGHT_BUTTON_X;
        return {bx, y, static_cast<int16_t>(bx + 47), static_cast<int16_t>(y + 15)};
    }
    default: break;
    }
    // Icon rows start at PALETTE_Y; for example, row 2 gives y = 36 + 32 = 68.
    const int16_t y = static_cast<int16_t>(PALETTE_Y + CELL * e.palette_row);
    uint8_t size = 0;
    if (e.page != EDITOR_TERRAIN_PAGE) {
        const uint8_t v = track_editor_palette_cell(e.page, e.palette_column, e.palette_row);
        // The outline covers the whole icon: 32 pixels wide for a two-column piece. Non-piece
        // values, and all terrain-page cells, keep size 0 and get a single 16 x 16 cell.
        if (v <= PALETTE_LAST_CODE) size = track_piece_size_flags(v);
    }
    const int16_t w = (size & TRACK_PIECE_TWO_COLUMNS) != 0 ? 2 * CELL : CELL;
    const int16_t h = (size & TRACK_PIECE_TWO_ROWS) != 0 ? 2 * CELL : CELL;
    return {x, y, static_cast<int16_t>(x + w - 1), static_cast<int16_t>(y + h - 1)};
}

}  // namespace

namespace track_editor_screen {

// The one record of loaded pictures, windows and drawing state; resetting it to editor_screen{}
// zeroes every pointer and flag.
editor_screen screen;

// Returns out so that a lookup can be passed straight into a draw call.
const char* editor_text(const char* id, char* out, size_t capacity)
{
    resource_text_copy(screen.tedit, id, out, capacity);
    return out;
}

// Only the terrain cache is marked. No terrain code is 255, so every cell then differs from its
// cache and is drawn again.
void invalidate_map() { std::memset(track_editor_drawn_terrain, DRAWN_NOTHING, sizeof track_editor_drawn_terrain); }

// The horizontal bar runs below the map and the vertical one to its right. Each shows a window of
// 12 or 11 cells at the view's first cell out of the 30-cell grid.
void draw_map_scroll_bars()
{
    const track_editor_state& e = track_editor;
    scrollbar_update(SCROLLBAR_DRAW, 9, 192, 181, 5, e.view_column, EDITOR_VIEW_COLUMNS, TRACK_GRID);
    scrollbar_update(SCROLLBAR_DRAW, 202, 5, 4, 176, e.view_row, EDITOR_VIEW_ROWS, TRACK_GRID);
}

void draw_page_bar()
{
    const int16_t page = track_editor.page;
    // The terrain page shows a single full position. Piece pages show position page - 1 of ten;
    // for example, page 4 gives position 3.
    if (page == EDITOR_TERRAIN_PAGE) scrollbar_update(SCROLLBAR_DRAW, 221, 95, 133, 5, 0, 1, 1);
    else scrollbar_update(SCROLLBAR_DRAW, 221, 95, 133, 5, static_cast<int16_t>(page - 1), 1, EDITOR_LAST_PIECE_PAGE);
}

// Leaves the cursor window as the selected target. The shape index, 0..3, comes from
// track_editor_cursor_size and picks both the window and its frame.
void compose_cursor()
{
    const uint8_t shape = track_editor_cursor_size();
    sprite_select_target(screen.cursor_windows[shape]);
    if (track_editor.page == EDITOR_TERRAIN_PAGE) {
        draw_terrain(track_editor.tile, 0, 0);
        // The terrain icon has no frame picture, so a one-cell outline in performGraphColor marks
        // it.
        sprite_draw_rect_outline(0, 0, CELL - 1, CELL - 1, static_cast<uint8_t>(performGraphColor));
    } else {
        sprite_copy_image_at(screen.cursor_frames[shape], 0, 0);
        draw_piece(track_editor.tile, 0, 0);
    }
}

void draw_tile_name()
{
    const uint8_t code = named_code();
    // The name is redrawn only when the code changes. name_code starts at -1, which no uint8_t
    // equals, so the first call always draws.
    if (code == screen.name_code) return;
    screen.name_code = code;
    // Zero-filled so that a code with no name entry draws an empty name.
    char text[NAME_CHARS] = {};
    if (code < EDITOR_ELEMENT_CODES) editor_text(track_editor_data.name_ids[code], text, sizeof text);
    sprite_select_target(screen.window);
    font_set_colors(static_cast<uint8_t>(dialog_fnt_colour), 0);
    font_draw_text_opaque(text, NAME_X, NAME_Y);
    const int16_t width = font_text_width(text);
    // Opaque text overwrites only its own width. The part left over from a longer previous name is
    // cleared; for example, 60 pixels before and 40 now fills 20 pixels from NAME_X + 40.
    if (width < screen.name_width)
        sprite_fill_rect_clipped(static_cast<int16_t>(NAME_X + width), NAME_Y,
                                 static_cast<int16_t>(screen.name_width - width), font_glyph_height, 0);
    screen.name_width = width;
}

void show_window()
{
    // The mouse pointer is handled around the blit so the copy does not draw over or under it.
    mouse_draw_opaque_check();
    if (!screen.shown) {
        // Mode 0 is used for the first showing only; every later call does a plain copy.
        sprite_blit_to_video(screen.window, 0);
        screen.shown = true;
    } else {
        sprite_blit_to_video(screen.window, BLIT_TO_VIDEO_PLAIN);
    }
    mouse_draw_transparent_check();
}

void cursor_prepare()
{
    const track_editor_state& e = track_editor;
    screen.cursor_shape = track_editor_cursor_size();
    // The screen position is relative to the view; for example, map column 14 with view column 10
    // gives x = 8 + 16 * 4 = 72.
    screen.cursor_x = static_cast<int16_t>(MAP_X + CELL * (e.map_column - e.view_column));
    screen.cursor_y = static_cast<int16_t>(MAP_Y + CELL * (e.map_row - e.view_row));
    if (!e.palette_active) {
        mouse_draw_opaque_check();
        sprite_select_screen();
        // On the map side the screen picture under the cursor goes into its shape's buffer;
        // cursor_show(0) copies it back. This must run after the map is drawn and before the
        // cursor is shown.
        sprite_clear_shape_alt(screen.cursor_buffers[screen.cursor_shape], screen.cursor_x, screen.cursor_y);
        mouse_draw_transparent_check();
    }
    // Phase 0 marks the cursor as hidden, so the next cursor_show(1) draws it.
    track_editor.blink_phase = 0;
}

void cursor_show(uint8_t phase)
{
    // A repeated phase is ignored, so each hide undoes exactly one show.
    if (phase == track_editor.blink_phase) return;
    track_editor.blink_phase = phase;
    mouse_draw_opaque_check();
    sprite_select_screen();
    // The palette outline is XORed. Drawing it a second time at the same rectangle removes it,
    // which is why the rectangle is stored on show and reused on hide.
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
        // Showing copies the composed cursor window; hiding copies back the picture saved by
        // cursor_prepare.
        const uint8_t* picture = phase != 0 ? sprite_window_image(screen.cursor_windows[screen.cursor_shape])
                                            : screen.cursor_buffers[screen.cursor_shape];
        sprite_copy_image_at(picture, screen.cursor_x, screen.cursor_y);
    }
    mouse_draw_transparent_check();
}

const char* editor_open()
{
    editor_screen& s = screen;
    // Clears the record first, so a fault path can tell what was loaded; tedit stays null until
    // its load.
    s = editor_screen{};
    s.bank = file_load_shape2d_fatal("sdtedit");
    for (int t = 0; t < TERRAIN_ICONS; ++t) s.terrain_icons[t] = locate_shape_fatal(s.bank, terrain_icon_names[t]);
    for (int k = 0; k < CURSOR_SHAPES; ++k) {
        // Frame k and buffer k are named by k's digit after a fixed prefix, one pair per cursor
        // shape.
        const char frame[5] = {'c', 'r', 's', static_cast<char>('0' + k), '\0'};
        const char buffer[5] = {'u', 'c', 'r', static_cast<char>('0' + k), '\0'};
        s.cursor_frames[k] = locate_shape_fatal(s.bank, frame);
        s.cursor_buffers[k] = locate_shape_fatal(s.bank, buffer);
    }
    // Mend: the DOS program took the buffers' sizes on trust; a buffer that
    // is not its cursor frame's size would be written past its picture.
    const char* fault = nullptr;
    // The check stops at the first mismatch; cursor_show copies buffers and windows of the frame's
    // size at the same place.
    for (int k = 0; k < CURSOR_SHAPES && fault == nullptr; ++k)
        if (shape2d_get_width(s.cursor_frames[k]) != shape2d_get_width(s.cursor_buffers[k]) ||
            shape2d_get_height(s.cursor_frames[k]) != shape2d_get_height(s.cursor_buffers[k]))
            fault = "a cursor buffer of \"sdtedit\" is not its frame's size";
    // "tedit" is loaded and its tables read only when the cursor pictures passed; the tables
    // reader returns null or its own fault text.
    if (fault == nullptr) {
        s.tedit = file_load_resfile("tedit");
        fault = track_editor_tables_read(s.tedit);
    }
    // Icons and masks are looked up without stopping the program, so a missing one becomes a fault
    // text instead.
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
        // tedit is null when the cursor check failed, and the bank is always loaded by now. No
        // window has been made yet, so nothing else needs freeing.
        if (s.tedit != nullptr) mmgr_free(s.tedit);
        mmgr_free(s.bank);
        s = editor_screen{};
        return fault;
    }
    // Each cursor window has its frame's size, so compose_cursor can copy the frame at (0, 0) to
    // fill it.
    for (int k = 0; k < CURSOR_SHAPES; ++k)
        s.cursor_windows[k] = sprite_make_wnd(static_cast<int16_t>(shape2d_get_width(s.cursor_frames[k])),
                                              static_cast<int16_t>(shape2d_get_height(s.cursor_frames[k])));
    s.window = sprite_make_wnd(SCREEN_WIDTH, SCREEN_HEIGHT);
    draw_static_screen();
    // Sentinels of -1 mean that no page, report or name has been drawn yet, so the first pass
    // draws each one.
    s.page_drawn = -1;
    s.report = -1;
    s.name_code = -1;
    // All view cells are marked to be drawn on the first pass.
    invalidate_map();
    return nullptr;
}

// Releases what a successful editor_open made, then clears the record.
void editor_close()
{
    editor_screen& s = screen;
    sprite_free_wnd(s.window);
    mmgr_free(s.tedit);
    for (int k = CURSOR_SHAPES - 1; k >= 0; --k) sprite_free_wnd(s.cursor_windows[k]);
    mmgr_free(s.bank);
    s = editor_screen{};
}

}  // namespace track_editor_screen

// Works in two passes over the 12 x 11 view. The first marks changed cells, and a changed filler
// also marks its piece's main cell. The second draws the marked cells. The clip keeps pieces that
// start or reach past the view inside the map frame.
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
            const uint8_t code = track_element_cell(column, row);
            const uint8_t key = code >= ELEMENT_FILLER_NW ? DRAWN_FILLER : code;
            // A cell is skipped when both its element key and its terrain match the caches.
            if (previous_elements[at] == key && previous_terrain[at] == track_terrain_cell(column, row)) continue;
            redraw[at] = true;
            // A changed part of a piece draws the piece again from its main cell.
            const int16_t mi = static_cast<int16_t>(code == ELEMENT_FILLER_W ? i : i - 1);
            const int16_t mj = static_cast<int16_t>(code == ELEMENT_FILLER_N ? j : j - 1);
            // A main cell outside the view has no cache slot; the second pass draws such a piece
            // from its edge filler instead.
            if (key == DRAWN_FILLER && mi >= 0 && mj >= 0) redraw[mi * EDITOR_VIEW_COLUMNS + mj] = true;
        }
    for (int16_t i = 0; i < EDITOR_VIEW_ROWS; ++i)
        for (int16_t j = 0; j < EDITOR_VIEW_COLUMNS; ++j) {
            const int at = i * EDITOR_VIEW_COLUMNS + j;
            if (!redraw[at]) continue;
            const int16_t column = static_cast<int16_t>(first_column + j), row = static_cast<int16_t>(first_row + i);
            const int16_t x = static_cast<int16_t>(MAP_X + CELL * j), y = static_cast<int16_t>(MAP_Y + CELL * i);
            const uint8_t code = track_element_cell(column, row);
            const uint8_t terrain = track_terrain_cell(column, row);
            previous_terrain[at] = terrain;
            // A filler cell away from the view's top or left edge draws nothing itself: its marked
            // main cell paints the whole piece over it.
            if (code >= ELEMENT_FILLER_NW) {
                previous_elements[at] = DRAWN_FILLER;
                // The part of a piece whose main cell lies outside the view is
                // drawn from where that cell would be.
                const int16_t dc = code == ELEMENT_FILLER_N ? 0 : 1;
                const int16_t dr = code == ELEMENT_FILLER_W ? 0 : 1;
                // Example: with view column 10, a FILLER_W at column 10 (j = 0) draws the piece
                // from column 9 at x = -8. The clip keeps its right half.
                if ((j == 0 && dc != 0) || (i == 0 && dr != 0)) {
                    draw_terrain(terrain, x, y);
                    // track_editor_map_tile resolves the filler to its piece's code for drawing.
                    draw_piece_over_terrain(track_editor_map_tile(column, row), static_cast<int16_t>(column - dc),
                                            static_cast<int16_t>(row - dr), static_cast<int16_t>(x - CELL * dc),
                                            static_cast<int16_t>(y - CELL * dr), first_column, first_row);
                }
                continue;
            }
            previous_elements[at] = code;
            draw_terrain(terrain, x, y);
            // Code 0 is an empty cell, so only its terrain is drawn.
            if (code != 0) draw_piece_over_terrain(code, column, row, x, y, first_column, first_row);
        }
    // Restores the caller's target and clip bounds.
    sprite_restore_context(&saved);
}

void preRender_icons(int16_t page)
{
    // Values above PALETTE_LAST_CODE, the empty cells and a piece's continuation cells, stay
    // cleared to colour 0.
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
            // Piece icons sit on flat terrain (code 0) across every cell they cover, so masked
            // pixels show ground rather than black.
            for (int16_t dy = 0; dy < ((size & TRACK_PIECE_TWO_ROWS) != 0 ? 2 : 1); ++dy)
                for (int16_t dx = 0; dx < ((size & TRACK_PIECE_TWO_COLUMNS) != 0 ? 2 : 1); ++dx)
                    draw_terrain(0, static_cast<int16_t>(x + CELL * dx), static_cast<int16_t>(y + CELL * dy));
            draw_piece(v, x, y);
        }
}

// Both caches are set to 0 here; editor_open's invalidate_map sets the terrain cache to 255 before
// any drawing.
void track_editor_screen_reset()
{
    screen = editor_screen{};
    std::memset(track_editor_drawn_elements, 0, sizeof track_editor_drawn_elements);
    std::memset(track_editor_drawn_terrain, 0, sizeof track_editor_drawn_terrain);
}
