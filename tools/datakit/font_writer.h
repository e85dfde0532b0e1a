// SPDX-License-Identifier: GPL-2.0-or-later
// Data kit: writes bitmap font files (the font_definition layout the game
// loads: a 22-byte header, 256 glyph offsets, the glyph data) from glyphs
// drawn as rows of '#' (set) and anything else (clear).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int FONT_WRITER_GLYPHS = 256;
constexpr int FONT_WRITER_HEADER_BYTES = 534;

// One glyph: rows of pixels, row 0 on top; a pixel is set where the text has
// '#'. A proportional glyph is as wide as its widest row unless width says
// otherwise (set it for glyphs whose right columns are blank).
struct font_glyph {
    bool present = false;
    std::vector<std::string> rows;
    int width = -1; // -1: the widest row
};

struct font_spec {
    bool proportional = false;
    int16_t rows = 8;             // glyph rows
    uint8_t bytes_per_row = 1;    // fixed fonts; proportional glyphs take theirs from their width
    uint16_t advance = 8;         // fixed fonts
    int16_t line_spacing = 8;
    uint16_t left_margin = 0;
    uint8_t foreground = 15;
    uint8_t background = 0;
    std::array<font_glyph, FONT_WRITER_GLYPHS> glyphs;
};

// A glyph from its rows.
font_glyph font_glyph_of(const std::vector<std::string>& rows, int width = -1);
// The pixel width of a glyph (its width, or its widest row).
int font_glyph_width(const font_glyph& g);
// The font file. Glyphs with no rows are written as blank glyphs of their width.
std::vector<uint8_t> build_font(const font_spec& spec);
