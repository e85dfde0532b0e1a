// SPDX-License-Identifier: GPL-2.0-or-later
// Off-screen windows: each a chunk "MCGA WINDOW" of the memory manager whose
// record and row table come from the 3600-byte last-in first-out pool, and the
// 320 x 200 back buffer made from the same pool on first use.
#pragma once

#include <cstdint>

#include "render/drawing_target.h"

constexpr uint16_t WND_POOL_BYTES = 3600;
constexpr uint16_t WND_RECORD_BYTES = 40; // each window's record, counted before its row table
constexpr uint32_t WND_MAX_PIXELS = 65520; // header and pixels share one page
// The most windows the pool can count (each at least one row).
constexpr int WND_POOL_MAX_WINDOWS = WND_POOL_BYTES / (WND_RECORD_BYTES + 2);

// The pool: row tables at their byte offsets; each window's record is kept in
// the slot of its depth in the pool.
extern uint16_t wnd_defs[WND_POOL_BYTES / 2];
extern uint16_t next_wnd_def; // byte offset of the first free pool byte
extern sprite wnd_records[WND_POOL_MAX_WINDOWS];
extern uint16_t wnd_record_offsets[WND_POOL_MAX_WINDOWS];
extern uint16_t wnd_count;
extern sprite* mcga_backbuffer_sprite;

// Empties the pool and zeroes its bytes (full_data_initialize).
void window_pool_clear();

// A window of width x height pixels (pixels not cleared). Fatal when its row
// table does not fit the pool, or when the size is not 1..65520 pixels.
sprite* sprite_make_wnd(int16_t width, int16_t height);
// Releases the newest window; any other is fatal ("Window Released Out of Order").
void sprite_free_wnd(sprite* window);
// The window's image (its chunk: a shape2d_header, then the rows).
uint8_t* sprite_window_image(const sprite* window);

void sprite_select_mcga_backbuffer();
void sprite_present_mcga_backbuffer();

void window_pool_reset();
