// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers shared by the 2D art files: banks of plain or planar pictures, the
// conversion of a drawing to the 16 colours of a planar bank, and small
// pictograms drawn in several places.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/sampledata/twod_art.h"
#include "tools/sampledata/twod_canvas.h"

using colour_map = std::array<uint8_t, 16>;

// A plain bank: each picture as a plain entry, or for .PVS in the layout
// given for it (cycling through layouts).
bank_output plain_bank(const std::string& file, shape2d_kind kind, const std::vector<shape2d_picture>& pictures,
                       const std::vector<uint8_t>& layouts = {0});
// A planar bank: the colour map "!MGA" first, then the pictures drawn in
// palette colours of the map (each must be one of the 16), stored as planes;
// for .PES the planes in column_major_planes are stored column-major.
bank_output planar_bank(const std::string& file, shape2d_kind kind, const colour_map& map,
                        const std::vector<shape2d_picture>& pictures, uint8_t column_major_planes = 0);

// The lettering font of the pictures, made once.
const font_spec& art_lettering();

// Pictograms, drawn centred on (cx, cy) and about size pixels across.
void draw_car_front(canvas& c, int cx, int cy, int size, uint8_t body, uint8_t dark, uint8_t glass, uint8_t light);
void draw_car_side(canvas& c, int x, int y, int length, uint8_t body, uint8_t dark, uint8_t glass, uint8_t wheel);
void draw_gear_wheel(canvas& c, int cx, int cy, int radius, uint8_t colour, uint8_t hole);
void draw_helmet(canvas& c, int cx, int cy, int size, uint8_t shell, uint8_t stripe, uint8_t visor, uint8_t dark);
void draw_track_loop(canvas& c, int cx, int cy, int w, int h, uint8_t road, uint8_t edge, uint8_t flag, uint8_t inside);
void draw_spanner(canvas& c, int cx, int cy, int size, uint8_t colour, uint8_t dark, uint8_t background);
// A canvas as RGBA bytes through the palette, each block of shrink x shrink
// pixels averaged (1: the palette's own colours); the transparent colour
// shows the palette's colour 0.
std::vector<uint8_t> canvas_rgba(const canvas& c, int shrink);
// The w x h pixels from (x, y) of an RGBA picture `width` pixels wide.
std::vector<uint8_t> rgba_crop(const std::vector<uint8_t>& rgba, int width, int x, int y, int w, int h);

// A bold arrow pointing left (dir -1) or right (dir 1) in a w x h box at (x, y).
void draw_arrow(canvas& c, int x, int y, int w, int h, int dir, uint8_t fill, uint8_t outline);
