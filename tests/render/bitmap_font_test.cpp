// SPDX-License-Identifier: GPL-2.0-or-later
// Bitmap fonts: glyphs drawn transparent and opaque, the cursor, line breaks
// and the proportional font's last glyph, rows outside the target, the
// mirror invariant on seeded random text, and damaged fonts refused at load.
#include "render/bitmap_font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "kit/data_dir.h"
#include "kit/render_kit.h"
#include "platform/dos_file.h"
#include "platform/le_access.h"
#include "tools/datakit/font_writer.h"

namespace {

using picture = std::vector<std::string>;

// A fixed font of 3 rows, 1 byte per row, advance 4: "A", "B" and the solid
// block 0xDB; 13 and 10 have no glyph.
font_spec small_fixed_font()
{
    font_spec f;
    f.rows = 3;
    f.bytes_per_row = 1;
    f.advance = 4;
    // line_spacing is how far each carriage return or line feed moves the cursor down, and
    // left_margin is the x it goes back to; the line-break test depends on both.
    f.line_spacing = 4;
    f.left_margin = 1;
    f.foreground = 1;
    f.background = 2;
    // Each string is one glyph row, with '#' as a set pixel; with advance 4 and glyphs 3 pixels
    // wide, one blank column separates neighbouring glyphs.
    f.glyphs['A'] = font_glyph_of({".#.", "#.#", "###"});
    f.glyphs['B'] = font_glyph_of({"##.", "###", "##."});
    f.glyphs[0xDB] = font_glyph_of({"###", "###", "###"});
    return f;
}

// Copies a built font image into a memory-manager resource chunk named "font.fnt". set_fontdefseg
// then gets a pointer into that memory, and the first test compares its DOS segment with
// fontdefseg.
uint8_t* font_chunk(const std::vector<uint8_t>& bytes)
{
    uint8_t* p = mmgr_alloc_resbytes("font.fnt", static_cast<int32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), p);
    return p;
}

class BitmapFontTest : public ::testing::Test {
protected:
    void SetUp() override { render_kit_fresh(); }
    // Makes a w by h window sprite, fills it with fill and selects it as the render target, so
    // font drawing lands in it and window_picture can read it back.
    sprite* window(int16_t w, int16_t h, uint8_t fill)
    {
        sprite* s = sprite_make_wnd(w, h);
        window_fill(s, fill);
        sprite_select_target(s);
        return s;
    }
};

TEST_F(BitmapFontTest, GlyphsTransparentAndOpaque)
{
    uint8_t* font = font_chunk(build_font(small_fixed_font()));
    set_fontdefseg(font);
    EXPECT_EQ(fontdefseg, dos_memory_pointer_segment(font));
    sprite* w = window(16, 5, 5);
    // Transparent: A at x 1 writes foreground 1 only where its bits are set, and B follows at 1 +
    // 4 = 5; clear bits keep the fill 5.
    EXPECT_EQ(font_draw_text("AB", 1, 1), 0);
    EXPECT_EQ(window_picture(w),
              (picture{"5555555555555555", "5515511555555555", "5151511155555555", "5111511555555555", "5555555555555555"}));
    // Opaque: all 8 pixels of each glyph byte, background where the bit is clear.
    window_fill(w, 5);
    // Each glyph writes a whole 8-pixel byte, so A covers x 1 to 8. B, drawn after it at x 5,
    // overwrites A's trailing background and reaches x 12.
    font_draw_text_opaque("AB", 1, 1);
    EXPECT_EQ(window_picture(w),
              (picture{"5555555555555555", "5212211222222555", "5121211122222555", "5111211222222555", "5555555555555555"}));
    // The cursor is left after the last glyph.
    EXPECT_EQ(static_cast<int16_t>(font_word(font, FONT_CURSOR_X)), 9);
    EXPECT_EQ(static_cast<int16_t>(font_word(font, FONT_CURSOR_Y)), 1);
}

TEST_F(BitmapFontTest, CharactersWithoutGlyphsAndLineBreaks)
{
    uint8_t* font = font_chunk(build_font(small_fixed_font()));
    set_fontdefseg(font);
    sprite* w = window(12, 12, 0);
    // A glyph-less character other than 13 and 10 leaves the cursor where it was.
    font_draw_text("A\x01" "A", 0, 0);
    EXPECT_EQ(window_picture(w)[2], "111.111.....");
    // Carriage return and line feed: each goes to the left margin and one line down.
    window_fill(w, 0);
    // Starting at x 4 puts A's top pixel at x 5. The two breaks take y from 0 to 4 to 8 and x back
    // to the margin 1, where B's top row "##." shows as ".11".
    font_draw_text("A\r\nB", 4, 0);
    const picture p = window_picture(w);
    EXPECT_EQ(p[0], ".....1......");
    EXPECT_EQ(p[8], ".11.........");
    EXPECT_EQ(static_cast<int16_t>(font_word(font, FONT_CURSOR_Y)), 8);
}

TEST_F(BitmapFontTest, ProportionalFontKeepsTheLastGlyphsAdvance)
{
    font_spec f;
    f.proportional = true;
    f.rows = 2;
    f.foreground = 3;
    // The second argument gives 'i' a width of 2. 'w' gets 11, the length of its rows, as the
    // advance check shows.
    f.glyphs['i'] = font_glyph_of({"#", "#"}, 2);
    f.glyphs['w'] = font_glyph_of({"#.........#", ".#########."});
    uint8_t* font = font_chunk(build_font(f));
    set_fontdefseg(font);
    sprite* w = window(16, 2, 0);
    // 'i' sets 1 pixel but advances 2, so 'w' starts at x 2 and its last pixel is at 2 + 10 = 12.
    font_draw_text("iw", 0, 0);
    EXPECT_EQ(window_picture(w), (picture{"3.3.........3...", "3..333333333...."}));
    // Drawing rewrites the header's advance and bytes per row for each glyph. After "iw" they hold
    // w's 11 pixels in 2 bytes per row; after a lone "i" they drop back to 2 and 1.
    EXPECT_EQ(font_word(font, FONT_ADVANCE), 11);
    EXPECT_EQ(font[FONT_BYTES_PER_ROW], 2);
    font_draw_text("i", 0, 0);
    EXPECT_EQ(font_word(font, FONT_ADVANCE), 2);
    EXPECT_EQ(font[FONT_BYTES_PER_ROW], 1);
}

// Text is not clipped, but rows outside the target's row table are skipped.
TEST_F(BitmapFontTest, RowsOutsideTheTargetAreSkipped)
{
    uint8_t* font = font_chunk(build_font(small_fixed_font()));
    set_fontdefseg(font);
    sprite* w = window(8, 2, 0);
    // sprite_row_misses is a running counter, so only how much it grows here is checked.
    const uint32_t misses = sprite_row_misses;
    // The block at y -1 covers rows -1 to 1: row -1 is skipped, and rows 0 and 1 are drawn.
    font_draw_text("\xDB", 0, -1);
    EXPECT_EQ(window_picture(w), (picture{"111.....", "111....."}));
    // At y 1 it covers rows 1 to 3 of a 2-row window, so rows 2 and 3 are skipped: 1 + 2 = 3
    // misses in all.
    font_draw_text("\xDB", 4, 1);
    EXPECT_EQ(window_picture(w), (picture{"111.....", "111.111."}));
    EXPECT_EQ(sprite_row_misses - misses, 3u);
}

TEST_F(BitmapFontTest, RandomTextReportsEveryChangedByte)
{
    font_spec f = small_fixed_font();
    f.foreground = 7;
    f.background = 9;
    // The fixed seed 77 makes the glyphs and texts the same on every run, and each failing
    // assertion prints its text.
    std::mt19937 rng(77);
    for (int c = 32; c < 128; ++c) {
        std::vector<std::string> rows;
        for (int r = 0; r < 3; ++r) {
            std::string row;
            for (int x = 0; x < 4; ++x) row += (rng() & 1) ? '#' : '.';
            rows.push_back(row);
        }
        f.glyphs[static_cast<size_t>(c)] = font_glyph_of(rows);
    }
    uint8_t* font = font_chunk(build_font(f));
    set_fontdefseg(font);
    sprite* w = canary_window(60, 40, 6, 0xEE);
    hires_spy_install();
    // y runs from -4 to 44 over a 40-row window, so some texts start above it or run below it.
    std::uniform_int_distribution<int> length(1, 6), x(0, 40), y(-4, 44), ch(32, 127);
    for (int i = 0; i < 100; ++i) {
        std::string text;
        for (int n = length(rng); n > 0; --n) text += static_cast<char>(ch(rng));
        window_fill(w, 0xEE);
        hires_spy_events.clear();
        // The snapshot records memory before the draw. changed() then gives the linear address of
        // each byte that differs, to be compared with the bytes the spy reported.
        const memory_snapshot before;
        // i % 2 switches the last argument between 0 and 1 from one text to the next.
        font_draw_text_impl(text.c_str(), static_cast<int16_t>(x(rng)), static_cast<int16_t>(y(rng)), i % 2);
        // The font's own cursor words change too; they are not drawing.
        auto changed = before.changed();
        for (uint32_t field : {FONT_CURSOR_X, FONT_CURSOR_Y})
            for (uint32_t k = 0; k < 2; ++k) changed.erase(render_kit_linear(font) + field + k);
        ASSERT_EQ(hires_spy_bytes(), changed) << text;
        // Each changed byte must also lie between the addresses of window pixels (0, 0) and (71,
        // 51).
        for (uint32_t a : changed) ASSERT_TRUE(a >= window_pixel_linear(w, 0, 0) && a <= window_pixel_linear(w, 71, 51)) << text;
    }
}

// --- the load check -------------------------------------------------------------

struct damaged_font {
    // Printed with a failing assertion to name the damage.
    const char* what;
    std::vector<uint8_t> bytes;
};

// Each case is a valid fixed or proportional image changed in one respect, so the expected refusal
// points at that change.
std::vector<damaged_font> damaged_fonts()
{
    const std::vector<uint8_t> good = build_font(small_fixed_font());
    font_spec prop;
    prop.proportional = true;
    prop.rows = 2;
    prop.glyphs['x'] = font_glyph_of({"#", "#"});
    const std::vector<uint8_t> proportional = build_font(prop);
    // The glyph table holds a little-endian 16-bit offset for each character code. In a
    // proportional font, the byte at that offset is the glyph's width, which the next cases
    // overwrite.
    const size_t x_offset = le_read_u16(proportional.data() + FONT_GLYPH_TABLE + 2 * 'x');
    // Takes the vector by value, so each case patches its own copy and good stays intact for the
    // others.
    auto set16 = [](std::vector<uint8_t> b, size_t at, uint16_t v) {
        le_write_u16(b.data() + at, v);
        return b;
    };
    std::vector<uint8_t> wide = proportional;
    wide[x_offset] = FONT_MAX_PROPORTIONAL_WIDTH + 1;
    // The padding keeps the wider glyph's data inside the image, so this case stands for the width
    // limit and not for data running past the end.
    wide.resize(wide.size() + 200);
    std::vector<uint8_t> cut_width = proportional;
    cut_width[x_offset] = 9; // two bytes per row: the glyph needs 5 bytes, 3 are there
    std::vector<uint8_t> bpr = good;
    bpr[FONT_BYTES_PER_ROW] = FONT_MAX_BYTES_PER_ROW + 1;
    // Cutting the image to 533 bytes leaves the header incomplete, and an offset of 533 points
    // inside it. 0xFFFF read as a signed row count is -1, and the last case puts the width byte
    // one past the final byte.
    return {
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 533)},
        {"glyph inside the header", set16(good, FONT_GLYPH_TABLE + 2 * 'A', 533)},
        {"glyph past the font", set16(good, FONT_GLYPH_TABLE + 2 * 'A', static_cast<uint16_t>(good.size() - 2))},
        {"rows above the limit", set16(good, FONT_ROWS, FONT_MAX_ROWS + 1)},
        {"negative rows", set16(good, FONT_ROWS, 0xFFFF)},
        {"bytes per row above the limit", bpr},
        {"proportional width above the limit", wide},
        {"proportional glyph cut by its width", cut_width},
        {"proportional width byte past the font", set16(proportional, FONT_GLYPH_TABLE + 2 * 'x', static_cast<uint16_t>(proportional.size()))},
    };
}

TEST(BitmapFontCheck, GoodFontsPass)
{
    const std::vector<uint8_t> good = build_font(small_fixed_font());
    EXPECT_EQ(font_check(good.data(), static_cast<uint32_t>(good.size())), nullptr);
    font_spec prop;
    prop.proportional = true;
    // A width of 64 passes the check.
    prop.glyphs['x'] = font_glyph_of({"#"}, 64);
    const std::vector<uint8_t> p = build_font(prop);
    EXPECT_EQ(font_check(p.data(), static_cast<uint32_t>(p.size())), nullptr);
}

TEST(BitmapFontCheck, DamagedFontsAreRefused)
{
    for (const damaged_font& d : damaged_fonts())
        EXPECT_NE(font_check(d.bytes.data(), static_cast<uint32_t>(d.bytes.size())), nullptr) << d.what;
}

class FontLoadTest : public DataDirTest {
protected:
    void SetUp() override
    {
        DataDirTest::SetUp();
        render_kit_fresh();
    }
};

TEST_F(FontLoadTest, LoadsGoodFontsAndRefusesDamagedOnes)
{
    write_file("good.fnt", build_font(small_fixed_font()));
    // With 0 as the second argument, a refused font comes back as nullptr. With 1, as below, the
    // process exits with code 1 and a FILE ERROR message naming the file.
    uint8_t* font = font_load("good.fnt", 0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font_word(font, FONT_ADVANCE), 4);
    EXPECT_NE(font_load_resource("good.fnt"), nullptr);
    for (const damaged_font& d : damaged_fonts()) {
        // Fresh kit state for each case, so the chunk top compared below belongs to this case
        // alone.
        render_kit_fresh();
        write_file("bad.fnt", d.bytes);
        const uint16_t top = mmgr_last_live_chunk;
        EXPECT_EQ(font_load("bad.fnt", 0), nullptr) << d.what;
        // A refused load must leave no chunk behind: the last live chunk is the same as before.
        EXPECT_EQ(mmgr_last_live_chunk, top) << d.what;
        // EXPECT_EXIT runs the call in a child process, so the exit does not end the test.
        EXPECT_EXIT(font_load("bad.fnt", 1), ::testing::ExitedWithCode(1), "bad\\.fnt FILE ERROR") << d.what;
        EXPECT_EXIT(font_load_resource("bad.fnt"), ::testing::ExitedWithCode(1), "bad\\.fnt FILE ERROR") << d.what;
        dos_file_reset();
    }
}

} // namespace
