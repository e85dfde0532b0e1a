// SPDX-License-Identifier: GPL-2.0-or-later
// The road models of the "One Wheel On/Over Track" rule and the bounded lookup
// of a model's triangles in whatever surface is installed.
#include "simulation/owoot_road.h"

#include "simulation/generated/owoot_road_data.h"

// Holds the built-in road models, each a run {first, count} in the triangle array. The runs are
// laid end to end: {0, 2}, {2, 2} and {4, 6} start at 0, 2 and 4, the last, {572, 2}, ends at 574,
// and models 13 to 15 are empty. owoot_road_model_triangles reads only through
// owoot_road_surface_ptr, so callers see whichever surface is installed there.
const owoot_road_model owoot_road_models[OWOOT_ROAD_MODEL_COUNT] = {
    {0, 2},     {2, 2},     {4, 6},     {10, 18},  {28, 36},  {64, 36},  {100, 19}, {119, 19},
    {138, 17},  {155, 17},  {172, 10},  {182, 4},  {186, 22}, {208, 0},  {208, 0},  {208, 0},
    {208, 4},   {212, 4},   {216, 2},   {218, 2},  {220, 2},  {222, 36}, {258, 4},  {262, 12},
    {274, 12},  {286, 2},   {288, 36},  {324, 48}, {372, 2},  {374, 10}, {384, 24}, {408, 30},
    {438, 52},  {490, 52},  {542, 2},   {544, 28}, {572, 2},
};

// These two triangles split the rectangle x -120..120, z -519..519 along its diagonal.
const owoot_road_triangle owoot_straight_triangles[2] = {
    {{{-120, 0, -519}, {-120, 0, 519}, {120, 0, 519}}},
    {{{120, 0, 519}, {120, 0, -519}, {-120, 0, -519}}},
};

const owoot_road_triangle owoot_large_corner_first_quad[2] = {
    {{{632, 0, -1026}, {392, 0, -1026}, {371, 0, -782}}},
    {{{371, 0, -782}, {608, 0, -741}, {632, 0, -1026}}},
};

const owoot_road_surface owoot_road_surface_builtin = {owoot_road_models, OWOOT_ROAD_MODEL_COUNT, owoot_road_triangles,
                                                       OWOOT_ROAD_TRIANGLE_COUNT};
const owoot_road_surface* owoot_road_surface_ptr = &owoot_road_surface_builtin;

const owoot_road_triangle* owoot_road_model_triangles(int16_t model, uint16_t* count_out)
{
    *count_out = 0;
    const owoot_road_surface* s = owoot_road_surface_ptr;
    if (s == nullptr || s->models == nullptr || s->triangles == nullptr) return nullptr;
    if (model < 0 || model >= s->model_count) return nullptr;
    const owoot_road_model m = s->models[model];
    // The sum is taken in 32 bits so it cannot wrap at 16. For example, model 3 {10, 18} needs
    // triangle_count of at least 28.
    if (static_cast<uint32_t>(m.first) + m.count > s->triangle_count) return nullptr;
    *count_out = m.count;
    return s->triangles + m.first;
}
