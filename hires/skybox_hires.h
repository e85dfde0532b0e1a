// SPDX-License-Identifier: GPL-2.0-or-later
// The sky of the high-resolution picture: the scenery's horizon from optional
// PNG pictures four times the size of its strips (converted to the game's
// palette) or from the strips widened four times, level or banked (through a
// panorama of the whole turn), drawn in bands on the render workers; and the
// mirror of the classic horizon-picture blits into the cells.
#pragma once

#include <cstdint>

#include "render/drawing_target.h"

struct SDL_Surface;

constexpr int SKYBOX_HIRES_THEMES = 5;
constexpr int SKYBOX_HIRES_PICTURES = 4;
constexpr int32_t SKYBOX_HIRES_FACTOR = 4; // pictures and the panorama: 4 x the strips
// A strip the sky uses: 1..320 x 1..200 low-resolution pixels.
constexpr int32_t SKYBOX_HIRES_MAX_STRIP_WIDTH = 320;
constexpr int32_t SKYBOX_HIRES_MAX_STRIP_HEIGHT = 200;
// The panorama: one turn of 1024 low-resolution columns, 4096 in 4x units;
// strip k from 4 x offset k to 4 x offset k+1.
constexpr int32_t SKYBOX_PANORAMA_COLUMNS = 4096;
constexpr int32_t SKYBOX_STRIP_OFFSETS[SKYBOX_HIRES_PICTURES + 1] = {0, 320, 512, 832, 1024};
// Heights and distances of the horizon (world units) as the classic sky.
constexpr double SKYBOX_HIRES_HORIZON_DEPTH = 15000.0;
// Larger skies (high-resolution pixels) are drawn in bands of 16 S rows on
// the workers; at most this many bands.
constexpr int32_t SKYBOX_BAND_WORK_LIMIT = 255999;
constexpr int32_t SKYBOX_BAND_ROWS = 16;
constexpr int32_t SKYBOX_MAX_BANDS = 13;
// Picture conversion runs in pieces of this many pixels, the timer pumped
// after each.
constexpr int32_t SKYBOX_CONVERT_PIECE = 256;
constexpr uint8_t SKYBOX_PLAIN_DETAIL = 4;

// One picture slot: the converted picture (8-bit, the game palette) or none,
// and whether it was looked for.
struct skybox_image {
    SDL_Surface* surface;
    uint8_t tried;
};
// One strip as the sky reads it: pixel (row, column) in 4x units is
// pixels[(base + (row / step) * pitch + column / step) & mask]. A strip of a
// shape is read through its 64 KiB page (mask 0xFFFF); a picture directly.
struct skybox_strip {
    const uint8_t* pixels; // none: no strip
    uint32_t base;
    uint32_t mask;
    int32_t width, height; // 4x units
    int32_t pitch;
    int32_t step; // 1 for a 4x picture, 4 for a low-resolution strip
};

// The pictures of the loaded scenery, the palette they are converted to and
// the panorama of a banked sky. Main thread only; the band jobs read the
// pictures and the panorama while they run.
struct skybox_hires_state {
    skybox_image images[SKYBOX_HIRES_PICTURES];
    int32_t loaded_theme = -1; // the scenery the pictures belong to, -1: none
    // The game palette as 8-bit RGBA (alpha 255), set with the palette.
    uint8_t original_palette[256][4];
    uint8_t palette_ready;
    // The panorama: 4096 columns x panorama_height rows.
    uint8_t* panorama_pixels;
    int32_t panorama_height;
    // Times the panorama was built (tests and benchmarks look at it).
    uint32_t panorama_builds;
};
extern skybox_hires_state skybox_hires;

// The game palette (768 bytes of 6-bit components) was set: pictures and the
// panorama are dropped and the palette converted.
void skybox_hires_set_palette(const uint8_t* vga_palette);
// Drops the pictures and the panorama and forgets the theme.
void skybox_hires_unload();
// Picture `picture` of a scenery for a strip of that size: the 4x picture,
// or none. Looked for once per theme.
SDL_Surface* skybox_hires_image(int32_t theme, int32_t picture, int32_t strip_width, int32_t strip_height);
// Mirrors a horizon-picture blit of the classic sky into the cells.
void skybox_hires_draw(const sprite* target, int16_t theme, int16_t picture, uint16_t width, uint16_t height,
                       int16_t x, int16_t y);
// The whole sky of a race view: 1 when drawn, 0 when the classic sky stays.
int skybox_hires_render(const sprite* target, const uint16_t* layout, uint8_t* const* strips, int16_t theme,
                        const void* matrix, int16_t direction_sign, uint16_t heading, int16_t camera_height,
                        uint8_t detail);

void skybox_hires_reset();
