// SPDX-License-Identifier: GPL-2.0-or-later
// The material table (colours, fill kinds, masks, then a zero tail) with its
// initial contents, the list bases and the bounded lookup.
#include "render/material_lists.h"

#include <array>

namespace {

// Builds the material table at compile time. Each of the three lists gets its 129 paints: colours
// from the array, fill kinds and masks from the two rule functions, and every entry after the mask
// list stays zero. The eight list bases start at their lists' offsets, and material_lists_reset
// puts them back there. material_lookup adds a paint to a base, so a paint past 128 lands in the
// following list, and an index at or past the table's end gives 0.
constexpr uint16_t initial_colours[MATERIAL_PAINTS] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  //
    108, 116, 15,  28,  29,  14,  28,  31,  14,  200, 198, 196, 112, 114, 116, 194, //
    197, 200, 146, 37,  35,  181, 29,  31,  19,  3,   11,  27,  0,   4,   4,   12,  //
    156, 154, 152, 150, 42,  40,  38,  37,  27,  26,  25,  24,  72,  70,  68,  66,  //
    123, 121, 120, 117, 92,  90,  88,  87,  173, 171, 169, 167, 20,  19,  18,  17,  //
    77,  76,  74,  73,  45,  44,  42,  41,  159, 175, 174, 172, 29,  28,  18,  90,  //
    15,  7,   200, 219, 136, 99,  101, 103, 104, 106, 17,  20,  60,  77,  46,  61,  //
    45,  202, 190, 186, 183, 180, 0,   28,  30,  16,  20,  68,  54,  39,  43,  12,  //
    17,
};

// This never returns MATERIAL_FILL_TWO_COLOUR, so no paint starts with that kind.
constexpr uint16_t initial_fill_kind(int paint)
{
    if (paint == 22 || paint == 23 || paint == 24 || paint == 34 || paint == 94) return MATERIAL_FILL_PATTERNED;
    if (paint >= 118 && paint <= 126) return MATERIAL_FILL_PATTERNED;
    return MATERIAL_FILL_SOLID;
}

// The zero cases are tested first, so paint 118, which initial_fill_kind calls patterned, gets
// mask 0.
constexpr uint16_t initial_mask(int paint)
{
    if (paint == 18 || (paint >= 64 && paint <= 93) || (paint >= 106 && paint <= 118) || paint == 127 || paint == 128)
        return 0;
    if (paint == 22 || paint == 24 || paint == 34 || paint == 94) return 0x77DD;
    if (paint == 23) return 0xDD77;
    if (paint == 119) return 0xCC33;
    if (paint == 120) return 0x33CC;
    if (paint == 121 || paint == 123 || paint == 125) return 0xB66D;
    if (paint == 122 || paint == 124 || paint == 126) return 0x4992;
    return 0xFFFF;
}

constexpr std::array<uint16_t, MATERIAL_TABLE_ENTRIES> make_table()
{
    // The value-initialisation zero-fills the array, and the loop never writes entries 387 to 513,
    // which form the zero tail after the mask list.
    std::array<uint16_t, MATERIAL_TABLE_ENTRIES> t{};
    for (int p = 0; p < MATERIAL_PAINTS; ++p) {
        t[MATERIAL_COLOR_LIST + p] = initial_colours[p];
        t[MATERIAL_PATTERN_LIST + p] = initial_fill_kind(p);
        t[MATERIAL_PATTERN2_LIST + p] = initial_mask(p);
    }
    return t;
}

} // namespace

constinit const std::array<uint16_t, MATERIAL_TABLE_ENTRIES> material_lists = make_table();

uint16_t material_clrlist_ptr = MATERIAL_COLOR_LIST;
uint16_t material_clrlist2_ptr = MATERIAL_COLOR_LIST;
uint16_t material_patlist_ptr = MATERIAL_PATTERN_LIST;
uint16_t material_patlist2_ptr = MATERIAL_PATTERN2_LIST;
uint16_t material_clrlist_ptr_cpy = MATERIAL_COLOR_LIST;
uint16_t material_clrlist2_ptr_cpy = MATERIAL_COLOR_LIST;
uint16_t material_patlist_ptr_cpy = MATERIAL_PATTERN_LIST;
uint16_t material_patlist2_ptr_cpy = MATERIAL_PATTERN2_LIST;

uint16_t material_lookup(uint16_t base, uint16_t paint)
{
    // The sum is widened to 32 bits so 0xFFFF plus 255 cannot wrap back into range. For example,
    // base 0 and paint 130 give 130, which is the pattern list base 129 plus 1, so the call
    // returns the fill kind of paint 1.
    const uint32_t at = static_cast<uint32_t>(base) + paint;
    return at < MATERIAL_TABLE_ENTRIES ? material_lists[at] : 0;
}

void material_lists_reset()
{
    material_clrlist_ptr = MATERIAL_COLOR_LIST;
    material_clrlist2_ptr = MATERIAL_COLOR_LIST;
    material_patlist_ptr = MATERIAL_PATTERN_LIST;
    material_patlist2_ptr = MATERIAL_PATTERN2_LIST;
    material_clrlist_ptr_cpy = MATERIAL_COLOR_LIST;
    material_clrlist2_ptr_cpy = MATERIAL_COLOR_LIST;
    material_patlist_ptr_cpy = MATERIAL_PATTERN_LIST;
    material_patlist2_ptr_cpy = MATERIAL_PATTERN2_LIST;
}
