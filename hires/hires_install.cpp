// The high-resolution layer's entries in the render, runtime and platform
// hook tables (the sky's among them).
#include "hires/hires_install.h"

#include "hires/hires_mirror.h"
#include "hires/hires_present.h"
#include "hires/hires_surface.h"
#include "hires/skybox_hires.h"
#include "platform/platform_hooks.h"
#include "render/render_hooks.h"
#include "runtime/runtime_hooks.h"

namespace {
bool installed;
} // namespace

void hires_install_hooks()
{
    installed = true;
    hires_install_mirror();
    render_hooks.hires_forget = hires_forget;
    render_hooks.hires_enabled = hires_enabled;
    render_hooks.hires_begin = hires_begin;
    render_hooks.hires_end = hires_end;
    render_hooks.skybox_hires_draw = skybox_hires_draw;
    render_hooks.skybox_hires_render = skybox_hires_render;
    render_hooks.skybox_hires_unload = skybox_hires_unload;
    render_hooks.skybox_hires_set_palette = skybox_hires_set_palette;
    runtime_hooks.hires_forget_range = hires_forget_range;
    platform_hooks.hires_enabled = hires_enabled;
    platform_hooks.hires_render_width = hires_render_width;
    platform_hooks.hires_render_height = hires_render_height;
    platform_hooks.hires_generation = hires_generation;
    platform_hooks.hires_forget = hires_forget;
    platform_hooks.hires_set_render_scale = hires_set_render_scale;
    platform_hooks.hires_shutdown = hires_shutdown;
    platform_hooks.hires_copy_framebuffer_argb = hires_copy_framebuffer_argb;
}

void hires_install_mirror()
{
    if (!installed) return;
    const bool on = hires_enabled() != 0;
    render_hooks.hires_write = on ? hires_write : render_hook_defaults.hires_write;
    render_hooks.hires_write_run = on ? hires_write_run : render_hook_defaults.hires_write_run;
    render_hooks.hires_raster = on ? hires_raster : render_hook_defaults.hires_raster;
}

void hires_install_reset() { installed = false; }
