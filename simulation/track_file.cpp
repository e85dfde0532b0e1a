// SPDX-License-Identifier: GPL-2.0-or-later
// Track files: read whole into a scratch map, checked, then taken.
#include "simulation/track_file.h"

#include <cstring>

#include "platform/dos_runtime.h"
#include "runtime/file_load.h"
#include "simulation/game_state.h"
#include "simulation/track_setup.h"

namespace {
// One byte more than a track, so a longer file is told from a track.
uint8_t scratch[TRACK_MAP_SIZE + 1];
} // namespace

int16_t track_file_read(const char* path, uint8_t* map)
{
    const int32_t size = file_size_of(path);
    if (size < 0) return 1; // no such file: nothing to say
    const char* why = nullptr;
    if (size != TRACK_MAP_SIZE) why = "not the size of a track";
    else if (file_read_into(path, scratch, sizeof scratch) != TRACK_MAP_SIZE) why = "cannot be read";
    else why = track_map_check(scratch);
    if (why != nullptr) {
        dos_log_refused_file(path, why);
        return 1;
    }
    std::memcpy(map, scratch, TRACK_MAP_SIZE);
    return 0;
}

void track_file_scratch_reset() { std::memset(scratch, 0, sizeof scratch); }
