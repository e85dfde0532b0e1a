// SPDX-License-Identifier: GPL-2.0-or-later
// Rectangles (right and bottom exclusive), clip outcodes against the 3D view
// rectangle, and insertion into dirty-rectangle lists that stay free of overlaps.
#pragma once

#include <cstdint>

struct rect {
    int16_t left, right, top, bottom;
};

// Neutral start value of unions.
inline constexpr rect empty_rect = {9999, -1, 9999, -1};

// The DOS list count is a signed byte.
constexpr int RECT_LIST_MAX_CAPACITY = 127;

// Outcode bits of a point against a clip rectangle whose edges are all
// inclusive (the 3D view rectangle select_rect_rc).
constexpr uint16_t OUTCODE_ABOVE = 1;
constexpr uint16_t OUTCODE_BELOW = 2;
constexpr uint16_t OUTCODE_LEFT = 4;
constexpr uint16_t OUTCODE_RIGHT = 8;

// point = {x, y}.
uint16_t rect_compare_point(const int16_t* point, const rect* clip);
// Grows r to cover the pixel at point.
void rect_adjust_from_point(const int16_t* point, rect* r);
void rect_union(const rect* a, const rect* b, rect* out);
// 1 (r unchanged) when r is inverted or wholly outside clip; else 0, r clipped.
int16_t rect_intersect(rect* r, const rect* clip);
bool rect_is_inside(const rect* a, const rect* b);
bool rect_is_overlapping(const rect* a, const rect* b);
bool rect_is_adjacent(const rect* a, const rect* b);

// Inserts r into list (count entries, room for capacity entries). A full list
// never grows: the new rectangle and all entries merge into their union.
void rectlist_add_rect(int8_t* count, rect* list, int capacity, const rect* r);
// For each of n layers: bit 0 of flags[i] marks new_rects[i] valid, bit 1
// old_rects[i]; the layer's rectangle is clipped to clip and inserted.
void rectlist_add_rects(int16_t n, const uint8_t* flags, const rect* new_rects, const rect* old_rects,
                        const rect* clip, int8_t* count, rect* list, int capacity);
// order[0..count-1] = the indices sorted by ascending top.
void rect_array_sort_by_top(int8_t count, const rect* rects, uint16_t* order);
