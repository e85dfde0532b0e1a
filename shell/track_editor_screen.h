// SPDX-License-Identifier: GPL-2.0-or-later
// The track editor's screen: its layout, the windows and pictures of the
// editor's data with their set-up and release, drawing the map view, the
// palette pages, the bars and the tile's name, and the blinking cursors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/track_editor_model.h"
#include "shell/track_editor_tables.h"
#include "simulation/track_setup.h"

struct sprite;

constexpr uint8_t track_editor_highlight_color = 12;
constexpr int EDITOR_VIEW_CELLS = EDITOR_VIEW_COLUMNS * EDITOR_VIEW_ROWS; // 132

// The element and terrain last drawn in each cell of the view (255 for a
// filler cell, and for a cell to be drawn again).
extern uint8_t track_editor_drawn_elements[EDITOR_VIEW_CELLS];
extern uint8_t track_editor_drawn_terrain[EDITOR_VIEW_CELLS];

// Draws the view with its first cell at (first_column, first_row) into the
// selected target: cells whose element or terrain differ from the caches.
void draw_2DtrackMap(int16_t first_column, int16_t first_row, uint8_t* previous_elements, uint8_t* previous_terrain);
// Draws palette page `page` into the selected target.
void preRender_icons(int16_t page);

void track_editor_screen_reset();

// What the editor's input and actions use of the screen.
namespace track_editor_screen {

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
constexpr int TERRAIN_ICONS = TERRAIN_CODE_LAST + 1;
constexpr int CURSOR_SHAPES = 4; // 1 x 1, two rows, two columns, 2 x 2 (by size flags)
constexpr int TEXT_CHARS = 256;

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

extern editor_screen screen;

// A text of "tedit", copied out within its entry (empty when missing).
const char* editor_text(const char* id, char* out, size_t capacity);
// Every cell of the view is drawn again.
void invalidate_map();
void draw_map_scroll_bars();
void draw_page_bar();
// The cursor's picture in the window of its shape: the frame with the tile's
// icon in it, or on the terrain page the terrain icon framed.
void compose_cursor();
void draw_tile_name();
void show_window();
// The map cursor's place and shape, with the picture under it saved.
void cursor_prepare();
// Shows (phase 1) or hides (phase 0) the cursor on the screen.
void cursor_show(uint8_t phase);
// Loads and checks the editor's data and makes its windows: null, or what
// is wrong with the data (nothing is then left loaded).
const char* editor_open();
void editor_close();

}  // namespace track_editor_screen
