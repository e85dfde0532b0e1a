// SPDX-License-Identifier: GPL-2.0-or-later
// The byte generator's sequence and carry, and the linear congruential generator.
#include "runtime/random.h"

#include <gtest/gtest.h>

#include <array>

#include "runtime/runtime_reset.h"

namespace {

using state = std::array<uint8_t, TOBALRANDOM_SEED_BYTES>;

TEST(TobalRandom, SequencesFromGivenStates)
{
    struct step {
        uint8_t result;
        state after;
    };
    struct row {
        state start;
        std::vector<step> steps;
    };
    const row rows[] = {
        {{0, 0, 0, 0, 0, 0}, {{0, {0, 0, 0, 0, 0, 1}}, {1, {1, 1, 1, 1, 1, 2}}, {7, {7, 6, 5, 4, 3, 3}}}},
        // Every byte becomes 255 and the increment carries through all six.
        {{0, 0, 0, 0, 0, 255}, {{0, {0, 0, 0, 0, 0, 0}}}},
        // The carry stops at the first byte that does not wrap.
        {{0, 0, 0, 1, 0, 255}, {{0, {0, 0, 0, 1, 0, 0}}}},
    };
    for (const row& r : rows) {
        init_tobalrandom(r.start.data());
        for (const step& s : r.steps) {
            EXPECT_EQ(get_tobalrandom(), s.result);
            state now;
            get_tobalrandom_seed(now.data());
            EXPECT_EQ(now, s.after);
        }
    }
}

TEST(TobalRandom, SeedTextIsCopiedWithItsTerminator)
{
    init_tobalrandom(reinterpret_cast<const uint8_t*>("tobal"));
    state now;
    get_tobalrandom_seed(now.data());
    EXPECT_EQ(now, (state{'t', 'o', 'b', 'a', 'l', 0}));
}

TEST(LegacyRand, SequenceFromTheInitialSeed)
{
    // The seed the program starts with, set here rather than taken from
    // whatever ran before in the process (SrandKeepsTheLowWord leaves another).
    runtime_reset();
    EXPECT_EQ(legacy_rand_seed, 1u);
    EXPECT_EQ(legacy_rand(), 41);
    EXPECT_EQ(legacy_rand_seed, 2745024u);
    EXPECT_EQ(legacy_rand(), 18467);
}

TEST(LegacyRand, SrandKeepsTheLowWord)
{
    legacy_srand(0x10001);
    EXPECT_EQ(legacy_rand_seed, 1u);
    EXPECT_EQ(legacy_rand(), 41);
}

} // namespace
