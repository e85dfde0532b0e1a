// SPDX-License-Identifier: GPL-2.0-or-later
// The road surface model of the "One Wheel On/Over Track" rule: per physics id
// a run of road triangles in the element frame, reached through one pointer so
// the generated piece set and the tests can each install their own triangles.
#pragma once

#include <cstdint>

#include "runtime/fixed_math.h"

constexpr int OWOOT_ROAD_MODEL_COUNT = 37;
constexpr int OWOOT_ROAD_TRIANGLE_COUNT = 574;
constexpr int16_t OWOOT_ROAD_LAST_PHYSICS_ID = 35;
// Model of a straight hill road laid on slope terrain.
constexpr int16_t OWOOT_ROAD_MODEL_SLOPE_STRAIGHT = 36;

struct owoot_road_model {
    uint16_t first;  // first triangle
    uint16_t count;  // number of triangles
};

// Three corners (x, y, z) in the element frame: orientation 0, origin at the
// element's reference point, y the height above its base terrain height.
struct owoot_road_triangle {
    vector3 v[3];
};
static_assert(sizeof(owoot_road_triangle) == 18, "a road triangle is three i16 triples");

struct owoot_road_surface {
    const owoot_road_model* models;
    uint16_t model_count;
    const owoot_road_triangle* triangles;  // null: no road anywhere
    uint16_t triangle_count;
};

// The 37 models (first triangle, count), indexed by physics id 0..35, and 36.
extern const owoot_road_model owoot_road_models[OWOOT_ROAD_MODEL_COUNT];
// The straight's two triangles (the first two of the full table) and the
// large corner's first quad (triangles 10 and 11).
extern const owoot_road_triangle owoot_straight_triangles[2];
extern const owoot_road_triangle owoot_large_corner_first_quad[2];

// The models with the generated piece set's 574 triangles
// (simulation/generated/owoot_road_data.cpp).
extern const owoot_road_surface owoot_road_surface_builtin;
extern const owoot_road_surface* owoot_road_surface_ptr;

// The triangles of a model and their number; null (count 0) when the model or
// its run lies outside the installed tables.
const owoot_road_triangle* owoot_road_model_triangles(int16_t model, uint16_t* count_out);
