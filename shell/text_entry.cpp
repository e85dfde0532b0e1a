// SPDX-License-Identifier: GPL-2.0-or-later
// The one-line text editor and the copy of a picture to the screen (see the
// header).
#include "shell/text_entry.h"

#include <cstring>

#include "platform/input.h"
#include "platform/timer_interrupt.h"
#include "render/bitmap_font.h"
#include "render/raster_2d.h"
#include "render/raster_effects.h"
#include "render/shape_blit.h"
#include "render/text_format.h"
#include "render/window_pool.h"
#include "runtime/game_timing.h"
#include "shell/menu_input.h"

// Points into read_line's caller's buffer while an entry is being edited; it is not owned here.
char* text_edit_buffer;
// The field width in characters; read_line keeps a zero at buffer[length].
int16_t text_edit_length;
// Index into the buffer, from 0 to length.
int16_t text_edit_cursor;
// Pixel width of the field; 0 means no limit and no background fill.
int16_t text_edit_max_pixels;
int16_t text_edit_x;
int16_t text_edit_y;
// 1 while the XOR bar is on the screen. Drawing it twice erases it, so this flag is what keeps
// hide and show in step.
int16_t text_edit_cursor_visible;
// Bar height in pixels: 1 in overwrite mode, 8 in insert mode.
int16_t text_edit_cursor_width = 1;

namespace {

// Counts up to the first zero, which can lie before text_edit_length.
int16_t text_length() { return static_cast<int16_t>(std::strlen(text_edit_buffer)); }

// x is the width of the text before the cursor, and the bar sits at the bottom of the glyph line.
// Its width is that of the character under the cursor, or of a space when the cursor is on the
// zero. Calling this twice restores the pixels.
void cursor_xor()
{
    if (text_edit_buffer == nullptr || active_font_definition == nullptr) return;
    const int16_t x = static_cast<int16_t>(text_edit_x + font_prefix_width(text_edit_buffer, text_edit_cursor));
    const int16_t y = static_cast<int16_t>(text_edit_y + font_glyph_height - text_edit_cursor_width);
    char under[2] = {text_edit_buffer[text_edit_cursor], 0};
    int16_t width = font_text_width(under);
    if (width == 0) width = font_text_width(" ");
    const uint8_t colour = static_cast<uint8_t>(font_word(active_font_definition, FONT_FOREGROUND) & 0xFFu);
    sprite_xor_rect_clipped(x, y, width, text_edit_cursor_width, colour);
}

void cursor_hide()
{
    if (text_edit_cursor_visible == 0) return;
    cursor_xor();
    text_edit_cursor_visible = 0;
}

void cursor_show()
{
    if (text_edit_cursor_visible != 0) return;
    cursor_xor();
    text_edit_cursor_visible = 1;
}

// Moves the text from `from` on one place left over the whole length; the
// last place becomes a space.
void shift_left(int16_t from)
{
    // Example: with length 5 and "ab cd", from 1 gives n = 3 and "a cd ".
    const int16_t n = static_cast<int16_t>(text_edit_length - from - 1);
    if (n > 0) std::memmove(text_edit_buffer + from, text_edit_buffer + from + 1, static_cast<size_t>(n));
    text_edit_buffer[text_edit_length - 1] = ' ';
}

void nothing() {}

} // namespace

// With a pixel limit, characters are cut from the end until the text fits. The cursor is then
// clamped to the text, and the gap up to the limit is filled with the background so that longer
// old text is erased.
void text_edit_redraw()
{
    if (text_edit_max_pixels != 0) {
        int16_t n = text_length();
        while (n > 0 && font_text_width(text_edit_buffer) > text_edit_max_pixels) text_edit_buffer[--n] = '\0';
    }
    if (text_edit_cursor > text_length()) text_edit_cursor = text_length();
    font_draw_text_opaque(text_edit_buffer, text_edit_x, text_edit_y);
    if (text_edit_max_pixels != 0) {
        const int16_t width = font_text_width(text_edit_buffer);
        const uint8_t background = static_cast<uint8_t>(font_word(active_font_definition, FONT_BACKGROUND) & 0xFFu);
        if (text_edit_max_pixels > width)
            sprite_fill_rect_clipped(static_cast<int16_t>(text_edit_x + width), text_edit_y,
                                     static_cast<int16_t>(text_edit_max_pixels - width), font_glyph_height, background);
    }
}

void text_edit_toggle_cursor()
{
    // XORs without touching the flag, so two calls put the screen back as it was.
    if (text_edit_cursor_visible != 0) cursor_xor();
}

uint16_t read_line(uint16_t flags, char* buffer, size_t capacity, uint16_t first_key, int16_t length,
                   int16_t max_pixels, int16_t x, int16_t y, void (*idle_routine)(), int32_t timeout_ticks)
{
    // Returns KEY_ESC, as if cancelled, without drawing anything.
    if (buffer == nullptr || capacity == 0 || active_font_definition == nullptr) return KEY_ESC;
    if (length < 0) length = 0;
    // Example: capacity 8 with length 10 gives length 7.
    if (static_cast<size_t>(length) >= capacity) length = static_cast<int16_t>(capacity - 1);
    if (idle_routine == nullptr) idle_routine = nothing;

    sprite_select_screen();
    text_edit_x = x;
    text_edit_y = y;
    text_edit_max_pixels = max_pixels;
    text_edit_buffer = buffer;
    text_edit_length = length;
    buffer[length] = '\0';
    if ((flags & READ_LINE_EMPTY) != 0) buffer[0] = '\0';
    const int16_t used = text_length();
    text_edit_cursor = (flags & READ_LINE_CURSOR_HOME) != 0 ? 0 : used;
    // The padding also overwrites the text's own zero, so the buffer becomes exactly length
    // characters followed by the zero at buffer[length].
    for (int16_t i = used; i < length; ++i) buffer[i] = ' ';
    text_edit_redraw();
    // Every entry starts in overwrite mode.
    text_edit_cursor_width = 1;
    text_edit_cursor_visible = 0;
    cursor_show();
    timer_set_deadline(timeout_ticks);
    // The cursor blinks every four slow ticks.
    slow_timer_set_deadline(READ_LINE_BLINK_SLOW_TICKS);

    bool first = true;
    // first_key is handled as the first key typed, ahead of the keyboard.
    bool first_key_pending = first_key != 0;
    for (;;) {
        uint16_t key = 0;
        if (first_key_pending) {
            key = first_key;
            first_key_pending = false;
        } else {
            for (;;) {
                idle_routine();
                key = kb_call_readchar_callback();
                if (key != 0) break;
                // Mend: a read of the slow counter sleeps 1 ms when nothing
                // moved, so polling it woke the program about 1,000 times a
                // second; the wait ends at input or at the next tick, as the
                // menus' does.
                if (slow_timer_poll_deadline(READ_LINE_BLINK_SLOW_TICKS) != 0) {
                    cursor_xor();
                    // The blink flips the flag directly, because cursor_xor alone does not update
                    // it.
                    text_edit_cursor_visible = static_cast<int16_t>(text_edit_cursor_visible ^ 1);
                    // The time-out is checked only at blink time, and a timeout_ticks of 0 never
                    // ends the entry.
                    if (timeout_ticks != 0 && timer_deadline_passed() != 0) {
                        cursor_hide();
                        return 0;
                    }
                }
            }
        }
        // Every key restarts the time-out.
        timer_set_deadline(timeout_ticks);
        const bool was_first = first;
        first = false;

        // Enter, Esc and Up always end the entry; Down and Tab end it unless their flags are set.
        const bool ends = key == KEY_ENTER || key == KEY_ESC || key == KEY_UP ||
                          (key == KEY_DOWN && (flags & READ_LINE_DOWN_STAYS) == 0) ||
                          (key == KEY_TAB && (flags & READ_LINE_TAB_STAYS) == 0);
        if (ends) {
            cursor_hide();
            // Mend: the entry ended on the key's press, and its auto-repeats
            // went on to whatever came next (a held Enter saved, then opened
            // the save dialog again); the ending key acts once.
            kb_consume_last_key();
            return key;
        }
        cursor_hide();
        switch (key) {
        case KEY_RIGHT:
            // The cursor can move past the text into the padding, up to length.
            if (text_edit_cursor < length) ++text_edit_cursor;
            break;
        case KEY_LEFT:
            if (text_edit_cursor > 0) --text_edit_cursor;
            break;
        case KEY_HOME:
            text_edit_cursor = 0;
            break;
        case KEY_END:
            text_edit_cursor = text_length();
            break;
        case KEY_INSERT:
            // Insert switches between the 1-pixel overwrite bar and the 8-pixel insert bar.
            text_edit_cursor_width = text_edit_cursor_width == 1 ? 8 : 1;
            break;
        case KEY_DELETE:
            // Nothing is deleted at the zero or at the end of the field.
            if (text_edit_cursor < length && buffer[text_edit_cursor] != '\0') {
                shift_left(text_edit_cursor);
                text_edit_redraw();
            }
            break;
        case KEY_BACKSPACE:
            if (text_edit_cursor > 0) {
                --text_edit_cursor;
                shift_left(text_edit_cursor);
                text_edit_redraw();
            }
            break;
        default:
            // Only codes 32 to 122 are typed, and nothing is typed when the cursor is at length.
            if (key >= 32 && key <= 122 && text_edit_cursor < length) {
                // The first key of the entry decides this: typing first replaces the whole field,
                // while moving the cursor first keeps the text.
                if (was_first && (flags & READ_LINE_KEEP_TEXT) == 0) {
                    std::memset(buffer, ' ', static_cast<size_t>(length));
                    buffer[length] = '\0';
                    text_edit_cursor = 0;
                }
                // At the zero, the zero moves one place right so that the new character extends
                // the text.
                if (buffer[text_edit_cursor] == '\0') buffer[text_edit_cursor + 1] = '\0';
                if (text_edit_cursor_width == 8) {
                    // In insert mode, the characters from the cursor shift right and the last one
                    // is lost; for example, "abcd" with length 4 and the cursor at 1, typing x,
                    // gives "axbc".
                    const int16_t n = static_cast<int16_t>(length - 1 - text_edit_cursor);
                    if (n > 0) std::memmove(buffer + text_edit_cursor + 1, buffer + text_edit_cursor, static_cast<size_t>(n));
                }
                buffer[text_edit_cursor] = static_cast<char>(key);
                ++text_edit_cursor;
                text_edit_redraw();
            }
            break;
        }
        cursor_show();
    }
}

uint16_t call_read_line(char* buffer, size_t capacity, int16_t length, int16_t x, int16_t y, int32_t timeout_ticks)
{
    mouse_draw_opaque_check();
    const uint16_t key = read_line(READ_LINE_CURSOR_HOME, buffer, capacity, 0, length,
                                   static_cast<int16_t>(length * 9 + 9), x, y, nothing, timeout_ticks);
    mouse_draw_transparent_check();
    if (buffer != nullptr && capacity != 0) {
        size_t n = std::strlen(buffer);
        while (n > 0 && buffer[n - 1] == ' ') buffer[--n] = '\0';
    }
    return key;
}

uint16_t sprite_blit_to_video(const sprite* window, int16_t mode)
{
    const uint8_t* image = sprite_window_image(window);
    sprite_select_screen();
    if (mode == BLIT_TO_VIDEO_PLAIN) {
        sprite_putimage(image);
        return 0;
    }
    mouse_draw_opaque_check();
    uint16_t code = 0;
    // Each phase first polls for input; on any input the whole picture is put at once and that
    // code is returned. After four quiet phases, code holds the last poll's 0.
    for (uint16_t phase = 0; phase < 4; ++phase) {
        code = input_do_checking(static_cast<uint16_t>(timer_poll_delta()));
        if (code != 0) {
            sprite_putimage(image);
            break;
        }
        sprite_draw_dissolve_phase(image, phase);
    }
    mouse_draw_transparent_check();
    return code;
}

void text_entry_reset()
{
    text_edit_buffer = nullptr;
    text_edit_length = 0;
    text_edit_cursor = 0;
    text_edit_max_pixels = 0;
    text_edit_x = 0;
    text_edit_y = 0;
    text_edit_cursor_visible = 0;
    text_edit_cursor_width = 1;
}
