// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit: which bytes of the layers' globals hold their value, read from the
// types that the test program's debug information gives them: the padding
// between and after the members of a record is left out of every comparison.
#pragma once

#include <libelf.h>

#include <cstdint>
#include <vector>

#include "kit/program_symbols.h"

// Sets the value bytes (program_global::value_runs) of the globals from the
// debug information of the program's ELF file (`elf`; `bias` is what the
// loader added to its addresses), and for each global whose type it cannot
// read, why (program_global::layout_unread).
void program_layouts_read(Elf* elf, uintptr_t bias, std::vector<program_global>& globals);
