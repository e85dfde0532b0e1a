// SPDX-License-Identifier: LGPL-2.1-or-later
// OPL2 run engine inside velto-opl2: many native samples at once where the chip's
// state allows, with the same results and the same record as one sample at a time;
// a portable build and, on x86-64 with GCC, a second build for x86-64-v3 processors.
#pragma once

#include "velto_opl2.h"

#include <cstdint>

// The run engine is built a second time for x86-64 processors with AVX2 and BMI2
// (x86-64-v3: wider vectors for its array passes, three-operand shifts), which the
// library chooses where the processor has them. Both builds compute the same.
// VELTO_OPL2_PORTABLE keeps the portable build only (one test executable builds
// the library that way, so that the portable build is tested on every machine).
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(VELTO_OPL2_PORTABLE)
#define OPL2_RUN_X86_64_V3 1
#else
#define OPL2_RUN_X86_64_V3 0
#endif

// Whether the next samples can go as a run: no latched write waiting, no CSM
// key-on, rhythm mode off, every channel wired the melodic way and every
// modulator's feedback within the extended waveform rows.
bool opl2_run_possible(const opl2_chip* chip);
// Runs up to count native samples (count at least 1) as one run, without the
// write-queue step, storing their DAC outputs in out[0 ..]; returns how many it
// ran (at least 1; fewer than count where a run must end early). The chip must
// allow a run (opl2_run_possible).
uint32_t opl2_run_samples(opl2_chip* chip, int16_t* out, uint32_t count);
#if OPL2_RUN_X86_64_V3
// The same in the build for x86-64-v3; only for processors that support it.
uint32_t opl2_run_samples_x86_64_v3(opl2_chip* chip, int16_t* out, uint32_t count);
#endif
