// SPDX-License-Identifier: GPL-2.0-or-later
// Copies of the layers' globals, the names of those that differ, and the copy
// taken before the first test.
#include "kit/program_image.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kit/build_info.h"
#include "kit/program_symbols.h"

// AddressSanitizer's question whether any byte of a region is a guard byte
// (null unless its runtime is linked in).
extern "C" void* __asan_region_is_poisoned(void* begin, size_t size) __attribute__((weak));

namespace {

// A global's bytes are read through the C library (fast: the fresh check reads
// them all after every test), except where a sanitizer's runtime would check
// those reads: one by one (volatile, so the compiler makes no library call of
// the loop) where AddressSanitizer's guard bytes lie inside a symbol's size,
// and in the thread build.
bool read_by_library(uintptr_t address, size_t size)
{
    if (__asan_region_is_poisoned != nullptr)
        return __asan_region_is_poisoned(reinterpret_cast<void*>(address), size) == nullptr;
    static const bool plain = !kit_sanitized();
    return plain;
}

void copy_global(uint8_t* to, uintptr_t from, size_t size)
{
    if (read_by_library(from, size)) {
        std::memcpy(to, reinterpret_cast<const void*>(from), size);
        return;
    }
    const volatile uint8_t* p = reinterpret_cast<const volatile uint8_t*>(from);
    for (size_t i = 0; i < size; ++i) to[i] = p[i];
}

bool bytes_differ(const uint8_t* image, uintptr_t address, size_t size)
{
    if (read_by_library(address, size)) return std::memcmp(image, reinterpret_cast<const void*>(address), size) != 0;
    const volatile uint8_t* p = reinterpret_cast<const volatile uint8_t*>(address);
    for (size_t i = 0; i < size; ++i)
        if (image[i] != p[i]) return true;
    return false;
}

// Whether the bytes of a global's value differ between an image of it and
// the image at `other` (in memory): its padding does not count.
bool value_differs(const program_global& g, const uint8_t* image, uintptr_t other)
{
    for (const program_byte_run& run : g.value_runs)
        if (bytes_differ(image + run.begin, other + run.begin, run.end - run.begin)) return true;
    return false;
}

program_image start_image;

// Takes the start image before the first test of the program.
class start_image_environment : public ::testing::Environment {
public:
    void SetUp() override { start_image = program_image_take(); }
};

[[maybe_unused]] ::testing::Environment* const start_image_installed =
    ::testing::AddGlobalTestEnvironment(new start_image_environment);

} // namespace

program_image program_image_take()
{
    const std::vector<program_global>& globals = program_layer_globals();
    size_t total = 0;
    for (const program_global& g : globals) total += g.size;
    program_image image;
    image.bytes.resize(total);
    size_t at = 0;
    for (const program_global& g : globals) {
        copy_global(image.bytes.data() + at, g.address, g.size);
        at += g.size;
    }
    return image;
}

const program_image& program_image_at_start() { return start_image; }

std::vector<std::string> program_image_differences(const program_image& a, const program_image& b)
{
    std::vector<std::string> out;
    const std::vector<program_global>& globals = program_layer_globals();
    size_t at = 0;
    for (const program_global& g : globals) {
        const size_t end = at + g.size;
        if (end > a.bytes.size() || end > b.bytes.size()) break;
        if (value_differs(g, a.bytes.data() + at, reinterpret_cast<uintptr_t>(b.bytes.data() + at)))
            out.push_back(g.where + ": " + g.name);
        at = end;
    }
    return out;
}

bool program_global_value_differs(const program_global& g, const uint8_t* a, const uint8_t* b)
{
    return value_differs(g, a, reinterpret_cast<uintptr_t>(b));
}

std::string program_image_changes_since_start()
{
    // The globals are compared in place, without a second image.
    std::string text;
    size_t at = 0;
    for (const program_global& g : program_layer_globals()) {
        const size_t end = at + g.size;
        if (end > start_image.bytes.size()) break;
        if (value_differs(g, start_image.bytes.data() + at, g.address)) {
            text += g.where + ": " + g.name;
            if (!g.layout_unread.empty()) text += " (compared byte by byte, padding included: " + g.layout_unread + ")";
            text += "\n";
        }
        at = end;
    }
    return text;
}

std::string program_image_globals_compared_whole()
{
    std::string text;
    for (const program_global& g : program_layer_globals())
        if (!g.layout_unread.empty()) text += g.where + ": " + g.name + " (" + g.layout_unread + ")\n";
    return text;
}

size_t program_image_global_count() { return program_layer_globals().size(); }
