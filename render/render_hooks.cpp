// SPDX-License-Identifier: GPL-2.0-or-later
// The render hook table and its defaults.
#include "render/render_hooks.h"

namespace {
// Each default ignores its unnamed parameters, so a caller can invoke any entry without a null
// check, whether or not a front end installed one.
void no_hires_write(const uint8_t*, uint16_t, uint8_t) {}
void no_hires_write_run(const uint8_t*, uint16_t, uint16_t, uint8_t) {}
void no_hires_raster(const uint8_t*, uint16_t, const uint8_t*, uint16_t, uint16_t, uint16_t, const uint8_t*) {}
void no_hires_forget(const uint8_t*) {}
void no_cursor_removal() {}
// Returns 0, the value sprite_pop_background passes on when no cursor is drawn.
uint16_t no_cursor_redraw() { return 0; }
// Three int() entries share this: hires_enabled, shape3d_hires_batch_end and
// shape3d_hires_shadows_active. Each of them therefore reads as off by default.
int hires_off() { return 0; }
// 0 is the header's answer for a mode that is off, so no high-resolution frame opens.
int no_hires_begin(const sprite*) { return 0; }
// Six parameterless void entries use this, from hires_end to skybox_hires_unload;
// mouse_draw_opaque_check has its own no-op.
void no_hires_call() {}
void no_model_scale(double) {}
void no_begin_shape(uint32_t, uint32_t) {}
void no_shadow_receiver(uint32_t) {}
void no_hires_queue(uint32_t, uint16_t, uint16_t, const uint8_t*, const shape3d_hires_vertex*, uint16_t) {}
// An outcode of 0 has no bit set, so every vertex counts as inside the view window.
uint16_t no_clip_flags(double, double, double) { return 0; }
// 0 means no queued polygon counts as visible on the high-resolution path.
int no_polygon_visible(uint32_t, int) { return 0; }
void no_update_bounds(uint32_t, uint16_t, rect*) {}
void no_ground_begin(int16_t, int16_t, int16_t) {}
void no_hires_render(uint32_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) {}
void no_shadows_begin(int16_t, int16_t, int16_t) {}
void no_shadow_car(int16_t, int16_t, int16_t, uint16_t, double, double) {}
void no_shadow_model(const shape3d*) {}
// This 0 and the receiver 0 from no_shadow_polygon mean no polygon takes a shadow.
int no_shadow_overlap(const shape3d_hires_vertex*, uint32_t) { return 0; }
uint32_t no_shadow_polygon(const shape3d_hires_vertex*, uint32_t, int) { return 0; }
void no_shadow_surface(uint32_t, uint32_t) {}
void no_sky_draw(const sprite*, int16_t, int16_t, uint16_t, uint16_t, int16_t, int16_t) {}
// Returns 0, reporting that no high-resolution sky was drawn.
int no_sky_render(const sprite*, const uint16_t*, uint8_t* const*, int16_t, const void*, int16_t, uint16_t, int16_t,
                  uint8_t)
{
    return 0;
}
void no_sky_palette(const uint8_t*) {}
// The null results and colour byte 0 say that no ghost races.
const car_state* no_ghost_car() { return nullptr; }
const ghost_camera_record* no_ghost_camera() { return nullptr; }
const car_spec* no_ghost_simd() { return nullptr; }
uint8_t no_ghost_material() { return 0; }
} // namespace

// C++ designated initializers must follow the struct's declaration order, so a new entry goes at
// the same place here as in render_hook_table. A field left out would be a null pointer rather
// than a no-op.
constexpr render_hook_table render_hook_defaults = {
    .hires_write = no_hires_write,
    .hires_write_run = no_hires_write_run,
    .hires_raster = no_hires_raster,
    .hires_forget = no_hires_forget,
    .mouse_draw_opaque_check = no_cursor_removal,
    .mouse_draw_transparent_check = no_cursor_redraw,
    .hires_enabled = hires_off,
    .hires_begin = no_hires_begin,
    .hires_end = no_hires_call,
    .shape3d_hires_reset = no_hires_call,
    .shape3d_hires_set_model_scale = no_model_scale,
    .shape3d_hires_begin_shape = no_begin_shape,
    .shape3d_hires_set_shadow_receiver = no_shadow_receiver,
    .shape3d_hires_queue = no_hires_queue,
    .shape3d_hires_clip_flags = no_clip_flags,
    .shape3d_hires_polygon_visible = no_polygon_visible,
    .shape3d_hires_update_bounds = no_update_bounds,
    .shape3d_hires_ground_begin = no_ground_begin,
    .shape3d_hires_batch_begin = no_hires_call,
    .shape3d_hires_render = no_hires_render,
    .shape3d_hires_batch_end = hires_off,
    .shape3d_hires_shadows_begin = no_shadows_begin,
    .shape3d_hires_shadow_car = no_shadow_car,
    .shape3d_hires_shadow_model = no_shadow_model,
    .shape3d_hires_shadow_models_reset = no_hires_call,
    .shape3d_hires_shadows_active = hires_off,
    .shape3d_hires_shadow_overlap = no_shadow_overlap,
    .shape3d_hires_shadow_polygon = no_shadow_polygon,
    .shape3d_hires_set_shadow_surface = no_shadow_surface,
    .shape3d_hires_draw_shadows = no_hires_call,
    .skybox_hires_draw = no_sky_draw,
    .skybox_hires_render = no_sky_render,
    .skybox_hires_unload = no_hires_call,
    .skybox_hires_set_palette = no_sky_palette,
    .ghost_car_state = no_ghost_car,
    .ghost_camera_state = no_ghost_camera,
    .ghost_car_simd = no_ghost_simd,
    .ghost_car_material = no_ghost_material,
};

// constinit forces constant initialization from the defaults, so the table holds working no-ops
// before any dynamic initializer or installer runs.
constinit render_hook_table render_hooks = render_hook_defaults;

// Copies the whole table, overwriting every entry a front end installed.
void render_hooks_reset() { render_hooks = render_hook_defaults; }
