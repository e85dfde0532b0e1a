// SPDX-License-Identifier: GPL-2.0-or-later
// The sample replays: each one recorded by setting up the race as the replay-
// dump tool sets up a replay, then stepping the real game step with the
// scripted driver's input; saved with the game's own replay writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/sampledata/data_writer.h"
#include "tools/sampledata/scripted_driver.h"

// When a recording stops.
enum class replay_end {
    finished,     // the player has finished (and the opponent, when one races)
    race_over,    // the player's race has ended and its end countdown has run out
    crashed,      // the player has crashed or sunk
    full_length,  // exactly max_ticks
};

// Where a replay's "One Wheel On/Over Track" crash comes, with the rule on.
enum class owoot_crash {
    none,                  // no crash: the verdict is "pass"
    off_road,              // a tick or a few after all four wheels first stand on grass
    into_gap,              // the tick the car, short of the jump's landing, touches the water in the gap
    leaves_special_piece,  // the tick the car's centre leaves a special piece with its gates not all passed
};

struct replay_plan {
    std::string name;         // file name without ".rpl"
    std::string what;         // what the replay shows, in a line
    std::string track;        // a sample track
    std::string player_car;       // four letters
    uint8_t player_transmission;  // 1 automatic, 0 manual
    uint8_t opponent;             // 0 none, else opp<n>
    std::string opponent_car;
    uint8_t frames_per_second;    // 20 or 10
    driver_settings driver;
    replay_end end;
    uint16_t tail_ticks;  // ticks recorded after the end condition holds
    uint16_t max_ticks;
    // The verdict zembrit writes with "--owoot" ("pass" or "fail"); empty
    // when not planned. (zembrit steps every replay at 20 ticks a second, so
    // the laps recorded at 10 run off the road early in the lap there.)
    std::string owoot_verdict = {};
    owoot_crash owoot_crash_at = owoot_crash::none;
};

struct recorded_replay {
    uint16_t ticks = 0;
    bool ended = false;  // the end condition was met within max_ticks
    uint8_t player_crash_state = 0;
    uint8_t opponent_crash_state = 0;
    std::string error;   // empty when recorded and saved
};

// Every sample replay.
std::vector<replay_plan> sample_replay_plans();

// The replay-dump tool's set-up of the replay <name>.rpl in the working
// directory, step for step up to its first tick, but with the given tick
// rate (the tool always uses 20). Returns the track check's result.
int16_t replay_race_set_up(const std::string& name, uint16_t frames_per_second);

// Records one replay into dir/<name>.rpl. The car, opponent and game files
// must already be in dir (the race loads them from there, as the tool does).
// `each_tick`, when given, is called after every tick with the state.
recorded_replay record_replay(const replay_plan& plan, const std::vector<sample_track>& tracks,
                              const std::filesystem::path& dir, void (*each_tick)(void* user) = nullptr,
                              void* user = nullptr);

// Replays the inputs of a recorded replay file in dir with the set-up of the
// recording and its own tick rate; the state after every tick goes to
// `each_tick` when given. The result holds the crash states at the end.
recorded_replay step_replay_file(const std::filesystem::path& dir, const std::string& name,
                                 void (*each_tick)(void* user), void* user);

bool write_sample_replays(const data_context& context, const std::filesystem::path& dir, std::string* error);
