// SPDX-License-Identifier: GPL-2.0-or-later
// The background of the race view: sky colour above, the scenery's horizon
// panorama along the horizon, ground colour below, painted level, in level
// strips for a slightly tilted horizon or as two polygons for a rolled camera,
// repainted only where needed in dirty-rectangle mode.
#pragma once

#include <cstdint>

#include "runtime/fixed_math.h"
#include "runtime/rect.h"

// The panorama is one column per angle unit; pictures sit at these offsets
// from (heading + 512) & 1023: "scen", "sce2", "sce3", "sce4", "scen" again.
constexpr int SKYBOX_PANORAMA_SLOTS = 5;
constexpr int16_t SKYBOX_PANORAMA_OFFSETS[SKYBOX_PANORAMA_SLOTS] = {-1024, -704, -512, -192, 0};
constexpr int SKYBOX_PANORAMA_PICTURES[SKYBOX_PANORAMA_SLOTS] = {0, 1, 2, 3, 0};
// Far points of the horizon tests (world units).
constexpr int16_t SKYBOX_HORIZON_DEPTH = 15000;
constexpr int16_t SKYBOX_HORIZON_SIDE = 18000;
// A tilted horizon whose ends differ by at most this many rows is painted in
// level strips (at most SKYBOX_MAX_STRIPS of them).
constexpr int16_t SKYBOX_STRIP_TILT_LIMIT = 95;
constexpr int16_t SKYBOX_MAX_STRIPS = 32;
// The sky and ground polygons of a rolled camera reach this far.
constexpr int16_t SKYBOX_POLYGON_REACH = 16000;
constexpr uint16_t SKYBOX_CORNER_ANGLES[4] = {128, 384, 640, 896};

// Paints the background of the view for the camera: 1 when the whole view
// must be repainted in dirty-rectangle mode, else 0.
int16_t skybox_render(uint16_t page, const rect* view, int16_t up_sign, const matrix3* roll_pitch, uint16_t roll,
                      uint16_t heading, int16_t camera_y);
// Paints one rectangle with a level horizon at row horizon_y.
void skybox_render_level_rect(const rect* r, uint16_t heading, int16_t horizon_y);
// Blits panorama picture index at (x, y) in copy mode into the current target
// (nothing while no sky is loaded) and mirrors it to the high-resolution sky.
void skybox_copy_image(int16_t index, int16_t x, int16_t y);
