// The classic renderer's entries in the platform and runtime hook tables.
#include "render/render_install.h"

#include "platform/platform_hooks.h"
#include "render/drawing_target.h"
#include "render/race_overlays.h"
#include "runtime/runtime_hooks.h"

void render_install_hooks()
{
    platform_hooks.frame_render_timing_record = frame_render_timing_record;
    platform_hooks.frame_render_timing_reset = frame_render_timing_reset;
    runtime_hooks.select_screen = sprite_select_screen;
}
