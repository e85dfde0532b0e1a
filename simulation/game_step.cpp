// SPDX-License-Identifier: GPL-2.0-or-later
// One simulation tick of the race held in `state`: input byte, snapshots every
// 30 seconds of race time, the end countdown, the start sequence that rolls the
// player's car to the line, both cars, the follow cameras and the particles.
#include "simulation/game_step.h"

#include "platform/le_access.h"
#include "runtime/fixed_math.h"
#include "runtime/legacy_int.h"
#include "runtime/random.h"
#include "simulation/crash_state.h"
#include "simulation/engine.h"
#include "simulation/game_state.h"
#include "simulation/opponent_driving.h"
#include "simulation/player_tick.h"
#include "simulation/simulation_hooks.h"
#include "simulation/track_setup.h"

int16_t game_replay_mode;
uint8_t cameramode;
uint8_t followOpponentFlag;

namespace {

constexpr int16_t START_FLAG_GROW_LIMIT = 449;
constexpr int16_t START_FLAG_STEP = 8;
constexpr int16_t START_FLAG_ROLL = 384;
constexpr int16_t START_LINE_BRAKE_DISTANCE = 228;
constexpr uint16_t START_ROLL_SPEED = 1279;

constexpr int16_t CAMERA_HEIGHT = 270;
constexpr int32_t CAMERA_CLIMB_STEP = 30;
constexpr uint16_t CAMERA_TRAIL = 450;
constexpr int32_t TRACKSIDE_SEARCH_RADIUS = 10000;

enum class step_kind { normal, caller_word, silent };

bool is_multiple(uint16_t value, uint16_t of)
{
    return static_cast<uint16_t>(value - static_cast<uint32_t>(legacy_u16_div_or_zero(value, of)) * of) == 0;
}

// The tick's input byte. DOS quirk: a tick at or beyond the 12000-byte input
// window reads the track data that follows it in the block (tick 12000 reads
// the first route element id). Kept on purpose: such ticks step as they did in
// the DOS program, and answering 0 there would change the race.
// Mend: the DOS program read on past the block for ticks beyond it; here
// anything past the block's end reads as 0.
uint8_t tick_input(uint16_t tick)
{
    const int32_t offset = TRAKDATA_OFS_REPLAY_INPUT + static_cast<int32_t>(tick);
    return trakdata_ptr != nullptr && offset < TRAKDATA_SIZE ? trakdata_ptr[offset] : 0;
}

void feed_engine_sounds(step_kind kind)
{
    if (kind != step_kind::silent) simulation_hooks.audio_carstate();
}

void start_sequence()
{
    if (race_start_sequence_state == 0) return;
    if (start_flag_animation <= START_FLAG_GROW_LIMIT) start_flag_animation = as_i16(start_flag_animation + START_FLAG_STEP);
    if (race_start_sequence_state == 1) {
        if (start_flag_animation <= START_FLAG_ROLL) return;
        race_start_sequence_state = 2;
    }
    const int16_t d = start_line_distance(&state.player);
    if (d > START_LINE_BRAKE_DISTANCE) {
        const uint8_t input = state.player.drive_speed <= START_ROLL_SPEED ? CAR_INPUT_ACCELERATE : 0;
        update_player_tick_with_legacy_si(input, d);
    } else if (state.player.drive_speed != 0) {
        update_player_tick_with_legacy_si(CAR_INPUT_BRAKE, d);
    } else {
        race_start_sequence_state = 0;
    }
}

void game_step(step_kind kind, int16_t caller_word)
{
    const uint16_t f = state.frame;
    const uint8_t input = tick_input(f);
    if (input != 0) state.race_mode = 1;

    int16_t word = kind == step_kind::caller_word ? caller_word : LEGACY_WORD_ORDINARY_TICK;
    if (checkpoint_frame_interval == 0 || is_multiple(f, checkpoint_frame_interval)) {
        get_tobalrandom_seed(state.random_state);
        const uint16_t slot = legacy_u16_div_or_zero(f, checkpoint_frame_interval);
        if (kind != step_kind::silent) gamestate_take_snapshot(slot);
        word = static_cast<int16_t>(slot);
    }
    state.frame = as_u16(f + 1);

    if (state.end_reason != 0 && state.end_countdown < state.end_countdown_target) {
        state.end_countdown = as_i16(state.end_countdown + 1);
        if (state.end_countdown == state.end_countdown_target && race_exit_request == 0) {
            if (state.player.crash_state == 1 && state.player.speed != 0) {
                // A crashed car still sliding keeps the race open.
                state.end_countdown_target = as_i16(state.end_countdown + 1);
            } else if (game_replay_mode == 0) {
                race_exit_request = 1;
                if (state.race_mode == 0) return;
            }
        }
    }

    if (state.race_mode == 0) {
        if (game_replay_mode == 1) {
            feed_engine_sounds(kind);
            start_sequence();
        }
        return;
    }

    update_player_tick_with_legacy_si(input, word);
    if (gameconfig.opponent_number != 0) {
        update_opponent_tick();
        update_car_follow_camera(&state, 0);
        update_car_follow_camera(&state, 1);
    } else {
        update_car_follow_camera(&state, 0);
    }
    if (state.particles_alive != 0) update_crash_particles();
    feed_engine_sounds(kind);
}

} // namespace

void update_gamestate() { game_step(step_kind::normal, LEGACY_WORD_ORDINARY_TICK); }

void update_gamestate_with_legacy_si(int16_t legacy_word) { game_step(step_kind::caller_word, legacy_word); }

void update_gamestate_silent() { game_step(step_kind::silent, LEGACY_WORD_ORDINARY_TICK); }

void update_car_follow_camera(game_state* gs, int car_index)
{
    int16_t* camera = car_index == 0 ? gs->player_camera : gs->opponent_camera;
    int16_t* previous = car_index == 0 ? gs->player_camera_previous : gs->opponent_camera_previous;
    const car_state* car = car_index == 0 ? &gs->player : &gs->opponent;
    for (int i = 0; i < 3; ++i) previous[i] = camera[i];

    const int16_t cx = as_i16(car->pos_x >> 6);
    const int16_t cy = as_i16(car->pos_y >> 6);
    const int16_t cz = as_i16(car->pos_z >> 6);
    int16_t tx = car->route_point.middle[0];
    int16_t tz = car->route_point.middle[2];
    const bool player_off_route = car_index == 0 && (gs->player_route_mode != 0 || gs->route_retry != 0);
    if (player_off_route || car->route_point.legacy_reversed != 0 || car->crash_state != 0 || car->route_index == -1 ||
        as_u16(car->route_angle - 129) <= 766) {
        tx = cx;
        tz = cz;
    }

    int32_t e = as_i16(camera[1] - CAMERA_HEIGHT - cy);
    if (e != 0) {
        if (e > CAMERA_CLIMB_STEP) e = CAMERA_CLIMB_STEP;
        if (e < -CAMERA_CLIMB_STEP) e = -CAMERA_CLIMB_STEP;
        camera[1] = as_i16(camera[1] - e);
    }

    const uint16_t heading = static_cast<uint16_t>(polarAngle(as_i16(tx - camera[0]), as_i16(tz - camera[2])));
    const uint16_t distance = polarRadius2D(as_i16(cx - camera[0]), as_i16(cz - camera[2]));
    if (distance > CAMERA_TRAIL) {
        const uint16_t limit = framespersec == 20 ? 120 : 240;
        uint16_t step = static_cast<uint16_t>(distance - CAMERA_TRAIL);
        if (step > limit) step = limit;
        camera[0] = as_i16(camera[0] + multiply_and_scale(static_cast<int16_t>(step), sin_fast(heading)));
        camera[2] = as_i16(camera[2] + multiply_and_scale(static_cast<int16_t>(step), cos_fast(heading)));
    }

    if (is_multiple(gs->frame, legacy_u16_div_or_zero(framespersec, 2)) && trackside_camera_positions != nullptr) {
        int32_t best = TRACKSIDE_SEARCH_RADIUS;
        int32_t count = as_i8(trackside_camera_count);
        // Mend: the DOS program trusted the count; one above the 64 cameras of
        // the table is cut there instead of reading past the table.
        if (count > TRACKSIDE_CAMERAS_MAX) count = TRACKSIDE_CAMERAS_MAX;
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* p = trackside_camera_positions + 6 * i;
            const int16_t dx = as_i16(le_read_i16(p) - cx);
            const int16_t dz = as_i16(le_read_i16(p + 4) - cz);
            const int32_t adx = dx < 0 ? -static_cast<int32_t>(dx) : dx;
            const int32_t adz = dz < 0 ? -static_cast<int32_t>(dz) : dz;
            if (adx >= best || adz >= best) continue;
            const int32_t r = polarRadius2D(dx, dz);
            if (r < best) {
                gs->trackside_camera_index[car_index] = static_cast<uint8_t>(i);
                best = r;
            }
        }
    }
}
