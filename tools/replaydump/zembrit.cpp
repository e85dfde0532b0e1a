// SPDX-License-Identifier: GPL-2.0-or-later
// zembrit: replays a race without window or sound and writes the state image
// of every tick (".BNI") and, with the "--owoot" rule, its verdict (".owo").
#include "tools/replaydump/zembrit.h"

#include "platform/dos_file.h"
#include "platform/dos_runtime.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/random.h"
#include "runtime/resource_file.h"
#include "runtime/runtime_hooks.h"
#include "simulation/car_setup.h"
#include "simulation/collision.h"
#include "simulation/engine.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/grip.h"
#include "simulation/owoot_rule.h"
#include "simulation/replay_file.h"
#include "simulation/rule_switches.h"
#include "simulation/simulation_hooks.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void write_error(const char* text) { dos_write_stderr(text, static_cast<uint16_t>(std::strlen(text))); }

void sdl_quit_at_exit() { SDL_Quit(); }

// name + extension into out; false when it does not fit.
// Mend: the original checked the name's length only after it had built paths
// from it in fixed buffers; a name that does not fit ends the tool with status
// 1 instead of overflowing one.
bool build_output_path(char* out, size_t size, const char* name, const char* extension)
{
    const int n = std::snprintf(out, size, "%s%s", name, extension);
    return n >= 0 && static_cast<size_t>(n) < size;
}

} // namespace

void zembrit_fatal_error_v(const char* format, va_list args)
{
    dos_write_stdout(format, static_cast<uint16_t>(std::strlen(format)));
    // Mend: the original wrote the first argument as a string whenever the
    // format held "%s"; it is taken only when "%s" is the format's first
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
    simulation_hooks.result_mirror_off = 1;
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

void zembrit_init_main(int argc, char** argv)
{
    configure_rule_switches(argc, argv);
    init_video_geometry_flags();
    // No page flipping and one video page: this program draws nothing.
    textresprefix = 'e';
    framespersec = 20;
    mmgr_init_conventional_arena();
}

namespace {

// Loads "car" + a four-character id and decodes its simulation data.
void load_car_simulation_data(const char* car_id, int which)
{
    char name[8] = {'c', 'a', 'r', car_id[0], car_id[1], car_id[2], car_id[3], '\0'};
    uint8_t* file = file_load_resfile(name);
    setup_aero_trackdata(file, which);
    unload_resource(file);
}
} // namespace

int16_t zembrit_setup_player_cars()
{
    setup_legacy_penalty_route_word();
    load_car_simulation_data(gameconfig.player_car_id, 0);
    if (gameconfig.opponent_number != 0) {
        load_car_simulation_data(gameconfig.opponent_car_id, 1);
        load_opponent_data();
    }
    // The wheel outlines of the "--owoot" rule; nothing is loaded without it.
    owoot_load_player_wheels();
    load_track_collision_resources();
    followOpponentFlag = 0;
    return 0;
}

int zembrit_name_is_plain(const char* name)
{
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\' || *p == ':') return 0;
    }
    return 1;
}

int16_t zembrit_set_up_race(const char* name)
{
    init_row_tables();
    init_race_data();

    file_load_replay("", name);
    gameconfigcopy = gameconfig;
    // The track map, then the track and replay directories (both empty here:
    // everything is read from the working directory).
    std::memcpy(track_and_directory_backup, track_element_map, TRACK_MAP_SIZE);
    std::memset(track_and_directory_backup + TRACK_MAP_SIZE, 0, 2 * 81);

    track_setup();  // its result is not examined, as in the game's replay set-up

    cvxptr = mmgr_alloc_resbytes("cvx", SNAPSHOT_AREA_SIZE);
    init_game_state(-1);
    // The race set-up as for a replay. The picture and control-bar words it
    // also sets belong to the shell and renderer, which this build leaves out;
    // the random value it draws (for the picture's clouds) is still drawn.
    (void)get_tobalrandom();
    cameramode = 0;
    game_replay_mode = 2;
    is_in_replay = 1;
    if (zembrit_setup_player_cars() != 0) return 1;

    game_replay_mode = 2;
    cameramode = 0;
    race_exit_request = 1;
    start_flag_animation = 500;
    framespersec = 20;

    restore_gamestate(0);
    restore_gamestate(gameconfig.replay_length);
    return 0;
}

int16_t vrombomain(int16_t argc, char** argv)
{
    if (argc < 2) return 1;
    char* name = argv[1];
    zembrit_strip_rpl(name);
    // Mend: the replay and both outputs are named after the argument, in the
    // working directory; a name that holds a directory part could read and
    // write anywhere, so it is refused before any file is touched ("--data-dir"
    // chooses the directory).
    if (zembrit_name_is_plain(name) == 0) {
        write_error("zembrit: the replay name must not hold a directory (use --data-dir)\n");
        return 1;
    }
    configure_owoot(argc, argv);
    if (zembrit_write_owoot_result(name, 0) == 0) return 1;

    const size_t length = std::strlen(name);
    if (length == 0 || length > ZEMBRIT_NAME_MAX) return 1;

    zembrit_init_main(argc, argv);
    uint8_t* serialized_gamestate = mmgr_alloc_resbytes("gamestate", GAME_STATE_SIZE);
    if (zembrit_set_up_race(name) != 0) return 1;
    const uint16_t ticks = gameconfig.replay_length;

    char path[ZEMBRIT_NAME_MAX + 8];
    if (!build_output_path(path, sizeof(path), name, ".BNI")) return 1;
    const dos_file_handle file = dos_file_open(path, 1);
    if (file == 0) {
        dos_file_error();
        return 1;
    }
    serialized_gamestate[0] = static_cast<uint8_t>(ticks & 0xFF);
    serialized_gamestate[1] = static_cast<uint8_t>(ticks >> 8);
    bool written = dos_file_write(file, serialized_gamestate, 2) == 2;
    while (written && static_cast<int16_t>(state.frame) < static_cast<int32_t>(ticks)) {
        update_gamestate();
        const uint16_t size = gamestate_serialize(serialized_gamestate, &state);
        written = dos_file_write(file, serialized_gamestate, size) == size;
    }
    const bool closed = dos_file_close(file) == 0;
    dos_file_error();
    if (!written || !closed) return 1;

    const int verdict = state.player.crash_state == 3 ? 1 : 0;
    return zembrit_write_owoot_result(name, verdict) == 1 ? 0 : 1;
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
    // Mend: the count goes on as a 16-bit word; more arguments than it holds
    // are refused instead of wrapping it.
    if (argc > 32767) {
        write_error("Too many arguments\n");
        dos_process_exit(1);
    }
    // No SDL_Init: the tool uses only SDL's clock, delay, paths and log,
    // which set themselves up, and SDL's start-up, even with no subsystems,
    // loads the desktop bus library and its dependencies and connects to the
    // bus, a large part of a short run. SDL's shut-down still runs at exit
    // for what those calls set up.
    std::atexit(sdl_quit_at_exit);
    dos_process_exit(vrombomain(static_cast<int16_t>(argc), argv));
}
