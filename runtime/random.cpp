// SPDX-License-Identifier: GPL-2.0-or-later
// Byte generator of the simulation and the shell's linear congruential
// generator. Every draw is part of the replay-exact sequence.
#include "runtime/random.h"

uint8_t g_tobalrandom_seed[TOBALRANDOM_SEED_BYTES];
uint32_t legacy_rand_seed = 1;

void init_tobalrandom(const uint8_t* seed)
{
    for (int i = 0; i < TOBALRANDOM_SEED_BYTES; ++i) g_tobalrandom_seed[i] = seed[i];
}

void get_tobalrandom_seed(uint8_t* out)
{
    for (int i = 0; i < TOBALRANDOM_SEED_BYTES; ++i) out[i] = g_tobalrandom_seed[i];
}

uint8_t get_tobalrandom()
{
    uint8_t* s = g_tobalrandom_seed;
    // Each byte adds its already updated right-hand neighbour.
    for (int i = 4; i >= 0; --i) s[i] = static_cast<uint8_t>(s[i] + s[i + 1]);
    // The six bytes as one 48-bit big-endian number, plus one.
    for (int i = 5; i >= 0; --i) {
        s[i] = static_cast<uint8_t>(s[i] + 1);
        if (s[i] != 0) break;
    }
    return s[0];
}

void legacy_srand(uint32_t seed) { legacy_rand_seed = seed & 0xFFFFu; }

int16_t legacy_rand()
{
    legacy_rand_seed = legacy_rand_seed * 214013u + 2531011u;
    return static_cast<int16_t>((legacy_rand_seed >> 16) & 0x7FFFu);
}
