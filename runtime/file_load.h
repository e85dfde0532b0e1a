// SPDX-License-Identifier: GPL-2.0-or-later
// Whole-file loading and saving: bounded path building and listings, reads into
// buffers and named chunks, safe saves (temporary file, checked writes, rename),
// resources by type code with retry and the data-version check.
#pragma once

#include <cstdint>

#include "platform/dos_file.h"

constexpr uint32_t FILE_PIECE_BYTES = 16384;
constexpr int FILE_FIND_PATH_CHARS = 128;
constexpr int FILE_FIND_NAME_CHARS = 12;
constexpr int FILE_COMBINE_PATH_CHARS = 88;
constexpr int FILE_PATH_BUF_CHARS = 96;
constexpr int32_t GAME_RESOURCE_MIN_BYTES = 6;
constexpr int32_t GAME_RESOURCE_MAX_BYTES = 524208;

// Resource type codes of file_load_resource.
constexpr int RESOURCE_TYPE_RAW = 0;
constexpr int RESOURCE_TYPE_OPTIONAL = 1;
constexpr int RESOURCE_TYPE_SHAPE2D = 2;
constexpr int RESOURCE_TYPE_SHAPE2D_RES = 3;
constexpr int RESOURCE_TYPE_SONG = 4;
constexpr int RESOURCE_TYPE_VOICE = 5;
constexpr int RESOURCE_TYPE_SFX = 6;
constexpr int RESOURCE_TYPE_PACKED = 7;
constexpr int RESOURCE_TYPE_SHAPE2D_ALT = 8;
constexpr int RESOURCE_TYPE_LIMIT = 8;

struct file_find_buffer {
    char path[FILE_FIND_PATH_CHARS];
    char* name; // where the name part starts in path
};

extern file_find_buffer g_find;
extern char g_path_buf[FILE_PATH_BUF_CHARS];
extern uint8_t g_is_busy;
extern uint8_t* voicefileptr;
extern uint8_t* songfileptr;
extern uint8_t is_audioloaded;

// Paths and listings. file_build_path: 1 built, 0 when it does not fit in
// out_size characters with the terminator (out is then empty).
// Mend: the DOS program built paths into fixed buffers without a check; a path
// that does not fit is an error here, never a truncation or an overflow.
int file_build_path(const char* directory, const char* name, const char* extension, char* out, int out_size);
file_find_buffer* file_find(const char* pattern);
file_find_buffer* file_find_next_alt();
file_find_buffer* file_combine_and_find(const char* directory, const char* name, const char* extension);

// Sizes in paragraphs: (n >> 4) + 1 when n & 15, else n >> 4 (32-bit).
uint32_t file_size_paragraphs(uint32_t bytes);
uint32_t file_paras(const char* path, int flag);
uint32_t file_paras_fatal(const char* path);
uint32_t file_paras_nofatal(const char* path);
uint32_t file_decomp_paras(const char* path, int flag);
uint32_t file_decomp_paras_fatal(const char* path);
uint32_t file_decomp_paras_nofatal(const char* path);
int32_t file_game_resource_size(const char* path, int packed);

// The size of a file in bytes, or -1 when it cannot be opened or sized.
int32_t file_size_of(const char* path);
// Reads a whole file into a buffer of `capacity` bytes in pieces of at most
// 16,384 bytes. -> bytes read, or -1 (cannot open, read error, or larger than
// the capacity, in which case nothing is read).
int32_t file_read_into(const char* path, uint8_t* buffer, uint32_t capacity);

// Whole-file reads into a buffer of `capacity` bytes: the buffer, or null /
// the fatal file-read error.
uint8_t* file_read(const char* path, uint8_t* buffer, uint32_t capacity, int flag);
uint8_t* file_read_fatal(const char* path, uint8_t* buffer, uint32_t capacity);
uint8_t* file_read_nofatal(const char* path, uint8_t* buffer, uint32_t capacity);

// Ends the program with the file-read error for path.
[[noreturn]] void file_fatal_read(const char* path);

// The safe save: writes the bytes to a temporary file next to the target in
// pieces of at most 16,384 bytes, checks every write and the close, then
// renames it over the target. 1 saved; 0 on any failure, which removes only
// the temporary file and leaves the old file as it was.
// Mend: the DOS program truncated the target first, removed it when a write
// failed and ignored a failed close, so a failed save destroyed the good copy
// or left a short file reported as saved.
int file_save_safely(const char* path, const uint8_t* data, int32_t length);

// Saves through file_save_safely. file_write: 0 written; on failure 1 when
// flag is nonzero, else the fatal file-write error.
int file_write(const char* path, const uint8_t* data, int32_t length, int flag);
// DOS quirk: the names read backwards. file_write_fatal never stops the
// program (it returns 1 on failure), while file_write_nofatal ends it with the
// fatal file-write error. Kept on purpose: every caller was written against
// this behaviour; swapping them would stop saves that must go on, or let
// failed saves pass unnoticed.
int file_write_fatal(const char* path, const uint8_t* data, int32_t length);
int file_write_nofatal(const char* path, const uint8_t* data, int32_t length);
// The write call that saves use (dos_file_write); a seam for tests that make a
// write fail part way.
extern uint16_t (*file_save_write_piece)(dos_file_handle handle, const void* data, uint16_t length);

// Whole files into chunks named after the file-name part (cache first).
uint8_t* file_load_binary(const char* path, int flag);
uint8_t* file_load_binary_nofatal(const char* path);
uint8_t* file_load_binary_fatal(const char* path);
uint8_t* file_decomp(const char* path, int flag);
uint8_t* file_decomp_fatal(const char* path);
uint8_t* file_decomp_nofatal(const char* path);

// Resources by type code, resource files and 3D shape files.
uint8_t* file_try_load_resource(int type, const char* path);
uint8_t* file_load_resource(int type, const char* path);
uint8_t* file_load_resfile(const char* name);
uint8_t* file_load_resfile_with_tail(const char* name, uint32_t tail);
// A 3D shape bank: name + ".p3s" packed, else name + ".3sh", each taken only
// when it passes shape3d_bank_check (runtime/shape3d_bank.h).
uint8_t* file_load_3dres(const char* name);
// One attempt of file_load_resfile and file_load_3dres, without the disk-error
// dialog and its retry: null when the file is missing or fails its checks (a
// bank whose "car1" lacks its wheel vertices too, which is not fatal here).
uint8_t* file_try_load_resfile(const char* name);
uint8_t* file_try_load_3dres(const char* name);
uint8_t* file_prepare_audiores(const char* song_path, const char* voice_path, const char* name);
void file_load_audiores(const char* song_path, const char* voice_path, const char* name);
uint8_t* unload_resource(uint8_t* chunk);

// 1 when the game data is the expected release.
int file_game_version_matches();
