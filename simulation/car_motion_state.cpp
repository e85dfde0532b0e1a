// SPDX-License-Identifier: GPL-2.0-or-later
// Globals of the car motion step shared with other modules, and the turning of
// a wheel's travel into world axes that reads and writes them.
#include "simulation/car_motion_state.h"

#include "runtime/legacy_int.h"
#include "simulation/track_planes.h"

int16_t car_initial_yaw;
int16_t car_initial_pitch;
int16_t car_initial_roll;
matrix3 car_to_world_rotation;

vector3 wheel_forward_travel;
vector3 wheel_world_travel;
uint16_t wheel_heading_offset;
int16_t planindex_copy;

matrix3 wheel_heading_rotation;
uint16_t cached_wheel_heading = HEADING_CACHE_EMPTY;
matrix3 plane_heading_rotation;
uint16_t cached_plane_heading = HEADING_CACHE_EMPTY;

int32_t car_working_x;
int32_t car_working_y;
int32_t car_working_z;
int16_t car_working_yaw;
int16_t car_working_pitch;
int16_t car_working_roll;
int16_t nextPosAndNormalIP;
const int16_t wheel_gravity_steps[4] = {21, 21, 15, 15};
int16_t legacy_render_player_headings_active = 0;

// R(a): the rotation about y by -a, rebuilt only when a differs from the cache.
static const matrix3* heading_rotation(matrix3* cache, uint16_t* cached_angle, uint16_t angle)
{
    if (angle != *cached_angle) {
        mat_rot_y(cache, as_u16(-static_cast<int32_t>(angle)));
        *cached_angle = angle;
    }
    return cache;
}

void transform_wheel_travel_to_world()
{
    const vector3 forward = wheel_forward_travel;
    const uint16_t offset = wheel_heading_offset;
    const int16_t p = planindex_copy;

    // -1 means no plane. Mend: any other index outside the table is treated
    // the same way instead of reading outside it.
    if (p < 0 || p >= TRACK_PLANE_COUNT) {
        if (offset == 0) {
            mat_mul_vector(&forward, &car_to_world_rotation, &wheel_world_travel);
            return;
        }
        vector3 turned;
        mat_mul_vector(&forward, heading_rotation(&wheel_heading_rotation, &cached_wheel_heading, offset), &turned);
        mat_mul_vector(&turned, &car_to_world_rotation, &wheel_world_travel);
        return;
    }

    const track_plane* plane = &planptr[p];
    int16_t heading;
    if (car_initial_pitch == plane->plane_pitch && car_initial_roll == plane->plane_roll) {
        heading = car_initial_yaw;
    } else {
        vector3 in_world, u;
        matrix3 to_plane;
        mat_mul_vector(&forward, &car_to_world_rotation, &in_world);
        mat_invert(&plane->rotation, &to_plane);
        mat_mul_vector(&in_world, &to_plane, &u);
        heading = polarAngle(as_i16(-static_cast<int32_t>(u.x)), u.z);
    }
    const uint16_t a = as_u16(heading + offset);
    vector3 t = forward;
    if (a != 0) mat_mul_vector(&forward, heading_rotation(&plane_heading_rotation, &cached_plane_heading, a), &t);
    mat_mul_vector(&t, &plane->rotation, &wheel_world_travel);
}
