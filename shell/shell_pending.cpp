// Seams whose owners are not written yet (see the header).
#include "shell/shell_pending.h"

#include "hires/hires_surface.h"
#include "platform/platform_hooks.h"
#include "render/drawing_target.h"
#include "render/frame_adaptive.h"
#include "render/frame_camera.h"
#include "render/shape2d_bank.h"
#include "render/shape_blit.h"
#include "runtime/game_timing.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "shell/menu_input.h"
#include "shell/race_state.h"

namespace {
uint8_t pending_keenscan_mode;
} // namespace

uint8_t keenscan_mode_get() { return pending_keenscan_mode; }
void keenscan_mode_set(uint8_t on) { pending_keenscan_mode = on != 0 ? 1 : 0; }
void startup_apply_ampliview_preset(uint16_t preset)
{
    frame_adaptive_set_preset(&frame_adaptive, preset);
    keenscan_mode_set(1);
    hires_set_enabled(keenscan_enabled);
    platform_hooks.hires_set_render_scale(frame_adaptive_render_scale(&frame_adaptive));
}

void menu_background_draw(const sprite*, const uint8_t*, int16_t) {}
void menu_background_unload() {}
void menu_background_draw_overlay(const sprite*, const uint8_t*, int16_t) {}
void opponent_portrait_draw(const sprite*, const uint8_t*, uint8_t) {}
void opponent_portrait_draw_at(const sprite*, const uint8_t*, uint8_t, int16_t, int16_t) {}
void opponent_portrait_unload() {}
void opponent_animation_load(uint8_t, int) {}
int opponent_animation_draw(const sprite*, int16_t, int16_t, int16_t, int16_t) { return 0; }
void opponent_animation_unload() {}

void shell_pending_reset()
{
    pending_keenscan_mode = 0;
}
