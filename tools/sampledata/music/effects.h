// SPDX-License-Identifier: GPL-2.0-or-later
// The car sounds of the sample data: the eight effects the engine handles
// name (engine start, stop and failure, crash, the two skids, bump and
// scrape), written for the composer at one step per 10 ms timer tick.
#pragma once

#include <string>
#include <vector>

#include "tools/sampledata/music/composer.h"

struct effect_entry {
    score sound; // named as the engine handles ask ("CRAS")
    std::string what;
};

// In the order of the engine's sound table (entries 2..9).
std::vector<effect_entry> sample_effects();
