// What differs between the game, the tools and the tests, chosen through one
// table of function pointers. Every entry has a safe default; each program
// installs its own entries at start, tests install recording stubs.
#pragma once

#include <cstdarg>
#include <cstdint>

struct runtime_hook_table {
    // Replaces the game's fatal error as a whole (the replay-dump tool's headless
    // form). Null: the game's fatal error. Must not return.
    void (*fatal_error_v)(const char* format, va_list args);
    // First step of the game's fatal error: the screen becomes the drawing target.
    void (*select_screen)();

    // File-layer message formats (the game's by default).
    const char* file_read_error_format;
    const char* file_write_error_format;
    const char* file_size_error_format;
    const char* invalid_pack_type_error_format;

    // Memory manager and file loading (runtime/mmgr, runtime/file_load).
    // Every change to arena memory is reported here (host start, byte count).
    // Null: nothing to tell (the replay-dump tool has no high-resolution layer).
    void (*hires_forget_range)(uint8_t* start, uint32_t length);
    // The disk-error dialog, shown before a failed resource load is tried again;
    // the answer does not stop the retry. Null: no dialog can be shown, so the
    // failure ends the program with the file-read error instead of looping.
    int (*show_disk_error_dialog)();
    // 1 in the replay-dump tool: resource loading prints no line, shows no
    // dialog and never retries (raw loads of type 0 and resource files end with
    // the file-read error, other typed loaders are left out).
    uint8_t resource_load_no_retry;
    // Loaders of resource types 2..6 and 8 (2D shapes, songs, voices, effects),
    // installed by their subsystems; a null entry loads nothing.
    uint8_t* (*resource_type_loaders[9])(const char* path);
    // Sound set-up of file_prepare_audiores / file_load_audiores. Null: no sound.
    uint8_t* (*init_audio_resources)(uint8_t* song, uint8_t* voice, const char* name);
    void (*load_audio_finalize)(uint8_t* header);

    // Game step (simulation/game_step): queues the tick's car positions for the
    // engine sounds. Null (the default, and the replay-dump tool): no sound feed.
    void (*audio_carstate)();
};

extern runtime_hook_table runtime_hooks;

// Puts every entry back to its default.
void runtime_hooks_reset();
