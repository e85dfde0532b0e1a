// SPDX-License-Identifier: GPL-2.0-or-later
// Text measuring and formatting: widths in fixed and proportional fonts,
// prefixes, centring, the font colours and shadowed text, decimal numbers,
// race times and file-name parts.
#include "render/text_format.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kit/render_kit.h"
#include "render/bitmap_font.h"
#include "simulation/game_state.h"
#include "tools/datakit/font_writer.h"

namespace {

// Builds the font bytes from the spec and copies them into a resource allocation named font.fnt,
// returning that copy for the font calls.
uint8_t* built_font_chunk(const font_spec& spec)
{
    const std::vector<uint8_t> bytes = build_font(spec);
    uint8_t* p = mmgr_alloc_resbytes("font.fnt", static_cast<int32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), p);
    return p;
}

class TextFormatTest : public ::testing::Test {
protected:
    // Each test starts from fresh render state.
    void SetUp() override { render_kit_fresh(); }
    // A proportional font of 5 rows: "i" 2 wide, "m" 6 wide, "W" 7 wide.
    void use_proportional()
    {
        font_spec f;
        f.proportional = true;
        f.rows = 5;
        f.glyphs['i'] = font_glyph_of({"#"}, 2);
        f.glyphs['m'] = font_glyph_of({"#####"}, 6);
        // No advance is given for W; Widths expects its 7-pixel row to make it 7 wide.
        f.glyphs['W'] = font_glyph_of({"#.....#"});
        font_set_fontdef2(built_font_chunk(f));
    }
    // A fixed font of advance 8 with glyphs for the letters only.
    void use_fixed()
    {
        font_spec f;
        f.rows = 7;
        f.advance = 8;
        // Every code from A to z gets a one-pixel glyph; space and digits get none.
        for (int c = 'A'; c <= 'z'; ++c) f.glyphs[static_cast<size_t>(c)] = font_glyph_of({"#"});
        font_set_fontdef2(built_font_chunk(f));
    }
};

TEST_F(TextFormatTest, Widths)
{
    use_proportional();
    EXPECT_EQ(font_glyph_height, 5);
    EXPECT_EQ(font_text_width(""), 0);
    EXPECT_EQ(font_text_width("imW"), 2 + 6 + 7);
    // The glyph-less ? adds nothing: 2 + 0 + 2.
    EXPECT_EQ(font_text_width("i?i"), 4); // "?" has no glyph
    EXPECT_EQ(font_prefix_width("imW", 0), 0);
    EXPECT_EQ(font_prefix_width("", 3), 0);
    // The first two characters are i and m: 2 + 6.
    EXPECT_EQ(font_prefix_width("imW", 2), 8);
    EXPECT_EQ(font_prefix_width("?m?W", 2), 13); // only characters with a glyph count
    use_fixed();
    // Three glyphs at the fixed advance of 8 give 24; in A b the space has no glyph and adds
    // nothing, so 16.
    EXPECT_EQ(font_text_width("Abc"), 24);
    EXPECT_EQ(font_text_width("A b"), 16);
}

TEST_F(TextFormatTest, Centring)
{
    use_fixed();
    EXPECT_EQ(font_centered_text_x(""), 160);
    // Centred x is (320 - width) / 2: Hello is 5 x 8 = 40 wide, giving 140; abc is 24 wide, giving
    // 148; empty text gives 160.
    EXPECT_EQ(font_centered_text_x("Hello"), 140);
    EXPECT_EQ(font_centered_text_x("abc"), 148);
    // Wider than the screen: a negative x (45 glyphs = 360 pixels).
    EXPECT_EQ(font_centered_text_x(std::string(45, 'x').c_str()), -20);
    // 41 glyphs are 328 pixels wide: (320 - 328) / 2 = -4.
    EXPECT_EQ(font_centered_text_x(std::string(41, 'x').c_str()), -4);
    // A plain character count.
    EXPECT_EQ(legacy_near_string_length("track"), 5);
    EXPECT_EQ(legacy_near_string_length(""), 0);
}

TEST_F(TextFormatTest, ColoursAndShadowedText)
{
    font_spec f;
    f.rows = 2;
    f.advance = 3;
    f.glyphs['x'] = font_glyph_of({"##", "##"});
    uint8_t* font = built_font_chunk(f);
    font_set_fontdef2(font);
    // The colours are stored as words in the font chunk itself and read back from it below.
    font_set_colors(9, 4);
    EXPECT_EQ(font_word(font, FONT_FOREGROUND), 9);
    EXPECT_EQ(font_word(font, FONT_BACKGROUND), 4);
    sprite* w = sprite_make_wnd(8, 4);
    window_fill(w, 0);
    sprite_select_target(w);
    // Draws xx at (1, 0) in colour 5 with a shadow in colour 2 one pixel right and down. Where the
    // two overlap the foreground wins, as at (2, 1). The returned pointer is intro_text_bounds,
    // holding 1, 8, 0, 3.
    const int16_t* bounds = intro_draw_text("xx", 1, 0, 5, 2);
    EXPECT_EQ(bounds, intro_text_bounds);
    EXPECT_EQ(std::vector<int16_t>(bounds, bounds + 4), (std::vector<int16_t>{1, 8, 0, 3}));
    EXPECT_EQ(window_picture(w), (std::vector<std::string>{".55.55..", ".552552.", "..22.22.", "........"}));
    // The call leaves the font colours at 5 and 0 rather than the 9 and 4 set before.
    EXPECT_EQ(font_word(font, FONT_FOREGROUND), 5);
    EXPECT_EQ(font_word(font, FONT_BACKGROUND), 0);
}

TEST_F(TextFormatTest, Integers)
{
    const struct {
        int16_t value;
        int zero_fill;
        int16_t width;
        const char* expected;
    } cases[] = {
        {12345, 0, 3, "345"}, {7, 1, 3, "007"},  {-5, 1, 3, "0-5"},  {-5, 0, 3, " -5"}, {42, 0, 0, "42"},
        {-32768, 0, 0, "-32768"}, {-32768, 0, 3, "768"}, {0, 1, 2, "00"}, {-12, 0, 2, "12"}, {5, 0, 4, "   5"},
    };
    // Width keeps the last digits: 12345 at width 3 gives 345 and -32768 gives 768. Zero fill pads
    // before the sign, so -5 gives 0-5, and width 0 gives the whole number.
    for (const auto& c : cases) {
        // The junk start shows the output is fully rewritten and terminated.
        char out[16] = "junk";
        format_integer(out, sizeof out, c.value, c.zero_fill, c.width);
        EXPECT_STREQ(out, c.expected) << c.value << " width " << c.width;
    }
    // The buffer bounds the result.
    char small[4];
    // Four bytes hold three zeros and the terminator, although width 9 was asked for.
    format_integer(small, sizeof small, 5, 1, 9);
    EXPECT_STREQ(small, "000");
}

TEST_F(TextFormatTest, RaceTimes)
{
    const struct {
        uint16_t fps;
        uint16_t ticks;
        int hundredths;
        const char* expected;
    } cases[] = {
        {20, 1234, 1, " 1:01.70"}, {10, 1234, 1, " 2:03.40"}, {20, 1234, 0, " 1:01"},
        {20, 0, 1, " 0:00.00"},    {20, 19, 1, " 0:00.95"},   {10, 9, 1, " 0:00.90"},
        // 100 minutes or more: only the last two digits of the minutes.
        {10, 60000, 1, "00:00.00"}, {10, 60653, 1, "01:05.30"},
    };
    // Ticks over fps give seconds: 1234 / 20 = 61.7 s is 1:01.70, and at 10 fps 123.4 s is
    // 2:03.40. Likewise 60653 / 10 = 6065.3 s is 101 minutes 5.3 seconds, shown as 01:05.30.
    for (const auto& c : cases) {
        framespersec = c.fps;
        char out[16];
        format_frame_as_string(out, sizeof out, c.ticks, c.hundredths);
        EXPECT_STREQ(out, c.expected) << c.ticks << " at " << c.fps;
    }
    // Puts the global frame rate that the loop changed back to 20.
    framespersec = 20;
}

TEST_F(TextFormatTest, FileNameParts)
{
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"C:\\TRACKS\\DEFAULT.TRK", "DEFAULT"}, {"A:race.rpl", "race"}, {"plain.x.y", "plain"},
        {"dir\\.hidden", ""},                   {"noext", "noext"},
    };
    // The result is the text after the last backslash or colon up to the first dot, and the return
    // value is its length: plain.x.y gives plain, and dir\.hidden gives an empty name.
    for (const auto& c : cases) {
        char out[16];
        EXPECT_EQ(parse_filepath_separators(out, sizeof out, c.path), std::strlen(c.expected)) << c.path;
        EXPECT_STREQ(out, c.expected) << c.path;
    }
    char small[4];
    // A 4-byte buffer keeps three characters and the call returns 3.
    EXPECT_EQ(parse_filepath_separators(small, sizeof small, "LONGNAME.TRK"), 3);
    EXPECT_STREQ(small, "LON");
}

} // namespace
