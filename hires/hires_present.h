// SPDX-License-Identifier: GPL-2.0-or-later
// The high-resolution picture of a page for presentation: the 8-bit picture
// of its cells, and the true-colour picture with overlays blended over the
// palette colours.
#pragma once

#include <cstdint>

// Mode off: the page itself, 320 x 200. Mode on: the render size, each pixel
// its cell's sub-pixels (or its byte S x S times); overlays are left out.
uint8_t* hires_framebuffer(uint8_t* page, int32_t* width, int32_t* height);
// The composed true-colour picture when the page has overlay cells (mode
// on), else none (and its buffer is freed).
uint32_t* hires_framebuffer_argb(const uint8_t* page, const uint32_t* palette);
// The page composed into the caller's buffer of render_width x render_height
// pixels (320 x 200 with the mode off), rows pitch bytes apart.
void hires_copy_framebuffer_argb(const uint8_t* page, const uint32_t* palette, uint32_t* pixels, int pitch);
// The presentation buffers are freed.
void hires_present_release();
