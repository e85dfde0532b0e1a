// SPDX-License-Identifier: GPL-2.0-or-later
// The runtime hook table and its defaults.
#include "runtime/runtime_hooks.h"

#include "runtime/fatal.h"

namespace {
void nothing() {}
void forget_nothing(uint8_t*, uint32_t) {}
uint8_t* load_nothing(const char*) { return nullptr; }
uint8_t* no_audio_header(uint8_t*, uint8_t*, const char*) { return nullptr; }
void no_audio_finish(uint8_t*) {}

// The default when no dialog can be shown. It ends the program with the file-read error. It reads
// the format from the live table when called, so a front end that replaced only the format still
// gets its own wording.
int disk_error_without_dialog(const char* name)
{
    fatal_error(runtime_hooks.file_read_error_format, name);
}
} // namespace

// The designated initializers must follow the field order of runtime_hook_table. Every field gets
// a value here, so no hook pointer starts out null.
constexpr runtime_hook_table runtime_hook_defaults = {
    .fatal_error_v = fatal_error_game_v,
    .select_screen = nothing,
    .file_read_error_format = "%s FILE ERROR\r",
    .file_write_error_format = "%s FILE ERROR\r",
    .file_size_error_format = "%s FILE ERROR",
    .invalid_pack_type_error_format = "%s INVALID PACK TYPE\r",
    .hires_forget_range = forget_nothing,
    .show_disk_error_dialog = disk_error_without_dialog,
    .resource_load_no_retry = 0,
    .resource_type_loaders = {load_nothing, load_nothing, load_nothing, load_nothing, load_nothing, load_nothing,
                              load_nothing, load_nothing, load_nothing},
    .init_audio_resources = no_audio_header,
    .load_audio_finalize = no_audio_finish,
};

// constinit makes the table filled before any dynamic initializer runs, so a hook called during
// start-up already finds the defaults.
constinit runtime_hook_table runtime_hooks = runtime_hook_defaults;

// Copies the whole default table back. Every hook a front end installed is dropped and has to be
// installed again.
void runtime_hooks_reset() { runtime_hooks = runtime_hook_defaults; }
