// Route points and the computer car's driving. The module is still a seam: the
// game step and the player's tick call these routines in the right places.
#pragma once

#include <cstdint>

struct route_point;

// Loads point k of route piece `piece` into *out; the speed class of the piece
// goes to *speed_class_out when it is not null. 1 when k is the piece's last point.
uint16_t get_track_route_point(int16_t piece, route_point* out, int8_t k, uint8_t* speed_class_out);

// One tick of the computer car in `state`.
void update_opponent_tick();
