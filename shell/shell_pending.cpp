// Seams whose owners are not written yet (see the header).
#include "shell/shell_pending.h"

#include "shell/menu_input.h"
#include "shell/race_state.h"

namespace {
uint16_t pending_adaptive_preset;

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
const car_state* ghost_car_state() { return nullptr; }
void ghost_end_race() {}
void ghost_check_track() {}
void frame_adaptive_set_preset(uint16_t preset) { pending_adaptive_preset = preset; }
uint16_t frame_adaptive_get_preset() { return pending_adaptive_preset; }
void hires_set_enabled(int) {}
void select_mouse_driving() { mouse_driving_enabled = 1; }
void show_graphic_levels_menu() {}

void shell_pending_reset() { pending_adaptive_preset = 0; }
