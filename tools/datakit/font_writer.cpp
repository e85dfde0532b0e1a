// SPDX-License-Identifier: GPL-2.0-or-later
// Data kit: the bitmap font writer.
#include "tools/datakit/font_writer.h"

#include <algorithm>

namespace {

// Builds a bitmap font file. A 534-byte header holds the colours, margin, row count, advance, line
// spacing and proportional flag, followed by 256 little-endian glyph offsets. After the header
// comes each present glyph's pixel rows, packed eight pixels to a byte. Glyph widths come from
// font_glyph_width, so a glyph made by font_glyph_of with no explicit width takes its widest row.
void put_u16(std::vector<uint8_t>& out, size_t at, uint16_t v)
{
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

} // namespace

font_glyph font_glyph_of(const std::vector<std::string>& rows, int width)
{
    font_glyph g;
    g.present = true;
    g.rows = rows;
    g.width = width;
    return g;
}

int font_glyph_width(const font_glyph& g)
{
    // A glyph with rows "#" and "###" and width -1 measures 3.
    if (g.width >= 0) return g.width;
    size_t w = 0;
    for (const std::string& r : g.rows) w = std::max(w, r.size());
    return static_cast<int>(w);
}

std::vector<uint8_t> build_font(const font_spec& spec)
{
    std::vector<uint8_t> out(FONT_WRITER_HEADER_BYTES, 0);
    put_u16(out, 0, spec.foreground);
    put_u16(out, 2, spec.background);
    put_u16(out, 4, spec.left_margin);
    out[12] = spec.bytes_per_row;
    put_u16(out, 14, static_cast<uint16_t>(spec.rows));
    put_u16(out, 16, spec.advance);
    put_u16(out, 18, static_cast<uint16_t>(spec.line_spacing));
    out[20] = spec.proportional ? 1 : 0;
    for (int c = 0; c < FONT_WRITER_GLYPHS; ++c) {
        const font_glyph& g = spec.glyphs[static_cast<size_t>(c)];
        if (!g.present) continue;
        // The offset is the file position where this glyph's data starts; glyphs that are not
        // present keep offset 0.
        put_u16(out, 22 + 2 * static_cast<size_t>(c), static_cast<uint16_t>(out.size()));
        const int width = font_glyph_width(g);
        int bytes_per_row = spec.bytes_per_row;
        if (spec.proportional) {
            out.push_back(static_cast<uint8_t>(width));
            // A proportional glyph gets a width byte and rounds up to whole bytes: width 5 gives 1
            // byte per row and width 9 gives 2.
            bytes_per_row = (width + 7) / 8;
        }
        for (int r = 0; r < spec.rows; ++r) {
            const std::string row = r < static_cast<int>(g.rows.size()) ? g.rows[static_cast<size_t>(r)] : std::string();
            for (int b = 0; b < bytes_per_row; ++b) {
                uint8_t bits = 0;
                for (int k = 0; k < 8; ++k) {
                    const size_t x = static_cast<size_t>(8 * b + k);
                    // Column 8b+k maps to bit 0x80 >> k, so the leftmost pixel is the high bit;
                    // short or missing rows are padded with clear pixels.
                    if (x < row.size() && row[x] == '#') bits |= static_cast<uint8_t>(0x80 >> k);
                }
                out.push_back(bits);
            }
        }
    }
    return out;
}
