// Seams whose owners are not written yet (see the header).
#include "shell/shell_pending.h"

#include "hires/hires_surface.h"
#include "platform/platform_hooks.h"
#include "render/drawing_target.h"
#include "render/frame_camera.h"
#include "render/shape2d_bank.h"
#include "render/shape_blit.h"
#include "runtime/game_timing.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "shell/hot_key_dialogs.h"
#include "shell/menu_input.h"
#include "shell/race_state.h"

namespace {
uint16_t pending_adaptive_preset;
uint8_t pending_keenscan_mode;

void hot_key_graphics_settings(uint16_t, int16_t) {}
void hot_key_joystick_calibration(uint16_t, int16_t) {}
void hot_key_keyboard_driving(uint16_t, int16_t) { select_keyboard_driving(); }
void hot_key_music(uint16_t, int16_t) { toggle_music_with_dialog(); }
void hot_key_pause(uint16_t, int16_t) { show_pause_dialog(); }
void hot_key_exit_question(uint16_t, int16_t) { show_exit_to_dos_dialog(); }
void hot_key_sound_effects(uint16_t, int16_t) { toggle_effects_with_dialog(); }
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
int16_t ghost_prepare_race() { return 0; }
void ghost_update(uint16_t, uint16_t) {}
void ghost_sample_render_pose(uint16_t, uint16_t, uint32_t, car_state*, ghost_camera_record*) {}
void ghost_end_race() {}
const car_state* ghost_car_state() { return nullptr; }
void ghost_check_track() {}
void ghost_clear() {}
uint8_t keenscan_mode_get() { return pending_keenscan_mode; }
void keenscan_mode_set(uint8_t on) { pending_keenscan_mode = on != 0 ? 1 : 0; }
void startup_apply_ampliview_preset(uint16_t preset)
{
    frame_adaptive_set_preset(preset);
    keenscan_mode_set(1);
    hires_set_enabled(keenscan_enabled);
    platform_hooks.hires_set_render_scale(platform_hooks.frame_adaptive_render_scale());
}

int16_t run_intro_looped()
{
    uint8_t* bank = file_load_shape2d_nofatal("sdtitl");
    if (bank != nullptr) {
        uint8_t* picture = locate_shape_nofatal(bank, "titl");
        sprite_select_screen();
        sprite_clear_target(0);
        if (picture != nullptr) sprite_putimage(picture);
        mmgr_free(bank);
    }
    for (;;) {
        const uint16_t key = input_checking(static_cast<uint16_t>(timer_get_delta_alt()));
        if (key != 0) return static_cast<int16_t>(key);
    }
}
int16_t end_hiscore() { return 2; }
void run_car_menu(char*, uint8_t*, uint8_t*, int16_t) {}
void run_opponent_menu() {}
void run_tracks_menu(int16_t) {}
int16_t run_option_menu() { return 0; }
void menu_background_draw(const sprite*, const uint8_t*, int16_t) {}
void menu_background_unload() {}
void frame_adaptive_set_preset(uint16_t preset) { pending_adaptive_preset = preset; }
uint16_t frame_adaptive_get_preset() { return pending_adaptive_preset; }
void show_graphic_levels_menu() {}

void shell_pending_reset()
{
    pending_adaptive_preset = 0;
    pending_keenscan_mode = 0;
}
