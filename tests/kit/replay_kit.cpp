// SPDX-License-Identifier: GPL-2.0-or-later
// Replay images for tests.
#include "kit/replay_kit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

game_config kit_default_config()
{
    // Zero-initialised, so every field not set below is zero.
    game_config c{};
    // Exactly four bytes, with no terminator.
    std::memcpy(c.player_car_id, "TEST", 4);
    c.player_transmission = 1;
    std::memset(c.opponent_car_id, 0xFF, 4);
    // The four bytes include the terminating zero; the rest of the name stays zero.
    std::memcpy(c.track_name, "kit", 4);
    c.frames_per_second = 20;
    return c;
}

std::vector<uint8_t> replay_inputs(const std::string& ticks)
{
    std::vector<uint8_t> out;
    for (char ch : ticks) {
        switch (ch) {
        case '.': out.push_back(0x00); break;
        case 'a': out.push_back(0x01); break;
        case 'b': out.push_back(0x02); break;
        case 'r': out.push_back(0x04); break;
        case 'l': out.push_back(0x08); break;
        case 'u': out.push_back(0x10); break;
        case 'd': out.push_back(0x20); break;
        case 'q': out.push_back(0x05); break;
        case 'p': out.push_back(0x09); break;
        default:
            // An unknown character ends the test program at once rather than being skipped.
            std::fprintf(stderr, "replay kit: unknown input '%c'\n", ch);
            std::abort();
        }
    }
    return out;
}

std::vector<uint8_t> replay_build(const game_config& config, const std::vector<uint8_t>& track,
                                  const std::string& inputs, uint8_t byte23)
{
    const std::vector<uint8_t> ticks = replay_inputs(inputs);
    // The 26 header bytes, filled offset by offset from the configuration.
    std::vector<uint8_t> out(26, 0);
    std::memcpy(&out[0], config.player_car_id, 4);
    out[4] = config.player_car_colour;
    out[5] = config.player_transmission;
    out[6] = config.opponent_number;
    std::memcpy(&out[7], config.opponent_car_id, 4);
    out[11] = config.opponent_car_colour;
    out[12] = config.opponent_transmission;
    std::memcpy(&out[13], config.track_name, 9);
    out[22] = config.frames_per_second;
    out[23] = byte23;
    // Only the low 16 bits of the count are kept, little-endian: 300 inputs give 0x2C, 0x01.
    out[24] = static_cast<uint8_t>(ticks.size() & 0xFF);
    out[25] = static_cast<uint8_t>((ticks.size() >> 8) & 0xFF);
    // The track is appended exactly as given, with no length check.
    out.insert(out.end(), track.begin(), track.end());
    out.insert(out.end(), ticks.begin(), ticks.end());
    return out;
}
