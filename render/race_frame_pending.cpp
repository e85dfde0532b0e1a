// Temporary stand-ins for modules being written on other branches (the race
// frame's cameras and 3D queue; sky, overlays and race assets). They draw
// nothing. This pair goes away when those modules arrive.
#include "render/race_frame_pending.h"

#include "render/line_draw.h"
#include "simulation/game_state.h"

const game_state* frame_state = &state;
uint8_t keenscan_enabled;
uint8_t detail_level;
uint16_t video_uses_page_flipping;
uint16_t run_game_random;
rect frame_layer_rects[FRAME_LAYERS];
rect frame_rects_page0[FRAME_LAYERS];
rect frame_rects_page1[FRAME_LAYERS];
rect* active_frame_rects = frame_rects_page0;
rect* alternate_frame_rects = frame_rects_page1;
const rect full_screen_rect = {0, 320, 0, 200};
frame_view frame_current_view;
frame_car_slot frame_car_slots[2];

uint16_t slow_video_mgmt;
uint8_t* sdgame2shapes[5];
uint16_t sdgame2_widths[3];
uint8_t* fontledresptr;
uint8_t* fontdefptr;
uint8_t* fontnptr;
uint8_t* mainresptr;
uint16_t dialog_fnt_colour;
char resID_buffer[RESID_BUFFER_CHARS];
int16_t roofbmpheight;

void update_frame(uint16_t, const rect*) {}

void init_rect_arrays()
{
    if (slow_video_mgmt_copy == 0) return;
    for (rect* page : {frame_rects_page0, frame_rects_page1}) {
        page[0] = full_screen_rect;
        for (int i = 1; i < FRAME_LAYERS; ++i) page[i] = empty_rect;
    }
}

int16_t skybox_render(uint16_t, const rect*, int16_t, const matrix3*, uint16_t, uint16_t, int16_t) { return 0; }
rect init_crak(int16_t, int16_t, int16_t) { return empty_rect; }
rect do_sinking(int16_t, int16_t, int16_t) { return empty_rect; }
rect draw_ingame_text() { return empty_rect; }

void race_frame_pending_reset()
{
    frame_state = &state;
    keenscan_enabled = 0;
    detail_level = 0;
    video_uses_page_flipping = 0;
    run_game_random = 0;
    for (int i = 0; i < FRAME_LAYERS; ++i) {
        frame_layer_rects[i] = rect{};
        frame_rects_page0[i] = rect{};
        frame_rects_page1[i] = rect{};
    }
    active_frame_rects = frame_rects_page0;
    alternate_frame_rects = frame_rects_page1;
    frame_current_view = frame_view{};
    frame_car_slots[0] = frame_car_slot{};
    frame_car_slots[1] = frame_car_slot{};
    slow_video_mgmt = 0;
    for (uint8_t*& p : sdgame2shapes) p = nullptr;
    for (uint16_t& w : sdgame2_widths) w = 0;
    fontledresptr = fontdefptr = fontnptr = mainresptr = nullptr;
    dialog_fnt_colour = 0;
    resID_buffer[0] = '\0';
    roofbmpheight = 0;
}
