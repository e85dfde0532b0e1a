// OPL2 chip emulation inside velto-opl2: register writes and one native sample
// (everything of a sample except the timed write queue). Internal to the library.
#pragma once

#include "velto_opl2.h"

// Runs one native sample of the chip without the write-queue step and stores the
// DAC output (which is one sample behind the mix).
int16_t opl2_chip_run_sample(opl2_chip* chip);
// Runs up to count native samples the same way (at least one when count is not
// 0), as one run where the chip's state allows, storing their outputs in
// out[0 ..]; returns how many it ran.
uint32_t opl2_chip_run_samples(opl2_chip* chip, int16_t* out, uint32_t count);
// Recomputes the values each slot keeps derived from its registers and its
// channel (after the record was filled in by other means than register writes).
void opl2_chip_refresh_derived(opl2_chip* chip);
