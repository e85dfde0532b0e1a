// SPDX-License-Identifier: GPL-2.0-or-later
// Text measuring and formatting shared by the renderer and the shell: widths
// in the active font, centring on the 320-pixel screen, the font's colours,
// text with a drop shadow, decimal numbers, race times and the file-name part
// of a path. Buffers take their capacity and are never written past it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int16_t TEXT_SCREEN_WIDTH = 320;

// The active font's glyph rows (set with the font by font_set_fontdef2).
extern int16_t font_glyph_height;
// left, right, top, bottom of the last text drawn by intro_draw_text.
extern int16_t intro_text_bounds[4];

// Makes the font active and takes its glyph height.
void font_set_fontdef2(uint8_t* font);

// Width in pixels of the whole text in the active font (0 for an empty text):
// a character without a glyph adds nothing, otherwise the glyph's width byte
// (proportional fonts) or the advance (fixed fonts).
int16_t font_text_width(const char* text);
// Width of the first n characters that have a glyph.
int16_t font_prefix_width(const char* text, int16_t n);
// (320 - width) / 2 with the signed 16-bit division; 160 for an empty text.
int16_t font_centered_text_x(const char* text);
// Characters before the terminating zero (16-bit count).
uint16_t legacy_near_string_length(const char* text);
// Both colours into the active font (16-bit values, high byte zero).
void font_set_colors(uint8_t text_colour, uint8_t background_colour);
// The text in the shadow colour at (x + 1, y + 1), then in its colour at
// (x, y), both without background; the font's colours are left colour on 0.
const int16_t* intro_draw_text(const char* text, int16_t x, int16_t y, uint8_t colour, uint8_t shadow_colour);

// The signed value in decimal. width > 0: a longer result loses characters
// from the front until it is width long, a shorter one is padded on the left
// with spaces ("0" with zero_fill); width 0 changes nothing.
void format_integer(char* buffer, size_t capacity, int16_t value, int zero_fill, int16_t width);
// A race time given in simulation ticks at framespersec: "MM:SS" with the
// minutes 2 wide with spaces, and with_hundredths ".HH".
void format_frame_as_string(char* buffer, size_t capacity, uint16_t ticks, int with_hundredths);
// The file-name part of the path (after the last "\" or ":") up to its first
// "."; returns its length.
uint16_t parse_filepath_separators(char* destination, size_t capacity, const char* path);

void text_format_reset();
