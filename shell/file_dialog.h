// SPDX-License-Identifier: GPL-2.0-or-later
// The file-select dialog (a sorted, scrolling list of the files of one
// extension in a directory the player can edit) and the save dialog (a
// directory and a file name typed by the player).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int FILE_DIALOG_MAX_NAMES = 128;
constexpr int FILE_DIALOG_NAME_SLOT = 13;
constexpr int FILE_DIALOG_ROWS = 7;
constexpr int FILE_DIALOG_MARKERS = 10;
constexpr int16_t FILE_DIALOG_ROW_PIXELS = 162;
constexpr int16_t FILE_DIALOG_DIRECTORY_CHARS = 18;
constexpr int16_t FILE_DIALOG_NAME_CHARS = 8;
constexpr int32_t FILE_DIALOG_EDIT_TICKS = 30000;
constexpr size_t FILE_DIALOG_DIRECTORY_BYTES = 81;

extern char file_dialog_names[FILE_DIALOG_MAX_NAMES][FILE_DIALOG_NAME_SLOT];
extern int16_t file_dialog_name_count;

// directory: the caller's 81-byte buffer, edited in place. result gets the
// chosen name without directory and extension. 1 chosen, 0 cancelled.
int16_t do_fileselect_dialog(char* directory, char* result, size_t result_capacity, const char* extension,
                             const char* title);
// name: up to 8 characters (9 bytes), directory up to 18 (81 bytes), both
// edited in place. 1 confirmed, 0 cancelled.
int16_t do_savefile_dialog(char* directory, char* name, const char* title);
// 1 when name is a file name the save dialog accepts: not empty, and none of
// the characters 0..32, " * / : < > ? \ | or ".".
int file_dialog_name_is_safe(const char* name);
// Lists directory + "*" + extension into file_dialog_names, sorted.
void file_dialog_list(const char* directory, const char* extension);

void file_dialog_reset();
