// SPDX-License-Identifier: GPL-2.0-or-later
// The high-resolution layer's entries in the render, runtime and platform
// hook tables (the sky's among them), and the switches that release every
// buffer of the layer.
#include "hires/hires_install.h"

#include "hires/hires_depth.h"
#include "hires/hires_mirror.h"
#include "hires/hires_present.h"
#include "hires/hires_surface.h"
#include "hires/render_workers.h"
#include "hires/scene_start.h"
#include "hires/shadow_casters.h"
#include "hires/shadow_receivers.h"
#include "hires/shape3d_hires.h"
#include "hires/skybox_hires.h"
#include "platform/platform_hooks.h"
#include "render/render_hooks.h"
#include "runtime/runtime_hooks.h"

namespace {

// The scale the layer falls back to on every mode switch and on shutdown; callers set a preset's
// scale afterwards.
constexpr int START_SCALE = 4;

// Set by hires_install_hooks and cleared by hires_install_reset. Until it is set,
// hires_install_mirror leaves the 2D mirror entries of the render hooks untouched.
bool installed;

// Frees every buffer of the layer (presentation pictures, depth buffer,
// surfaces, closing the open frame), then takes the mode and the scale.
void release_every_buffer(int on, int scale)
{
    // The presentation pictures and the depth buffer are freed before the surfaces switch. Their
    // next allocations then take the size of the new mode and scale.
    hires_present_release();
    hires_depth_release();
    hires_surfaces_switch(on, scale);
}

} // namespace

void hires_install_hooks()
{
    // Set before hires_install_mirror, so that call really picks the mirror entries for the
    // current mode.
    installed = true;
    hires_install_mirror();
    render_hooks.hires_forget = hires_forget;
    render_hooks.hires_enabled = hires_enabled;
    render_hooks.hires_begin = hires_begin;
    render_hooks.hires_end = hires_end;
    render_hooks.shape3d_hires_reset = shape3d_hires_reset;
    render_hooks.shape3d_hires_set_model_scale = shape3d_hires_set_model_scale;
    render_hooks.shape3d_hires_begin_shape = [](uint32_t first, uint32_t kind) { shape3d_hires_begin_shape(first, kind); };
    render_hooks.shape3d_hires_set_shadow_receiver = shape3d_hires_set_shadow_receiver;
    render_hooks.shape3d_hires_queue = shape3d_hires_queue;
    render_hooks.shape3d_hires_clip_flags = shape3d_hires_clip_flags;
    render_hooks.shape3d_hires_polygon_visible = shape3d_hires_polygon_visible;
    render_hooks.shape3d_hires_update_bounds = shape3d_hires_update_bounds;
    render_hooks.shape3d_hires_ground_begin = shape3d_hires_ground_begin;
    render_hooks.shape3d_hires_batch_begin = shape3d_hires_batch_begin;
    render_hooks.shape3d_hires_render = shape3d_hires_render;
    render_hooks.shape3d_hires_batch_end = shape3d_hires_batch_end;
    render_hooks.shape3d_hires_shadows_begin = shape3d_hires_shadows_begin;
    render_hooks.shape3d_hires_shadow_car = shape3d_hires_shadow_car;
    render_hooks.shape3d_hires_shadow_model = shape3d_hires_shadow_model;
    render_hooks.shape3d_hires_shadow_models_reset = shape3d_hires_shadow_models_reset;
    render_hooks.shape3d_hires_shadows_active = shape3d_hires_shadows_active;
    render_hooks.shape3d_hires_shadow_overlap = shape3d_hires_shadow_overlap;
    render_hooks.shape3d_hires_shadow_polygon = shape3d_hires_shadow_polygon;
    render_hooks.shape3d_hires_set_shadow_surface = shape3d_hires_set_shadow_surface;
    render_hooks.shape3d_hires_draw_shadows = shape3d_hires_draw_shadows;
    render_hooks.skybox_hires_draw = skybox_hires_draw;
    render_hooks.skybox_hires_render = skybox_hires_render;
    render_hooks.skybox_hires_unload = skybox_hires_unload;
    render_hooks.skybox_hires_set_palette = skybox_hires_set_palette;
    // The memory manager reports forgotten ranges through this entry.
    runtime_hooks.hires_forget_range = hires_forget_range;
    platform_hooks.hires_enabled = hires_enabled;
    platform_hooks.hires_render_width = hires_render_width;
    platform_hooks.hires_render_height = hires_render_height;
    platform_hooks.hires_generation = hires_generation;
    platform_hooks.hires_forget = hires_forget;
    // The platform side reaches the scale switch and shutdown below through these entries, so
    // their checks apply to it too.
    platform_hooks.hires_set_render_scale = hires_set_render_scale;
    platform_hooks.hires_shutdown = hires_shutdown;
    platform_hooks.hires_copy_framebuffer_argb = hires_copy_framebuffer_argb;
    platform_hooks.hires_copy_framebuffer_argb_part = hires_copy_framebuffer_argb_part;
    platform_hooks.hires_take_changes = hires_take_changes;
}

void hires_install_mirror()
{
    if (!installed) return;
    // The three mirror entries are chosen together: all the layer's while the mode is on, all the
    // render layer's defaults while it is off.
    const bool on = hires_enabled() != 0;
    render_hooks.hires_write = on ? hires_write : render_hook_defaults.hires_write;
    render_hooks.hires_write_run = on ? hires_write_run : render_hook_defaults.hires_write_run;
    render_hooks.hires_raster = on ? hires_raster : render_hook_defaults.hires_raster;
}

void hires_install_reset() { installed = false; }

void hires_set_enabled(int on)
{
    const int wanted = on != 0 ? 1 : 0;
    // Asking for the current state does nothing: the workers keep running and no buffer is freed.
    if (wanted == hires_enabled()) return;
    // The workers stop before any buffer they write is freed.
    render_workers_shutdown();
    // The mode switch always resets the scale to START_SCALE, whatever scale was in use.
    release_every_buffer(wanted, START_SCALE);
    // The mirror entries follow the new mode, so the classic drawing stops reporting once the mode
    // is off.
    hires_install_mirror();
}

void hires_set_render_scale(int scale)
{
    // A scale change is ignored while a frame is open, since the frame is drawing into the buffers
    // a switch would free, and for the scale already in use.
    if (hires.active != nullptr || scale == hires.render_scale) return;
    // For example, 3 or 8 are ignored and the current buffers are kept.
    if (scale != 1 && scale != 2 && scale != 4) return;
    // The mode stays as it is; only the scale changes.
    release_every_buffer(hires_enabled(), scale);
}

void hires_shutdown()
{
    // The workers stop first, for the same reason as in hires_set_enabled.
    render_workers_shutdown();
    release_every_buffer(0, START_SCALE);
    // With the mode now off, the mirror entries return to the render layer's defaults.
    hires_install_mirror();
}
