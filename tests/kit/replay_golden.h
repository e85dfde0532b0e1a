// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit: golden state images of a replay (a hash chain over the images and
// a few whole images), their text form in tests/golden/replays, and the
// comparison with a dump that names the first differing tick and field.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

constexpr uint32_t STATE_CHAIN_START = 2166136261u;

// One link of the chain: FNV-1a over the previous link (4 bytes,
// little-endian) and the image.
uint32_t state_chain_step(uint32_t chain, const uint8_t* image);

struct replay_golden {
    std::string name;
    uint32_t ticks = 0;
    uint32_t stride = 1;
    // The chain after the ticks that are multiples of stride, and after the last.
    std::vector<uint32_t> chain;
    std::map<uint32_t, std::vector<uint8_t>> images;  // whole images by tick (1 = after the first)
};

// The ticks whose chain links a golden keeps.
std::vector<uint32_t> golden_chain_ticks(uint32_t ticks, uint32_t stride);

// A golden from a ".BNI" dump (the length word, then one image per tick).
replay_golden golden_from_dump(const std::string& name, const std::vector<uint8_t>& dump, uint32_t stride,
                               const std::vector<uint32_t>& image_ticks);
std::string golden_text(const replay_golden& g);
bool golden_parse(const std::string& text, replay_golden* out, std::string* error);

// Empty when the dump matches the golden; else a message with the first
// differing tick (or the stride's window holding it) and the fields that
// differ in the first whole image kept from there on.
std::string golden_compare(const replay_golden& golden, const std::vector<uint8_t>& dump);
