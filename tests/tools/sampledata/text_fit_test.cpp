// SPDX-License-Identifier: GPL-2.0-or-later
// The text fit check on the sample data (every text the menus draw stays in
// its box, drawn with the game's font code where the screen draws it), and
// the faults it exists for, each made on purpose: letters on the highlight
// bar's edge, fixed-font columns that run into each other, dots that the
// results screen's outline swallows, an entry field wider than its box.
#include <gtest/gtest.h>

#include <string>

#include "kit/generated_data.h"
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

bool text_fit_failure_names(const validation_result& r, const std::string& what)
{
    for (const std::string& f : r.failures)
        if (f.find(what) != std::string::npos) return true;
    return false;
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
    };
    for (const auto& c : cases) {
        text_fit_sources s = sample_text_fit_sources(kit_data_context());
        c.damage(s);
        const validation_result r = check_text_fit(s);
        EXPECT_TRUE(text_fit_failure_names(r, c.failure)) << c.what << ":\n" << text_fit_failures(r);
    }
}

} // namespace
