// SPDX-License-Identifier: GPL-2.0-or-later
// qvd_bmp_to_png: turns a frame-dump bitmap (".QVD.bmp", 320 x 200, 8 bits
// with a palette, rows from the bottom up) into a PNG for a person to look at,
// optionally scaled up by a whole factor.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/framedump/qvd_output.h"

namespace {

// Assembles a little-endian 32-bit value from four bytes. The top byte is cast to 32 bits before
// its shift so that bit 31 is set on an unsigned value rather than shifted into an int.
uint32_t read_u32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

int fail(const char* what, const char* path)
{
    std::fprintf(stderr, "qvd_bmp_to_png: %s: %s\n", what, path);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: qvd_bmp_to_png FILE.QVD.bmp OUT.png [SCALE 1..4]\n");
        return 1;
    }
    const int scale = argc == 4 ? std::atoi(argv[3]) : 1;
    if (scale < 1 || scale > 4) return fail("scale must be 1 to 4", argv[3]);
    std::FILE* f = std::fopen(argv[1], "rb");
    if (f == nullptr) return fail("cannot open", argv[1]);
    // The buffer is one byte larger than a valid bitmap. A longer file then reads
    // QUORVANE_BITMAP_BYTES + 1 bytes and fails the exact-size test below.
    std::vector<uint8_t> bmp(QUORVANE_BITMAP_BYTES + 1);
    const size_t n = std::fread(bmp.data(), 1, bmp.size(), f);
    std::fclose(f);
    if (n != QUORVANE_BITMAP_BYTES || bmp[0] != 'B' || bmp[1] != 'M' ||
        read_u32(&bmp[10]) != QUORVANE_BITMAP_PIXEL_OFFSET || read_u32(&bmp[18]) != 320 || read_u32(&bmp[22]) != 200)
        return fail("not a 320 x 200 frame-dump bitmap", argv[1]);
    const int w = 320 * scale, h = 200 * scale;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        // The bitmap stores its rows from the bottom up, so output row y reads source row 199 - y
        // / scale. For example, with scale 2, output rows 0 and 1 both come from source row 199.
        const uint8_t* row = &bmp[QUORVANE_BITMAP_PIXEL_OFFSET + static_cast<size_t>(199 - y / scale) * 320];
        for (int x = 0; x < w; ++x) {
            // The palette starts at byte 54 with four bytes per index, ordered blue, green, red,
            // reserved. That is why the components are reversed into RGB below.
            const uint8_t* colour = &bmp[54 + 4 * row[x / scale]];
            uint8_t* out = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            out[0] = colour[2];
            out[1] = colour[1];
            out[2] = colour[0];
        }
    }
    if (stbi_write_png(argv[2], w, h, 3, rgb.data(), w * 3) == 0) return fail("cannot write", argv[2]);
    return 0;
}
