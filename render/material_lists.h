// SPDX-License-Identifier: GPL-2.0-or-later
// The material lists of the 3D render pass: palette colour, fill kind and
// pattern mask per paint byte, kept side by side in one table as the DOS
// program kept them in its data, so a paint past a list's end reads the next
// list (and a bounded zero tail after the last) instead of leaving the table.
#pragma once

#include <array>
#include <cstdint>

constexpr int MATERIAL_PAINTS = 129; // paints 0..128 per list

// The lists' places in the one table; the render pass's list "pointers" are
// such bases.
constexpr uint16_t MATERIAL_COLOR_LIST = 0;
constexpr uint16_t MATERIAL_PATTERN_LIST = MATERIAL_COLOR_LIST + MATERIAL_PAINTS;
constexpr uint16_t MATERIAL_PATTERN2_LIST = MATERIAL_PATTERN_LIST + MATERIAL_PAINTS;
// Room for any paint byte looked up in the last list.
constexpr int MATERIAL_TABLE_ENTRIES = MATERIAL_PATTERN2_LIST + 256;

// Fill kinds of material_pattern_list (other values draw nothing).
constexpr uint16_t MATERIAL_FILL_SOLID = 0;
constexpr uint16_t MATERIAL_FILL_PATTERNED = 1;
constexpr uint16_t MATERIAL_FILL_TWO_COLOUR = 2;

extern const std::array<uint16_t, MATERIAL_TABLE_ENTRIES> material_lists;

// The lists the game installs at start-up, and the copies the render pass
// reads (colours, second colours, fill kinds, masks).
extern uint16_t material_clrlist_ptr;
extern uint16_t material_clrlist2_ptr;
extern uint16_t material_patlist_ptr;
extern uint16_t material_patlist2_ptr;
extern uint16_t material_clrlist_ptr_cpy;
extern uint16_t material_clrlist2_ptr_cpy;
extern uint16_t material_patlist_ptr_cpy;
extern uint16_t material_patlist2_ptr_cpy;

// Entry `paint` of the list at `base`. DOS quirk: a paint above 128 reads on
// into the list that follows (colour 130 is fill kind 1 of paint 1); past the
// last list the table holds zeros, and a base outside it reads 0.
uint16_t material_lookup(uint16_t base, uint16_t paint);

void material_lists_reset();
