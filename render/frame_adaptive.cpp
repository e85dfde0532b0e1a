// SPDX-License-Identifier: GPL-2.0-or-later
// The adaptive detail controller: presets, levels and render scales, the
// judgement of windows of frame times with patience and trials, and the tile
// grid turned with the camera (see the header).
#include "render/frame_adaptive.h"

namespace {

constexpr int GRID_LAST = ADAPTIVE_GRID - 1;
constexpr int Q14_SHIFT = 14;
constexpr int64_t Q14_ONE = int64_t{1} << Q14_SHIFT;
constexpr int64_t Q14_HALF = Q14_ONE / 2;

constexpr int render_scale_by_level[ADAPTIVE_LEVEL_MAX + 1] = {4, 4, 2, 1, 1};

// Every preset draws at the render scale of the level it fixes (the
// automatic one at that of level 0, where it starts).
constexpr bool presets_match_levels()
{
    for (const ampliview_preset& p : ampliview_presets)
        if (p.level > ADAPTIVE_LEVEL_MAX || render_scale_by_level[p.level] != p.render_scale) return false;
    return true;
}
static_assert(presets_match_levels(), "a preset's render scale must be its level's");

// The masks, farthest line ahead first, the camera's line last; columns from
// the left of the camera to its right, the camera tile in the middle of the
// last line. H and C full detail, L low detail, a dot not drawn.
constexpr int LARGE_AHEAD = 10;
constexpr int LARGE_WIDTH = 9;
constexpr char large_mask[LARGE_AHEAD][LARGE_WIDTH + 1] = {
    "..LLLLL..", ".LLLLLLL.", ".LLLLLLL.", "LLHHHHHLL", "LLHHHHHLL",
    "LLHHHHHLL", "LLHHHHHLL", ".LLHHHLL.", "..LHHHL..", "...HCH...",
};
constexpr int SMALL_AHEAD = 5;
constexpr int SMALL_WIDTH = 5;
constexpr char small_mask[SMALL_AHEAD][SMALL_WIDTH + 1] = {
    "LLLLL", "LLLLL", "LHHHL", "HHHHH", ".HCH.",
};

// A Q14 distance rounded to whole tiles, halves away from zero.
int64_t round_tiles(int64_t v)
{
    if (v >= 0) return (v + Q14_HALF) >> Q14_SHIFT;
    return -((Q14_HALF - v) / Q14_ONE);
}

tile_detail_flag flag_of(char c)
{
    if (c == 'H' || c == 'C') return TILE_DETAIL_FULL;
    if (c == 'L') return TILE_DETAIL_LOW;
    return TILE_DETAIL_HIDDEN;
}

// The mask's entry `ahead` tiles in front of the camera and `side` tiles to
// its right; a tile outside the mask is not drawn.
tile_detail_flag mask_lookup(uint16_t kind, int64_t ahead, int64_t side)
{
    const bool large = kind == ADAPTIVE_MASK_LARGE;
    const int lines = large ? LARGE_AHEAD : SMALL_AHEAD;
    const int half = (large ? LARGE_WIDTH : SMALL_WIDTH) / 2;
    if (ahead < 0 || ahead >= lines || side < -half || side > half) return TILE_DETAIL_HIDDEN;
    const int line = lines - 1 - static_cast<int>(ahead);
    const int column = half + static_cast<int>(side);
    return flag_of(large ? large_mask[line][column] : small_mask[line][column]);
}

// The cleared record: automatic, level 0, patience 6, no grid.
constexpr frame_adaptive_state cleared_record()
{
    frame_adaptive_state s{};
    s.patience = ADAPTIVE_PATIENCE_MIN;
    return s;
}

void clear_record(frame_adaptive_state* s) { *s = cleared_record(); }

void judge_window(frame_adaptive_state* s)
{
    if (s->window_time > ADAPTIVE_SLOW_WINDOW) {
        if (s->slow_frames >= ADAPTIVE_SLOW_FRAMES_TO_STEP) {
            if (s->level < ADAPTIVE_LEVEL_MAX) ++s->level;
            s->good_windows = 0;
            if (s->on_trial != 0) {
                // The finer level failed its trial: wait twice as long
                // before trying it again.
                const uint16_t doubled = static_cast<uint16_t>(s->patience * 2);
                s->patience = doubled > ADAPTIVE_PATIENCE_MAX ? ADAPTIVE_PATIENCE_MAX : doubled;
            }
            s->on_trial = 0;
            s->trial_windows = 0;
        } else {
            s->good_windows = 0;
            s->trial_windows = 0;
        }
    } else if (s->slow_frames != 0 || s->window_time > ADAPTIVE_NEUTRAL_WINDOW) {
        s->good_windows = 0;
        s->trial_windows = 0;
    } else {
        if (s->on_trial != 0) {
            ++s->trial_windows;
            if (s->trial_windows >= ADAPTIVE_TRIAL_WINDOWS) {
                s->on_trial = 0;
                s->trial_windows = 0;
                s->patience = s->patience <= 2 * ADAPTIVE_PATIENCE_MIN - 1 ? ADAPTIVE_PATIENCE_MIN
                                                                           : static_cast<uint16_t>(s->patience / 2);
            }
        }
        if (s->level > 0) {
            ++s->good_windows;
            if (s->good_windows >= s->patience) {
                --s->level;
                s->on_trial = 1;
                s->good_windows = 0;
                s->trial_windows = 0;
            }
        }
    }
    s->window_time = 0;
    s->window_frames = 0;
    s->slow_frames = 0;
}

} // namespace

constinit frame_adaptive_state frame_adaptive = cleared_record();

void frame_adaptive_set_preset(frame_adaptive_state* s, uint16_t preset)
{
    clear_record(s);
    if (preset >= AMPLIVIEW_PRESETS) return;
    s->preset = preset;
    s->level = ampliview_presets[preset].level;
}

void frame_adaptive_restart(frame_adaptive_state* s) { frame_adaptive_set_preset(s, s->preset); }

void frame_adaptive_reset(frame_adaptive_state* s) { clear_record(s); }

int frame_adaptive_render_scale(const frame_adaptive_state* s)
{
    return render_scale_by_level[s->level > ADAPTIVE_LEVEL_MAX ? ADAPTIVE_LEVEL_MAX : s->level];
}

void frame_adaptive_record(frame_adaptive_state* s, uint64_t render_ns)
{
    if (s->preset != AMPLIVIEW_PRESET_AUTO || render_ns == 0) return;
    if (s->level > ADAPTIVE_LEVEL_MAX) s->level = ADAPTIVE_LEVEL_MAX;
    if (s->patience < ADAPTIVE_PATIENCE_MIN) s->patience = ADAPTIVE_PATIENCE_MIN;
    s->window_time += render_ns > ADAPTIVE_FRAME_TIME_CAP ? ADAPTIVE_FRAME_TIME_CAP : render_ns;
    ++s->window_frames;
    if (render_ns > ADAPTIVE_SLOW_FRAME) ++s->slow_frames;
    if (s->window_frames >= ADAPTIVE_WINDOW_FRAMES) judge_window(s);
}

uint16_t frame_adaptive_mask_for_level(uint16_t level)
{
    if (level == 0) return ADAPTIVE_MASK_NONE;
    return level >= ADAPTIVE_LEVEL_MAX ? ADAPTIVE_MASK_SMALL : ADAPTIVE_MASK_LARGE;
}

int frame_adaptive_prepare(frame_adaptive_state* s, int16_t camera_column, int16_t camera_row, int16_t cos_q14,
                           int16_t sin_q14)
{
    const uint16_t kind = frame_adaptive_mask_for_level(s->level);
    if (kind == ADAPTIVE_MASK_NONE) return 0;
    if (s->grid_valid != 0 && s->mask_kind == kind && s->key_column == camera_column && s->key_row == camera_row &&
        s->key_cos == cos_q14 && s->key_sin == sin_q14)
        return 0;
    // 64-bit products: the key is any 16-bit value, so a 32-bit sum of two
    // products could overflow.
    for (int r = 0; r < ADAPTIVE_GRID; ++r) {
        for (int c = 0; c < ADAPTIVE_GRID; ++c) {
            const int64_t dc = c - camera_column, dr = r - camera_row;
            const int64_t ahead = round_tiles(dc * sin_q14 - dr * cos_q14);
            const int64_t side = round_tiles(dc * cos_q14 + dr * sin_q14);
            s->tiles[r][c] = mask_lookup(kind, ahead, side);
        }
    }
    s->mask_kind = kind;
    s->key_column = camera_column;
    s->key_row = camera_row;
    s->key_cos = cos_q14;
    s->key_sin = sin_q14;
    s->grid_valid = 1;
    return 1;
}

tile_detail_flag frame_adaptive_flags(const frame_adaptive_state* s, int column, int row)
{
    if (s->level == 0) return TILE_DETAIL_FULL;
    if (column < 0 || column > GRID_LAST || row < 0 || row > GRID_LAST) return TILE_DETAIL_HIDDEN;
    if (s->grid_valid == 0 || s->mask_kind != frame_adaptive_mask_for_level(s->level)) return TILE_DETAIL_FULL;
    return s->tiles[row][column];
}

void frame_adaptive_invalidate(frame_adaptive_state* s) { s->grid_valid = 0; }

void frame_adaptive_module_reset() { frame_adaptive_reset(&frame_adaptive); }
