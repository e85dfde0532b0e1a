// What the classic renderer asks of the layers above it, as one table of
// function pointers: the high-resolution mirror of every 8-bit byte it changes,
// and the shell's mouse-cursor checks around saved dialog backgrounds. Every
// entry has a working no-op default; a front end installs its own.
#pragma once

#include <cstdint>

struct render_hook_table {
    // --- the high-resolution mirror (all defaults: mode off, nothing to do) ---
    // One byte of the page at this offset is about to be written.
    void (*hires_write)(const uint8_t* page, uint16_t offset, uint8_t colour);
    // count consecutive bytes from the offset (wrapping at 65536) are about to
    // be written: the same as count calls of hires_write, in one call.
    void (*hires_write_run)(const uint8_t* page, uint16_t offset, uint16_t count, uint8_t colour);
    // count bytes from the source page are about to be combined into the
    // destination page by the raster mode (0 AND, 1 OR, 2 copy, 3 mapped
    // through remap, which is null where the blit has no map). Offsets wrap
    // at 65536.
    void (*hires_raster)(const uint8_t* destination_page, uint16_t destination_offset, const uint8_t* source_page,
                         uint16_t source_offset, uint16_t count, uint16_t mode, const uint8_t* remap);
    // A window's page is given back: its high-resolution copy is dropped.
    void (*hires_forget)(const uint8_t* page);

    // --- the shell's cursor checks (dialog backgrounds) ---
    // Before the screen is drawn on: removes the cursor. Default: no cursor.
    void (*mouse_draw_opaque_check)();
    // After the screen was drawn: puts the cursor back. Its value is what
    // sprite_pop_background returns. Default: no cursor, 0.
    uint16_t (*mouse_draw_transparent_check)();
};

extern const render_hook_table render_hook_defaults;
extern render_hook_table render_hooks;

// Puts every entry back to its default.
void render_hooks_reset();
