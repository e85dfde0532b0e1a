// SPDX-License-Identifier: GPL-2.0-or-later
// The scripted driver of the sample replays: the input byte of each tick from
// the player's car and the route (pedals by the speed the road ahead allows,
// steering toward a point along the route, gear changes; on request a weave
// through a slalom or a cut corner), in integers only.
#pragma once

#include <cstdint>

struct car_state;
struct car_spec;

struct driver_settings {
    int speed_percent = 100;      // of the driver's speed table
    bool shifts_gears = false;    // gives the shift bits (manual gearbox)
    int jump_speed = 0;           // high byte of the speed held up a take-off ramp; 0: the table's
    int wait_ticks = 0;           // holds the brake this long at the start (the race starts, the opponent leaves)
    int slalom_speed = 0;         // high byte of the speed through a slalom, weaving between its barriers; 0: no weave
    int cut_sharp_corner = 0;     // n: cuts the n-th sharp corner of the route over the grass inside it; 0: none
};

// Where the driver is on the route: the route piece and point it aims past.
struct driver_state {
    driver_settings settings;
    int16_t piece = 0;
    int8_t point = 0;
    uint16_t pieces_passed = 0;
    int ticks = 0;
};

// The driver's speed table by speed class, in the high byte of the car's
// speed (the same classes as an opponent's "sped").
extern const uint8_t driver_speed_table[16];

driver_state driver_start(const driver_settings& settings);
// The input byte for the coming tick of the player's car. Integer arithmetic
// only, without the game's shared math scratch, so every build records the
// same inputs and the race does not depend on the driver having run.
uint8_t driver_input(driver_state& d, const car_state& car, const car_spec& spec);
