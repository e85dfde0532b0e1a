// SPDX-License-Identifier: GPL-2.0-or-later
// The platform hook table and its defaults.
#include "platform/platform_hooks.h"

namespace {
// The size of the classic picture in the default composers: rows of the page are always 320 bytes
// apart.
constexpr int VGA_COLUMNS = 320;
constexpr int VGA_ROWS = 200;

// The defaults below make every hook callable before a front end installs its own, each doing
// nothing or handing back its input or the classic size.
void nothing() {}
int zero() { return 0; }
pixel_box whole_picture(const uint8_t*) { return PICTURE_WHOLE; }
int width_320() { return VGA_COLUMNS; }
int height_200() { return VGA_ROWS; }
uint16_t key_unchanged(uint16_t key_code) { return key_code; }
void forget_nothing(const uint8_t*) {}
void scale_ignored(int) {}
void time_ignored(uint64_t) {}
} // namespace

void video_palette_picture(const uint8_t* page, const uint32_t* palette, uint32_t* pixels, int pitch)
{
    video_palette_picture_part(page, palette, pixels, pitch, PICTURE_WHOLE);
}

// The part is clipped to the 320 x 200 picture first, so a box such as {-5, 10, 0, 1} composes
// only columns 0..9 of row 0 and never indexes outside the page.
void video_palette_picture_part(const uint8_t* page, const uint32_t* palette, uint32_t* pixels, int pitch,
                                pixel_box part)
{
    // The pitch is in bytes; dividing by 4 gives the row length in 32-bit pixels.
    const int row_pixels = pitch / 4;
    const pixel_box in = pixel_box_within(part, PICTURE_WHOLE);
    for (int y = in.top; y < in.bottom; y++)
        for (int x = in.left; x < in.right; x++) pixels[y * row_pixels + x] = palette[page[y * VGA_COLUMNS + x]];
}

// Designated initializers must follow the declaration order of platform_hook_table, so a new entry
// goes in at the same place in both.
constexpr platform_hook_table platform_hook_defaults = {
    .audio_update = nothing,
    .music_sync = nothing,
    .music_toggle = zero,
    .parse_key = key_unchanged,
    .input_script_step = nothing,
    .audio_shutdown = nothing,
    .hires_enabled = zero,
    .hires_render_width = width_320,
    .hires_render_height = height_200,
    .hires_generation = zero,
    .hires_forget = forget_nothing,
    .hires_set_render_scale = scale_ignored,
    .hires_shutdown = nothing,
    .hires_copy_framebuffer_argb = video_palette_picture,
    .hires_copy_framebuffer_argb_part = video_palette_picture_part,
    .hires_take_changes = whole_picture,
    .frame_adaptive_preset = zero,
    .frame_adaptive_record = time_ignored,
    .frame_render_timing_record = time_ignored,
    .frame_render_timing_reset = nothing,
};

// constinit makes the table ready at static initialization, so the hooks can be called even from
// other files' static constructors.
constinit platform_hook_table platform_hooks = platform_hook_defaults;

// The whole table is copied back, dropping every hook a front end installed.
void platform_hooks_reset() { platform_hooks = platform_hook_defaults; }
