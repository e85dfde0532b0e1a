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

    // Crash state (simulation/crash_state): the crash sound of a car (0 the
    // player, 1 the opponent), asked for unless is_in_replay is set; the game's
    // entry plays it (stopping that car's engine) only once the engine sounds
    // have received their first car-state record.
    // Default: no sound (the replay-dump tool, tests).
    void (*crash_sound)(int16_t car);
    // 1: a race end leaves the results mirror (gState_*) alone; the replay-dump
    // tool keeps no mirror. Default 0: the game's mirror is kept.
    uint8_t result_mirror_off;
    // Car motion (simulation/car_motion): the wheel-hit and hard-landing sounds
    // of a car's event_flags (car 0 the player, 1 the opponent) at the end of
    // its motion step. Default: no sound (the replay-dump tool, tests).
    void (*audio_play_car_events)(uint8_t event_flags, int16_t car);

    // --- platform: timer, presentation and input (platform/timer, video, input) ---
    // Renders 10 ms of sound after every timer tick. Default: nothing.
    void (*audio_update)();
    // Lets replacement music follow the timer's suspension. Default: nothing.
    void (*music_sync)();
    // Shift+F10: 1 when the music toggle applied (the key is then used up),
    // 0 when nothing can be toggled. Default: 0.
    int (*music_toggle)();
    // Releases the sound output at process exit. Default: nothing.
    void (*audio_shutdown)();
    // The menus' hot-key dispatcher for every key read through dos_kb_get_char:
    // the key to hand on, 0 when a hot key used it. Default: the key unchanged.
    uint16_t (*parse_key)(uint16_t key_code);
    // High-resolution picture. Defaults: mode off, nothing to forget or release.
    int (*hires_enabled)();
    int (*hires_render_width)();
    int (*hires_render_height)();
    int (*hires_generation)();
    void (*hires_forget)(const uint8_t* page);
    void (*hires_set_render_scale)(int scale);
    void (*hires_shutdown)();
    // Composes the picture into ARGB pixels (pitch in bytes). Null: each VGA byte
    // looked up in the palette, 320 x 200.
    void (*hires_copy_framebuffer_argb)(const uint8_t* page, const uint32_t* palette, uint32_t* pixels, int pitch);
    // Adaptive detail controller and render-time statistics. Defaults: preset 0,
    // scale 4, nothing recorded.
    int (*frame_adaptive_preset)();
    int (*frame_adaptive_render_scale)();
    void (*frame_adaptive_record)(uint64_t render_ns);
    void (*frame_render_timing_record)(uint64_t render_ns);
    void (*frame_render_timing_reset)();
    // Tests only: called at the top of every event pump to push scripted events
    // that are due. Default: nothing.
    void (*input_script_step)();
};

extern runtime_hook_table runtime_hooks;

// Puts every entry back to its default.
void runtime_hooks_reset();
