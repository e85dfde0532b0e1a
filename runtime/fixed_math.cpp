// SPDX-License-Identifier: GPL-2.0-or-later
// Fixed-point math of the game: trigonometry from the quarter-wave table, polar
// angle and radius from the arctangent table, Q14 rotation matrices and products.
#include "runtime/fixed_math.h"

#include "runtime/legacy_int.h"

matrix3 math_mat_x_rot;
matrix3 math_mat_y_rot;
matrix3 math_mat_z_rot;
matrix3 math_mat_rot_temp;

int16_t sign_word(int32_t v)
{
    const uint16_t w = as_u16(v);
    if (w & 0x8000u) return -1;
    return w != 0 ? 1 : 0;
}

uint16_t absolute_word(int32_t v)
{
    const int16_t w = as_i16(v);
    return as_u16(w < 0 ? -static_cast<int32_t>(w) : w);
}

int32_t absolute_long(int32_t v)
{
    // DOS quirk: -2147483648 has no positive counterpart and comes back unchanged.
    const uint32_t u = static_cast<uint32_t>(v);
    return static_cast<int32_t>(v < 0 ? 0u - u : u);
}

int16_t sar1_word(int16_t v) { return sar16(v, 1); }

int32_t position_to_word(int32_t v) { return sar32(v, 6); }

int16_t multiply_and_scale(int16_t a, int16_t b)
{
    const int32_t p = static_cast<int32_t>(a) * b;
    // Rounded to nearest, halves upward. DOS quirk: only the low 16 bits are
    // kept, so -32768 * -32768 gives 0. Kept on purpose: the simulation scales
    // with it everywhere, and saturating it would make replays stop matching.
    return as_i16(sar32(p, 14) + (sar32(p, 13) & 1));
}

int16_t sin_fast(uint16_t angle)
{
    const unsigned i = angle & 255u;
    switch ((angle >> 8) & 3u) {
    case 0: return sintab[i];
    case 1: return sintab[256 - i];
    case 2: return static_cast<int16_t>(-sintab[i]);
    default: return static_cast<int16_t>(-sintab[256 - i]);
    }
}

int16_t cos_fast(uint16_t angle)
{
    const unsigned i = angle & 255u;
    switch ((angle >> 8) & 3u) {
    case 0: return sintab[256 - i];
    case 1: return static_cast<int16_t>(-sintab[i]);
    case 2: return static_cast<int16_t>(-sintab[256 - i]);
    default: return sintab[i];
    }
}

// Angle (0..128) whose tangent is min/max of the two magnitudes.
// Mend: the DOS program compared the magnitude 32768 of -32768 as a negative
// word and then read past the arctangent table with it. The magnitudes are
// taken unsigned here, so min <= max, and the index is clamped to 256: the
// read stays inside the table.
static unsigned polar_octant_angle(uint16_t ax, uint16_t az)
{
    const uint32_t m = ax < az ? ax : az;
    const uint32_t big = ax < az ? az : ax;
    const uint32_t g = legacy_u32_div_or_zero(m << 16, big);
    uint32_t index = (g + 128) >> 8;
    if (index > 256) index = 256;
    return atantable[index];
}

int16_t polarAngle(int16_t x, int16_t z)
{
    if (x == z) {
        if (x > 0) return 128;
        if (x == 0) return 0;
        return -384;
    }
    if (x == as_i16(-static_cast<int32_t>(z))) {
        // x = -z with x != 0 (x = -32768 = z was handled above).
        return x > 0 ? 384 : -128;
    }
    const uint16_t ax = absolute_word(x), az = absolute_word(z);
    const int32_t b = static_cast<int32_t>(polar_octant_angle(ax, az));
    const bool near_z = ax < az;
    if (x >= 0) {
        if (z >= 0) return static_cast<int16_t>(near_z ? b : 256 - b);
        return static_cast<int16_t>(near_z ? 512 - b : 256 + b);
    }
    if (z >= 0) return static_cast<int16_t>(near_z ? -b : -256 + b);
    return static_cast<int16_t>(near_z ? -512 + b : -256 - b);
}

uint16_t polarRadius2D(int16_t x, int16_t z)
{
    const uint16_t ax = absolute_word(x), az = absolute_word(z);
    if (ax == az) {
        if (ax == 0) return 0;
        return as_u16(static_cast<int32_t>(legacy_u32_div_or_zero(static_cast<uint32_t>(ax) << 14,
                                                                  static_cast<uint32_t>(sintab[128]))));
    }
    const unsigned b = polar_octant_angle(ax, az);
    const unsigned f = ax < az ? b : 256 - b;
    // The divisor is the larger of the sine and the cosine.
    uint32_t r;
    if (f > 128)
        r = legacy_u32_div_or_zero(static_cast<uint32_t>(ax) << 14, static_cast<uint32_t>(sintab[f]));
    else
        r = legacy_u32_div_or_zero(static_cast<uint32_t>(az) << 14, static_cast<uint32_t>(sintab[256 - f]));
    return as_u16(static_cast<int32_t>(r & 0xFFFFu));
}

uint16_t polarRadius3D(const vector3* v)
{
    // DOS quirk: the first length re-enters as a signed word, so a length of
    // 32768 or more counts as 65536 - r in the second step.
    const uint16_t r = polarRadius2D(v->x, v->y);
    return polarRadius2D(as_i16(r), v->z);
}

void mat_rot_x(matrix3* out, uint16_t angle)
{
    const int16_t c = cos_fast(angle), s = sin_fast(angle);
    *out = matrix3{{{16384, 0, 0}, {0, c, s}, {0, static_cast<int16_t>(-s), c}}};
}

void mat_rot_y(matrix3* out, uint16_t angle)
{
    const int16_t c = cos_fast(angle), s = sin_fast(angle);
    *out = matrix3{{{c, 0, static_cast<int16_t>(-s)}, {0, 16384, 0}, {s, 0, c}}};
}

void mat_rot_z(matrix3* out, uint16_t angle)
{
    const int16_t c = cos_fast(angle), s = sin_fast(angle);
    *out = matrix3{{{c, s, 0}, {static_cast<int16_t>(-s), c, 0}, {0, 0, 16384}}};
}

matrix3* mat_rot_zxy(uint16_t z_angle, uint16_t x_angle, uint16_t y_angle, uint16_t order)
{
    mat_rot_z(&math_mat_z_rot, z_angle);
    mat_rot_x(&math_mat_x_rot, x_angle);
    mat_rot_y(&math_mat_y_rot, y_angle);
    if (order & 1u) {
        mat_multiply(&math_mat_y_rot, &math_mat_x_rot, &math_mat_rot_temp);
        mat_multiply(&math_mat_rot_temp, &math_mat_z_rot, &math_mat_x_rot);
        return &math_mat_x_rot;
    }
    mat_multiply(&math_mat_z_rot, &math_mat_x_rot, &math_mat_rot_temp);
    mat_multiply(&math_mat_rot_temp, &math_mat_y_rot, &math_mat_z_rot);
    return &math_mat_z_rot;
}

// One Q14 product, shifted on its own (rounding toward minus infinity).
static inline int32_t q14_product(int16_t a, int16_t b) { return sar32(static_cast<int32_t>(a) * b, 14); }

void mat_multiply(const matrix3* a, const matrix3* b, matrix3* out)
{
    matrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = as_i16(q14_product(a->m[i][0], b->m[0][j]) + q14_product(a->m[i][1], b->m[1][j]) +
                               q14_product(a->m[i][2], b->m[2][j]));
    *out = r;
}

void mat_invert(const matrix3* in, matrix3* out)
{
    matrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = in->m[j][i];
    *out = r;
}

void mat_mul_vector(const vector3* in, const matrix3* m, vector3* out)
{
    const int16_t x = in->x, y = in->y, z = in->z;
    vector3 r;
    r.x = as_i16(q14_product(x, m->m[0][0]) + q14_product(y, m->m[1][0]) + q14_product(z, m->m[2][0]));
    r.y = as_i16(q14_product(x, m->m[0][1]) + q14_product(y, m->m[1][1]) + q14_product(z, m->m[2][1]));
    r.z = as_i16(q14_product(x, m->m[0][2]) + q14_product(y, m->m[1][2]) + q14_product(z, m->m[2][2]));
    *out = r;
}

void mat_mul_vector2(const vector3* in, const matrix3* m, vector3* out)
{
    // Same product; reads everything before the first store, like the DOS routine.
    mat_mul_vector(in, m, out);
}
