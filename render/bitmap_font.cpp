// SPDX-License-Identifier: GPL-2.0-or-later
// Bitmap fonts: the load check, the active font and the text drawer. Font
// bytes are read through the font's 64 KiB page, target rows through the
// target's checked row accessor.
#include "render/bitmap_font.h"

#include "platform/dos_memory.h"
#include "render/drawing_target.h"
#include "render/render_hooks.h"
#include "runtime/file_load.h"
#include "runtime/legacy_int.h"
#include "runtime/mmgr.h"

// Set together with fontdefseg by set_fontdefseg and cleared together with it by
// bitmap_font_reset, so the pointer and the segment name the same font.
uint8_t* active_font_definition;
uint16_t fontdefseg;

namespace {

constexpr uint8_t CARRIAGE_RETURN = 13;
constexpr uint8_t LINE_FEED = 10;
constexpr int PIXELS_PER_BYTE = 8;

// The font's offset plus the field position is cut to 16 bits by as_u16, so a read past the end of
// the 64 KiB page wraps to its start instead of leaving it.
uint8_t font_byte(page_ref f, uint32_t at) { return f.page[as_u16(static_cast<int32_t>(f.offset + at))]; }
// Little-endian word; each byte's address is wrapped on its own, so a word at page offset 0xFFFF
// takes its high byte from offset 0x0000.
uint16_t font_u16(page_ref f, uint32_t at)
{
    return static_cast<uint16_t>(font_byte(f, at) | (font_byte(f, at + 1) << 8));
}
void font_put_u16(page_ref f, uint32_t at, uint16_t v)
{
    f.page[as_u16(static_cast<int32_t>(f.offset + at))] = static_cast<uint8_t>(v);
    f.page[as_u16(static_cast<int32_t>(f.offset + at + 1))] = static_cast<uint8_t>(v >> 8);
}

// The chunk is released before the null return or the file-read error, so a rejected font does not
// stay allocated on either path.
uint8_t* refuse(uint8_t* font, const char* path, int fatal)
{
    mmgr_release(font);
    if (fatal != 0) file_fatal_read(path);
    return nullptr;
}

// The bytes of the font file the chunk was read from: the file's size when it
// can be measured and fits the chunk, else the chunk's.
uint32_t loaded_bytes(const uint8_t* font, const char* path)
{
    // Example: a 4096-byte chunk holding a 3000-byte file checks against 3000, so glyph offsets
    // that land in the chunk's spare bytes are refused; an unmeasurable file (negative size) falls
    // back to 4096.
    const uint32_t chunk = mmgr_get_chunk_size_bytes(font);
    const int32_t file = file_size_of(path);
    return file >= 0 && static_cast<uint32_t>(file) <= chunk ? static_cast<uint32_t>(file) : chunk;
}

} // namespace

// These go through render_page_ref, so unlike font_check, which indexes the raw pointer, their
// reads and writes wrap inside the font's page.
uint16_t font_word(const uint8_t* font, uint16_t field) { return font_u16(render_page_ref(font), field); }
uint8_t font_byte_at(const uint8_t* font, uint16_t at) { return font_byte(render_page_ref(font), at); }
void font_set_word(uint8_t* font, uint16_t field, uint16_t value) { font_put_u16(render_page_ref(font), field, value); }
// The entry for character c sits at 22 + 2c; for 'A' (65) that is byte 152.
uint16_t font_glyph_offset(const uint8_t* font, uint8_t c)
{
    return font_u16(render_page_ref(font), FONT_GLYPH_TABLE + 2u * c);
}

const char* font_check(const uint8_t* font, uint32_t bytes)
{
    // Refusing anything shorter than the header first keeps every fixed-offset header and
    // glyph-table read below inside the buffer.
    if (font == nullptr || bytes < FONT_HEADER_BYTES) return "font header";
    const int16_t rows = static_cast<int16_t>(font[FONT_ROWS] | (font[FONT_ROWS + 1] << 8));
    const uint8_t bytes_per_row = font[FONT_BYTES_PER_ROW];
    const bool proportional = font[FONT_PROPORTIONAL] != 0;
    // Rows are read as signed, so a row word of 0x8000 or more is a negative count and is refused
    // here.
    if (rows < 0 || rows > FONT_MAX_ROWS) return "glyph rows";
    if (bytes_per_row > FONT_MAX_BYTES_PER_ROW) return "bytes per glyph row";
    for (int c = 0; c < FONT_GLYPHS; ++c) {
        const uint32_t offset = static_cast<uint32_t>(font[FONT_GLYPH_TABLE + 2 * c] | (font[FONT_GLYPH_TABLE + 2 * c + 1] << 8));
        if (offset == 0) continue;
        if (offset < FONT_HEADER_BYTES) return "glyph inside the header";
        // Fixed-width example: 16 rows of 2 bytes gives 32 bytes, so a glyph at offset 1000 needs
        // at least 1032 loaded bytes.
        uint32_t glyph_bytes = static_cast<uint32_t>(rows) * bytes_per_row;
        if (proportional) {
            // The width byte itself is checked to lie inside the font before it is read.
            if (offset + 1 > bytes) return "glyph past the font";
            const uint8_t width = font[offset];
            if (width > FONT_MAX_PROPORTIONAL_WIDTH) return "glyph width";
            // Proportional example: width 12 gives (12 + 7) >> 3 = 2 bytes per row, so 16 rows
            // take 1 + 32 = 33 bytes.
            glyph_bytes = 1 + static_cast<uint32_t>(rows) * static_cast<uint32_t>((width + 7) >> 3);
        }
        // No overflow is possible here: the offset is at most 65535 and a glyph at most 1 + 64 * 8
        // bytes.
        if (offset + glyph_bytes > bytes) return "glyph past the font";
    }
    return nullptr;
}

uint8_t* font_load(const char* path, int fatal)
{
    uint8_t* font = file_load_binary(path, fatal);
    if (font == nullptr) return nullptr;
    if (font_check(font, loaded_bytes(font, path)) != nullptr) return refuse(font, path, fatal);
    return font;
}

uint8_t* font_load_resource(const char* path)
{
    // Unlike font_load, a resource font that fails the check always ends with the file-read error.
    uint8_t* font = file_load_resource(RESOURCE_TYPE_RAW, path);
    if (font == nullptr) return nullptr;
    if (font_check(font, loaded_bytes(font, path)) != nullptr) return refuse(font, path, 1);
    return font;
}

void set_fontdefseg(uint8_t* font)
{
    active_font_definition = font;
    fontdefseg = dos_memory_pointer_segment(font);
}

uint16_t font_draw_text_impl(const char* text, int16_t x, int16_t y, int opaque)
{
    if (active_font_definition == nullptr) return 0;
    const page_ref f = render_page_ref(active_font_definition);
    // The cursor lives in the font itself, so after drawing the font holds the position where the
    // text ended.
    font_put_u16(f, FONT_CURSOR_X, static_cast<uint16_t>(x));
    font_put_u16(f, FONT_CURSOR_Y, static_cast<uint16_t>(y));
    const sprite& s = drawing_sprite;
    uint8_t* page = sprite_page(s);
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p != 0; ++p) {
        const uint8_t c = *p;
        uint32_t glyph = font_u16(f, FONT_GLYPH_TABLE + 2u * c);
        // A character with no glyph draws nothing and does not advance; only CR and LF also move
        // the cursor.
        if (glyph == 0) {
            if (c == CARRIAGE_RETURN || c == LINE_FEED) {
                font_put_u16(f, FONT_CURSOR_X, font_u16(f, FONT_LEFT_MARGIN));
                // Example: cursor y 40 with line spacing 10 moves to 50, and x returns to the left
                // margin.
                font_put_u16(f, FONT_CURSOR_Y, as_u16(font_u16(f, FONT_CURSOR_Y) + font_u16(f, FONT_LINE_SPACING)));
            }
            continue;
        }
        // For proportional fonts the glyph's first byte is its width; advance and bytes per row
        // are rewritten in the header for each glyph, e.g. width 5 gives advance 5 and one byte
        // per row, and the glyph pointer then steps past that width byte.
        if (font_byte(f, FONT_PROPORTIONAL) != 0) {
            const uint8_t width = font_byte(f, glyph);
            font_put_u16(f, FONT_ADVANCE, width);
            f.page[as_u16(static_cast<int32_t>(f.offset + FONT_BYTES_PER_ROW))] = static_cast<uint8_t>((width + 7) >> 3);
            ++glyph;
        }
        const int16_t cx = static_cast<int16_t>(font_u16(f, FONT_CURSOR_X));
        const int16_t cy = static_cast<int16_t>(font_u16(f, FONT_CURSOR_Y));
        const int16_t rows = static_cast<int16_t>(font_u16(f, FONT_ROWS));
        const uint8_t bytes_per_row = font_byte(f, FONT_BYTES_PER_ROW);
        const uint8_t foreground = font_byte(f, FONT_FOREGROUND);
        const uint8_t background = font_byte(f, FONT_BACKGROUND);
        for (int32_t r = 0; r < rows; ++r) {
            // sprite_row gives the row's start offset in the target, or a negative value when y is
            // outside its row table; such rows are skipped whole.
            const int32_t row = sprite_row(s, as_i16(cy + r));
            if (row < 0) continue;
            for (uint32_t b = 0; b < bytes_per_row; ++b) {
                const uint8_t bits = font_byte(f, glyph + static_cast<uint32_t>(r) * bytes_per_row + b);
                for (int k = 0; k < PIXELS_PER_BYTE; ++k) {
                    // Bits are taken from the most significant end, so bit 7 is the leftmost
                    // pixel; all eight bits of each byte are visited whatever the proportional
                    // width.
                    const bool set = ((bits << k) & 0x80) != 0;
                    if (!set && opaque == 0) continue;
                    // The target offset wraps in 16 bits and columns are not clipped, so a glyph
                    // running past the right edge continues on the next row.
                    const uint16_t at = as_u16(row + cx + static_cast<int32_t>(PIXELS_PER_BYTE * b) + k);
                    const uint8_t colour = set ? foreground : background;
                    // The high-resolution hook sees each pixel with its colour before the byte is
                    // stored in the page.
                    render_hooks.hires_write(page, at, colour);
                    page[at] = colour;
                }
            }
        }
        // The step comes from the header, which for proportional fonts was just set to this
        // glyph's width.
        font_put_u16(f, FONT_CURSOR_X, as_u16(cx + font_u16(f, FONT_ADVANCE)));
    }
    return 0;
}

uint16_t font_draw_text(const char* text, int16_t x, int16_t y) { return font_draw_text_impl(text, x, y, 0); }
uint16_t font_draw_text_opaque(const char* text, int16_t x, int16_t y) { return font_draw_text_impl(text, x, y, 1); }

void bitmap_font_reset()
{
    active_font_definition = nullptr;
    fontdefseg = 0;
}
