// SPDX-License-Identifier: GPL-2.0-or-later
// Vector, projection and plane helpers with the DOS program's integer
// arithmetic: 16-bit wrap, divide-or-zero divisions, per-product Q14 shifts.
#include "runtime/vector_helpers.h"

#include "runtime/legacy_int.h"
#include "runtime/projection_state.h"

uint8_t vector_saved_z_high;
uint8_t vector_saved_z_low;

// One screen axis. grows: the screen coordinate grows with a
// positive camera coordinate (x) or shrinks (y).
static int16_t project_axis(int16_t c, int16_t z, uint16_t focal, int16_t centre, bool grows)
{
    const uint32_t p = static_cast<uint32_t>(absolute_word(c)) * focal;
    const bool positive = c >= 0;
    const int sign = (positive == grows) ? 1 : -1;
    // DOS quirk: the guard compares z with p >> 15 as signed words, so for
    // p >= 2^30 it passes and the quotient saturates below instead.
    if (z > as_i16(static_cast<int32_t>(p >> 15))) {
        const uint32_t q = legacy_u32_div_or_zero(p, static_cast<uint32_t>(z));
        const int64_t s = static_cast<int64_t>(centre) + sign * static_cast<int64_t>(q);
        if (s > 32767) return PROJECTION_SATURATED;
        if (s < -32768) return -PROJECTION_SATURATED;
        return static_cast<int16_t>(s);
    }
    return static_cast<int16_t>(sign * PROJECTION_SATURATED);
}

void vector_to_point(const vector3* v, int16_t* out)
{
    if (v->z <= 0) {
        out[0] = PROJECTION_BEHIND_EYE;
        out[1] = PROJECTION_BEHIND_EYE;
        return;
    }
    out[0] = project_axis(v->x, v->z, projection_focal_length_x, projection_center_x, true);
    out[1] = project_axis(v->y, v->z, projection_focal_length_y, projection_center_y, false);
}

void vector_interpolate_at_z(const vector3* a, const vector3* b, vector3* out, int16_t z)
{
    uint16_t d = as_u16(a->z - b->z);
    uint16_t t = as_u16(z - b->z);
    if (d & 0x8000u) {
        // DOS quirk: a span with bit 15 set is halved as unsigned (a negative
        // span becomes a large positive one), the position along it likewise.
        d = static_cast<uint16_t>(d >> 1);
        t = static_cast<uint16_t>(t >> 1);
    }
    const int32_t sd = static_cast<int16_t>(d), st = static_cast<int16_t>(t);
    const vector3 bb = *b;
    const int32_t dx = as_i16(a->x - bb.x), dy = as_i16(a->y - bb.y);
    out->x = as_i16(bb.x + legacy_s32_div_or_zero(dx * st, sd));
    out->y = as_i16(bb.y + legacy_s32_div_or_zero(dy * st, sd));
    out->z = z;
}

void vector_interpolate_at_saved_z(const vector3* a, const vector3* b, vector3* out)
{
    const int16_t z = as_i16((vector_saved_z_high << 8) | vector_saved_z_low);
    vector_interpolate_at_z(a, b, out, z);
}

uint16_t vector_direction_sector(const vector3* v)
{
    const uint16_t h = polarRadius2D(as_i16(absolute_word(v->x)), as_i16(absolute_word(v->z)));
    const uint16_t m = absolute_word(v->y);
    bool steep;
    if (direction_sector_sine != direction_sector_cosine)
        steep = as_i32(static_cast<int64_t>(m) * direction_sector_sine) >
                as_i32(static_cast<int64_t>(h) * direction_sector_cosine);
    else
        steep = m > h;
    int32_t base = 0;
    if (steep) {
        if (v->y < 0) return 30;
        if (v->y > 0) return 31;
    } else if (v->y > 0) {
        base = 15;
    }
    const int32_t a = polarAngle(v->z, as_i16(-static_cast<int32_t>(v->x)));
    const int32_t k = a > 0 ? 1024 - a : -a;
    return static_cast<uint16_t>(base + ((15 * k) >> 10));
}

int32_t vec_normalInnerProduct(int16_t a, int16_t b, int16_t c, const vector3* point)
{
    const int32_t sum = as_i32(static_cast<int64_t>(point->x) * a + static_cast<int64_t>(point->y) * b +
                               static_cast<int64_t>(point->z) * c);
    return legacy_s32_div_or_zero(sum, 8192);
}
