// SPDX-License-Identifier: GPL-2.0-or-later
// Car set-up from the data files: each car's "simd" and name text, the
// computer opponent's file (name, speed table, route), and the legacy route
// word that the shortcut search reads.
#pragma once

#include <cstdint>

// Locates "simd" in a loaded car resource file, decodes it into simd_player
// (which 0) or simd_opponent (which 1), fills that car's air-resistance table
// and copies the car's name text ("gnam" or "gsna").
void setup_aero_trackdata(uint8_t* car_file, int which);

// Loads "opp" + the opponent number of gameconfig, copies its name and speed
// table, chooses the opponent's route and releases the file.
void load_opponent_data();

// Size in paragraphs of a car's 3D shape file (packed first, then raw), 0 when
// neither exists or the id cannot name a file.
uint16_t legacy_car_model_paragraphs(const char* car_id);
// One step of the route-word search over file_name at running offset *offset.
uint16_t legacy_alias_from_raw_resource(const char* file_name, uint32_t* offset, uint16_t* word);
// Computes word 12 of legacy_execution_residue.
void setup_legacy_penalty_route_word();
