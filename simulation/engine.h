// SPDX-License-Identifier: GPL-2.0-or-later
// Engine and gearbox: gear choice, the dashboard gear-lever knob, and the
// driven-wheel and engine speeds of one car per tick, with the "--pg" switch
// between the legacy unsigned and a signed division of the drive force.
#pragma once

#include <cstdint>

struct car_state;
struct car_spec;

constexpr uint8_t CAR_INPUT_ACCELERATE = 0x01;
constexpr uint8_t CAR_INPUT_BRAKE = 0x02;
constexpr uint8_t CAR_INPUT_RIGHT = 0x04;
constexpr uint8_t CAR_INPUT_LEFT = 0x08;
constexpr uint8_t CAR_INPUT_SHIFT_UP = 0x10;
constexpr uint8_t CAR_INPUT_SHIFT_DOWN = 0x20;

extern int16_t powergear_bug_enabled;

// "--pg:off" / "--pg:on" (any case) after the program name; the last one wins.
void configure_powergear_bug(int argc, char** argv);

// One tick of one car. is_opponent is 1 for the computer car.
void update_car_speed(uint8_t input, int16_t is_opponent, car_state* car, const car_spec* spec);
