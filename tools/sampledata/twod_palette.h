// SPDX-License-Identifier: GPL-2.0-or-later
// Our 256-colour palette: the sixteen EGA colours, then fifteen ramps of
// sixteen shades (dark to light) laid out so that the game's fixed material
// colours (sky 116, ground 108, tarmac 194..200, ...) land on fitting hues.
// Colour 255 is the mapped blit's transparent colour and is never drawn.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pal {

// The sixteen EGA colours the dialogs, menus and credits use by number.
constexpr uint8_t black = 0, blue = 1, green = 2, cyan = 3, red = 4, magenta = 5, brown = 6, light_grey = 7;
constexpr uint8_t dark_grey = 8, light_blue = 9, light_green = 10, light_cyan = 11, light_red = 12, light_magenta = 13;
constexpr uint8_t yellow = 14, white = 15;

// First index of each ramp of 16 shades, darkest first.
constexpr uint8_t grey = 16;
constexpr uint8_t reds = 32;
constexpr uint8_t oranges = 48;
constexpr uint8_t yellows = 64;   // 77: the title's notice text
constexpr uint8_t greens = 80;
constexpr uint8_t grass = 96;     // 108: the ground colour
constexpr uint8_t sky = 112;      // 116: the sky colour
constexpr uint8_t violets = 128;
constexpr uint8_t sand = 144;     // skin, sand and tan
constexpr uint8_t water = 160;
constexpr uint8_t earth = 176;    // dirt roads and wood
constexpr uint8_t tarmac = 192;
constexpr uint8_t ice = 208;      // ice, snow and glass
constexpr uint8_t metal = 224;    // dashboard metal, warm greys
constexpr uint8_t neon = 240;     // bright accents (15 shades; 255 stays free)
constexpr uint8_t transparent = 255;

constexpr uint8_t ground = 108;
constexpr uint8_t sky_colour = 116;
// The colour of material 100, which the race paints as the water rising
// after the car sinks: the lakes' blue (their paint's colour, EGA blue), in
// place of the violet shade 8.
constexpr uint8_t sinking_water = 136;

// Shade k (0 darkest .. 15 lightest) of a ramp.
constexpr uint8_t shade(uint8_t ramp, int k) { return static_cast<uint8_t>(ramp + (k < 0 ? 0 : k > 15 ? 15 : k)); }

// The 768 palette bytes (6-bit DAC values, red green blue).
std::vector<uint8_t> palette_bytes();
// Colour i as 8-bit red, green, blue (for the previews).
std::array<uint8_t, 3> rgb8(uint8_t index);

} // namespace pal
