// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit for replays: a race configuration with defaults, and a replay file
// image (26-byte header, track map, one input byte per tick) built from an
// input string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "simulation/game_state.h"

// Player car "TEST", automatic, no opponent (car id 0xFF...), track "kit",
// 20 ticks per second, length 0.
game_config kit_default_config();

// Input characters, one per tick: '.' nothing, 'a' accelerate (0x01),
// 'b' brake (0x02), 'r' right (0x04), 'l' left (0x08), 'u' shift up (0x10),
// 'd' shift down (0x20), 'q' accelerate + right, 'p' accelerate + left.
std::vector<uint8_t> replay_inputs(const std::string& ticks);

// Header bytes written offset by offset (byte 23 given separately), then the
// track, then the inputs; the length field is the number of inputs.
std::vector<uint8_t> replay_build(const game_config& config, const std::vector<uint8_t>& track,
                                  const std::string& inputs, uint8_t byte23 = 0);
