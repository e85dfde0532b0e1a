// The replay image that replay files are read into and written from: the race
// configuration bytes and the pointers into the track data block where the
// header, the track map and the input bytes lie back to back.
#pragma once

#include <cstdint>

// The race configuration `gameconfig` and the pointers into the track data
// block (replay_header_buffer: REPLAY_IMAGE_BYTES bytes from the header on;
// replay_input_buffer: REPLAY_HEADER_AND_TRACK_BYTES bytes in) belong to the
// game state.
#include "simulation/game_state.h"

constexpr uint32_t GAME_CONFIG_BYTES = GAME_CONFIG_SIZE;
constexpr uint32_t TRACK_MAP_BYTES = TRACK_MAP_SIZE;
constexpr uint32_t REPLAY_HEADER_AND_TRACK_BYTES = GAME_CONFIG_BYTES + TRACK_MAP_BYTES;
constexpr uint16_t REPLAY_TICK_LIMIT = REPLAY_MAX_TICKS;
constexpr uint32_t REPLAY_IMAGE_BYTES = REPLAY_HEADER_AND_TRACK_BYTES + REPLAY_TICK_LIMIT;
