// SPDX-License-Identifier: GPL-2.0-or-later
// The mirror of the 2D drawing code: told before the classic code changes
// low-resolution bytes, it makes written cells fall back to their byte and
// copies cells (with their overlays) along with copied runs. Nothing happens
// while the mode is off or a frame is open.
#pragma once

#include <cstdint>

// The byte at the page offset is about to be written (the colour is not used).
void hires_write(const uint8_t* page, uint16_t offset, uint8_t colour);
// count bytes from the offset (wrapping at 65536): as count hires_write calls.
void hires_write_run(const uint8_t* page, uint16_t offset, uint16_t count, uint8_t colour);
// count bytes of the source are about to be combined into the destination by
// the raster mode (0 AND, 1 OR, 2 copy, 3 mapped through remap; any other
// mode copies). Offsets wrap at 65536.
void hires_raster(const uint8_t* destination_page, uint16_t destination_offset, const uint8_t* source_page,
                  uint16_t source_offset, uint16_t count, uint16_t mode, const uint8_t* remap);
