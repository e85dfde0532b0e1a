// SPDX-License-Identifier: GPL-2.0-or-later
// Surfaces, the render scale, frames and forgetting: the scale table and the
// changes that are ignored, frames opened twice, the promotion of the clip
// rectangle, overlay buffers that cannot be had, forgetting pages and ranges
// (also through the window pool and the memory manager), the buffers of a
// forgotten page serving the next surface, and the fatal message of a core
// buffer that cannot be had.
#include "hires/hires_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "hires/hires_depth.h"
#include "hires/hires_pixel.h"
#include "hires/hires_present.h"
#include "kit/hires_kit.h"

namespace {

using HiresSurfaceTest = HiresTest;

// A w x h window filled with 0, selected as the drawing target.
sprite* tiny(int16_t w, int16_t h)
{
    sprite* s = sprite_make_wnd(w, h);
    window_fill(s, 0);
    sprite_select_target(s);
    return s;
}

// Opens a frame on the screen with a depth window and asks for its picture.
void use_every_core_buffer()
{
    hires_begin(&screen_sprite);
    hires_depth_begin(0, 1280, 0, 800);
    hires_end();
    int32_t width = 0;
    int32_t height = 0;
    hires_framebuffer(hires_kit_vga(), &width, &height);
}

TEST_F(HiresSurfaceTest, ScaleTable)
{
    const struct {
        int scale, shift, mask, cell_pixels, cell_shift, width, height;
    } rows[] = {
        {2, 1, 1, 4, 2, 640, 400},
        {1, 0, 0, 1, 0, 320, 200},
        {4, 2, 3, 16, 4, 1280, 800},
    };
    EXPECT_EQ(hires.render_scale, 4);
    EXPECT_EQ(hires.render_width, 1280);
    for (const auto& r : rows) {
        hires_set_render_scale(r.scale);
        EXPECT_EQ(hires.render_scale, r.scale);
        EXPECT_EQ(hires.render_shift, r.shift);
        EXPECT_EQ(hires.render_mask, r.mask);
        EXPECT_EQ(hires.render_cell_pixels, r.cell_pixels);
        EXPECT_EQ(hires.render_cell_shift, r.cell_shift);
        EXPECT_EQ(hires_render_width(), r.width);
        EXPECT_EQ(hires_render_height(), r.height);
        EXPECT_EQ(hires_render_scale(), r.scale);
    }
}

TEST_F(HiresSurfaceTest, ScaleChangesThatAreIgnored)
{
    const int g = hires_generation();
    hires_set_render_scale(3);
    hires_set_render_scale(4); // already 4
    EXPECT_EQ(hires.render_scale, 4);
    EXPECT_EQ(hires_generation(), g);
    hires_set_render_scale(2);
    EXPECT_EQ(hires.render_scale, 2);
    EXPECT_NE(hires_generation(), g);
    ASSERT_EQ(hires_begin(&screen_sprite), 1);
    hires_set_render_scale(1); // a frame is open
    EXPECT_EQ(hires.render_scale, 2);
    hires_end();
    hires_set_enabled(0);
    EXPECT_EQ(hires.render_scale, 4);
    hires_set_render_scale(1);
    hires_set_enabled(1);
    EXPECT_EQ(hires.render_scale, 4);
    EXPECT_EQ(hires.render_width, 1280);
}

TEST_F(HiresSurfaceTest, ScaleChangeDropsEverySurface)
{
    ASSERT_EQ(hires_begin(&screen_sprite), 1);
    hires_end();
    ASSERT_NE(hires_surface_find(hires_kit_vga()), nullptr);
    hires_set_render_scale(1);
    EXPECT_EQ(hires.surfaces, nullptr);
}

TEST_F(HiresSurfaceTest, FramesOpenOnceAndOnlyWithTheModeOn)
{
    EXPECT_EQ(hires_begin(&screen_sprite), 1);
    EXPECT_EQ(hires_begin(&screen_sprite), 0);
    EXPECT_EQ(hires.active, hires_surface_find(hires_kit_vga()));
    const int g = hires_generation();
    hires_end();
    EXPECT_EQ(hires.active, nullptr);
    EXPECT_NE(hires_generation(), g);
    EXPECT_EQ(hires_begin(&screen_sprite), 1);
    hires_end();
    hires_set_enabled(0);
    EXPECT_EQ(hires_begin(&screen_sprite), 0);
    EXPECT_EQ(hires_begin_argb(&screen_sprite), 0);
}

TEST_F(HiresSurfaceTest, EndWithoutAFrameOnlyClearsTheDepthWindow)
{
    hires.depth_left = 4;
    hires.depth_right = 8;
    hires.depth_top = 1;
    hires.depth_bottom = 9;
    const int g = hires_generation();
    hires_end();
    EXPECT_EQ(hires.depth_left | hires.depth_right | hires.depth_top | hires.depth_bottom, 0);
    EXPECT_EQ(hires_generation(), g);
}

TEST_F(HiresSurfaceTest, BeginPromotesTheClipRectangle)
{
    sprite* w = tiny(8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) window_pixel(w, x, y) = static_cast<uint8_t>(10 * y + x);
    sprite_set_target_clip_bounds(2, 6, 1, 4);
    ASSERT_EQ(hires_begin(&drawing_sprite), 1);
    hires_surface* s = hires.active;
    EXPECT_EQ(s->page, render_page(w->bitmap.seg));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const uint32_t k = static_cast<uint32_t>(w->row_offsets[y] + x);
            const bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
            EXPECT_EQ(s->state[k], inside ? HIRES_CELL_OWN : HIRES_CELL_STALE) << x << "," << y;
            if (inside) {
                EXPECT_EQ(hires_kit_cell(s, k), std::vector<uint8_t>(16, static_cast<uint8_t>(10 * y + x)));
            }
        }
    }
    EXPECT_EQ(hires.frame_clip.left, 8);
    EXPECT_EQ(hires.frame_clip.right, 24);
    EXPECT_EQ(hires.frame_clip.top, 4);
    EXPECT_EQ(hires.frame_clip.bottom, 16);
}

TEST_F(HiresSurfaceTest, ClipRectanglesOutsideTheScreen)
{
    const struct {
        int16_t left, right, top, bottom;
        int32_t l, r, t, b; // the frame's clip window at S = 4
    } cases[] = {
        {-10, 400, -5, 300, 0, 1280, 0, 800},
        {300, 320, 190, 200, 1200, 1280, 760, 800},
        {10, 10, 0, 200, 0, 0, 0, 0},   // no columns
        {0, 320, 150, 100, 0, 0, 0, 0}, // no rows
        {320, 400, 0, 200, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const sprite clipped = hires_kit_screen_clipped(c.left, c.right, c.top, c.bottom);
        ASSERT_EQ(hires_begin(&clipped), 1);
        EXPECT_EQ(hires.frame_clip.left, c.l) << c.left;
        EXPECT_EQ(hires.frame_clip.right, c.r) << c.right;
        EXPECT_EQ(hires.frame_clip.top, c.t) << c.top;
        EXPECT_EQ(hires.frame_clip.bottom, c.b) << c.bottom;
        hires_end();
    }
}

TEST_F(HiresSurfaceTest, RowsPastTheRowTableAreNotPromoted)
{
    hires_kit_target t(0x2000, {0, 320, 640}, 320);
    t.record.clip_bottom = 10;
    ASSERT_EQ(hires_begin(&t.record), 1);
    EXPECT_EQ(hires.frame_clip.bottom, 12);
    EXPECT_EQ(hires.active->state[640], HIRES_CELL_OWN);
    EXPECT_EQ(hires.active->state[960], HIRES_CELL_STALE);
    hires_end();
}

TEST_F(HiresSurfaceTest, OverlayThatCannotBeHadClosesTheFrame)
{
    const size_t overlay_bytes = size_t{HIRES_PAGE_CELLS} * 16 * 4;
    hires_kit_failing_allocator::install(overlay_bytes, 0);
    const int g = hires_generation();
    hires.depth_left = 1; // cleared with the frame
    EXPECT_EQ(hires_begin_argb(&screen_sprite), 0);
    EXPECT_EQ(hires.active, nullptr);
    EXPECT_EQ(hires.depth_left, 0);
    EXPECT_NE(hires_generation(), g);
    hires_surface* s = hires_surface_find(hires_kit_vga());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->overlay, nullptr);
    EXPECT_EQ(hires_shadow_begin(), 0);
    hires_kit_failing_allocator::install(overlay_bytes, 1);
    EXPECT_EQ(hires_begin_argb(&screen_sprite), 1);
    EXPECT_NE(hires.active->overlay, nullptr);
    // No cell used it: the overlay goes with the frame.
    hires_end();
    EXPECT_EQ(s->overlay, nullptr);
}

// A forgotten page's cells and overlay serve the next surface, cleared as
// a new surface's cells are.
TEST_F(HiresSurfaceTest, AForgottenPagesBuffersServeTheNextSurface)
{
    sprite* w = tiny(320, 200);
    ASSERT_EQ(hires_begin_argb(w), 1);
    hires_argb_pixel(5, 5, 0xFF123456u);
    hires_end();
    const uint8_t* page = render_page(w->bitmap.seg);
    hires_surface* s = hires_surface_find(page);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->overlay, nullptr);
    const size_t cell_bytes = size_t{HIRES_PAGE_CELLS} * 16;
    std::memset(s->cells, 7, cell_bytes);
    const uint8_t* cells = s->cells;
    const uint32_t* overlay = s->overlay;
    hires_forget(page);

    sprite* v = tiny(320, 200);
    hires_surface* t = hires_surface_create(render_page(v->bitmap.seg));
    EXPECT_EQ(t->cells, cells);
    EXPECT_EQ(std::count(t->cells, t->cells + cell_bytes, 0), static_cast<std::ptrdiff_t>(cell_bytes));
    ASSERT_TRUE(hires_overlay_ensure(t));
    EXPECT_EQ(t->overlay, overlay);
    hires_overlay_drop_if_unused(t);
}

TEST_F(HiresSurfaceTest, ForgetAPage)
{
    sprite* w = tiny(16, 4);
    ASSERT_EQ(hires_begin(w), 1);
    hires_end();
    ASSERT_EQ(hires_begin(&screen_sprite), 1); // stays open on the screen
    const uint8_t* page = render_page(w->bitmap.seg);
    ASSERT_NE(hires_surface_find(page), nullptr);
    const int g = hires_generation();
    hires_forget(page);
    EXPECT_EQ(hires_surface_find(page), nullptr);
    EXPECT_NE(hires_generation(), g);
    EXPECT_NE(hires.active, nullptr);
    hires_forget(hires_kit_vga()); // the frame's page: the frame closes
    EXPECT_EQ(hires.active, nullptr);
    EXPECT_EQ(hires.surfaces, nullptr);
}

TEST_F(HiresSurfaceTest, ForgetRanges)
{
    // A surface keyed on a page at 0x30000: the frame promotes cells 0..319,
    // and cells 100 and 101 get an overlay.
    hires_kit_target t(0x3000, {0}, 320);
    uint8_t* const page = render_page(0x3000);
    const struct {
        uint32_t start; // relative to the page
        int64_t start_before; // bytes before the page (instead of start)
        uint32_t length;
        bool removed;
        uint32_t stale_from, stale_to; // cells made stale
    } cases[] = {
        {0, 0, 1, true, 0, 0},
        {0, 16, 17, true, 0, 0},        // starts before the page, reaches it
        {0, 16, 16, false, 0, 0},       // ends just before the page
        {50, 0, 51, false, 50, 101},    // cells 50..100
        {99, 0, 0x20000, false, 99, 0x10000}, // to the page's end
        {0x10000, 0, 10, false, 0, 0},  // just past the page
        {30, 0, 0, false, 0, 0},        // nothing forgotten
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " -" << c.start_before << " +" << c.length);
        ASSERT_EQ(hires_begin_argb(&t.record), 1);
        hires_argb_pixel(100 * 4, 0, 0xFF000000u);
        hires_argb_pixel(101 * 4, 0, 0xFF000000u);
        hires_end();
        hires_surface* s = hires_surface_find(page);
        ASSERT_EQ(s->overlay_cells, 2);
        const int g = hires_generation();
        hires_forget_range(page + c.start - c.start_before, c.length);
        if (c.removed) {
            EXPECT_EQ(hires_surface_find(page), nullptr);
            continue;
        }
        ASSERT_EQ(hires_surface_find(page), s);
        const bool changed = c.stale_to > c.stale_from;
        EXPECT_EQ(hires_generation() != g, changed);
        for (uint32_t k = 0; k < 400; ++k) {
            const uint8_t expected = k >= c.stale_from && k < c.stale_to ? HIRES_CELL_STALE
                                     : k == 100 || k == 101             ? HIRES_CELL_OVERLAY
                                     : k < 320                          ? HIRES_CELL_OWN
                                                                        : HIRES_CELL_STALE;
            ASSERT_EQ(s->state[k], expected) << k;
        }
        const int overlays = (c.stale_to <= 100 || c.stale_from > 101) ? 2 : c.stale_to == 101 ? 1 : 0;
        EXPECT_EQ(s->overlay_cells, overlays);
        EXPECT_EQ(s->overlay == nullptr, overlays == 0);
        hires_forget(page);
    }
}

TEST_F(HiresSurfaceTest, NothingIsForgottenWithTheModeOff)
{
    ASSERT_EQ(hires_begin(&screen_sprite), 1);
    hires_end();
    hires_set_enabled(0);
    const int g = hires_generation();
    hires_forget(hires_kit_vga());
    hires_forget_range(hires_kit_vga(), 100);
    EXPECT_EQ(hires_generation(), g);
}

TEST_F(HiresSurfaceTest, FreedWindowsAndMovedChunksAreForgotten)
{
    sprite* w = sprite_make_wnd(32, 8);
    ASSERT_EQ(hires_begin(w), 1);
    hires_end();
    ASSERT_NE(hires_surface_find(render_page(w->bitmap.seg)), nullptr);
    const uint8_t* window_page = render_page(w->bitmap.seg);
    sprite_free_wnd(w); // the window pool forgets it, then the chunk is released
    EXPECT_EQ(hires_surface_find(window_page), nullptr);

    // A chunk given back to the memory manager's cache is moved, and its old
    // range forgotten.
    uint8_t* chunk = mmgr_alloc_pages("chunk", 0x100);
    hires_kit_target t(dos_memory_pointer_segment(chunk), {0}, 64);
    ASSERT_EQ(render_page(t.record.bitmap.seg), chunk);
    ASSERT_EQ(hires_begin(&t.record), 1);
    hires_end();
    ASSERT_NE(hires_surface_find(chunk), nullptr);
    mmgr_free(chunk);
    EXPECT_EQ(hires_surface_find(chunk), nullptr);
}

TEST_F(HiresSurfaceTest, CoreBuffersThatCannotBeHadEndTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* message = "^Cannot allocate high-resolution framebuffer\n$";
    // The surface record, its cells, the depth buffer, the 8-bit picture
    // (after the cells and both depth arrays).
    const struct {
        size_t min_bytes;
        int allowed;
    } cases[] = {{sizeof(hires_surface), 0}, {size_t{HIRES_PAGE_CELLS} * 16, 0}, {1280 * 800 * 4, 0}, {1280 * 800, 3}};
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                hires_kit_failing_allocator::install(c.min_bytes, c.allowed);
                use_every_core_buffer();
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), message)
            << c.min_bytes;
    }
}

} // namespace
