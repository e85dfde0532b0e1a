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

    // Game step (simulation/game_step): queues the tick's car positions for the
    // engine sounds. Null (the default, and the replay-dump tool): no sound feed.
    void (*audio_carstate)();
};

extern runtime_hook_table runtime_hooks;

// Puts every entry back to its default.
void runtime_hooks_reset();
