// SPDX-License-Identifier: GPL-2.0-or-later
// Track-object handlers: per kind of track piece, the routine that decides from
// a point in the piece's own frame which road surface, track plane and wall the
// ground query selects; chosen by the piece's physics id.
#pragma once

#include <cstdint>

// The point of a ground query in element-local coordinates (the element turned
// to orientation 0, origin at its reference point).
struct track_object_probe {
    int16_t x, z;            // the point
    int16_t prev_x, prev_z;  // the previous point
    int16_t height;          // point y - terrain base height
    int16_t prev_height;     // previous y - terrain base height
    int16_t physics_id;      // the element's physics id, -1 no element
    int16_t surface;         // road surface type 1..127 for this element
    uint16_t abs_x, abs_z;   // |x|, |z|
    int16_t wall_angle;      // output, added to the selected wall's direction
};

using track_object_handler = void (*)(track_object_probe* probe);

struct track_object_handler_row {
    uint64_t physics_id;
    track_object_handler handler;
};

constexpr int TRACK_OBJECT_HANDLER_ROWS = 39;
// Only physics ids up to this one are looked up.
constexpr uint16_t TRACK_OBJECT_HANDLER_MAX_ID = 74;

// Searched in row order; the first row whose id matches wins.
extern const track_object_handler_row track_object_handlers[TRACK_OBJECT_HANDLER_ROWS];

// The handler of a physics id, or null when no row has it.
track_object_handler track_object_handler_for(int16_t physics_id);

void track_object_straight(track_object_probe* probe);
void track_object_crossroad(track_object_probe* probe);
void track_object_chicane(track_object_probe* probe);
void track_object_large_corner(track_object_probe* probe);
void track_object_sharp_corner(track_object_probe* probe);
void track_object_large_split(track_object_probe* probe);
void track_object_highway_entrance(track_object_probe* probe);
void track_object_highway(track_object_probe* probe);
void track_object_ramp(track_object_probe* probe);
void track_object_elevated_road(track_object_probe* probe);
void track_object_elevated_corner(track_object_probe* probe);
void track_object_banked_entrance(track_object_probe* probe);
void track_object_banked_road(track_object_probe* probe);
void track_object_banked_corner(track_object_probe* probe);
void track_object_loop(track_object_probe* probe);
void track_object_tunnel(track_object_probe* probe);
void track_object_pipe_entrance(track_object_probe* probe);
void track_object_pipe(track_object_probe* probe);
void track_object_corkscrew_left_right(track_object_probe* probe);
void track_object_corkscrew_up_down(track_object_probe* probe);
void track_object_slalom(track_object_probe* probe);
void track_object_barn(track_object_probe* probe);
void track_object_gas_station(track_object_probe* probe);
void track_object_dorvik(track_object_probe* probe);
void track_object_office(track_object_probe* probe);
void track_object_windmill(track_object_probe* probe);
void track_object_ship(track_object_probe* probe);
