// Seams whose owners are not written yet (see the header).
#include "shell/shell_pending.h"

#include "shell/menu_input.h"

namespace {
void hot_key_graphics_settings(uint16_t, int16_t) {}
void hot_key_joystick_calibration(uint16_t, int16_t) {}
void hot_key_keyboard_driving(uint16_t, int16_t) {}
void hot_key_music(uint16_t, int16_t) {}
void hot_key_pause(uint16_t, int16_t) {}
void hot_key_exit_question(uint16_t, int16_t) {}
void hot_key_sound_effects(uint16_t, int16_t) {}
} // namespace

void startup_register_hot_keys()
{
    kb_reg_callback(7, hot_key_graphics_settings);
    kb_reg_callback(10, hot_key_joystick_calibration);
    kb_reg_callback(11, hot_key_keyboard_driving);
    kb_reg_callback(0x3200, hot_key_music);
    kb_reg_callback(16, hot_key_pause);
    kb_reg_callback(112, hot_key_pause);
    kb_reg_callback(17, hot_key_exit_question);
    kb_reg_callback(24, hot_key_exit_question);
    kb_reg_callback(19, hot_key_sound_effects);
}
int ghost_is_active() { return 0; }
const char* ghost_car_id() { return nullptr; }
void startup_apply_ampliview_preset(uint16_t) {}
void menu_background_draw(const sprite*, const uint8_t*, int16_t) {}
void menu_background_unload() {}
