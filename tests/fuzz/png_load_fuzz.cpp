// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: a PNG file image through the checked loader as the sky and the
// menu art use it: any size it takes, then the exact size its header states
// (the loaded picture must be that size). Nothing may be read or written out
// of bounds, the decoder stays within its memory budget, and the second
// decode gives the same pixels as the first (no byte of the picture comes
// from memory the decoder did not write). Each input is
// decoded on a thread of its own, as a new program meets it: the decoder
// keeps its failure reason per thread, and a reason left from an earlier
// input would hide a decode that fails without one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "hires/png_load.h"

namespace {
bool any_size(int32_t, int32_t, const void*) { return true; }
bool header_size(int32_t w, int32_t h, const void* wanted)
{
    const int32_t* size = static_cast<const int32_t*>(wanted);
    return w == size[0] && h == size[1];
}

void decode_input(const uint8_t* data, size_t size)
{
    png_picture p{};
    const char* reason = "";
    if (png_decode_checked(data, size, any_size, nullptr, &p, &reason) == PNG_LOADED) {
        if (p.width < 1 || p.height < 1 || p.width > PNG_MAX_SIDE || p.height > PNG_MAX_SIDE) std::abort();
        const int32_t wanted[2] = {p.width, p.height};
        const size_t bytes = static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4;
        png_picture again{};
        if (png_decode_checked(data, size, header_size, wanted, &again, &reason) != PNG_LOADED) std::abort();
        if (std::memcmp(p.rgba, again.rgba, bytes) != 0) std::abort();
        png_picture_free(&again);
        png_picture_free(&p);
    }
}
} // namespace

// Memory comes back as it was left, not filled with AddressSanitizer's byte:
// a picture byte the decoder never wrote then differs between two decodes.
extern "C" const char* __asan_default_options() { return "max_malloc_fill_size=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::thread(decode_input, data, size).join();
    return 0;
}
