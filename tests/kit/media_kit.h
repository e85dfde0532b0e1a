// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit of the true-colour art (header only): PNG files written with
// stb_image_write (whole pictures, or chunk by chunk for damaged ones), a
// palette of distinct colours, a working directory of the test's own for the
// art's folders, and the capture of the program's log lines.
#pragma once

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "kit/log_capture.h"

// A PNG file image of width x height RGBA pixels (4 bytes each).
inline std::vector<uint8_t> media_kit_png(int width, int height, const std::vector<uint8_t>& rgba)
{
    int length = 0;
    unsigned char* png = stbi_write_png_to_mem(rgba.data(), width * 4, width, height, 4, &length);
    std::vector<uint8_t> out(png, png + length);
    STBIW_FREE(png);
    return out;
}

// The same with every pixel given by a function of (x, y) returning RGBA.
template <typename F>
std::vector<uint8_t> media_kit_png_of(int width, int height, F pixel)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::array<uint8_t, 4> p = pixel(x, y);
            std::memcpy(&rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4], p.data(), 4);
        }
    return media_kit_png(width, height, rgba);
}

inline uint32_t media_kit_crc32(const uint8_t* p, size_t n)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void media_kit_put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// One chunk: length, type, data, CRC.
inline void media_kit_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    media_kit_put32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    media_kit_put32(out, media_kit_crc32(out.data() + start, out.size() - start));
}

// The same PNG with the first deflate block of its image data given the
// reserved block type 3 (its chunk's CRC written again, so only the deflate
// data is damaged): a decoder gives no picture for it.
inline std::vector<uint8_t> media_kit_png_reserved_block(std::vector<uint8_t> png)
{
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t length = (uint32_t{png[at]} << 24) | (uint32_t{png[at + 1]} << 16) |
                                (uint32_t{png[at + 2]} << 8) | png[at + 3];
        if (length > png.size() - at - 12) break;
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0 && length >= 3) {
            // After the zlib header's two bytes: the final-block bit, then
            // the block type's two bits.
            png[at + 10] = static_cast<uint8_t>(png[at + 10] | 0x06);
            const uint32_t crc = media_kit_crc32(&png[at + 4], size_t{length} + 4);
            for (int i = 0; i < 4; ++i) png[at + 8 + length + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
            return png;
        }
        at += size_t{length} + 12;
    }
    return {};
}

// A PNG of an 8-bit RGBA picture of the given size whose image data is the
// zlib stream given (its rows in the seven passes of the interlaced order
// when `interlaced`).
inline std::vector<uint8_t> media_kit_png_zlib(uint32_t width, uint32_t height, const std::vector<uint8_t>& zlib,
                                               bool interlaced = false)
{
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    media_kit_put32(ihdr, width);
    media_kit_put32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, static_cast<uint8_t>(interlaced)}); // 8 bits, RGBA, deflate, filters
    media_kit_chunk(out, "IHDR", ihdr);
    media_kit_chunk(out, "IDAT", zlib);
    media_kit_chunk(out, "IEND", {});
    return out;
}

// The same whose image data is the zlib stream of `raw` (filtered rows as
// the format has them, or anything).
inline std::vector<uint8_t> media_kit_png_raw(uint32_t width, uint32_t height, const std::vector<uint8_t>& raw)
{
    int length = 0;
    unsigned char* z = stbi_zlib_compress(const_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size()), &length, 8);
    std::vector<uint8_t> zlib(z, z + length);
    STBIW_FREE(z);
    return media_kit_png_zlib(width, height, zlib);
}

// A 6-bit VGA palette of 256 distinct colours: entry i is (i & 63,
// 16 x (i >> 6) + 3, 63 - (i & 63)).
inline std::vector<uint8_t> media_kit_vga_palette()
{
    std::vector<uint8_t> p(768);
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = static_cast<uint8_t>(i & 63);
        p[3 * i + 1] = static_cast<uint8_t>(16 * (i >> 6) + 3);
        p[3 * i + 2] = static_cast<uint8_t>(63 - (i & 63));
    }
    return p;
}

// Colour i of that palette as 8-bit RGBA, as the game converts it.
inline std::array<uint8_t, 4> media_kit_rgba(int index)
{
    const std::vector<uint8_t> p = media_kit_vga_palette();
    auto up = [](uint8_t v) { return static_cast<uint8_t>(v * 255 / 63); };
    return {up(p[3 * index]), up(p[3 * index + 1]), up(p[3 * index + 2]), 255};
}

// The capture of the program's log lines (kit/log_capture.h).
using media_kit_log_capture = kit_log_capture;

// A fresh temporary directory as the working directory while it lives.
class media_kit_work_dir {
public:
    media_kit_work_dir()
    {
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() / ("moltavex_art_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    ~media_kit_work_dir()
    {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    media_kit_work_dir(const media_kit_work_dir&) = delete;
    media_kit_work_dir& operator=(const media_kit_work_dir&) = delete;

    // Writes a file (relative to the directory; folders are made).
    void write(const std::string& relative, const std::vector<uint8_t>& bytes) const
    {
        const std::filesystem::path p = dir_ / relative;
        std::filesystem::create_directories(p.parent_path());
        FILE* f = std::fopen(p.c_str(), "wb");
        if (f == nullptr) return;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    void remove(const std::string& relative) const { std::filesystem::remove(dir_ / relative); }
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path old_;
    std::filesystem::path dir_;
};
