// SPDX-License-Identifier: GPL-2.0-or-later
// The classic renderer's entries in the platform and runtime hook tables.
#include "render/render_install.h"

#include "platform/platform_hooks.h"
#include "render/drawing_target.h"
#include "render/frame_adaptive.h"
#include "render/race_overlays.h"
#include "runtime/runtime_hooks.h"

namespace {

// The video layer's view of the adaptive detail controller.
int adaptive_preset() { return frame_adaptive.preset; }
void adaptive_record(uint64_t render_ns) { frame_adaptive_record(&frame_adaptive, render_ns); }

} // namespace

void render_install_hooks()
{
    platform_hooks.frame_render_timing_record = frame_render_timing_record;
    platform_hooks.frame_render_timing_reset = frame_render_timing_reset;
    platform_hooks.frame_adaptive_preset = adaptive_preset;
    platform_hooks.frame_adaptive_record = adaptive_record;
    runtime_hooks.select_screen = sprite_select_screen;
}
