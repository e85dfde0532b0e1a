// SPDX-License-Identifier: GPL-2.0-or-later
// What the runtime layer asks of the layers above it (the screen for fatal
// messages, file-error texts, the high-resolution layer, the disk-error
// dialog, typed resource loaders, sound set-up), as one table of function
// pointers. Every entry has a default; a front end installs its own.
#pragma once

#include <cstdarg>
#include <cstdint>

struct runtime_hook_table {
    // The fatal error as a whole. Default: the game's (message, key wait, exit
    // handlers, message again); the replay-dump tool installs its headless
    // form. Must not return.
    void (*fatal_error_v)(const char* format, va_list args);
    // First step of the game's fatal error: the screen becomes the drawing
    // target. Default: nothing.
    void (*select_screen)();

    // File-layer message formats (the game's by default).
    const char* file_read_error_format;
    const char* file_write_error_format;
    const char* file_size_error_format;
    const char* invalid_pack_type_error_format;

    // Every change to arena memory is reported here (host start, byte count).
    // Default: nothing to tell (no high-resolution layer).
    void (*hires_forget_range)(uint8_t* start, uint32_t length);
    // The disk-error dialog, shown before a failed load of `name` is tried
    // again; the answer does not stop the retry. Default: no dialog can be
    // shown, so nobody can fix the disk: the load ends with the file-read error.
    int (*show_disk_error_dialog)(const char* name);
    // 1 in the replay-dump tool: resource loading prints no line, shows no
    // dialog and never retries (raw loads of type 0 and resource files end with
    // the file-read error, other typed loaders are left out).
    uint8_t resource_load_no_retry;
    // Loaders of resource types 2..6 and 8 (2D shapes, songs, voices, effects),
    // installed by their subsystems. Default: nothing loaded (null).
    uint8_t* (*resource_type_loaders[9])(const char* path);
    // Sound set-up of file_prepare_audiores / file_load_audiores. Defaults: no
    // sound (no header, nothing to finish).
    uint8_t* (*init_audio_resources)(uint8_t* song, uint8_t* voice, const char* name);
    void (*load_audio_finalize)(uint8_t* header);
};

extern const runtime_hook_table runtime_hook_defaults;
extern runtime_hook_table runtime_hooks;

// Puts every entry back to its default.
void runtime_hooks_reset();
