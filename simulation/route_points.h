// SPDX-License-Identifier: GPL-2.0-or-later
// Route points: turns the k-th point of a route piece into world coordinates
// (middle point and the two edge points) for a car's route_point.
#pragma once

#include <cstdint>

#include "simulation/game_state.h"
#include "simulation/track_catalogue.h"

// The connection used for an element without a connection list.
extern const route_connection legacy_null_track_info;
extern const int16_t legacy_null_track_vectors[16];

// Vector j (x, y, z) of a connection: from the legacy route vectors (its
// legacy offset + 6 j) when `legacy` is set and the connection has a legacy
// offset, else from its point table.
// Mend: where the DOS program read past a table (the 16 words behind the null
// connection, the 2n + 3 vectors of a catalogue connection, legacy offsets
// that map to no entry) this gives 0.
void route_connection_point(const route_connection* c, uint16_t j, bool legacy, int16_t out[3]);
// Turns (x, z) by a piece orientation: 256 gives (z, -x), 512 (-x, -z), 768
// (-z, x); any other value leaves them.
void route_vector_rotate(int16_t p[3], int16_t orientation);

// Fills *out with point k of route piece `piece`; writes the opponent speed
// class of the piece into *speed_class_out when it is not null. Returns 1 when
// k is the piece's last point.
uint16_t get_track_route_point(int16_t piece, route_point* out, int8_t k, uint8_t* speed_class_out);
