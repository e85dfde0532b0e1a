// Unrecoverable errors and the exit-handler list. The formatter takes 16-bit
// integers unless the "l" modifier is given, as the DOS program's messages expect.
#pragma once

#include <cstdarg>
#include <cstdint>

using exit_handler = void (*)();

constexpr int EXIT_HANDLER_SLOTS = 11;
constexpr int EXIT_HANDLER_LIMIT = 10;
extern exit_handler exitlistfuncs[EXIT_HANDLER_SLOTS];

// Integer arguments are passed as int (32 bits): %d/%u/%x take their low 16
// bits, %ld/%lu/%lx all 32. %s takes a const char*, %c an int.
[[noreturn]] void fatal_error(const char* format, ...);
void fatal_vprintf(const char* format, va_list args);
// Formats into a buffer (tests, and the message's second printing).
int fatal_vformat(char* out, int out_size, const char* format, va_list args);
void add_exit_handler(exit_handler handler);
void call_exitlist();
[[noreturn]] void call_exitlist2();

// Empties the exit list (tests only).
void fatal_reset();
