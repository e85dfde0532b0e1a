// SPDX-License-Identifier: GPL-2.0-or-later
// WAV previews of the sample songs, for a person to listen to: each song
// loaded from the written data directory and played through the game's real
// sound path on SDL's dummy audio device and a virtual clock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/sampledata/music/songs.h"

// The 44-byte header and the samples of a 16-bit mono WAV file.
std::vector<uint8_t> wav_file_bytes(const std::vector<int16_t>& samples, uint32_t rate);

// Writes "<song>.wav" into `previews` for each of the songs, loaded from the
// data directory `data`: one pass of a loop, or a jingle with its end and
// half a second after it.
bool write_song_previews(const std::vector<song_entry>& songs, const std::filesystem::path& data,
                         const std::filesystem::path& previews, std::string* error);
