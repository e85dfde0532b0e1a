// SPDX-License-Identifier: GPL-2.0-or-later
// Bitmap fonts: the font_definition resource as the game loads it (checked
// where it is loaded), the active font, and text drawn into drawing_sprite
// with or without background. The drawing code reads and updates the font in
// place (cursor, and for proportional fonts the last glyph's advance).
#pragma once

#include <cstdint>

// Fields of font_definition (byte offsets, little-endian).
constexpr uint16_t FONT_FOREGROUND = 0;      // u16, low byte used
constexpr uint16_t FONT_BACKGROUND = 2;      // u16, low byte used (opaque text)
constexpr uint16_t FONT_LEFT_MARGIN = 4;     // u16: x after a line break
constexpr uint16_t FONT_CURSOR_X = 8;        // i16
constexpr uint16_t FONT_CURSOR_Y = 10;       // i16
constexpr uint16_t FONT_BYTES_PER_ROW = 12;  // u8
constexpr uint16_t FONT_ROWS = 14;           // i16: glyph rows
constexpr uint16_t FONT_ADVANCE = 16;        // u16: x added after each glyph
constexpr uint16_t FONT_LINE_SPACING = 18;   // i16: y added at a line break
constexpr uint16_t FONT_PROPORTIONAL = 20;   // u8
constexpr uint16_t FONT_GLYPH_TABLE = 22;    // 256 x u16 offsets from the font start; 0 = no glyph
constexpr uint16_t FONT_HEADER_BYTES = 534;  // glyph data from here
constexpr int FONT_GLYPHS = 256;
// Limits of the load check (no font of the game comes near them).
constexpr int16_t FONT_MAX_ROWS = 64;
constexpr uint8_t FONT_MAX_BYTES_PER_ROW = 8;
constexpr uint8_t FONT_MAX_PROPORTIONAL_WIDTH = 8 * FONT_MAX_BYTES_PER_ROW;

extern uint8_t* active_font_definition; // the font in use (null before one is set)
extern uint16_t fontdefseg;             // its segment in the memory image

// Header words of a font anywhere in the image.
uint16_t font_word(const uint8_t* font, uint16_t field);
void font_set_word(uint8_t* font, uint16_t field, uint16_t value);
uint8_t font_byte_at(const uint8_t* font, uint16_t at);
// Glyph offset of character c in the font (0 = no glyph).
uint16_t font_glyph_offset(const uint8_t* font, uint8_t c);

// Null when the font (bytes long) can be drawn and measured without reading
// outside it, else what is wrong with it.
// Mend: the DOS program trusted the glyph table, the row count and the bytes
// per row of a font file, and drew glyphs read from anywhere; a font that
// fails here is a load failure.
const char* font_check(const uint8_t* font, uint32_t bytes);
// Loads a font file into a chunk named after it and checks it. A missing or
// bad font: null, or (fatal nonzero) the file-read error.
uint8_t* font_load(const char* path, int fatal);
// The game's load of a font resource (file_load_resource of type 0, which
// asks again while the file cannot be read); a bad font ends with the
// file-read error.
uint8_t* font_load_resource(const char* path);

// Makes the font active.
void set_fontdefseg(uint8_t* font);
// Draws the text at (x, y) in the active font, unclipped (rows outside the
// target's row table are skipped). Both return 0.
uint16_t font_draw_text_impl(const char* text, int16_t x, int16_t y, int opaque);
uint16_t font_draw_text(const char* text, int16_t x, int16_t y);
uint16_t font_draw_text_opaque(const char* text, int16_t x, int16_t y);

void bitmap_font_reset();
