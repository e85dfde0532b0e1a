// The scripted driver of the sample replays: reads the player's car and the
// route the track set-up built, and gives the input byte of each tick:
// throttle and brake by the speed the road ahead allows, steering toward a
// point further along the route, and gear changes for a manual gearbox.
// Integer arithmetic only, so every build records the same inputs.
#pragma once

#include <cstdint>

struct car_state;
struct car_spec;

struct driver_settings {
    int speed_percent = 100;      // of the driver's speed table
    bool shifts_gears = false;    // gives the shift bits (manual gearbox)
    int jump_speed = 0;           // high byte of the speed held up a take-off ramp; 0: the table's
    int wait_ticks = 0;           // holds the brake this long at the start (the race starts, the opponent leaves)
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
// The input byte for the coming tick of the player's car.
uint8_t driver_input(driver_state& d, const car_state& car, const car_spec& spec);
