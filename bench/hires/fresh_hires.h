// SPDX-License-Identifier: GPL-2.0-or-later
// The high-resolution benchmarks' fresh program: every layer back to its
// start, batch mode, the memory arena and the data tables, and the
// high-resolution mode on with its hooks (at its default scale, 4).
#pragma once

#include "hires/hires_install.h"
#include "hires/hires_reset.h"
#include "hires/hires_surface.h"
#include "platform/dos_runtime.h"
#include "platform/platform_reset.h"
#include "render/render_reset.h"
#include "runtime/mmgr.h"
#include "runtime/runtime_reset.h"
#include "simulation/simulation_reset.h"

inline void bench_fresh_hires_program()
{
    platform_reset();
    runtime_reset();
    simulation_reset();
    render_reset();
    hires_reset();
    sdl3_batch_mode = 1;
    mmgr_init_conventional_arena();
    full_data_initialize();
    hires_install_hooks();
    hires_set_enabled(1);
}
