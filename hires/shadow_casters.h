// SPDX-License-Identifier: GPL-2.0-or-later
// Car shadows, their casters: the per-frame set-up of the high-resolution
// scene's shadows (the light, the camera matrix and its inverse, the ground),
// up to two casters with their footprints and shadow volumes, and a cached
// coverage silhouette of each caster's model: seen from above in a race,
// projected along the light onto the floor on the car menu.
#pragma once

#include <cstdint>

#include "render/render_hooks.h"
#include "render/shape3d.h"
#include "runtime/fixed_math.h"

constexpr int SHADOW_CASTERS = 2;
constexpr int SHADOW_MAP_COLUMNS = 128; // along the model's x
constexpr int SHADOW_MAP_ROWS = 256;    // along the model's z
constexpr uint8_t SHADOW_MAP_COVERED = 255;
// A receiver top that no receiver has raised yet (the lowest double).
constexpr double SHADOW_NO_TOP = -1.7976931348623157e308;
// The race's light: straight along world z, at an elevation of 70 degrees.
constexpr double SHADOW_RACE_COTANGENT = 0.36397;

// Shadow tuning. A shadow falls at most this far below its caster (and
// fades out over the last part of it). Along the light it is shifted by the
// reach: (this share of the caster's height + the depth below it) times the
// light's cotangent, but never more than this share of the smaller half size.
constexpr double SHADOW_DEPTH = 256.0;
constexpr double SHADOW_HEIGHT_SHARE = 0.6;
constexpr double SHADOW_REACH_LIMIT_SHARE = 0.7;

// A model's coverage seen along the light, in its own frame, with the key it
// was built for. Rows run along z, columns along x; 255 covered, 0 not.
struct shadow_silhouette {
    double light_x, light_z;  // horizontal shift per unit of height (0 in a race)
    double vertical_ratio;    // 0 in a race
    int16_t base_height;      // the plane the model is projected onto (0 in a race)
    int16_t spare;
    uint32_t projected;       // 1 on the car menu
    const shape3d* model;     // none until built
    const uint8_t* model_data; // the model's vertices at build time
    double min_x, min_z, max_x, max_z; // the map's area, 2 cells of margin included
    double top;               // highest vertex y (spheres: their top), at least 0
    double scale_x, scale_z;  // map cells per model unit
    uint8_t coverage[SHADOW_MAP_ROWS][SHADOW_MAP_COLUMNS];
};

// One caster. Positions are world axes relative to the camera.
struct car_shadow {
    int16_t x, y, z;          // the car's reference point
    double cos_yaw, sin_yaw;
    double half_size_x, half_size_z;
    double min_x, max_x, min_z, max_z; // footprint in the caster's own frame
    double height;            // above the reference point
    int32_t projected;        // its silhouette is projected along the light (car menu)
    const shadow_silhouette* silhouette; // none: the footprint box
    double volume_min_x, volume_min_y, volume_min_z, volume_max_x, volume_max_y, volume_max_z;
    double receiver_top;      // highest top of a receiver overlapping the volume
    double grille_receiver_top;
};

// The shadow set-up of the frame. Main thread only; the render workers
// never read it.
struct shadow_caster_state {
    // The light's horizontal direction (a unit vector in world x, z) and the
    // cotangent of its elevation (never below 0).
    double shadow_light_x, shadow_light_z;
    double shadow_light_cotangent;
    // World axes = camera-space vector times this (row vector): the inverse
    // of the camera matrix / 16384.
    double shadow_inverse[3][3];
    double shadow_ground_y; // the ground's height relative to the camera
    car_shadow car_shadows[SHADOW_CASTERS];
    int32_t car_shadow_count;
    // A caster was registered just now and waits for its model.
    uint8_t shadow_model_pending;
    // One per caster slot, kept from frame to frame.
    shadow_silhouette shadow_silhouettes[SHADOW_CASTERS];
};
extern shadow_caster_state shadow_casters;

// The casters' part of a new frame's shadows: no casters, the race's light;
// with the mode on at a render scale above 1, the camera matrix (mat_temp)
// and the ground below a camera at height y. (shape3d_hires_shadows_begin
// also clears the receivers.)
void shadow_casters_begin(int16_t y);
// The light's horizontal direction (10-bit angle: sine along x, cosine along
// z) and the cotangent of its elevation (never below 0).
void shape3d_hires_set_shadow_light(uint16_t angle, double cotangent);
// Registers a caster at (x, y, z) turned by yaw, with these half extents:
// nothing with the mode off, at render scale 1, after two casters, or for a
// half size below 1.
void shape3d_hires_shadow_car(int16_t x, int16_t y, int16_t z, uint16_t yaw, double half_size_x, double half_size_z);
// The model of the caster registered just before: its silhouette from above.
void shape3d_hires_shadow_model(const shape3d* model);
// The same on the car menu: the silhouette projected along the light onto
// the floor at base_height (relative to the car), and the caster projected.
void shape3d_hires_shadow_projected_model(const shape3d* model, int16_t base_height);
// Both silhouettes forget their model, so they are rebuilt on their next use
// (part of shape3d_hires_shadow_models_reset).
void shadow_casters_forget_models();
// 1 when a caster is registered.
int shape3d_hires_shadows_active();

// A camera-space vector in world axes (shadow_inverse).
shape3d_hires_vertex shadow_to_world(const shape3d_hires_vertex& camera_space);
// A world-axes vector in camera space (the camera matrix / 16384).
shape3d_hires_vertex shadow_to_camera(const shape3d_hires_vertex& world);
// The light's horizontal direction turned into the caster's frame, times
// length.
void shadow_light_in_caster_frame(const car_shadow& caster, double length, double* x, double* z);
// How far a caster's shadow is shifted along the light at depth h below it:
// min((0.6 height + h) cotangent, 0.7 min(half sizes)); 0 for a projected
// caster.
double shadow_reach(const car_shadow& caster, double h);
// The reach as the receivers' plane solve takes it: it starts at the base
// (0.6 height cotangent) and grows by the cotangent per unit of depth until
// the stop depth, where it has reached the limit (0.7 min(half sizes)); the
// stop depth is at least 0, and infinite without a cotangent.
double shadow_reach_base(const car_shadow& caster);
double shadow_reach_limit(const car_shadow& caster);
double shadow_reach_stop(const car_shadow& caster);

// No casters and no pending model (a new frame or an empty scene).
void shadow_casters_clear();
// Program start: no casters, silhouettes forgotten, the race's light.
void shadow_casters_module_reset();
