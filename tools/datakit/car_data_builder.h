// SPDX-License-Identifier: GPL-2.0-or-later
// Data kit: car data from readable fields: the "simd" record, a car resource
// file and an opponent resource file ("opp" + N), built with the resource
// builder; shared by the tests and the sample-data generator.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/resource_builder.h"

namespace car_kit {

// Readable fields of one car; the defaults are a plausible four-gear car.
struct car_fields {
    uint8_t gear_count = 4;
    uint16_t mass = 1000;
    uint16_t drag = 100;
    uint16_t idle_rpm = 800;
    uint16_t downshift_rpm = 2500;
    uint16_t upshift_rpm = 6000;
    uint16_t max_rpm = 7000;
    uint16_t gear_ratio[7] = {0, 0x3000, 0x2000, 0x1600, 0x1000, 0, 0};
    uint16_t knob_x[7] = {40, 30, 30, 40, 40, 50, 50};
    uint16_t knob_y[7] = {20, 10, 30, 10, 30, 10, 30};
    int16_t aero_coefficient = 100;
    uint8_t low_speed_torque = 60;
    uint8_t torque = 80;           // every entry of the torque table, unless
    std::vector<uint8_t> torque_curve; // given: entry i per 128 rpm (at most 104)
    int16_t base_grip = 200;
    int16_t surface_grip[10] = {0, 256, 230, 200, 100, 10, 0, 0, 0, 0};
    int16_t collision_box[4] = {40, 30, 80, 90};
    int16_t car_height = 40;
    // In 1/64 unit, in order around the car: front left, front right, rear
    // right, rear left.
    int16_t wheel_points[4][3] = {{-960, 0, 1600}, {960, 0, 1600}, {960, 0, -1600}, {-960, 0, -1600}};
    // The dashboard's instruments (all zero unless given). Needle colours:
    // speedometer the low byte; rev counter the low byte below 256, else the
    // high byte.
    uint16_t needle_colours = 0;
    // The steering marker by |steering| / 8 (at most 31 points x, y).
    std::vector<std::array<uint8_t, 2>> steering_marker;
    // Speedometer centre (y -1: none, 0: digital), needle positions and their
    // end points (at most 104; digital: the hundreds, tens and units digits).
    int16_t speedometer_x = 0, speedometer_y = 0, speedometer_positions = 0;
    std::vector<std::array<uint8_t, 2>> speedometer_points;
    // Rev counter centre, needle positions and end points (at most 128).
    int16_t rev_counter_x = 0, rev_counter_y = 0, rev_counter_positions = 0;
    std::vector<std::array<uint8_t, 2>> rev_counter_points;
};

// The 772-byte "simd" record.
std::vector<uint8_t> encode_simd(const car_fields& car);

// A car resource file with "simd", "gnam" and "gsna", and the car menu's
// description text "des" (language prefix "e") unless it is empty.
std::vector<uint8_t> car_resource(const car_fields& car, const std::string& name, const std::string& description = {});

// An opponent resource file; an empty optional part (name, path, sped) is left
// out so that tests can make damaged files. sped holds the 16-byte speed table
// and any bytes after it that the route choice reads by element code; it is
// the last entry, so those reads stay inside the file and its zero tail.
struct opponent_fields {
    std::string name = "Bea";       // text "nam" (language prefix "e")
    bool has_name = true;
    bool has_path = true;
    bool has_sped = true;
    std::vector<uint8_t> sped = std::vector<uint8_t>(16, 100);
    std::string description;        // text "des" (language prefix "e"); none when empty
    // Further entries (the results screen's comments and frame lists), put
    // before "sped".
    std::vector<resource_entry_spec> extra;
};
std::vector<uint8_t> opponent_resource(const opponent_fields& opp);

} // namespace car_kit
