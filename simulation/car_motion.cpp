// SPDX-License-Identifier: GPL-2.0-or-later
// Car motion, wheel contacts and impacts: update_player_state moves one car
// through one tick (wheels, passes of ground contacts, suspension, angles, body
// points and box tests) and stop_wheels_at_contact pulls the wheels back.
#include "simulation/car_motion.h"

#include "runtime/fixed_math.h"
#include "runtime/legacy_int.h"
#include "runtime/vector_helpers.h"
#include "simulation/car_data.h"
#include "simulation/car_motion_state.h"
#include "simulation/collision.h"
#include "simulation/crash_state.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/grip.h"
#include "simulation/ground_query.h"
#include "simulation/owoot_rule.h"
#include "simulation/player_tick.h"
#include "simulation/simulation_hooks.h"
#include "simulation/track_setup.h"

namespace {

// The size of mc.upside: +192 marks a car on its roof going faster than MOTION_SLOW_SPEED, -192 a
// slower one. In the slow case place_wheels raises each wheel point by 192.
// legacy_crashed_player_headings uses the same 192 lift under the same slow condition.
constexpr int16_t MOTION_UPSIDE_DOWN_PUSH = 192;
constexpr uint16_t MOTION_SLOW_SPEED = 7680;
// run_passes repeats the wheel and obstacle handling at most this many times. If the last pass
// still ends early, the car crashes with collision_yaw 512.
constexpr int MOTION_PASSES = 4;
// Limits for the car's position in 1/64 units. 3840 >> 6 is world unit 60 and 1962240 >> 6 is
// 30660; settle_on_wheels clamps x and z to them.
constexpr int32_t MOTION_POSITION_MIN = 3840;
constexpr int32_t MOTION_POSITION_MAX = 1962240;
constexpr int32_t MOTION_POSITION_CLAMPED = 1962239;
constexpr int16_t MOTION_GRID_LIMIT = 30719;

// Everything one call shares between its steps.
struct motion_call {
    car_state* car;
    const car_spec* spec;
    // The index of the car being moved, as is_opponent gives it. update_crash_state takes it and 1
    // - k names the other car; some residue writes and the jump count depend on k == 0 or k == 1.
    int16_t k;
    // Each wheel's start point and moved point in 1/64 units, plus this tick's travel. The wall
    // bounce, the underside sweep and stop_wheels_at_contact all pull moved back toward start.
    car_motion_wheels wheels;
    // Set by place_wheels from collision_yaw, minus the cornering angle for wheels 0 and 1. With
    // no travel they come from the residue words instead.
    int16_t heading[4];  // H0..H3
    // Starts as residue words 8..11. handle_wheel overwrites a wheel's entry each time it gets
    // past the underside sweep. settle_on_wheels hands the four entries to
    // update_wheel_suspension.
    int16_t height[4];   // h0..h3 handed to the suspension
    // Stays 0 unless orient_car finds the car in contact with its up vector pointing down.
    int16_t upside;      // u: -192, 0 or 192
    // Zero unless upside is 192. handle_wheel adds it to a wheel that is 1 to 23 units above the
    // ground.
    vector3 push;        // V, used when u = 192
    // Built from the car's angles at the start of the tick, not the new ones. settle_on_wheels
    // reuses it to lift the wheels along the car's up.
    matrix3 rotation;    // M
};

// Drops the six fraction bits of each coordinate: 6400 becomes world unit 100.
vector3 to_world_units(const int32_t* w)
{
    return vector3{as_i16(w[0] >> 6), as_i16(w[1] >> 6), as_i16(w[2] >> 6)};
}

void add_vector(int32_t* w, const vector3& v)
{
    // The sum is formed in 64 bits before as_i32, so the widening itself cannot overflow. v is in
    // 1/64 units like w.
    w[0] = as_i32(static_cast<int64_t>(w[0]) + v.x);
    w[1] = as_i32(static_cast<int64_t>(w[1]) + v.y);
    w[2] = as_i32(static_cast<int64_t>(w[2]) + v.z);
}

void sub_vector(int32_t* w, const vector3& v)
{
    w[0] = as_i32(static_cast<int64_t>(w[0]) - v.x);
    w[1] = as_i32(static_cast<int64_t>(w[1]) - v.y);
    w[2] = as_i32(static_cast<int64_t>(w[2]) - v.z);
}

void copy_position(int32_t* to, const int32_t* from)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// Residue words 4..7 from elements 4..7 (row-major) of a matrix.
// DOS quirk: the DOS program left these matrix words behind, and later steps
// read them as the computer car's wheel headings. Kept on purpose: replays
// depend on them.
void residue_from_matrix(const matrix3& m)
{
    legacy_execution_residue[4] = m.m[1][1];
    legacy_execution_residue[5] = m.m[1][2];
    legacy_execution_residue[6] = m.m[2][0];
    legacy_execution_residue[7] = m.m[2][1];
}

collision_box spec_box(const car_spec* spec)
{
    return collision_box{spec->collision_box[0], spec->collision_box[1], spec->collision_box[2],
                         spec->collision_box[3]};
}

// Writes the shared inputs wheel_forward_travel and wheel_heading_offset, then reads the result
// from wheel_world_travel. wheel_forward_travel is left at (0, 0, distance) afterwards.
vector3 wheel_travel(int16_t distance, int16_t heading)
{
    wheel_forward_travel = vector3{0, 0, distance};
    wheel_heading_offset = static_cast<uint16_t>(heading);
    transform_wheel_travel_to_world();
    return wheel_world_travel;
}

// Height above the selected plane of a point (1/64 units), after a query there
// (outside the demonstration route, whose flat ground stays selected).
int16_t query_wheel_height(const motion_call& mc, int wheel)
{
    const int32_t* w = mc.wheels.moved[wheel];
    // Ground is y 0 here. No query runs, so planindex, the wall and the surface stay as
    // handle_wheel forced them.
    if (state.race_mode == 2) return as_i16(w[1] >> 6);
    const vector3 p = to_world_units(w);
    const int16_t* stored = &mc.car->wheel_positions[wheel * 3];
    const vector3 previous{stored[0], stored[1], stored[2]};
    // Passes the wheel's stored position from the last tick along with the new point.
    // plane_signed_distance then measures against whatever planindex this leaves selected.
    build_track_object(&p, &previous);
    return plane_signed_distance(planindex, p.x, p.y, p.z);
}

// Step 2: the residue words the DOS renderer left for a crashed player car.
// DOS quirk: stack leftovers of the renderer that the motion step reads as
// wheel headings. Kept on purpose: replays depend on them.
void legacy_crashed_player_headings(const car_state* o, const car_spec* o_spec)
{
    // Everything here comes from the other car o, not the car being moved. Only wheels 2 and 3 are
    // computed; r[0] and r[1] stay zero and are not read.
    const matrix3 m = *mat_rot_zxy(as_u16(-o->roll), as_u16(-o->pitch), as_u16(-o->yaw), 0);
    int16_t lift = 0;
    // Same test as the slow roof case in orient_car: in contact, at or below MOTION_SLOW_SPEED,
    // with the up vector pointing down. In that case the points are raised by 192.
    if (o->contact_total != 0 && o->speed <= MOTION_SLOW_SPEED) {
        const vector3 up{0, 30000, 0};
        vector3 u;
        mat_mul_vector(&up, &m, &u);
        if (u.y < 0) lift = MOTION_UPSIDE_DOWN_PUSH;
    }
    vector3 r[4] = {};
    for (int n = 2; n < 4; ++n) {
        vector3 b{o_spec->wheel_points[n][0], as_i16(lift - 384 - o->suspension[n]), o_spec->wheel_points[n][2]};
        // Drift turns the point only when drift_angle modulo the 1024-unit turn is nonzero, as
        // place_wheels does.
        if ((o->drift_angle & 1023) != 0) {
            const matrix3 drift = *mat_rot_zxy(0, 0, as_u16(-o->drift_angle), 0);
            mat_mul_vector(&b, &drift, &b);
        }
        mat_mul_vector(&b, &m, &r[n]);
    }
    const int32_t z = as_i32(static_cast<int64_t>(o->pos_z) + r[2].z);
    const int32_t x = as_i32(static_cast<int64_t>(o->pos_x) + r[3].x);
    const int32_t y = as_i32(static_cast<int64_t>(o->pos_y) + r[3].y);
    // Wheel 2 gives z and wheel 3 gives x and y. Word 0 gets z's high half, words 1 and 2 get x's
    // low and high halves, and word 3 gets y's low half.
    legacy_execution_residue[0] = as_i16(z >> 16);
    legacy_execution_residue[1] = as_i16(x);
    legacy_execution_residue[2] = as_i16(x >> 16);
    legacy_execution_residue[3] = as_i16(y);
}

enum class wheel_result { done, pass_ends };

// Step 7; pass_ends when the wheel hit the wall.
wheel_result wall_test(motion_call& mc, int i, int16_t h)
{
    // Nothing to do unless a wall is selected and the wheel's height lies strictly between
    // elRdWallRelated and wallHeight.
    if (wallindex == -1 || !(elRdWallRelated < h && h < wallHeight)) return wheel_result::done;
    car_state* car = mc.car;
    const int16_t t = mc.wheels.travel;
    const vector3 p = to_world_units(mc.wheels.moved[i]);
    // The last tick's stored point and the moved point, both relative to the wall's start with y
    // zeroed, so only the ground plan counts.
    const vector3 a{as_i16(car->wheel_positions[i * 3] - wallStartX), 0,
                    as_i16(car->wheel_positions[i * 3 + 2] - wallStartZ)};
    const vector3 b{as_i16(p.x - wallStartX), 0, as_i16(p.z - wallStartZ)};
    matrix3 q;
    // After this rotation, the sign of z tells which side of the wall line a point is on. A sign
    // change, or zn == 0, counts as crossing it this tick.
    mat_rot_y(&q, as_u16(-wallOrientation - 256));
    // For the player car only, this rotation is left in residue words 4..7.
    if (mc.k == 0) residue_from_matrix(q);
    vector3 o, n;
    mat_mul_vector(&a, &q, &o);
    mat_mul_vector(&b, &q, &n);
    const int16_t zo = o.z, zn = n.z;
    const bool crossed = (zn > 0 && zo <= 0) || (zn < 0 && zo >= 0) || zn == 0;
    if (!crossed) return wheel_result::done;

    // e picks how much of the travel the wheels give back. On the far side or the line with zo < 0
    // (or zn < 0 with zo == 0), e = t, so back = 0. For example, zn = 0 and zo = -5 returns every
    // wheel exactly to its start before the bounce is added.
    int16_t e = 0;
    if ((zn == 0 && zo < 0) || (zn < 0 && zo == 0)) {
        e = t;
    } else if ((zn == 0 && zo >= 0) || (zn > 0 && zo == 0)) {
        e = 0;
    } else if (zn > 0 && zo < 0) {
        // For a real crossing, e is the length in 1/64 units from one endpoint to the crossing
        // point x. Each coordinate difference is scaled by 64 before polarRadius3D.
        vector3 x;
        interpolate_collision_at_z(&o, &n, &x, 0);
        const vector3 d{as_i16((o.x - x.x) * 64), as_i16((o.y - x.y) * 64), as_i16((o.z - x.z) * 64)};
        e = static_cast<int16_t>(polarRadius3D(&d));
    } else {
        vector3 x;
        interpolate_collision_at_z(&n, &o, &x, 0);
        const vector3 d{as_i16((n.x - x.x) * 64), as_i16((n.y - x.y) * 64), as_i16((n.z - x.z) * 64)};
        e = static_cast<int16_t>(polarRadius3D(&d));
    }
    const int16_t back = as_i16(t - e);

    int16_t m = wallOrientation;
    int16_t side = 0;
    // The wall angle m is taken as is, or turned half a turn (512), depending on which way the car
    // faces it. The 768 side push (12 world units) flips sign with that choice and with the
    // direction of crossing.
    if (((-car_working_yaw - m - 256) & 1023) > 512) {
        side = zo < zn ? -768 : 768;
    } else {
        m = as_i16((m + 512) & 1023);
        side = zo < zn ? 768 : -768;
    }
    const matrix3 bounce = *mat_rot_zxy(as_u16(-car_working_roll), as_u16(-car_working_pitch), as_u16(m), 0);
    const vector3 side_push{side, 0, e};
    vector3 d;
    mat_mul_vector(&side_push, &bounce, &d);

    // The hit speed limit: 7680 square to the wall, 25600 along it.
    const int32_t q_angle = (-car_working_yaw - m) & 1023;
    // Worked values: q_angle 128 gives p_angle 35 and limit 65 * 256 = 16640. q_angle 900 uses
    // 1024 - 900 = 124, gives p_angle 33 and limit 17152.
    const int32_t p_angle = q_angle <= 256 ? (q_angle * 70) >> 8 : ((1024 - q_angle) * 70) >> 8;
    const uint16_t limit = as_u16((100 - p_angle) * 256);
    if (car->speed > limit) {
        // The signed double of the angle: q_angle 100 gives 200, and q_angle 900 gives 2 * (900 -
        // 1024) = -248.
        car->collision_yaw = as_i16(q_angle <= 256 ? 2 * q_angle : 2 * (q_angle - 1024));
        update_crash_state(CRASH_TYPE_CRASH, mc.k);
    }

    // Bit 0x10 is set on every wall hit, whatever the speed. update_player_state later hands
    // event_flags to the audio hook.
    car->event_flags = as_u8(car->event_flags | 0x10);
    // All four wheels, not only wheel i, go back toward their starts by back over t and then take
    // the bounce d. Ending the pass makes run_passes start another one from these points.
    for (int j = 0; j < 4; ++j) {
        int32_t* w = mc.wheels.moved[j];
        const int32_t* s = mc.wheels.start[j];
        for (int axis = 0; axis < 3; ++axis) {
            int32_t v = s[axis];
            if (back != 0) v = as_i32(static_cast<int64_t>(v) + as_i16(scale_position_delta(w[axis], s[axis], back, t)));
            w[axis] = v;
        }
        add_vector(w, d);
    }
    return wheel_result::pass_ends;
}

// Step 8 for a wheel below its track plane (h < 0); false when the wheel is to
// be handled again from the start of step 8 (it passed under a raised surface).
bool below_plane(motion_call& mc, int i, int16_t* h)
{
    car_state* car = mc.car;
    int32_t* w = mc.wheels.moved[i];
    const int32_t* s = mc.wheels.start[i];
    const int16_t t = mc.wheels.travel;
    // Mend: a plane index outside the table counts as the flat ground instead
    // of a read past the plane table.
    const int16_t index = (planindex >= 0 && planindex < TRACK_PLANE_COUNT) ? planindex : 0;
    const track_plane& plane = planptr[index];
    // The plane's origin is relative to the element's centre and the terrain height. sd and wd are
    // the start and moved points relative to that origin.
    const int16_t cx = as_i16(elem_xCenter + plane.origin_x);
    const int16_t cy = as_i16(terrainHeight + plane.origin_y);
    const int16_t cz = as_i16(elem_zCenter + plane.origin_z);
    const vector3 sp = to_world_units(s), wp = to_world_units(w);
    const vector3 sd{as_i16(sp.x - cx), as_i16(sp.y - cy), as_i16(sp.z - cz)};
    const vector3 wd{as_i16(wp.x - cx), as_i16(wp.y - cy), as_i16(wp.z - cz)};
    matrix3 inverse;
    // The inverse rotation takes points into the plane's frame. There local y is the height above
    // the plane, which every test below reads.
    mat_invert(&plane.rotation, &inverse);
    vector3 s_local, w_local;
    mat_mul_vector(&sd, &inverse, &s_local);
    mat_mul_vector(&wd, &inverse, &w_local);
    if (mc.k == 0) residue_from_matrix(plane.rotation);
    bool stopped_dead = false;

    // Both points are more than 12 below while wall collisions are off. If the moved point is
    // below 23, wall collisions are switched on for good and plane 0 is selected. The false return
    // then makes handle_wheel take the wheel again with its height over plane 0. Otherwise the car
    // stops dead and the wheel is still lifted below.
    if (track_wall_collision_enabled == 0 && s_local.y < -12 && w_local.y < -12) {
        if (w_local.y < -23) {
            track_wall_collision_enabled = 1;
            planindex = 0;
            current_planptr = planptr;
            const vector3 p = to_world_units(w);
            *h = plane_signed_distance(0, p.x, p.y, p.z);
            nextPosAndNormalIP = *h;
            return false;
        }
        update_crash_state(CRASH_TYPE_STOPPED_DEAD, mc.k);
        stopped_dead = true;
    }

    // Records the plane used; place_wheels set it to -1 at the start of the tick.
    planindex_copy = planindex;
    const int16_t heading = mc.heading[i];
    if (w_local.y == 0) {
        // Exactly on the plane in its own frame: the wheel goes back 64/64 = one world unit along
        // its heading and gets no lift.
        sub_vector(w, wheel_travel(64, heading));
        return true;
    }
    // The wheel started above the plane and ends below it. Swapping y and z lets the interpolation
    // find where depth -y reaches 0. r is the length beyond the crossing, and d is the travel plus
    // this wheel's vertical speed.
    if (s_local.y > 0 && w_local.y < 0) {
        // Depth along -y: the segment runs from the start point toward the moved one.
        const vector3 a{s_local.x, s_local.z, as_i16(-s_local.y)};
        const vector3 b{w_local.x, w_local.z, as_i16(-w_local.y)};
        vector3 x;
        interpolate_collision_at_z(&b, &a, &x, 0);
        const vector3 rest{as_i16((b.x - x.x) * 64), as_i16((b.y - x.y) * 64), as_i16((b.z - x.z) * 64)};
        const int16_t r = static_cast<int16_t>(polarRadius3D(&rest));
        const int16_t d = as_i16(t + car->wheel_vertical_speed[i]);
        for (int axis = 0; axis < 3; ++axis)
            w[axis] = as_i32(static_cast<int64_t>(s[axis]) + as_i16(scale_position_delta(w[axis], s[axis], as_i16(d - r), d)));
        add_vector(w, wheel_travel(r, heading));
    } else {
        // DOS quirk: the wheel goes back to its start plus the whole travel,
        // dropping a wall's bounce from earlier in the tick, and no wall test
        // follows in this pass: a wheel just below the ground can end a few
        // units inside a building. Kept on purpose: replays depend on it.
        copy_position(w, s);
        add_vector(w, wheel_travel(t, heading));
    }
    const vector3 p = to_world_units(w);
    // If the wheel is still below the plane after moving, it is lifted along the plane's rotated y
    // by -64 * after, in 1/64 units.
    int16_t after = plane_signed_distance(planindex, p.x, p.y, p.z);
    nextPosAndNormalIP = after;
    if (after < 0) {
        if (stopped_dead) {
            // For a car that stopped dead this tick, the depth is replaced by 6 - after: after -3
            // becomes 9. nextPosAndNormalIP gets the same value.
            after = as_i16(6 - after);
            nextPosAndNormalIP = after;
        }
        const vector3 lift{0, as_i16(-64 * after), 0};
        vector3 v;
        mat_mul_vector2(&lift, &plane.rotation, &v);
        add_vector(w, v);
    }
    return true;
}

// Steps 6 to 8 for wheel i.
wheel_result handle_wheel(motion_call& mc, int i)
{
    car_state* car = mc.car;
    int32_t* w = mc.wheels.moved[i];
    int16_t h = 0;
    // On the demonstration route the globals are forced to no wall, surface 1 and flat plane 0
    // before every query.
    if (state.race_mode == 2) {
        wallindex = -1;
        current_surf_type = 1;
        planindex = 0;
        current_planptr = planptr;
    }
    h = query_wheel_height(mc, i);
    // Surface codes stored here feed the water test, the contact sums and sweep_track_underside's
    // result handling.
    car->wheel_surface[i] = current_surf_type;
    nextPosAndNormalIP = h;

    if (wall_test(mc, i, h) == wheel_result::pass_ends) return wheel_result::pass_ends;

    for (;;) {
        // Above the ground the wheel falls: at 10 frames per second two gravity steps, otherwise
        // one. The exception is a fast car on its roof within 23 units of the ground, which takes
        // mc.push instead.
        if (h > 0 && (mc.upside <= 0 || h > 23)) {
            const int steps = framespersec == 10 ? 2 : 1;
            for (int n = 0; n < steps; ++n) {
                car->wheel_vertical_speed[i] = as_i16(car->wheel_vertical_speed[i] + wheel_gravity_steps[i]);
                w[1] = as_i32(static_cast<int64_t>(w[1]) - car->wheel_vertical_speed[i]);
            }
            h = query_wheel_height(mc, i);
            nextPosAndNormalIP = h;
            // More than 12 units up counts as no contact, surface 0.
            if (h > 12) car->wheel_surface[i] = 0;
        } else if (h > 0 && mc.upside == MOTION_UPSIDE_DOWN_PUSH) {
            add_vector(w, mc.push);
        }

        if (state.race_mode != 2 && car->crash_state == 0) {
            const vector3 from = to_world_units(mc.wheels.start[i]);
            const vector3 to = to_world_units(w);
            int16_t f = 0;
            // The swept underside test between the wheel's start and its current point. On a hit,
            // all four wheels stop at fraction f and the pass ends.
            if (sweep_track_underside(&from, &to, &f) != 0) {
                stop_wheels_at_contact(&mc.wheels, f, mc.k);
                return wheel_result::pass_ends;
            }
        }

        // Stored before the returns, so the suspension sees the last height reached in this pass.
        mc.height[i] = h;
        if (h > 0) return wheel_result::done;
        // A false return from below_plane means plane 0 was just selected and h recomputed, so the
        // loop handles the wheel again. h == 0, or a handled dip below, falls through to landing.
        if (h < 0 && !below_plane(mc, i, &h)) continue;
        break;
    }

    // Landing.
    const int16_t v = car->wheel_vertical_speed[i];
    // Landing speeds above 250 set event bit 0x20, and above 23275 also crash the car. The
    // vertical speed is cleared either way; an airborne wheel keeps it.
    if (v > 250) car->event_flags = as_u8(car->event_flags | 0x20);
    if (v > 23275) update_crash_state(CRASH_TYPE_CRASH, mc.k);
    car->wheel_vertical_speed[i] = 0;
    return wheel_result::done;
}

// Step 9: the swept tests of the whole car; pass_ends on a stop.
wheel_result sweep_obstacles(motion_call& mc)
{
    // Skipped on the demonstration route and for a car already crashing.
    if (state.race_mode == 2 || mc.car->crash_state != 0) return wheel_result::done;
    int16_t f = TRACK_SWEEP_FULL;
    bool reported = false;
    // The edges run between wheels 0-1, 1-2, 2-3 and 3-0, each with a swept wall-span test, plus a
    // solid-obstacle sweep of each wheel. f is the smallest fraction any test reports, starting at
    // TRACK_SWEEP_FULL.
    for (int j = 1; j <= 4; ++j) {
        const int a = j - 1, b = j & 3;
        int16_t fr = 0;
        if (sweep_track_solid_obstacle(mc.wheels.start[a], mc.wheels.moved[a], &fr) != 0) {
            reported = true;
            if (fr < f) f = fr;
        }
        if (sweep_track_wall_span(mc.wheels.start[a], mc.wheels.start[b], mc.wheels.moved[a], mc.wheels.moved[b],
                                  &fr) != 0) {
            reported = true;
            if (fr < f) f = fr;
        }
    }
    if (!reported) return wheel_result::done;
    stop_wheels_at_contact(&mc.wheels, f, mc.k);
    return wheel_result::pass_ends;
}

void rotate_all(vector3* r, const matrix3& m)
{
    for (int i = 0; i < 4; ++i) mat_mul_vector(&r[i], &m, &r[i]);
}

int16_t pair(int16_t a, int16_t b, int16_t c, int16_t d) { return as_i16(wheel_pair_delta(a, b, c, d)); }

// Step 13: yaw, pitch and roll from the wheel offsets.
void angles_from_wheels(vector3* r)
{
    // Yaw comes from pairs of wheel offsets in x and z, masked to the 1024-unit turn. The offsets
    // are then turned by it, so pitch depends only on z and y.
    const int32_t yaw_z = wheel_pair_delta(r[3].z, r[2].z, r[0].z, r[1].z);
    car_working_yaw = as_i16(polarAngle(pair(r[3].x, r[2].x, r[0].x, r[1].x), as_i16(-static_cast<int64_t>(yaw_z))) & 1023);
    matrix3 m;
    mat_rot_y(&m, as_u16(car_working_yaw));
    rotate_all(r, m);

    const int16_t p1 = pair(r[3].z, r[2].z, r[0].z, r[1].z);
    const int16_t p2 = pair(r[3].y, r[2].y, r[0].y, r[1].y);
    int16_t pitch = 0;
    // p2 == 0 with p1 < 0 leaves pitch 0 without calling polarAngle. Results of -1..1 are also
    // snapped to 0; roll below snaps -1..1 the same way.
    if (!(p2 == 0 && p1 < 0)) {
        // 256 is a quarter of the 1024-unit turn.
        pitch = as_i16(polarAngle(as_i16(-p1), p2) - 256);
        if (pitch >= -1 && pitch <= 1) pitch = 0;
    }
    car_working_pitch = pitch;
    if (pitch != 0) {
        mat_rot_x(&m, as_u16(pitch));
        rotate_all(r, m);
    }

    const int16_t q1 = pair(r[1].x, r[2].x, r[0].x, r[3].x);
    const int16_t q2 = pair(r[1].y, r[2].y, r[0].y, r[3].y);
    int16_t roll = 0;
    if (!(q2 == 0 && q1 > 0)) {
        roll = as_i16(polarAngle(q1, q2) - 256);
        if (roll > -2 && roll < 2) roll = 0;
    }
    car_working_roll = roll;
}

// Step 16: the four body points, crossing track planes.
void update_body_points(motion_call& mc)
{
    car_state* car = mc.car;
    const matrix3 b =
        *mat_rot_zxy(as_u16(-car_working_roll), as_u16(-car_working_pitch), as_u16(-car_working_yaw), 0);
    for (int j = 0; j < 4; ++j) {
        // Each body point sits above a wheel's x and z, at the box height collision_box[1] scaled
        // by 64 into 1/64 units.
        const vector3 corner{mc.spec->wheel_points[j][0], as_i16(mc.spec->collision_box[1] * 64),
                             mc.spec->wheel_points[j][2]};
        vector3 r;
        mat_mul_vector(&corner, &b, &r);
        const vector3 p{as_i16(as_i32(static_cast<int64_t>(car_working_x) + r.x) >> 6),
                        as_i16(as_i32(static_cast<int64_t>(car_working_y) + r.y) >> 6),
                        as_i16(as_i32(static_cast<int64_t>(car_working_z) + r.z) >> 6)};
        int16_t* stored = &car->body_points[j * 3];
        const vector3 previous{stored[0], stored[1], stored[2]};
        build_track_object(&p, &previous);
        const int16_t d = plane_signed_distance(planindex, p.x, p.y, p.z);
        // On plane indices 0..3, a point at or below the plane stops the car dead. On higher
        // planes, a crash needs the same plane found from the old point, the two points on
        // opposite sides of it, replay mode other than 1, and body_plane_crossing_is_collision
        // returning 1.
        if (planindex <= 3) {
            if (d <= 0) update_crash_state(CRASH_TYPE_STOPPED_DEAD, mc.k);
        } else {
            const int16_t index = planindex;
            build_track_object(&previous, &p);
            if (planindex == index) {
                const int16_t d2 = plane_signed_distance(planindex, previous.x, previous.y, previous.z);
                const bool opposite = (d > 0 && d2 < 0) || (d < 0 && d2 > 0);
                if (game_replay_mode != 1 && opposite && body_plane_crossing_is_collision(&previous, &p) == 1)
                    update_crash_state(CRASH_TYPE_STOPPED_DEAD, mc.k);
            }
        }
        // Kept for the next tick's plane queries.
        stored[0] = p.x;
        stored[1] = p.y;
        stored[2] = p.z;
    }
}

// Steps 18 to 21; false when the step returns without storing the car.
bool box_tests(motion_call& mc, car_state* other, const car_spec* other_spec)
{
    car_state* car = mc.car;
    const collision_box box = spec_box(mc.spec);
    const collision_pose pose{as_i16(car_working_x >> 6), as_i16(car_working_y >> 6), as_i16(car_working_z >> 6),
                              car_working_roll, car_working_pitch, car_working_yaw};
    // The other car is tested only when an opponent is chosen. An overlap always skips the store,
    // so the car keeps last tick's position and angles.
    if (gameconfig.opponent_number != 0) {
        const collision_box other_box = spec_box(other_spec);
        const collision_pose other_pose{as_i16(other->pos_x >> 6), as_i16(other->pos_y >> 6), as_i16(other->pos_z >> 6),
                                        other->roll, other->pitch, other->yaw};
        if (car_collision_boxes_overlap(&box, &pose, &other_box, &other_pose) != 0) {
            // collided is cleared only when a car is stored. While it stays set, further overlaps
            // just skip the store, without resolving speeds or crashing.
            if (car->collided != 0) return false;
            if (resolve_car_collision_speeds(car, other) == 0) return false;
            update_crash_state(CRASH_TYPE_CRASH, mc.k);
            update_crash_state(CRASH_TYPE_CRASH, as_i16(1 - mc.k));
            return false;
        }
    }
    // Off the tile grid, the remaining tests are skipped but the car is still stored.
    if (pose.x < 0 || pose.x > MOTION_GRID_LIMIT || pose.z < 0 || pose.z > MOTION_GRID_LIMIT) return true;
    const int16_t column = as_i16(pose.x >> 10);
    const int16_t row = as_i16(29 - (pose.z >> 10));

    vector3 points[TRACK_COLLISION_POINTS_MAX];
    const int16_t count = get_track_collision_points(column, row, points);
    for (int n = 0; n < count && n < TRACK_COLLISION_POINTS_MAX; ++n) {
        const collision_pose at{points[n].x, points[n].y, points[n].z, 0, 0, 0};
        if (car_collision_boxes_overlap(&box, &pose, &track_auxiliary_obstacle_bounds, &at) != 0) {
            // The first overlapping track point turns collision_yaw half a turn (512) and crashes
            // the car.
            car->collision_yaw = as_i16(car->collision_yaw - 512);
            update_crash_state(CRASH_TYPE_CRASH, mc.k);
            return false;
        }
    }

    if (roadside_sign_indices_by_tile != nullptr && roadside_sign_positions != nullptr) {
        // The table entry is read as signed, so negative values mean no sign on this tile.
        const int16_t sign = as_i8(roadside_sign_indices_by_tile[trackrows[row] + column]);
        // Mend: a sign number outside the table is taken as no sign instead
        // of indexing past the sign tables.
        if (sign >= 0 && sign < GAME_STATE_SIGNS && state.sign_knocked_down[sign] == 0) {
            const collision_pose at{trakdata_get_i16(roadside_sign_positions, sign * 3),
                                    trakdata_get_i16(roadside_sign_positions, sign * 3 + 1),
                                    trakdata_get_i16(roadside_sign_positions, sign * 3 + 2), 0, 0, 0};
            if (car_collision_boxes_overlap(&box, &pose, &breakable_object_bounds, &at) != 0) {
                // A knocked sign only emits particles; the car is still stored.
                state.sign_knocked_down[sign] = 1;
                emit_crash_particles(as_i16(sign + CRASH_PARTICLE_SIGN_BASE), as_i16(-car->yaw),
                                     static_cast<int16_t>(scale_speed_to_travel(car->speed, 15360)));
            }
        }
    }

    if (column == start_finish_column && row == start_finish_row) {
        // Mend: any hill flag other than 0 counts as the hill, so the read
        // stays inside the two-entry table.
        const int16_t height = hillHeightConsts[hillFlag != 0 ? 1 : 0];
        // Two poles at track_angle plus a quarter and three quarters of a turn, each 126 units
        // from the tile centre, at the hill's height.
        for (int16_t turn : {int16_t{256}, int16_t{768}}) {
            const uint16_t a = as_u16(track_angle + turn);
            const collision_pose pole{as_i16(track_column_centers[column] + multiply_and_scale(sin_fast(a), 126)),
                                      height,
                                      as_i16(track_row_centers[row] + multiply_and_scale(cos_fast(a), 126)), 0, 0, 0};
            if (car_collision_boxes_overlap(&box, &pose, &start_finish_pole_bounds, &pole) != 0) {
                update_crash_state(CRASH_TYPE_CRASH, mc.k);
                return false;
            }
        }
    }
    return true;
}

// 1.-2. The working position and angles from the car, the wheels' travel,
// and the residue words of a crashed player car standing still; the
// cornering angle of the front wheels.
int16_t set_up_motion(motion_call& mc, car_state* other_car, const car_spec* other_spec)
{
    car_state* car = mc.car;
    // 1. Set-up.
    car_working_x = car->pos_x;
    car_working_y = car->pos_y;
    car_working_z = car->pos_z;
    car_working_yaw = car->yaw;
    car_working_pitch = car->pitch;
    car_working_roll = car->roll;
    car_initial_yaw = car->yaw;
    car_initial_pitch = car->pitch;
    car_initial_roll = car->roll;
    car->prev_x = car->pos_x;
    car->prev_y = car->pos_y;
    car->prev_z = car->pos_z;
    // The cornering angle is 0 for a car without ground contact.
    const int16_t cornering = car->contact_total != 0 ? scale_cornering_angle(car->yaw_rate, 2) : int16_t{0};
    // The speed's scale for the travel depends on framespersec: 7680 at 10, 15360 otherwise.
    mc.wheels.travel = static_cast<int16_t>(scale_speed_to_travel(car->speed, framespersec == 10 ? 7680 : 15360));
    // DOS quirk: a wheel that no pass reaches hands the suspension whatever the
    // engine step left in these stack words.
    for (int i = 0; i < 4; ++i) mc.height[i] = legacy_execution_residue[8 + i];

    // 2. Residue words of a crashed player car standing still.
    if (mc.wheels.travel == 0 && mc.k == 0 && legacy_render_player_headings_active == 0 &&
        gameconfig.opponent_number != 0 && car->prev_speed != 0 && car->crash_state != 0)
        legacy_crashed_player_headings(other_car, other_spec);
    return cornering;
}

// 3. The car's rotation, the slope's pull and the push of a car on its roof.
void orient_car(motion_call& mc)
{
    car_state* car = mc.car;
    mc.rotation = *mat_rot_zxy(as_u16(-car->roll), as_u16(-car->pitch), as_u16(-car->yaw), 0);
    car_to_world_rotation = mc.rotation;
    // Stays 0 for a level car. Otherwise it is -y of a 130-unit forward vector turned by the car's
    // rotation.
    car->slope_accel = 0;
    if (car->pitch != 0 || car->roll != 0) {
        const vector3 ahead{0, 0, 130};
        vector3 v;
        mat_mul_vector(&ahead, &mc.rotation, &v);
        car->slope_accel = as_i16(-v.y);
    }
    {
        // A 30000-unit up vector turned by the car's rotation; a negative y means the car is
        // upside down.
        const vector3 up{0, 30000, 0};
        vector3 u;
        mat_mul_vector(&up, &mc.rotation, &u);
        if (car->contact_total != 0 && u.y < 0) {
            if (car->speed > MOTION_SLOW_SPEED) {
                mc.upside = MOTION_UPSIDE_DOWN_PUSH;
                const vector3 down{0, -192, 0};
                mat_mul_vector(&down, &mc.rotation, &mc.push);
            } else {
                mc.upside = -MOTION_UPSIDE_DOWN_PUSH;
            }
        }
    }
}

// 4. The wheels' points turned with the car (and its drift), moved by their
// travel along their headings.
void place_wheels(motion_call& mc, int16_t cornering)
{
    car_state* car = mc.car;
    const car_spec* spec = mc.spec;
    const bool drifting = (car->drift_angle & 1023) != 0;
    // Zero-filled, and only read when drifting.
    matrix3 drift{};
    if (drifting) drift = *mat_rot_zxy(0, 0, as_u16(-car->drift_angle), 0);
    wheel_forward_travel = vector3{0, 0, mc.wheels.travel};
    planindex_copy = -1;
    for (int i = 0; i < 4; ++i) {
        // Each wheel point hangs 384 plus its suspension below the body, raised by 192 for a slow
        // car on its roof.
        vector3 b{spec->wheel_points[i][0],
                  as_i16(-384 - car->suspension[i] + (mc.upside == -MOTION_UPSIDE_DOWN_PUSH ? 192 : 0)),
                  spec->wheel_points[i][2]};
        if (drifting) mat_mul_vector(&b, &drift, &b);
        vector3 r;
        mat_mul_vector(&b, &mc.rotation, &r);
        int32_t* w = mc.wheels.moved[i];
        w[0] = as_i32(static_cast<int64_t>(car_working_x) + r.x);
        w[1] = as_i32(static_cast<int64_t>(car_working_y) + r.y);
        w[2] = as_i32(static_cast<int64_t>(car_working_z) + r.z);
        // start keeps the unmoved point, so the later passes can pull the wheel back along its
        // travel.
        copy_position(mc.wheels.start[i], w);
        if (mc.wheels.travel != 0) {
            const int16_t heading = as_i16(car->collision_yaw - (i < 2 ? cornering : 0));
            mc.heading[i] = heading;
            wheel_heading_offset = static_cast<uint16_t>(heading);
            // Headings always go to residue words 0..3, and for the opponent also to 4..7. A later
            // tick without travel reads them back.
            legacy_execution_residue[i] = heading;
            if (mc.k == 1) legacy_execution_residue[4 + i] = heading;
            transform_wheel_travel_to_world();
            add_vector(w, wheel_world_travel);
        }
    }
    if (mc.wheels.travel == 0) {
        // DOS quirk: without travel the headings are whatever the residue words hold.
        for (int i = 0; i < 4; ++i) mc.heading[i] = legacy_execution_residue[(mc.k == 0 ? 0 : 4) + i];
    }
}

// 5.-10. The passes over the wheels and the obstacles; a car still stopped
// after the last pass crashes.
void run_passes(motion_call& mc)
{
    car_state* car = mc.car;
    for (int pass = 0; pass < MOTION_PASSES; ++pass) {
        bool ended = false;
        // A pass ends early as soon as a wheel or the obstacle sweep moves the wheels back. A pass
        // where nothing ends breaks the loop, which is the normal outcome.
        for (int i = 0; i < 4 && !ended; ++i) ended = handle_wheel(mc, i) == wheel_result::pass_ends;
        if (!ended) ended = sweep_obstacles(mc) == wheel_result::pass_ends;
        if (!ended) break;
        if (pass == MOTION_PASSES - 1) {
            car->collision_yaw = 512;
            update_crash_state(CRASH_TYPE_CRASH, mc.k);
        }
    }
}

// 12. Suspension and position: the car stands on its four wheels (r: each
// wheel relative to the new position).
void settle_on_wheels(motion_call& mc, vector3 r[4])
{
    car_state* car = mc.car;
    int64_t sum[3] = {0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        int32_t* w = mc.wheels.moved[i];
        // The world position of each wheel, kept for the next tick's plane and wall queries.
        car->wheel_positions[i * 3] = as_i16(w[0] >> 6);
        car->wheel_positions[i * 3 + 1] = as_i16(w[1] >> 6);
        car->wheel_positions[i * 3 + 2] = as_i16(w[2] >> 6);
        // The suspension result plus the 384 drop from place_wheels.
        const int16_t z = as_i16(update_wheel_suspension(car, mc.height[i], as_i16(i)) + 384);
        // A car that started the tick tilted is lifted along its old up vector. A level one only
        // gets y raised.
        if (car_initial_pitch != 0 || car_initial_roll != 0) {
            const vector3 lift{0, z, 0};
            vector3 v;
            mat_mul_vector(&lift, &mc.rotation, &v);
            add_vector(w, v);
        } else {
            w[1] = as_i32(static_cast<int64_t>(w[1]) + z);
        }
        for (int axis = 0; axis < 3; ++axis) sum[axis] += w[axis];
    }
    // DOS quirk: the sum of the four wheels is kept in 32 bits.
    car_working_x = as_i32(sum[0]) >> 2;
    car_working_y = as_i32(sum[1]) >> 2;
    car_working_z = as_i32(sum[2]) >> 2;
    for (int i = 0; i < 4; ++i) {
        const int32_t* w = mc.wheels.moved[i];
        // Offsets from the average are taken before the clamps below, so the angles follow the
        // unclamped centre.
        r[i] = vector3{as_i16(static_cast<int64_t>(w[0]) - car_working_x),
                       as_i16(static_cast<int64_t>(w[1]) - car_working_y),
                       as_i16(static_cast<int64_t>(w[2]) - car_working_z)};
    }
    if (car_working_y < 0) car_working_y = 0;
    // DOS quirk: the upper limit tests "1962241 or more", so 1962240 itself stays.
    if (car_working_x < MOTION_POSITION_MIN) car_working_x = MOTION_POSITION_MIN;
    // Worked values: x 1962240 stays, and 1962241 becomes 1962239.
    if (car_working_x > MOTION_POSITION_MAX) car_working_x = MOTION_POSITION_CLAMPED;
    if (car_working_z < MOTION_POSITION_MIN) car_working_z = MOTION_POSITION_MIN;
    if (car_working_z > MOTION_POSITION_MAX) car_working_z = MOTION_POSITION_CLAMPED;
}

} // namespace

void stop_wheels_at_contact(car_motion_wheels* wheels, int16_t fraction, int16_t car)
{
    for (int i = 0; i < 4; ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            const int32_t s = wheels->start[i][axis];
            // Each coordinate keeps fraction out of TRACK_SWEEP_FULL of its move from the start,
            // through scale_position_delta.
            const int16_t d = as_i16(scale_position_delta(wheels->moved[i][axis], s, fraction, TRACK_SWEEP_FULL));
            wheels->moved[i][axis] = as_i32(static_cast<int64_t>(s) + d);
        }
    }
    // The travel is scaled the same way: travel 640 at fraction 8192 gives 320. The car is then
    // stopped dead.
    wheels->travel = as_i16(legacy_s32_div_or_zero(int32_t{wheels->travel} * fraction, 16384));
    update_crash_state(CRASH_TYPE_STOPPED_DEAD, car);
}

void update_player_state(car_state* car, const car_spec* spec, car_state* other_car, const car_spec* other_spec,
                         int16_t is_opponent)
{
    // With any pointer null, nothing is changed.
    if (car == nullptr || spec == nullptr || other_car == nullptr || other_spec == nullptr) return;
    // Zero-filled, so upside, push and the headings start at 0.
    motion_call mc{};
    mc.car = car;
    mc.spec = spec;
    mc.k = is_opponent;

    // The order matters: the working values and travel, then the rotation and upside flag, then
    // wheel points, then passes. Each step reads what the one before it set.
    const int16_t cornering = set_up_motion(mc, other_car, other_spec);
    orient_car(mc);
    place_wheels(mc, cornering);
    run_passes(mc);

    // 11. Water.
    if (car->wheel_surface[0] == 5 && car->wheel_surface[1] == 5 && car->wheel_surface[2] == 5 &&
        car->wheel_surface[3] == 5)
        update_crash_state(CRASH_TYPE_WATER, mc.k);

    vector3 r[4];
    settle_on_wheels(mc, r);

    // 13. Angles.
    angles_from_wheels(r);

    // 14. Contacts of the wheel pairs.
    car->front_contact = as_u8(car->wheel_surface[0] + car->wheel_surface[1]);
    car->rear_contact = as_u8(car->wheel_surface[2] + car->wheel_surface[3]);

    // 15. Sound events.
    if (state.race_mode != 2 && is_in_replay == 0)
        simulation_hooks.audio_play_car_events(car->event_flags, mc.k);

    // On the demonstration route, body points, the contact update and the box tests are all
    // skipped, and contact_total keeps its old value.
    if (state.race_mode != 2) {
        // 16. Body points.
        update_body_points(mc);
        // 17. Contacts.
        const uint8_t contacts = as_u8(car->front_contact + car->rear_contact);
        // The player's jump count rises when contact goes from some wheels to none.
        if (mc.k == 0 && contacts == 0 && car->contact_total != 0) state.jumpCount = as_u16(state.jumpCount + 1);
        car->contact_total = contacts;
        // 18.-21. Box tests.
        if (!box_tests(mc, other_car, other_spec)) return;
    }

    // 22. Store.
    car->pos_x = car_working_x;
    car->pos_y = car_working_y;
    car->pos_z = car_working_z;
    car->yaw = car_working_yaw;
    car->pitch = car_working_pitch;
    car->roll = car_working_roll;
    // Cleared only here, so a car whose box tests skip the store stays collided on the next tick.
    car->collided = 0;
    owoot_update_player(car, mc.k);
}
