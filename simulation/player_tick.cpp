// SPDX-License-Identifier: GPL-2.0-or-later
// The player's tick: engine and gearbox, steering, grip, motion, then progress
// along the route with shortcut penalties, the car's route target and route
// angle for the camera and the direction hint, and the finish line.
#include "simulation/player_tick.h"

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

int16_t legacy_execution_residue[LEGACY_RESIDUE_WORDS];
uint8_t show_penalty_counter;
uint16_t penalty_time;

// Steering response by speed band (speed >> 12) and steering bits.
const int8_t steerWhlRespTable_20fps[64] = {
    0, 8, -8, 0, 0, 7, -7, 0, 0, 6, -6, 0, 0, 5, -5, 0, 0, 4, -4, 0, 0, 4, -4, 0, 0, 3, -3, 0, 0, 3, -3, 0,
    0, 2, -2, 0, 0, 2, -2, 0, 0, 2, -2, 0, 0, 1, -1, 0, 0, 1, -1, 0, 0, 1, -1, 0, 0, 1, -1, 0, 0, 1, -1, 0,
};
const int8_t steerWhlRespTable_10fps[64] = {
    0, 16, -16, 0, 0, 14, -14, 0, 0, 12, -12, 0, 0, 10, -10, 0, 0, 8, -8, 0, 0, 8, -8, 0, 0, 6, -6, 0, 0, 6, -6, 0,
    0, 4, -4, 0, 0, 4, -4, 0, 0, 4, -4, 0, 0, 2, -2, 0, 0, 2, -2, 0, 0, 1, -1, 0, 0, 1, -1, 0, 0, 1, 0, 0,
};

namespace {

constexpr int16_t STEERING_LIMIT = 240;
constexpr int16_t STEERING_DEAD_ZONE = 7;
constexpr int16_t TARGET_LOOKAHEAD = 274;
constexpr int16_t FACING_TOLERANCE = 127;

constexpr uint8_t ROUTE_MODE_TRACKING = 0;
constexpr uint8_t ROUTE_MODE_OFF_ROUTE = 1;
constexpr uint8_t ROUTE_MODE_BACKWARD = 2;

int32_t clamp_steering(int32_t c)
{
    return c > STEERING_LIMIT ? STEERING_LIMIT : (c < -STEERING_LIMIT ? -STEERING_LIMIT : c);
}

const int8_t* steering_table()
{
    return steerWhlRespTable_ptr != nullptr ? steerWhlRespTable_ptr : steerWhlRespTable_20fps;
}

// Mend: an index off the grid reads 0 instead of a word outside the table.
uint16_t grid_table(const uint16_t* table, int32_t index) { return index >= 0 && index < TRACK_GRID ? table[index] : 0; }

// A point relative to the car, turned into the car's frame (z is "ahead").
vector3 car_relative(const car_state* car, const matrix3* m, int16_t x, int16_t y, int16_t z)
{
    const vector3 d{as_i16(x - (car->pos_x >> 6)), as_i16(y - (car->pos_y >> 6)), as_i16(z - (car->pos_z >> 6))};
    vector3 out;
    mat_mul_vector(&d, m, &out);
    return out;
}

vector3 middle_in_car_frame(const car_state* car, const matrix3* m, const route_point* p)
{
    const int16_t y = p->middle[1] == -1 ? static_cast<int16_t>(0) : p->middle[1];
    return car_relative(car, m, p->middle[0], y, p->middle[2]);
}

bool is_link_of(int16_t piece, int16_t of) { return piece == route_primary_link(of) || piece == route_alternate_link(of); }

// Signed shorter-way difference of two 10-bit angles.
int32_t angle_difference(int32_t a, int32_t b)
{
    const int32_t d = (a - b) & 1023;
    return d >= 512 ? d - 1024 : d;
}

void apply_penalty(int16_t n)
{
    const uint16_t fps = framespersec;
    const uint16_t p = as_u16(static_cast<int32_t>(n) * fps * 3);
    state.penalty = as_u16(state.penalty + p);
    penalty_time = p;
    show_penalty_counter = as_u8(4 * fps);
}

enum class route_step { target_check, point_search, route_angle, finish, done };

// Progress from piece to piece and the shortcut penalty; says where the route
// target continues.
route_step shortcut_bookkeeping()
{
    int16_t piece = state.player_route_index;
    int16_t n = 0;
    const uint16_t moved = detect_penalty(&piece, &n);
    if (moved == 0) {
        state.direction_indicator = 0;
        if (state.player_route_mode == ROUTE_MODE_OFF_ROUTE) return route_step::done;
        return route_step::target_check;
    }
    if (n == -2) {
        state.player_prev_route_index = piece;
        state.direction_indicator = 0;
        state.player_route_mode = ROUTE_MODE_OFF_ROUTE;
        state.route_retry = 0;
        return route_step::done;
    }
    if (state.player_route_mode == ROUTE_MODE_OFF_ROUTE) {
        state.player_route_mode = ROUTE_MODE_TRACKING;
        state.route_retry = 0;
    }
    if (state.player_route_mode == ROUTE_MODE_TRACKING) {
        const int16_t last = state.player_prev_route_index;
        bool accept = false;
        if (piece == 0 && last != 0) {
            state.player.lap_flag = as_u8(state.player.lap_flag + 1);
            accept = true;
        } else if (n >= 0 && n <= 2) {
            state.route_retry = 0;
            state.player_route_index = piece;
        } else if (n == -1 || n > 3) {
            if (is_link_of(piece, last)) {
                state.route_retry = as_u8(state.route_retry + 1);
                if (state.route_retry > 2) accept = true;
            } else if (is_link_of(last, piece)) {
                // Going backward along the route.
                state.player_prev_route_index = piece;
                state.player_route_mode = ROUTE_MODE_BACKWARD;
                state.route_retry = 1;
                state.direction_indicator = 0;
                return route_step::target_check;
            } else {
                state.route_retry = 1;
            }
        }
        if (accept) {
            state.player_route_index = piece;
            state.route_retry = 0;
            if (n > 0) apply_penalty(n);
        }
    }
    state.player_prev_route_index = piece;
    state.direction_indicator = 0;
    return route_step::target_check;
}

// The last point of the target piece was loaded: the target moves on to the
// next piece unless a branch lies ahead.
route_step after_last_point(car_state* car)
{
    car->route_point_index = 0;
    if (route_alternate_link(state.player_route_index) != -1) {
        car->route_index = -1;
        return route_step::finish;
    }
    car->route_index = route_primary_link(state.player_route_index);
    return route_step::route_angle;
}

route_step load_target_point(car_state* car, int16_t piece, uint8_t k)
{
    const uint16_t last = get_track_route_point(piece, &car->route_point, as_i8(k), nullptr);
    car->route_point_index = as_u8(k + 1);
    return last != 0 ? after_last_point(car) : route_step::route_angle;
}

// Chooses the point of piece b nearest ahead of the car (point 0 unless a
// later one lies ahead and closer than the kept one).
route_step point_search(car_state* car, const matrix3* m, int16_t b)
{
    route_point candidate{};
    route_point previous{};
    route_point first{};
    route_point second{};
    route_point chosen_point{};
    route_point chosen_before{};
    uint8_t chosen = 0;
    int32_t chosen_ahead = 0;
    for (uint8_t k = 0;; ++k) {
        previous = candidate;
        const uint16_t last = get_track_route_point(b, &candidate, as_i8(k), nullptr);
        const int32_t ahead = middle_in_car_frame(car, m, &candidate).z;
        if (k == 0) {
            first = candidate;
            chosen_point = candidate;
            chosen_ahead = ahead;
        } else {
            if (k == 1) second = candidate;
            if (ahead > 0 && ahead < chosen_ahead) {
                chosen = k;
                chosen_ahead = ahead;
                chosen_point = candidate;
                chosen_before = previous;
            }
        }
        // DOS quirk: k counts as a signed byte in the point loader, so k = 255
        // is point -1 and ends even a piece without points. Kept on purpose:
        // the search runs the same number of points as the DOS program's.
        if (last != 0 || k == 255) break;
    }

    if (state.player_route_mode == ROUTE_MODE_BACKWARD) {
        // Direction from point k - 1 to point k (points 0 and 1 for k = 0), in
        // the convention of the car's yaw (which the motion step derives as
        // polarAngle(-x, z) of the car's forward vector).
        const route_point& from = chosen == 0 ? first : chosen_before;
        const route_point& to = chosen == 0 ? second : chosen_point;
        const int32_t direction =
            polarAngle(as_i16(-(to.middle[0] - from.middle[0])), as_i16(to.middle[2] - from.middle[2]));
        const int32_t off = angle_difference(car->yaw, direction);
        if (off >= -FACING_TOLERANCE && off <= FACING_TOLERANCE) {
            car->route_index = b;
            state.player_route_mode = ROUTE_MODE_TRACKING;
            state.route_retry = 1;
            return load_target_point(car, b, chosen);
        }
        return load_target_point(car, car->route_index, car->route_point_index);
    }
    car->route_index = state.player_route_index;
    return load_target_point(car, car->route_index, chosen);
}

void route_target(car_state* car, uint8_t mode_before, route_step step)
{
    const matrix3* m = mat_rot_zxy(static_cast<uint16_t>(car->roll), static_cast<uint16_t>(car->pitch),
                                   static_cast<uint16_t>(car->yaw), 1);
    int16_t b;
    if (state.player_route_mode == ROUTE_MODE_BACKWARD) {
        b = state.player_prev_route_index;
        if (car->crash_state == 0) state.direction_indicator = 3;
        step = route_step::point_search;
    } else {
        b = state.player_route_index;
        const bool became_tracking = state.player_route_mode == ROUTE_MODE_TRACKING && mode_before != ROUTE_MODE_TRACKING;
        if (car->route_index == -1 || became_tracking || (car->route_index != b && !is_link_of(car->route_index, b))) {
            car->route_index = -1;
            step = route_step::point_search;
        }
    }

    if (step == route_step::target_check) {
        if (middle_in_car_frame(car, m, &car->route_point).z > TARGET_LOOKAHEAD)
            step = route_step::route_angle;
        else
            step = load_target_point(car, car->route_index, car->route_point_index);
    } else if (step == route_step::point_search) {
        if (route_alternate_link(b) != -1)
            step = route_step::finish; // no target until the branch is taken
        else
            step = point_search(car, m, b);
    }

    if (step == route_step::route_angle && car->route_index != -1 && state.player_route_mode == ROUTE_MODE_TRACKING) {
        const vector3 v = middle_in_car_frame(car, m, &car->route_point);
        car->route_angle = static_cast<int16_t>(polarAngle(as_i16(-static_cast<int32_t>(v.x)), v.z) & 1023);
        if (car->crash_state == 0) {
            const int32_t q = ((car->route_angle + 128) >> 8) & 3;
            if (q == 1)
                state.direction_indicator = 1;
            else if (q == 3)
                state.direction_indicator = car->route_point.legacy_reversed == 0 ? 2 : 0;
            else
                state.direction_indicator = 0;
        }
    }
}

void finish_check(const car_state* car)
{
    if (car->lap_flag != 0 && start_line_distance(car) < 0) update_crash_state(3, 0);
}

} // namespace

int16_t start_line_distance(const car_state* car)
{
    const uint16_t angle = static_cast<uint16_t>(track_angle);
    const int16_t dz = as_i16(grid_table(track_row_centers, start_finish_row) - (car->pos_z >> 6));
    const int16_t dx = as_i16(grid_table(track_column_centers, start_finish_column) - (car->pos_x >> 6));
    return as_i16(multiply_and_scale(cos_fast(angle), dz) + multiply_and_scale(sin_fast(angle), dx));
}

void update_player_steering_input(uint8_t steer)
{
    car_state* car = &state.player;
    const bool ten_fps = framespersec == 10;
    const int32_t limit = ten_fps ? 160 : 80;
    const int8_t* table = steering_table();
    const int32_t band = car->speed >> 12;
    const int32_t d = table[band * 4 + (steer & 3)];
    int32_t c = car->steering;

    if (d > 0 && c < -1) {
        c = clamp_steering(c + (4 * d < limit ? 4 * d : limit));
    } else if (d < 0 && c > 1) {
        c += 4 * d > -limit ? 4 * d : -limit;
        if (c > STEERING_LIMIT) c = STEERING_LIMIT;
    } else if (d != 0) {
        c = clamp_steering(c + (ten_fps ? d : (d > 80 ? 80 : (d < -80 ? -80 : d))));
    } else {
        if (car->speed != 0 && c != 0) {
            const int32_t r = 2 * table[band * 4 + 1];
            if (c < 0) {
                int32_t step = -c;
                if (r < step) step = r;
                if (limit < step) step = limit;
                c += step;
            } else if (c > r) {
                c -= r < limit ? r : limit;
            } else {
                c = 0;
            }
        }
        c = clamp_steering(c);
        if (c >= -STEERING_DEAD_ZONE && c <= STEERING_DEAD_ZONE) c = 0;
    }
    car->steering = as_i16(c);
}

void update_player_tick_with_legacy_si(uint8_t input, int16_t legacy_word)
{
    car_state* car = &state.player;
    if (show_penalty_counter != 0) --show_penalty_counter;
    car->event_flags = 1;

    uint8_t steer;
    if (car->crash_state != 0) {
        state.direction_indicator = 0;
        if (car->speed == 0) {
            car->event_flags = 0;
            const bool settled = car->wheel_vertical_speed[0] == 0 && car->wheel_vertical_speed[1] == 0 &&
                                 car->wheel_vertical_speed[2] == 0 && car->wheel_vertical_speed[3] == 0;
            if (settled && car->drive_speed == 0) return;
        }
        input = CAR_INPUT_BRAKE;
        steer = 0;
    } else {
        steer = (input >> 2) & 3;
    }

    update_car_speed(input, 0, car, &simd_player);
    // DOS quirk: the engine step left these words on the stack, and the motion
    // step reads them as the heights of wheels that no pass reaches. Kept on
    // purpose: replays of such ticks depend on them.
    legacy_execution_residue[8] = static_cast<int16_t>(car->prev_rpm);
    legacy_execution_residue[9] = static_cast<int16_t>(car->drive_speed);
    legacy_execution_residue[10] = static_cast<int16_t>(car->gear_ratio);
    update_player_steering_input(steer);

    const uint16_t drive_before = car->drive_speed;
    const uint16_t speed_before = car->speed;
    update_grip(car, &simd_player, 1);
    update_legacy_grip_stack_words(car, &simd_player, drive_before, speed_before, legacy_word);
    update_player_state(car, &simd_player, &state.opponent, &simd_opponent, 0);
    state.travDist = as_i32(static_cast<int64_t>(state.travDist) + car->speed);

    const uint8_t mode_before = state.player_route_mode;
    const route_step step = shortcut_bookkeeping();
    if (step == route_step::done) return;
    route_target(car, mode_before, step);
    finish_check(car);
}
