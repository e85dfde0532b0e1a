// SPDX-License-Identifier: GPL-2.0-or-later
// The licence notice's two forms: nine lines for "--licenses", five short
// lines for the title picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/licence_notice.h"

namespace {

// Checks both forms of the licence notice: the command-line text, whose lines are counted by
// newlines and searched for each required name, and the title lines, each of which must be
// non-empty, at most 31 characters long, and an empty string for an index out of range.
TEST(LicenceNotice, CommandLineNoticeIsNineLinesNamingLicenceSourceAndNotices)
{
    const std::string text = synth_licence_notice();
    int lines = 0;
    // Each '\n' ends one line, so nine newlines plus the trailing-newline check below mean exactly
    // nine complete lines.
    for (char c : text) {
        lines += c == '\n';
    }
    EXPECT_EQ(lines, 9);
    EXPECT_EQ(text.back(), '\n');
    for (const char* part : {"velto-opl2", "LGPL-2.1-or-later", "share/doc/moltavex/COPYING.LESSER",
                             "COPYING.LESSER in the source tree", "synth/", "NOTICES"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
}

TEST(LicenceNotice, TitleLinesFitTheirThirtyOneCharacters)
{
    // Valid indices run from 0 to count - 1; the two checks after the loop probe one step past
    // each end.
    for (int16_t i = 0; i < synth_title_notice_line_count; ++i) {
        const size_t length = std::strlen(synth_title_notice_line(i));
        EXPECT_GT(length, 0u) << i;
        EXPECT_LE(length, 31u) << i;
    }
    EXPECT_STREQ(synth_title_notice_line(synth_title_notice_line_count), "");
    EXPECT_STREQ(synth_title_notice_line(-1), "");
}

} // namespace
