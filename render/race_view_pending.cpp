// Stand-ins for the race view's dirty-rectangle pages and detail settings
// (see the header); program-start values.
#include "render/race_view_pending.h"

#include <initializer_list>

#include "render/line_draw.h"

// Holds the race view's per-layer dirty rectangles, two per-page copies with a pointer to the one
// in use, and the detail and video settings; a reset restores program-start values, and
// init_rect_arrays marks the whole screen dirty in both pages.
rect frame_layer_rects[FRAME_RECT_LAYERS];
rect frame_rects_page0[FRAME_RECT_LAYERS];
rect frame_rects_page1[FRAME_RECT_LAYERS];
rect* active_frame_rects = frame_rects_page0;
uint8_t detail_level;
uint8_t keenscan_enabled;
uint16_t video_uses_page_flipping;
uint16_t slow_video_mgmt;

void race_view_pending_reset()
{
    for (int i = 0; i < FRAME_RECT_LAYERS; ++i) {
        frame_layer_rects[i] = empty_rect;
        frame_rects_page0[i] = empty_rect;
        frame_rects_page1[i] = empty_rect;
    }
    // Page 0 is the active page again, whichever was active before.
    active_frame_rects = frame_rects_page0;
    detail_level = 0;
    keenscan_enabled = 0;
    video_uses_page_flipping = 0;
    slow_video_mgmt = 0;
}

void init_rect_arrays()
{
    // Without slow_video_mgmt_copy set, both pages are left unchanged.
    if (slow_video_mgmt_copy == 0) return;
    for (rect* page : {frame_rects_page0, frame_rects_page1}) {
        // Layer 0 covers the whole 320 by 200 screen.
        page[0] = rect{0, 320, 0, 200};
        for (int i = 1; i < FRAME_RECT_LAYERS; ++i) page[i] = empty_rect;
    }
}
