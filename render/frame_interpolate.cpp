// SPDX-License-Identifier: GPL-2.0-or-later
// Interpolation between two ticks: linear blends with a 64-bit product and a
// division truncating toward zero, angles the shorter way round.
#include "render/frame_interpolate.h"

#include "runtime/legacy_int.h"
#include "simulation/game_state.h"

namespace {

// Angles use 1024 units per turn; 512 is half a turn.
constexpr int32_t ANGLE_HALF_TURN = 512;
constexpr int32_t ANGLE_MASK = 1023;

// d x f / 65536, the product in 64 bits, the division truncating toward zero.
int64_t scaled_by_fraction(int64_t d, uint32_t f)
{
    // Truncating toward zero keeps blends symmetric: d = -3 at f = 0x8000 gives p = -98304 and
    // then -1, where an arithmetic shift would give -2.
    const int64_t p = d * static_cast<int64_t>(f);
    return p < 0 ? -((-p) >> 16) : p >> 16;
}

// f = 0 gives older, and f = 0x10000 gives exactly newer.
int64_t blend(int64_t newer, int64_t older, uint32_t f) { return older + scaled_by_fraction(newer - older, f); }

int16_t blend16(int16_t newer, int16_t older, uint32_t f) { return as_i16(static_cast<int32_t>(blend(newer, older, f))); }
int32_t blend32(int32_t newer, int32_t older, uint32_t f) { return as_i32(blend(newer, older, f)); }

int16_t blend_angle(int16_t newer, int16_t older, uint32_t f)
{
    // The difference is wrapped into -512..511 so the angle turns the shorter way. With newer 10
    // and older 1000, d = 34; at f = 0x8000 this gives 1000 + 17 = 1017, masked to 10 bits.
    const int32_t d = ((static_cast<int32_t>(newer) - older + ANGLE_HALF_TURN) & ANGLE_MASK) - ANGLE_HALF_TURN;
    const int64_t v = older + scaled_by_fraction(d, f);
    return static_cast<int16_t>(v & ANGLE_MASK);
}

// Angles at f = 0 are the older ones as they stand.
int16_t blend_angle_or_older(int16_t newer, int16_t older, uint32_t f)
{
    // At f = 0 the older angle is returned without the 10-bit mask.
    return f == 0 ? older : blend_angle(newer, older, f);
}

}  // namespace

void frame_interpolate_vector(int16_t out[3], const int16_t newer[3], const int16_t older[3], uint32_t f)
{
    if (f > FRAME_FRACTION_ONE) f = FRAME_FRACTION_ONE;
    for (int i = 0; i < 3; ++i) out[i] = blend16(newer[i], older[i], f);
}

void frame_interpolate_car(car_state* out, const car_state* newer, const car_state* older, uint32_t f)
{
    *out = *newer;
    // The whole car comes from newer. Nothing is blended at a full fraction or when the crash
    // state changed, so crash changes show at once.
    if (f >= FRAME_FRACTION_ONE || newer->crash_state != older->crash_state) return;
    out->pos_x = blend32(newer->pos_x, older->pos_x, f);
    out->pos_y = blend32(newer->pos_y, older->pos_y, f);
    out->pos_z = blend32(newer->pos_z, older->pos_z, f);
    out->yaw = blend_angle_or_older(newer->yaw, older->yaw, f);
    out->pitch = blend_angle_or_older(newer->pitch, older->pitch, f);
    out->roll = blend_angle_or_older(newer->roll, older->roll, f);
    out->steering = blend16(newer->steering, older->steering, f);
    for (int w = 0; w < 4; ++w) out->suspension[w] = blend16(newer->suspension[w], older->suspension[w], f);
}

void frame_interpolate_state(game_state* out, const game_state* newer, const game_state* older, uint32_t f)
{
    *out = *newer;
    if (f >= FRAME_FRACTION_ONE) return;
    frame_interpolate_car(&out->player, &newer->player, &older->player, f);
    frame_interpolate_car(&out->opponent, &newer->opponent, &older->opponent, f);
    // Each follow camera is blended only while its trackside index and its car's crash state stay
    // the same; otherwise newer's position stands.
    if (newer->trackside_camera_index[0] == older->trackside_camera_index[0] &&
        newer->player.crash_state == older->player.crash_state)
        frame_interpolate_vector(out->player_camera, newer->player_camera, older->player_camera, f);
    if (newer->trackside_camera_index[1] == older->trackside_camera_index[1] &&
        newer->opponent.crash_state == older->opponent.crash_state)
        frame_interpolate_vector(out->opponent_camera, newer->opponent_camera, older->opponent_camera, f);
    // A debris slot is blended only when both ticks have live particles and the slot's speed is
    // nonzero and unchanged, with the same kind and shape.
    if (newer->particles_alive == 0 || older->particles_alive == 0) return;
    for (int j = 0; j < GAME_STATE_PARTICLES; ++j) {
        if (newer->particle_speed[j] == 0 || newer->particle_speed[j] != older->particle_speed[j]) continue;
        if (newer->particle_kind[j] != older->particle_kind[j] || newer->particle_shape[j] != older->particle_shape[j])
            continue;
        out->particle_x[j] = blend32(newer->particle_x[j], older->particle_x[j], f);
        out->particle_y[j] = blend32(newer->particle_y[j], older->particle_y[j], f);
        out->particle_z[j] = blend32(newer->particle_z[j], older->particle_z[j], f);
        out->particle_spin_a[j] = blend_angle_or_older(newer->particle_spin_a[j], older->particle_spin_a[j], f);
        out->particle_spin_b[j] = blend_angle_or_older(newer->particle_spin_b[j], older->particle_spin_b[j], f);
        out->particle_heading[j] = blend_angle_or_older(newer->particle_heading[j], older->particle_heading[j], f);
    }
}
