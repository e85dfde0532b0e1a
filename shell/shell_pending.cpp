// Seams whose owners are not written yet (see the header).
#include "shell/shell_pending.h"

void startup_register_hot_keys() {}
void ensure_file_exists(int16_t) {}
void setup_car_shapes(int16_t) {}
void loop_game(int16_t, uint16_t, uint16_t) {}
int ghost_is_active() { return 0; }
const char* ghost_car_id() { return nullptr; }
void startup_apply_ampliview_preset(uint16_t) {}
