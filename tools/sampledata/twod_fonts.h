// SPDX-License-Identifier: GPL-2.0-or-later
// Our bitmap fonts, drawn here as rows of '#': "fontdef" (proportional, the
// dialogs and menus), "fontn" (the same drawings centred in fixed 6-pixel
// cells, for tables and descriptions) and "fontled" (seven-segment digits and
// a dot-matrix for the rest, the race clock). Every code has a glyph except
// 10 and 13, which must stay without one so that text can break lines.
#pragma once

#include "tools/datakit/font_writer.h"

constexpr int FONT_CELL_ROWS = 8;

font_spec font_fontdef();
font_spec font_fontn();
font_spec font_fontled();
