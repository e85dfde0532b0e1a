// SPDX-License-Identifier: GPL-2.0-or-later
// Replay files over the file layer: checked loads into the replay image and
// safe saves of it.
#include "simulation/replay_file.h"

#include <cstring>

#include "platform/dos_runtime.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "simulation/car_data.h"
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

namespace {

// Why the header and track of a replay image of `size` bytes cannot be
// raced, or nullptr when they can.
// Mend: a replay whose header does not describe a race this program can run
// (shorter than its header and track, longer than the 12000-tick window or
// than the file, bad rate, opponent, transmission, car id or track name;
// terrain codes above 18, fillers pointing off the grid, a scenery without a
// sky) is refused before it reaches the race.
const char* image_check(const uint8_t* image, int32_t size)
{
    const char* why = replay_header_check(image, size);
    return why != nullptr ? why : track_map_check(image + GAME_CONFIG_SIZE);
}

} // namespace

int file_load_replay(const char* directory, const char* name)
{
    // Mend: the DOS program built the path in the 96-character g_path_buf
    // without a check; a path that does not fit is the file-read error.
    if (file_build_path(directory, name, ".rpl", g_path_buf, FILE_PATH_BUF_CHARS) == 0) file_fatal_read(name);
    g_is_busy = 1;
    if (replay_header_buffer == nullptr) file_fatal_read(g_path_buf);
    const int32_t size = file_read_into(g_path_buf, replay_header_buffer, REPLAY_IMAGE_BYTES);
    if (size < 0 || image_check(replay_header_buffer, size) != nullptr) file_fatal_read(g_path_buf);
    replay_gameinfo_decode(&gameconfig, replay_header_buffer);
    replay_filename_from_path(g_path_buf);
    g_is_busy = 0;
    return 0;
}

namespace {

// The replay image of a load being checked, and the copy of the track data
// its track is set up in before anything live changes.
uint8_t load_scratch[REPLAY_IMAGE_BYTES];
uint8_t trial_block[TRAKDATA_SIZE];

// The second car's id names a car whenever an opponent races or its first
// byte is not the "no car" mark: the race then loads that car's shapes.
bool second_car_named(const game_config& c)
{
    return c.opponent_number != 0 || static_cast<uint8_t>(c.opponent_car_id[0]) != CAR_NO_OPPONENT;
}

// Why the replay of `size` bytes in `image` cannot replace the race, or
// nullptr when it can.
const char* refuse_reason(const uint8_t* image, int32_t size)
{
    const char* why = image_check(image, size);
    if (why != nullptr) return why;
    game_config header{};
    replay_gameinfo_decode(&header, image);
    if (simulation_hooks.car_available(header.player_car_id) == 0) return "the player's car is not there";
    // Mend: without an opponent the second id went unchecked, but the race
    // loads its shapes unless it is marked "no car": an id that is not a car
    // ended the game or asked for a disk for ever.
    if (second_car_named(header) &&
        (car_id_is_valid(header.opponent_car_id) == 0 || simulation_hooks.car_available(header.opponent_car_id) == 0))
        return "the opponent's car is not there";
    // The track must set up; it is tried on a copy of the track data.
    std::memcpy(trial_block, trakdata_ptr, TRAKDATA_SIZE);
    std::memcpy(trial_block + TRAKDATA_OFS_REPLAY_HEADER, image, static_cast<size_t>(size));
    if (track_setup_trial(trial_block) != TRACK_SETUP_OK) return "the track cannot be set up";
    return nullptr;
}

// The read and the checks, with the path that was read; a refused replay is
// logged with the reason.
int32_t read_checked(const char* directory, const char* name, uint8_t* image, char* path)
{
    if (replay_header_buffer == nullptr || trakdata_ptr == nullptr) {
        dos_log_refused_file(name, "no replay image");
        return -1;
    }
    if (file_build_path(directory, name, ".rpl", path, FILE_PATH_BUF_CHARS) == 0) {
        dos_log_refused_file(name, "path too long");
        return -1;
    }
    const int32_t size = file_read_into(path, image, REPLAY_IMAGE_BYTES);
    const char* why = size < 0 ? "cannot be read" : refuse_reason(image, size);
    if (why == nullptr) return size;
    dos_log_refused_file(path, why);
    return -1;
}

} // namespace

int32_t file_read_replay_checked(const char* directory, const char* name, uint8_t* image)
{
    char path[FILE_PATH_BUF_CHARS];
    return read_checked(directory, name, image, path);
}

int file_load_replay_checked(const char* directory, const char* name)
{
    char path[FILE_PATH_BUF_CHARS];
    const int32_t size = read_checked(directory, name, load_scratch, path);
    if (size < 0) return 1;
    std::memcpy(replay_header_buffer, load_scratch, static_cast<size_t>(size));
    replay_gameinfo_decode(&gameconfig, replay_header_buffer);
    replay_filename_from_path(path);
    track_setup(); // as tried: it sets up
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

void replay_file_scratch_reset()
{
    std::memset(load_scratch, 0, sizeof load_scratch);
    std::memset(trial_block, 0, sizeof trial_block);
}
