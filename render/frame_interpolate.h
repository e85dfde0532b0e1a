// SPDX-License-Identifier: GPL-2.0-or-later
// Blending two ticks of the race for pictures drawn between them: the cars'
// positions, angles, steering and suspension, the follow cameras and the crash
// debris; everything else comes from the newer tick. Works on copies only.
#pragma once

#include <cstdint>

struct car_state;
struct game_state;

// The newer state at this fraction (16.16 fixed point).
constexpr uint32_t FRAME_FRACTION_ONE = 0x10000;

// Three i16 values; f is capped at 0x10000.
void frame_interpolate_vector(int16_t out[3], const int16_t newer[3], const int16_t older[3], uint32_t f);
void frame_interpolate_car(car_state* out, const car_state* newer, const car_state* older, uint32_t f);
void frame_interpolate_state(game_state* out, const game_state* newer, const game_state* older, uint32_t f);
