// SPDX-License-Identifier: GPL-2.0-or-later
// Worked numbers of the fixed-point helpers, the division and narrowing helpers,
// and properties on random inputs.
#include "runtime/fixed_math.h"
#include "runtime/legacy_int.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>
#include <random>

#include "kit/fixed_math_kit.h"

namespace {

// Both tables are checked entry by entry against the formulas they are built from. sintab is Q14
// sine (16384 is 1.0) at 1024 steps per turn, so i = 256 is a quarter turn. atantable is the
// arctangent of i/256 in those same angle units, so atan(1) gives 128. lround rounds to nearest,
// so a table off by one unit fails.
TEST(FixedMathTables, EveryEntryIsTheRoundedFormula)
{
    for (int i = 0; i < SINTAB_ENTRIES; ++i) {
        // Puts the index into every failure message of this iteration.
        SCOPED_TRACE(i);
        EXPECT_EQ(sintab[i], std::lround(16384.0 * std::sin(i * std::numbers::pi / 512.0)));
        EXPECT_EQ(atantable[i], std::lround(std::atan(i / 256.0) * 512.0 / std::numbers::pi));
    }
}

TEST(FixedMathTrig, SineAndCosineAtListedAngles)
{
    struct row {
        uint16_t angle;
        int16_t sin, cos;
    };
    // Angles count only in their low 10 bits. 1025 masks to 1 and repeats that row. 0xFFFF masks
    // to 1023, one step short of a full turn, so its sine is -101. as_u16(-128) is 65408, which
    // masks to 896, so its sine is -11585. 11585 is 16384 times sin 45° rounded.
    const row rows[] = {
        {0, 0, 16384},         {1, 101, 16384},      {128, 11585, 11585}, {256, 16384, 0},
        {512, 0, -16384},      {768, -16384, 0},     {1025, 101, 16384},  {as_u16(-128), -11585, 11585},
        {640, -11585, -11585}, {0xFFFF, -101, 16384},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.angle);
        EXPECT_EQ(sin_fast(r.angle), r.sin);
        EXPECT_EQ(cos_fast(r.angle), r.cos);
    }
}

TEST(FixedMathTrig, CosineIsSineAQuarterTurnAheadForEveryAngle)
{
    // The loop counter is 32-bit because a uint16_t would wrap from 0xFFFF back to 0 and never
    // end. All 65536 angles are checked, and ASSERT stops at the first mismatch.
    for (uint32_t a = 0; a <= 0xFFFF; ++a) {
        const uint16_t angle = static_cast<uint16_t>(a);
        // Adding 256, a quarter turn, and narrowing with as_u16 keeps the angle in 16 bits, e.g.
        // 0xFFFF + 256 becomes 255.
        ASSERT_EQ(cos_fast(angle), sin_fast(as_u16(angle + 256))) << a;
        // sin_fast may depend only on the low 10 bits of its angle.
        ASSERT_EQ(sin_fast(angle), sin_fast(angle & 1023u)) << a;
    }
}

TEST(FixedMathPolar, AngleByOctantDiagonalAndAxis)
{
    struct row {
        int16_t x, z, angle;
    };
    // Angle 0 points along +z, 256 along +x and 512 along -z; negative x gives negative angles.
    // (1, 2) is atan(0.5) · 512/π = 75.56, rounded to 76, and its mirror (2, 1) is 256 − 76 = 180.
    // The -32768 rows show that the most negative inputs still land on the axis or diagonal angle.
    const row rows[] = {
        {1, 0, 256},       {0, 1, 0},          {0, -5, 512},     {-1, 0, -256},        {3, 3, 128},
        {3, -3, 384},      {-3, 3, -128},      {-3, -3, -384},   {0, 0, 0},            {1, 2, 76},
        {2, 1, 180},       {1, -2, 436},       {2, -1, 332},     {-1, 2, -76},         {-2, 1, -180},
        {-1, -2, -436},    {-2, -1, -332},     {-32768, 0, -256}, {0, -32768, 512},    {-32768, -32768, -384},
        {-32768, 32767, -128}, {-32768, 1, -256},
        // The table index is rounded half up: 14563 / 256 = 56.9 reads entry 57.
        {2, 9, 36},            {9, -2, 292},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.z);
        EXPECT_EQ(polarAngle(r.x, r.z), r.angle);
    }
}

TEST(FixedMathPolar, Radius2D)
{
    struct row {
        int16_t x, z;
        uint16_t r;
    };
    // Pythagorean rows are exact; other rows come within one of the true length. (100, 100) gives
    // 141 against 141.42, and (32767, 32767) gives 46340 against 46339.25. The result is unsigned,
    // so (-32768, 0) can return 32768.
    const row rows[] = {
        {3, 4, 5},          {0, 0, 0},           {-7, 0, 7},         {100, 100, 141},     {-3, -4, 5},
        {0, 5, 5},          {5, 12, 13},         {300, 400, 500},    {1000, 1, 1000},     {32767, 32767, 46340},
        {-32768, 0, 32768}, {-32768, -32768, 46341},
        {200, 900, 922},    {900, -200, 922},  // rounded table index, either divisor
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.z);
        EXPECT_EQ(polarRadius2D(r.x, r.z), r.r);
    }
}

TEST(FixedMathPolar, Radius3DReentersTheFirstLengthAsASignedWord)
{
    const vector3 small = {3, 4, 12};
    // 3-4-12 gives exactly 13 because the first length, 5, is small enough to stay a positive
    // word.
    EXPECT_EQ(polarRadius3D(&small), 13);
    // |(30000, 30000)| = 42427 enters the second step as -23109.
    const vector3 flat = {30000, 30000, 0};
    // The wrapped first length is 42427 − 65536 = -23109; with z = 0, the result is its magnitude,
    // not 42427.
    EXPECT_EQ(polarRadius3D(&flat), 23109);
    const vector3 tilted = {30000, 30000, 5000};
    EXPECT_EQ(polarRadius3D(&tilted), 23620);
}

TEST(FixedMathWords, MultiplyAndScaleRoundsHalvesUpAndKeepsLowWord)
{
    struct row {
        int16_t a, b, result;
    };
    // The rule is a·b/16384 rounded half up, then the low word. 1·8192 is 0.5, giving 1; -1·8192
    // is -0.5, giving 0. 3 gives 1.5, so 2, and -3 gives -1.5, so -1. 11585² / 16384 is 8191.6,
    // giving 8192. (-32768)² / 16384 is 65536, whose low word is 0.
    const row rows[] = {
        {16384, 16384, 16384}, {1, 8192, 1},   {-1, 8192, 0},         {3, 8192, 2},
        {-3, 8192, -1},        {11585, 11585, 8192}, {-32768, -32768, 0}, {-32768, 16384, -32768},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.a << "*" << r.b);
        EXPECT_EQ(multiply_and_scale(r.a, r.b), r.result);
    }
}

TEST(FixedMathWords, SignAbsoluteAndShifts)
{
    // sign_word and absolute_word read only the low 16 bits: 0x10000 is 0, 0x10001 is 1, and
    // 0x18000 is -32768. Its absolute value, 32768, needs more than 16 bits.
    EXPECT_EQ(sign_word(0x8000), -1);
    EXPECT_EQ(sign_word(0x10000), 0);
    EXPECT_EQ(sign_word(0x10001), 1);
    EXPECT_EQ(sign_word(-1), -1);
    EXPECT_EQ(absolute_word(-32768), 32768);
    EXPECT_EQ(absolute_word(0x18000), 32768);
    EXPECT_EQ(absolute_word(-5), 5);
    // +2^31 does not fit in 32 bits, so INT32_MIN comes back unchanged.
    EXPECT_EQ(absolute_long(INT32_MIN), INT32_MIN);
    EXPECT_EQ(absolute_long(-7), 7);
    // sar1_word shifts with sign fill, so it rounds toward minus infinity: -3 gives -2, and -1
    // stays -1.
    EXPECT_EQ(sar1_word(-3), -2);
    EXPECT_EQ(sar1_word(-1), -1);
    // Every row matches flooring division by 64: -64 gives -1, -65 gives -2 and 127 gives 1.
    EXPECT_EQ(position_to_word(-1), -1);
    EXPECT_EQ(position_to_word(-64), -1);
    EXPECT_EQ(position_to_word(-65), -2);
    EXPECT_EQ(position_to_word(127), 1);
}

TEST(LegacyDivision, ZeroDivisorsOverflowAndTruncation)
{
    // The unsigned 16-bit form uses only the low halves. 0x10002 becomes 2, so 2/2 is 1, and a
    // divisor of 0x10000 counts as zero, giving 0.
    EXPECT_EQ(legacy_u16_div_or_zero(0x10002, 2), 1);
    EXPECT_EQ(legacy_u16_div_or_zero(5, 0), 0);
    EXPECT_EQ(legacy_u16_div_or_zero(5, 0x10000), 0);
    EXPECT_EQ(legacy_u16_div_or_zero(65535, 1), 65535);

    // -32768 / -1 would be 32768, which does not fit in 16 bits, so the result is 0 rather than a
    // trap. Signed quotients truncate toward zero: -7/2 is -3, not -4.
    EXPECT_EQ(legacy_s16_div_or_zero(-32768, -1), 0);
    EXPECT_EQ(legacy_s16_div_or_zero(-7, 2), -3);
    EXPECT_EQ(legacy_s16_div_or_zero(7, -2), -3);
    EXPECT_EQ(legacy_s16_div_or_zero(5, 0), 0);
    EXPECT_EQ(legacy_s16_div_or_zero(-32768, 1), -32768);

    EXPECT_EQ(legacy_u32_div_or_zero(7, 0), 0u);
    EXPECT_EQ(legacy_u32_div_or_zero(0xFFFFFFFFu, 2), 0x7FFFFFFFu);

    EXPECT_EQ(legacy_s32_div_or_zero(INT32_MIN, -1), 0);
    EXPECT_EQ(legacy_s32_div_or_zero(-7, 2), -3);
    EXPECT_EQ(legacy_s32_div_or_zero(9, 0), 0);
    EXPECT_EQ(legacy_s32_div_or_zero(INT32_MIN, 1), INT32_MIN);
}

TEST(LegacyDivision, RandomOperandsNeverTrapAndTruncateTowardZero)
{
    // A fixed seed makes any failing operand pair reproducible.
    std::mt19937 rng(12345);
    for (int n = 0; n < 20000; ++n) {
        // Bias toward the edges: zero, -1 and the most negative values.
        const uint32_t raw_a = rng(), raw_b = rng();
        // Every seventh dividend is INT32_MIN. Divisors cycle through 0, -1 and a random value
        // shifted right by its own low 5 bits, which yields small magnitudes as often as large
        // ones.
        const int32_t a32 = (n % 7 == 0) ? INT32_MIN : static_cast<int32_t>(raw_a);
        const int32_t b32 = (n % 5 == 0) ? 0 : (n % 5 == 1) ? -1 : static_cast<int32_t>(raw_b) >> (raw_b & 31u);
        const int16_t a16 = as_i16(a32), b16 = as_i16(b32);

        // The expected value is computed in 64 bits so that no excluded case has to be evaluated.
        // Zero divisors and INT32_MIN / -1 expect 0.
        const int64_t q32 = (b32 == 0 || (a32 == INT32_MIN && b32 == -1)) ? 0 : int64_t{a32} / b32;
        ASSERT_EQ(legacy_s32_div_or_zero(a32, b32), q32);
        const int32_t q16 = (b16 == 0 || (a16 == INT16_MIN && b16 == -1)) ? 0 : int32_t{a16} / b16;
        ASSERT_EQ(legacy_s16_div_or_zero(a16, b16), q16);
        const uint32_t ua = static_cast<uint32_t>(a32), ub = static_cast<uint32_t>(b32);
        ASSERT_EQ(legacy_u32_div_or_zero(ua, ub), ub == 0 ? 0u : ua / ub);
        // The 16-bit unsigned expectation masks both operands to their low halves before dividing.
        ASSERT_EQ(legacy_u16_div_or_zero(ua, ub), (ub & 0xFFFFu) == 0 ? 0u : (ua & 0xFFFFu) / (ub & 0xFFFFu));
    }
}

TEST(LegacyNarrowing, KeepsTheLowBits)
{
    // Each narrowing keeps the low bits and reinterprets them. 0x18000 keeps 0x8000, which is
    // -32768, and -32769 is 0xFFFF7FFF, which keeps 0x7FFF.
    EXPECT_EQ(as_i16(0x18000), -32768);
    EXPECT_EQ(as_i16(-32769), 32767);
    EXPECT_EQ(as_u16(-1), 65535);
    EXPECT_EQ(as_i8(255), -1);
    EXPECT_EQ(as_u8(-1), 255);
    EXPECT_EQ(as_i32(0x180000000LL), INT32_MIN);
    EXPECT_EQ(as_u32(-1), 0xFFFFFFFFu);
    // Both shifts are arithmetic, so shifting a negative value to its last bit gives -1.
    EXPECT_EQ(sar32(-1, 31), -1);
    EXPECT_EQ(sar16(-32768, 15), -1);
}

// Matrices compare equal only when all nine elements are exactly equal.
bool same(const matrix3& a, const matrix3& b)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (a.m[i][j] != b.m[i][j]) return false;
    return true;
}

// Q14 sine and cosine of a 10-bit angle from the library's functions, rounded
// (independent of the quarter-wave table and its quadrant folding).
int16_t rounded_sine(uint16_t angle)
{
    // The angle is masked to 10 bits, as the functions under test do.
    return static_cast<int16_t>(std::lround(16384.0 * std::sin((angle & 1023u) * std::numbers::pi / 512.0)));
}
int16_t rounded_cosine(uint16_t angle)
{
    return static_cast<int16_t>(std::lround(16384.0 * std::cos((angle & 1023u) * std::numbers::pi / 512.0)));
}

// Row vector times matrix written out: each product shifted on its own with
// sign fill, the sum kept to its low 16 bits.
vector3 reference_product(const vector3& v, const matrix3& m)
{
    // The elements are widened to 32 bits so each product fits; the largest magnitude is
    // (-32768)², which is 2^30.
    const int32_t in[3] = {v.x, v.y, v.z};
    int16_t out[3];
    for (int j = 0; j < 3; ++j) {
        int32_t sum = 0;
        // Each product is shifted on its own. In C++20 this is arithmetic, so negative products
        // round toward minus infinity.
        for (int k = 0; k < 3; ++k) sum += (in[k] * m.m[k][j]) >> 14;
        // Only the low 16 bits of the sum are kept, e.g. 98301 becomes 32765.
        out[j] = static_cast<int16_t>(static_cast<uint16_t>(sum & 0xFFFF));
    }
    return vector3{out[0], out[1], out[2]};
}

TEST(FixedMathMatrix, ZeroAnglesGiveTheIdentityInTheStaticOfTheOrder)
{
    // The result points into a static matrix chosen by the last argument: order 0 fills
    // math_mat_z_rot and order 1 fills math_mat_x_rot. A later call with the same order overwrites
    // it.
    matrix3* m0 = mat_rot_zxy(0, 0, 0, 0);
    EXPECT_EQ(m0, &math_mat_z_rot);
    EXPECT_TRUE(same(*m0, kit_identity_matrix));
    matrix3* m1 = mat_rot_zxy(0, 0, 0, 1);
    EXPECT_EQ(m1, &math_mat_x_rot);
    EXPECT_TRUE(same(*m1, kit_identity_matrix));
    // Angles count only in their low 10 bits.
    EXPECT_TRUE(same(*mat_rot_zxy(1024, 2048, as_u16(-1024), 0), kit_identity_matrix));
}

TEST(FixedMathMatrix, OrderBitChoosesZxyOrYxz)
{
    // A quarter turn about z and then about x gives one permutation matrix; the order bit chooses
    // the other composition, which gives a different one.
    const matrix3 zxy = {{{0, 0, 16384}, {-16384, 0, 0}, {0, -16384, 0}}};
    const matrix3 yxz = {{{0, 16384, 0}, {0, 0, 16384}, {16384, 0, 0}}};
    EXPECT_TRUE(same(*mat_rot_zxy(256, 256, 0, 0), zxy));
    EXPECT_TRUE(same(*mat_rot_zxy(256, 256, 0, 1), yxz));
}

TEST(FixedMathMatrix, RotationOfAUnitVector)
{
    matrix3 m;
    // The vector is a row that multiplies the matrix. A quarter turn about y sends +x to -z, about
    // x sends +y to +z, and about z sends +y to -x.
    mat_rot_y(&m, 256);
    const vector3 in = {16384, 0, 0};
    vector3 out;
    mat_mul_vector(&in, &m, &out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, -16384);
    mat_rot_x(&m, 256);
    const vector3 up = {0, 16384, 0};
    mat_mul_vector(&up, &m, &out);
    EXPECT_EQ(out.z, 16384);
    mat_rot_z(&m, 256);
    mat_mul_vector(&up, &m, &out);
    EXPECT_EQ(out.x, -16384);
}

TEST(FixedMathMatrix, EachProductIsShiftedOnItsOwnAndTheSumWraps)
{
    struct row {
        vector3 in;
        int16_t element;
        int16_t expected;
    };
    // Shifting before summing is what the rows distinguish. For {1, 1, 1}, each 8192 >> 14 is 0,
    // whereas summing first gives 24576 >> 14 = 1. For 32767, each product shifts back to 32767,
    // and three of them sum to 98301.
    const row rows[] = {
        {{1, 1, 1}, 8192, 0},                // three halves, each rounded down to 0
        {{-1, 0, 0}, 8192, -1},              // toward minus infinity
        {{32767, 32767, 32767}, 16384, 32765},  // 98301 in 16 bits
    };
    for (const row& r : rows) {
        matrix3 m;
        for (auto& line : m.m)
            for (int16_t& e : line) e = r.element;
        vector3 a, b;
        mat_mul_vector(&r.in, &m, &a);
        mat_mul_vector2(&r.in, &m, &b);
        EXPECT_EQ(a.x, r.expected);
        EXPECT_EQ(a.z, r.expected);
        EXPECT_EQ(b.y, r.expected);
        // With the vector as row 0 and other rows zero, row 0 of mat_multiply is the same product,
        // so all three multiply paths must keep one rounding rule.
        matrix3 column = {};
        column.m[0][0] = r.in.x;
        column.m[0][1] = r.in.y;
        column.m[0][2] = r.in.z;
        matrix3 product;
        mat_multiply(&column, &m, &product);
        EXPECT_EQ(product.m[0][1], r.expected);
    }
}

TEST(FixedMathMatrix, RandomAnglesKeepTransposeAndSingleAxisProperties)
{
    std::mt19937 rng(777);
    for (int n = 0; n < 2000; ++n) {
        const uint16_t z = static_cast<uint16_t>(rng()), x = static_cast<uint16_t>(rng()),
                       y = static_cast<uint16_t>(rng());
        // With the other two angles 0 the product is the single-axis rotation.
        const int16_t cz = rounded_cosine(z), sz = rounded_sine(z);
        const matrix3 about_z = {{{cz, sz, 0}, {static_cast<int16_t>(-sz), cz, 0}, {0, 0, 16384}}};
        ASSERT_TRUE(same(*mat_rot_zxy(z, 0, 0, 0), about_z)) << z;
        const int16_t cy = rounded_cosine(y), sy = rounded_sine(y);
        const matrix3 about_y = {{{cy, 0, static_cast<int16_t>(-sy)}, {0, 16384, 0}, {sy, 0, cy}}};
        ASSERT_TRUE(same(*mat_rot_zxy(0, 0, y, 1), about_y)) << y;

        // A copy is taken because the matrix returned is static and later calls overwrite it.
        const matrix3 full = *mat_rot_zxy(z, x, y, n & 1);
        matrix3 t = full;
        // Source and destination are the same matrix. The inverse of a rotation is its transpose,
        // and it must match element for element.
        mat_invert(&t, &t);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) ASSERT_EQ(t.m[i][j], full.m[j][i]);
        const vector3 v = {static_cast<int16_t>(rng()), static_cast<int16_t>(rng()), static_cast<int16_t>(rng())};
        const vector3 want = reference_product(v, full);
        vector3 a, b;
        mat_mul_vector(&v, &full, &a);
        mat_mul_vector2(&v, &full, &b);
        ASSERT_TRUE(a.x == want.x && a.y == want.y && a.z == want.z) << n;
        ASSERT_TRUE(b.x == want.x && b.y == want.y && b.z == want.z) << n;
    }
}

TEST(FixedMathMatrix, ProductMayOverwriteItsInputVector)
{
    matrix3 m;
    mat_rot_y(&m, 256);
    vector3 v = {16384, 0, 0};
    // Input and output are the same vector, so all three inputs must be read before any output is
    // written.
    mat_mul_vector(&v, &m, &v);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.z, -16384);
}

} // namespace
