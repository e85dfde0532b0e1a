// SPDX-License-Identifier: GPL-2.0-or-later
// The box round what the render passes drew, asked for in cells: every cell
// that holds a drawn pixel at the render scale, none when nothing was drawn.
#include "hires/hires_drawn.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "kit/hires_kit.h"

namespace {

using HiresDrawnTest = HiresTest;

std::array<int32_t, 4> sides(const pixel_box& b) { return {b.left, b.right, b.top, b.bottom}; }

TEST_F(HiresDrawnTest, TheCellsHoldEveryDrawnPixel)
{
    const struct {
        int scale;
        std::vector<pixel_box> drawn;
        pixel_box cells;
    } rows[] = {
        {4, {}, {0, 0, 0, 0}},
        {4, {{5, 5, 0, 8}}, {0, 0, 0, 0}},
        // Whole cells, parts of cells on every side, two boxes.
        {4, {{4, 8, 4, 8}}, {1, 2, 1, 2}},
        {4, {{5, 9, 3, 6}}, {1, 3, 0, 2}},
        {4, {{4, 8, 4, 8}, {20, 21, 799, 800}}, {1, 6, 1, 200}},
        {2, {{5, 9, 3, 7}}, {2, 5, 1, 4}},
        {1, {{5, 9, 3, 7}}, {5, 9, 3, 7}},
    };
    for (const auto& r : rows) {
        hires_set_render_scale(r.scale);
        hires_drawn_clear();
        for (const pixel_box& b : r.drawn) hires_drawn_grow(b);
        EXPECT_EQ(sides(hires_drawn_cells()), sides(r.cells)) << "scale " << r.scale << ", " << r.drawn.size();
    }
}

} // namespace
