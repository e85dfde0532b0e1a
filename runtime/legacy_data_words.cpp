// SPDX-License-Identifier: GPL-2.0-or-later
// Data-segment words shared across layers.
#include "runtime/legacy_data_words.h"

uint16_t legacy_closed_hihat_offset = 0;

void legacy_data_words_reset() { legacy_closed_hihat_offset = 0; }
