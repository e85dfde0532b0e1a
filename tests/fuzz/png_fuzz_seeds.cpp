// SPDX-License-Identifier: GPL-2.0-or-later
// Seeds of the PNG fuzz target: small pictures of every kind the encoder
// writes (grey, grey and alpha, colour, colour and alpha), each with rows
// that take different filters, written into the folder given.
#include <cstdio>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: png_fuzz_seeds FOLDER\n", stderr);
        return 2;
    }
    const struct {
        const char* name;
        int width, height, channels;
    } seeds[] = {
        {"grey", 8, 8, 1}, {"grey-alpha", 5, 9, 2}, {"colour", 13, 7, 3}, {"colour-alpha", 16, 16, 4}, {"wide", 64, 40, 4},
    };
    for (const auto& s : seeds) {
        std::vector<unsigned char> pixels(static_cast<size_t>(s.width * s.height * s.channels));
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                for (int c = 0; c < s.channels; ++c)
                    pixels[static_cast<size_t>((y * s.width + x) * s.channels + c)] =
                        static_cast<unsigned char>(y % 3 == 0 ? 37 * x + 11 * c : 255 - 5 * x * y + 60 * c);
        const std::string path = std::string(argv[1]) + "/" + s.name + ".png";
        if (stbi_write_png(path.c_str(), s.width, s.height, s.channels, pixels.data(), s.width * s.channels) == 0) {
            std::fprintf(stderr, "png_fuzz_seeds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
