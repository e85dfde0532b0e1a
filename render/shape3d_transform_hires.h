// SPDX-License-Identifier: GPL-2.0-or-later
// The high-resolution path of the 3D transformation: an object's vertices
// turned into camera space in double precision, its pre-test against the view
// window, and each primitive that may show handed to the high-resolution
// scene (render hooks) with an entry in the high-resolution scene list. The
// classic queue is not used on this path.
#pragma once

#include <cstdint>

#include "render/render_hooks.h"

struct transformed_shape;

constexpr int SHAPE3D_HIRES_CACHE_VERTICES = 256;
// Receiver numbers are kept for the first this many primitives of a shape.
constexpr int SHAPE3D_HIRES_RECEIVER_PRIMITIVES = 256;

// The current object's working state on this path.
struct shape3d_hires_cache {
    uint8_t vertex_state[SHAPE3D_HIRES_CACHE_VERTICES]; // 255 not computed, 0 in front, 1 near
    double object_matrix[3][3];                        // object rotation x camera, Q14 values
    shape3d_hires_vertex origin;                       // the object's origin in camera space
    shape3d_hires_vertex vertices[SHAPE3D_HIRES_CACHE_VERTICES];
    uint16_t outcodes[SHAPE3D_HIRES_CACHE_VERTICES];   // of vertices in front
    // The shadow receiver of each primitive (by stream position), 0 = none.
    uint32_t receivers[SHAPE3D_HIRES_RECEIVER_PRIMITIVES];
};

extern shape3d_hires_cache shape3d_hires_state;

// Row vector times a Q14 matrix, times 2^-14.
shape3d_hires_vertex shape3d_hires_rotate(const shape3d_hires_vertex& v, const double matrix[3][3]);

// shape3d_transform_and_queue while the high-resolution mode is on: 0 when an
// entry was added to the scene, -1 when nothing of the object is visible, 1
// for a shape of 256 or more vertices. While cars cast shadows, the object's
// polygons near them are offered as shadow receivers first (also when the
// object is not visible).
int16_t shape3d_transform_and_queue_hires(const transformed_shape* object);

void shape3d_transform_hires_reset();
