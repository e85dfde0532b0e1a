// SPDX-License-Identifier: GPL-2.0-or-later
// Crash and finish states of both cars (result words, end countdown, crash
// sound request, results mirror) and the debris particles of game_state.
#include "simulation/crash_state.h"

#include "platform/le_access.h"
#include "runtime/fixed_math.h"
#include "runtime/legacy_int.h"
#include "runtime/random.h"
#include "simulation/game_state.h"
#include "simulation/simulation_hooks.h"

int32_t gState_travDist;
uint16_t gState_frame;
uint16_t gState_total_finish_time;
uint16_t gState_opponent_finish_time;
uint16_t gState_pEndFrame;
uint16_t gState_oEndFrame;
uint16_t gState_penalty;
uint16_t gState_impactSpeed;
uint16_t gState_topSpeed;
uint16_t gState_jumpCount;

namespace {

constexpr uint8_t CAR_RACING = 0;
constexpr uint8_t CAR_CRASHED = 1;
constexpr uint8_t CAR_IN_WATER = 2;
constexpr uint8_t CAR_FINISHED = 3;

// Seconds of end countdown after a player crash or fall into water.
constexpr int32_t CRASH_COUNTDOWN_SECONDS = 4;
// Bit of replay_recording_flags: the finished race's replay is being viewed.
constexpr uint16_t RECORDING_VIEWING_FINISHED = 4;

// Debris of a car and of a knocked-down sign.
constexpr int CAR_PARTICLES_MAX = 18;
constexpr int32_t CAR_PARTICLE_SPREAD = 1024;
constexpr int32_t CAR_PARTICLE_RISE = 6;
constexpr int SIGN_PARTICLES_MAX = 8;
constexpr int32_t SIGN_PARTICLE_SPREAD = 192;
constexpr int32_t SIGN_PARTICLE_RISE = 1;
constexpr int32_t SIGN_PARTICLE_HEADING_OFFSET = -96;
constexpr int32_t PARTICLE_BASE_SPEED = 384;
constexpr int16_t PARTICLE_GRAVITY = 19;
constexpr int16_t PARTICLE_SPIN_STEP = 16;

int16_t vertical_speed(int slot)
{
    return le_read_i16(state.particle_vertical_speed + 2 * slot);
}

void set_vertical_speed(int slot, int16_t v)
{
    le_write_i16(state.particle_vertical_speed + 2 * slot, v);
}

void play_crash_sound(int16_t car)
{
    if (is_in_replay != 0) return;
    simulation_hooks.crash_sound(car);
}

void copy_result_mirror()
{
    gState_travDist = state.travDist;
    gState_frame = state.frame;
    gState_total_finish_time = state.total_finish_time;
    gState_opponent_finish_time = state.opponent_finish_time;
    gState_pEndFrame = state.pEndFrame;
    gState_oEndFrame = state.oEndFrame;
    gState_penalty = state.penalty;
    gState_impactSpeed = state.impactSpeed;
    gState_topSpeed = state.topSpeed;
    gState_jumpCount = state.jumpCount;
}

} // namespace

void (*update_crash_state_observer)(int16_t type, int16_t car);

void update_crash_state(int16_t type, int16_t car)
{
    if (update_crash_state_observer != nullptr) update_crash_state_observer(type, car);
    car_state* c = car == 0 ? &state.player : (car == 1 ? &state.opponent : nullptr);
    if (c == nullptr || c->crash_state != CAR_RACING) return;
    const bool player = car == 0;
    const int16_t crash_countdown = as_i16(static_cast<int32_t>(framespersec) * CRASH_COUNTDOWN_SECONDS);
    uint8_t reason = as_u8(type);

    switch (type) {
    case CRASH_TYPE_CRASH:
    case CRASH_TYPE_STOPPED_DEAD:
        c->crash_state = CAR_CRASHED;
        emit_crash_particles(car, c->yaw, 0);
        if (player) {
            state.impactSpeed = c->speed;
            state.end_countdown_target = crash_countdown;
        }
        play_crash_sound(car);
        if (type == CRASH_TYPE_STOPPED_DEAD) c->drive_speed = c->speed = 0;
        reason = CRASH_TYPE_CRASH;
        break;
    case CRASH_TYPE_WATER:
        play_crash_sound(car);
        c->crash_state = CAR_IN_WATER;
        if (player) {
            state.impactSpeed = c->speed;
            state.end_countdown_target = crash_countdown;
        }
        c->drive_speed = c->speed = 0;
        break;
    case CRASH_TYPE_FINISH:
        c->crash_state = CAR_FINISHED;
        if (player) {
            state.total_finish_time = as_u16(elapsed_time1 + state.frame + state.penalty);
            state.end_countdown_target = static_cast<int16_t>(framespersec);
        } else {
            state.opponent_finish_time = as_u16(elapsed_time1 + state.frame);
        }
        break;
    case CRASH_TYPE_ABORT:
        // DOS quirk: countdown and target both become 1. The game step counts
        // only while the countdown is below its target, so it never ends an
        // aborted race by itself (race_exit_request stays 0); the race loop
        // ends an abort on its own. Kept on purpose: both words are part of
        // the state image, and a countdown that ended the race here would
        // change the replays of aborted races.
        state.end_countdown = 1;
        state.end_countdown_target = 1;
        break;
    default:
        break;
    }

    if (player) {
        state.pEndFrame = state.frame;
        if (state.end_reason == 0) state.end_reason = reason;
    } else {
        state.oEndFrame = state.frame;
    }

    if ((replay_recording_flags & RECORDING_VIEWING_FINISHED) == 0 && simulation_hooks.result_mirror_off == 0)
        copy_result_mirror();
}

void emit_crash_particles(int16_t kind, int16_t heading, int16_t speed)
{
    const bool from_car = kind < CRASH_PARTICLE_SIGN_BASE;
    const int limit = from_car ? CAR_PARTICLES_MAX : SIGN_PARTICLES_MAX;
    const int32_t spread = from_car ? CAR_PARTICLE_SPREAD : SIGN_PARTICLE_SPREAD;
    const int32_t rise = from_car ? CAR_PARTICLE_RISE : SIGN_PARTICLE_RISE;
    const int32_t shape_base = from_car ? kind * 4 + 4 : 0;
    const int32_t direction = from_car ? heading : heading + SIGN_PARTICLE_HEADING_OFFSET;

    state.particles_alive = 1;
    int free_slots = 0;
    for (int s = 0; s < GAME_STATE_PARTICLES; ++s)
        if (state.particle_speed[s] == 0) ++free_slots;
    const int count = free_slots < limit ? free_slots : limit;

    int i = 0;
    for (int s = 0; s < GAME_STATE_PARTICLES && i < count; ++s) {
        if (state.particle_speed[s] != 0) continue;
        state.particle_kind[s] = as_u8(kind);
        state.particle_shape[s] = as_u8(shape_base + (i & 3));
        state.particle_x[s] = state.particle_y[s] = state.particle_z[s] = 0;
        // The draws go spin A, spin B, speed: they are part of the replayed state.
        state.particle_spin_a[s] = static_cast<int16_t>(get_tobalrandom() * 4);
        state.particle_spin_b[s] = static_cast<int16_t>(get_tobalrandom() * 4);
        state.particle_heading[s] = as_i16((direction + legacy_s32_div_or_zero(i * spread, count)) & 1023);
        const uint8_t r = get_tobalrandom();
        const int16_t flight = as_i16(speed + PARTICLE_BASE_SPEED + ((6 * r) >> 2));
        state.particle_speed[s] = flight;
        set_vertical_speed(s, sar16(as_i16(flight * rise), 2));
        ++i;
    }
}

void update_crash_particles()
{
    bool alive = false;
    for (int s = 0; s < GAME_STATE_PARTICLES; ++s) {
        if (state.particle_speed[s] == 0) continue;
        const matrix3* m = mat_rot_zxy(0, 0, static_cast<uint16_t>(state.particle_heading[s]), 1);
        const vector3 ahead{0, 0, state.particle_speed[s]};
        vector3 d;
        mat_mul_vector(&ahead, m, &d);
        state.particle_x[s] = as_i32(static_cast<int64_t>(state.particle_x[s]) + d.x);
        state.particle_z[s] = as_i32(static_cast<int64_t>(state.particle_z[s]) + d.z);

        const int16_t before = vertical_speed(s);
        const int16_t v = as_i16(before - PARTICLE_GRAVITY);
        set_vertical_speed(s, v);
        state.particle_y[s] = as_i32(static_cast<int64_t>(state.particle_y[s]) + v);
        if (framespersec == 10) {
            // The second half of a 10-ticks-per-second tick falls again.
            // DOS quirk: the horizontal step is not doubled, so debris flies
            // half as far at 10 ticks per second. Kept on purpose: the
            // particles are part of the replayed state.
            const int16_t w = as_i16(before - 2 * PARTICLE_GRAVITY);
            set_vertical_speed(s, w);
            state.particle_y[s] = as_i32(static_cast<int64_t>(state.particle_y[s]) + w);
        }

        // DOS quirk: every particle lands on the ground level of the player's
        // car, also the opponent's and a sign's debris. Kept: the particles are
        // part of the replayed state.
        if (as_i32(static_cast<int64_t>(state.particle_y[s]) + state.player.pos_y) < 0) {
            state.particle_speed[s] = 0;
            continue;
        }
        state.particle_spin_a[s] = as_i16(state.particle_spin_a[s] + PARTICLE_SPIN_STEP);
        state.particle_spin_b[s] = as_i16(state.particle_spin_b[s] + PARTICLE_SPIN_STEP);
        alive = true;
    }
    state.particles_alive = alive ? 1 : 0;
}
