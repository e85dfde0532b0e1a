// SPDX-License-Identifier: GPL-2.0-or-later
// Process exit and the exit-handler list, byte-count-limited copies and writes
// of the DOS runtime, the start-up error report and the error message box, the
// log line of a refused file, the batch-mode flag and the port's asset base
// path. Also the fixed answers of DOS services that have nothing to do here.
#pragma once

#include <cstdint>

struct SDL_Window;

extern int32_t sdl3_batch_mode;

// The game's exit handlers: slots 0..9 in the order of registration, packed
// from slot 0; the slot after the last handler is always empty.
using exit_handler = void (*)();
constexpr int EXIT_HANDLER_SLOTS = 11;
constexpr int EXIT_HANDLER_LIMIT = 10;
extern exit_handler exitlistfuncs[EXIT_HANDLER_SLOTS];

// Stores a handler in the first empty slot and empties the slot after it;
// nothing when it is already there. 1, or 0 when all ten slots are taken
// (add_exit_handler makes that fatal).
int dos_exit_list_add(exit_handler handler);
// Runs the exit handlers newest first and returns.
void call_exitlist();
// Runs the exit handlers newest first, then ends the process with status 0.
[[noreturn]] void call_exitlist2();
// Empties the exit list (program start).
void dos_exit_list_reset();

[[noreturn]] void dos_process_exit(int32_t code);
[[noreturn]] void headless_exit(int32_t code);
int32_t dos_write_stdout(const void* data, uint16_t length);
int32_t dos_write_stderr(const void* data, uint16_t length);
// Writes the text to standard error and shows it in the error message box.
void dos_show_startup_error(const char* text);
// The error message box titled "Moltavex" (over the window when there is one),
// not in batch mode: true when the box was shown and the player has closed
// it, false in batch mode or when no box can be shown (no message system).
bool dos_show_error_box(const char* text);
// The one seam through which the box is shown, so that a test sees the call
// instead of a box: SDL's simple message box by default (put back by the
// platform's reset).
extern bool (*dos_error_box)(const char* text);
bool dos_error_box_sdl(const char* text);
// The window SDL's box is modal over, so that a full-screen window cannot hide
// it: the game's window while it is open (the video module names it when it
// makes the window and forgets it when it closes it), else none.
extern SDL_Window* dos_error_box_parent;
// The one log line (a warning) of a file that is there but cannot be used,
// so the program goes on without it: "Ignoring PATH: REASON".
void dos_log_refused_file(const char* path, const char* reason);
// The DOS runtime's _memcpy and its far twin _fmemcpy: a forward byte copy of
// the low 16 bits of length.
void dos_memcpy(void* dst, const void* src, uint32_t length);
void dos_fmemcpy(void* dst, const void* src, uint32_t length);

int dos_data_stack_segments_match();
void dos_install_divide_error_handler();
void dos_set_critical_error_handler();
void dos_interrupts_disable();
void dos_interrupts_enable();
void asset_path_initialize(const char* program_path);
const char* asset_path_base();

// The places optional art and music files are looked for: the working
// directory, the program's directory, the assets folder of the source tree
// the program was built from. Each kind of file searches its own folders in
// its own order of these.
enum asset_place { ASSET_PLACE_WORKING_DIR, ASSET_PLACE_PROGRAM_DIR, ASSET_PLACE_SOURCE_ASSETS };
// The place's folder with its closing separator ("" for the working
// directory), or nullptr when it cannot be told.
const char* asset_place_folder(asset_place place);

// Makes path the working directory (chdir / _chdir). 0 on success, -1 on failure.
int dos_change_directory(const char* path);
