// SPDX-License-Identifier: GPL-2.0-or-later
// Our own game data besides the track pieces: cars, computer opponents, the
// crack and race texts of game.res and misc.res's version text, as readable
// fields, their resource images and the writers of their files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/datakit/car_data_builder.h"
#include "tools/datakit/packer.h"
#include "tools/datakit/resource_builder.h"
#include "tools/sampledata/data_writer.h"

// The car the game offers first (carcoun.res; the intro loads it too).
constexpr const char* SAMPLE_DEFAULT_CAR = "COUN";
constexpr int SAMPLE_OPPONENTS = 6;
constexpr int SAMPLE_SPED_BYTES = 256;  // speed table and route costs by element code

struct sample_car {
    const char* id;    // four letters: the file is "car" + id
    std::string name;  // "gnam" and "gsna"
    car_kit::car_fields fields;
    bool packed;       // written only as ".pre" (the car menu, which lists
                       // "car*.res", would not offer it: no sample car is)
    // The car menu's text "des": lines ended by "]", at most 21 characters
    // each (the panel of its description).
    std::string description;
};
std::vector<sample_car> sample_cars();

struct sample_opponent {
    int number;  // 1..6: the file is "opp" + number
    std::string name;
    // The opponent menu's text "des": lines ended by "]", at most 36
    // characters each (the panel left of the portrait).
    std::string description;
    int speed_percent;  // of the starting speed table
    bool packed;
};
std::vector<sample_opponent> sample_opponents();

// The starting speed table of a medium opponent (16 speeds, in the high byte
// of a car's speed, by speed class).
extern const uint8_t starting_speed_table[16];
// The 256 "sped" bytes of an opponent: the speed table scaled to
// speed_percent, then the route costs of the element codes 16..255 from the
// catalogue rows (1x1 pieces 0, 1x2 1, 2x2 2, special pieces 3; rows without
// a route 0).
std::vector<uint8_t> opponent_sped(int speed_percent, const compiled_catalogue& c);
std::vector<uint8_t> opponent_file(const sample_opponent& o, const compiled_catalogue& c);
std::vector<uint8_t> car_file(const sample_car& c);

// The version text the game's data check wants in misc.res "gver".
extern const char* const SAMPLE_GAME_VERSION_TEXT;
// misc.res: the version text, the options menu's menus, the opponent and car
// menus' button labels and the opponent menu's text without an opponent, and
// the results screen's texts.
std::vector<uint8_t> misc_file();
// The texts of every dialog and menu ("main.res"; ids with the language
// letter "e").
std::vector<uint8_t> main_file();
// The sound driver file whose size the frame-dump tool's legacy values count
// ("pc15.drv"; a short note of our own, nothing reads its bytes).
std::vector<uint8_t> driver_file();

// The "crak" lines (i16 x1, y1, x2, y2 on a 0..200 height scale), the "cinf"
// steps (count, then lines shown per step) and the race texts of game.res.
std::vector<resource_entry_spec> race_resource_entries();

// Fresh program state for the generator's own runs of the game's code: every
// layer reset, batch mode, the replay-dump tool's hooks (its messages, no
// retry of a failed load) and the memory arena.
void sample_program_fresh();

// Packs `data`, writes the packed file through a temporary file, loads the
// temporary file back with the game's loader and compares, and only then
// renames it over `path`. False (nothing left behind) when any step fails.
bool write_packed_file_checked(const std::filesystem::path& path, const std::vector<uint8_t>& data,
                               const std::vector<pack_method>& passes, std::string* error);

// The pack passes used for the n-th packed file (they take turns).
std::vector<pack_method> sample_pack_passes(int n);

bool write_misc_file(const data_context& context, const std::filesystem::path& dir, std::string* error);
bool write_main_file(const data_context& context, const std::filesystem::path& dir, std::string* error);
// The credits page's texts ("cred.res"): the six headings (with the
// language letter) and the entries under the keys the page looks up.
std::vector<uint8_t> cred_file();
bool write_cred_file(const data_context& context, const std::filesystem::path& dir, std::string* error);
bool write_driver_file(const data_context& context, const std::filesystem::path& dir, std::string* error);
bool write_car_files(const data_context& context, const std::filesystem::path& dir, std::string* error);
bool write_opponent_files(const data_context& context, const std::filesystem::path& dir, std::string* error);
