// SPDX-License-Identifier: GPL-2.0-or-later
// The text fit check on the sample data (every text the menus draw stays in
// its box on all four sides, drawn with the game's font code where the
// screen draws it), and the faults it exists for, each made on purpose:
// letters on the highlight bar's edge, fixed-font columns that run into each
// other, dots that the results screen's outline swallows, an entry field
// wider than its box, texts past the top or the bottom of their box.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kit/generated_data.h"
#include "shell/track_editor_tables.h"
#include "tools/datakit/resource_builder.h"
#include "tools/sampledata/game_data.h"
#include "tools/sampledata/text_fit.h"
#include "tools/sampledata/twod_fonts.h"

namespace {

std::string text_fit_failures(const validation_result& r)
{
    std::string s;
    for (const std::string& f : r.failures) s += f + "\n";
    return s;
}

// Whether a failure names `what` and, when given, the edge it crosses.
bool text_fit_failure_names(const validation_result& r, const std::string& what, const char* edge = nullptr)
{
    for (const std::string& f : r.failures)
        if (f.find(what) != std::string::npos && (edge == nullptr || f.find(edge) != std::string::npos)) return true;
    return false;
}

// A small tedit.res: every element code named "Empty", the given texts, and
// the rest of what the check reads as "x".
std::vector<uint8_t> tedit_with(const std::vector<std::pair<std::string, std::string>>& texts)
{
    std::vector<uint8_t> tnam;
    for (int code = 0; code < EDITOR_ELEMENT_CODES; ++code) tnam.insert(tnam.end(), {'n', '0', '0'});
    std::vector<resource_entry_spec> entries = {{"tnam", tnam}, {"en00", text_entry("Empty")}};
    for (const auto& [id, text] : texts) entries.push_back({"e" + id, text_entry(text)});
    for (const char* id : {"bti", "bsc", "blo", "bsa", "bcl", "bex", "bmt", "bet", "bmm"})
        if (std::none_of(texts.begin(), texts.end(), [&](const auto& t) { return t.first == id; }))
            entries.push_back({std::string("e") + id, text_entry("x")});
    return build_resource_file(entries);
}

TEST(TextFit, EveryTextOfTheSampleDataFitsItsBox)
{
    const validation_result r = check_text_fit(sample_text_fit_sources(kit_data_context()));
    EXPECT_TRUE(r.ok()) << text_fit_failures(r);
    ASSERT_EQ(r.notes.size(), 1u);
}

TEST(TextFit, EachFaultOfTheFontsAndTextsIsFound)
{
    const struct {
        const char* what;
        void (*damage)(text_fit_sources&);
        const char* failure;
        const char* edge = nullptr;
    } cases[] = {
        {"the menu font without its blank row and column",
         [](text_fit_sources& s) { s.fontdef = build_font(font_lettering()); }, "the letters within their highlight bar"},
        {"the menu font without its blank row and column, in the file list",
         [](text_fit_sources& s) { s.fontdef = build_font(font_lettering()); }, "the file list (a highlighted name)"},
        {"the fixed font in 6-pixel cells",
         [](text_fit_sources& s) {
             font_spec f = font_fontn();
             f.advance = 6;
             s.fontn = build_font(f);
         },
         "the best-time table (the rival)"},
        {"the fixed font in 6-pixel cells, on the car menu's axis",
         [](text_fit_sources& s) {
             font_spec f = font_fontn();
             f.advance = 6;
             s.fontn = build_font(f);
         },
         "the car menu's graph (an axis label)"},
        {"a colon of single pixels",
         [](text_fit_sources& s) {
             font_spec f = font_fontdef();
             f.glyphs[':'] = font_glyph_of({"..", "..", "..", ".#", "..", "..", "..", ".#", ".."}, 2);
             s.fontdef = build_font(f);
         },
         "\":\" is drawn of single pixels only"},
        {"a name prompt narrower than the name",
         [](text_fit_sources& s) {
             std::vector<resource_entry_spec> entries = {{"einh", text_entry("Name: @]")}};
             for (const char* id : {"elt", "con", "dnf", "ppt", "olt", "owt", "avs", "mph", "imp", "top", "jum", "hna",
                                    "bct", "bev", "bhi", "brp", "bra", "bdr", "bmm", "mop", "mid", "rac"})
                 entries.push_back({std::string("e") + id, text_entry("x")});
             s.misc_res = build_resource_file(entries);
         },
         "the new best time's name (an entry field of 16 characters)"},
        // The edges above and below a text.
        {"the menu font a row taller, its descenders on the new row: the editor's tile line runs off the screen",
         [](text_fit_sources& s) {
             font_spec f = font_fontdef();
             f.rows = static_cast<int16_t>(f.rows + 1);
             f.line_spacing = f.rows;
             for (int c : {'p', 'y'}) f.glyphs[static_cast<size_t>(c)].rows.push_back("..#..");
             s.fontdef = build_font(f);
         },
         "the track editor's tile line: \"Empty\"", "past its bottom"},
        {"a label of two lines on the editor's 14-pixel button: the first line on its top bevel",
         [](text_fit_sources& s) { s.tedit_res = tedit_with({{"bsc", "Scen]ery"}}); },
         "the track editor's button \"bsc\": \"Scen\"", "past its top"},
        {"a label of two lines on the editor's 14-pixel button: the second line on its bottom bevel",
         [](text_fit_sources& s) { s.tedit_res = tedit_with({{"bsc", "Scen]ery"}}); },
         "the track editor's button \"bsc\": \"ery\"", "past its bottom"},
        {"the file list's layout without the line below its rows: the scroll-down line below the box",
         [](text_fit_sources& s) {
             s.main_res = build_resource_file({{"eloa", text_entry("@]Enter: load  Esc: back  Up: directory]}@]@]@]@]@]@]@]@]@]")},
                                               {"elsd", text_entry("- scroll down -")}});
         },
         "the file list (the scroll-down line)", "past its bottom"},
        {"a list row's marker on the file list's last line: the row below the box",
         [](text_fit_sources& s) {
             s.main_res = build_resource_file({{"eloa", text_entry("@]Enter: load  Esc: back  Up: directory]}@]@]@]@]@]@]@]@]@}")}});
         },
         "the file list (a row)", "past its bottom"},
        {"a tedit.res without the names' ids: said, nothing read past the file",
         [](text_fit_sources& s) { s.tedit_res = build_resource_file({{"ebti", text_entry("Track editor")}}); },
         "the names' ids (\"tnam\" of tedit.res) are missing or short"},
    };
    for (const auto& c : cases) {
        text_fit_sources s = sample_text_fit_sources(kit_data_context());
        c.damage(s);
        const validation_result r = check_text_fit(s);
        EXPECT_TRUE(text_fit_failure_names(r, c.failure, c.edge)) << c.what << ":\n" << text_fit_failures(r);
    }
}

} // namespace
