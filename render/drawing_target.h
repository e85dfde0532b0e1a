// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing targets: the sprite record, the current target drawing_sprite and the
// screen record, selection, clearing, saving and restoring of targets, and the
// one checked way to a target's rows. A target's pixels are the 64 KiB page of
// its bitmap segment, always addressed by a 16-bit offset.
#pragma once

#include <array>
#include <cstdint>

#include "platform/dos_memory.h"
#include "runtime/legacy_int.h"

constexpr int16_t SCREEN_WIDTH = 320;
constexpr int16_t SCREEN_HEIGHT = 200;
constexpr int16_t SHAPE2D_HEADER_BYTES = 16;

// Raster modes of the blitters (blit_mode).
constexpr uint16_t BLIT_AND = 0;
constexpr uint16_t BLIT_OR = 1;
constexpr uint16_t BLIT_COPY = 2;
constexpr uint16_t BLIT_MAPPED = 3;

// One drawing target. The DOS program's fields in their order; the row table
// is a host pointer with its length beside it, so no row lookup can leave it.
struct sprite {
    legacy_far_address bitmap;   // a window: its chunk; the screen: 0xA000:0
    uint32_t reserved_a;         // zero in the screen records; not read
    uint16_t reserved_b;         // zero in the screen records; not read
    const uint16_t* row_offsets; // page offset of the first pixel of each row
    uint16_t row_count;          // entries in row_offsets
    int16_t clip_left, clip_right; // blitters and 2D primitives; right exclusive
    int16_t clip_top, clip_bottom; // every drawing routine; bottom exclusive
    uint16_t pitch;
    uint16_t reserved_c;
    int16_t width;
    uint16_t clip3d_left, clip3d_right; // polygon and line rasterizers; right exclusive
};

// A copy of drawing_sprite followed by a copy of screen_sprite.
struct sprite_context {
    sprite drawing;
    sprite screen;
};

extern sprite drawing_sprite;
extern sprite screen_sprite;
extern uint16_t full_screen_line_offsets[SCREEN_HEIGHT];
extern sprite* render_window_sprite; // the 320 x 200 window of the 3D views (set by the shell)
extern std::array<uint8_t, 256> sprite_palette_map; // colour map of the mapped blit mode; identity at start
// Row lookups that fell outside a target's row table (and were skipped).
extern uint32_t sprite_row_misses;

// The host address of segment:0 of a segment: the page every 16-bit offset of
// that segment lies in. Segments below the outside pages are in the image,
// whose last 64 KiB page still ends inside it.
inline uint8_t* render_page(uint16_t segment)
{
    if (segment < DOS_EXTERNAL_SEGMENT) return memory + static_cast<uint32_t>(segment) * 16u;
    return dos_memory_make_pointer(segment, 0);
}
inline uint8_t* sprite_page(const sprite& s) { return render_page(s.bitmap.seg); }

// The page offset of row y of a target, or -1 when y lies outside its row
// table. Every row lookup of the renderer goes through here.
inline int32_t sprite_row(const sprite& s, int32_t y)
{
    if (y < 0 || y >= s.row_count) {
        ++sprite_row_misses;
        return -1;
    }
    return s.row_offsets[y];
}

// Fills count bytes of the page from the offset (wrapping at 65536) with the
// colour, reported to the high-resolution mirror first as one run.
void page_fill_run(uint8_t* page, uint16_t offset, uint16_t count, uint8_t colour);

// A location in the memory image as its page and 16-bit offset.
struct page_ref {
    uint8_t* page;
    uint16_t offset;
};
// Host pointer into the image (or a registered outside page) -> page and offset.
page_ref render_page_ref(const uint8_t* pointer);

// First call at program start: the screen records, the row table of the
// screen and the empty window pool.
void full_data_initialize();

void sprite_select_target(const sprite* target);
void sprite_select_screen();
void sprite_select_screen_compat();
void sprite_select_render_window();
// Fills the clip rectangle of drawing_sprite.
void sprite_clear_target(uint8_t colour);
void sprite_select_screen_and_clear();
void sprite_select_render_window_and_clear();
void sprite_save_context(sprite_context* out);
void sprite_restore_context(const sprite_context* saved);

void drawing_target_reset();
