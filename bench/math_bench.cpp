// SPDX-License-Identifier: GPL-2.0-or-later
// Speed of the hot fixed-point helpers: sine/cosine, polar angle and radius,
// matrix-vector products, rotation matrices and the perspective projection.
#include "runtime/fixed_math.h"
#include "runtime/projection_state.h"
#include "runtime/vector_helpers.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Builds n vectors from a fixed seed, so every run measures the same inputs: x and y take the low
// 16 bits of each draw (the whole int16 range), and z runs from min_z to min_z + 19999.
std::vector<vector3> random_vectors(size_t n, int16_t min_z)
{
    std::mt19937 rng(1);
    std::vector<vector3> v(n);
    for (vector3& x : v) {
        x.x = static_cast<int16_t>(rng());
        x.y = static_cast<int16_t>(rng());
        // The modulus keeps the offset below 20000, so the sum fits int16 for both callers: -10000
        // gives -10000..9999 and 1 gives 1..20000.
        x.z = static_cast<int16_t>(min_z + static_cast<int16_t>(rng() % 20000));
    }
    return v;
}

void BM_SinCos(benchmark::State& state)
{
    uint16_t angle = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sin_fast(angle));
        benchmark::DoNotOptimize(cos_fast(angle));
        // The step of 37 moves the angle on each call, and the uint16 cast wraps it past 65535.
        angle = static_cast<uint16_t>(angle + 37);
    }
}
BENCHMARK(BM_SinCos);

void BM_PolarAngle(benchmark::State& state)
{
    const std::vector<vector3> v = random_vectors(1024, -10000);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(polarAngle(v[i].x, v[i].z));
        // Masking with 1023 cycles through the 1024 vectors; this needs the vector count to stay a
        // power of two.
        i = (i + 1) & 1023;
    }
}
BENCHMARK(BM_PolarAngle);

void BM_PolarRadius3D(benchmark::State& state)
{
    const std::vector<vector3> v = random_vectors(1024, -10000);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(polarRadius3D(&v[i]));
        i = (i + 1) & 1023;
    }
}
BENCHMARK(BM_PolarRadius3D);

void BM_MatRotZxy(benchmark::State& state)
{
    uint16_t a = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mat_rot_zxy(a, static_cast<uint16_t>(a * 3), static_cast<uint16_t>(a * 7), 0));
        a = static_cast<uint16_t>(a + 1);
    }
}
BENCHMARK(BM_MatRotZxy);

void BM_MatMulVector(benchmark::State& state)
{
    const std::vector<vector3> v = random_vectors(1024, -10000);
    // The matrix is built once before the loop, so only the product is timed.
    const matrix3 m = *mat_rot_zxy(100, 200, 300, 0);
    vector3 out;
    size_t i = 0;
    for (auto _ : state) {
        mat_mul_vector(&v[i], &m, &out);
        benchmark::DoNotOptimize(out);
        i = (i + 1) & 1023;
    }
}
BENCHMARK(BM_MatMulVector);

void BM_VectorToPoint(benchmark::State& state)
{
    // The projection globals are fixed here, before the loop, so every run projects the same way.
    projection_center_x = 160;
    projection_center_y = 100;
    projection_focal_length_x = 277;
    projection_focal_length_y = 208;
    // A min_z of 1 keeps every depth in 1..20000, so no vector has zero or negative z.
    const std::vector<vector3> v = random_vectors(1024, 1);
    int16_t out[2];
    size_t i = 0;
    for (auto _ : state) {
        vector_to_point(&v[i], out);
        benchmark::DoNotOptimize(out);
        i = (i + 1) & 1023;
    }
}
BENCHMARK(BM_VectorToPoint);

} // namespace
