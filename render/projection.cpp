// SPDX-License-Identifier: GPL-2.0-or-later
// Projection set-up with the DOS program's integer steps, and the two small
// projection helpers the primitive queue uses.
#include "render/projection.h"

#include "runtime/fixed_math.h"
#include "runtime/legacy_int.h"
#include "runtime/projection_state.h"

int16_t projection_origin_x;
int16_t projection_origin_y;
int16_t projection_half_width = 160;
int16_t projection_half_height = 100;
int16_t projection_horizontal_half_fov;
int16_t projection_vertical_half_fov;

namespace {

// Degrees to angle units: (deg << 11) / 360, then halved as an unsigned 32-bit value.
int16_t degrees_to_units(int16_t deg)
{
    const int32_t q = legacy_s32_div_or_zero(static_cast<int32_t>(as_u32(static_cast<int64_t>(deg) * 2048)), 360);
    return as_i16(static_cast<int32_t>(static_cast<uint32_t>(q) >> 1));
}

// cos(angle) x half size / sin(angle), as the u16 focal length.
uint16_t focal_length(int16_t angle, int16_t half)
{
    const uint16_t a = static_cast<uint16_t>(angle);
    return as_u16(legacy_s32_div_or_zero(static_cast<int32_t>(cos_fast(a)) * half, sin_fast(a)));
}

} // namespace

void projection_update_derived()
{
    projection_center_x = as_i16(projection_origin_x + projection_half_width);
    projection_center_y = as_i16(projection_origin_y + projection_half_height);
    projection_focal_length_x = focal_length(projection_horizontal_half_fov, projection_half_width);
    if (projection_vertical_half_fov != 0) {
        projection_focal_length_y = focal_length(projection_vertical_half_fov, projection_half_height);
    } else {
        const uint16_t fx = projection_focal_length_x;
        projection_focal_length_y = as_u16(fx - ((fx >> 3) + (fx >> 4)));
        // DOS quirk: the angle is taken with the focal length as x and the
        // half height as z, the complement of the vertical half field of view.
        projection_vertical_half_fov = polarAngle(as_i16(projection_focal_length_y), projection_half_height);
    }
}

void projection_set_half_fov(int16_t h, int16_t v, int16_t width, int16_t height)
{
    projection_horizontal_half_fov = h;
    projection_vertical_half_fov = v;
    projection_half_width = sar16(width, 1);
    projection_half_height = sar16(height, 1);
    projection_update_derived();
}

void set_projection(int16_t h_half_fov_deg, int16_t v_half_fov_deg, int16_t width, int16_t height)
{
    projection_set_half_fov(degrees_to_units(h_half_fov_deg), degrees_to_units(v_half_fov_deg), width, height);
}

void projection_set_origin(int16_t x, int16_t y)
{
    projection_origin_x = x;
    projection_origin_y = y;
    projection_update_derived();
}

uint16_t projection_scale_x_wrapped(uint16_t value, int16_t z)
{
    // DOS quirk: the product keeps only its low 16 bits before the division.
    const uint16_t product = as_u16(static_cast<int32_t>(static_cast<uint32_t>(value) * projection_focal_length_x));
    return legacy_u16_div_or_zero(product, static_cast<uint16_t>(z));
}

int16_t is_facing_camera(const int16_t* p0, const int16_t* p1, const int16_t* p2)
{
    // DOS quirk: the differences are 16-bit words (far-off points wrap),
    // their products 32-bit.
    const int32_t ax = as_i16(p0[0] - p1[0]), cx = as_i16(p2[0] - p1[0]);
    const int32_t ay = as_i16(p0[1] - p1[1]), cy = as_i16(p2[1] - p1[1]);
    if ((ax == 0 && cx == 0) || (ay == 0 && cy == 0)) return 0;
    return cx * ay > ax * cy ? 1 : 0;
}

void projection_reset()
{
    projection_origin_x = 0;
    projection_origin_y = 0;
    projection_half_width = 160;
    projection_half_height = 100;
    projection_horizontal_half_fov = 0;
    projection_vertical_half_fov = 0;
}
