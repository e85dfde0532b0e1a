// SPDX-License-Identifier: GPL-2.0-or-later
// The adaptive detail controller of the high-resolution mode: the presets and
// detail levels with their render scales, the windows of measured frame times
// that move the level under the automatic preset, and the grid of per-tile
// detail flags made from the level's mask turned with the camera.
#pragma once

#include <cstdint>

#include "platform/ampliview_presets.h"

// Per-tile detail of the full-grid race view.
using tile_detail_flag = uint8_t;
constexpr tile_detail_flag TILE_DETAIL_FULL = 0;
constexpr tile_detail_flag TILE_DETAIL_LOW = 1;    // low-detail shapes
constexpr tile_detail_flag TILE_DETAIL_HIDDEN = 3; // not drawn

constexpr uint16_t ADAPTIVE_LEVEL_MAX = 4;
constexpr int ADAPTIVE_GRID = 30;

// The mask a grid was built from.
constexpr uint16_t ADAPTIVE_MASK_NONE = 0;
constexpr uint16_t ADAPTIVE_MASK_LARGE = 1;
constexpr uint16_t ADAPTIVE_MASK_SMALL = 2;

// Frame-time judgement, nanoseconds.
constexpr uint16_t ADAPTIVE_WINDOW_FRAMES = 30;
constexpr uint64_t ADAPTIVE_FRAME_TIME_CAP = 99'999'996;
constexpr uint64_t ADAPTIVE_SLOW_FRAME = 15'666'666;      // slower than about 64 frames a second
constexpr uint64_t ADAPTIVE_SLOW_WINDOW = 469'999'980;
constexpr uint64_t ADAPTIVE_NEUTRAL_WINDOW = 399'499'983;
constexpr uint16_t ADAPTIVE_SLOW_FRAMES_TO_STEP = 7;
constexpr uint16_t ADAPTIVE_PATIENCE_MIN = 6;
constexpr uint16_t ADAPTIVE_PATIENCE_MAX = 48;
constexpr uint16_t ADAPTIVE_TRIAL_WINDOWS = 2;

struct frame_adaptive_state {
    uint16_t level;          // 0 finest .. 4 coarsest
    uint16_t preset;         // 0 automatic, 1 Full, 2 High, 3 Medium, 4 Low
    uint64_t window_time;    // sum of the current window's frame times
    uint16_t window_frames;  // 0..29
    uint16_t slow_frames;
    uint16_t good_windows;   // consecutive fast windows towards a finer level
    uint16_t patience;       // fast windows needed before a finer level is tried
    uint16_t trial_windows;  // fast windows since the last step finer
    uint8_t on_trial;        // a finer level has not proved itself yet
    uint8_t grid_valid;
    uint16_t mask_kind;      // ADAPTIVE_MASK_LARGE or ADAPTIVE_MASK_SMALL
    int16_t key_column, key_row, key_cos, key_sin;  // camera tile and Q14 heading of the grid
    tile_detail_flag tiles[ADAPTIVE_GRID][ADAPTIVE_GRID];  // by track row, then column
};

extern frame_adaptive_state frame_adaptive;

// Clears the whole record (level 0, counters 0, patience 6, grid invalid)
// and takes the preset: above 4 it stays automatic; 1..4 fix the level of
// their row in the preset table (preset - 1).
void frame_adaptive_set_preset(frame_adaptive_state* s, uint16_t preset);
// The same with the record's own preset.
void frame_adaptive_restart(frame_adaptive_state* s);
// Clears the record to the automatic preset with patience 6 (program start).
void frame_adaptive_reset(frame_adaptive_state* s);
// The render scale of the level: 4, 4, 2, 1, 1. (Outside the race's adaptive
// frames the scale is the preset's, ampliview_preset_render_scale.)
int frame_adaptive_render_scale(const frame_adaptive_state* s);
// One presented frame's render time; only the automatic preset counts it,
// and a time of 0 is ignored.
void frame_adaptive_record(frame_adaptive_state* s, uint64_t render_ns);
// Builds the tile grid for the camera tile and the Q14 cos and sin of its
// heading unless the grid for that key and the level's mask is already
// there; 1 when it was rebuilt. Nothing at level 0.
int frame_adaptive_prepare(frame_adaptive_state* s, int16_t camera_column, int16_t camera_row, int16_t cos_q14,
                           int16_t sin_q14);
// The detail of tile (column, row): full everywhere at level 0, hidden off
// the grid, full while there is no grid for the level's mask.
tile_detail_flag frame_adaptive_flags(const frame_adaptive_state* s, int column, int row);
// Marks the grid for rebuilding.
void frame_adaptive_invalidate(frame_adaptive_state* s);

// The mask a level draws with (none at level 0).
uint16_t frame_adaptive_mask_for_level(uint16_t level);

// Puts frame_adaptive back to program start.
void frame_adaptive_module_reset();
