// SPDX-License-Identifier: GPL-2.0-or-later
// The track editor's work on the live track map and its cursors (see the
// header).
#include "shell/track_editor_model.h"

#include <cstring>

#include "platform/input.h"
#include "runtime/legacy_int.h"
#include "shell/menu_input.h"
#include "simulation/game_state.h"
#include "simulation/track_catalogue.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"

// Program start (and the reset): the palette cursor on the scenery button,
// the first page of pieces, no placement.
constexpr track_editor_state editor_at_start()
{
    track_editor_state s{};
    s.palette_row = PALETTE_ROW_SCENERY;
    s.page = EDITOR_FIRST_PIECE_PAGE;
    s.placed_column = -1;
    s.placed_row = -1;
    return s;
}
constexpr track_editor_state EDITOR_AT_START = editor_at_start();
track_editor_state track_editor = EDITOR_AT_START;

namespace {

// The cells of the element map as byte offsets, with the scenery byte after
// the last; the offsets the legacy reads can form all lie in 0..900.
constexpr int ELEMENT_OFFSETS = TRACK_CELLS + 1;

// The pieces that may stand on water and shore.
bool stands_on_water(uint8_t code)
{
    return code == 34 || code == 35 || (code >= 103 && code <= 108) || (code >= 171 && code <= 174);
}

bool is_filler(uint8_t code) { return code >= ELEMENT_FILLER_NW; }

// A byte of "trakdata" at an offset from the element map: reads before or
// past the map stay inside the block, as the DOS program's reads stayed
// inside its data segment; outside it they give 0.
uint8_t element_byte(int32_t offset)
{
    const int32_t at = TRAKDATA_OFS_ELEMENT_MAP + offset;
    if (trakdata_ptr == nullptr || at < 0 || at >= TRAKDATA_SIZE) return 0;
    return trakdata_ptr[at];
}

void set_element(int32_t offset, uint8_t code)
{
    if (offset >= 0 && offset < TRACK_CELLS) track_element_map[offset] = code;
}

// The offset of the row above a row (the row of the piece of a 253 or 254).
int32_t row_above(int16_t row) { return row == 0 ? replay_overflow_acknowledged_word : trackrows[row - 1]; }

bool on_grid(int16_t column, int16_t row) { return column >= 0 && column < TRACK_GRID && row >= 0 && row < TRACK_GRID; }

int16_t clamp(int16_t v, int16_t lo, int16_t hi) { return v < lo ? lo : v > hi ? hi : v; }

uint8_t palette_here()
{
    return track_editor_palette_cell(track_editor.page, track_editor.palette_column, track_editor.palette_row);
}

// Button rows: load and save on the left (column 0), new and exit on the
// right (column 3); the scenery button is one.
void palette_button_column()
{
    int16_t& column = track_editor.palette_column;
    if (track_editor.palette_row == PALETTE_ROW_SCENERY) column = 0;
    else if (track_editor.palette_row > PALETTE_ROW_SCENERY)
        column = column < PALETTE_RIGHT_BUTTON_COLUMN ? 0 : PALETTE_RIGHT_BUTTON_COLUMN;
}

} // namespace

uint8_t track_editor_map_tile(int16_t column, int16_t row)
{
    if (!on_grid(column, row)) return 0;
    const uint8_t code = track_element_cell(column, row);
    if (code == ELEMENT_FILLER_NW) return element_byte(row_above(row) + column - 1);
    if (code == ELEMENT_FILLER_N) return element_byte(row_above(row) + column);
    if (code == ELEMENT_FILLER_W) return element_byte(trackrows[row] + column - 1);
    return code;
}

void track_editor_remove_invalid_multitile_links()
{
    bool claimed[ELEMENT_OFFSETS] = {};
    for (int16_t row = 0; row < TRACK_GRID; ++row) {
        const int32_t here = trackrows[row];
        const int32_t next = row == TRACK_GRID - 1 ? dos_mouse_get_button_count() : trackrows[row + 1];
        for (int16_t column = 0; column < TRACK_GRID; ++column) {
            const int32_t at = here + column;
            const uint8_t code = track_element_map[at];
            if (code == 0) continue;
            if (is_filler(code)) {
                if (!claimed[at]) track_element_map[at] = 0;
                continue;
            }
            const uint8_t size = track_piece_size_flags(code);
            if (size == 0) continue;
            struct need {
                int32_t at;
                uint8_t filler;
            } needs[3];
            int n = 0;
            if ((size & TRACK_PIECE_TWO_COLUMNS) != 0) needs[n++] = {at + 1, ELEMENT_FILLER_W};
            if ((size & TRACK_PIECE_TWO_ROWS) != 0) needs[n++] = {next + column, ELEMENT_FILLER_N};
            if (size == (TRACK_PIECE_TWO_ROWS | TRACK_PIECE_TWO_COLUMNS)) needs[n++] = {next + column + 1, ELEMENT_FILLER_NW};
            bool whole = true;
            for (int i = 0; i < n; ++i) {
                const need& d = needs[i];
                if (d.at < 0 || d.at >= ELEMENT_OFFSETS || claimed[d.at] || element_byte(d.at) != d.filler) whole = false;
            }
            if (!whole) {
                track_element_map[at] = 0;
                continue;
            }
            for (int i = 0; i < n; ++i) claimed[needs[i].at] = true;
        }
    }
}

int16_t track_editor_remove_invalid_terrain_tiles()
{
    track_editor_remove_invalid_multitile_links();
    int16_t result = 0;
    for (int16_t row = 0; row < TRACK_GRID; ++row) {
        for (int16_t column = 0; column < TRACK_GRID; ++column) {
            const int32_t at = trackrows[row] + column;
            const uint8_t code = track_element_map[at];
            if (code == 0) continue;
            const uint8_t terrain = track_terrain_cell(column, row);
            if (terrain >= 1 && terrain <= 5) {
                if (!stands_on_water(track_editor_map_tile(column, row))) {
                    track_element_map[at] = 0;
                    result = EDITOR_REMOVED_ON_WATER;
                }
            } else if (terrain >= 7 && terrain <= 10) {
                // The cell's own code: a filler on a slope always goes, and the
                // link check below takes its piece with it.
                if (subst_hillroad_track(terrain, code) == 0) {
                    track_element_map[at] = 0;
                    result = EDITOR_REMOVED_ON_SLOPE;
                }
            } else if (terrain >= 11 && terrain <= TERRAIN_CODE_LAST) {
                track_element_map[at] = 0;
                result = EDITOR_REMOVED_ON_SLOPE_EDGE;
            }
        }
    }
    if (result != 0) track_editor_remove_invalid_multitile_links();
    return result;
}

uint8_t track_editor_cursor_size()
{
    if (track_editor.page == EDITOR_TERRAIN_PAGE) return 0;
    return track_piece_size_flags(track_editor.tile);
}

void track_editor_write_piece(int16_t column, int16_t row, uint8_t code)
{
    if (!on_grid(column, row)) return;
    set_element(trackrows[row] + column, code);
    const uint8_t size = track_piece_size_flags(code);
    const bool wide = (size & TRACK_PIECE_TWO_COLUMNS) != 0 && column + 1 < TRACK_GRID;
    const bool tall = (size & TRACK_PIECE_TWO_ROWS) != 0 && row + 1 < TRACK_GRID;
    if (wide) set_element(trackrows[row] + column + 1, ELEMENT_FILLER_W);
    if (tall) set_element(trackrows[row + 1] + column, ELEMENT_FILLER_N);
    if (wide && tall) set_element(trackrows[row + 1] + column + 1, ELEMENT_FILLER_NW);
}

int track_editor_place_tile()
{
    track_editor_state& e = track_editor;
    const int16_t column = e.map_column, row = e.map_row;
    if (!on_grid(column, row)) return 0;
    const bool terrain = e.page == EDITOR_TERRAIN_PAGE;
    // Mend: the DOS program's toggle did not tell the two maps apart, so
    // Enter after a page change could put a terrain value into the element
    // map or an element code (above 18) into the terrain map; the toggle
    // takes back only a placement on the same map.
    const bool again = column == e.placed_column && row == e.placed_row && (e.placed_on_terrain != 0) == terrain;
    if (terrain) {
        // Mend: a terrain tile above 18 is never written (the palette only
        // gives 0..18; the tile of a piece page can be left over).
        if (!again && e.tile > TERRAIN_CODE_LAST) return 0;
        uint8_t& cell = track_terrain_map[terrainrows[row] + column];
        const uint8_t was = cell;
        cell = again ? e.placed_replaced : e.tile;
        e.placed_replaced = was;
    } else {
        const uint8_t size = track_piece_size_flags(e.tile);
        if (!again) {
            if ((size & TRACK_PIECE_TWO_ROWS) != 0 && row > TRACK_GRID - 2) return 0;
            if ((size & TRACK_PIECE_TWO_COLUMNS) != 0 && column > TRACK_GRID - 2) return 0;
        }
        const uint8_t cell = track_element_cell(column, row);
        const uint8_t was = is_filler(cell) ? 0 : cell;
        track_editor_write_piece(column, row, again ? e.placed_replaced : e.tile);
        e.placed_replaced = was;
    }
    e.placed_column = column;
    e.placed_row = row;
    e.placed_on_terrain = terrain ? 1 : 0;
    e.modified = 1;
    return 1;
}

void track_editor_forget_placement()
{
    track_editor.placed_column = -1;
    track_editor.placed_row = -1;
}

void track_editor_new_track(int16_t k)
{
    if (k < 0 || k >= EDITOR_TEMPLATES) return;
    std::memset(track_element_map, 0, TRACK_CELLS);
    std::memcpy(track_terrain_map, track_editor_data.templates[k], EDITOR_TEMPLATE_BYTES);
    track_editor.modified = 1;
    track_editor_forget_placement();
    std::memset(gameconfig.track_name, 0, sizeof gameconfig.track_name);
}

int track_editor_follow_cursor()
{
    track_editor_state& e = track_editor;
    const uint8_t size = track_editor_cursor_size();
    const int16_t wide = (size & TRACK_PIECE_TWO_COLUMNS) != 0 ? 2 : 1;
    const int16_t tall = (size & TRACK_PIECE_TWO_ROWS) != 0 ? 2 : 1;
    e.map_column = clamp(e.map_column, 0, static_cast<int16_t>(TRACK_GRID - wide));
    e.map_row = clamp(e.map_row, 0, static_cast<int16_t>(TRACK_GRID - tall));
    const int16_t column = e.view_column, row = e.view_row;
    if (e.map_column < e.view_column) e.view_column = e.map_column;
    if (e.map_column + wide > e.view_column + EDITOR_VIEW_COLUMNS)
        e.view_column = static_cast<int16_t>(e.map_column + wide - EDITOR_VIEW_COLUMNS);
    if (e.map_row < e.view_row) e.view_row = e.map_row;
    if (e.map_row + tall > e.view_row + EDITOR_VIEW_ROWS)
        e.view_row = static_cast<int16_t>(e.map_row + tall - EDITOR_VIEW_ROWS);
    e.view_column = clamp(e.view_column, 0, EDITOR_VIEW_LAST_COLUMN);
    e.view_row = clamp(e.view_row, 0, EDITOR_VIEW_LAST_ROW);
    return e.view_column != column || e.view_row != row ? 1 : 0;
}

int track_editor_map_key(uint16_t key)
{
    track_editor_state& e = track_editor;
    switch (key) {
    case KEY_LEFT: e.map_column = clamp(static_cast<int16_t>(e.map_column - 1), 0, TRACK_GRID - 1); return 1;
    case KEY_RIGHT: e.map_column = clamp(static_cast<int16_t>(e.map_column + 1), 0, TRACK_GRID - 1); return 1;
    case KEY_UP: e.map_row = clamp(static_cast<int16_t>(e.map_row - 1), 0, TRACK_GRID - 1); return 1;
    case KEY_DOWN: e.map_row = clamp(static_cast<int16_t>(e.map_row + 1), 0, TRACK_GRID - 1); return 1;
    case KEY_HOME:
        if (e.map_column == e.view_column && e.map_row == e.view_row) {
            e.view_column = e.view_row = 0;
            e.map_column = e.map_row = 0;
        } else {
            e.map_column = e.view_column;
            e.map_row = e.view_row;
        }
        return 1;
    default: return 0;
    }
}

void track_editor_palette_to_main()
{
    track_editor_state& e = track_editor;
    if (e.palette_row >= EDITOR_PAGE_ROWS) return;
    // Each step goes up or left, so the walk ends within the page.
    for (;;) {
        const uint8_t v = palette_here();
        if (v == PALETTE_CONTINUES_ABOVE && e.palette_row > 0) --e.palette_row;
        else if (v == PALETTE_CONTINUES_LEFT && e.palette_column > 0) --e.palette_column;
        else return;
    }
}

void track_editor_page_step(int16_t step)
{
    track_editor.page = clamp(static_cast<int16_t>(track_editor.page + step), EDITOR_FIRST_PIECE_PAGE,
                              EDITOR_LAST_PIECE_PAGE);
}

int track_editor_palette_key(uint16_t key)
{
    track_editor_state& e = track_editor;
    const bool icons = e.palette_row < EDITOR_PAGE_ROWS;
    switch (key) {
    case KEY_UP:
        if (e.palette_row > 0) --e.palette_row;
        palette_button_column();
        track_editor_palette_to_main();
        return 1;
    case KEY_LEFT:
    case KEY_RIGHT:
        if (e.palette_row == PALETTE_ROW_PAGE_BAR) {
            track_editor_page_step(key == KEY_LEFT ? -1 : 1);
        } else if (!icons) {
            e.palette_column = e.palette_column == 0 ? PALETTE_RIGHT_BUTTON_COLUMN : 0;
            palette_button_column();
        } else if (key == KEY_LEFT) {
            if (e.palette_column > 0) --e.palette_column;
            track_editor_palette_to_main();
        } else {
            for (int16_t column = static_cast<int16_t>(e.palette_column + 1); column < EDITOR_PAGE_COLUMNS; ++column) {
                const uint8_t v = track_editor_palette_cell(e.page, column, e.palette_row);
                if (v == PALETTE_CONTINUES_LEFT) continue;
                e.palette_column = column;
                track_editor_palette_to_main();
                break;
            }
        }
        return 1;
    case KEY_DOWN:
        if (e.palette_row < PALETTE_ROW_SAVE_EXIT) ++e.palette_row;
        if (e.palette_row < EDITOR_PAGE_ROWS) {
            const uint8_t v = palette_here();
            if (v == PALETTE_CONTINUES_ABOVE) ++e.palette_row;
            else if (v == PALETTE_CONTINUES_LEFT && e.palette_column > 0) --e.palette_column;
        }
        palette_button_column();
        track_editor_palette_to_main();
        return 1;
    case KEY_HOME:
        e.palette_row = 0;
        track_editor_palette_to_main();
        return 1;
    default: return 0;
    }
}

void track_editor_start()
{
    track_editor_model_reset();
    track_editor.map_column = clamp(track_validation_column, 0, TRACK_GRID - 1);
    track_editor.map_row = clamp(track_validation_row, 0, TRACK_GRID - 1);
}

void track_editor_model_reset()
{
    track_editor = EDITOR_AT_START;
}
