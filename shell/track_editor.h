// SPDX-License-Identifier: GPL-2.0-or-later
// The track editor's input and actions: a scrollable 12 x 11 view of the live
// track map, the palette of piece and terrain icons in pages with the page
// bar and the scenery, load, save, new and exit buttons, the blinking
// cursors, the track check with its messages and the walk along the checked
// route, and loading and saving ".trk" files (the screen they are drawn on:
// track_editor_screen).
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/menu_input.h"
#include "shell/track_editor_model.h"

constexpr int EDITOR_HOT_AREAS = 5;

// The mouse's hot areas, first match wins: the horizontal and the vertical
// map scroll bar, the page bar, the map, the palette with its buttons.
extern const menu_button_rect track_editor_buttons[EDITOR_HOT_AREAS];
// The message text id of each editor result: the track check's 0..11, then
// the removals 12..14.
extern const char* const track_editor_result_texts[EDITOR_RESULTS];

// Runs the editor on the live track map until its exit button is taken.
// Editor data that fails its check is a message (what is wrong with it) and
// the editor does not open.
void load_tracks_menu_shapes();
// The message of editor data that fails its check: the text "tdm", then the
// fault on lines of its own, broken between words to fit the screen.
void track_editor_damaged_text(const char* fault, char* out, size_t capacity);
// Saves the track through the save dialog (the name and the directory typed
// there): asks before overwriting, writes a fresh best-time table beside a
// saved track. 1 saved, 0 not (cancelled; a failed write is reported and
// the dialog comes back).
int16_t track_editor_save_track();
// Reads a chosen ".trk" of track_directory into the live track map: 1 read;
// 0 (the map and the track name unchanged) after the message that it cannot
// be loaded.
// Mend: the DOS program read the chosen file whole into the map and ended
// the game when it could not; only a file of exactly 1802 bytes that passes
// the track file check is taken, anything else is a message.
int16_t track_editor_load_file(const char* name);

void track_editor_reset();
