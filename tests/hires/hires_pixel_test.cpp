// SPDX-License-Identifier: GPL-2.0-or-later
// The direct writers of the open frame: promotion of stale cells, the cell
// states and overlay counts as sub-pixels, whole cells and overlay values are
// written, the clip rectangle, and black composed over overlay values.
#include "hires/hires_pixel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kit/hires_kit.h"

namespace {

class HiresPixelTest : public HiresTest {
protected:
    // At S = 2, the screen's bytes 10 * y + x (mod 256); a frame with an
    // overlay buffer on the screen clipped to (1, 300, 1, 150).
    void SetUp() override
    {
        HiresTest::SetUp();
        hires_set_render_scale(2);
        uint8_t* vga = hires_kit_vga();
        for (uint32_t k = 0; k < 64000; ++k) vga[k] = static_cast<uint8_t>(10 * (k / 320) + k % 320);
        clipped = hires_kit_screen_clipped(1, 300, 1, 150);
        ASSERT_EQ(hires_begin_argb(&clipped), 1);
        s = hires.active;
    }
    sprite clipped{};
    hires_surface* s = nullptr;
};

TEST_F(HiresPixelTest, SubPixelsOfACell)
{
    // Cell (2, 1) holds byte 12; its sub-pixel (1, 0) is high-resolution (5, 2).
    hires_pixel(5, 2, 99);
    EXPECT_EQ(hires_kit_cell(s, 322), (std::vector<uint8_t>{12, 99, 12, 12}));
    EXPECT_EQ(s->state[322], HIRES_CELL_OWN);
    // A stale cell (forgotten behind the frame's back) is promoted first.
    s->state[323] = HIRES_CELL_STALE;
    std::fill_n(hires_cell(s, 323), 4, uint8_t{0xEE});
    hires_pixel(6, 3, 98);
    EXPECT_EQ(hires_kit_cell(s, 323), (std::vector<uint8_t>{13, 13, 98, 13}));
    EXPECT_EQ(s->state[323], HIRES_CELL_OWN);
}

TEST_F(HiresPixelTest, OutsideTheClipOrTheScreenNothingIsWritten)
{
    const std::vector<uint8_t> cells_before(s->cells, s->cells + 4 * 65536);
    const std::vector<uint8_t> states_before(s->state, s->state + 65536);
    for (const auto& p : {std::pair{0, 2}, {1, 2}, {2, 1}, {600, 2}, {2, 300}, {-1, 5}, {5, -1}, {640, 5}, {5, 400}}) {
        hires_pixel(p.first, p.second, 77);
        hires_argb_pixel(p.first, p.second, 0xFF000000u);
        hires_shadow_pixel(p.first, p.second, 200);
    }
    for (const auto& p : {std::pair{0, 1}, {300, 1}, {1, 150}, {1, 0}, {-1, 1}, {320, 1}, {1, 200}}) {
        hires_fill_pixel(p.first, p.second, 77);
        const uint8_t bytes[4] = {77, 77, 77, 77};
        hires_write_pixel(p.first, p.second, bytes);
    }
    EXPECT_TRUE(std::vector<uint8_t>(s->cells, s->cells + 4 * 65536) == cells_before);
    EXPECT_TRUE(std::vector<uint8_t>(s->state, s->state + 65536) == states_before);
    EXPECT_EQ(s->overlay_cells, 0);
}

TEST_F(HiresPixelTest, OverlayValuesAndCellStates)
{
    hires_argb_pixel(4, 4, 0x80FF0000u); // cell (2, 2): offset 642, sub-pixel 0
    EXPECT_EQ(s->state[642], HIRES_CELL_OVERLAY);
    EXPECT_EQ(s->overlay_cells, 1);
    const uint32_t* values = hires_overlay_cell(s, 642);
    EXPECT_EQ(values[0], 0x80FF0000u);
    EXPECT_EQ(values[1] | values[2] | values[3], 0u); // zeroed on entry
    hires_argb_pixel(5, 5, 0x40000000u);
    EXPECT_EQ(s->overlay_cells, 1);
    // Sub-pixel writes clear the values under them; the last one returns the
    // cell to state 1.
    hires_pixel(4, 4, 1);
    EXPECT_EQ(s->state[642], HIRES_CELL_OVERLAY);
    hires_pixel(5, 5, 2);
    EXPECT_EQ(s->state[642], HIRES_CELL_OWN);
    EXPECT_EQ(s->overlay_cells, 0);
    // A whole cell written leaves state 2 at once (its values are left).
    hires_argb_pixel(4, 4, 0x80FF0000u);
    hires_fill_pixel(2, 2, 5);
    EXPECT_EQ(s->state[642], HIRES_CELL_OWN);
    EXPECT_EQ(s->overlay_cells, 0);
    EXPECT_EQ(hires_kit_cell(s, 642), std::vector<uint8_t>(4, 5));
    hires_argb_pixel(4, 4, 0x80FF0000u);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    hires_write_pixel(2, 2, bytes);
    EXPECT_EQ(s->state[642], HIRES_CELL_OWN);
    EXPECT_EQ(s->overlay_cells, 0);
    EXPECT_EQ(hires_kit_cell(s, 642), (std::vector<uint8_t>{1, 2, 3, 4}));
    // Entering state 2 again starts from zeroed values.
    hires_argb_pixel(5, 4, 0x01000000u);
    EXPECT_EQ(hires_overlay_cell(s, 642)[0], 0u);
}

// A row of overlay values written at once leaves the surface as writing each
// value by itself does: rows across the clip's edges, starting inside a cell,
// over a stale cell, outside the clip rows, and one of no values.
TEST_F(HiresPixelTest, ARowOfOverlayValuesIsWrittenAsEachValueAlone)
{
    const struct {
        int32_t x, y, count;
    } rows[] = {{-3, 4, 12}, {3, 5, 7}, {590, 9, 20}, {10, 1, 5}, {10, 2, 5}, {10, 300, 5}, {10, 6, 0}};
    std::vector<uint32_t> values(32);
    for (size_t i = 0; i < values.size(); ++i) values[i] = 0x10000000u * static_cast<uint32_t>(i % 15 + 1) + i;
    auto surface_of = [](const hires_surface* t) {
        std::vector<uint32_t> out(t->state, t->state + 65536);
        for (uint32_t k = 0; k < 65536; ++k) {
            for (int j = 0; j < 4; ++j) out.push_back(hires_cell(t, k)[j]);
            if (t->state[k] == HIRES_CELL_OVERLAY)
                for (int j = 0; j < 4; ++j) out.push_back(hires_overlay_cell(t, k)[j]);
        }
        out.push_back(static_cast<uint32_t>(t->overlay_cells));
        return out;
    };
    s->state[2 * 320 + 6] = HIRES_CELL_STALE;
    for (const auto& r : rows)
        for (int32_t i = 0; i < r.count; ++i) hires_argb_pixel(r.x + i, r.y, values[static_cast<size_t>(i)]);
    const std::vector<uint32_t> alone = surface_of(s);
    TearDown();
    SetUp();
    s->state[2 * 320 + 6] = HIRES_CELL_STALE;
    for (const auto& r : rows) hires_argb_row(r.x, r.y, values.data(), r.count);
    EXPECT_TRUE(surface_of(s) == alone);
}

TEST_F(HiresPixelTest, NoOverlayValuesWithoutAnOverlayBuffer)
{
    hires_end();
    ASSERT_EQ(hires_begin(&clipped), 1);
    ASSERT_EQ(s->overlay, nullptr);
    hires_argb_pixel(4, 4, 0xFF000000u);
    hires_shadow_pixel(4, 4, 255);
    EXPECT_EQ(s->state[642], HIRES_CELL_OWN);
    EXPECT_EQ(hires_shadow_begin(), 1);
    EXPECT_NE(s->overlay, nullptr);
    hires_shadow_pixel(4, 4, 0); // alpha 0: nothing
    EXPECT_EQ(s->state[642], HIRES_CELL_OWN);
    hires_shadow_pixel(4, 4, 128);
    EXPECT_EQ(s->state[642], HIRES_CELL_OVERLAY);
    EXPECT_EQ(hires_overlay_cell(s, 642)[0], 0x80000000u);
    hires_end();
    EXPECT_EQ(hires_shadow_begin(), 0); // no frame
}

TEST(HiresShadowBlend, BlackOverStoredValues)
{
    const struct {
        uint32_t stored;
        uint8_t alpha;
        uint32_t result;
    } cases[] = {
        {0x00000000u, 128, 0x80000000u},
        {0xFFFFFFFFu, 128, 0xFF7F7F7Fu},
        {0xFFFFFFFFu, 255, 0xFF000000u},
        {0x80FF8040u, 1, 0x80FE7F3Fu}, // m = 128 * 254 = 32512; alpha 1 + 127 = 128
        {0x00FFFFFFu, 1, 0x01000000u},
    };
    for (const auto& c : cases) EXPECT_EQ(hires_shadow_blend(c.stored, c.alpha), c.result) << std::hex << c.stored;
}

} // namespace
