// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz helper: a fatal error (such as the memory manager's out-of-memory stop,
// which a bank too large for the arena reaches by design) returns to the fuzz
// entry instead of ending the process.
#pragma once

#include <csetjmp>
#include <cstdarg>

#include "runtime/runtime_hooks.h"

inline std::jmp_buf fuzz_fatal_jump;

inline void fuzz_fatal_to_jump(const char*, va_list) { std::longjmp(fuzz_fatal_jump, 1); }

inline void fuzz_catch_fatal_errors() { runtime_hooks.fatal_error_v = fuzz_fatal_to_jump; }
