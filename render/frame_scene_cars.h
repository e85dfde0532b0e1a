// SPDX-License-Identifier: GPL-2.0-or-later
// The cars in the race view's 3D queue: each car's tile and depth bias from
// its wheels, the car with its crash debris on that tile, and the
// high-resolution mode's car lift, adaptive detail, shadows and debris.
#pragma once

#include <cstdint>

#include "render/car_shapes.h"
#include "render/frame_adaptive.h"
#include "render/frame_camera.h"
#include "render/frame_scene.h"
#include "render/visible_tiles.h"

void frame_place_cars(const visible_tile_list* list, frame_car_slot slots[2]);
int16_t frame_find_car_wheel(const car_state* car, const car_spec* spec, const visible_tile_list* list,
                             uint8_t* out_column, uint8_t* out_row);
void frame_add_car(const car_state* car, int car_index, uint16_t row, shape3d* car1, car_wheel_vertex_state* wheels,
                   const vector3* base_wheels, const car_front_wheel_centers* centres, rect* layer_rect,
                   rect* crash_rect, const frame_camera* camera, uint8_t low_detail, uint8_t flags, uint8_t material,
                   int16_t depth_bias);
// The cars placed on the piece whose entry is (c, r): the player's car, then
// the opponent's or the ghost car, each with its slot's bias AND the mask.
void frame_add_cars_on_tile(int c, int r, uint8_t size_flags, const frame_camera* camera, frame_car_slot slots[2],
                            uint8_t low, uint8_t base_flags, uint16_t mask);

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
