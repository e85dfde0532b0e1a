// The race screen's keys (see the header).
#include "shell/ingame_keys.h"

#include "simulation/game_step.h"

int16_t handle_ingame_kb_shortcuts(uint16_t) { return 0; }
void camera_select_mode(uint8_t mode) { cameramode = mode; }
void ingame_keys_reset() {}
