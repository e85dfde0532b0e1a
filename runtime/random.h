// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS program's two random generators: the six-byte generator that the race
// simulation draws from (its state travels in the game state and replays), and
// the 15-bit linear congruential generator of the shell.
#pragma once

#include <cstdint>

constexpr int TOBALRANDOM_SEED_BYTES = 6;

extern uint8_t g_tobalrandom_seed[TOBALRANDOM_SEED_BYTES];
extern uint32_t legacy_rand_seed;

// Copies six bytes into the state (the seed text "tobal" with its NUL, or a
// saved state).
void init_tobalrandom(const uint8_t* seed);
void get_tobalrandom_seed(uint8_t* out);
uint8_t get_tobalrandom();

// The shell's generator, the DOS runtime's srand and rand (_srand, _rand).
void legacy_srand(uint32_t seed);
int16_t legacy_rand();
