// SPDX-License-Identifier: GPL-2.0-or-later
// Words of the DOS program's data segment that a higher layer writes and
// another reads, kept here, below both, so that neither links the other.
#pragma once

#include <cstdint>

// The offset half of the closed hi-hat instrument's far address: the sound
// driver sets it when it links a song (0 when the voice file has none, and at
// program start); the track tables answer it as the position of row 30,
// because in the DOS program it was the word after their last row.
extern uint16_t legacy_closed_hihat_offset;

// Puts the words back to their program-start values.
void legacy_data_words_reset();
