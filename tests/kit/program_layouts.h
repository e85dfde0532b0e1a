// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit: which bytes of the layers' globals hold their value, read from the
// types that the test program's debug information gives them: the padding
// between and after the members of a record is left out of every comparison.
#pragma once

#include <elf.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kit/program_symbols.h"

// Sets the value bytes (program_global::value_runs) of the globals from the
// DWARF sections of the program's ELF file (mapped at `file`; `bias` is what
// the loader added to its addresses). A global whose type it cannot read
// whole (no debug information on it, a compressed section, a form it does not
// know) keeps every byte.
void program_layouts_read(const uint8_t* file, size_t file_size, const std::vector<Elf64_Shdr>& sections,
                          uintptr_t bias, std::vector<program_global>& globals);
