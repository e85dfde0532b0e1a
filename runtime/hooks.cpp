// The program hook table and its defaults.
#include "runtime/hooks.h"

runtime_hook_table runtime_hooks;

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
}

namespace {
struct hooks_default_installer {
    hooks_default_installer() { runtime_hooks_reset(); }
} hooks_default_installer_instance;
}
