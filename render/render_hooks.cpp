// The render hook table and its defaults.
#include "render/render_hooks.h"

namespace {
void no_hires_write(const uint8_t*, uint16_t, uint8_t) {}
void no_hires_write_run(const uint8_t*, uint16_t, uint16_t, uint8_t) {}
void no_hires_raster(const uint8_t*, uint16_t, const uint8_t*, uint16_t, uint16_t, uint16_t, const uint8_t*) {}
void no_hires_forget(const uint8_t*) {}
void no_cursor_removal() {}
uint16_t no_cursor_redraw() { return 0; }
} // namespace

constexpr render_hook_table render_hook_defaults = {
    .hires_write = no_hires_write,
    .hires_write_run = no_hires_write_run,
    .hires_raster = no_hires_raster,
    .hires_forget = no_hires_forget,
    .mouse_draw_opaque_check = no_cursor_removal,
    .mouse_draw_transparent_check = no_cursor_redraw,
};

constinit render_hook_table render_hooks = render_hook_defaults;

void render_hooks_reset() { render_hooks = render_hook_defaults; }
