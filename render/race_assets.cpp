// SPDX-License-Identifier: GPL-2.0-or-later
// The race's loaded pictures and the shell values the race view reads, with
// their program-start values.
#include "render/race_assets.h"

#include <cstring>

// The sky bank of the current scenery: the loaded flag, which scenery is loaded, the four panorama
// picture pointers and the skybox words (heights, then the sky, ground and third colours).
uint8_t skybox_resources_loaded;
int8_t loaded_skybox_index;
uint8_t* skybox_res_ofs;
uint8_t* skyboxes[SKYBOX_PICTURES];
uint16_t skybox[SKYBOX_WORDS];

uint8_t* sdgame2ptr;
uint8_t* sdgame2shapes[SDGAME2_SHAPES];
uint16_t sdgame2_widths[SDGAME2_EXPLOSIONS];

uint8_t* fontledresptr;
uint8_t* fontdefptr;
uint8_t* fontnptr;
uint8_t* mainresptr;

uint16_t dialog_fnt_colour = 15;
uint16_t meter_needle_color;
char resID_buffer[RESID_BUFFER_CHARS];
int16_t roofbmpheight;
int16_t roofbmpheight_copy;
uint8_t dashboard_visible;
uint8_t* stdaresptr;
uint8_t idle_expired;

// Puts every global of this file back to its program-start value: zero or null for all of them
// except dialog_fnt_colour.
void race_assets_reset()
{
    skybox_resources_loaded = 0;
    loaded_skybox_index = 0;
    skybox_res_ofs = nullptr;
    // memset over the whole array clears all SKYBOX_PICTURES pointers, so no picture pointer of an
    // earlier race is left behind.
    std::memset(skyboxes, 0, sizeof skyboxes);
    std::memset(skybox, 0, sizeof skybox);
    sdgame2ptr = nullptr;
    std::memset(sdgame2shapes, 0, sizeof sdgame2shapes);
    std::memset(sdgame2_widths, 0, sizeof sdgame2_widths);
    fontledresptr = nullptr;
    fontdefptr = nullptr;
    fontnptr = nullptr;
    mainresptr = nullptr;
    // Must equal the initializer above, so a reset and a fresh start agree.
    dialog_fnt_colour = 15;
    meter_needle_color = 0;
    std::memset(resID_buffer, 0, sizeof resID_buffer);
    roofbmpheight = 0;
    roofbmpheight_copy = 0;
    dashboard_visible = 0;
    stdaresptr = nullptr;
    idle_expired = 0;
}
