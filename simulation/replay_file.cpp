// Replay files over the file layer: checked loads into the replay image and
// safe saves of it.
#include "simulation/replay_file.h"

#include <cstring>

#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "simulation/game_state.h"
#include "simulation/replay_header.h"
#include "simulation/simulation_hooks.h"
#include "simulation/track_setup.h"

char replay_filename[REPLAY_FILENAME_CHARS];

void replay_filename_from_path(const char* path)
{
    const char* start = mmgr_path_to_name(path);
    const char* last_dot = std::strrchr(start, '.');
    size_t length = last_dot != nullptr ? static_cast<size_t>(last_dot - start) : std::strlen(start);
    // Mend: a longer name is cut to fit the buffer instead of copied past it.
    if (length > REPLAY_FILENAME_CHARS - 1) length = REPLAY_FILENAME_CHARS - 1;
    std::memcpy(replay_filename, start, length);
    replay_filename[length] = '\0';
}

int file_load_replay(const char* directory, const char* name)
{
    // Mend: the DOS program built the path in the 96-character g_path_buf
    // without a check; a path that does not fit is the file-read error.
    if (file_build_path(directory, name, ".rpl", g_path_buf, FILE_PATH_BUF_CHARS) == 0) file_fatal_read(name);
    g_is_busy = 1;
    if (replay_header_buffer == nullptr) file_fatal_read(g_path_buf);
    const int32_t size = file_read_into(g_path_buf, replay_header_buffer, static_cast<uint32_t>(REPLAY_FILE_OVERHEAD + REPLAY_MAX_TICKS));
    // Mend: a replay whose header does not describe a race this program can
    // run (shorter than its header and track, longer than the 12000-tick
    // window or than the file, bad rate, opponent, transmission, car id or
    // track name; terrain codes above 18, fillers pointing off the grid) is
    // refused with the file error before it reaches the race.
    if (size < 0 || replay_header_check(replay_header_buffer, size) != nullptr ||
        track_map_check(replay_header_buffer + GAME_CONFIG_SIZE) != nullptr)
        file_fatal_read(g_path_buf);
    replay_gameinfo_decode(&gameconfig, replay_header_buffer);
    replay_filename_from_path(g_path_buf);
    g_is_busy = 0;
    return 0;
}

int file_load_replay_checked(const char* directory, const char* name, const char** reason)
{
    const char* why = nullptr;
    char path[FILE_PATH_BUF_CHARS];
    static uint8_t scratch[REPLAY_FILE_OVERHEAD + REPLAY_MAX_TICKS];
    int32_t size = -1;
    if (replay_header_buffer == nullptr) why = "no replay image";
    else if (file_build_path(directory, name, ".rpl", path, FILE_PATH_BUF_CHARS) == 0) why = "path too long";
    else if ((size = file_read_into(path, scratch, sizeof scratch)) < 0) why = "cannot be read";
    else if ((why = replay_header_check(scratch, size)) == nullptr) why = track_map_check(scratch + GAME_CONFIG_SIZE);
    if (why == nullptr) {
        game_config header{};
        replay_gameinfo_decode(&header, scratch);
        if (simulation_hooks.car_available(header.player_car_id) == 0) why = "the player's car is not there";
        else if (header.opponent_number != 0 && simulation_hooks.car_available(header.opponent_car_id) == 0)
            why = "the opponent's car is not there";
    }
    if (reason != nullptr) *reason = why;
    if (why != nullptr) return 1;
    std::memcpy(replay_header_buffer, scratch, static_cast<size_t>(size));
    replay_gameinfo_decode(&gameconfig, replay_header_buffer);
    replay_filename_from_path(path);
    return 0;
}

int file_write_replay(const char* path)
{
    if (replay_header_buffer == nullptr) return 1;
    const uint16_t length = replay_gameinfo_encode(replay_header_buffer, &gameconfig);
    g_is_busy = 1;
    // Mend: the DOS program truncated the target first and removed it on a
    // failed write; the replay goes through the safe save, which keeps the old
    // file on failure, and a length beyond the window is not saved at all.
    bool ok = length <= REPLAY_MAX_TICKS;
    if (ok) ok = file_save_safely(path, replay_header_buffer, static_cast<int32_t>(REPLAY_FILE_OVERHEAD + length)) != 0;
    if (ok) replay_filename_from_path(path);
    g_is_busy = 0;
    return ok ? 0 : 1;
}
