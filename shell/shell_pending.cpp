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

void shell_pending_reset()
{
    pending_keenscan_mode = 0;
}
