// SPDX-License-Identifier: GPL-2.0-or-later
// The game's entry (see the header).
#include "shell/game_entry.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos_runtime.h"
#include "platform/error_text.h"
#include "platform/input.h"
#include "render/drawing_target.h"
#include "shell/build_version.h"
#include "shell/licence_notice.h"
#include "shell/main_menu_loop.h"
#include "shell/shell_install.h"

namespace {

// Limits argc as counted after "--data-dir DIR" is removed; above it, shell_front_end_start
// refuses to start.
constexpr int MAX_ARGUMENTS = 32767;

const char* const usage_text =
    "\n"
    "Usage: moltavex [--data-dir DIR] [options]\n"
    "\n"
    "  --help, -h       Show this help and exit.\n"
    "  --version, -v    Show the build version and exit.\n"
    "  --licenses       Show dependency notices and exit; use alone.\n"
    "\n"
    "  --data-dir DIR   Read game data and saves in DIR; must be first.\n"
    "  --nointro        Skip the startup intro.\n"
    "  --ogg:on|off     Start with Ogg replacements enabled/disabled; supply once.\n"
    "\n"
    "  --pg:on|off      Enable/disable the original power gear bug.\n"
    "  --lc:on|off      Enable/disable original collision behavior.\n"
    "  --lcb:on|off     Enable/disable the original left corner bias.\n"
    "  --owoot          Enable One Wheel On/Over Track driving rules.\n"
    "\n"
    "  --zv:auto        Enable Ampliview with automatic quality.\n"
    "  --zv:full        Lock Ampliview: full track at 1280x800.\n"
    "  --zv:high        Lock Ampliview: large visibility mask at 1280x800.\n"
    "  --zv:medium      Lock Ampliview: large visibility mask at 640x400.\n"
    "  --zv:low         Lock Ampliview: large visibility mask at 320x200.\n"
    "                   Supply exactly one preset.\n"
    "\n"
    "  /ns              Start with music and sound effects disabled.\n"
    "  /sXX             Legacy audio selection; SDL3 always uses AdLib.\n"
    "  /h               Legacy video switch; no alternate mode in SDL3.\n"
    "  /nd              Recognized legacy switch with no effect.\n"
    "\n"
    "Defaults: intro and sound on; --pg:on, --lc:on, --lcb:on; --owoot off.\n"
    "Ampliview starts off. F12 and Shift+F12 change it during play.\n"
    "Ogg music starts off. Shift+F10 switches music sources outside races.\n"
    "Physics switches are case-insensitive; the last on/off value wins.\n"
    "Ampliview presets and Ogg music options are also case-insensitive.\n"
    "Other switch names are case-sensitive; keep legacy names lowercase.\n"
    "For example, /sAD uses lowercase s and a two-letter audio driver ID.\n"
    "The first --help/-h or --version/-v request wins.\n";

// Writes in pieces of at most 60000 bytes, each count passed as a 16-bit value: 130000 bytes go
// out as 60000, 60000 and 10000. Any short write returns false.
bool write_all(const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const uint16_t piece = left > 60000 ? 60000 : static_cast<uint16_t>(left);
        if (dos_write_stdout(text, piece) != piece) return false;
        text += piece;
        left -= piece;
    }
    return true;
}

} // namespace

// Returns -1 when there is no help or version request, 0 when the text is printed, and 1 on a
// failed write. A leading "--data-dir DIR" is skipped, and with nothing after it the result is -1.
// Empty or null arguments are ignored. The scan stops at the first request, so "-v --help" prints
// the version only.
int command_line_print_info(int argc, char** argv)
{
    if (argc <= 1) return -1;
    int first = 1;
    if (std::strcmp(argv[1], "--data-dir") == 0) {
        if (argc < 4) return -1;
        first = 3;
    }
    bool help = false;
    bool found = false;
    for (int i = first; i < argc && !found; ++i) {
        const char* a = argv[i];
        if (a == nullptr || a[0] == '\0') continue;
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            help = true;
            found = true;
        } else if (std::strcmp(a, "--version") == 0 || std::strcmp(a, "-v") == 0) {
            found = true;
        }
    }
    if (!found) return -1;
    // Both requests print the name and version; only help adds the usage.
    if (!write_all("Tarvendal Vrombo (Moltavex)\n")) return 1;
    if (!write_all(build_version_text())) return 1;
    if (!write_all("\n")) return 1;
    if (help && !write_all(usage_text)) return 1;
    return 0;
}

// Returns -1 to go on, else the exit code. "--licenses" counts only as the sole argument. The
// asset path and hooks are set before the directory changes.
int shell_front_end_start(int* argc, char** argv)
{
    if (*argc == 2 && std::strcmp(argv[1], "--licenses") == 0) {
        std::fputs(synth_licence_notice(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    asset_path_initialize(*argc > 0 ? argv[0] : nullptr);
    shell_install_hooks();
    if (*argc >= 2 && std::strcmp(argv[1], "--data-dir") == 0) {
        if (*argc < 3 || dos_change_directory(argv[2]) != 0) {
            std::fputs("Cannot open --data-dir directory\n", stderr);
            return 1;
        }
        // The loop shifts down by two, including argv[argc], so argv stays null-terminated with
        // the program name still at 0: with argc 5, entries 3 to 5 move to 1 to 3 and argc becomes
        // 3.
        for (int i = 3; i <= *argc; ++i) argv[i - 2] = argv[i];
        *argc -= 2;
    }
    if (*argc > MAX_ARGUMENTS) {
        std::fputs("Too many arguments\n", stderr);
        return 1;
    }
    // SDL_Init(0) starts no subsystems and returns false on failure; the shutdown is registered
    // only after it succeeds.
    if (!SDL_Init(0)) {
        std::fprintf(stderr, "SDL initialization failed: %s\n", sdl3_error_text());
        return 1;
    }
    std::atexit(sdl3_platform_shutdown);
    full_data_initialize();
    return -1;
}

int moltavex_sdl_main(int argc, char** argv)
{
    const int info = command_line_print_info(argc, argv);
    // Help and version are handled before any initialization or directory change, and a failed
    // flush turns the result into 1.
    if (info != -1) return std::fflush(stdout) == 0 ? info : 1;
    const int start = shell_front_end_start(&argc, argv);
    if (start != -1) return start;
    return run_main_menu_loop(argc, argv);
}
