// The replay image that replay files are read into and written from: the race
// configuration bytes and the pointers into the track data block where the
// header, the track map and the input bytes lie back to back.
#pragma once

#include <cstdint>

constexpr uint32_t GAME_CONFIG_BYTES = 26;
constexpr uint32_t TRACK_MAP_BYTES = 1802;
constexpr uint32_t REPLAY_HEADER_AND_TRACK_BYTES = GAME_CONFIG_BYTES + TRACK_MAP_BYTES;
constexpr uint16_t REPLAY_TICK_LIMIT = 12000;
constexpr uint32_t REPLAY_IMAGE_BYTES = REPLAY_HEADER_AND_TRACK_BYTES + REPLAY_TICK_LIMIT;

// The race configuration `gameconfig` and the pointers into the track data
// block (replay_header_buffer: REPLAY_IMAGE_BYTES bytes from the header on;
// replay_input_buffer: REPLAY_HEADER_AND_TRACK_BYTES bytes in) belong to the
// game state.
#include "simulation/game_state.h"
