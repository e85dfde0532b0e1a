// SPDX-License-Identifier: GPL-2.0-or-later
// Route gates of the "One Wheel On/Over Track" rule: the special pieces (banked
// pieces, loop, tunnel, pipes, corkscrews, slalom) must be driven end to end
// through their gates; the progress lives in the player's car_state.
#pragma once

#include <cstdint>

#include "simulation/owoot_geometry.h"

struct car_state;

enum : int16_t {
    ROUTE_GATE_GROUND = 0,
    ROUTE_GATE_RAISED = 1,
    ROUTE_GATE_TUNNEL = 2,
    ROUTE_GATE_RING = 3,
    ROUTE_GATE_PIPE = 4,
};

// One gate, built on demand.
struct route_gate_plane {
    owoot_vec3 point;    // a point of the gate plane (world units)
    owoot_vec3 dir;      // direction of travel, the plane's normal
    owoot_vec3 lateral;  // across the road
    owoot_vec3 normal;   // the road surface's normal at the gate
    int32_t half_width;
    int32_t height_extent;
    int16_t kind;
};

// Builds gate a (0..G - 1) of special route piece `piece` -> 1; 0 (a zeroed
// gate that nothing crosses) for a piece that is not special.
int16_t route_gate(int16_t piece, int16_t a, route_gate_plane* out);
// The earliest time 0..1024 within the tick at which a wheel crosses the gate
// in direction dirsign, not before min_time; -1 when none.
int16_t route_swept_gate(const route_gate_plane* gate, const owoot_footprints* footprints, const owoot_vec3* prev,
                         const owoot_vec3* cur, int16_t dirsign, int16_t min_time);
// 1 when a footprint point lies on a tile belonging to the piece.
uint16_t route_tires_occupy_piece(int16_t piece, const owoot_footprints* footprints);
// Passes and gives back gates of the held piece; 0 when a slalom barrier was
// touched, else 1.
int16_t route_advance(car_state* car, const owoot_vec3* prev, const owoot_vec3* cur, const owoot_footprints* footprints);
// The per-tick route check: 1 the car may go on, 0 the rule is broken. `jump`
// is the jump check's answer of the same tick.
int16_t owoot_route_is_valid(car_state* car, int16_t jump);
