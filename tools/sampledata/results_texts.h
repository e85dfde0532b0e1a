// SPDX-License-Identifier: GPL-2.0-or-later
// Our texts of the results screen: its lines, buttons and messages in
// misc.res, and each opponent's comments with the frame lists of its
// results pictures (entries of opp<n>.res).
#pragma once

#include <string>
#include <vector>

#include "tools/datakit/resource_builder.h"

// The results screen's entries of misc.res (texts with the language letter).
std::vector<resource_entry_spec> results_misc_entries();

// The comments of opponent 1..6 ("d1a".."d4a", "v1a".."v3c" with the
// language letter) and its frame lists "lose" and "winn".
std::vector<resource_entry_spec> opponent_comment_entries(int number);

// The frame list of opponent 1..6 for its losing or winning pictures: the
// digits of the pictures "op01".."op04" in showing order, then a zero (the
// format the results screen reads: one ASCII digit "1".."9" per frame, the
// list ended by the first other byte).
std::vector<uint8_t> opponent_frame_list(int number, bool win);
