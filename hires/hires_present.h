// SPDX-License-Identifier: GPL-2.0-or-later
// The high-resolution picture of a page for presentation: the 8-bit picture
// of its cells, and the true-colour picture with overlays blended over the
// palette colours.
#pragma once

#include <cstdint>

#include "platform/platform_hooks.h"

// Mode off: the page itself, 320 x 200. Mode on: the render size, each pixel
// its cell's sub-pixels (or its byte S x S times); overlays are left out.
uint8_t* hires_framebuffer(uint8_t* page, int32_t* width, int32_t* height);
// The composed true-colour picture when the page has overlay cells (mode
// on), else none (and its buffer is freed).
uint32_t* hires_framebuffer_argb(const uint8_t* page, const uint32_t* palette);
// The page composed into the caller's buffer of render_width x render_height
// pixels (320 x 200 with the mode off), rows pitch bytes apart.
void hires_copy_framebuffer_argb(const uint8_t* page, const uint32_t* palette, uint32_t* pixels, int pitch);
// The same for a part of the picture (its pixels at the render size); the
// other pixels are left as they are.
void hires_copy_framebuffer_argb_part(const uint8_t* page, const uint32_t* palette, uint32_t* pixels, int pitch,
                                      pixel_box part);
// The part of the page's picture whose cells, states or overlay values may
// have changed since the last call: the whole picture after a surface was
// made or freed (or the buffers released) since, none with the mode off.
// Changes of the page's bytes are not counted: presentation compares them.
pixel_box hires_take_changes(const uint8_t* page);
// The presentation buffers are freed.
void hires_present_release();
