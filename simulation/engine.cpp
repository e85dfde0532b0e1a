// SPDX-License-Identifier: GPL-2.0-or-later
// Engine and gearbox of both cars: gear choice (automatic by rpm, manual by the
// shift bits), the gear-lever knob's L-shaped travel through the neutral lane,
// and the 16-bit integration of wheel and engine speed.
#include "simulation/engine.h"

#include "runtime/legacy_int.h"
#include "simulation/car_data.h"
#include "simulation/game_state.h"
#include "simulation/rule_switch_args.h"

int16_t powergear_bug_enabled = 1;

void configure_powergear_bug(int argc, char** argv)
{
    powergear_bug_enabled = rule_switch_from_args(argc, argv, "--pg:on", "--pg:off");
}

namespace {

constexpr uint16_t AIRBORNE_SPIN_LIMIT = 64000;
constexpr int16_t AIRBORNE_SPIN_STEP = 768;
constexpr uint16_t NEGATIVE_SPEED_FLOOR = 0xF500;
constexpr int32_t WHEEL_SLIP_LIMIT = 5120;
constexpr int16_t WHEELSPIN_ACCEL = 296;

uint16_t gear_slot(const uint16_t* table, uint8_t gear)
{
    // The gear count is checked against the tables when the data is loaded.
    // Mend: a gear past the tables reads 0 instead of past them.
    return gear < CAR_GEAR_SLOTS ? table[gear] : 0;
}

int16_t step_toward(int16_t value, int32_t target, int32_t step)
{
    const int32_t diff = target - value;
    if (diff > step) return as_i16(value + step);
    if (diff < -step) return as_i16(value - step);
    return as_i16(target);
}

// One axis at most per tick: off the target column the knob first goes to the
// neutral lane, then across, then along the target lane.
void move_gear_knob(car_state* car, const car_spec* spec, int32_t step)
{
    if (car->knob_x != car->knob_target_x) {
        const int16_t lane_y = static_cast<int16_t>(spec->knob_y[0]);
        if (car->knob_y != lane_y)
            car->knob_y = step_toward(car->knob_y, lane_y, step);
        else
            car->knob_x = step_toward(car->knob_x, car->knob_target_x, step);
    } else if (car->knob_y != car->knob_target_y) {
        car->knob_y = step_toward(car->knob_y, car->knob_target_y, step);
    } else {
        car->shifting = 0;
        car->gear_ratio = gear_slot(spec->gear_ratio, car->gear);
        car->gear_ratio_hi = static_cast<uint16_t>(car->gear_ratio >> 8);
    }
}

int16_t doubled(int16_t a) { return as_i16(2 * static_cast<int32_t>(a)); }

// Gear choice: automatic by the revs (r), manual by the shift bits; a new
// gear starts the knob's travel, which goes on while shifting.
void choose_gear(uint8_t input, car_state* car, const car_spec* spec, uint16_t r)
{
    const uint16_t fps = framespersec;
    const int32_t knob_step = fps == 20 ? 6 : 12;
    uint8_t new_gear = 0;
    if (car->auto_gearbox != 0) {
        if (car->shifting == 0 && car->gear != 0 && car->rear_contact != 0) {
            if (r > spec->upshift_rpm && car->gear < spec->gear_count)
                new_gear = as_u8(car->gear + 1);
            else if (r < spec->downshift_rpm && car->gear > 1)
                new_gear = as_u8(car->gear - 1);
        }
    } else if (car->shifting == 0) {
        if ((input & CAR_INPUT_SHIFT_UP) != 0 && car->gear < spec->gear_count)
            new_gear = as_u8(car->gear + 1);
        else if ((input & CAR_INPUT_SHIFT_DOWN) != 0 && car->gear > 1)
            new_gear = as_u8(car->gear - 1);
    }
    if (new_gear != 0) {
        car->gear = new_gear;
        car->shifting = 1;
        car->shift_timer = as_u8(fps + legacy_u16_div_or_zero(fps, 2));
        car->knob_target_x = static_cast<int16_t>(gear_slot(spec->knob_x, new_gear));
        car->knob_target_y = static_cast<int16_t>(gear_slot(spec->knob_y, new_gear));
        move_gear_knob(car, spec, knob_step);
    } else if (car->shifting == 1) {
        move_gear_knob(car, spec, knob_step);
    } else if (car->shift_timer != 0) {
        --car->shift_timer;
    }
}

// The engine's push on the wheels of a car on the road with the clutch in
// (r: the revs before this tick, a: the slope and air's share).
int16_t drive_acceleration(int16_t is_opponent, car_state* car, const car_spec* spec, uint16_t r, int16_t a)
{
    uint8_t n;
    if (car->gear <= 1 && r <= 2599) {
        n = spec->low_speed_torque;
    } else {
        n = car_spec_torque(spec, static_cast<uint16_t>(r >> 7));
        if (car->skid_timer != 0 && r <= 4999)
            n = as_u8((n + spec->low_speed_torque) >> 1);
    }
    const uint16_t lever = static_cast<uint16_t>(as_u16(n * car->gear_ratio_hi) >> 4);
    const int32_t force = 25 * static_cast<int32_t>(as_i16(lever + a));
    int32_t quotient;
    if (powergear_bug_enabled != 0) {
        // DOS quirk: the drive force is divided as an unsigned
        // 32-bit number, so a negative force (climbing in a high
        // gear) gives a huge quotient whose low word is kept. Kept
        // on purpose: replays recorded by the DOS program need it.
        quotient = static_cast<int32_t>(legacy_u32_div_or_zero(static_cast<uint32_t>(force), spec->mass));
    } else {
        quotient = legacy_s32_div_or_zero(force, spec->mass);
    }
    a = sar16(as_i16(quotient), 1);
    if (is_opponent == 1) {
        const int32_t s = ((200 - static_cast<int32_t>(oppnentSped[0])) >> 1) & 255;
        if (s != 0) a = as_i16(a - legacy_s32_div_or_zero(s * a, 200));
    }
    if (a > WHEELSPIN_ACCEL) car->skid_timer = 5;
    return a;
}

// The acceleration of this tick from the pedals, the slope and the air (r:
// the revs before this tick).
int16_t pedal_acceleration(uint8_t input, int16_t is_opponent, car_state* car, const car_spec* spec, uint16_t r)
{
    const bool ten_fps = framespersec == 10;
    int16_t a = as_i16(car->slope_accel - car_spec_aero(spec, car->drive_speed >> 10));

    if (r > spec->max_rpm) {
        car->rpm = as_u16(spec->max_rpm - 1);
        a = as_i16(a - spec->drag);
        if (ten_fps) a = doubled(a);
    } else {
        switch (input & 3) {
        case CAR_INPUT_BRAKE:
            car->braking = 1;
            car->accelerating = 0;
            car->skid_timer = 0;
            a = as_i16(a - (is_opponent == 1 ? 2 * spec->drag : spec->drag));
            if (ten_fps) a = doubled(a);
            break;
        case CAR_INPUT_ACCELERATE:
            car->braking = 0;
            car->accelerating = 1;
            if (car->shifting != 0) {
                // The clutch is out: no engine force, the revs drop.
                car->skid_timer = 0;
                if (ten_fps) {
                    car->rpm = as_u16(r - 80);
                    a = doubled(a);
                } else {
                    car->rpm = as_u16(r - 40);
                }
            } else if (car->rear_contact == 0) {
                if (r < spec->max_rpm && car->drive_speed < AIRBORNE_SPIN_LIMIT)
                    a = as_i16(a + AIRBORNE_SPIN_STEP);
                if (ten_fps) a = doubled(a);
            } else {
                a = drive_acceleration(is_opponent, car, spec, r, a);
                if (ten_fps) a = doubled(a);
            }
            break;
        default: // no pedal, or both
            car->braking = 0;
            car->accelerating = 0;
            if (ten_fps) a = doubled(a);
            break;
        }
    }
    return a;
}

// Wheel speed, and the coupling of the driven wheels and the road.
void update_wheel_speed(car_state* car, int16_t a)
{
    const uint16_t old_drive = car->drive_speed;
    const uint16_t old_speed = car->speed;
    uint16_t v;
    if (a >= 0) {
        v = as_u16(old_drive + a);
        // DOS quirk: a wheel speed already "below zero" (0x8000 and up) only
        // moves down or is pinned at 0xF500.
        if (old_drive >= 0x8000 && !(v >= 0x8000 && v <= NEGATIVE_SPEED_FLOOR)) v = NEGATIVE_SPEED_FLOOR;
    } else {
        v = old_drive < -static_cast<int32_t>(a) ? 0 : as_u16(old_drive + a);
    }

    // Coupling of the driven wheels and the road.
    if (car->rear_contact == 0) {
        car->drive_speed = v;
    } else {
        const int32_t slip = as_i16(old_speed - v);
        if (slip > WHEEL_SLIP_LIMIT || slip < -WHEEL_SLIP_LIMIT) {
            car->skid_timer = 5;
            const uint16_t mean = static_cast<uint16_t>((static_cast<uint32_t>(old_drive) + old_speed) >> 1);
            car->drive_speed = mean;
            car->speed = mean;
        } else {
            car->drive_speed = v;
            car->speed = v;
        }
    }
}

// Engine speed from the wheels, and the over-run lock.
void update_engine_speed(car_state* car, const car_spec* spec)
{
    uint16_t rpm = car->rpm;
    if (car->shifting == 0)
        rpm = static_cast<uint16_t>((static_cast<uint32_t>(car->drive_speed) * car->gear_ratio) >> 16);
    car->rpm = rpm < spec->idle_rpm ? spec->idle_rpm : rpm;

    // Over-run: a sudden drop of the revs in a low gear locks the wheels.
    // DOS quirk: the revs are compared as signed words and the low-speed
    // torque byte is taken as signed (200 counts as -56, never locking). Kept
    // on purpose: replays depend on when the wheels lock.
    if (car->contact_total != 0 && static_cast<int16_t>(car->rpm) < static_cast<int16_t>(car->prev_rpm) &&
        as_u16(car->prev_rpm - car->rpm) > 2000 &&
        static_cast<int32_t>(static_cast<int8_t>(spec->low_speed_torque)) * car->gear_ratio_hi > 12000)
        car->skid_timer = 30;
}

} // namespace

void update_car_speed(uint8_t input, int16_t is_opponent, car_state* car, const car_spec* spec)
{
    if (car->skid_timer != 0) --car->skid_timer;
    car->speed_delta = as_i16(car->speed - car->prev_speed);
    car->prev_speed = car->speed;
    car->prev_rpm = car->rpm;
    const uint16_t r = car->rpm;

    choose_gear(input, car, spec, r);
    const int16_t a = pedal_acceleration(input, is_opponent, car, spec, r);
    update_wheel_speed(car, a);
    update_engine_speed(car, spec);

    if (car->speed > state.topSpeed) state.topSpeed = car->speed;
}
