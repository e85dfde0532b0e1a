// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit: the fields of the 1120-byte game state image by name, for
// messages that say which field of two images differs and how.
#pragma once

#include <cstdint>
#include <string>

// A field of a car's state that the game state's table of offsets leaves out
// (the game reads it from the record, not from an image).
constexpr int CS_OFS_CONTACT_TOTAL = 193;

struct state_image_field {
    int offset;  // in the image
    int width;   // bytes per element: 1, 2 or 4
    bool is_signed;
    int count;   // elements
    std::string name;
};

// The field (and element) holding byte `offset` of an image, e.g.
// "player.pos_x" or "particle_speed[3]"; "byte N" outside the table.
std::string state_image_field_name(int offset);
// One line per differing field element, "name: golden G, now N", at most
// `limit` lines (then "..."); empty when the images are equal.
std::string state_image_differences(const uint8_t* golden, const uint8_t* now, int limit);
// The value of the element at `offset` (little-endian, by its field's width
// and sign).
int64_t state_image_value(const uint8_t* image, int offset);
