// SPDX-License-Identifier: GPL-2.0-or-later
// Car shadows, where they land: the receiver polygons collected near the
// casters while the scene is queued, and the drawing of each caster's shadow
// into the open frame's true-colour overlay after the scene was rasterised,
// on the ground or on the first surface below the car (a bridge deck, not the
// road under it), halved on grille surfaces.
#pragma once

#include <cstdint>

#include "render/render_hooks.h"

constexpr uint32_t SHADOW_SURFACE_MAX_VERTICES = 10;
constexpr uint32_t SHADOW_SURFACES_INITIAL = 32;

// One receiver polygon, in world axes relative to the camera.
struct shadow_surface {
    double vertices[SHADOW_SURFACE_MAX_VERTICES][3];
    // Its box; for a floor-like polygon the y range also covers the plane's
    // height at every vertex.
    double min_x, min_y, min_z, max_x, max_y, max_z;
    double normal_x, normal_y, normal_z; // unit, by Newell's method
    double plane;                        // mean of normal . vertex
    int32_t vertex_count;                // 3..10
    int32_t casters;                     // bit k: its box overlaps caster k's volume
    int32_t primitive;                   // the scene primitive drawn on it, -1 until linked
    int32_t grille;                      // a pattern with holes: it halves a shadow instead of stopping it
    int32_t dominant_axis;               // 0 x, 1 y, 2 z: the plane of the inside test
};

// The receivers of the frame: a growable array (indices are 1-based where
// they are stored elsewhere). Main thread only.
struct shadow_receiver_state {
    shadow_surface* shadow_surfaces;
    uint32_t shadow_surface_count;
    uint32_t shadow_surface_capacity;
};
extern shadow_receiver_state shadow_receivers;

// 1 when there are casters, count is 1..10 and the box of the camera-space
// vertices overlaps a caster's volume.
int shape3d_hires_shadow_overlap(const shape3d_hires_vertex* vertices, uint32_t count);
// Collects a receiver polygon: its 1-based index, or 0 when it overlaps no
// caster or is degenerate.
uint32_t shape3d_hires_shadow_polygon(const shape3d_hires_vertex* vertices, uint32_t count, int grille);
// Links scene primitive and receiver (1-based).
void shape3d_hires_set_shadow_surface(uint32_t primitive, uint32_t surface);
// Darkens the open frame wherever a caster's shadow lands.
void shape3d_hires_draw_shadows();

// No receivers (the array keeps its memory).
void shadow_receivers_clear();
// Program start: the array freed.
void shadow_receivers_module_reset();
