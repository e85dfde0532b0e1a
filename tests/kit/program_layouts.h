// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit: which bytes of the layers' globals hold their value, read from the
// types that the test program's debug information gives them: the padding
// between and after the members of a record is left out of every comparison.
#pragma once

#include <elfutils/libdw.h>
#include <libelf.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/program_symbols.h"

// Sets the value bytes (program_global::value_runs) of the globals from the
// debug information of an ELF file (`elf`; `bias` is what the loader added to
// its addresses, `thread_block` the address of the thread-local block whose
// copies of the thread-local globals they name), and for each global whose
// type it cannot read, why (program_global::layout_unread). The value bytes
// of a global whose type it cannot read stay as they were.
void program_layouts_read(Elf* elf, uintptr_t bias, uintptr_t thread_block, std::vector<program_global>& globals);

// A part of a variable's value at a fixed place: at an address, or (`per_thread`)
// at an offset in every thread's block of thread-local variables. It holds
// bytes [begin, end) of the value (the whole value when `whole`), laid out as
// its type lays them out; or, `encoded`, a value of the compiler's own making
// in `end` bytes that all count (a flag for a variable that only ever takes two
// values); or, not `readable`, bytes whose location expression the reader does
// not know.
struct program_location_part {
    uint64_t address = 0;
    bool per_thread = false;
    bool whole = false;
    bool encoded = false;
    bool readable = true;
    uint64_t begin = 0;
    uint64_t end = 0;
};

// The parts at fixed places of a variable whose location expression is `ops`
// (none for a local variable): one address, or pieces (an optimiser that
// splits a record into globals of its members), each an address, an empty
// piece (a part not kept), or an address whose bytes the value is computed
// from (a flag). `location` is the attribute they were read from, which
// resolves addresses given by their index into the unit's table (null: none
// is resolved).
std::vector<program_location_part> program_location_parts(Dwarf_Attribute* location, Dwarf_Op* ops, size_t count);

// Whether a symbol is one of the compiler's own tables (virtual tables, type
// information, clang's copies of a local array's initial value, its switch
// tables and the records AddressSanitizer keeps of each global): no variable
// of the debug information is one, and none has padding.
bool program_compiler_table(const std::string& name);
