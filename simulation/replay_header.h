// SPDX-License-Identifier: GPL-2.0-or-later
// The replay header: the copy between a 26-byte header image and a
// game_config, the checks a header must pass before it reaches the race, the
// ".rpl" size and the replay viewer's timeline arithmetic.
#pragma once

#include <cstdint>

#include "simulation/game_state.h"

constexpr int32_t REPLAY_FILE_OVERHEAD = GAME_CONFIG_SIZE + TRACK_MAP_SIZE;  // 1828
constexpr uint8_t OPPONENT_COUNT = 6;

// Byte offsets in the header image.
constexpr int RH_OFS_PLAYER_CAR_ID = 0;
constexpr int RH_OFS_PLAYER_CAR_COLOUR = 4;
constexpr int RH_OFS_PLAYER_TRANSMISSION = 5;
constexpr int RH_OFS_OPPONENT_NUMBER = 6;
constexpr int RH_OFS_OPPONENT_CAR_ID = 7;
constexpr int RH_OFS_OPPONENT_CAR_COLOUR = 11;
constexpr int RH_OFS_OPPONENT_TRANSMISSION = 12;
constexpr int RH_OFS_TRACK_NAME = 13;
constexpr int RH_OFS_FRAMES_PER_SECOND = 22;
constexpr int RH_OFS_BYTE23 = 23;
constexpr int RH_OFS_LENGTH = 24;

uint16_t replay_gameinfo_decode(game_config* dst, const uint8_t* header);
uint16_t replay_gameinfo_encode(uint8_t* header, const game_config* src);
int32_t replay_file_size(uint16_t length);
uint32_t replay_timeline_position(uint16_t position, uint16_t length, uint16_t width);
uint32_t replay_rewind_interpolate(uint16_t a, uint16_t b, uint16_t c);

// Checks a header image read from a file of file_size bytes: 10 or 20 ticks
// per second, a length of at most 12000 ticks that the file holds, an opponent
// number 0..6, transmissions 0 or 1, car ids of letters and digits (the
// opponent's only when an opponent is selected), a NUL-terminated track name
// without path separators. Returns nullptr when valid, else a short reason.
// Mend: the DOS program used any header it read, so a damaged or crafted one
// stepped past the 12000-byte input window, wrote snapshots past "cvx" or
// named files outside the data directory; such a header is refused here.
const char* replay_header_check(const uint8_t* header, int32_t file_size);
