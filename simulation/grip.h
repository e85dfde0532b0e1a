// SPDX-License-Identifier: GPL-2.0-or-later
// Grip of both cars: lateral grip needed against grip offered, sliding, drift
// and the decay of impact yaw, grass deceleration, the "--lcb" rounding switch,
// and the shortcut search that finds the route piece under the player's car.
#pragma once

#include <cstdint>

struct car_state;
struct car_spec;

extern int16_t left_corner_bias_enabled;
extern const uint16_t grassDecelDivTab[5];

// "--lcb:off" / "--lcb:on" (any case) after the program name; the last one wins.
void configure_left_corner_bias(int argc, char** argv);

// value / 2^(shift & 31) with the rounding the switch selects for negative values.
int16_t scale_cornering_angle(int16_t value, int shift);

// One tick of grip; mode 1 for the player's car, 0 for the computer car.
void update_grip(car_state* car, const car_spec* spec, int mode);

// Residue words 8..11 as the DOS grip code left them (called right after
// update_grip with the two speeds as they were before it).
void update_legacy_grip_stack_words(car_state* car, const car_spec* spec, uint16_t drive_speed_before,
                                    uint16_t speed_before, int16_t legacy_word);

// Shortcut search from *route_index_io; *count_out receives the pieces jumped
// (0 the next one, -1 beyond the start piece, -2 not on the route). Returns 0
// when the car is still on the last matched tiles, else 1.
uint16_t detect_penalty(int16_t* route_index_io, int16_t* count_out);

// Route links of a piece as the DOS program read them: through the track data
// block, piece -1 reading the entry before each table (its primary link is the
// legacy route word). -1 where the block ends.
int16_t route_primary_link(int32_t piece);
int16_t route_alternate_link(int32_t piece);
// The shortcut search's scratch back to program start (zeros).
void grip_scratch_reset();
