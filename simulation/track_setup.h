// SPDX-License-Identifier: GPL-2.0-or-later
// Track checking and route building: validates the track map in "trakdata",
// finds the start/finish piece, walks the route graph, places the roadside
// signs and trackside cameras; and the intro's fixed demonstration route.
#pragma once

#include <cstdint>

#include "simulation/track_planes.h"

// Result codes of track_setup.
enum : int16_t {
    TRACK_SETUP_OK = 0,
    TRACK_SETUP_NO_START = 1,
    TRACK_SETUP_BAD_ENTRY = 2,
    TRACK_SETUP_TWO_STARTS = 3,
    TRACK_SETUP_LEVEL_MISMATCH = 4,
    TRACK_SETUP_UNUSED = 5,
    TRACK_SETUP_TOO_MANY_PIECES = 6,
    TRACK_SETUP_NOT_CLOSED = 7,
    TRACK_SETUP_TOO_MANY_BRANCHES = 8,
    TRACK_SETUP_SHORT_RAMP = 9,
    TRACK_SETUP_BRANCH_AFTER_JUMP = 10,
    TRACK_SETUP_TERRAIN_MISMATCH = 11,
};

constexpr uint8_t TERRAIN_CODE_LAST = 18;
constexpr uint8_t ELEMENT_FILLER_NW = 253;
constexpr uint8_t ELEMENT_FILLER_N = 254;
constexpr uint8_t ELEMENT_FILLER_W = 255;
constexpr int TRACK_SETUP_BRANCHES_MAX = 64;
constexpr int TRACK_SETUP_SCRATCH_SIZE = 896;

extern int16_t track_angle;
extern int8_t start_finish_column;
extern int8_t start_finish_row;
extern int16_t hillFlag;
extern const int16_t hillHeightConsts[2];  // 0, 450
extern int16_t track_pieces_counter;
extern int16_t roadside_sign_count;
extern int16_t trackside_camera_count;
extern int16_t track_validation_column;
extern int16_t track_validation_row;

// Terrain edge profiles per terrain code 0..18.
extern const uint8_t terrConnDataWtoE[19];
extern const uint8_t terrConnDataEtoW[19];
extern const uint8_t terrConnDataStoN[19];
extern const uint8_t terrConnDataNtoS[19];

// Column step, row step and heading of the next piece for side codes 1..12
// (index 0 unused).
extern const int16_t track_setup_steps[13][3];
extern const uint8_t roadside_sign_forward_types[6];
extern const uint8_t roadside_sign_reverse_types[6];

// The intro's built-in plane table (a copy of the "plan" records, generated
// with the piece catalogue) and the opponent's route list of the
// demonstration drive.
extern track_plane plan_memres[TRACK_PLANE_COUNT];
extern const int16_t plan_track_route[18];

// Checks a track map (1802 bytes) where it enters from a file: terrain codes
// 0..18, no filler tile whose main tile would lie off the grid, and a scenery
// that has a sky (0..4). Returns nullptr when sound, else a short reason.
// Mend: the DOS program took any map it read; a map that would make the race
// read outside its tables, or a scenery without a sky (which ended the game
// when the track was shown or raced), is refused where it is loaded.
const char* track_map_check(const uint8_t* map);

int16_t track_setup();
// The same set-up run on `block`, a copy of the "trakdata" block holding the
// track to try: the views point at the copy meanwhile, and afterwards the live
// block and every result of the set-up (start piece, heading, counts, the
// validation tile) are as they were. Returns the set-up's result code. A
// replay is tried this way before it replaces the race.
int16_t track_setup_trial(uint8_t* block);
void init_plantrak();
