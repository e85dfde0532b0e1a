// SPDX-License-Identifier: GPL-2.0-or-later
// Fixed-point math of the game: Q14 sine and cosine, arctangent-based polar
// angle and radius, 3 x 3 Q14 rotation matrices and their products, and the
// small word helpers. Everything is bit-exact with the DOS program's 16-bit code.
#pragma once

#include <array>
#include <cstdint>
#include <numbers>

// 10-bit angles: 1024 units per turn; only the low 10 bits count.
constexpr uint16_t ANGLE_UNITS_PER_TURN = 1024;
constexpr int SINTAB_ENTRIES = 257;
constexpr int ATANTABLE_ENTRIES = 257;

struct vector3 {
    int16_t x, y, z;
};

// Q14 (16384 = 1.0), row-major; vectors are rows multiplied from the left.
struct matrix3 {
    int16_t m[3][3];
};

namespace fixed_math_detail {
// Compile-time sine and arctangent in double precision; the tables round them
// to integers, and no entry lies near a rounding boundary.
constexpr double PI = std::numbers::pi;

constexpr double sin_series(double x)
{
    double term = x, sum = x;
    for (int n = 1; n < 30; ++n) {
        term = -term * x * x / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

constexpr double sqrt_newton(double v)
{
    if (v <= 0.0) return 0.0;
    double r = v < 1.0 ? 1.0 : v;
    for (int i = 0; i < 100; ++i) r = 0.5 * (r + v / r);
    return r;
}

constexpr double atan_series(double x)
{
    // atan(x) = 2 atan(x / (1 + sqrt(1 + x^2))), applied twice, then the series.
    const double h1 = x / (1.0 + sqrt_newton(1.0 + x * x));
    const double h2 = h1 / (1.0 + sqrt_newton(1.0 + h1 * h1));
    double term = h2, sum = h2;
    for (int n = 1; n < 40; ++n) {
        term = -term * h2 * h2;
        sum += term / (2.0 * n + 1.0);
    }
    return 4.0 * sum;
}

constexpr int round_nonnegative(double v) { return static_cast<int>(v + 0.5); }

constexpr std::array<int16_t, SINTAB_ENTRIES> make_sintab()
{
    std::array<int16_t, SINTAB_ENTRIES> t{};
    for (int i = 0; i < SINTAB_ENTRIES; ++i)
        t[i] = static_cast<int16_t>(round_nonnegative(16384.0 * sin_series(i * PI / 512.0)));
    return t;
}

constexpr std::array<uint8_t, ATANTABLE_ENTRIES> make_atantable()
{
    std::array<uint8_t, ATANTABLE_ENTRIES> t{};
    for (int i = 0; i < ATANTABLE_ENTRIES; ++i)
        t[i] = static_cast<uint8_t>(round_nonnegative(atan_series(i / 256.0) * 512.0 / PI));
    return t;
}
} // namespace fixed_math_detail

// sintab[i] = round(16384 sin(i pi / 512)), the quarter wave.
inline constexpr std::array<int16_t, SINTAB_ENTRIES> sintab = fixed_math_detail::make_sintab();
// atantable[i] = round(atan(i / 256) 512 / pi): the angle whose tangent is i / 256.
inline constexpr std::array<uint8_t, ATANTABLE_ENTRIES> atantable = fixed_math_detail::make_atantable();

static_assert(sintab[0] == 0 && sintab[128] == 11585 && sintab[256] == 16384);
static_assert(atantable[0] == 0 && atantable[256] == 128);

// Word helpers.
int16_t sign_word(int32_t v);
uint16_t absolute_word(int32_t v);
int32_t absolute_long(int32_t v);
int16_t sar1_word(int16_t v);
int32_t position_to_word(int32_t v);
int16_t multiply_and_scale(int16_t a, int16_t b);

// Trigonometry on 10-bit angles, Q14 results.
int16_t sin_fast(uint16_t angle);
int16_t cos_fast(uint16_t angle);

// Heading of (x, z) from +z toward +x, -512..512; length of (x, z) and of v.
int16_t polarAngle(int16_t x, int16_t z);
uint16_t polarRadius2D(int16_t x, int16_t z);
uint16_t polarRadius3D(const vector3* v);

// Rotation matrices. mat_rot_zxy returns one of the static matrices below; the
// result stays valid until the next call.
extern matrix3 math_mat_x_rot;
extern matrix3 math_mat_y_rot;
extern matrix3 math_mat_z_rot;
extern matrix3 math_mat_rot_temp;

void mat_rot_x(matrix3* out, uint16_t angle);
void mat_rot_y(matrix3* out, uint16_t angle);
void mat_rot_z(matrix3* out, uint16_t angle);
matrix3* mat_rot_zxy(uint16_t z_angle, uint16_t x_angle, uint16_t y_angle, uint16_t order);
void mat_multiply(const matrix3* a, const matrix3* b, matrix3* out);
void mat_invert(const matrix3* in, matrix3* out);
void mat_mul_vector(const vector3* in, const matrix3* m, vector3* out);
void mat_mul_vector2(const vector3* in, const matrix3* m, vector3* out);
