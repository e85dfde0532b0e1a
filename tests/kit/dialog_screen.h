// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit (header only): whether the screen shows the box of a dialog text,
// as the dialogs draw it.
#pragma once

#include <cstdint>

#include "platform/video.h"
#include "render/text_format.h"
#include "shell/dialog.h"

// 1 when the screen shows the frame of a dialog box of the text, with its top
// row at y (-1 centred), as the dialogs draw it: the box cleared to colour 0
// and its outline, 4 pixels in, in the frame colour.
inline bool dialog_box_on_screen(const char* text, int16_t y, uint16_t frame_colour)
{
    if (text == nullptr) return false;
    dialog_layout l{};
    l.line_height = static_cast<uint16_t>(font_glyph_height + 2);
    dialog_measure(&l, text);
    const int x = ((320 - l.width) / 2) & ~7;
    const int top = y == DIALOG_CENTRED ? (200 - l.height) / 2 : y;
    const uint8_t* screen = video_vga_page();
    for (int i = x + 4; i <= x + l.width - 4; ++i)
        if (screen[(top - 4) * 320 + i] != frame_colour || screen[(top - 8) * 320 + i] != 0) return false;
    return true;
}
