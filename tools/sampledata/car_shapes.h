// SPDX-License-Identifier: GPL-2.0-or-later
// The sample cars' 3D shapes: each car described by its body box and the
// wheel base points of its car data, and its shape bank "st" + id made from
// that: "car0" (the car menu's, at the showroom scale), "car1" (the wheels'
// 24 vertices at 8..31), "car2" and the debris "exp0".."exp3".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/shape_bank_builder.h"

constexpr int SAMPLE_CAR_COUNT = 3;
// The ids of the sample cars: their data files are "car" + id, their shape
// banks "st" + id. "COUN" is the car the game offers first.
constexpr std::array<const char*, SAMPLE_CAR_COUNT> SAMPLE_CAR_IDS = {"COUN", "ZORA", "BULK"};

// A car's body and wheels in shape units (y up, the car's front toward +z,
// the wheels' ground contact at y 0). The wheel base points are (-wheel_x,
// 0, front_z), (wheel_x, 0, front_z), (wheel_x, 0, rear_z), (-wheel_x, 0,
// rear_z), the order of the car data.
struct car_body {
    const char* id;
    int16_t half_width, height, half_length;  // the collision box
    int16_t wheel_x, front_z, rear_z;
    std::array<uint8_t, 3> paints;  // body paint of each colour variant
};
extern const std::array<car_body, SAMPLE_CAR_COUNT> sample_car_bodies;

constexpr int16_t CAR_WHEEL_RADIUS = 14;
constexpr int16_t CAR_WHEEL_HALF_WIDTH = 8;  // each disc this far from the base point
constexpr int CAR_WHEEL_FIRST_VERTEX = 8;
// "car0" is only shown in the car menu, on its turntable 3000 units from the
// eye; it is the car made this many times larger, or less for a car taller
// than the default car: no car stands higher there than the default car
// (the view's top edge cuts a taller one).
constexpr int CAR_SHOWROOM_SCALE = 12;
constexpr int CAR_SHOWROOM_HEIGHT = 720;
constexpr int CAR_WHEEL_VERTICES = 6;

// How many times larger a car's "car0" is.
double car_showroom_scale(const car_body& car);
// The wheel base point of wheel w (x, z).
std::array<int16_t, 2> car_wheel_base(const car_body& car, int wheel);
// The shapes of a car's bank in bank order; false with `error` set when a
// shape does not fit the entry format.
bool car_bank_shapes(const car_body& car, std::vector<named_shape_spec>* out, std::string* error);
// The car's detailed body with its wheels at the race's size (the title
// scene's car).
bool car_detailed_shape(const car_body& car, std::vector<named_shape_spec>* out, const char* id, std::string* error);
