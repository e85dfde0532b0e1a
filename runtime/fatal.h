// SPDX-License-Identifier: GPL-2.0-or-later
// Unrecoverable errors, and the registration of exit handlers (whose list the
// platform's process module keeps). The formatter takes 16-bit integers unless
// the "l" modifier is given, as the DOS program's messages expect.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/dos_runtime.h"

// Integer arguments are passed as int (32 bits): %d/%u/%x take their low 16
// bits, %ld/%lu/%lx all 32. %s takes a const char*, %c an int.
[[noreturn]] void fatal_error(const char* format, ...);
// The game's fatal error, the default of the runtime hook table: the screen
// selected, the message (on standard error and, not in batch mode, in the
// error message box, which waits for the player; the key wait only when no box
// can be shown), the exit handlers newest first, the message again, status 1.
[[noreturn]] void fatal_error_game_v(const char* format, va_list args);
void fatal_vprintf(const char* format, va_list args);
// Formats into a buffer (tests, and the message's second printing).
int fatal_vformat(char* out, int out_size, const char* format, va_list args);
// Registers an exit handler; all ten slots taken is fatal ("EXIT LIST OVERFLOW").
void add_exit_handler(exit_handler handler);

// Empties the exit list and forgets a fatal error in progress (program start).
void fatal_reset();
