// SPDX-License-Identifier: GPL-2.0-or-later
// The one-line text editor of the menus (a fixed-length, space-padded buffer
// edited in place on the screen with a blinking XOR cursor, insert and
// overwrite, a time-out and a choice of ending keys) and the copy of a
// finished off-screen picture to the screen, plain or as a dissolve.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/drawing_target.h"

// read_line flags.
constexpr uint16_t READ_LINE_EMPTY = 1;        // start with an empty text
constexpr uint16_t READ_LINE_CURSOR_HOME = 2;  // cursor at 0, else at the end of the text
constexpr uint16_t READ_LINE_KEEP_TEXT = 4;    // the first typed character does not clear the text
constexpr uint16_t READ_LINE_DOWN_STAYS = 8;   // Down does not end the entry
constexpr uint16_t READ_LINE_TAB_STAYS = 0x10; // Tab does not end the entry
constexpr int32_t READ_LINE_BLINK_SLOW_TICKS = 4;
constexpr int16_t BLIT_TO_VIDEO_PLAIN = -2;

extern char* text_edit_buffer;
extern int16_t text_edit_length;
extern int16_t text_edit_cursor;
extern int16_t text_edit_max_pixels;
extern int16_t text_edit_x;
extern int16_t text_edit_y;
extern int16_t text_edit_cursor_visible;
extern int16_t text_edit_cursor_width;

// Edits buffer (capacity bytes) in place: length characters, then a
// terminating zero. Returns the key that ended the entry, 0 on time-out.
// Mend: the DOS program wrote buffer[length] whatever the buffer's size; a
// length that does not leave room for the zero is cut to capacity - 1 here.
uint16_t read_line(uint16_t flags, char* buffer, size_t capacity, uint16_t first_key, int16_t length,
                   int16_t max_pixels, int16_t x, int16_t y, void (*idle_routine)(), int32_t timeout_ticks);
// read_line from position 0 with a pixel limit of length * 9 + 9, the mouse
// cursor off; the buffer comes back without trailing spaces.
uint16_t call_read_line(char* buffer, size_t capacity, int16_t length, int16_t x, int16_t y, int32_t timeout_ticks);
void text_edit_redraw();
void text_edit_toggle_cursor();

// Copies the window to the screen: mode -2 at once (result 0), any other mode
// as the four-phase dissolve, which any input cuts short (result: that code).
uint16_t sprite_blit_to_video(const sprite* window, int16_t mode);

void text_entry_reset();
