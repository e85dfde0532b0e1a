// SPDX-License-Identifier: GPL-2.0-or-later
// DOS-style file layer over the C library: 16-bit handles 5..63, a sticky error
// flag, case-insensitive path resolution and wildcard listing.
#pragma once

#include <cstdint>

using dos_file_handle = uint16_t;

constexpr int DOS_FILE_FIRST_HANDLE = 5;
constexpr int DOS_FILE_HANDLE_LIMIT = 64;
constexpr int DOS_PATH_MAX = 1023;

extern uint16_t file_error;

int resolve_path(const char* path, char* out, int out_size);
dos_file_handle dos_file_open(const char* path, uint16_t mode);
int dos_file_close(dos_file_handle handle);
uint16_t dos_file_read(dos_file_handle handle, void* buffer, uint16_t length);
uint16_t dos_file_write(dos_file_handle handle, const void* data, uint16_t length);
int dos_file_seek(dos_file_handle handle, int32_t offset, uint16_t whence);
int32_t dos_file_tell(dos_file_handle handle);
uint16_t dos_file_error();
int dos_file_remove(const char* path);
const char* dos_file_find_first(const char* pattern);
const char* dos_file_find_next();

// Renames a file; both paths are resolved. 0 on success, -1 with the flag set.
int dos_file_rename(const char* from, const char* to);
// Renames a file to a name that no file has: never replaces one (a file of
// the new name, also one that differs only in case, makes it fail). 0 on
// success, -1 with the flag set.
int dos_file_rename_new(const char* from, const char* to);

// Closes every handle and frees the find list (tests only).
void dos_file_reset();
