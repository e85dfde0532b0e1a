// SPDX-License-Identifier: GPL-2.0-or-later
// Our bitmap fonts, drawn here as rows of '#': "fontdef" (proportional, the
// dialogs and menus; a blank row on top and a blank column on either side
// of every glyph, eight rows in all, the tails of g, j, p, q, y drawn within
// the line), "fontn" (fixed 5-pixel cells of drawings at most four wide, for
// tables and descriptions), "fontled" (seven-segment digits and a dot-matrix
// for the rest in 6-pixel cells, the race clock) and the lettering of our
// pictures. Every code has a glyph except 10 and 13, which must stay without
// one so that text can break lines.
#pragma once

#include "tools/datakit/font_writer.h"

// Rows of the drawings (capitals on rows 0..6, descenders on row 7).
constexpr int FONT_CELL_ROWS = 8;
// Rows of the menu font: the blank row, then seven rows of drawing (no row
// below the line: the track editor draws its tile line on the screen's last
// eight rows).
constexpr int MENU_FONT_ROWS = FONT_CELL_ROWS;

font_spec font_fontdef();
font_spec font_fontn();
font_spec font_fontled();
// The proportional drawings without the menu font's blank row and column:
// the text painted into our 2D pictures and the previews' labels.
font_spec font_lettering();
