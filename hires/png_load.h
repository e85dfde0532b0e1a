// SPDX-License-Identifier: GPL-2.0-or-later
// The one checked way into a PNG picture for the true-colour art: the file's
// size and the picture's dimensions (from its header) are checked against the
// caller's limits before anything is decoded, the decoder's memory is
// bounded, and the decoded dimensions are checked again. A file that is there
// but damaged, oversized or of the wrong size is refused with a line in the
// log and counts as missing.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t PNG_MAX_FILE_BYTES = 64u << 20;
constexpr int32_t PNG_MAX_SIDE = 4096;
// The signature, the IHDR chunk's length and type, its width and height.
constexpr size_t PNG_HEADER_BYTES = 24;

// A decoded picture: width x height pixels of 4 bytes (red, green, blue,
// alpha), rows one after another.
struct png_picture {
    uint8_t* rgba;
    int32_t width, height;
};

// Whether a picture of this size is wanted (context: the caller's own).
using png_size_test = bool (*)(int32_t width, int32_t height, const void* context);

// PNG_WRONG_SIZE: a readable header of a picture whose size the caller's
// test refuses (the picture is not decoded); PNG_REFUSED: anything else that
// keeps the file from being a picture.
enum png_result { PNG_LOADED, PNG_MISSING, PNG_REFUSED, PNG_WRONG_SIZE };

// The width and height of a PNG header: false when the bytes do not start
// with the signature and an IHDR chunk of 13 bytes.
bool png_header_size(const uint8_t* bytes, size_t size, int32_t* width, int32_t* height);
// The decoder's memory limit for a file of this many bytes holding a picture
// of this size.
uint64_t png_decode_budget(uint32_t file_bytes, int32_t width, int32_t height);

// A PNG file image in memory: PNG_LOADED with the picture, or PNG_REFUSED
// or PNG_WRONG_SIZE with the reason (the picture stays empty).
png_result png_decode_checked(const uint8_t* data, size_t size, png_size_test accept, const void* context,
                              png_picture* out, const char** reason);
// The same for a file: PNG_MISSING (silently) when there is no such file; a
// refusal is logged with the path.
png_result png_load_checked(const char* path, png_size_test accept, const void* context, png_picture* out);
void png_picture_free(png_picture* picture);
// The decoder's failure reason of the calling thread back to none, as a new
// thread starts with it.
void png_load_reset();
