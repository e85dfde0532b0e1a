// SPDX-License-Identifier: GPL-2.0-or-later
// The port's own dialog wordings drawn with the sample data's menu font: every
// box fits the screen, and the track editor's damaged-data message breaks a
// long fault between words into lines that fit.
#include <gtest/gtest.h>

#include <string>

#include "kit/menu_screen_kit.h"
#include "render/text_format.h"
#include "shell/dialog.h"
#include "shell/track_editor.h"

namespace {

class DialogTextsTest : public MenuScreenTest {
protected:
    static dialog_layout measured(const char* text)
    {
        dialog_layout l{};
        l.line_height = static_cast<uint16_t>(font_glyph_height + 2);
        dialog_measure(&l, text);
        return l;
    }
};

TEST_F(DialogTextsTest, EveryOwnWordingFitsTheScreen)
{
    // Not the "main" file's texts: the port's own.
    mainresptr = nullptr;
    ASSERT_GT(dialog_own_text_count(), 10u);
    for (size_t i = 0; i < dialog_own_text_count(); ++i) {
        const char* id = dialog_own_text_id(i);
        const char* text = dialog_text(id);
        ASSERT_NE(text, nullptr) << id;
        EXPECT_LE(measured(text).width, 320) << id << ": " << text;
    }
    EXPECT_EQ(dialog_own_text_id(dialog_own_text_count()), nullptr);
}

TEST_F(DialogTextsTest, AnEditorFaultIsBrokenIntoLinesThatFit)
{
    const struct {
        const char* fault;
        int lines; // of the fault
    } cases[] = {
        {"no tables", 1},
        {"a palette cell holds an element code without an icon", 2},
        {"an icon named by \"snam\" or \"mnam\" is not in \"sdtedit\"", 2},
        {"one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen", 3},
    };
    const std::string head = dialog_text("tdm");
    for (const auto& c : cases) {
        char text[256];
        track_editor_damaged_text(c.fault, text, sizeof text);
        const std::string s = text;
        ASSERT_EQ(s.compare(0, head.size(), head), 0) << c.fault;
        EXPECT_LE(measured(text).width, 320) << c.fault << ": " << text;
        // The words in order, a line break in place of a space where a line ends.
        std::string words = s.substr(head.size());
        ASSERT_FALSE(words.empty());
        EXPECT_EQ(words.back(), DIALOG_LINE_BREAK) << text;
        words.pop_back();
        int breaks = 0;
        for (char& ch : words)
            if (ch == DIALOG_LINE_BREAK) ch = ' ', ++breaks;
        EXPECT_EQ(words, c.fault);
        EXPECT_EQ(breaks + 1, c.lines) << text;
    }
}

} // namespace
