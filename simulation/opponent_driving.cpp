// Opponent-driving seam: route points and the computer car's tick arrive with
// their own module. Until then no point is loaded (the target stays as it was,
// and every piece reports its last point) and the computer car does not move.
#include "simulation/opponent_driving.h"

uint16_t get_track_route_point(int16_t, route_point*, int8_t, uint8_t*) { return 1; }

void update_opponent_tick() {}
