// Seams whose owners are not written yet (see the header).
#include "shell/shell_pending.h"


// Each of these bodies does nothing, so callers draw, load and unload nothing.
void menu_background_draw(const sprite*, const uint8_t*, int16_t) {}
void menu_background_unload() {}
void menu_background_draw_overlay(const sprite*, const uint8_t*, int16_t) {}
void opponent_portrait_draw(const sprite*, const uint8_t*, uint8_t) {}
void opponent_portrait_draw_at(const sprite*, const uint8_t*, uint8_t, int16_t, int16_t) {}
void opponent_portrait_unload() {}
void opponent_animation_load(uint8_t, int) {}
// Always reports 0.
int opponent_animation_draw(const sprite*, int16_t, int16_t, int16_t, int16_t) { return 0; }
void opponent_animation_unload() {}

// There is no state to reset.
void shell_pending_reset() {}
