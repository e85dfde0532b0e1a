// SPDX-License-Identifier: GPL-2.0-or-later
// Copies of the layers' globals, the names of those that differ, and the copy
// taken before the first test.
#include "kit/program_image.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kit/program_symbols.h"

namespace {

// Byte by byte without the address sanitizer's checks: its build surrounds
// globals with guard bytes that a symbol's size may include.
__attribute__((no_sanitize_address)) void copy_global(uint8_t* to, uintptr_t from, size_t size)
{
    const volatile uint8_t* p = reinterpret_cast<const volatile uint8_t*>(from);
    for (size_t i = 0; i < size; ++i) to[i] = p[i];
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
        if (std::memcmp(a.bytes.data() + at, b.bytes.data() + at, g.size) != 0) out.push_back(g.where + ": " + g.name);
        at = end;
    }
    return out;
}

std::string program_image_changes_since_start()
{
    std::string text;
    for (const std::string& d : program_image_differences(start_image, program_image_take())) text += d + "\n";
    return text;
}

size_t program_image_global_count() { return program_layer_globals().size(); }
