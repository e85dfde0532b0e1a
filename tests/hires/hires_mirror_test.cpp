// SPDX-License-Identifier: GPL-2.0-or-later
// The mirror of the 2D drawing code: written bytes make their cells stale,
// run copies combine cells and overlays by raster mode, a copy from a page
// with a surface creates the destination's, and at scale 1 every 2D drawing
// of the classic renderer leaves each cell equal to its byte.
#include "hires/hires_mirror.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "hires/hires_pixel.h"
#include "hires/hires_present.h"
#include "kit/hires_kit.h"
#include "render/line_draw.h"
#include "render/raster_effects.h"
#include "render/rle_blit.h"
#include "render/shape_blit.h"
#include "render/sphere_wheel.h"

namespace {

using HiresMirrorTest = HiresTest;

TEST_F(HiresMirrorTest, TheMirrorIsInstalledOnlyWhileTheModeIsOn)
{
    EXPECT_EQ(render_hooks.hires_write, hires_write);
    EXPECT_EQ(render_hooks.hires_write_run, hires_write_run);
    EXPECT_EQ(render_hooks.hires_raster, hires_raster);
    hires_set_enabled(0);
    EXPECT_EQ(render_hooks.hires_write, render_hook_defaults.hires_write);
    EXPECT_EQ(render_hooks.hires_write_run, render_hook_defaults.hires_write_run);
    EXPECT_EQ(render_hooks.hires_raster, render_hook_defaults.hires_raster);
    EXPECT_EQ(render_hooks.hires_forget, hires_forget);
    hires_set_enabled(1);
    EXPECT_EQ(render_hooks.hires_raster, hires_raster);
    hires_shutdown();
    EXPECT_EQ(render_hooks.hires_raster, render_hook_defaults.hires_raster);
}

TEST_F(HiresMirrorTest, WritesDuringAFrameLeaveTheCells)
{
    ASSERT_EQ(hires_begin(&screen_sprite), 1);
    hires_pixel(20, 20, 3); // cell (5, 5)
    sprite_select_screen();
    sprite_putpixel_clipped(5, 5, 9);
    hires_surface* s = hires.active;
    EXPECT_EQ(s->state[5 * 320 + 5], HIRES_CELL_OWN);
    EXPECT_EQ(hires_kit_sub_pixel(s, 20, 20), 3);
    hires_end();
    const int g = hires_generation();
    sprite_putpixel_clipped(5, 5, 9);
    EXPECT_EQ(s->state[5 * 320 + 5], HIRES_CELL_STALE);
    EXPECT_NE(hires_generation(), g);
    // A stale cell written again changes nothing presentation must notice.
    const int g2 = hires_generation();
    sprite_putpixel_clipped(5, 5, 8);
    EXPECT_EQ(hires_generation(), g2);
}

TEST_F(HiresMirrorTest, WrittenOverlayCellsAndRuns)
{
    ASSERT_EQ(hires_begin_argb(&screen_sprite), 1);
    hires_argb_pixel(0, 0, 0xFF000000u);
    hires_argb_pixel(4, 0, 0xFF000000u);
    hires_end();
    hires_surface* s = hires_surface_find(hires_kit_vga());
    ASSERT_EQ(s->overlay_cells, 2);
    hires_write(hires_kit_vga(), 0, 1);
    EXPECT_EQ(s->overlay_cells, 1);
    EXPECT_NE(s->overlay, nullptr);
    sprite_select_screen();
    sprite_fill_rect(0, 0, 10, 2, 4); // one run per row
    EXPECT_EQ(s->overlay_cells, 0);
    EXPECT_EQ(s->overlay, nullptr);
    for (const uint32_t k : {0u, 1u, 9u, 320u, 329u}) EXPECT_EQ(s->state[k], HIRES_CELL_STALE) << k;
    EXPECT_EQ(s->state[10], HIRES_CELL_OWN);
    // A run that wraps past the page's end.
    hires_write_run(hires_kit_vga(), 65530, 10, 0);
    EXPECT_EQ(s->state[3], HIRES_CELL_STALE);
    EXPECT_EQ(s->state[4], HIRES_CELL_STALE);
    // The mode off: nothing is mirrored.
    hires_set_enabled(0);
    hires_write(hires_kit_vga(), 5, 1);
    EXPECT_EQ(hires.surfaces, nullptr);
}

TEST_F(HiresMirrorTest, CopyIntoAPageWithoutASurface)
{
    sprite* w = sprite_make_wnd(4, 2);
    window_fill(w, 6);
    ASSERT_EQ(hires_begin(w), 1);
    hires_pixel(1, 1, 2); // window cell (0, 0), sub-pixel 5
    hires_end();
    sprite* plain = sprite_make_wnd(4, 2);
    window_fill(plain, 7);
    sprite_select_screen();
    sprite_putimage_at(sprite_window_image(plain), 100, 0, BLIT_COPY); // no surface on either page
    EXPECT_EQ(hires_surface_find(hires_kit_vga()), nullptr);
    sprite_putimage_at(sprite_window_image(w), 10, 3, BLIT_COPY);
    const hires_surface* s = hires_surface_find(hires_kit_vga());
    ASSERT_NE(s, nullptr);
    std::vector<uint8_t> expected(16, 6);
    expected[5] = 2;
    EXPECT_EQ(hires_kit_cell(s, 3 * 320 + 10), expected);
    EXPECT_EQ(hires_kit_cell(s, 4 * 320 + 13), std::vector<uint8_t>(16, 6));
    EXPECT_EQ(s->state[3 * 320 + 9], HIRES_CELL_STALE);
    EXPECT_EQ(s->state[3 * 320 + 14], HIRES_CELL_STALE);
    EXPECT_EQ(s->state[0 * 320 + 100], HIRES_CELL_STALE);
}

// The dissolve copies the window's pixels one by one: at its end the screen
// holds the window's cells, as a plain copy would.
TEST_F(HiresMirrorTest, ADissolveCarriesTheWindowsCells)
{
    sprite* w = sprite_make_wnd(4, 2);
    window_fill(w, 6);
    ASSERT_EQ(hires_begin(w), 1);
    hires_pixel(1, 1, 2); // window cell (0, 0), sub-pixel 5
    hires_pixel(15, 7, 9); // window cell (3, 1), sub-pixel 15
    hires_end();
    sprite_select_screen();
    for (uint16_t phase = 0; phase < 4; ++phase) sprite_draw_dissolve_phase(sprite_window_image(w), phase);
    const hires_surface* s = hires_surface_find(hires_kit_vga());
    ASSERT_NE(s, nullptr);
    std::vector<uint8_t> first(16, 6), last(16, 6);
    first[5] = 2;
    last[15] = 9;
    EXPECT_EQ(hires_kit_cell(s, 0), first);
    EXPECT_EQ(hires_kit_cell(s, 320 + 3), last);
    for (uint32_t k : {1u, 2u, 3u, 320u, 321u, 322u}) EXPECT_EQ(hires_kit_cell(s, k), std::vector<uint8_t>(16, 6)) << k;
    EXPECT_EQ(s->state[4], HIRES_CELL_STALE);
}

// Run copies of one cell at S = 2 between two pages with surfaces.
class HiresRunCopyTest : public HiresTest {
protected:
    void SetUp() override
    {
        HiresTest::SetUp();
        hires_set_render_scale(2);
        for (uint8_t& m : remap) m = static_cast<uint8_t>(&m - remap.data());
        remap[0x00] = 7;
    }
    // A one-row page at this segment with cell 0 holding bytes, and overlay
    // values when given; the page's own byte 0 is `low`.
    hires_surface* page_with_cell(uint16_t segment, std::array<uint8_t, 4> bytes, const uint32_t* values, uint8_t low)
    {
        render_page(segment)[0] = low;
        hires_kit_target t(segment, {0}, 320);
        EXPECT_EQ(hires_begin_argb(&t.record), 1);
        hires_write_pixel(0, 0, bytes.data());
        if (values != nullptr)
            for (int j = 0; j < 4; ++j) hires_argb_pixel(j & 1, j >> 1, values[j]);
        hires_end();
        return hires_surface_find(render_page(segment));
    }
    std::array<uint8_t, 256> remap{};
};

TEST_F(HiresRunCopyTest, ModesWithAndWithoutOverlays)
{
    const std::array<uint8_t, 4> dst_bytes{0x0F, 0xF0, 0x33, 0xFF};
    const std::array<uint8_t, 4> src_bytes{0xFF, 0x0F, 0x00, 0x81};
    const uint32_t dst_values[4] = {0x11000001u, 0x22000002u, 0x33000003u, 0x44000004u};
    const uint32_t src_values[4] = {0x55000005u, 0x66000006u, 0x77000007u, 0x88000008u};
    const struct {
        uint16_t mode;
        bool overlays;
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> values; // empty: the cell ends in state 1
    } cases[] = {
        {BLIT_AND, false, {0x0F, 0x00, 0x00, 0x81}, {}},
        {BLIT_OR, false, {0xFF, 0xFF, 0x33, 0xFF}, {}},
        {BLIT_COPY, false, {0xFF, 0x0F, 0x00, 0x81}, {}},
        {BLIT_MAPPED, false, {0x0F, 0x0F, 0x07, 0x81}, {}},
        {BLIT_AND, true, {0x0F, 0x00, 0x00, 0x81}, {0x11000001u, 0, 0, 0}},
        {BLIT_OR, true, {0xFF, 0xFF, 0x33, 0xFF}, {0, 0, 0x33000003u, 0}},
        {BLIT_COPY, true, {0xFF, 0x0F, 0x00, 0x81}, {0x55000005u, 0x66000006u, 0x77000007u, 0x88000008u}},
        {BLIT_MAPPED, true, {0x0F, 0x0F, 0x07, 0x81}, {0x11000001u, 0x66000006u, 0, 0x88000008u}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << (c.overlays ? " with overlays" : ""));
        hires_surface* src = page_with_cell(0x2000, src_bytes, c.overlays ? src_values : nullptr, 0);
        hires_surface* dst = page_with_cell(0x3000, dst_bytes, c.overlays ? dst_values : nullptr, 0);
        const int g = hires_generation();
        hires_raster(dst->page, 0, src->page, 0, 1, c.mode, remap.data());
        EXPECT_NE(hires_generation(), g);
        EXPECT_EQ(hires_kit_cell(dst, 0), c.bytes);
        if (c.values.empty()) {
            EXPECT_NE(dst->state[0], HIRES_CELL_OVERLAY);
        } else {
            ASSERT_EQ(dst->state[0], HIRES_CELL_OVERLAY);
            const uint32_t* v = hires_overlay_cell(dst, 0);
            EXPECT_EQ(std::vector<uint32_t>(v, v + 4), c.values);
        }
        hires_forget(src->page);
        hires_forget(dst->page);
    }
}

TEST_F(HiresRunCopyTest, OverlaysEnteringAndLeaving)
{
    const uint32_t values[4] = {0xFF000001u, 0, 0, 0};
    // Every source byte is nonzero, so an OR clears the destination's values.
    hires_surface* src = page_with_cell(0x2000, {1, 2, 3, 4}, nullptr, 0);
    hires_surface* dst = page_with_cell(0x3000, {0, 0, 0, 0}, values, 0);
    ASSERT_EQ(dst->overlay_cells, 1);
    hires_raster(dst->page, 0, src->page, 0, 1, BLIT_OR, nullptr);
    EXPECT_EQ(dst->state[0], HIRES_CELL_OWN);
    EXPECT_EQ(dst->overlay_cells, 0);
    EXPECT_EQ(dst->overlay, nullptr);
    // A copy of a source cell with an overlay gives the destination one.
    hires_forget(src->page);
    src = page_with_cell(0x2000, {1, 2, 3, 4}, values, 0);
    hires_raster(dst->page, 0, src->page, 0, 1, BLIT_COPY, nullptr);
    EXPECT_EQ(dst->state[0], HIRES_CELL_OVERLAY);
    EXPECT_EQ(dst->overlay_cells, 1);
    EXPECT_EQ(hires_overlay_cell(dst, 0)[0], 0xFF000001u);
    // ... unless no overlay buffer can be had: the bytes are still copied.
    hires_forget(dst->page);
    dst = page_with_cell(0x3000, {0, 0, 0, 0}, nullptr, 0);
    hires_kit_failing_allocator::install(size_t{65536} * 4 * 4, 0);
    hires_raster(dst->page, 0, src->page, 0, 1, BLIT_COPY, nullptr);
    EXPECT_EQ(dst->state[0], HIRES_CELL_OWN);
    EXPECT_EQ(dst->overlay, nullptr);
    EXPECT_EQ(hires_kit_cell(dst, 0), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(HiresRunCopyTest, StaleCells)
{
    // A stale source gives its byte; a stale destination is promoted with its
    // own byte before it is combined.
    hires_surface* src = page_with_cell(0x2000, {0xFF, 0x0F, 0x00, 0x81}, nullptr, 0x5A);
    hires_surface* dst = page_with_cell(0x3000, {0, 0, 0, 0}, nullptr, 0x3C);
    src->state[0] = HIRES_CELL_STALE;
    hires_raster(dst->page, 0, src->page, 0, 1, BLIT_OR, nullptr);
    EXPECT_EQ(hires_kit_cell(dst, 0), std::vector<uint8_t>(4, 0x5A));
    dst->state[0] = HIRES_CELL_STALE;
    src->state[0] = HIRES_CELL_OWN;
    hires_raster(dst->page, 0, src->page, 0, 1, BLIT_AND, nullptr);
    EXPECT_EQ(hires_kit_cell(dst, 0), (std::vector<uint8_t>{0x3C, 0x0C, 0x00, 0x00}));
    EXPECT_EQ(dst->state[0], HIRES_CELL_OWN);
    // A count of 0, or a frame open: nothing.
    const int g = hires_generation();
    hires_raster(dst->page, 0, src->page, 0, 0, BLIT_COPY, nullptr);
    ASSERT_EQ(hires_begin(&screen_sprite), 1);
    hires_raster(dst->page, 0, src->page, 0, 1, BLIT_COPY, nullptr);
    EXPECT_EQ(hires_generation(), g);
    EXPECT_EQ(hires_kit_cell(dst, 0), (std::vector<uint8_t>{0x3C, 0x0C, 0x00, 0x00}));
}

// A region of a page whose cells, where not stale, must hold its bytes.
struct byte_region {
    const uint8_t* page;
    uint32_t first, count;
};

void expect_cells_equal_bytes(const std::vector<byte_region>& regions, int step)
{
    for (const byte_region& r : regions) {
        const hires_surface* s = hires_surface_find(r.page);
        if (s == nullptr) continue;
        for (uint32_t k = r.first; k < r.first + r.count; ++k)
            if (s->state[k] != HIRES_CELL_STALE) {
                ASSERT_EQ(s->cells[k], s->page[k]) << "step " << step << ": cell " << k;
            }
    }
}

TEST_F(HiresMirrorTest, EveryTwoDimensionalDrawingKeepsTheBytesAtScaleOne)
{
    hires_set_render_scale(1);
    uint8_t* plain = make_plain_shape(9, 7, std::vector<uint8_t>(63, 0));
    for (int i = 0; i < 63; ++i) plain[16 + i] = static_cast<uint8_t>(i * 37 % 256);
    std::vector<uint8_t> rle_pixels(63);
    for (int i = 0; i < 63; ++i) rle_pixels[i] = static_cast<uint8_t>(i % 9 < 4 ? 255 : i % 5 == 0 ? 0 : i * 11);
    uint8_t* rle = make_rle_shape(9, 7, rle_encode(rle_pixels));
    sprite* window = sprite_make_wnd(64, 48);
    std::mt19937 random(27);
    for (uint8_t* p = hires_kit_vga(); p < hires_kit_vga() + 64000; ++p) *p = static_cast<uint8_t>(random());
    window_fill(window, 3);
    for (int i = 0; i < 256; ++i) sprite_palette_map[i] = static_cast<uint8_t>(i % 3 == 0 ? 255 : 255 - i);
    // Both pages start fully promoted, with some cells stale again.
    for (const sprite* target : {static_cast<const sprite*>(&screen_sprite), static_cast<const sprite*>(window)}) {
        ASSERT_EQ(hires_begin(target), 1);
        hires_end();
    }
    hires_write_run(hires_kit_vga(), 1000, 3000, 0);
    // Pages of neighbouring chunks overlap in memory; each region is checked
    // on the page it is drawn through.
    const page_ref plain_ref = render_page_ref(plain);
    const page_ref window_ref = render_page_ref(sprite_window_image(window));
    const std::vector<byte_region> regions = {
        {hires_kit_vga(), 0, 64000},
        {window_ref.page, static_cast<uint32_t>(window_ref.offset + 16), 64 * 48},
        {plain_ref.page, static_cast<uint32_t>(plain_ref.offset + 16), 63},
    };

    auto coordinate = [&](int low, int high) { return static_cast<int16_t>(low + static_cast<int>(random() % (high - low))); };
    for (int step = 0; step < 300; ++step) {
        const bool on_screen = random() % 3 != 0;
        if (on_screen) sprite_select_screen();
        else sprite_select_target(window);
        const uint16_t colour = static_cast<uint16_t>(random() % 256);
        const int16_t x = coordinate(-20, 320), y = coordinate(-20, 200);
        switch (random() % 14) {
        case 0: sprite_fill_rect_clipped(x, y, coordinate(0, 40), coordinate(0, 30), static_cast<uint8_t>(colour)); break;
        case 1: sprite_putpixel_clipped(x, y, static_cast<uint8_t>(colour)); break;
        case 2: sprite_xor_rect_clipped(x, y, 20, 10, static_cast<uint8_t>(colour)); break;
        case 3: sprite_putimage_at(plain, x, y, static_cast<uint16_t>(random() % 4)); break;
        case 4: // the window onto the screen (a copy inside one page is not one)
            if (on_screen) sprite_putimage_at(sprite_window_image(window), x, y, static_cast<uint16_t>(random() % 4));
            break;
        case 5: shape2d_render_rle_clipped(rle, x, y, static_cast<uint16_t>(random() % 3)); break;
        case 6: preRender_line(x, y, coordinate(-20, 320), coordinate(-20, 200), colour); break;
        case 7: {
            const screen_point pts[3] = {{x, y}, {coordinate(0, 320), coordinate(0, 200)}, {coordinate(0, 320), y}};
            if (random() % 2) preRender_default(colour, 3, pts);
            else preRender_two_color(0x5AA5, colour, static_cast<uint16_t>(random() % 256), 3, pts);
            break;
        }
        case 8: preRender_sphere(x, y, coordinate(1, 60), colour); break;
        case 9: shape2d_draw_scaled_transparent_clipped(static_cast<uint16_t>(coordinate(2, 700)), plain, x, y); break;
        case 10: sprite_draw_dissolve_phase(plain, static_cast<uint16_t>(random() % 4)); break;
        case 11:
            if (!on_screen) sprite_copy_rect_shifted(coordinate(0, 40), coordinate(0, 30), 20, 10, coordinate(-5, 5));
            break;
        case 12: sprite_clear_shape_alt(plain, coordinate(0, 300), coordinate(0, 190)); break;
        default:
            if (!on_screen) sprite_clear_target(static_cast<uint8_t>(colour));
            break;
        }
        expect_cells_equal_bytes(regions, step);
        if (HasFatalFailure()) return;
    }
    // The presented picture at scale 1 is the page itself.
    int32_t width = 0, height = 0;
    const uint8_t* picture = hires_framebuffer(hires_kit_vga(), &width, &height);
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 200);
    EXPECT_EQ(std::memcmp(picture, hires_kit_vga(), 64000), 0);
}

} // namespace
