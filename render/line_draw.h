// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing prepared lines into drawing_sprite, the clipped line in a colour or
// as the black grille, the windshield crack line and the bevelled frames of
// buttons and panels.
#pragma once

#include <cstdint>

#include "render/line_setup.h"

// Colour 256 of any classic 3D fill or line: the black grille of ghost objects.
constexpr uint16_t GRILLE_COLOUR = 256;
constexpr uint16_t GRILLE_PATTERN = 0xCC33;

// Dirty-rectangle mode of the race frame (1 = refresh by dirty rectangles),
// which the crack line hands to the legacy render stack. The race frame sets it.
extern uint16_t slow_video_mgmt_copy;

// 1 when the grille pattern has its bit for pixel (x, y): the high byte of
// 0xCC33 on even rows, the low byte on odd rows, bit 7 - (x & 7).
inline bool grille_bit(int32_t x, int32_t y)
{
    const unsigned bit = ((y & 1) == 0 ? 8u : 0u) + 7u - static_cast<unsigned>(x & 7);
    return ((GRILLE_PATTERN >> bit) & 1u) != 0;
}

// Draws the record in its colour (low byte); rows outside the target are skipped.
void sprite_draw_line_from_setup(const line_setup* s);
void preRender_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t colour);
void prerender_grille_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
void preRender_crack_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t colour);
void draw_beveled_border(int16_t x, int16_t y, int16_t w, int16_t h, uint16_t c1, uint16_t c2, uint16_t c3,
                         uint16_t c4);
void draw_three_color_beveled_border(int16_t x, int16_t y, int16_t w, int16_t h, uint16_t c1, uint16_t c2,
                                     uint16_t c3);

void line_draw_reset();
