// SPDX-License-Identifier: GPL-2.0-or-later
// Text widths and centring in the active font, font colours, shadowed text,
// decimal numbers, race times and file-name parts.
#include "render/text_format.h"

#include <cstring>

#include "render/bitmap_font.h"
#include "runtime/legacy_int.h"
#include "simulation/game_state.h"

// Rows of the active font, set by font_set_fontdef2; 0 while no font is set.
int16_t font_glyph_height;
// Left, right, top and bottom of the last shadowed text, including the shadow's extra pixel.
int16_t intro_text_bounds[4];

namespace {

constexpr int DECIMAL_CHARS = 8; // "-32768" and its terminator fit
constexpr uint16_t SECONDS_PER_MINUTE = 60;
constexpr uint16_t HUNDREDTHS_PER_SECOND = 100;

// An offset of 0 means the font has no glyph for the character, which then has width 0;
// proportional fonts store a width byte at the glyph's offset, other fonts share one advance.
int16_t glyph_width(uint8_t c)
{
    const uint8_t* font = active_font_definition;
    const uint16_t offset = font_glyph_offset(font, c);
    if (offset == 0) return 0;
    if (font_byte_at(font, FONT_PROPORTIONAL) != 0) return font_byte_at(font, offset);
    return static_cast<int16_t>(font_word(font, FONT_ADVANCE));
}

// Appends text at used (capacity bounds the buffer with its terminator).
void append(char* buffer, size_t capacity, size_t& used, const char* text)
{
    // used must be below capacity; copying stops one short of capacity so the terminator always
    // fits.
    for (const char* p = text; *p != '\0' && used + 1 < capacity; ++p) buffer[used++] = *p;
    buffer[used] = '\0';
}

// Unsigned 16-bit remainder through the quotient helper.
uint16_t u16_rem(uint16_t a, uint16_t b) { return as_u16(a - legacy_u16_div_or_zero(a, b) * b); }

} // namespace

void font_set_fontdef2(uint8_t* font)
{
    set_fontdefseg(font);
    font_glyph_height = font != nullptr ? static_cast<int16_t>(font_word(font, FONT_ROWS)) : 0;
}

int16_t font_text_width(const char* text)
{
    if (active_font_definition == nullptr) return 0;
    int32_t width = 0;
    // Glyph widths are summed in 32 bits and truncated to 16 bits at the end.
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p != 0; ++p) width += glyph_width(*p);
    return as_i16(width);
}

int16_t font_prefix_width(const char* text, int16_t n)
{
    if (active_font_definition == nullptr) return 0;
    int32_t width = 0;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p != 0 && n > 0; ++p) {
        // Characters without a glyph do not count toward n: for n 2 over "a?b" with no glyph for
        // "?", the widths of "a" and "b" are summed.
        if (font_glyph_offset(active_font_definition, *p) == 0) continue;
        width += glyph_width(*p);
        --n;
    }
    return as_i16(width);
}

int16_t font_centered_text_x(const char* text)
{
    // Half the leftover width; this goes negative when the text is wider than the screen.
    return legacy_s16_div_or_zero(as_i16(TEXT_SCREEN_WIDTH - font_text_width(text)), 2);
}

uint16_t legacy_near_string_length(const char* text)
{
    uint32_t n = 0;
    while (text[n] != '\0') ++n;
    // The length wraps modulo 65536.
    return as_u16(static_cast<int32_t>(n & 0xFFFFu));
}

void font_set_colors(uint8_t text_colour, uint8_t background_colour)
{
    if (active_font_definition == nullptr) return;
    font_set_word(active_font_definition, FONT_FOREGROUND, text_colour);
    font_set_word(active_font_definition, FONT_BACKGROUND, background_colour);
}

const int16_t* intro_draw_text(const char* text, int16_t x, int16_t y, uint8_t colour, uint8_t shadow_colour)
{
    intro_text_bounds[0] = x;
    intro_text_bounds[1] = as_i16(x + font_text_width(text) + 1);
    intro_text_bounds[2] = y;
    intro_text_bounds[3] = as_i16(y + font_glyph_height + 1);
    // The shadow is drawn first, offset by one pixel, then the text over it; both use background
    // 0, and the foreground is left set to colour.
    font_set_colors(shadow_colour, 0);
    font_draw_text(text, as_i16(x + 1), as_i16(y + 1));
    font_set_colors(colour, 0);
    font_draw_text(text, x, y);
    return intro_text_bounds;
}

void format_integer(char* buffer, size_t capacity, int16_t value, int zero_fill, int16_t width)
{
    if (buffer == nullptr || capacity == 0) return;
    char digits[DECIMAL_CHARS];
    int n = 0;
    // The magnitude in 32 bits, so -32768 gives 32768.
    uint32_t magnitude = value < 0 ? static_cast<uint32_t>(-static_cast<int32_t>(value)) : static_cast<uint32_t>(value);
    char reversed[DECIMAL_CHARS];
    int r = 0;
    // Digits come out least significant first, and the do-while still yields "0" for zero.
    do {
        const uint32_t rest = legacy_u32_div_or_zero(magnitude, 10);
        reversed[r++] = static_cast<char>('0' + (magnitude - rest * 10));
        magnitude = rest;
    } while (magnitude != 0);
    if (value < 0) digits[n++] = '-';
    while (r > 0) digits[n++] = reversed[--r];
    digits[n] = '\0';

    size_t used = 0;
    buffer[0] = '\0';
    if (width <= 0) {
        append(buffer, capacity, used, digits);
        return;
    }
    // With too many characters only the last width are kept, the sign included: -123 at width 2
    // gives "23".
    if (n > width) {
        append(buffer, capacity, used, digits + (n - width));
        return;
    }
    // Mend: the DOS program wrote width characters whatever the buffer; here
    // the result is cut at the buffer's capacity.
    for (int pad = n; pad < width && used + 1 < capacity; ++pad) buffer[used++] = zero_fill != 0 ? '0' : ' ';
    buffer[used] = '\0';
    append(buffer, capacity, used, digits);
}

void format_frame_as_string(char* buffer, size_t capacity, uint16_t ticks, int with_hundredths)
{
    if (buffer == nullptr || capacity == 0) return;
    // At 20 ticks per second, 1234 ticks give minutes 1, 34 ticks in the minute, seconds 1, 14
    // ticks left and hundredths 14*5 = 70, so the text is " 1:01.70".
    const uint16_t per_second = framespersec;
    const uint16_t per_minute = as_u16(per_second * SECONDS_PER_MINUTE);
    const uint16_t minutes = legacy_u16_div_or_zero(ticks, per_minute);
    const uint16_t in_minute = u16_rem(ticks, per_minute);
    const uint16_t seconds = legacy_u16_div_or_zero(in_minute, per_second);
    const uint16_t in_second = u16_rem(in_minute, per_second);
    char part[DECIMAL_CHARS];
    size_t used = 0;
    buffer[0] = '\0';
    format_integer(part, sizeof part, as_i16(minutes), 0, 2);
    append(buffer, capacity, used, part);
    append(buffer, capacity, used, ":");
    format_integer(part, sizeof part, as_i16(seconds), 1, 2);
    append(buffer, capacity, used, part);
    if (with_hundredths == 0) return;
    // Each tick is worth 100/per_second hundredths in integer division, e.g. 3 at 30 ticks per
    // second.
    const uint16_t hundredths = as_u16(in_second * legacy_u16_div_or_zero(HUNDREDTHS_PER_SECOND, per_second));
    append(buffer, capacity, used, ".");
    format_integer(part, sizeof part, as_i16(hundredths), 1, 2);
    append(buffer, capacity, used, part);
}

uint16_t parse_filepath_separators(char* destination, size_t capacity, const char* path)
{
    if (destination == nullptr || capacity == 0) return 0;
    const char* name = path;
    // The name starts after the last backslash or colon, e.g. "C:\\GAME\\CAR.RES" gives "CAR.RES".
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '\\' || *p == ':') name = p + 1;
    // Mend: the DOS program copied up to the first "." without looking for the
    // end of the text or of the buffer; the copy stops at both.
    size_t n = 0;
    // The copy ends at the first dot, so the extension is dropped, and the returned count excludes
    // the terminator.
    while (name[n] != '\0' && name[n] != '.' && n + 1 < capacity) {
        destination[n] = name[n];
        ++n;
    }
    destination[n] = '\0';
    return static_cast<uint16_t>(n);
}

void text_format_reset()
{
    // Back to the state with no font and no text drawn.
    font_glyph_height = 0;
    std::memset(intro_text_bounds, 0, sizeof intro_text_bounds);
}
