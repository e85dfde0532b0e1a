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
    // game step
    runtime_hooks.audio_carstate = nullptr;
}

namespace {
struct hooks_default_installer {
    hooks_default_installer() { runtime_hooks_reset(); }
} hooks_default_installer_instance;
}
