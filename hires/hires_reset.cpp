// SPDX-License-Identifier: GPL-2.0-or-later
// Program-start values of every high-resolution global. A global added to a
// module of the layer gets its line here (or in its module's reset).
#include "hires/hires_reset.h"

#include "hires/ampliview_raster.h"
#include "hires/hires_depth.h"
#include "hires/hires_drawn.h"
#include "hires/hires_install.h"
#include "hires/hires_present.h"
#include "hires/hires_surface.h"
#include "hires/png_load.h"
#include "hires/render_workers.h"
#include "hires/shadow_casters.h"
#include "hires/shadow_receivers.h"
#include "hires/shape3d_hires.h"
#include "hires/skybox_hires.h"

void hires_reset()
{
    hires_install_reset();
    // The workers stop before any buffer they write is freed.
    render_workers_shutdown();
    hires_present_release();
    hires_depth_release();
    hires_surface_reset();
    shape3d_hires_module_reset();
    shadow_casters_module_reset();
    shadow_receivers_module_reset();
    hires_drawn_clear();
    ampliview_shutdown();
    skybox_hires_reset();
    png_load_reset();
}
