// SPDX-License-Identifier: GPL-2.0-or-later
// The banded writers: the prepared target, rows that share cells (also
// through a row that wraps past the page's end), span writers with their
// pattern modes, clipping and depth test, the resolved span at every scale,
// whole rows, overlay cells reverting to state 1, and one picture drawn in 25
// bands giving the same bytes for every worker count.
#include "hires/hires_band.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hires/hires_pixel.h"
#include "kit/hires_kit.h"

namespace {

using HiresBandTest = HiresTest;

// A target at S = 1 with these row offsets and clip columns [left, right).
hires_target rows_target(const std::vector<uint16_t>& rows, int32_t left, int32_t right)
{
    // Value-initialised, so every field not set below is zero. clip_top is therefore 0, and the
    // rows checked are exactly [0, rows.size()).
    hires_target t{};
    t.scale = 1;
    t.cell_pixels = 1;
    t.width = 320;
    t.height = 200;
    t.clip_left = left;
    t.clip_right = right;
    t.clip_bottom = static_cast<int32_t>(rows.size());
    // A row's cells run from its offset across the clip columns, taken modulo 65536 as the wrap
    // cases below show.
    for (size_t i = 0; i < rows.size(); ++i) t.row_offsets[i] = rows[i];
    return t;
}

TEST(HiresRowsDisjoint, RowTables)
{
    // Worked cases: for {0, 65500} over [0, 100), the second row covers cells 65500..65535, then
    // 0..63 after the wrap, which meets the first row's 0..99, so the result is 0. With the first
    // row at 200, its 200..299 is clear of both parts, so the result is 1.
    const struct {
        std::vector<uint16_t> rows;
        int32_t left, right;
        int disjoint;
    } cases[] = {
        {{0, 320, 640}, 0, 320, 1},
        {{0, 0}, 0, 10, 0},
        {{0, 100}, 0, 320, 0},
        {{1000, 0}, 0, 320, 1},      // falling, but apart
        {{200, 65500}, 0, 100, 1},   // the last row wraps to cells 0..63
        {{0, 65500}, 0, 100, 0},     // ... onto the first row
        {{65500, 100}, 0, 100, 1},   // a first row that wraps
        {{65500, 30}, 0, 100, 0},
        {{0, 5}, 10, 15, 1},         // only the clip columns count
        {{0, 0}, 5, 5, 1},           // no columns
        {{}, 0, 320, 1},             // no rows
    };
    for (const auto& c : cases) {
        const hires_target t = rows_target(c.rows, c.left, c.right);
        // Rows are disjoint when no cell in the clip columns belongs to two rows. An empty column
        // range, or no rows at all, counts as disjoint.
        EXPECT_EQ(hires_raster_rows_disjoint(&t), c.disjoint)
            << ::testing::PrintToString(c.rows) << " [" << c.left << ", " << c.right << ")";
    }
}

TEST_F(HiresBandTest, PrepareCopiesTheFrame)
{
    hires_target t{};
    // Without a started frame there is nothing to copy, so prepare returns 0.
    EXPECT_EQ(hires_raster_prepare(&t), 0); // no frame
    const sprite clipped = hires_kit_screen_clipped(10, 20, 5, 15);
    ASSERT_EQ(hires_begin(&clipped), 1);
    hires_depth_begin(0, 1280, 0, 800);
    ASSERT_EQ(hires_raster_prepare(&t), 1);
    EXPECT_EQ(t.surface, hires.active);
    // The clip window (10, 20) x (5, 15) in low-resolution pixels is scaled by S = 4 to columns
    // [40, 80) and rows [20, 60).
    EXPECT_EQ(t.clip_left, 40);
    EXPECT_EQ(t.clip_right, 80);
    EXPECT_EQ(t.clip_top, 20);
    EXPECT_EQ(t.clip_bottom, 60);
    EXPECT_EQ(t.scale, 4);
    EXPECT_EQ(t.cell_shift, 4);
    EXPECT_EQ(t.width, 1280);
    EXPECT_EQ(t.height, 800);
    // The depth window was begun as the whole 1280 x 800, but it comes out cut to the clip window:
    // depth_left is 40 and depth_bottom is 60.
    EXPECT_EQ(t.depth_left, 40);
    EXPECT_EQ(t.depth_bottom, 60);
    EXPECT_EQ(t.inverse_depth, hires_depth.inverse_depth);
    // Offsets are filled for the low-resolution rows inside the clip window, 320 cells apart here.
    // Row 15, the first below the window, stays 0.
    EXPECT_EQ(t.row_offsets[5], 5 * 320);
    EXPECT_EQ(t.row_offsets[14], 14 * 320);
    EXPECT_EQ(t.row_offsets[15], 0);
    hires_end();
    // Rows that share cells are refused, and the target is left cleared.
    hires_kit_target overlapping(0x2000, {0, 100}, 320);
    ASSERT_EQ(hires_begin(&overlapping.record), 1);
    EXPECT_EQ(hires_raster_prepare(&t), 0);
    EXPECT_EQ(t.surface, nullptr);
    EXPECT_EQ(t.clip_right, 0);
    hires_end();
    // An empty clip window.
    const sprite empty = hires_kit_screen_clipped(10, 10, 0, 200);
    ASSERT_EQ(hires_begin(&empty), 1);
    EXPECT_EQ(hires_raster_prepare(&t), 0);
}

class HiresSpanTest : public HiresTest {
protected:
    void SetUp() override
    {
        HiresTest::SetUp();
        ASSERT_EQ(hires_begin_argb(&screen_sprite), 1);
        hires_depth_begin(0, 1280, 0, 800);
        ASSERT_EQ(hires_raster_prepare(&target), 1);
        // One band spans all 800 render rows, so no call in these tests is cut by band limits. The
        // last field is the band's reversion count, which starts at 0.
        band = hires_band{&target, 0, 800, 0};
    }
    hires_target target{};
    hires_band band{};
};

TEST_F(HiresSpanTest, PatternModes)
{
    // The arguments after the row are: inverse depth at x0, its step per pixel, family, family
    // mode, colour, second colour, pattern, pattern mode and depth test. The solid mode ignores
    // the pattern, so row 0 is filled even though 0xCC33 is given.
    hires_raster_span(&band, 0, 16, 0, 1.0, 0.0, 1, 0, 1, 0, 0xCC33, HIRES_PATTERN_SOLID, 0);
    hires_raster_span(&band, 0, 16, 2, 1.0, 0.0, 1, 0, 2, 0, 0xCC33, HIRES_PATTERN_HOLES, 0);
    // The same holes pattern on the next row shows the opposite columns, so the pattern's choice
    // depends on the row as well as the column.
    hires_raster_span(&band, 0, 16, 3, 1.0, 0.0, 1, 0, 2, 0, 0xCC33, HIRES_PATTERN_HOLES, 0);
    // In two-colour mode the pattern picks between colours 3 and 4 instead of leaving holes, and
    // row 5 swaps them again.
    hires_raster_span(&band, 0, 16, 4, 1.0, 0.0, 1, 0, 3, 4, 0xCC33, HIRES_PATTERN_TWO_COLOUR, 0);
    hires_raster_span(&band, 0, 16, 5, 1.0, 0.0, 1, 0, 3, 4, 0xCC33, HIRES_PATTERN_TWO_COLOUR, 0);
    const hires_surface* s = hires.active;
    EXPECT_EQ(hires_kit_row(s, 0, 16, 0), "1111111111111111");
    EXPECT_EQ(hires_kit_row(s, 0, 16, 1), "................");
    EXPECT_EQ(hires_kit_row(s, 0, 16, 2), "22..22..22..22..");
    EXPECT_EQ(hires_kit_row(s, 0, 16, 3), "..22..22..22..22");
    EXPECT_EQ(hires_kit_row(s, 0, 16, 4), "4433443344334433");
    EXPECT_EQ(hires_kit_row(s, 0, 16, 5), "3344334433443344");
}

TEST_F(HiresSpanTest, ClipsAndTestsDepth)
{
    hires_end();
    const sprite clipped = hires_kit_screen_clipped(10, 20, 0, 200); // columns 40..79
    ASSERT_EQ(hires_begin(&clipped), 1);
    hires_depth_begin(0, 1280, 0, 400);
    ASSERT_EQ(hires_raster_prepare(&target), 1);
    const hires_surface* s = hires.active;
    // The start moves from 30 to 40 in ten steps of the inverse depth.
    hires_raster_span(&band, 30, 100, 10, 1.0, 0.25, 3, 0, 5, 0, 0, HIRES_PATTERN_SOLID, 1);
    EXPECT_EQ(hires_kit_row(s, 36, 84, 10), "...." + std::string(40, '5') + "....");
    EXPECT_EQ(hires_depth.inverse_depth[10 * 1280 + 40], 3.5f);
    EXPECT_EQ(hires_depth.inverse_depth[10 * 1280 + 79], 13.25f);
    EXPECT_EQ(hires_depth.depth_family[10 * 1280 + 79], 3u);
    EXPECT_EQ(hires_depth.depth_family[10 * 1280 + 39], 0u);
    // Farther and of another family: hidden; the same family in mode 1: drawn.
    hires_raster_span(&band, 40, 60, 10, 1.0, 0.0, 4, 0, 6, 0, 0, HIRES_PATTERN_SOLID, 1);
    EXPECT_EQ(hires_kit_row(s, 40, 44, 10), "5555");
    // Mode 1 with family 3 matches the stored family, so the span draws even though 1.0 is farther
    // than 3.5.
    hires_raster_span(&band, 40, 60, 10, 1.0, 0.0, 3, 1, 6, 0, 0, HIRES_PATTERN_SOLID, 1);
    EXPECT_EQ(hires_kit_row(s, 40, 44, 10), "6666");
    // Family 0 with the test on, or a row outside the depth window: nothing;
    // without the test the depth window does not matter.
    hires_raster_span(&band, 40, 60, 10, 9.0, 0.0, 0, 0, 7, 0, 0, HIRES_PATTERN_SOLID, 1);
    // Row 500 lies past the 400 rows of the depth window set above.
    hires_raster_span(&band, 40, 60, 500, 9.0, 0.0, 1, 0, 7, 0, 0, HIRES_PATTERN_SOLID, 1);
    EXPECT_EQ(hires_kit_row(s, 40, 44, 10), "6666");
    EXPECT_EQ(hires_kit_row(s, 40, 44, 500), "....");
    hires_raster_span(&band, 40, 60, 500, 9.0, 0.0, 1, 0, 7, 0, 0, HIRES_PATTERN_SOLID, 0);
    EXPECT_EQ(hires_kit_row(s, 40, 44, 500), "7777");
    // Rows outside the band.
    hires_band upper{&target, 0, 8, 0};
    // A band's end row is exclusive, so row 8 lies outside [0, 8) and both the span and the pixel
    // write nothing.
    hires_raster_span(&upper, 40, 60, 8, 9.0, 0.0, 1, 0, 8, 0, 0, HIRES_PATTERN_SOLID, 0);
    hires_raster_pixel(&upper, 40, 8, 8);
    EXPECT_EQ(hires_kit_row(s, 40, 44, 8), "....");
}

TEST_F(HiresSpanTest, OverlayCellsRevertOncePerBand)
{
    // Each ARGB pixel turns its cell to the overlay state, and overlay_cells counts cells, so the
    // two pixels in cell 1 count once.
    hires_argb_pixel(4, 0, 0xFF000000u); // cell 1, sub-pixel 0
    hires_argb_pixel(5, 1, 0xFF000000u); // cell 1, sub-pixel 5
    hires_argb_pixel(8, 0, 0xFF000000u); // cell 2
    hires_surface* s = hires.active;
    ASSERT_EQ(s->overlay_cells, 2);
    // The span covers row 0 of cells 0 and 1, yet cell 1 is still in the overlay state afterwards.
    hires_raster_span(&band, 0, 8, 0, 1.0, 0.0, 1, 0, 1, 2, 0xF0F0, HIRES_PATTERN_TWO_COLOUR, 0);
    EXPECT_EQ(hires_kit_row(s, 0, 8, 0), "22221111");
    EXPECT_EQ(s->state[1], HIRES_CELL_OVERLAY);
    // The single pixel at (5, 1) turns cell 1 to own and adds one to this band's reverted count.
    hires_raster_pixel(&band, 5, 1, 3);
    EXPECT_EQ(s->state[1], HIRES_CELL_OWN);
    EXPECT_EQ(band.reverted, 1);
    hires_raster_resolved_span(&band, 8, 9, 0, 1.0, 0.0, 1, 4, 0, 0, 0);
    EXPECT_EQ(s->state[2], HIRES_CELL_OWN);
    EXPECT_EQ(band.reverted, 2);
    EXPECT_EQ(s->overlay_cells, 2); // the main thread subtracts after all bands
    // finish subtracts the bands' summed reversions from overlay_cells: 2 - 2 = 0.
    hires_raster_finish(&target, band.reverted);
    EXPECT_EQ(s->overlay_cells, 0);
    hires_end();
    EXPECT_EQ(s->overlay, nullptr);
}

TEST_F(HiresBandTest, ResolvedSpanAtEveryScale)
{
    for (const int32_t scale : {1, 2, 4}) {
        SCOPED_TRACE(scale);
        hires_kit_fresh();
        hires_set_render_scale(scale);
        ASSERT_EQ(hires_begin(&screen_sprite), 1);
        hires_depth_begin(0, 1280, 0, 800);
        hires_target t{};
        ASSERT_EQ(hires_raster_prepare(&t), 1);
        hires_band b{&t, 0, hires.render_height, 0};
        // The rows are 2 at S = 1, 5 at S = 2 and 9 at S = 4. When S > 1, the row just above lies
        // in the same low-resolution row 2, so the span must leave it alone.
        const int32_t row = 2 * scale + (scale > 1 ? 1 : 0);
        for (const auto& [x0, x1] : {std::pair{3, 13}, {16, 24}, {25, 26}, {28, 40}}) {
            // Inverse depth starts at 2.0 at x0 and steps by -0.03125 per pixel, with family 6 and
            // colour 7. Each run writes only this render row.
            hires_raster_resolved_span(&b, x0, x1, row, 2.0, -0.03125, 6, 7, 0, 0, 0);
            for (int32_t x = x0; x < x1; ++x) {
                // Depth restarts at 2.0 at each run's x0 and falls by 1/32 per pixel, with no
                // half-pixel offset.
                EXPECT_EQ(hires_depth.inverse_depth[row * hires.render_width + x],
                          static_cast<float>(2.0 - 0.03125 * (x - x0)));
                EXPECT_EQ(hires_depth.depth_family[row * hires.render_width + x], 6u);
            }
        }
        EXPECT_EQ(hires_kit_row(hires.active, 0, 44, row), "...7777777777...77777777.7..777777777777....");
        if (scale > 1) {
            EXPECT_EQ(hires_kit_row(hires.active, 0, 44, row - 1), std::string(44, '.'));
        }
        // x1 is exclusive, so pixel 13, just after the first run, has no family.
        EXPECT_EQ(hires_depth.depth_family[row * hires.render_width + 13], 0u);
        // A run past the clip and depth windows is cut to them.
        hires_raster_resolved_span(&b, -20, 5000, row + 1, 2.0, 0.0, 6, 8, 0, 0, 0);
        EXPECT_EQ(hires_kit_row(hires.active, hires.render_width - 2, hires.render_width, row + 1), "88");
    }
}

TEST_F(HiresBandTest, ResolvedSpanWrapsAtThePageEndAtScaleOne)
{
    hires_set_render_scale(1);
    hires_kit_target t(0x2000, {65500}, 320);
    ASSERT_EQ(hires_begin(&t.record), 1);
    hires_depth_begin(0, 320, 0, 1);
    hires_target target{};
    ASSERT_EQ(hires_raster_prepare(&target), 1);
    hires_band b{&target, 0, 1, 0};
    // At S = 1 there is one cell per pixel. The 100 pixels from offset 65500 fill cells
    // 65500..65535 (36 of them) and wrap to 0..63 (64), while cells 65499 and 64 stay 0.
    hires_raster_resolved_span(&b, 0, 100, 0, 1.0, 0.0, 1, 9, 0, 0, 0);
    const hires_surface* s = hires.active;
    EXPECT_EQ(s->cells[65499], 0);
    EXPECT_EQ(s->cells[65500], 9);
    EXPECT_EQ(s->cells[65535], 9);
    EXPECT_EQ(s->cells[0], 9);
    EXPECT_EQ(s->cells[63], 9);
    EXPECT_EQ(s->cells[64], 0);
}

TEST_F(HiresBandTest, WholeRows)
{
    hires_set_render_scale(2);
    // At S = 2 a cell holds 4 bytes. Row 0 starts at cell 100 and row 1 at 65530, so row 1's 20
    // cells are 65530..65535 followed by 0..13.
    hires_kit_target t(0x2000, {100, 65530}, 20);
    ASSERT_EQ(hires_begin_argb(&t.record), 1);
    hires_argb_pixel(2, 2, 0xFF000000u);  // cell 65531
    hires_argb_pixel(30, 3, 0xFF000000u); // cell 15 - 6 = 9 after the wrap
    hires_argb_pixel(0, 0, 0xFF000000u);  // cell 100 (row 0)
    hires_surface* s = hires.active;
    ASSERT_EQ(s->overlay_cells, 3);
    hires_target target{};
    ASSERT_EQ(hires_raster_prepare(&target), 1);
    // Band limits are render rows [2, 4), while fill_row takes a low-resolution row. Row 1 covers
    // render rows 2..3 and is inside the band; row 0 covers 0..1 and is not.
    hires_band lower{&target, 2, 4, 0};
    const std::vector<uint8_t> row_0 = hires_kit_cell(s, 100);
    hires_raster_fill_row(&lower, 0, 5); // not in the band
    EXPECT_EQ(hires_kit_cell(s, 100), row_0);
    hires_raster_fill_row(&lower, 1, 5);
    for (const uint32_t k : {65530u, 65535u, 0u, 13u}) {
        EXPECT_EQ(hires_kit_cell(s, k), std::vector<uint8_t>(4, 5)) << k;
        EXPECT_EQ(s->state[k], HIRES_CELL_OWN) << k;
    }
    // Cell 14 lies past row 1's 20 cells, so it keeps its stale state.
    EXPECT_EQ(s->state[14], HIRES_CELL_STALE);
    // Two of the filled cells, 65531 and 9, were overlay cells, so the band counts 2 reversions.
    EXPECT_EQ(lower.reverted, 2);
    hires_band upper{&target, 0, 2, 0};
    std::vector<uint8_t> bytes(20 * 4);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    // write_row copies 4 bytes per cell in cell order across the row's 20 cells: cell 100 gets
    // bytes 0..3 and cell 119 gets bytes 76..79.
    hires_raster_write_row(&upper, 0, bytes.data());
    EXPECT_EQ(hires_kit_cell(s, 100), (std::vector<uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(hires_kit_cell(s, 119), (std::vector<uint8_t>{76, 77, 78, 79}));
    EXPECT_EQ(upper.reverted, 1);
    // A null source writes zeros over the same cells.
    hires_raster_write_row(&upper, 0, nullptr);
    EXPECT_EQ(hires_kit_cell(s, 119), std::vector<uint8_t>(4, 0));
    // The bands' reversions, 2 + 1, match the 3 overlay cells made above, leaving 0.
    hires_raster_finish(&target, lower.reverted + upper.reverted);
    EXPECT_EQ(s->overlay_cells, 0);
    // Rows outside the page's 200 rows are refused.
    hires_raster_fill_row(&upper, -1, 5);
    hires_raster_fill_row(&upper, 200, 5);
}

// --- one picture in bands, on every worker count ----------------------------

struct band_picture {
    // One target is shared by all bands, and 25 bands of 32 render rows cover all 800 rows.
    hires_target target;
    hires_band bands[25];
};

// One band of a picture that uses every banded writer; everything depends
// only on the row.
void draw_band(void* context, int32_t index)
{
    // Each call writes only rows in [first_row, end_row) and only its own band's reverted count,
    // so no two bands touch the same data.
    auto* p = static_cast<band_picture*>(context);
    hires_band* band = &p->bands[index];
    const hires_ground ground{0.0001, 0.0002, 0.05};
    for (int32_t y = band->first_row; y < band->end_row; ++y) {
        for (int32_t i = 0; i < 6; ++i) {
            // x0 runs from -100 to 1179 and x1 lies 50..449 past it, so spans can start off-screen
            // and run past column 1279. For example, y = 0 and i = 1 give x0 = 111, x1 = 111 + 50
            // + 7 = 168, invz = 0.5 + 17/97 and step 0.
            const int32_t x0 = (y * 37 + i * 211) % 1280 - 100;
            const int32_t x1 = x0 + 50 + (y * 13 + i * 7) % 400;
            const double invz = 0.5 + ((y * 31 + i * 17) % 97) / 97.0;
            const double step = ((i * 5 + y) % 11 - 5) * 1e-4;
            const uint8_t colour = static_cast<uint8_t>(y + i);
            // Family (1..3), family mode and pattern mode cycle with i, and only i = 4 draws
            // without the depth test.
            hires_raster_span(band, x0, x1, y, invz, step, static_cast<uint32_t>(1 + i % 3), i % 3, colour,
                              static_cast<uint8_t>(colour ^ 0x80), 0x5AA5, i % 3, i != 4 ? 1 : 0);
        }
        if (y % 7 == 0) hires_raster_resolved_span(band, 100, 300, y, 3.0, 0.0, 9, 11, 12, 0x0FF0, y % 2);
        // At S = 4, render row y lies in low-resolution row y >> 2. All four of that row's render
        // rows fall inside this 32-row band, so the fill stays within it.
        if (y % 16 == 3) hires_raster_fill_row(band, y >> 2, static_cast<uint8_t>(y));
        for (int32_t x = 0; x < 1280; x += 97)
            hires_coverage_pixel(band, x, y, 0.06 + (x % 13) * 0.001, 5, 0, 13, ground);
        hires_raster_pixel(band, (y * 5) % 1280, y, 14);
    }
}

struct picture_bytes {
    std::vector<uint8_t> cells, states;
    std::vector<uint32_t> overlay;
    std::vector<float> depth;
    std::vector<uint32_t> families;
    int32_t overlay_cells;
};

picture_bytes draw_picture(const char* workers, int* woken)
{
    hires_kit_fresh();
    hires_kit_set_workers(workers);
    EXPECT_EQ(hires_begin_argb(&screen_sprite), 1);
    // Overlay pixels go on every fifth row and every seventh column, shifted by y % 7, each with
    // its own colour value, so many cells start in the overlay state.
    for (int32_t y = 0; y < 800; y += 5)
        for (int32_t x = y % 7; x < 1280; x += 7) hires_argb_pixel(x, y, 0x80000000u | static_cast<uint32_t>(x));
    hires_depth_begin(0, 1280, 0, 800);
    // p is reset on each call, so no target field or reverted count carries over from the previous
    // draw.
    static band_picture p;
    p = band_picture{};
    EXPECT_EQ(hires_raster_prepare(&p.target), 1);
    for (int32_t i = 0; i < 25; ++i) p.bands[i] = hires_band{&p.target, 32 * i, 32 * i + 32, 0};
    *woken = render_workers_run(25, draw_band, &p);
    int32_t reverted = 0;
    for (const auto& b : p.bands) reverted += b.reverted;
    // Reversions are summed over all bands and subtracted once, on this thread, after every band
    // has run.
    hires_raster_finish(&p.target, reverted);
    const hires_surface* s = hires.active;
    picture_bytes out;
    out.cells.assign(s->cells, s->cells + size_t{65536} * 16);
    out.states.assign(s->state, s->state + 65536);
    out.overlay.assign(s->overlay, s->overlay + size_t{65536} * 16);
    // Overlay bytes of cells no longer in the overlay state are zeroed, so only live overlay data
    // is compared.
    for (uint32_t k = 0; k < 65536; ++k)
        if (s->state[k] != HIRES_CELL_OVERLAY) std::fill_n(out.overlay.begin() + k * 16, 16, 0u);
    out.depth.assign(hires_depth.inverse_depth, hires_depth.inverse_depth + 1280 * 800);
    out.families.assign(hires_depth.depth_family, hires_depth.depth_family + 1280 * 800);
    // Likewise, depth is zeroed wherever no family was written.
    for (size_t i = 0; i < out.depth.size(); ++i)
        if (out.families[i] == 0) out.depth[i] = 0.0f;
    out.overlay_cells = s->overlay_cells;
    hires_end();
    // Shutting the workers down lets the next call start with its own worker count.
    render_workers_shutdown();
    return out;
}

TEST_F(HiresBandTest, SamePictureForEveryWorkerCount)
{
    int woken = -1;
    const picture_bytes reference = draw_picture(nullptr, &woken);
    EXPECT_EQ(woken, 0);
    // After finish, overlay_cells must equal the number of cells still in the overlay state. Some
    // must remain for the overlay comparison to test anything.
    int overlay_count = 0;
    for (const uint8_t st : reference.states) overlay_count += st == HIRES_CELL_OVERLAY ? 1 : 0;
    EXPECT_EQ(reference.overlay_cells, overlay_count);
    EXPECT_GT(overlay_count, 0);
    const struct {
        const char* value;
        int woken;
    } cases[] = {{"1", 1}, {"2", 2}, {"4", 4}, {"7", 7}, {"auto", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const picture_bytes p = draw_picture(c.value, &woken);
        if (c.woken >= 0) {
            EXPECT_EQ(woken, c.woken);
        }
        // Every buffer must match the no-worker picture exactly; depths are compared as floats
        // after the zeroing above.
        EXPECT_TRUE(p.cells == reference.cells);
        EXPECT_TRUE(p.states == reference.states);
        EXPECT_TRUE(p.overlay == reference.overlay);
        EXPECT_TRUE(p.depth == reference.depth);
        EXPECT_TRUE(p.families == reference.families);
        EXPECT_EQ(p.overlay_cells, reference.overlay_cells);
    }
}

} // namespace
