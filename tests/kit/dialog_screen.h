// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit (header only): whether the screen (or the picture last presented)
// shows the box of a dialog text, as the dialogs draw it, and where a box
// lies.
#pragma once

#include <cstdint>

#include "platform/video.h"
#include "render/race_assets.h"
#include "render/text_format.h"
#include "shell/dialog.h"

// 1 when the screen shows the frame of a dialog box of the text, with its top
// row at y (-1 centred), as the dialogs draw it: the box cleared to colour 0
// and its outline, 4 pixels in, in the frame colour.
inline bool dialog_box_in(const uint8_t* screen, const char* text, int16_t y, uint16_t frame_colour)
{
    if (text == nullptr) return false;
    dialog_layout l{};
    l.line_height = static_cast<uint16_t>(font_glyph_height + 2);
    dialog_measure(&l, text);
    const int x = ((320 - l.width) / 2) & ~7;
    const int top = y == DIALOG_CENTRED ? (200 - l.height) / 2 : y;
    for (int i = x + 4; i <= x + l.width - 4; ++i)
        if (screen[(top - 4) * 320 + i] != frame_colour || screen[(top - 8) * 320 + i] != 0) return false;
    return true;
}

inline bool dialog_box_on_screen(const char* text, int16_t y, uint16_t frame_colour)
{
    return dialog_box_in(video_vga_page(), text, y, frame_colour);
}

// 1 when the picture last presented shows the box of the text with its
// words: the frame as above and, on its first line, pixels in the dialogs'
// text colour (a box drawn without its text has none).
inline bool dialog_text_presented(const char* text, int16_t y, uint16_t frame_colour)
{
    const uint8_t* shown = sdl3_video.previous_pixels;
    if (!dialog_box_in(shown, text, y, frame_colour)) return false;
    dialog_layout l{};
    l.line_height = static_cast<uint16_t>(font_glyph_height + 2);
    dialog_measure(&l, text);
    const int x = ((320 - l.width) / 2) & ~7;
    const int top = y == DIALOG_CENTRED ? (200 - l.height) / 2 : y;
    int ink = 0;
    for (int r = top + 1; r < top + 1 + font_glyph_height; ++r)
        for (int i = x + 8; i < x + l.width - 8; ++i) ink += shown[r * 320 + i] == dialog_fnt_colour;
    return ink > 0;
}

// The screen area a dialog box of the text covers with its top row at y (-1
// centred), cut to the screen; right and bottom exclusive.
struct dialog_box_area {
    int left, right, top, bottom;
    bool holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};
inline dialog_box_area dialog_box_area_of(const char* text, int16_t y)
{
    dialog_layout l{};
    l.line_height = static_cast<uint16_t>(font_glyph_height + 2);
    dialog_measure(&l, text);
    const int x = ((320 - l.width) / 2) & ~7;
    const int top = y == DIALOG_CENTRED ? (200 - l.height) / 2 : y;
    const auto cut = [](int v, int most) { return v < 0 ? 0 : v > most ? most : v; };
    return {cut(x, 320), cut(x + l.width, 320), cut(top - 8, 200), cut(top + l.height + 8, 200)};
}

// The pixels of `area` outside `except` that differ between two 320 x 200
// pictures.
inline int dialog_area_changes(const uint8_t* now, const uint8_t* before, const dialog_box_area& area,
                               const dialog_box_area& except)
{
    int changed = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            changed += !except.holds(x, y) && now[y * 320 + x] != before[y * 320 + x];
    return changed;
}
