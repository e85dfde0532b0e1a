// SPDX-License-Identifier: GPL-2.0-or-later
// Replay files: the race configuration, track and input bytes of a replay read
// into the replay image (refused when the header does not describe a race this
// program can run: with the file error, or with the reason logged where the
// game must go on), and saved through the safe save.
#pragma once

#include <cstdint>

#include "simulation/replay_header.h"

constexpr int REPLAY_FILENAME_CHARS = 128;
// The largest replay: header, track and the 12000-tick input window.
constexpr uint32_t REPLAY_IMAGE_BYTES = REPLAY_FILE_OVERHEAD + REPLAY_MAX_TICKS;

// The name of the replay last loaded or saved: the file-name part of its path
// without the extension, at most 127 characters.
extern char replay_filename[REPLAY_FILENAME_CHARS];

void replay_filename_from_path(const char* path);
// Loads DIRECTORY\NAME.rpl into the replay image and the race configuration.
// 0; a file that cannot be read or holds an impossible replay ends the program
// with the file-read error.
int file_load_replay(const char* directory, const char* name);
// The one load of the game itself (the demo, the menus), which must not end
// the game: the file is read into a scratch image and everything is checked
// there before anything changes: the header, the track map and its scenery,
// that both cars' data files are there (simulation_hooks.car_available; the
// second car whenever an opponent races or its id is not marked "no car"),
// and that the track sets up (tried on a copy of the track data). Only then
// are the replay image, the race configuration and the replay name replaced
// and the track set up. 0 loaded; 1 refused, with everything left as it was
// and the reason logged.
int file_load_replay_checked(const char* directory, const char* name);
// Its reading and checking alone: DIRECTORY\NAME.rpl read into `image` (of
// REPLAY_IMAGE_BYTES) and checked as above, nothing else changed. The file's
// size; -1 when refused, with the reason logged.
int32_t file_read_replay_checked(const char* directory, const char* name, uint8_t* image);
// Saves the race configuration and the recorded inputs. 0 saved; 1 when it
// could not be (the old file is kept).
int file_write_replay(const char* path);
// The loader's scratch images back to program start (zeros).
void replay_file_scratch_reset();
