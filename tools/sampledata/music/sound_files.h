// SPDX-License-Identifier: GPL-2.0-or-later
// The sound files of the sample data directory: every song, voice and effect
// file the game loads, stored plain or packed, with or without a driver
// prefix, and checked through the game's own loaders before any is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/sampledata/data_writer.h"
#include "tools/sampledata/music/effects.h"
#include "tools/sampledata/music/songs.h"

enum class sound_file_kind { song, voice, effect };

struct sound_file {
    std::string file;  // the name on disk ("skidtitl.Pkm")
    std::string asked; // the name the game loads it by ("skidtitl"), found by the loader's search
    sound_file_kind kind;
    bool packed;
    std::vector<uint8_t> data;  // what the loader hands the game
    std::vector<uint8_t> bytes; // what is written
    std::string what;
};

struct sound_set {
    std::vector<song_entry> songs;
    std::vector<effect_entry> effects;
    std::vector<sound_file> files;
    std::vector<std::string> problems; // empty when every file could be made
};

// The voice files' names as the game asks for them.
constexpr const char* MUSIC_VOICES_NAME = "skidms";
constexpr const char* ENGINE_VOICES_NAME = "eng1";
constexpr const char* ENGINE_EFFECTS_NAME = "eng";
// Files the game only measures (their sizes feed the legacy route word).
constexpr const char* SPEAKER_ENGINE_FILE = "pceng1.vce";
constexpr const char* GENERAL_EFFECTS_FILE = "geeng.sfx";

sound_set build_sound_set();
const sound_file* find_sound_file(const sound_set& set, const std::string& file);

// Writes the files into a staging directory inside `dir`, loads each back
// through the game's loaders by the name the game asks for, links every song
// and effect to its instruments and tracks, then removes the staging
// directory. The memory arena and the sound globals the linking touches are
// left as they were. False with the first problem in `error`.
bool check_sound_set(const sound_set& set, const std::filesystem::path& dir, std::string* error);

// Checks the set, then writes every file into `dir`.
bool write_sound_set(const sound_set& set, const std::filesystem::path& dir, std::string* error);
// The data directory's writer: builds, checks, then writes every sound file.
bool write_sound_files(const data_context& context, const std::filesystem::path& dir, std::string* error);
