// The high-resolution layer's entries in the render, runtime and platform
// hook tables.
#include "hires/hires_install.h"

#include "hires/hires_mirror.h"
#include "hires/hires_present.h"
#include "hires/hires_surface.h"
#include "platform/platform_hooks.h"
#include "render/render_hooks.h"
#include "runtime/runtime_hooks.h"

void hires_install_hooks()
{
    render_hooks.hires_write = hires_write;
    render_hooks.hires_write_run = hires_write_run;
    render_hooks.hires_raster = hires_raster;
    render_hooks.hires_forget = hires_forget;
    render_hooks.hires_enabled = hires_enabled;
    render_hooks.hires_begin = hires_begin;
    render_hooks.hires_end = hires_end;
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
