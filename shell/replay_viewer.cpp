// The replay viewer (see the header).
#include "shell/replay_viewer.h"

void loop_game(int16_t, uint16_t, uint16_t) {}
void replay_controls_draw(uint16_t, uint16_t) {}
void replay_pause_menu() {}
void replay_viewer_reset() {}
