// SPDX-License-Identifier: GPL-2.0-or-later
// Car motion, wheel contacts and impacts of one car per tick: the four wheels
// carried forward, their falls, landings, wall hits and swept stops, the new
// position and angles, and the box tests against the other car and the track.
#pragma once

#include <cstdint>

struct car_state;
struct car_spec;

// Working data of one motion step: the four wheel positions being moved and
// their start copies (x, y, z in 1/64 unit), and the travel of the tick.
struct car_motion_wheels {
    int32_t moved[4][3];
    int32_t start[4][3];
    int16_t travel;
};

// One motion step of car (is_opponent 0 the player's car, 1 the computer car;
// it is also the car number handed to the crash state).
void update_player_state(car_state* car, const car_spec* spec, car_state* other_car, const car_spec* other_spec,
                         int16_t is_opponent);
// Pulls the four wheels back to the fraction (0..0x4000) of their move, shortens
// the travel alike and stops the car dead.
void stop_wheels_at_contact(car_motion_wheels* wheels, int16_t fraction, int16_t car);
