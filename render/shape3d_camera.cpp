// SPDX-License-Identifier: GPL-2.0-or-later
// Queue set-up and camera selection.
#include "render/shape3d_camera.h"

#include "render/legacy_render_stack.h"
#include "render/polyinfo_queue.h"
#include "render/render_hooks.h"
#include "runtime/legacy_int.h"
#include "runtime/projection_state.h"

// Set from the roll, pitch and yaw by select_cliprect_rotate; the transform combines each object's
// rotation with it, and shape3d_camera_reset zeroes it.
matrix3 mat_temp;
uint16_t shape_half_scale;
// 256 units is a quarter turn (128 is 45 degrees). init_polyinfo builds these once, and
// shape3d_camera_reset zeroes them, so init_polyinfo has to run again after a reset.
matrix3 mat_y0;
matrix3 mat_y100;
matrix3 mat_y200;
matrix3 mat_y300;
int32_t direction_sector_sine_copy;
int32_t direction_sector_cosine_copy;

namespace {
// The view-direction threshold: 128 units, 45 degrees.
constexpr uint16_t DIRECTION_SECTOR_ANGLE = 128;
// The forward axis whose heading the camera selection returns.
constexpr int16_t HEADING_PROBE_Z = 10000;
// A full turn is 1024 units, so the mask keeps a heading in 0..1023.
constexpr uint16_t ANGLE_MASK = 0x3FF;
} // namespace

void init_polyinfo()
{
    polyinfo_alloc_buffer();
    mat_rot_y(&mat_y0, 0);
    mat_rot_y(&mat_y100, 256);
    mat_rot_y(&mat_y200, 512);
    mat_rot_y(&mat_y300, 768);
    direction_sector_sine = sin_fast(DIRECTION_SECTOR_ANGLE);
    direction_sector_cosine = cos_fast(DIRECTION_SECTOR_ANGLE);
    direction_sector_sine_copy = direction_sector_sine;
    direction_sector_cosine_copy = direction_sector_cosine;
}

uint16_t select_cliprect_rotate(uint16_t roll, uint16_t pitch, uint16_t yaw, const rect* view, uint16_t half_scale)
{
    // The result is copied at once, before mat_rot_zxy is called again for the inverse.
    mat_temp = *mat_rot_zxy(roll, pitch, yaw, 1);
    polyinfo_empty();
    select_rect_rc = *view;
    shape_half_scale = half_scale;
    render_hooks.shape3d_hires_set_model_scale(half_scale != 0 ? 0.5 : 1.0);
    // The negated angles wrap to 16 bits through as_u16: a roll of 100 becomes 65436, which is
    // -100 modulo 65536.
    const matrix3 inverse = *mat_rot_zxy(as_u16(-static_cast<int32_t>(roll)), as_u16(-static_cast<int32_t>(pitch)),
                                         as_u16(-static_cast<int32_t>(yaw)), 0);
    legacy_render_camera(roll, pitch, yaw);
    const vector3 probe = {0, 0, HEADING_PROBE_Z};
    vector3 forward;
    // Rotating the z probe by the inverse gives the camera's forward axis in the frame the camera
    // matrix maps from.
    mat_mul_vector(&probe, &inverse, &forward);
    return static_cast<uint16_t>(static_cast<uint16_t>(polarAngle(forward.x, forward.z)) & ANGLE_MASK);
}

void shape3d_camera_reset()
{
    // The sine and cosine thresholds stay set; only their copies are cleared.
    mat_temp = matrix3{};
    shape_half_scale = 0;
    mat_y0 = mat_y100 = mat_y200 = mat_y300 = matrix3{};
    direction_sector_sine_copy = 0;
    direction_sector_cosine_copy = 0;
}
