// SPDX-License-Identifier: GPL-2.0-or-later
// What the platform layer asks of the layers above it (sound, hot keys, the
// high-resolution picture, scripted test input), as one table of function
// pointers. Every entry has a no-op default; a front end installs its own.
#pragma once

#include <cstdint>

#include "platform/pixel_box.h"

// The parts of the picture in the entries below are boxes of the 320 x 200
// picture; this one is all of it.
constexpr pixel_box PICTURE_WHOLE = {0, 320, 0, 200};

struct platform_hook_table {
    // --- timer ---
    // Renders 10 ms of sound after every timer tick. Default: nothing.
    void (*audio_update)();
    // Lets replacement music follow the timer's suspension. Default: nothing.
    void (*music_sync)();

    // --- input ---
    // Shift+F10: 1 when the music toggle applied (the key is then used up),
    // 0 when nothing can be toggled. Default: 0.
    int (*music_toggle)();
    // The menus' hot-key dispatcher for every key read through dos_kb_get_char:
    // the key to hand on, 0 when a hot key used it. Default: the key unchanged.
    uint16_t (*parse_key)(uint16_t key_code);
    // Tests only: called at the top of every event pump to push scripted events
    // that are due. Default: nothing.
    void (*input_script_step)();
    // Releases the sound output at process exit. Default: nothing.
    void (*audio_shutdown)();

    // --- presentation: the high-resolution picture ---
    // Defaults: mode off, 320 x 200, nothing to forget or release.
    int (*hires_enabled)();
    int (*hires_render_width)();
    int (*hires_render_height)();
    int (*hires_generation)();
    void (*hires_forget)(const uint8_t* page);
    void (*hires_set_render_scale)(int scale);
    void (*hires_shutdown)();
    // Composes the picture into ARGB pixels (pitch in bytes). Default: each VGA
    // byte looked up in the palette, 320 x 200.
    void (*hires_copy_framebuffer_argb)(const uint8_t* page, const uint32_t* palette, uint32_t* pixels, int pitch);
    // The same for a part of the picture only (the pixels of that part at the
    // render size); the other pixels are left as they are. Default: the VGA
    // bytes of the part looked up in the palette.
    void (*hires_copy_framebuffer_argb_part)(const uint8_t* page, const uint32_t* palette, uint32_t* pixels, int pitch,
                                             pixel_box part);
    // The part of the page's picture whose high-resolution content may have
    // changed since the last call (changes of its bytes are not counted): the
    // whole picture when that is not known. Default: the whole picture.
    pixel_box (*hires_take_changes)(const uint8_t* page);
    // Adaptive detail controller and render-time statistics. Defaults: preset 0
    // (its render scale comes from the preset table), nothing recorded.
    int (*frame_adaptive_preset)();
    void (*frame_adaptive_record)(uint64_t render_ns);
    void (*frame_render_timing_record)(uint64_t render_ns);
    void (*frame_render_timing_reset)();
};

// The classic picture: each of the 320 x 200 VGA bytes looked up in the
// palette, rows pitch bytes apart (the default of hires_copy_framebuffer_argb).
void video_palette_picture(const uint8_t* page, const uint32_t* palette, uint32_t* pixels, int pitch);
// The same for a part of the picture (the default of
// hires_copy_framebuffer_argb_part).
void video_palette_picture_part(const uint8_t* page, const uint32_t* palette, uint32_t* pixels, int pitch,
                                pixel_box part);

extern const platform_hook_table platform_hook_defaults;
extern platform_hook_table platform_hooks;

// Puts every entry back to its default.
void platform_hooks_reset();
