// SPDX-License-Identifier: GPL-2.0-or-later
// The race view's 3D queue: clouds, fences, terrain, track elements, signs,
// crash debris, the two cars and the start flag, with each tile's upright
// objects depth-sorted and the cars placed by their wheels.
#pragma once

#include <cstdint>

#include "render/car_shapes.h"
#include "render/frame_adaptive.h"
#include "render/frame_camera.h"
#include "render/shape3d_transform.h"
#include "render/visible_tiles.h"

struct track_object_info;

// Sort types of the sorted list.
constexpr uint8_t SORT_OBJECT = 0;
constexpr uint8_t SORT_PLAYER_CAR = 2;
constexpr uint8_t SORT_OTHER_CAR = 3;
// The sorted list of one tile holds at most this many shapes (an element, its
// secondary part, a sign or its debris, both cars with their debris, the flag).
constexpr int SORTED_SHAPES_MAX = 64;
constexpr int CLOUD_COUNT = 8;
constexpr uint8_t CAR_NOT_PLACED = 255;

struct frame_car_slot {
    uint8_t column;  // CAR_NOT_PLACED: not placed
    uint8_t row;
    int16_t depth_bias;
    rect crash_rect;
    uint8_t drawn_while_crashed;
};

extern frame_car_slot frame_car_slots[2];
extern transformed_shape currenttransshape[SORTED_SHAPES_MAX + 1];
extern transformed_shape* curtransshape_ptr;
extern int16_t transformedshape_counter;
extern int16_t transformedshape_zarray[SORTED_SHAPES_MAX];
extern int16_t transformedshape_indices[SORTED_SHAPES_MAX];
extern uint8_t transformed_shape_sort_types[SORTED_SHAPES_MAX];
extern const uint16_t cloud_heading_offsets[CLOUD_COUNT];

// Points the shape fields of the built-in catalogue's rows (and the terrain
// and debris rows) at their slots in the shape table; once at start-up.
void frame_bind_object_shapes();
// The object row of a code: 0..214 the catalogue, 215 and up the terrain
// rows; null past them.
const track_object_info* frame_track_object_from_legacy_index(uint16_t code);

// Stage 5: the clouds (only at detail level 0).
void frame_add_clouds(const frame_camera* camera, uint16_t camera_heading, const matrix3* roll_pitch,
                      uint8_t base_flags);
void frame_place_cars(const visible_tile_list* list, frame_car_slot slots[2]);
int16_t frame_find_car_wheel(const car_state* car, const car_spec* spec, const visible_tile_list* list,
                             uint8_t* out_column, uint8_t* out_row);
// 1 when the extended-queue drawing stopped at a full queue, else 0.
int16_t frame_draw_tiles(const visible_tile_list* list, const frame_camera* camera, frame_car_slot slots[2],
                         uint8_t base_flags, uint8_t material_phase);
void frame_add_car(const car_state* car, int car_index, uint16_t row, shape3d* car1, car_wheel_vertex_state* wheels,
                   const vector3* base_wheels, const car_front_wheel_centers* centres, rect* layer_rect,
                   rect* crash_rect, const frame_camera* camera, uint8_t low_detail, uint8_t flags, uint8_t material,
                   int16_t depth_bias);
void frame_add_dynamic_shape(const track_object_info* row, int particle, uint8_t flags, uint8_t material,
                             int16_t depth_bias, const frame_camera* camera);
int16_t frame_draw_sorted_shapes(frame_car_slot slots[2]);
int16_t transformed_shape_add_for_sort(int16_t depth_bias, uint8_t sort_type);

// The high-resolution mode's additions. The lift that puts a car's shape on
// the ground of the full-grid view (its "car1" shape's ground offset turned
// with the car, sunk a little on grass).
void frame_car_render_offset(vector3* out, const car_state* car, const shape3d* car_shape);
// The detail of the tiles under a car and its four wheels (clipped to the
// grid): hidden only when all are, low when none is full.
tile_detail_flag frame_adaptive_car_flags(const car_state* car, const car_spec* spec);
// The car casts its shadow in the high-resolution scene (its position
// relative to the camera, its yaw, the half width and half length of its
// box, and its model), unless the adaptive detail hides its tiles, it is in
// the water, or the camera sits in it.
void frame_add_car_shadow(const car_state* car, const car_spec* spec, const frame_camera* camera,
                          const shape3d* car_shape);
// While the adaptive detail controller decides, the tiles leave out crash
// debris: it is queued after them, every live piece by its own tile's detail.
void frame_draw_adaptive_debris(const frame_camera* camera, frame_car_slot slots[2], uint8_t base_flags);

void frame_scene_reset();
