// The program hook table and its defaults.
#include "runtime/hooks.h"

runtime_hook_table runtime_hooks;

namespace {
// --- platform: timer, presentation and input defaults ---
void hook_nothing() {}
int hook_zero() { return 0; }
int hook_scale_4() { return 4; }
int hook_width_320() { return 320; }
int hook_height_200() { return 200; }
uint16_t hook_key_unchanged(uint16_t key_code) { return key_code; }
void hook_forget_nothing(const uint8_t*) {}
void hook_scale_ignored(int) {}
void hook_time_ignored(uint64_t) {}
// crash state
void hook_no_crash_sound(int16_t) {}
// car motion
void hook_no_car_events(uint8_t, int16_t) {}
} // namespace

void runtime_hooks_reset()
{
    runtime_hooks = runtime_hook_table{};
    runtime_hooks.fatal_error_v = nullptr;
    runtime_hooks.select_screen = nullptr;
    runtime_hooks.file_read_error_format = "%s FILE ERROR\r";
    runtime_hooks.file_write_error_format = "%s FILE ERROR\r";
    runtime_hooks.file_size_error_format = "%s FILE ERROR";
    runtime_hooks.invalid_pack_type_error_format = "%s INVALID PACK TYPE\r";
    // Memory manager and file loading: no high-resolution layer, no dialog, the
    // game's retrying resource loads, no typed loaders, no sound.
    runtime_hooks.hires_forget_range = nullptr;
    runtime_hooks.show_disk_error_dialog = nullptr;
    runtime_hooks.resource_load_no_retry = 0;
    for (auto& loader : runtime_hooks.resource_type_loaders) loader = nullptr;
    runtime_hooks.init_audio_resources = nullptr;
    runtime_hooks.load_audio_finalize = nullptr;
    // game step
    runtime_hooks.audio_carstate = nullptr;
    // crash state: no sound, the results mirror kept
    runtime_hooks.crash_sound = hook_no_crash_sound;
    runtime_hooks.result_mirror_off = 0;
    // car motion: no sound
    runtime_hooks.audio_play_car_events = hook_no_car_events;

    // --- platform: timer, presentation and input ---
    runtime_hooks.audio_update = hook_nothing;
    runtime_hooks.music_sync = hook_nothing;
    runtime_hooks.music_toggle = hook_zero;
    runtime_hooks.audio_shutdown = hook_nothing;
    runtime_hooks.parse_key = hook_key_unchanged;
    runtime_hooks.hires_enabled = hook_zero;
    runtime_hooks.hires_render_width = hook_width_320;
    runtime_hooks.hires_render_height = hook_height_200;
    runtime_hooks.hires_generation = hook_zero;
    runtime_hooks.hires_forget = hook_forget_nothing;
    runtime_hooks.hires_set_render_scale = hook_scale_ignored;
    runtime_hooks.hires_shutdown = hook_nothing;
    runtime_hooks.hires_copy_framebuffer_argb = nullptr;
    runtime_hooks.frame_adaptive_preset = hook_zero;
    runtime_hooks.frame_adaptive_render_scale = hook_scale_4;
    runtime_hooks.frame_adaptive_record = hook_time_ignored;
    runtime_hooks.frame_render_timing_record = hook_time_ignored;
    runtime_hooks.frame_render_timing_reset = hook_nothing;
    runtime_hooks.input_script_step = hook_nothing;
}

namespace {
struct hooks_default_installer {
    hooks_default_installer() { runtime_hooks_reset(); }
} hooks_default_installer_instance;
}
