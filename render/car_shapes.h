// SPDX-License-Identifier: GPL-2.0-or-later
// The cars' 3D shapes: both cars' banks in the car slots of the shape table,
// the wheel pose (steering, suspension) in the loaded "car1" shapes, and how
// far below its origin a car shape reaches (its ground offset).
#pragma once

#include <cstdint>

#include "render/shape3d.h"
#include "runtime/fixed_math.h"
#include "simulation/car_data.h"

constexpr int CAR_WHEEL_BASE_VERTICES = 24;
constexpr uint16_t CAR_WHEEL_FIRST_VERTEX = 8;
constexpr int CAR_GROUND_SPHERES_MAX = 255;
// The offset the ground measure gets on top for a car shape.
constexpr int16_t CAR_GROUND_OFFSET_LIFT = 6;

// Front wheel centres of a "car1": cx1, (not written), cz1, cx2, (not written), cz2.
struct car_front_wheel_centers {
    int16_t words[6];
};

// The suspension displacements last applied (per wheel) and the steering
// angle last applied.
struct car_wheel_vertex_state {
    int16_t suspension[4];
    int16_t steering;
};

struct car_ground_sphere {
    int16_t centre_y;
    uint32_t radius;
};

struct car_ground_bounds {
    int32_t lowest_y;
    int16_t valid;
    uint16_t sphere_count;
    car_ground_sphere spheres[CAR_GROUND_SPHERES_MAX];
};

// Ground data of one car: its "car1" shape, its bounds and the offset cached
// for the focal lengths it was computed with.
struct car_ground_entry {
    const shape3d* shape;
    car_ground_bounds bounds;
    uint16_t focal_x;
    uint16_t focal_y;
    int16_t offset;
};

extern uint8_t* carresptr;   // the player's bank
extern uint8_t* car2resptr;  // the opponent's bank, or null
extern char stxxx_name[7];   // "st" + the 4-byte car id
extern car_front_wheel_centers player_front_wheel_centers;
extern car_front_wheel_centers opponent_front_wheel_centers;
extern vector3 player_base_wheel_vertices[CAR_WHEEL_BASE_VERTICES];
extern vector3 opponent_base_wheel_vertices[CAR_WHEEL_BASE_VERTICES];
extern car_wheel_vertex_state player_wheel_vertex_state;
extern car_wheel_vertex_state opponent_wheel_vertex_state;
extern car_ground_entry car_ground_offsets[2];
extern const int16_t neutral_wheel_suspension[4];

// Loads both cars' banks (opponent_id[0] = 255: no opponent). A missing shape
// name or an unreadable bank is fatal. The ids must have passed the car-id
// check of the replay or menu that chose them.
void shape3d_load_car_shapes(const char player_id[4], const char opponent_id[4]);
// Puts both cars' wheels back to neutral and frees the banks.
void shape3d_free_car_shapes();
// Poses the wheels of a "car1" from vertex `first_vertex` on.
void shape3d_update_car_wheel_vertices(shape3d* car1, uint16_t first_vertex, int16_t steering,
                                       const int16_t suspension[4], car_wheel_vertex_state* state,
                                       const vector3 base[CAR_WHEEL_BASE_VERTICES],
                                       const car_front_wheel_centers* centres);
// Captures the wheel centres and base vertices of a "car1".
void shape3d_init_car_wheel_vertices(const shape3d* car1, car_front_wheel_centers* out,
                                     vector3 base_out[CAR_WHEEL_BASE_VERTICES]);
void shape3d_car_ground_bounds(const shape3d* shape, car_ground_bounds* out);
// The cached ground offset of the player's or opponent's "car1"; 0 for any
// other shape.
int16_t shape3d_car_ground_offset(const shape3d* shape);
// The same measure for any shape, without the lift of 6.
int16_t shape3d_car_ground_height(const shape3d* shape);

void car_shapes_reset();
