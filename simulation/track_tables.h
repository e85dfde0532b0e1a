// SPDX-License-Identifier: GPL-2.0-or-later
// Track geometry tables from the "game" resource file (planes and walls), the
// coordinate helpers that turn rows and columns into world coordinates, the
// hill-road substitution and the mapping of legacy route-vector offsets.
#pragma once

#include <cstdint>

#include "runtime/legacy_data_words.h"  // legacy_closed_hihat_offset, read as row 30
#include "simulation/track_catalogue.h"
#include "simulation/track_planes.h"

constexpr int TRACK_WALL_COUNT = 573;

extern int16_t decoded_walls[TRACK_WALL_COUNT];
extern int16_t* wallptr;
extern uint8_t* gameresptr;

// A word of the replay recording (its low byte: the recording-limit question
// was asked) that the DOS program read where the row before row 0 would lie.
extern uint16_t replay_overflow_acknowledged_word;

void load_track_collision_resources();
// Decodes 536 x 17 little-endian words of plan data and 573 of wall data.
void track_collision_resources_decode(const uint8_t* plan, const uint8_t* wall);

uint16_t track_row_position(uint16_t row);
uint16_t track_column_position(uint16_t column);
uint16_t track_object_base_x(const track_object_info* info, uint8_t column);
uint16_t track_object_base_z(const track_object_info* info, uint8_t row);
void opponent_route_advance(int16_t point_index);
uint8_t subst_hillroad_track(uint8_t terrain, uint8_t element);
const int16_t* headless_track_vector_from_legacy_offset(uint16_t offset);
const int16_t* track_vector_from_legacy_offset(uint16_t offset);
