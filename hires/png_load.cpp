// SPDX-License-Identifier: GPL-2.0-or-later
// PNG pictures through stb_image (compiled here, PNG only), behind the header
// check, a memory budget for the decoder and the check of what it decoded.
#include "hires/png_load.h"

#include <cstdlib>
#include <cstring>

#include "hires/asset_lookup.h"

namespace {

// The decoder's memory: every block carries its size in front, and the
// blocks of one decode may not add up to more than the budget. Blocks are
// handed out zeroed, and a block that grows moves to a new zeroed one: a
// damaged deflate stream (a copy from a distance code the format forbids)
// makes the decoder keep bytes it never wrote, which would otherwise be
// whatever the memory held before, a picture that changes from one load to
// the next.
constexpr size_t BLOCK_HEADER = 16;
uint64_t budget_limit;
uint64_t budget_used;

bool within_budget(size_t more) { return more <= budget_limit && budget_used <= budget_limit - more; }

// A zeroed block of `bytes` with its size in front (null when there is no
// memory), not yet counted.
uint8_t* zeroed_block(size_t bytes)
{
    uint8_t* block = static_cast<uint8_t*>(std::calloc(1, bytes + BLOCK_HEADER));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    return block + BLOCK_HEADER;
}

size_t block_size(const void* pointer)
{
    size_t bytes = 0;
    std::memcpy(&bytes, static_cast<const uint8_t*>(pointer) - BLOCK_HEADER, sizeof bytes);
    return bytes;
}

void* budget_malloc(size_t bytes)
{
    if (!within_budget(bytes)) return nullptr;
    uint8_t* block = zeroed_block(bytes);
    if (block != nullptr) budget_used += bytes;
    return block;
}

void budget_free(void* pointer)
{
    if (pointer == nullptr) return;
    const size_t bytes = block_size(pointer);
    budget_used = budget_used > bytes ? budget_used - bytes : 0;
    std::free(static_cast<uint8_t*>(pointer) - BLOCK_HEADER);
}

void* budget_realloc(void* pointer, size_t bytes)
{
    if (pointer == nullptr) return budget_malloc(bytes);
    const size_t old_bytes = block_size(pointer);
    if (bytes > old_bytes && !within_budget(bytes - old_bytes)) return nullptr;
    uint8_t* moved = zeroed_block(bytes);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, pointer, bytes < old_bytes ? bytes : old_bytes);
    std::free(static_cast<uint8_t*>(pointer) - BLOCK_HEADER);
    budget_used = budget_used - old_bytes + bytes;
    return moved;
}

} // namespace

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS PNG_MAX_SIDE
#define STBI_MALLOC budget_malloc
#define STBI_REALLOC budget_realloc
#define STBI_FREE budget_free
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

constexpr uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t IHDR_LENGTH_AND_TYPE[8] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};

int32_t big_endian_31(const uint8_t* p)
{
    const uint32_t v = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    return v > 0x7FFFFFFFu ? -1 : static_cast<int32_t>(v);
}

// True when some image-data chunk is empty. The chunks are walked as far as
// the image holds them; the decoder judges the rest.
bool has_empty_image_data(const uint8_t* data, size_t size)
{
    static const uint8_t IDAT[4] = {'I', 'D', 'A', 'T'};
    size_t at = sizeof SIGNATURE;
    while (size - at >= 8) {
        const uint32_t length = (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) |
                                (uint32_t{data[at + 2]} << 8) | data[at + 3];
        if (length == 0 && std::memcmp(data + at + 4, IDAT, sizeof IDAT) == 0) return true;
        if (length > size - at - 8) break;
        at += 8 + size_t{length};
        if (size - at < 4) break;
        at += 4; // CRC
    }
    return false;
}

} // namespace

bool png_header_size(const uint8_t* bytes, size_t size, int32_t* width, int32_t* height)
{
    if (size < PNG_HEADER_BYTES || std::memcmp(bytes, SIGNATURE, sizeof SIGNATURE) != 0 ||
        std::memcmp(bytes + 8, IHDR_LENGTH_AND_TYPE, sizeof IHDR_LENGTH_AND_TYPE) != 0)
        return false;
    *width = big_endian_31(bytes + 16);
    *height = big_endian_31(bytes + 20);
    return true;
}

uint64_t png_decode_budget(uint32_t file_bytes, int32_t width, int32_t height)
{
    // The compressed data gathered (at most twice the file while it grows),
    // the filtered rows of up to 8 bytes a pixel, the picture in its own
    // format and in 4 bytes a pixel, and room for the decoder's tables.
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    return 2 * uint64_t{file_bytes} + 20 * pixels + 8 * static_cast<uint64_t>(height) + (uint64_t{1} << 20);
}

png_result png_decode_checked(const uint8_t* data, size_t size, png_size_test accept, const void* context,
                              png_picture* out, const char** reason)
{
    *out = png_picture{};
    int32_t width = 0, height = 0;
    if (size > PNG_MAX_FILE_BYTES) {
        *reason = "file too large";
        return PNG_REFUSED;
    }
    if (!png_header_size(data, size, &width, &height)) {
        *reason = "not a PNG picture";
        return PNG_REFUSED;
    }
    if (width < 1 || height < 1) {
        *reason = "picture too large or empty";
        return PNG_REFUSED;
    }
    if (accept != nullptr && !accept(width, height, context)) {
        *reason = "picture of the wrong size";
        return PNG_WRONG_SIZE;
    }
    if (width > PNG_MAX_SIDE || height > PNG_MAX_SIDE) {
        *reason = "picture too large or empty";
        return PNG_REFUSED;
    }
    // Mend: stb_image copies an empty image-data chunk from a null pointer
    // (undefined behaviour). Encoders do not write such chunks; a file with
    // one is refused as damaged before the decoder sees it.
    if (has_empty_image_data(data, size)) {
        *reason = "damaged PNG data";
        return PNG_REFUSED;
    }
    int w = 0, h = 0, channels = 0;
    const int length = static_cast<int>(size);
    if (stbi_info_from_memory(data, length, &w, &h, &channels) == 0 || w != width || h != height) {
        *reason = "damaged PNG header";
        return PNG_REFUSED;
    }
    budget_limit = png_decode_budget(static_cast<uint32_t>(size), width, height);
    budget_used = 0;
    // The reason the decoder gives is the one of this decode, not of an
    // earlier one on this thread.
    png_load_reset();
    uint8_t* rgba = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
    budget_limit = 0;
    if (rgba == nullptr) {
        // The decoder refuses some damaged data (a deflate block of the
        // reserved type) without naming a reason: no reason is damage too.
        const char* why = stbi_failure_reason();
        *reason = why != nullptr && std::strcmp(why, "outofmem") == 0 ? "decoder memory limit reached"
                                                                      : "damaged PNG data";
        return PNG_REFUSED;
    }
    // The header was read twice; the picture must be what both said.
    if (w != width || h != height) {
        stbi_image_free(rgba);
        *reason = "decoded picture of another size";
        return PNG_REFUSED;
    }
    *out = png_picture{rgba, width, height};
    return PNG_LOADED;
}

png_result png_load_checked(const char* path, png_size_test accept, const void* context, png_picture* out)
{
    *out = png_picture{};
    uint8_t* data = nullptr;
    uint32_t size = 0;
    const asset_read_result read = asset_read_file(path, PNG_MAX_FILE_BYTES, &data, &size);
    if (read == ASSET_READ_MISSING) return PNG_MISSING;
    if (read != ASSET_READ_OK) {
        asset_log_refused(path, asset_read_text(read));
        return PNG_REFUSED;
    }
    const char* reason = "";
    const png_result result = png_decode_checked(data, size, accept, context, out, &reason);
    std::free(data);
    if (result == PNG_REFUSED || result == PNG_WRONG_SIZE) asset_log_refused(path, reason);
    return result;
}

void png_load_reset() { stbi__g_failure_reason = nullptr; }

void png_picture_free(png_picture* picture)
{
    if (picture->rgba != nullptr) stbi_image_free(picture->rgba);
    *picture = png_picture{};
}
