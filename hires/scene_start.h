// SPDX-License-Identifier: GPL-2.0-or-later
// The starts of the high-resolution scene that span its modules: an empty
// scene, a new frame's shadows and the car models forgotten. Each clears the
// scene's part (shape3d_hires), the casters' and the receivers' parts, so
// that none of those modules calls up into another.
#pragma once

#include <cstdint>

// An empty scene: no car shadows, no pending shadow model, no shadow
// receivers, and the scene emptied (shape3d_hires_clear).
void shape3d_hires_reset();
// A new frame's shadows: no receivers, no casters, the race's light; with the
// mode on at a render scale above 1, the camera matrix (mat_temp) and the
// ground below the camera at this position.
void shape3d_hires_shadows_begin(int16_t x, int16_t y, int16_t z);
// Car shapes were loaded or freed: no casters, no receivers, and both
// silhouettes rebuilt on their next use.
void shape3d_hires_shadow_models_reset();
