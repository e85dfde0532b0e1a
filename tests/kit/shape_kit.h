// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit for 3D shapes: small sound shapes, a "car1" with its four wheels at
// vertices 8..31, and scenery banks holding the 116 named shapes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/shape_bank_builder.h"

// V vertices (x = tag, y = i, z = -i) and a triangle over the first three (a
// point when V < 3); one paint variant.
shape_spec kit_plain_shape(uint8_t vertex_count, int16_t tag = 0);
// One primitive of every type 1..15 over 12 vertices, two paint variants.
shape_spec kit_every_primitive_shape();

// A car wheel as "car1" stores it: near-side disc centre, the two half-axis
// ends of that disc, the far-side disc centre and two spare vertices.
struct kit_wheel {
    shape_vertex_spec near_centre, axis_p, axis_q, far_centre, spare_a, spare_b;
};
// Four wheels of radius 14 at (-38, 62), (38, 62), (38, -58), (-38, -58), their
// discs 8 units either side of those points, centres 14 above the ground.
std::vector<kit_wheel> kit_default_wheels();
// "car1": the eight corners of a box, the wheels' 24 vertices and a wheel
// primitive for each; `vertex_count` cuts the vertex list (and drops the
// wheel primitives that would name a missing vertex).
shape_spec kit_car1_shape(const std::vector<kit_wheel>& wheels, uint8_t vertex_count = 32);
// A car bank: "car0", "car1", "car2" and "exp0".."exp3".
std::vector<uint8_t> kit_car_bank(const shape_spec& car1);

// The 116 scenery names split over two banks: names at even slots in "game1",
// odd slots in "game2", the shape of slot i tagged with i (x of every vertex),
// "truk" with 12 vertices. `extra_game1` adds entries to "game1".
std::vector<uint8_t> kit_scenery_bank(int bank, const std::vector<named_shape_spec>& extra_game1 = {});
