// SPDX-License-Identifier: GPL-2.0-or-later
// Installing the lower layers' hooks a shell front end needs.
#include "shell/shell_install.h"

#include "audio/audio_hooks.h"
#include "audio/audio_install.h"
#include "hires/hires_install.h"
#include "render/render_hooks.h"
#include "render/render_install.h"
#include "render/shape2d_bank.h"
#include "shell/dialog.h"
#include "shell/ghost.h"
#include "shell/menu_input.h"
#include "runtime/file_load.h"
#include "simulation/simulation_hooks.h"

namespace {

// A car is there when a file "car" + id (any extension) is.
int car_file_available(const char* car_id)
{
    char pattern[10] = {'c', 'a', 'r', 0, 0, 0, 0, '.', '*', 0};
    for (int i = 0; i < 4; ++i) pattern[3 + i] = car_id[i];
    return file_find(pattern) != nullptr ? 1 : 0;
}

} // namespace

void shell_install_hooks()
{
    render_install_hooks();
    hires_install_hooks();
    shape2d_install_resource_loaders();
    audio_install_hooks();
    menu_input_install_hooks();
    dialog_install_hooks();
    simulation_hooks.car_available = car_file_available;
    // The ghost car: what the race frame draws and follows, and the
    // correction of an engine-sound listener taken from it.
    render_hooks.ghost_car_state = ghost_car_state;
    render_hooks.ghost_camera_state = ghost_camera_state;
    render_hooks.ghost_car_simd = ghost_car_simd;
    render_hooks.ghost_car_material = ghost_car_material;
    audio_hooks.ghost_adjust_camera_motion = ghost_adjust_camera_motion;
}
