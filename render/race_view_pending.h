// Stand-ins for the race view's dirty-rectangle pages and detail settings,
// which the race frame's own modules (being written beside this one) own. The
// sky and the overlays use them; this pair goes away when those arrive, with
// the same names and types.
#pragma once

#include <cstdint>

#include "render/frame_present.h"
#include "runtime/rect.h"

constexpr int FRAME_LAYER_TEXTS = 0;
constexpr int FRAME_LAYER_SKY = 5;

extern rect frame_layer_rects[FRAME_RECT_LAYERS];
extern rect frame_rects_page0[FRAME_RECT_LAYERS];
extern rect frame_rects_page1[FRAME_RECT_LAYERS];
extern rect* active_frame_rects;

// Set at start-up by the benchmark, later by the options.
extern uint8_t detail_level;
extern uint8_t keenscan_enabled;
extern uint16_t video_uses_page_flipping;
extern uint16_t slow_video_mgmt;

// Only in dirty-rectangle mode: in both pages layer 0 becomes the whole
// screen and layers 1..14 empty, so the next presentation repaints the view.
void init_rect_arrays();

void race_view_pending_reset();
