// SPDX-License-Identifier: GPL-2.0-or-later
// The palette: EGA colours and the ramps, each interpolated between its
// darkest and lightest colour (6-bit values).
#include "tools/sampledata/twod_palette.h"

namespace pal {

namespace {

struct rgb6 {
    int r, g, b;
};

const rgb6 ega[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

struct ramp {
    rgb6 dark, light;
};

// Ramps from index 16 on, in the order of the constants in the header.
const ramp ramps[15] = {
    {{0, 0, 0}, {63, 63, 63}},    // grey
    {{14, 0, 0}, {63, 30, 26}},   // reds
    {{18, 7, 0}, {63, 44, 16}},   // oranges
    {{16, 14, 0}, {63, 62, 34}},  // yellows
    {{0, 14, 2}, {34, 63, 30}},   // greens
    {{4, 12, 3}, {30, 50, 18}},   // grass
    {{10, 22, 44}, {44, 58, 63}}, // sky
    {{12, 0, 20}, {52, 36, 63}},  // violets
    {{22, 12, 6}, {63, 54, 40}},  // sand and skin
    {{0, 8, 20}, {18, 44, 54}},   // water
    {{14, 8, 3}, {48, 36, 22}},   // earth
    {{8, 9, 11}, {44, 45, 48}},   // tarmac
    {{20, 34, 44}, {60, 63, 63}}, // ice and snow
    {{10, 8, 7}, {52, 48, 42}},   // metal
    {{40, 0, 24}, {63, 50, 63}},  // neon
};

int mix(int a, int b, int k) { return a + ((b - a) * k + 7) / 15; }

rgb6 colour(uint8_t index)
{
    if (index < 16) return ega[index];
    if (index == transparent) return {63, 0, 63};
    if (index == sinking_water) return ega[blue];
    const ramp& r = ramps[(index - 16) / 16];
    const int k = (index - 16) % 16;
    return {mix(r.dark.r, r.light.r, k), mix(r.dark.g, r.light.g, k), mix(r.dark.b, r.light.b, k)};
}

} // namespace

std::vector<uint8_t> palette_bytes()
{
    std::vector<uint8_t> out;
    for (int i = 0; i < 256; ++i) {
        const rgb6 c = colour(static_cast<uint8_t>(i));
        out.push_back(static_cast<uint8_t>(c.r));
        out.push_back(static_cast<uint8_t>(c.g));
        out.push_back(static_cast<uint8_t>(c.b));
    }
    return out;
}

std::array<uint8_t, 3> rgb8(uint8_t index)
{
    const rgb6 c = colour(index);
    auto up = [](int v) { return static_cast<uint8_t>((v * 255) / 63); };
    return {up(c.r), up(c.g), up(c.b)};
}

} // namespace pal
