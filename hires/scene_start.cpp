// SPDX-License-Identifier: GPL-2.0-or-later
// The starts of the high-resolution scene (see the header). Main thread only.
#include "hires/scene_start.h"

#include "hires/shadow_casters.h"
#include "hires/shadow_receivers.h"
#include "hires/shape3d_hires.h"

void shape3d_hires_reset()
{
    shadow_casters_clear();
    shadow_receivers_clear();
    shape3d_hires_clear();
}

void shape3d_hires_shadows_begin(int16_t x, int16_t y, int16_t z)
{
    (void)x;
    (void)z;
    shadow_receivers_clear();
    shadow_casters_begin(y);
}

void shape3d_hires_shadow_models_reset()
{
    shadow_casters_clear();
    shadow_receivers_clear();
    shadow_casters_forget_models();
}
