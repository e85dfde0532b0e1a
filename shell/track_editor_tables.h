// SPDX-License-Identifier: GPL-2.0-or-later
// The track editor's tables from its resource file "tedit": the palette
// pages ("pbox"), the icon picture and mask names and the name text ids of
// every element code ("snam", "mnam", "tnam") and the terrain templates of a
// new track ("ter0".."ter4"), copied out and checked where they are read.
#pragma once

#include <cstdint>

#include "simulation/game_state.h"

constexpr int EDITOR_PAGES = 11;          // page 0 terrain, pages 1..10 pieces
constexpr int EDITOR_TERRAIN_PAGE = 0;
constexpr int EDITOR_FIRST_PIECE_PAGE = 1;
constexpr int EDITOR_PAGE_COLUMNS = 6;
constexpr int EDITOR_PAGE_ROWS = 6;
constexpr int EDITOR_PAGE_CELLS = EDITOR_PAGE_COLUMNS * EDITOR_PAGE_ROWS;
constexpr int EDITOR_ELEMENT_CODES = 186;  // codes 0..185 have an icon and a name
constexpr int EDITOR_SHAPE_NAME_CHARS = 4;
constexpr int EDITOR_TEXT_ID_CHARS = 3;
constexpr int EDITOR_TEMPLATES = 5;
constexpr int EDITOR_TEMPLATE_BYTES = TRACK_CELLS + 1; // 900 terrain codes and the spare byte

// Palette cells: an element or terrain code, or one of these.
constexpr uint8_t PALETTE_LAST_CODE = 252;        // above: no icon starts here
constexpr uint8_t PALETTE_EMPTY = 253;
constexpr uint8_t PALETTE_CONTINUES_ABOVE = 254;  // part of the icon above
constexpr uint8_t PALETTE_CONTINUES_LEFT = 255;   // part of the icon to the left

struct track_editor_tables {
    uint8_t pbox[EDITOR_PAGES][EDITOR_PAGE_CELLS]; // row-major, 6 x 6 a page
    char icon_names[EDITOR_ELEMENT_CODES][EDITOR_SHAPE_NAME_CHARS + 1];
    char mask_names[EDITOR_ELEMENT_CODES][EDITOR_SHAPE_NAME_CHARS + 1];
    char name_ids[EDITOR_ELEMENT_CODES][EDITOR_TEXT_ID_CHARS + 1];
    uint8_t templates[EDITOR_TEMPLATES][EDITOR_TEMPLATE_BYTES];
};

extern track_editor_tables track_editor_data;

// Copies the tables of a loaded "tedit" resource file into track_editor_data
// and checks them: every entry long enough; palette codes that have an icon
// and a name (terrain 0..18 on page 0, elements 0..185 on the piece pages),
// each piece's icon inside its page with its other cells marked as
// continuations of it, and no continuation cell that belongs to no icon;
// template terrain codes 0..18. Returns null when sound, else what is wrong
// (the tables are then not to be used).
// Mend: the DOS program indexed its 186-entry icon and name tables with any
// palette code and wrote any template byte into the terrain map; tables that
// would make it read past them, or put a terrain code above 18 into a track,
// are refused where they are read.
const char* track_editor_tables_read(uint8_t* tedit);

// The size flags of an element code (bit 0 two rows tall, bit 1 two columns
// wide); 0 for a code the catalogue has no row for.
uint8_t track_piece_size_flags(uint8_t code);

// The cell of a palette page (rows 0..5); PALETTE_EMPTY elsewhere.
uint8_t track_editor_palette_cell(int16_t page, int16_t column, int16_t row);

void track_editor_tables_reset();
