// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit: the test program's own symbol table, read once: the writable
// globals of the program's layers (thread-local ones too) with the bytes that
// hold their value (for program images) and the functions (to name where a
// test waited).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Bytes [begin, end) of a global.
struct program_byte_run {
    uint32_t begin;
    uint32_t end;
};

struct program_global {
    std::string name;  // demangled
    std::string where; // "layer/file.cpp" for a file-local global, "layer/" for the others
    uintptr_t address; // of the main thread's copy for a thread-local variable
    size_t size;
    bool per_thread;   // a thread-local variable
    // The bytes that hold its value (members, elements), in order: every byte
    // where its type is not known, none for a record without members.
    std::vector<program_byte_run> value_runs;
    // Why the debug information gave no layout of its value ("" when it
    // did, or for the compiler's own tables, which have no padding): such a
    // global is compared byte by byte, padding included.
    std::string layout_unread;
};

// The writable globals of the layers (platform .. shell), the main thread's
// copies of their thread-local variables included, in symbol-table order;
// empty when the table cannot be read.
const std::vector<program_global>& program_layer_globals();
// The demangled name of the program's function that holds the address, or
// "?" when none does.
std::string program_function_at(uintptr_t address);
// The functions of the calling thread's stack, innermost first, from the
// caller of the caller on: "a <- b <- c", at most `depth` of them.
std::string program_call_stack(int depth);
