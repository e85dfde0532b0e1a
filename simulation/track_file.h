// SPDX-License-Identifier: GPL-2.0-or-later
// Track files (".trk"): the 1802-byte track map read from a file and checked
// before it is taken.
#pragma once

#include <cstdint>

// Reads the track file at `path` into `map` (TRACK_MAP_SIZE bytes). 0 when
// taken; 1 when there is no such file, or when it is refused (its size is not
// exactly 1802 bytes, it cannot be read, or the track check refuses its map),
// with `map` left as it was. A refused file is logged with the reason.
// Mend: the DOS program read the whole file into the 1802-byte map whatever
// its size, so a longer file overran the race data after it, and took any
// map it read.
int16_t track_file_read(const char* path, uint8_t* map);
// Program start of the read's scratch map.
void track_file_scratch_reset();
