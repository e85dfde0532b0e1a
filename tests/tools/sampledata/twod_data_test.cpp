// SPDX-License-Identifier: GPL-2.0-or-later
// The generator's fonts and 2D banks: every bank loads back through the
// game's loaders to exactly its pictures (run-length banks blit them), every
// bank and entry the race and the menus ask for is there, the fonts pass the
// load check with a glyph for every code but 10 and 13, the main menu's hint
// line stands out from its band, and the previews are PNG files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "kit/generated_data.h"
#include "kit/render_kit.h"
#include "kit/shape2d_kit.h"
#include "kit/temp_dir.h"
#include "platform/dos_file.h"
#include "render/bitmap_font.h"
#include "render/rle_blit.h"
#include "render/shape2d_bank.h"
#include "tools/sampledata/twod_fonts.h"
#include "tools/sampledata/twod_art.h"
#include "tools/sampledata/twod_palette.h"
#include "tools/sampledata/twod_writer.h"

namespace {

class TwodData : public TempDirTest {
protected:
    // The generator's 2D banks, built once.
    static const std::vector<bank_output>& banks()
    {
        static const std::vector<bank_output> all = all_2d_banks(kit_piece_set());
        return all;
    }
    // The bank and font files as the generator writes them (the previews only
    // where a test asks for them).
    void SetUp() override
    {
        TempDirTest::SetUp();
        for (const bank_output& b : banks()) write_file(b.file, bank_file_bytes(b));
        write_file("fontdef.fnt", build_font(font_fontdef()));
        write_file("fontn.fnt", build_font(font_fontn()));
        write_file("fontled.fnt", build_font(font_fontled()));
        render_kit_fresh();
    }
    bool write_everything(std::string* error) const
    {
        const compiled_catalogue unused{};
        const std::vector<sample_track> none;
        const data_context context{kit_piece_set(), unused, none, none, ""};
        return write_fonts(context, dir(), error) && write_2d_banks(context, dir(), error);
    }
    void TearDown() override
    {
        dos_file_reset();
        TempDirTest::TearDown();
    }
};

std::string base_name(const std::string& file) { return file.substr(0, file.find('.')); }

TEST_F(TwodData, EveryBankLoadsBackToItsPictures)
{
    for (const bank_output& b : banks()) {
        render_kit_fresh();
        uint8_t* bank = file_load_shape2d(b.file.c_str(), 0);
        ASSERT_NE(bank, nullptr) << b.file;
        for (const shape2d_picture& p : b.loaded) {
            uint8_t* shape = kit_locate(bank, p.id);
            ASSERT_NE(shape, nullptr) << b.file << " " << p.id;
            if (p.id == "!pal") {
                EXPECT_EQ(std::vector<uint8_t>(shape + 16, shape + 16 + 768), pal::palette_bytes());
                continue;
            }
            EXPECT_EQ(shape2d_get_width(shape), p.width) << b.file << " " << p.id;
            EXPECT_EQ(shape2d_get_height(shape), p.height) << b.file << " " << p.id;
            EXPECT_EQ(shape2d_get_pos_x(shape), p.pos_x) << b.file << " " << p.id;
            EXPECT_EQ(kit_entry_pixels(shape), p.pixels) << b.file << " " << p.id;
        }
    }
}

// The banks the game loads as run-length banks (resource type 3) blit their
// pictures exactly.
TEST_F(TwodData, RunLengthBanksBlitTheirPictures)
{
    for (const bank_output& b : banks()) {
        if (base_name(b.file) != "sdgame" && b.file.rfind("stda", 0) != 0) continue;
        render_kit_fresh();
        sprite* w = canary_window(320, 200, 0, 0xEE);
        uint8_t* bank = file_load_shape2d_res(base_name(b.file).c_str(), 0);
        ASSERT_NE(bank, nullptr) << b.file;
        for (const shape2d_picture& p : b.loaded) {
            window_fill(w, 0xEE);
            shape2d_rle_copy(kit_locate(bank, p.id), 0, 0);
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x)
                    ASSERT_EQ(window_pixel(w, x, y), p.pixels[static_cast<size_t>(y * p.width + x)]) << b.file << " " << p.id;
        }
    }
}

// What the race and the menus ask for, by bank name (found by the search
// order) and entry ids.
TEST_F(TwodData, TheRaceAndTheMenusFindEveryBankAndEntry)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> wanted = {
        {"sdmain", {"!pal", "smou", "mmou"}},
        {"sdtitl", {"prod", "titl"}},
        {"sdcred", {"arow", "arrw", "arw1", "arw2", "arw3", "arw4", "arw5", "arw6", "arw7", "arw8", "type"}},
        {"sdmsel", {"scrn"}},
        {"sdosel", {"scrn", "clip", "opp0", "opp1", "opp2", "opp3", "opp4", "opp5", "opp6"}},
        {"sdcsel", {"grap", "stop"}},
        {"sdgame", {"rply", "rpic", "rpac", "rpmc", "rptc", "bof0", "bof1", "bof2", "bof3", "bof4", "bof5", "bof6", "zoom", "pann",
                    "bon1", "bon2", "bon3", "bon4", "bon5", "bon6"}},
        {"sdgame2", {"ex01", "ex02", "ex03", "left", "righ"}},
    };
    for (const char* sky : {"desert", "tropical", "alpine", "city", "country"}) wanted.push_back({sky, {"scen", "sce2", "sce3", "sce4"}});
    for (int n = 1; n <= 6; ++n)
        for (const char* outcome : {"lose", "win"}) wanted.push_back({"opp" + std::to_string(n) + outcome, {"op01", "op02", "op03", "op04"}});
    for (const std::string& id : dashboard_car_ids()) {
        wanted.push_back({"stda" + id, {"whl1", "whl2", "whl3", "ins2", "gbox", "ins1", "ins3", "inm1", "inm3", "dash"}});
        wanted.push_back({"stdb" + id, {"gnob", "gnab", "dot ", "dota", "dot1", "dot2"}});
    }
    std::vector<std::string> editor = {"crs0", "crs1", "crs2", "crs3", "ucr0", "ucr1", "ucr2", "ucr3"};
    for (const char* t : editor_terrain_icons) editor.push_back(t);
    for (int code = 0; code < 186; ++code) {
        editor.push_back(editor_icon_name(kit_piece_set(), code));
        editor.push_back(editor_mask_name(kit_piece_set(), code));
    }
    wanted.push_back({"sdtedit", editor});
    for (const auto& [name, ids] : wanted) {
        render_kit_fresh();
        uint8_t* bank = file_load_shape2d(name.c_str(), 0);
        ASSERT_NE(bank, nullptr) << name;
        for (const std::string& id : ids) EXPECT_NE(kit_locate(bank, id), nullptr) << name << " " << id;
    }
    // The panorama pictures are 320, 192, 320 and 192 wide (a whole turn).
    render_kit_fresh();
    uint8_t* sky = file_load_shape2d("alpine", 0);
    ASSERT_NE(sky, nullptr);
    const char* ids[4] = {"scen", "sce2", "sce3", "sce4"};
    const uint16_t widths[4] = {320, 192, 320, 192};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(shape2d_get_width(kit_locate(sky, ids[i])), widths[i]);
}

// Contrast of two palette colours as the sRGB relative luminance ratio.
double contrast(uint8_t a, uint8_t b)
{
    const auto luminance = [](uint8_t index) {
        const std::array<uint8_t, 3> c = pal::rgb8(index);
        const double weight[3] = {0.2126, 0.7152, 0.0722};
        double sum = 0;
        for (int i = 0; i < 3; ++i) {
            const double v = c[static_cast<size_t>(i)] / 255.0;
            sum += weight[i] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
        return sum;
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The main menu's hint line reads well: its letters, and their shadow on the
// other side of each stroke, stand out from the band (3:1 at least), and the
// picture shows the line in those colours with nothing else on its rows.
TEST_F(TwodData, TheMainMenuHintLineStandsOutFromItsBand)
{
    const menu_hint_look hint = menu_hint_colours();
    EXPECT_GE(contrast(hint.text, hint.band), 3.0);
    EXPECT_GE(contrast(hint.shadow, hint.band), 3.0);
    const shape2d_picture* scrn = nullptr;
    for (const bank_output& b : banks())
        if (base_name(b.file) == "sdmsel") scrn = &b.loaded[0];
    ASSERT_NE(scrn, nullptr);
    int letters = 0, shadow = 0, other = 0;
    for (int y = MENU_HINT_Y; y <= MENU_HINT_Y + FONT_CELL_ROWS; ++y)
        for (int x = 0; x < scrn->width; ++x) {
            const uint8_t v = scrn->pixels[static_cast<size_t>(y * scrn->width + x)];
            letters += v == hint.text;
            shadow += v == hint.shadow;
            other += v != hint.text && v != hint.shadow && v != hint.band;
        }
    EXPECT_GT(letters, 200);
    EXPECT_GT(shadow, 100);
    EXPECT_EQ(other, 0);
}

TEST_F(TwodData, EveryKindOfBankFileIsWritten)
{
    bool seen[SHAPE2D_KIND_COUNT] = {};
    for (const bank_output& b : banks()) {
        ASSERT_LT(b.kind, SHAPE2D_KIND_COUNT);
        seen[b.kind] = true;
        EXPECT_EQ(shape2d_kind_of(b.file.c_str()), b.kind) << b.file;
    }
    for (int k = 0; k < SHAPE2D_KIND_COUNT; ++k) EXPECT_TRUE(seen[k]) << shapeexts[k];
}

TEST_F(TwodData, FontsPassTheLoadCheckWithEveryCode)
{
    const struct {
        const char* file;
        bool proportional;
    } fonts[] = {{"fontdef.fnt", true}, {"fontn.fnt", false}, {"fontled.fnt", false}};
    for (const auto& f : fonts) {
        uint8_t* font = font_load(f.file, 0);
        ASSERT_NE(font, nullptr) << f.file;
        EXPECT_EQ(font[FONT_PROPORTIONAL] != 0, f.proportional) << f.file;
        for (int c = 0; c < 256; ++c) {
            const bool line_break = c == 10 || c == 13;
            EXPECT_EQ(font_glyph_offset(font, static_cast<uint8_t>(c)) == 0, line_break) << f.file << " code " << c;
        }
    }
}

// No glyph is drawn taller than its font: the rows past the font's would be
// left out of the file without a word (a letter's tail lost).
TEST(TwodFonts, EveryGlyphFitsItsFontsRows)
{
    const struct {
        const char* name;
        font_spec font;
    } fonts[] = {{"fontdef", font_fontdef()}, {"fontn", font_fontn()}, {"fontled", font_fontled()}, {"lettering", font_lettering()}};
    for (const auto& f : fonts)
        for (size_t c = 0; c < f.font.glyphs.size(); ++c)
            EXPECT_LE(f.font.glyphs[c].rows.size(), static_cast<size_t>(f.font.rows)) << f.name << " code " << c;
}

TEST_F(TwodData, PreviewsBesideEveryBankAndFont)
{
    std::string error;
    ASSERT_TRUE(write_everything(&error)) << error;
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::string> files = {"fontdef.fnt", "fontn.fnt", "fontled.fnt"};
    for (const bank_output& b : banks()) files.push_back(b.file);
    for (std::string name : files) {
        for (char& c : name)
            if (c == '.') c = '_';
        const std::vector<uint8_t> png = read_file(name + ".png");
        ASSERT_GT(png.size(), 8u) << name;
        EXPECT_EQ(std::memcmp(png.data(), signature, 8), 0) << name;
    }
}

TEST(TwodGeometry, DashboardGeometryFitsItsPictures)
{
    int digital = 0;
    for (const std::string& id : dashboard_car_ids()) {
        SCOPED_TRACE(id);
        const dashboard_geometry g = dashboard_layout(id);
        for (const dashboard_dial& d : {g.speedometer, g.rev_counter}) {
            EXPECT_GE(d.centre_x - d.needle, 0);
            EXPECT_LE(d.centre_x + d.needle, 111);
            EXPECT_GE(d.centre_y - d.needle, 0);
            EXPECT_LE(d.centre_y + d.needle, 27);
        }
        // Needle ends in byte range inside the instrument window; one per
        // position the record holds (104 and 128 pairs).
        EXPECT_LE(g.speedometer_positions, 104);
        EXPECT_LE(g.rev_counter_positions, 128);
        for (const auto& [dial, positions] : {std::pair{g.speedometer, g.speedometer_positions}, std::pair{g.rev_counter, g.rev_counter_positions}}) {
            const auto ends = dashboard_needle_ends(dial, positions);
            ASSERT_EQ(ends.size(), static_cast<size_t>(positions));
            for (const auto& e : ends) {
                EXPECT_GE(e[0], 0);
                EXPECT_LT(e[0], 112);
                EXPECT_GE(e[1], 0);
                EXPECT_LT(e[1], 28);
            }
        }
        // The digits (8 x 12) side by side inside the window.
        if (g.digital_speedometer) {
            ++digital;
            for (int k = 0; k < 3; ++k) {
                EXPECT_GE(g.digits[k][0], 0);
                EXPECT_LE(g.digits[k][0] + 8, 112);
                EXPECT_GE(g.digits[k][1], 0);
                EXPECT_LE(g.digits[k][1] + 12, 28);
                if (k > 0) {
                    EXPECT_GE(g.digits[k][0], g.digits[k - 1][0] + 8);
                }
            }
        }
        for (const auto& k : g.knob) {
            EXPECT_GE(k[0] - 4, 0);
            EXPECT_LE(k[0] + 4, 47);
            EXPECT_GE(k[1] - 4, 0);
            EXPECT_LE(k[1] + 4, 39);
        }
        // One marker per |steering| / 8 up to 240, all in byte range and on
        // screen, mirrored about entry 0 on screen as well.
        ASSERT_EQ(g.marker.size(), 31u);
        for (const auto& m : g.marker) {
            EXPECT_GE(m[0], 2);
            EXPECT_LE(m[0], 255);
            EXPECT_LE(m[1], 197);
            EXPECT_GE(2 * g.marker[0][0] - m[0], 2);
        }
    }
    EXPECT_EQ(digital, 1);
}

} // namespace
