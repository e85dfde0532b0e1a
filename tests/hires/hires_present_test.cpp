// SPDX-License-Identifier: GPL-2.0-or-later
// Presentation of a page at scales 1, 2 and 4, with and without overlay
// cells: stale cells in their byte's colour, sub-pixels in theirs, overlays
// blended over the palette (scaled by palette entry 15), the true-colour
// picture only while overlay cells exist, the classic picture with the mode
// off, and the video layer presenting the picture.
#include "hires/hires_present.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "hires/hires_mirror.h"
#include "hires/hires_pixel.h"
#include "kit/hires_kit.h"
#include "platform/video.h"

namespace {

using HiresPresentTest = HiresTest;

constexpr uint32_t CANARY = 0xDEADBEEFu;

// A prime modulus that does not divide 320, so the same column of neighbouring rows gets different
// bytes; for example, byte_at(7 * 320 + 6) is 2246 % 251 = 238.
uint8_t byte_at(uint32_t k) { return static_cast<uint8_t>(k % 251); }

// The composed picture in a buffer with a canary row after it.
std::vector<uint32_t> composed(const uint32_t* palette)
{
    // One row past the picture is filled with the canary, and the pitch is exactly render_width *
    // 4 bytes, so any write beyond render_height rows shows up in that last row (at S = 2 the
    // buffer is 640 * 401 values).
    std::vector<uint32_t> out(static_cast<size_t>(hires.render_width) * (hires.render_height + 1), CANARY);
    hires_copy_framebuffer_argb(hires_kit_vga(), palette, out.data(), hires.render_width * 4);
    return out;
}

// Every sub-pixel of low-resolution cell (x, y) in a composed picture.
std::vector<uint32_t> cell_pixels(const std::vector<uint32_t>& picture, int32_t x, int32_t y)
{
    // Sub-pixels are collected row by row, so the last element is sub-pixel (S - 1, S - 1); at S =
    // 2, cell (5, 7) ends with picture row 15, column 11.
    std::vector<uint32_t> out;
    for (int32_t sy = 0; sy < hires.render_scale; ++sy)
        for (int32_t sx = 0; sx < hires.render_scale; ++sx)
            out.push_back(picture[static_cast<size_t>(y * hires.render_scale + sy) * hires.render_width +
                                  x * hires.render_scale + sx]);
    return out;
}

TEST_F(HiresPresentTest, ScalesWithAndWithoutOverlays)
{
    for (const int32_t scale : {1, 2, 4}) {
        for (const bool overlays : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "S = " << scale << (overlays ? " with overlays" : ""));
            // Each scale and overlay combination starts from a fresh kit, so no surface or overlay
            // from an earlier pass reaches this one.
            hires_kit_fresh();
            hires_set_render_scale(scale);
            const int32_t n = scale * scale;
            for (uint32_t k = 0; k < 65536; ++k) hires_kit_vga()[k] = byte_at(k);
            std::array<uint32_t, 256> palette = hires_kit_palette();
            // The cell under the black overlay gets a grey of 200 per channel, so the blend result
            // can be checked against a known number.
            palette[byte_at(7 * 320 + 6)] = 0xFFC8C8C8u; // channels of 200
            palette[15] = 0xFF808080u;                   // overlays are scaled to 128
            // The clip covers cells 0..159 x 0..99, so cells 5..8 of row 7 are promoted, while
            // cell (200, 150) stays stale.
            const sprite half = hires_kit_screen_clipped(0, 160, 0, 100);
            ASSERT_EQ(hires_begin_argb(&half), 1);
            // At S = 2 this is pixel (11, 15), which is sub-pixel (1, 1) of cell (5, 7).
            hires_pixel(scale * 5 + scale - 1, scale * 7 + scale - 1, 200); // the last sub-pixel of cell (5, 7)
            if (overlays) {
                // Both overlay values sit on sub-pixel 0 of their cells, so only element 0 of
                // those cells changes below.
                hires_argb_pixel(scale * 6, scale * 7, 0x60000000u); // black, alpha 96
                hires_argb_pixel(scale * 8, scale * 7, 0xFFFFFFFFu); // white, opaque
            }
            hires_end();

            const std::vector<uint32_t> picture = composed(palette.data());
            // Every slot of the extra row must still hold the canary, which proves the copy wrote
            // only render_height rows.
            for (size_t i = static_cast<size_t>(hires.render_width) * hires.render_height; i < picture.size(); ++i)
                ASSERT_EQ(picture[i], CANARY) << i;
            // A stale cell outside the clip shows its byte's colour in every sub-pixel.
            EXPECT_EQ(cell_pixels(picture, 200, 150), std::vector<uint32_t>(n, palette[byte_at(150 * 320 + 200)]));
            EXPECT_EQ(cell_pixels(picture, 0, 0), std::vector<uint32_t>(n, palette[0]));
            std::vector<uint32_t> drawn(n, palette[byte_at(7 * 320 + 5)]);
            drawn[n - 1] = palette[200];
            EXPECT_EQ(cell_pixels(picture, 5, 7), drawn);
            std::vector<uint32_t> shaded(n, 0xFFC8C8C8u), white(n, palette[byte_at(7 * 320 + 8)]);
            if (overlays) {
                // Sub-pixels without an overlay value keep the palette colour; only sub-pixel 0 is
                // blended.
                shaded[0] = 0xFF7C7C7Cu; // 200 * 159 / 255 = 124
                // An opaque white overlay ends up as palette entry 15 itself, 0x80 per channel.
                white[0] = 0xFF808080u;
            }
            EXPECT_EQ(cell_pixels(picture, 6, 7), shaded);
            EXPECT_EQ(cell_pixels(picture, 8, 7), white);

            // A true-colour picture is returned only when overlay cells exist, and it must match
            // the composed one exactly.
            const uint32_t* argb = hires_framebuffer_argb(hires_kit_vga(), palette.data());
            if (overlays) {
                ASSERT_NE(argb, nullptr);
                EXPECT_TRUE(std::equal(argb, argb + static_cast<size_t>(hires.render_width) * hires.render_height,
                                       picture.begin()));
            } else {
                EXPECT_EQ(argb, nullptr);
            }

            int32_t width = 0, height = 0;
            const uint8_t* bytes = hires_framebuffer(hires_kit_vga(), &width, &height);
            ASSERT_EQ(width, 320 * scale);
            ASSERT_EQ(height, 200 * scale);
            // Row 8S - 1 and column 6S - 1 are the last sub-pixel of cell (5, 7); at S = 2 that is
            // row 15, column 11, where 200 was written.
            EXPECT_EQ(bytes[static_cast<size_t>(8 * scale - 1) * width + 6 * scale - 1], 200);
            // At S = 1 the first sub-pixel is also the last one, which holds 200, so the cell's
            // own byte is checked only at larger scales.
            if (scale > 1) {
                EXPECT_EQ(bytes[static_cast<size_t>(7 * scale) * width + 5 * scale], byte_at(7 * 320 + 5));
            }
            EXPECT_EQ(bytes[static_cast<size_t>(150 * scale) * width + 200 * scale], byte_at(150 * 320 + 200));
        }
    }
}

// At the fixture's starting scale of 4, pixels (0, 0) and (1, 0) are sub-pixels 0 and 1 of the
// same cell (0, 0).
TEST_F(HiresPresentTest, OverwrittenOverlaysAreNoLongerBlended)
{
    const std::array<uint32_t, 256> palette = hires_kit_palette();
    ASSERT_EQ(hires_begin_argb(&screen_sprite), 1);
    hires_argb_pixel(0, 0, 0xFFFFFFFFu);
    hires_argb_pixel(1, 0, 0x80000000u);
    hires_end();
    ASSERT_NE(hires_framebuffer_argb(hires_kit_vga(), palette.data()), nullptr);
    ASSERT_EQ(hires_begin(&screen_sprite), 1);
    // Writing both sub-pixels clears the values under them, which takes the cell out of the
    // overlay state and leaves no overlay cells.
    hires_pixel(0, 0, 3);
    hires_pixel(1, 0, 4);
    hires_end();
    EXPECT_EQ(hires_framebuffer_argb(hires_kit_vga(), palette.data()), nullptr);
    const std::vector<uint32_t> picture = composed(palette.data());
    EXPECT_EQ(picture[0], palette[3]);
    EXPECT_EQ(picture[1], palette[4]);
    // Sub-pixel 2 of the same cell was never written, so it shows the cell's byte.
    EXPECT_EQ(picture[2], palette[0]);
}

TEST_F(HiresPresentTest, TheClassicPictureWithTheModeOff)
{
    for (uint32_t k = 0; k < 64000; ++k) hires_kit_vga()[k] = byte_at(k);
    const std::array<uint32_t, 256> palette = hires_kit_palette();
    // With the mode off, the picture is the 320 x 200 screen bytes themselves, and there is no
    // true-colour picture.
    hires_set_enabled(0);
    int32_t width = 0, height = 0;
    EXPECT_EQ(hires_framebuffer(hires_kit_vga(), &width, &height), hires_kit_vga());
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    EXPECT_EQ(hires_framebuffer_argb(hires_kit_vga(), palette.data()), nullptr);
    // Rows 400 pixels apart: the gap stays as it was.
    std::vector<uint32_t> out(400 * 200, CANARY);
    hires_copy_framebuffer_argb(hires_kit_vga(), palette.data(), out.data(), 400 * 4);
    EXPECT_EQ(out[0], palette[0]);
    EXPECT_EQ(out[400 * 199 + 319], palette[byte_at(199 * 320 + 319)]);
    // Slot 320 lies in the 80-pixel gap after row 0, which the copy must not touch.
    EXPECT_EQ(out[320], CANARY);
}

TEST_F(HiresPresentTest, APitchNarrowerThanThePictureWritesNothing)
{
    const std::array<uint32_t, 256> palette = hires_kit_palette();
    std::vector<uint32_t> out(1280 * 800, CANARY);
    // At scale 4 the picture is 1280 wide, so a pitch of 1279 pixels is too narrow and nothing is
    // written, not even the first pixel.
    hires_copy_framebuffer_argb(hires_kit_vga(), palette.data(), out.data(), 1279 * 4);
    EXPECT_EQ(out[0], CANARY);
    hires_copy_framebuffer_argb(hires_kit_vga(), palette.data(), out.data(), 1280 * 4);
    EXPECT_EQ(out[0], palette[0]);
}

// A part of the picture is composed exactly as the whole picture composes
// it there (cut to the picture), and nothing else is written.
TEST_F(HiresPresentTest, APartIsComposedAsTheWholePictureComposesIt)
{
    // Boxes are given as left, right, top, bottom in low-resolution cells: one box runs past the
    // bottom and left edges, one has no columns, and one has its right edge before its left edge.
    const pixel_box parts[] = {{5, 9, 7, 8}, {0, 320, 0, 200}, {-5, 3, 198, 250}, {10, 10, 0, 5}, {300, 290, 0, 9}};
    for (const int32_t scale : {1, 2, 4}) {
        hires_kit_fresh();
        hires_set_render_scale(scale);
        for (uint32_t k = 0; k < 65536; ++k) hires_kit_vga()[k] = byte_at(k);
        std::array<uint32_t, 256> palette = hires_kit_palette();
        // The three channels of entry 15 differ, so each channel is scaled by its own factor.
        palette[15] = 0xFF80C0FFu;
        const sprite part_of_screen = hires_kit_screen_clipped(0, 160, 0, 100);
        ASSERT_EQ(hires_begin_argb(&part_of_screen), 1);
        for (int32_t x = 0; x < 12 * scale; ++x) {
            hires_pixel(x, 7 * scale, static_cast<uint8_t>(x));
            // Overlay values go on the last sub-row of row 7, with an alpha that grows by 20 per
            // column, under a row of sub-pixel bytes.
            hires_argb_pixel(x, 7 * scale + scale - 1, 0x01000000u * static_cast<uint32_t>(20 * x) + 0x00FF8040u);
        }
        hires_end();
        const std::vector<uint32_t> whole = composed(palette.data());
        for (const pixel_box& p : parts) {
            SCOPED_TRACE(::testing::Message() << "S = " << scale << ", part " << p.left << ".." << p.right << " x "
                                              << p.top << ".." << p.bottom);
            std::vector<uint32_t> out(whole.size(), CANARY);
            hires_copy_framebuffer_argb_part(hires_kit_vga(), palette.data(), out.data(), hires.render_width * 4, p);
            int wrong = 0;
            for (int32_t y = 0; y < hires.render_height + 1; ++y) {
                for (int32_t x = 0; x < hires.render_width; ++x) {
                    // Boxes are multiplied by the scale into picture pixels; the extra canary row
                    // is never inside.
                    const bool inside = x >= p.left * scale && x < p.right * scale && y >= p.top * scale &&
                                        y < p.bottom * scale && y < hires.render_height;
                    const size_t at = static_cast<size_t>(y) * hires.render_width + x;
                    wrong += out[at] != (inside ? whole[at] : CANARY);
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// What presentation takes as changed in the screen's picture: the whole
// picture at first, after a surface was made or freed and after a scale
// change; else where a 2D write or a run copy changed cells, the clip of a
// frame on the screen (also when looked at while it was open), a forgotten
// part of the page; nothing for a frame on a window whose surface exists.
TEST_F(HiresPresentTest, ChangesAreTakenWhereTheyHappened)
{
    // It is static because the step lambdas capture nothing (they must convert to function
    // pointers), so they can only reach a static.
    static hires_kit_target window(0x3000, {0, 320, 640}, 320);
    const struct {
        const char* what;
        void (*act)();
        pixel_box changed;
    } steps[] = {
        {"the first look", [] {}, PICTURE_WHOLE},
        {"nothing", [] {}, {0, 0, 0, 0}},
        {"the screen's new surface",
         [] {
             ASSERT_EQ(hires_begin(&screen_sprite), 1);
             hires_end();
         },
         PICTURE_WHOLE},
        {"a frame on the screen, looked at while it was open",
         [] {
             const sprite s = hires_kit_screen_clipped(20, 30, 40, 50);
             ASSERT_EQ(hires_begin(&s), 1);
             // Changes are taken while the frame is open, yet the frame's clip must still be
             // reported once it closes.
             hires_take_changes(hires_kit_vga());
             hires_pixel(4 * 25, 4 * 45, 9);
             hires_end();
         },
         {20, 30, 40, 50}},
        {"a 2D write over a cell of the frame", [] { hires_write(hires_kit_vga(), 41 * 320 + 21, 3); }, {21, 22, 41, 42}},
        {"a run copy over two rows",
         [] { hires_raster(hires_kit_vga(), 10 * 320 + 300, hires_kit_vga(), 0, 40, BLIT_COPY, nullptr); },
         {0, 320, 10, 12}},
        {"a new surface (a window's)",
         [] {
             ASSERT_EQ(hires_begin(&window.record), 1);
             hires_end();
         },
         PICTURE_WHOLE},
        {"a frame on the window",
         [] {
             ASSERT_EQ(hires_begin(&window.record), 1);
             hires_pixel(0, 0, 1);
             hires_end();
         },
         {0, 0, 0, 0}},
        {"part of the page forgotten",
         [] { hires_forget_range(hires_kit_vga() + 100 * 320 + 5, 6); },
         {5, 11, 100, 101}},
        {"the window's surface freed", [] { hires_forget(render_page(0x3000)); }, PICTURE_WHOLE},
        {"nothing again", [] {}, {0, 0, 0, 0}},
        {"a scale change", [] { hires_set_render_scale(2); }, PICTURE_WHOLE},
    };
    for (const auto& s : steps) {
        s.act();
        const pixel_box p = hires_take_changes(hires_kit_vga());
        // An empty box (right <= left or bottom <= top) counts as no change at all.
        const bool none = p.right <= p.left || p.bottom <= p.top;
        const bool want_none = s.changed.right <= s.changed.left;
        if (want_none) {
            EXPECT_TRUE(none) << s.what;
        } else {
            EXPECT_TRUE(p.left == s.changed.left && p.right == s.changed.right && p.top == s.changed.top &&
                        p.bottom == s.changed.bottom)
                << s.what << ": " << p.left << ".." << p.right << " x " << p.top << ".." << p.bottom;
        }
    }
}

// The video layer presents the installed layer's picture: the render size
// while the mode is on, with the cells drawn, and setting mode 13h forgets
// the screen's surface.
class HiresVideoTest : public HiresTest {
protected:
    void SetUp() override
    {
        HiresTest::SetUp();
        sdl3_batch_mode = 0;
        setenv("MOLTAVEX_VSYNC", "0", 1);
    }
    void TearDown() override
    {
        // Video and SDL are shut down after each test, so the next test starts without the
        // previous one's window or textures.
        sdl3_video_shutdown();
        SDL_Quit();
        HiresTest::TearDown();
    }
};

TEST_F(HiresVideoTest, TheVideoLayerPresentsThePictureAtTheRenderSize)
{
    // Setting mode 13h comes before the frame, so the screen's surface created by this frame is
    // the one the second call below forgets.
    dos_video_set_mode_13h();
    hires_set_render_scale(2);
    ASSERT_EQ(hires_begin(&screen_sprite), 1);
    // At S = 2, pixel (3, 1) is sub-pixel (1, 1) of cell (1, 0), the last of its four.
    hires_pixel(3, 1, 7); // cell (1, 0), sub-pixel 3
    hires_end();
    sdl3_video_present();
    const presentation_page& page = sdl3_video.presentation_pages[sdl3_video.front_page];
    ASSERT_EQ(page.width, 640);
    ASSERT_EQ(page.height, 400);
    EXPECT_EQ(sdl3_video.texture_width, 640);
    EXPECT_EQ(sdl3_video.texture_height, 400);
    // Pixel (2, 1) is sub-pixel (0, 1) of the same cell, which keeps the cell's byte.
    EXPECT_EQ(page.pixels[1 * 640 + 3], sdl3_video.palette_pixels[7]);
    EXPECT_EQ(page.pixels[1 * 640 + 2], sdl3_video.palette_pixels[0]);
    // Presenting records the layer's generation, so an unchanged layer can be recognised on the
    // next present.
    EXPECT_EQ(sdl3_video.previous_generation, hires_generation());

    dos_video_set_mode_13h();
    EXPECT_EQ(hires_surface_find(hires_kit_vga()), nullptr);
    hires_set_enabled(0);
    // With the mode off, the texture goes back to the classic 320 x 200.
    sdl3_video_present();
    EXPECT_EQ(sdl3_video.texture_width, 320);
    EXPECT_EQ(sdl3_video.texture_height, 200);
}

} // namespace
