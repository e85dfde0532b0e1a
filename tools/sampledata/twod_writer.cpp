// SPDX-License-Identifier: GPL-2.0-or-later
// Writing the fonts and the 2D banks, and their PNG previews: every picture
// laid out in rows with its id above it, transparent pixels as a chequer.
#include "tools/sampledata/twod_writer.h"

#include <algorithm>

#include "tools/sampledata/twod_canvas.h"
#include "tools/sampledata/twod_fonts.h"
#include "tools/sampledata/twod_palette.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace fs = std::filesystem;

namespace {

// Rows wrap at this width, but a single wider picture still gets a row of its own.
constexpr int PREVIEW_WIDTH = 660;
constexpr int FONT_PREVIEW_SCALE = 3;
constexpr int PREVIEW_GAP = 6;
constexpr int LABEL_ROWS = 10;
// The background and label are shades 1 and 13 of the metal ramp.
constexpr uint8_t PREVIEW_BACK = pal::metal + 1;
constexpr uint8_t PREVIEW_LABEL = pal::metal + 13;

// This is the stb write callback: it appends each chunk to the vector given as context.
void png_sink(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// Every dot becomes an underscore, so "fontdef.fnt" gives "fontdef_fnt.png" and the preview never
// overwrites the data file.
std::string preview_name(const std::string& file)
{
    std::string name = file;
    std::replace(name.begin(), name.end(), '.', '_');
    return name + ".png";
}

// A sheet of every glyph of a font: 16 rows of 16 codes.
std::vector<shape2d_picture> font_sheet(const font_spec& font)
{
    // Cells are 12 wide and 11 tall, plus a 4-pixel margin. Code 65 sits in column 1, row 4, at
    // (16, 48), on a 10x10 backdrop starting one pixel up and left. The backdrop is grey if the
    // glyph is present and red if it is missing.
    canvas c(16 * 12 + 4, 16 * 11 + 4, pal::black);
    for (int code = 0; code < 256; ++code) {
        const font_glyph& g = font.glyphs[static_cast<size_t>(code)];
        const int x = 4 + (code % 16) * 12, y = 4 + (code / 16) * 11;
        c.fill(x - 1, y - 1, 10, 10, g.present ? pal::shade(pal::metal, 2) : pal::shade(pal::reds, 3));
        if (!g.present) continue;
        for (size_t r = 0; r < g.rows.size(); ++r)
            for (size_t k = 0; k < g.rows[r].size(); ++k)
                if (g.rows[r][k] == '#') c.set(x + static_cast<int>(k), y + static_cast<int>(r), pal::white);
    }
    return {c.picture("all")};
}

std::vector<shape2d_picture> preview_pictures(const bank_output& bank)
{
    // loaded comes first, then preview_extra, which is the order the sheet lays them out.
    std::vector<shape2d_picture> all = bank.loaded;
    all.insert(all.end(), bank.preview_extra.begin(), bank.preview_extra.end());
    return all;
}

} // namespace

std::vector<uint8_t> bank_file_bytes(const bank_output& bank)
{
    // Only PVS, XVS and PES banks are packed; the others are written as built. write_2d_banks
    // treats an empty result as a failure.
    const std::vector<uint8_t> image = build_shape2d_bank(bank.entries);
    const bool packed = bank.kind == SHAPE2D_PVS || bank.kind == SHAPE2D_XVS || bank.kind == SHAPE2D_PES;
    return packed ? pack_shape2d_bank(image) : image;
}

std::vector<bank_output> all_2d_banks(const piece_set& set)
{
    // This order is also the order in which write_2d_banks writes the files.
    std::vector<bank_output> banks = menu_banks();
    for (bank_output& b : race_banks()) banks.push_back(std::move(b));
    banks.push_back(editor_bank(set));
    return banks;
}

std::vector<uint8_t> preview_png(const std::vector<shape2d_picture>& pictures, int scale)
{
    static const font_spec label_font = font_lettering();
    int widest = 0;
    for (const shape2d_picture& p : pictures) widest = std::max(widest, static_cast<int>(p.width));
    // A scale of 0 or less picks 2 when the widest picture is at most 80 pixels and 1 otherwise.
    // Each cell is as wide as the wider of the scaled picture and its unscaled label, and as tall
    // as the picture plus 10 label rows.
    if (scale <= 0) scale = widest <= 80 ? 2 : 1;
    // Lay the pictures out in rows.
    struct place {
        int x, y;
    };
    std::vector<place> places;
    int x = PREVIEW_GAP, y = PREVIEW_GAP, row_height = 0, width = 0;
    for (const shape2d_picture& p : pictures) {
        const int w = std::max(static_cast<int>(p.width) * scale, canvas::text_width(label_font, p.id)), h = p.height * scale + LABEL_ROWS;
        if (x + w > PREVIEW_WIDTH && x > PREVIEW_GAP) {
            x = PREVIEW_GAP;
            y += row_height + PREVIEW_GAP;
            row_height = 0;
        }
        places.push_back({x, y});
        x += w + PREVIEW_GAP;
        width = std::max(width, x);
        row_height = std::max(row_height, h);
    }
    // With no pictures, the sheet is still 12 x 12.
    canvas sheet(std::max(width, 2 * PREVIEW_GAP), y + row_height + PREVIEW_GAP, PREVIEW_BACK);
    // Transparent pixels are marked here and later replaced by 4x4 blocks of grey 90 and 140.
    // Without this they would show rgb8(255), which is magenta.
    std::vector<uint8_t> chequer(sheet.pixels.size(), 0);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const shape2d_picture& p = pictures[i];
        sheet.text(label_font, p.id, places[i].x, places[i].y, PREVIEW_LABEL);
        for (int py = 0; py < p.height * scale; ++py)
            for (int px = 0; px < p.width * scale; ++px) {
                // Nearest-neighbour enlargement: each source pixel is repeated scale times in both
                // directions.
                const uint8_t v = p.pixels[static_cast<size_t>((py / scale) * p.width + px / scale)];
                const int sx = places[i].x + px, sy = places[i].y + LABEL_ROWS + py;
                sheet.set(sx, sy, v);
                if (v == pal::transparent && sheet.inside(sx, sy)) chequer[static_cast<size_t>(sy * sheet.width + sx)] = 1;
            }
    }
    std::array<std::array<uint8_t, 3>, 256> colours;
    for (int i = 0; i < 256; ++i) colours[static_cast<size_t>(i)] = pal::rgb8(static_cast<uint8_t>(i));
    std::vector<uint8_t> rgb(sheet.pixels.size() * 3);
    for (int sy = 0; sy < sheet.height; ++sy)
        for (int sx = 0; sx < sheet.width; ++sx) {
            const size_t at = static_cast<size_t>(sy * sheet.width + sx);
            const uint8_t grey = ((sx / 4 + sy / 4) & 1) ? 90 : 140;
            const std::array<uint8_t, 3>& c = colours[sheet.pixels[at]];
            for (int k = 0; k < 3; ++k) rgb[3 * at + static_cast<size_t>(k)] = chequer[at] != 0 ? grey : c[static_cast<size_t>(k)];
        }
    std::vector<uint8_t> png;
    // Fast, light compression: the previews are small and written often.
    stbi_write_png_compression_level = 1;
    // stb's compression level and filter are globals. Each writer here sets both before writing,
    // so the order of calls does not matter.
    stbi_write_force_png_filter = 0;
    stbi_write_png_to_func(png_sink, &png, sheet.width, sheet.height, 3, rgb.data(), sheet.width * 3);
    return png;
}

std::vector<uint8_t> rgba_png(int width, int height, const std::vector<uint8_t>& rgba)
{
    std::vector<uint8_t> png;
    stbi_write_png_compression_level = 6;
    stbi_write_force_png_filter = -1;
    // Four channels, with a stride of width * 4 bytes.
    stbi_write_png_to_func(png_sink, &png, width, height, 4, rgba.data(), width * 4);
    return png;
}

bool write_fonts(const data_context&, const fs::path& dir, std::string* error)
{
    // Each font is written, then its sheet preview at scale 3. The function returns false at the
    // first failed write.
    const std::pair<const char*, font_spec> fonts[] = {{"fontdef.fnt", font_fontdef()}, {"fontn.fnt", font_fontn()}, {"fontled.fnt", font_fontled()}};
    for (const auto& [name, spec] : fonts) {
        if (!write_file_safely(dir / name, build_font(spec), error)) return false;
        if (!write_file_safely(dir / preview_name(name), preview_png(font_sheet(spec), FONT_PREVIEW_SCALE), error)) return false;
    }
    return true;
}

bool write_2d_banks(const data_context& context, const fs::path& dir, std::string* error)
{
    for (const bank_output& bank : all_2d_banks(context.set)) {
        const std::vector<uint8_t> bytes = bank_file_bytes(bank);
        // This stops before anything is written for this bank; files for earlier banks stay on
        // disk.
        if (bytes.empty()) {
            *error = "cannot pack " + bank.file + " so that it unpacks in place";
            return false;
        }
        if (!write_file_safely(dir / bank.file, bytes, error)) return false;
        if (!write_file_safely(dir / preview_name(bank.file), preview_png(preview_pictures(bank)), error)) return false;
    }
    return true;
}
