// OPL2 chip emulation inside velto-opl2: register writes and one native sample
// (everything of a sample except the timed write queue). Internal to the library.
#pragma once

#include "velto_opl2.h"

// Runs one native sample of the chip without the write-queue step and stores the
// DAC output (which is one sample behind the mix).
int16_t opl2_chip_run_sample(opl2_chip* chip);
