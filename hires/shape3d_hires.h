// SPDX-License-Identifier: GPL-2.0-or-later
// The high-resolution 3D scene: every primitive the classic transformation
// queues is also projected here in double precision at the render scale, into
// a scene indexed by its queue number; the render pass hands the primitives
// back one by one with their colours, and each becomes polygon commands of
// the command buffer (polygons, line quads, sphere and wheel ellipses). Also
// the ground plane, the clip outcodes and the screen bounds of a primitive,
// and what the car shadows ask of the scene (which primitives receive them).
#pragma once

#include <cstdint>

#include "hires/ampliview_raster.h"
#include "render/render_hooks.h"
#include "runtime/rect.h"

constexpr uint32_t SCENE_PRIMITIVE_VERTICES = 20;
constexpr uint32_t SCENE_INITIAL_CAPACITY = 592;
constexpr double SCENE_NEAR_Z = 12.0;

// Primitive types of the shape data; bit 7 marks the ghost variant.
constexpr uint16_t SCENE_POLYGON = 0;
constexpr uint16_t SCENE_LINE = 1;
constexpr uint16_t SCENE_SPHERE = 2;
constexpr uint16_t SCENE_WHEEL = 3;
constexpr uint16_t SCENE_POINT = 5;
constexpr uint16_t SCENE_GHOST = 0x80;

struct scene_primitive {
    scene_vertex vertices[SCENE_PRIMITIVE_VERTICES];
    uint32_t vertex_count;     // 0 = nothing to draw
    uint32_t wheel_face;       // 0 or 3: the first vertex of the rim facing the camera
    uint32_t circle_segments;  // 8, 16, 32 or 64
    uint32_t shape;            // its shape_entry
    uint32_t family;           // the depth family its commands carry
    uint32_t receiver_surface; // 1-based shadow receiver polygon, 0 = none
    uint32_t shared;           // continues the family of the primitive before it
    double width;              // lines: at z = 1; spheres: projected diameter; shared polygons: the widening
};

// Indexed by the first primitive index of a shape; kind 2 writes no depth.
struct shape_entry {
    uint32_t kind;
    uint32_t shadow_receiver;
};

// The scene: primitives and shapes are heap arrays of primitive_capacity
// entries each (zeroed when allocated); primitive_count is one more than the
// highest index queued since the last reset. Main thread only.
struct hires_scene_state {
    scene_primitive* primitives;
    shape_entry* shapes;
    uint32_t primitive_capacity;
    uint32_t primitive_count;
    uint32_t current_family; // the family a shared primitive takes
    double model_scale;      // multiplies line widths
    // Inverse depth of the ground at pixel (x, y): a * x + b * y + c.
    uint8_t ground_enabled;
    hires_ground ground_plane;
    // The depth buffer still belongs to this scene.
    uint8_t rendered_depth_valid;
};
extern hires_scene_state hires_scene;

// An empty scene: ground off, model scale 1, the arrays allocated if they are
// not yet, shape 0 a receiving shape of kind 1, no primitive. (The empty scene
// with its shadows cleared as well is shape3d_hires_reset.)
void shape3d_hires_clear();
void shape3d_hires_set_model_scale(double scale);
shape_entry* shape3d_hires_begin_shape(uint32_t first_primitive, uint32_t kind);
void shape3d_hires_set_shadow_receiver(uint32_t receiver);
// Outcode of a camera-space vertex against the view window: 1 above, 2 below,
// 4 left of, 8 right of it.
uint16_t shape3d_hires_clip_flags(double x, double y, double z);
// Projects one primitive (type, its vertex indexes into the camera-space
// vertices; flags bit 1: shared) into primitives[index].
void shape3d_hires_queue(uint32_t index, uint16_t type, uint16_t count, const uint8_t* indexes,
                         const shape3d_hires_vertex* vertices, uint16_t flags);
// 1 when the projected polygon may show (and, with cull, faces the camera).
int shape3d_hires_polygon_visible(uint32_t index, int cull);
uint32_t shape3d_hires_wheel_face(uint32_t index);
// Grows the low-resolution rectangle (right and bottom exclusive) by the primitive.
void shape3d_hires_update_bounds(uint32_t index, uint16_t type, rect* bounds);
// The ground's plane for the camera matrix and a camera at this position.
void shape3d_hires_ground_begin(int16_t x, int16_t y, int16_t z);
void shape3d_hires_batch_begin();
void shape3d_hires_render(uint32_t index, uint16_t type, uint16_t colour, uint16_t colour2, uint16_t wheel_colour,
                          uint16_t material_mode, uint16_t pattern);
int shape3d_hires_batch_end();
// One camera-space vertex projected as the queue projects it.
void shape3d_hires_project(const shape3d_hires_vertex* vertex, scene_vertex* projected);

// What the car shadows ask of the scene. The primitive of a depth family
// (nonzero) receives shadows when the scene holds it and its shape has the
// receiver flag: 1, with its receiver polygon (1-based, 0 = none) in
// *receiver_surface; else 0.
int shape3d_hires_family_receives_shadow(uint32_t family, uint32_t* receiver_surface);
// Links a queued primitive to its receiver polygon (1-based): 0 when the
// scene holds no such primitive.
int shape3d_hires_link_receiver(uint32_t primitive, uint32_t receiver_surface);

// Frees the scene (program start).
void shape3d_hires_module_reset();
