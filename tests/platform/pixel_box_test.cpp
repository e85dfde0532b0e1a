// SPDX-License-Identifier: GPL-2.0-or-later
// Boxes of pixels: an empty box (right <= left or bottom <= top) adds nothing
// to a join and is replaced by what joins it; a cut that leaves nothing is
// the zero box, and a cut keeps every pixel on the clip's side of each edge.
#include "platform/pixel_box.h"

#include <gtest/gtest.h>

#include <ostream>

bool operator==(const pixel_box& a, const pixel_box& b)
{
    return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
}
std::ostream& operator<<(std::ostream& out, const pixel_box& b)
{
    return out << "{" << b.left << ", " << b.right << ", " << b.top << ", " << b.bottom << "}";
}

namespace {

TEST(PixelBox, EmptyBoxesAddNothingToAJoin)
{
    const struct {
        pixel_box box, more, joined;
    } rows[] = {
        {{0, 0, 0, 0}, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {{10, 20, 30, 40}, {0, 0, 0, 0}, {10, 20, 30, 40}},
        // Empty by its columns, by its rows, and turned inside out.
        {{10, 20, 30, 40}, {50, 50, 0, 90}, {10, 20, 30, 40}},
        {{10, 20, 30, 40}, {0, 90, 60, 60}, {10, 20, 30, 40}},
        {{70, 60, 80, 70}, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {{10, 20, 30, 40}, {15, 60, 5, 35}, {10, 60, 5, 40}},
        {{10, 20, 30, 40}, {-5, 0, 50, 51}, {-5, 20, 30, 51}},
    };
    for (const auto& r : rows) {
        pixel_box b = r.box;
        pixel_box_join(&b, r.more);
        EXPECT_EQ(b, r.joined) << r.box << " + " << r.more;
    }
}

TEST(PixelBox, ACutWithoutOverlapIsTheZeroBox)
{
    constexpr pixel_box clip = {0, 320, 0, 95};
    const struct {
        pixel_box box, within;
    } rows[] = {
        {{-10, 40, 90, 120}, {0, 40, 90, 95}},
        {{5, 6, 7, 8}, {5, 6, 7, 8}},
        // Touching an edge only, outside, or empty itself.
        {{320, 330, 0, 10}, {0, 0, 0, 0}},
        {{10, 20, 95, 100}, {0, 0, 0, 0}},
        {{-10, 0, 10, 20}, {0, 0, 0, 0}},
        {{10, 20, -10, 0}, {0, 0, 0, 0}},
        {{-20, -10, 10, 20}, {0, 0, 0, 0}},
        {{30, 30, 10, 20}, {0, 0, 0, 0}},
    };
    for (const auto& r : rows) EXPECT_EQ(pixel_box_within(r.box, clip), r.within) << r.box;
}

TEST(PixelBox, ACutEndsExactlyAtTheClipsEdges)
{
    constexpr pixel_box clip = {0, 320, 0, 95};
    const struct {
        pixel_box box, within;
    } rows[] = {
        // The clip itself, a pixel inside each of its edges, a pixel past each.
        {{0, 320, 0, 95}, {0, 320, 0, 95}},
        {{1, 319, 1, 94}, {1, 319, 1, 94}},
        {{-1, 321, -1, 96}, {0, 320, 0, 95}},
        // Sharing only the first or last column, the first or last row.
        {{-5, 1, 10, 20}, {0, 1, 10, 20}},
        {{319, 400, 10, 20}, {319, 320, 10, 20}},
        {{10, 20, -5, 1}, {10, 20, 0, 1}},
        {{10, 20, 94, 200}, {10, 20, 94, 95}},
    };
    for (const auto& r : rows) EXPECT_EQ(pixel_box_within(r.box, clip), r.within) << r.box;
}

} // namespace
