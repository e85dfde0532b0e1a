// SPDX-License-Identifier: GPL-2.0-or-later
// Turning one object instance into queued screen-space primitives on the
// classic path: the per-object transform cache (each vertex transformed and
// projected at most once), the bounding pre-test, the view-direction sectors,
// and per primitive the mask test, near-plane clipping at z = 12, the
// back-face test, the depth key and the insertion into the draw order.
#pragma once

#include <cstdint>

#include "render/shape3d.h"
#include "runtime/fixed_math.h"
#include "runtime/rect.h"

// transformed_shape flags.
constexpr uint8_t SHAPE_FLAG_UNSORTED = 0x01;     // stream order, no depth sort within the object
constexpr uint8_t SHAPE_FLAG_CAMERA_SPACE = 0x02; // position already in camera space; no sectors
constexpr uint8_t SHAPE_FLAG_GROW_RECT = 0x08;    // grow `bounds` by every queued primitive
constexpr uint8_t SHAPE_FLAG_GHOST = 0x10;        // drawn as grilles
constexpr uint8_t SHAPE_FLAG_NO_DEPTH = 0x20;     // high-resolution mode only
constexpr uint8_t SHAPE_FLAG_NO_RECEIVER = 0x40;  // high-resolution mode only

// Primitive flags of the shape stream.
constexpr uint8_t PRIMITIVE_DOUBLE_SIDED = 0x01;
constexpr uint8_t PRIMITIVE_ATTACHED = 0x02;

// Camera z of the near plane: a vertex is in front when its z is above 11.
constexpr int16_t NEAR_PLANE_Z = 12;
constexpr int SHAPE3D_CACHE_VERTICES = 256;
constexpr uint8_t VERTEX_IN_FRONT = 0;
constexpr uint8_t VERTEX_NEAR = 1;
constexpr uint8_t VERTEX_NOT_COMPUTED = 255;
// The paint that cars draw as their back lights.
constexpr uint8_t BACKLIGHT_PAINT = 45;

// One object instance, built by the callers.
struct transformed_shape {
    int16_t x, y, z;      // the origin relative to the camera, world units
    const shape3d* shape;
    rect* bounds;         // grown under SHAPE_FLAG_GROW_RECT
    int16_t roll, pitch, yaw;
    uint16_t cull_radius;
    uint8_t flags;
    uint8_t material;     // paint variant; at or above the paint count: 0
};

// The current object's working state.
struct shape3d_transform_cache {
    uint8_t vertex_state[SHAPE3D_CACHE_VERTICES];
    matrix3 object_matrix;  // object rotation x camera
    vector3 origin;         // the object's origin in camera space
    vector3 vertices[SHAPE3D_CACHE_VERTICES];
    int16_t points[SHAPE3D_CACHE_VERTICES][2];
    uint32_t visibility_mask;
    uint32_t facing_mask;
};

extern shape3d_transform_cache shape3d_cache;
extern uint8_t backlights_paint_override;
extern uint16_t shape_view_direction_sector;

// 0 when at least one primitive was queued, -1 when nothing of the object
// is visible, 1 when it was not processed (queue full, 256 or more vertices).
// With the high-resolution mode on, the object goes to the high-resolution
// scene instead (render/shape3d_transform_hires).
int16_t shape3d_transform_and_queue(const transformed_shape* object);

// One primitive of a shape's stream.
struct shape3d_stream_primitive {
    uint32_t index; // position in the stream
    uint8_t type;
    uint8_t flags;
    uint8_t paint;  // of the chosen paint variant
    const uint8_t* indexes;
    uint8_t index_count;
};
// Reads the primitive at *at (and moves past it): false at the stream's end.
bool shape3d_stream_next(const shape3d* shape, const uint8_t** at, uint16_t variant, uint32_t index,
                         shape3d_stream_primitive* out);
// A vertex and a mask of the shape, never read past its data.
vector3 shape3d_stream_vertex(const shape3d* shape, uint32_t index);
uint32_t shape3d_stream_mask(const shape3d* shape, const uint8_t* masks, uint32_t index);
// The view-direction sector of the current object (shape3d_cache's object
// matrix, the object's relative y): both masks become its bit, unless the
// object is seen from below while it lies below the camera.
void shape3d_set_view_sector(int16_t relative_y);

void shape3d_transform_reset();
