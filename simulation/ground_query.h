// SPDX-License-Identifier: GPL-2.0-or-later
// Track-object ground queries: the query that finds plane, surface, height and
// wall under a point, saving and restoring the query state, and the tests built
// on it (point on the selected plane, wall crossings, slalom blocks, sweeps).
#pragma once

#include <cstdint>

#include "runtime/fixed_math.h"
#include "simulation/ground_query_state.h"
#include "simulation/track_object_handlers.h"

// A copy of the whole query state, owned by the caller.
struct track_collision_state {
    int16_t planindex;
    track_plane* plane;
    int16_t wallindex;
    int16_t wallHeight;
    int16_t elRdWallRelated;
    uint8_t current_surf_type;
    uint8_t track_wall_collision_enabled;
    int16_t terrainHeight;
    uint16_t elem_xCenter;
    uint16_t elem_zCenter;
    int16_t wallStartX;
    int16_t wallStartZ;
    int16_t wallOrientation;
};

// Clip record of the slab test: entry numerator, entry denominator, exit
// numerator, exit denominator.
struct solid_clip {
    uint32_t entry_num, entry_den, exit_num, exit_den;
};

// Sweep fractions run from 0 to this (the whole segment).
constexpr int16_t TRACK_SWEEP_FULL = 0x4000;

// Sets the query state for `point`, reached from `previous` (world units).
void build_track_object(const vector3* point, const vector3* previous);

void track_collision_capture(track_collision_state* state);
void track_collision_restore(const track_collision_state* state);

// 1 when a query at the point selects the current plane where it applies to a
// raised surface; the query state is unchanged afterwards.
int16_t track_surface_contains_point(const vector3* point);

// A per-plane sweep test; returns 0/1 and stores the fraction on a hit.
using track_surface_sweep_test = int16_t (*)(const vector3* from, const vector3* to, int16_t* out_fraction);
// Runs `test` with the plane selected now and with the plane under `from`;
// stores the smaller fraction of the hits.
int16_t sweep_track_surface_candidates(const vector3* from, const vector3* to, track_surface_sweep_test test,
                                       int16_t* out_fraction);

// 1 when the current wall selection equals the one in `state`.
int16_t selected_wall_matches(const track_collision_state* state);
// 1 when the segment crosses the selected wall within its height span.
int16_t selected_wall_intersects_segment(const vector3* a, const vector3* b);
// 1 when the segment crosses the wall selected at either end or touches a
// slalom block.
int16_t track_wall_intersects_segment(const vector3* a, const vector3* b);
// 1 when the segment enters a slalom block; `out_fraction` (may be null) gets
// the entry fraction 0..TRACK_SWEEP_FULL.
int16_t track_solid_obstacle_contact(const vector3* a, const vector3* b, int16_t* out_fraction);
// One axis of the slab test of a segment from a to b against lo..hi.
int16_t clip_solid_axis(int32_t a, int32_t b, int32_t lo, int32_t hi, solid_clip* clip);
