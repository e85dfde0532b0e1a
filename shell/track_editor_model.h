// SPDX-License-Identifier: GPL-2.0-or-later
// The track editor's work on the live track map and its cursors, without the
// screen: the piece that covers a cell, placing a tile with its filler cells
// (Enter twice toggles), the removal of broken multi-cell pieces and of
// pieces that do not fit their terrain, a new track from a template, the map
// cursor and its view, and the walk over the palette.
#pragma once

#include <cstdint>

#include "shell/track_editor_tables.h"

constexpr int16_t EDITOR_VIEW_COLUMNS = 12;
constexpr int16_t EDITOR_VIEW_ROWS = 11;
constexpr int16_t EDITOR_VIEW_LAST_COLUMN = TRACK_GRID - EDITOR_VIEW_COLUMNS; // 18
constexpr int16_t EDITOR_VIEW_LAST_ROW = TRACK_GRID - EDITOR_VIEW_ROWS;       // 19
constexpr int16_t EDITOR_LAST_PIECE_PAGE = 10;

// Palette rows below the icons: the page bar, the scenery button, load (column
// 0) and new (column 3), save (0) and exit (3).
constexpr int16_t PALETTE_ROW_PAGE_BAR = 6;
constexpr int16_t PALETTE_ROW_SCENERY = 7;
constexpr int16_t PALETTE_ROW_LOAD_NEW = 8;
constexpr int16_t PALETTE_ROW_SAVE_EXIT = 9;
constexpr int16_t PALETTE_RIGHT_BUTTON_COLUMN = 3;

// Results of the terrain check beyond those of track_setup.
constexpr int16_t EDITOR_REMOVED_ON_WATER = 12;
constexpr int16_t EDITOR_REMOVED_ON_SLOPE = 13;
constexpr int16_t EDITOR_REMOVED_ON_SLOPE_EDGE = 14;
constexpr int16_t EDITOR_RESULTS = 15; // 0..14, each with its message

// The editor's state, one record while the editor runs.
struct track_editor_state {
    int16_t map_column, map_row;         // the map cursor, 0..29
    int16_t palette_column, palette_row; // 0..5 and 0..9
    int16_t view_column, view_row;       // first cell shown, 0..18 and 0..19
    int16_t page;                        // 0 terrain, 1..10 pieces
    uint8_t tile;                        // the code being placed
    uint8_t palette_active;              // 1 the palette side, 0 the map side
    uint8_t modified;
    // The last placement: its cell (-1 none), the map it went into and the
    // value it replaced.
    int16_t placed_column, placed_row;
    uint8_t placed_on_terrain;
    uint8_t placed_replaced;
    int16_t walk_step; // the route walk: 0 none, else the route cell shown + 1
    uint8_t walk_saved_tile;
    uint8_t blink_phase;
};

extern track_editor_state track_editor;

// The element code of the piece that covers the cell, fillers resolved.
// DOS quirk: for row 0 the row above a filler 253 or 254 is found through the
// word that preceded the row table, replay_overflow_acknowledged_word. Kept on
// purpose: the editor shows and checks such a filler as the DOS program did.
uint8_t track_editor_map_tile(int16_t column, int16_t row);
// Removes every piece whose filler cells are missing or taken by another
// piece, and every filler no piece claims.
// DOS quirk: for a two-row piece in row 29 the following row is read at the
// mouse button count (3 with a mouse, else 0) as an offset into the map, the
// value the DOS program found past the row table. Kept on purpose: it decides
// which such pieces stay.
void track_editor_remove_invalid_multitile_links();
// The terrain check after a change: 0, or the kind of the last removal
// (EDITOR_REMOVED_*): on water and shore only bridges, causeways, the
// elevated corner and the ship stay; on slopes only what has a hill-road
// variant; on slope edges and corners nothing.
int16_t track_editor_remove_invalid_terrain_tiles();

// The cursor's size in cells: the size flags of the tile on piece pages,
// one cell on the terrain page.
uint8_t track_editor_cursor_size();
// Writes code at the cell with its fillers (those that lie on the grid).
void track_editor_write_piece(int16_t column, int16_t row, uint8_t code);
// Enter on the map side: places the tile at the cursor (the terrain code on
// the terrain page), or takes back the previous placement when the cursor
// has not left its cell. 1 placed, 0 refused (a tile that would reach past
// the grid). Marks the track modified.
int track_editor_place_tile();
// Forgets the last placement: the next Enter places again (the cursor left
// the placement's cell).
void track_editor_forget_placement();
// A new track: no pieces, the terrain of template k (0..4), the track name
// emptied, the track modified.
void track_editor_new_track(int16_t k);

// The map cursor kept on the grid for the tile's size, and the view moved by
// the smallest step that shows the cursor whole. 1 when the view moved.
int track_editor_follow_cursor();
// Map-side keys: the arrows and Home. 1 when the key was one of them.
int track_editor_map_key(uint16_t key);
// Palette-side keys: the arrows and Home. 1 when the key was one of them.
int track_editor_palette_key(uint16_t key);
// Moves the palette cursor off continuation cells onto its icon's main cell.
void track_editor_palette_to_main();
// The next or previous piece page within 1..10.
void track_editor_page_step(int16_t step);

// The editor's state at its start: the map cursor at the cell of the last
// track check, the palette cursor on the scenery button, page 1, tile 0.
void track_editor_start();
void track_editor_model_reset();
