// SPDX-License-Identifier: GPL-2.0-or-later
// The places where the optional true-colour art of the high-resolution mode
// (sky pictures, menu pictures, portraits and clips) is looked for, the
// bounded building of its paths, and the bounded reading of a whole file.
#pragma once

#include <cstddef>
#include <cstdint>

// A folder under the working directory, the same folder under the program's
// directory, the same folder under the assets folder of the source tree (the
// places of platform/dos_runtime.h, in that order).
constexpr int ASSET_PLACES = 3;
// Path buffers; a path of this many characters or more is not looked for.
constexpr size_t ASSET_PATH_CHARS = 1024;

// The path of `name` in `folder` at place 0..ASSET_PLACES-1 into out
// (ASSET_PATH_CHARS characters): false when the place is not known (the
// program's directory cannot be told) or the path does not fit.
bool asset_lookup_path(int place, const char* folder, const char* name, char* out);

enum asset_read_result {
    ASSET_READ_OK,
    ASSET_READ_MISSING, // no such file (or not a plain file)
    ASSET_READ_EMPTY,
    ASSET_READ_TOO_LARGE,
    ASSET_READ_FAILED,  // the read or the memory failed
};

// Reads a whole file of 1..max_bytes bytes into a block of malloc memory
// (freed with std::free). Nothing is allocated before the size is known to
// fit.
asset_read_result asset_read_file(const char* path, uint32_t max_bytes, uint8_t** data, uint32_t* size);

// Why a file was refused, for the log.
const char* asset_read_text(asset_read_result result);

// The one log line of a file that is there but cannot be used (it is then
// treated as missing): "Ignoring PATH: REASON".
void asset_log_refused(const char* path, const char* reason);
