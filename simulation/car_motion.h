// Car motion, wheel contacts and impacts of one car per tick. The module is
// still a seam: its routine is called in the right place but moves nothing yet.
#pragma once

#include <cstdint>

struct car_state;
struct car_spec;

// One motion step of car (is_opponent 0 the player's car, 1 the computer car).
void update_player_state(car_state* car, const car_spec* spec, car_state* other_car, const car_spec* other_spec,
                         int16_t is_opponent);
