// SPDX-License-Identifier: GPL-2.0-or-later
// The high-resolution surfaces, the bottom of the layer: the render scale,
// one surface of S x S sub-pixel cells per 64 KiB page, the open frame with
// its depth window, and the forgetting of pages and memory ranges.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pixel_box.h"
#include "render/drawing_target.h"

constexpr uint32_t HIRES_PAGE_CELLS = 0x10000;
constexpr int32_t HIRES_LOW_WIDTH = 320;
constexpr int32_t HIRES_LOW_HEIGHT = 200;
constexpr int32_t HIRES_MAX_SCALE = 4;
constexpr int32_t HIRES_MAX_CELL_PIXELS = HIRES_MAX_SCALE * HIRES_MAX_SCALE;

// Cell states.
constexpr uint8_t HIRES_CELL_STALE = 0;   // the low-resolution byte rules
constexpr uint8_t HIRES_CELL_OWN = 1;     // the cell's sub-pixels rule
constexpr uint8_t HIRES_CELL_OVERLAY = 2; // as 1, plus a true-colour overlay

// The high-resolution copy of one page (heap record, zeroed at creation).
struct hires_surface {
    const uint8_t* page;  // host address of offset 0 of the page (the key)
    uint8_t* cells;       // 65536 cells of S * S bytes, sub-pixels row by row
    uint32_t* overlay;    // 65536 cells of S * S ARGB values, or none
    int32_t overlay_cells; // cells in state 2
    uint8_t state[HIRES_PAGE_CELLS];
    hires_surface* next;
    // The pixels (low resolution, of the 320 x 200 picture of offsets
    // 0..63999) whose cells, states or overlay values may have changed since
    // presentation last took them (hires_take_changes).
    pixel_box changed;
};

// The state of the surfaces: the render scale, the surfaces and the open
// frame. Only the main thread changes it.
struct hires_state {
    // The render scale S and its derived values; always changed together.
    int32_t render_scale;       // S: 1, 2 or 4
    int32_t render_shift;       // log2 S
    int32_t render_mask;        // S - 1
    int32_t render_cell_pixels; // S * S
    int32_t render_cell_shift;  // log2 (S * S)
    int32_t render_width;       // 320 * S
    int32_t render_height;      // 200 * S
    // Newest first.
    hires_surface* surfaces;
    // The open frame's surface (none when no frame is open), the target it
    // was opened on, and its clip window.
    hires_surface* active;
    sprite active_sprite;
    // The open frame's clip window in high-resolution pixels: the target's
    // clip rectangle times S, cut to the render area and the target's row
    // table; the zero box without an open frame.
    pixel_box frame_clip;
    // The depth window of the open frame in high-resolution pixels (right
    // and bottom exclusive); all 0 = none. Opening or closing a frame clears it.
    int32_t depth_left, depth_right, depth_top, depth_bottom;
    // The memory every buffer of the layer comes from; a test can make it
    // fail. zeroed: the block is cleared.
    void* (*allocate)(size_t bytes, bool zeroed);
};
extern hires_state hires;

// The default: a kept block of the same size that a surface gave back
// (cleared when asked), else the C library's.
void* hires_allocate_default(size_t bytes, bool zeroed);
// A core buffer could not be had: the message and exit status 1.
[[noreturn]] void hires_out_of_memory();

// The mode and the render scale as they are now (the layer's install
// switches them), and the change counter presentation watches.
int hires_enabled();
int hires_render_scale();
int hires_render_width();
int hires_render_height();
int hires_generation();
// Presentation must look again (a change counter).
void hires_generation_bump();
// Frees every surface and closes the open frame (presentation must look
// again), then takes the mode (0/1) and the render scale (1, 2 or 4). The
// layer's other buffers are released first by the caller.
void hires_surfaces_switch(int enabled, int32_t scale);

// The surface of a page, or none; hires_surface_create makes one at the head
// of the list (a failed allocation ends the program).
hires_surface* hires_surface_find(const uint8_t* page);
hires_surface* hires_surface_create(const uint8_t* page);
// Counts every surface made or freed (wraps; only compared for a change).
uint32_t hires_surface_epoch();
// The cells offset .. offset + count - 1 (modulo 65536) may have changed:
// the surface's changed pixels grow by those of them in the picture.
void hires_note_change(hires_surface* s, uint32_t offset, uint32_t count);
// The overlay buffer of a surface, allocated (not cleared) when missing:
// false when it cannot be had.
bool hires_overlay_ensure(hires_surface* s);
// Frees the overlay when no cell uses it any more.
void hires_overlay_drop_if_unused(hires_surface* s);

// Frames.
int hires_begin(const sprite* target);
int hires_begin_argb(const sprite* target);
void hires_end();
void hires_depth_window_clear();

// Forgetting.
void hires_forget(const uint8_t* page);
void hires_forget_range(uint8_t* start, uint32_t length);

// --- cells ---------------------------------------------------------------

inline uint8_t* hires_cell(const hires_surface* s, uint32_t k)
{
    return s->cells + (static_cast<size_t>(k) << hires.render_cell_shift);
}
inline uint32_t* hires_overlay_cell(const hires_surface* s, uint32_t k)
{
    return s->overlay + (static_cast<size_t>(k) << hires.render_cell_shift);
}
// A stale cell takes its low-resolution byte in every sub-pixel.
inline void hires_promote(hires_surface* s, uint32_t k)
{
    if (s->state[k] != HIRES_CELL_STALE) return;
    uint8_t* cell = hires_cell(s, k);
    const uint8_t value = s->page[k];
    for (int32_t i = 0; i < hires.render_cell_pixels; ++i) cell[i] = value;
    s->state[k] = HIRES_CELL_OWN;
}
// True when every overlay value of the cell (cell_pixels of them) is 0.
inline bool hires_overlay_clear(const uint32_t* values, int32_t cell_pixels)
{
    uint32_t any = 0;
    for (int32_t i = 0; i < cell_pixels; ++i) any |= values[i];
    return any == 0;
}
// A cell leaves state 2 for state 1 (one overlay cell fewer).
inline void hires_cell_leave_overlay(hires_surface* s, uint32_t k)
{
    s->state[k] = HIRES_CELL_OWN;
    --s->overlay_cells;
}
// A cell enters state 2 with an all-zero overlay (one overlay cell more).
inline void hires_cell_enter_overlay(hires_surface* s, uint32_t k)
{
    uint32_t* values = hires_overlay_cell(s, k);
    for (int32_t i = 0; i < hires.render_cell_pixels; ++i) values[i] = 0;
    s->state[k] = HIRES_CELL_OVERLAY;
    ++s->overlay_cells;
}

// Program start: every surface freed, no frame, mode off at scale 4, the
// change counter 0 and the default allocator.
void hires_surface_reset();
