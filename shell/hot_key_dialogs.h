// The short dialogs behind the game's hot keys: keyboard and mouse driving,
// music and sound effects on or off, pause, the exit question, and the
// message that a race does not fit in memory.
#pragma once

#include <cstdint>

void select_keyboard_driving();
void select_mouse_driving();
void toggle_music_with_dialog();
void toggle_effects_with_dialog();
void show_pause_dialog();
// The second choice ends the process with status 0 after the exit handlers.
void show_exit_to_dos_dialog();
int16_t show_insufficient_memory_dialog();
