// The "One Wheel On/Over Track" rule switch.
#pragma once

#include <cstdint>

extern int16_t owoot_enabled;

// Off unless an argument after the program name is "--owoot" (any ASCII case).
void configure_owoot(int argc, char** argv);

struct car_state;
// Per-tick check of the rule at the end of a car's motion step. Seam: the
// wheel-footprint, route-gate and jump checks arrive with their own modules;
// until then the check changes nothing.
void owoot_update_player(car_state* car, int16_t is_opponent);
