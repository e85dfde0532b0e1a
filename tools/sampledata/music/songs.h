// SPDX-License-Identifier: GPL-2.0-or-later
// The sample data's four songs, written for the composer: the title tune, the
// menu loop, and the two jingles of the results screen (victory over the
// opponent, and the end of any other race).
#pragma once

#include <string>
#include <vector>

#include "tools/sampledata/music/composer.h"

struct song_entry {
    std::string file; // the name the game loads ("skidtitl")
    score music;      // its one sound, named as the game asks ("TITL")
    std::string what;
};

// The songs in the order the game first plays them; text that does not parse
// is reported in `errors`.
std::vector<song_entry> sample_songs(std::vector<std::string>& errors);
