// Route points: turns the k-th point of a route piece into world coordinates
// (middle point and the two edge points) for a car's route_point.
#pragma once

#include <cstdint>

#include "simulation/game_state.h"
#include "simulation/track_catalogue.h"

// The connection used for an element without a connection list.
extern const route_connection legacy_null_track_info;
extern const int16_t legacy_null_track_vectors[16];

// Fills *out with point k of route piece `piece`; writes the opponent speed
// class of the piece into *speed_class_out when it is not null. Returns 1 when
// k is the piece's last point.
uint16_t get_track_route_point(int16_t piece, route_point* out, int8_t k, uint8_t* speed_class_out);
