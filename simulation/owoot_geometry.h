// SPDX-License-Identifier: GPL-2.0-or-later
// Planar geometry of the "One Wheel On/Over Track" rule: convex hulls,
// separating-axis tests, a wheel footprint against one road triangle, the pipe
// and tunnel apertures and the swept test of the wheels against the slalom's
// barrier blocks.
#pragma once

#include <cstdint>

#include "runtime/fixed_math.h"
#include "simulation/owoot_road.h"

// Two coordinates; every caller keeps them within +-2^30, so the 64-bit cross
// products of differences cannot overflow.
struct planar_point {
    int32_t first, second;
};

// A point with 32-bit coordinates (element-frame points, gate vectors).
struct owoot_vec3 {
    int32_t x, y, z;
};

constexpr int OWOOT_WHEEL_COUNT = 4;
constexpr int OWOOT_FOOTPRINT_POINTS = 32;  // two rings of 16
constexpr int16_t OWOOT_RING_MIN = 3;
constexpr int16_t OWOOT_RING_MAX = 16;
constexpr int16_t OWOOT_ROAD_MARGIN = 12;  // a wheel on a road surface may sink this far
// The planar list of one triangle test: the points above the plane and at
// most three crossings per ring step.
constexpr int OWOOT_TRIANGLE_LIST_MAX = 2 * OWOOT_RING_MAX + 3 * OWOOT_RING_MAX;
// The most points a hull is asked for: four footprints and four body corners.
constexpr int OWOOT_HULL_POINTS_MAX = OWOOT_WHEEL_COUNT * OWOOT_FOOTPRINT_POINTS + 4;
constexpr int16_t OWOOT_APERTURE_POINTS_MAX = 32;

// The four wheel footprints of a car: points 0..15 the near ring, 16..31 the
// far ring (world units), and the number of points of each.
struct owoot_footprints {
    vector3 points[OWOOT_WHEEL_COUNT][OWOOT_FOOTPRINT_POINTS];
    uint16_t counts[OWOOT_WHEEL_COUNT];
};

extern const planar_point owoot_tunnel_aperture[4];
extern const planar_point owoot_pipe_aperture[12];
extern const planar_point owoot_slalom_barriers[2][4];

// a / b truncated toward zero; 0 for b = 0.
int64_t owoot_div64(int64_t a, int64_t b);
// Element frame from the world frame for the piece orientations: 0 (x, z),
// 256 (-z, x), 512 (-x, -z), 768 (z, -x); any other value leaves them.
void owoot_rotate_into_element(int16_t orientation, int32_t x, int32_t z, int32_t* out_x, int32_t* out_z);

// Sorts `points` in place (by the first coordinate, ties by the second) and
// writes their convex hull counter-clockwise to `out` (room for `count`
// points), collinear points dropped. -> number of hull vertices (0 for no
// points or more than OWOOT_HULL_POINTS_MAX).
int16_t road_projected_hull(planar_point* points, int16_t count, planar_point* out);
// Andrew's monotone chain over points already sorted, duplicates kept. -> the
// number of hull vertices written to `out` (room for `count` points).
int16_t road_monotone_chain(const planar_point* sorted, int16_t count, planar_point* out);
// 1 when an edge of polygon a has all of a on one side and all of b on the
// other; touching counts as separated.
int16_t road_separating_edges(const planar_point* a, int16_t a_count, const planar_point* b, int16_t b_count);
// Appends to `list` the point where segment i-j of `points` crosses the plane
// whose signed values are `values` (only when the two values have strictly
// opposite signs); coordinates x and z, scaled by 256.
void road_append_crossing(planar_point* list, int16_t* count, const owoot_vec3* points, const int64_t* values, int i, int j);
// 1 when a footprint of 2 x ring_count element-frame points is on or over the
// triangle (within `margin` below it); touching counts.
int16_t road_triangle_overlaps_wheel(const owoot_road_triangle* triangle, const owoot_vec3* points, int16_t ring_count,
                                     int16_t margin);

// 1 when the hull of the points (first coordinate x, second y in the section)
// overlaps the aperture; 0 for a count outside 1..32 and for mere touching.
int16_t track_pipe_aperture_overlaps_wheel(const planar_point* points, int16_t count);
int16_t track_tunnel_aperture_overlaps_wheel(const planar_point* points, int16_t count);

// 1 when the wheels (and the body corners when `body` is not null: x, y, z of
// four points), moved by `motion` within the tick, touch a barrier block of the
// slalom whose reference point is `centre` and orientation `orientation`.
int16_t track_slalom_wheel_envelope_crosses_barrier(const owoot_footprints* footprints, const int16_t* body,
                                                    const vector3* centre, int16_t orientation, const vector3* motion);
// The swept separating-axis test of a quad against a hull moving by `motion`
// (x, z): 1 when no axis separates them.
int16_t road_swept_barrier_overlap(const planar_point* quad, const planar_point* hull, int16_t count, planar_point motion);
// 1 when the axis a-b separates the quad from the hull swept by `motion`.
int16_t road_swept_axis_separates(planar_point a, planar_point b, const planar_point* quad, const planar_point* hull,
                                  int16_t count, planar_point motion);
