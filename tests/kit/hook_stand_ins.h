// SPDX-License-Identifier: GPL-2.0-or-later
// Stand-ins the tests put into the layers' hooks (header only): a fatal error
// that goes to standard error and ends the process (for death tests), a file
// write that writes nothing, a crash observer that records its calls, and
// error message boxes that record what they would show.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_file.h"

[[noreturn]] inline void kit_fatal_to_stderr(const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    std::fflush(stderr);
    std::_Exit(1);
}

inline uint16_t kit_failing_write(dos_file_handle, const void*, uint16_t) { return 0; }

// The crash state's calls (type, car) since the test cleared them.
inline std::vector<std::pair<int16_t, int16_t>> kit_crash_calls;
inline void kit_record_crash(int16_t type, int16_t car) { kit_crash_calls.emplace_back(type, car); }

// The error message box's stand-ins (for the platform's seam): each text is
// recorded and written to standard error as "[error box: TEXT]", so a death
// test sees it too. One reports the box shown and closed by the player, the
// other that no box could be shown (as SDL's dummy video driver answers).
inline std::vector<std::string> kit_error_box_texts;
inline bool kit_error_box_record(const char* text)
{
    kit_error_box_texts.emplace_back(text);
    std::fprintf(stderr, "[error box: %s]", text);
    std::fflush(stderr);
    return true;
}
inline bool kit_error_box_unavailable(const char* text)
{
    kit_error_box_record(text);
    return false;
}
