// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit: a copy of every writable global of the program's own layers, found
// in the test program's symbol table, and the names of the globals whose value
// differs between two copies (the bytes of their members: padding does not
// count): how a test sees that a reset left something behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/program_symbols.h"

struct program_image {
    std::vector<uint8_t> bytes; // every global's bytes, one after the other
};

// The globals as they are now.
program_image program_image_take();
// The globals as they were when the test program started, before its first
// test (taken by a test environment the kit installs).
const program_image& program_image_at_start();
// "layer/file.cpp: name" (the file for file-local globals) of every global
// whose value differs between the two images.
std::vector<std::string> program_image_differences(const program_image& a, const program_image& b);
// Whether the value of a global (the bytes of its members: padding does not
// count) differs between two copies of its bytes.
bool program_global_value_differs(const program_global& g, const uint8_t* a, const uint8_t* b);
// The differences from the start image, one per line ("" when none).
std::string program_image_changes_since_start();
// "layer/file.cpp: name (why)" of every global whose layout the debug
// information did not give, one per line ("" when none): those are compared
// byte by byte, padding included.
std::string program_image_globals_compared_whole();
// Number of globals of the layers that an image holds (0: the symbol table
// could not be read).
size_t program_image_global_count();
