// SPDX-License-Identifier: GPL-2.0-or-later
// The computer car's tick: route advance, aim with the swerve around the
// player's car, rate-limited steering, throttle and brake by speed class, then
// the engine, grip and motion steps, its route angle and the finish line.
#include "simulation/opponent_driving.h"

#include "runtime/fixed_math.h"
#include "runtime/legacy_int.h"
#include "simulation/car_data.h"
#include "simulation/car_motion.h"
#include "simulation/crash_state.h"
#include "simulation/engine.h"
#include "simulation/game_state.h"
#include "simulation/grip.h"
#include "simulation/route_points.h"
#include "simulation/track_setup.h"

namespace {

constexpr uint8_t RACE_MODE_DEMONSTRATION = 2;

// A route target this close (world units) counts as reached.
constexpr uint16_t TARGET_REACHED_RADIUS = 199;
// Aim angles the car steers at directly; beyond them it looks further on.
constexpr int32_t AIM_LIMIT = 65;
constexpr int32_t AIM_BEHIND = 256;
// The player's car counts as "just ahead" inside this box of the car's frame.
constexpr int32_t SWERVE_BEHIND = -180;
constexpr int32_t SWERVE_AHEAD = 600;
constexpr int32_t SWERVE_ABOVE = 90;
constexpr int32_t SWERVE_SIDE = 180;
// From here on the race view shows the swerve side.
constexpr int32_t PROXIMITY_BEHIND = -77;
constexpr uint8_t SIDE_EDGE_A = 1;
constexpr uint8_t SIDE_EDGE_B = 2;
// Target speeds: the piece's speed class in the high byte, or the fixed
// speed of the demonstration drive; the band around it that needs no pedal.
constexpr int32_t DEMONSTRATION_SPEED = 16384;
constexpr int32_t SPEED_BAND_BELOW = 256;
constexpr int32_t SPEED_BAND_ABOVE = 768;

struct point3 {
    int16_t x, y, z;
};

point3 position_word(const car_state* car)
{
    return point3{as_i16(car->pos_x >> 6), as_i16(car->pos_y >> 6), as_i16(car->pos_z >> 6)};
}

// (to - from) turned into the car's frame.
vector3 in_car_frame(const matrix3& m, point3 to, point3 from)
{
    const vector3 d{as_i16(to.x - from.x), as_i16(to.y - from.y), as_i16(to.z - from.z)};
    vector3 out;
    mat_mul_vector(&d, &m, &out);
    return out;
}

matrix3 car_rotation(const car_state* car)
{
    return *mat_rot_zxy(static_cast<uint16_t>(car->roll), static_cast<uint16_t>(car->pitch),
                        static_cast<uint16_t>(car->yaw), 1);
}

int32_t magnitude(int32_t v) { return v < 0 ? -v : v; }

int16_t halfway(int16_t a, int16_t b) { return as_i16(sar32(static_cast<int32_t>(a) + b, 1)); }

// Mend: an index off the grid reads 0 instead of a word outside the table.
uint16_t grid_table(const uint16_t* table, int32_t index) { return index >= 0 && index < TRACK_GRID ? table[index] : 0; }

bool target_reached(point3 t, point3 o)
{
    if (t.y == -1) return polarRadius2D(as_i16(t.x - o.x), as_i16(t.z - o.z)) <= TARGET_REACHED_RADIUS;
    const vector3 d{as_i16(t.x - o.x), as_i16(t.y - o.y), as_i16(t.z - o.z)};
    return polarRadius3D(&d) <= TARGET_REACHED_RADIUS;
}

point3 middle_of(const route_point& rp) { return point3{rp.middle[0], rp.middle[1], rp.middle[2]}; }

// The aim target: the route point's middle, or halfway to one road edge when
// the player's car is alongside or just ahead.
point3 aim_target(const car_state* car, const matrix3& m, point3 o, point3 p)
{
    const route_point& rp = car->route_point;
    point3 t = middle_of(rp);
    if (state.race_mode == RACE_MODE_DEMONSTRATION) return t;
    const vector3 w = in_car_frame(m, p, o);
    if (w.z < SWERVE_BEHIND || w.z > SWERVE_AHEAD || w.y > SWERVE_ABOVE || magnitude(w.x) > SWERVE_SIDE) return t;

    const point3 ground{t.x, t.y == -1 ? p.y : t.y, t.z};
    const vector3 u = in_car_frame(m, p, ground);
    const uint8_t side = u.x >= 0 ? SIDE_EDGE_A : SIDE_EDGE_B;
    const int16_t* edge = side == SIDE_EDGE_A ? rp.edge_a : rp.edge_b;
    t.x = halfway(t.x, edge[0]);
    if (t.y != -1) t.y = halfway(t.y, edge[1]);
    t.z = halfway(t.z, edge[2]);
    if (w.z >= PROXIMITY_BEHIND && state.player.crash_state == 0) state.opponent_proximity = side;
    return t;
}

// Steering moves toward `aim` (front wheels on the ground) or back to the
// middle (front wheels in the air) by at most `step`.
int16_t steer_toward(const car_state* car, int32_t aim, int32_t step)
{
    const int32_t s = car->steering;
    const int32_t goal = car->front_contact != 0 ? aim : 0;
    if (magnitude(goal - s) <= step) return as_i16(goal);
    return as_i16(goal < s ? s - step : s + step);
}

uint8_t pedal_input(car_state* car, int32_t brake_step)
{
    if (car->rear_contact == 0) return 0;
    if (car->collision_yaw != 0) {
        // After an impact: no throttle, the car loses speed until the impact
        // yaw has decayed.
        if (car->speed < brake_step) {
            car->speed = 0;
            car->collision_yaw = 0;
        } else {
            car->speed = as_u16(car->speed - brake_step);
        }
        return 0;
    }
    if (car->grip_required > car->grip_available) return CAR_INPUT_BRAKE;
    const int32_t target =
        state.race_mode == RACE_MODE_DEMONSTRATION ? DEMONSTRATION_SPEED : state.opponent_speed_class * 256;
    // DOS quirk: the band limits are 16-bit unsigned, so speed class 0 wraps
    // its lower limit to 0xFF00 (the car always accelerates) and classes 253
    // and up wrap their upper limit (the car brakes where the band would let
    // it coast). Kept: replays depend on it.
    if (car->drive_speed < as_u16(target - SPEED_BAND_BELOW)) return CAR_INPUT_ACCELERATE;
    if (car->drive_speed > as_u16(target + SPEED_BAND_ABOVE)) return CAR_INPUT_BRAKE;
    return 0;
}

} // namespace

uint16_t opponent_advance_route()
{
    car_state* car = &state.opponent;
    const uint8_t k = car->route_point_index;
    car->route_point_index = as_u8(k + 1);
    const int16_t piece = trakdata_get_i16(opponent_route_track_indices, car->route_index);
    const uint16_t last = get_track_route_point(piece, &car->route_point, as_i8(k), &state.opponent_speed_class);
    if (last != 0) {
        car->route_index = as_i16(car->route_index + 1);
        car->route_point_index = 0;
        if (trakdata_get_i16(opponent_route_track_indices, car->route_index) == 0) {
            // The lap is complete: the route starts over at its first piece.
            car->lap_flag = as_u8(car->lap_flag + 1);
            car->route_index = 0;
        }
    }
    return last;
}

void update_opponent_tick()
{
    car_state* car = &state.opponent;
    const bool ten_fps = framespersec != 20;
    const int32_t steer_step = ten_fps ? 16 : 8;
    const int32_t brake_step = ten_fps ? 1024 : 512;
    bool persist = car->collision_yaw != 0 || state.race_mode == RACE_MODE_DEMONSTRATION;
    state.opponent_proximity = 0;
    car->event_flags = 1;

    const point3 o = position_word(car);
    const point3 p = position_word(&state.player);
    const matrix3 m = car_rotation(car);
    point3 target = middle_of(car->route_point);
    uint8_t input;

    if (car->crash_state != 0) {
        if (car->speed == 0) car->event_flags = 0;
        input = car->rear_contact != 0 ? CAR_INPUT_BRAKE : 0;
    } else {
        if (target_reached(middle_of(car->route_point), o)) opponent_advance_route();

        int32_t aim = 0;
        for (int pass = 0; pass < 2; ++pass) {
            target = aim_target(car, m, o, p);
            const point3 flat{target.x, target.y == -1 ? int16_t{0} : target.y, target.z};
            const vector3 v = in_car_frame(m, flat, o);
            aim = polarAngle(v.x, v.z);
            if (magnitude(aim) <= AIM_LIMIT) break;
            if (car->sliding == 0 && magnitude(aim) > AIM_BEHIND) opponent_advance_route();
            if (persist) {
                aim = aim < 0 ? -AIM_LIMIT : AIM_LIMIT;
                break;
            }
            // Look one point further on and aim again.
            opponent_advance_route();
            persist = true;
        }
        car->steering = steer_toward(car, aim, steer_step);
        input = pedal_input(car, brake_step);
    }

    update_car_speed(input, 1, car, &simd_opponent);
    update_grip(car, &simd_opponent, 0);
    update_player_state(car, &simd_opponent, &state.player, &simd_player, 1);

    if (car->crash_state == 0) {
        // The route angle uses the orientation after the motion step but the
        // position taken at the start of the tick, and the target's y as it is.
        const matrix3 turned = car_rotation(car);
        const vector3 v = in_car_frame(turned, target, o);
        car->route_angle = static_cast<int16_t>(polarAngle(as_i16(-static_cast<int32_t>(v.x)), v.z) & 1023);
    }

    if (car->lap_flag != 0) {
        const uint16_t angle = static_cast<uint16_t>(track_angle);
        const int16_t dz = as_i16(grid_table(track_row_centers, start_finish_row) - o.z);
        const int16_t dx = as_i16(grid_table(track_column_centers, start_finish_column) - o.x);
        const int16_t d = as_i16(multiply_and_scale(cos_fast(angle), dz) + multiply_and_scale(sin_fast(angle), dx));
        if (d < 0) update_crash_state(CRASH_TYPE_FINISH, 1);
    }
}
