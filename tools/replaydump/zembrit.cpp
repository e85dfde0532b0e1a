// zembrit: replays a race without window or sound and writes the state image
// of every tick (".BNI") and, with the "--owoot" rule, its verdict (".owo").
#include "tools/replaydump/zembrit.h"

#include "platform/dos_file.h"
#include "platform/dos_runtime.h"
#include "runtime/file_load.h"
#include "runtime/hooks.h"
#include "simulation/owoot_rule.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void write_error(const char* text) { dos_write_stderr(text, static_cast<uint16_t>(std::strlen(text))); }

void sdl_quit_at_exit() { SDL_Quit(); }

// name + extension into out; false when it does not fit.
bool build_output_path(char* out, size_t size, const char* name, const char* extension)
{
    const int n = std::snprintf(out, size, "%s%s", name, extension);
    return n >= 0 && static_cast<size_t>(n) < size;
}

} // namespace

void zembrit_fatal_error_v(const char* format, va_list args)
{
    dos_write_stdout(format, static_cast<uint16_t>(std::strlen(format)));
    // The string argument is taken only when "%s" is the format's first
    // conversion, so a format that starts with a number never reads it as text.
    const char* first = std::strchr(format, '%');
    if (first != nullptr && first[1] == 's') {
        const char* text = va_arg(args, const char*);
        if (text == nullptr) text = "(null)";
        dos_write_stdout(" ", 1);
        dos_write_stdout(text, static_cast<uint16_t>(std::strlen(text)));
    }
    dos_write_stdout("\r\n", 2);
    headless_exit(1);
}

void zembrit_install_hooks()
{
    runtime_hooks.fatal_error_v = zembrit_fatal_error_v;
    runtime_hooks.file_read_error_format = "File error: %s";
    runtime_hooks.file_write_error_format = "File write error: %s";
    runtime_hooks.file_size_error_format = "File size error: %s";
    runtime_hooks.invalid_pack_type_error_format = "Invalid packed resource: %s";
    runtime_hooks.resource_load_no_retry = 1;
    runtime_hooks.result_mirror_off = 1;
}

void zembrit_strip_rpl(char* name)
{
    const size_t length = std::strlen(name);
    if (length <= 3) return;
    char* tail = name + length - 4;
    if (tail[0] == '.' && (tail[1] | 0x20) == 'r' && (tail[2] | 0x20) == 'p' && (tail[3] | 0x20) == 'l') *tail = '\0';
}

uint16_t zembrit_write_owoot_result(const char* name, int verdict)
{
    if (owoot_enabled == 0) return 1;
    const size_t length = std::strlen(name);
    if (length == 0 || length > ZEMBRIT_NAME_MAX) return 0;
    char path[ZEMBRIT_NAME_MAX + 8];
    if (!build_output_path(path, sizeof(path), name, ".owo")) return 0;


    // Replaced in one step, so a reader never sees a partial verdict; when the
    // verdict cannot be saved, no verdict is left behind at all.
    const auto* text = reinterpret_cast<const uint8_t*>(verdict != 0 ? "pass" : "fail");
    if (file_write_fatal(path, text, 4) != 0) {  // returns 1 on failure, never stops
        dos_file_remove(path);
        return 0;
    }
    return 1;
}

int16_t vrombomain(int16_t argc, char** argv)
{
    if (argc < 2) return 1;
    char* name = argv[1];
    zembrit_strip_rpl(name);
    configure_owoot(argc, argv);
    if (zembrit_write_owoot_result(name, 0) == 0) return 1;

    const size_t length = std::strlen(name);
    if (length == 0 || length > ZEMBRIT_NAME_MAX) return 1;

    write_error("zembrit: not yet able to replay: the race simulation is not part of this build\n");
    return 1;
}

void zembrit_sdl_main(int argc, char** argv)
{
    sdl3_batch_mode = 1;
    zembrit_install_hooks();
    if (argc >= 2 && std::strcmp(argv[1], "--data-dir") == 0) {
        if (argc < 3 || dos_change_directory(argv[2]) != 0) {
            write_error("Cannot open --data-dir directory\n");
            dos_process_exit(1);
        }
        for (int i = 3; i <= argc; ++i) argv[i - 2] = argv[i];
        argc -= 2;
    }
    if (argc > 32767) {
        write_error("Too many arguments\n");
        dos_process_exit(1);
    }
    if (!SDL_Init(0)) {
        std::fprintf(stderr, "SDL initialization failed: %s\n", SDL_GetError());
        dos_process_exit(1);
    }
    std::atexit(sdl_quit_at_exit);
    dos_process_exit(vrombomain(static_cast<int16_t>(argc), argv));
}
