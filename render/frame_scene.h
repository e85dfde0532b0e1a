// SPDX-License-Identifier: GPL-2.0-or-later
// The race view's 3D queue: the object rows of the codes, the clouds, and the
// records the tiles (frame_scene_tiles) and the cars (frame_scene_cars) build,
// with each tile's upright objects in a depth-sorted list.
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
void frame_add_dynamic_shape(const track_object_info* row, int particle, uint8_t flags, uint8_t material,
                             int16_t depth_bias, const frame_camera* camera);
int16_t frame_draw_sorted_shapes(frame_car_slot slots[2]);
int16_t transformed_shape_add_for_sort(int16_t depth_bias, uint8_t sort_type);

void frame_scene_reset();

// What the scene's modules share: the grid's last column and row, flags and
// radii of the records, and the helpers that build, queue and sort them.
namespace frame_scene {

constexpr uint8_t GRID_LAST = 29;
constexpr uint16_t RADIUS_TILE = 1024;
constexpr uint8_t FLAGS_GROUND = 0x05;
constexpr uint8_t FLAGS_UPRIGHT = 0x04;
constexpr uint8_t CRASHED = 1;

const shape3d* full_shape(const track_object_info* row);
const shape3d* low_shape(const track_object_info* row);
bool tile_on_grid(int c, int r);
// Whether tile (column, row) belongs to the piece whose entry is (c, r): its
// own tile, or the second column or row of a piece that wide or tall.
bool piece_on_tile(int c, int r, uint8_t size_flags, int column, int row);
// Queues a record directly: 1 when the queue is full, 0 when queued, -1 when not.
int16_t queue(const transformed_shape& t);
transformed_shape make(int16_t x, int16_t y, int16_t z, const shape3d* shape, int layer, uint16_t yaw,
                       uint16_t radius, uint8_t flags, uint8_t material);
void sorted_list_empty();
// Appends a finished record to the sorted list.
void append(const transformed_shape& t, int16_t bias, uint8_t sort_type);

}  // namespace frame_scene
