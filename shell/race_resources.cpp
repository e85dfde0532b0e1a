// SPDX-License-Identifier: GPL-2.0-or-later
// Loading and freeing a race's resources.
#include "shell/race_resources.h"

#include <cstring>

#include "audio/car_state_feed.h"
#include "audio/engine_sounds.h"
#include "render/bitmap_font.h"
#include "render/drawing_target.h"
#include "render/frame_camera.h"
#include "render/frame_present.h"
#include "render/material_lists.h"
#include "render/race_assets.h"
#include "render/raster_2d.h"
#include "render/render_hooks.h"
#include "render/shape2d_bank.h"
#include "render/shape3d.h"
#include "render/line_draw.h"
#include "render/window_pool.h"
#include "runtime/fatal.h"
#include "runtime/file_load.h"
#include "runtime/legacy_int.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "runtime/video_geometry.h"
#include "render/car_shapes.h"
#include "shell/dialog.h"
#include "shell/ghost.h"
#include "shell/dashboard.h"
#include "shell/replay_viewer.h"
#include "simulation/car_data.h"
#include "simulation/car_setup.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/owoot_rule.h"
#include "simulation/track_tables.h"

// Indexed by the track's scenery number, which load_skybox checks against SKYBOX_SCENERIES before
// using it; each name is loaded as a 2D shape file.
const char skybox_resource_names[5][SKYBOX_NAME_CHARS] = {"desert", "tropical", "alpine", "city", "country"};
// Eight bytes: the three-letter prefix, four id characters that load_car_data writes at offset 3,
// and the terminator at index 7, which those writes never reach.
char car_resource_name[8] = "carcoun";
// The engine sound resources. setup_player_cars_impl loads them and free_player_cars frees them
// and sets them back to null, so a second free does nothing.
uint8_t* eng1ptr;
uint8_t* engptr;
uint8_t* sdgameresptr;

namespace {

// Loads "car" + id and decodes its simulation data for the car.
void load_car_data(const char* id, int which)
{
    // Exactly four bytes replace "coun", so an id "abcd" gives the name "carabcd".
    std::memcpy(car_resource_name + 3, id, 4);
    uint8_t* file = file_load_resfile(car_resource_name);
    setup_aero_trackdata(file, which);
    // The car file lives only for this call and is released as soon as setup_aero_trackdata has
    // decoded it into slot which.
    unload_resource(file);
}

// The opponent's data goes into slot 1, and file 4 is checked before load_opponent_data runs.
void load_opponent()
{
    load_car_data(gameconfig.opponent_car_id, 1);
    ensure_file_exists(4);
    load_opponent_data();
}

// The id of the second car's shapes: the ghost's while a ghost races.
const char* second_car_id()
{
    // A ghost without a car id falls back to the opponent's shapes.
    if (ghost_is_active() != 0 && ghost_car_id() != nullptr) return ghost_car_id();
    return gameconfig.opponent_car_id;
}

// Mend: car ids become file names ("car", "st", "stda", "stdb" + id) only
// once they are letters and digits; the DOS program used the replay header's
// bytes as they were.
bool car_ids_usable()
{
    // The opponent's id is checked only when an opponent races. The ghost's id is checked only
    // while a ghost is active, and a missing one counts as unusable.
    if (car_id_is_valid(gameconfig.player_car_id) == 0) return false;
    if (gameconfig.opponent_number != 0 && car_id_is_valid(gameconfig.opponent_car_id) == 0) return false;
    if (ghost_is_active() != 0 && (ghost_car_id() == nullptr || car_id_is_valid(ghost_car_id()) == 0)) return false;
    return true;
}

uint16_t material_colour(uint16_t paint) { return material_lookup(material_clrlist_ptr, paint); }

} // namespace

void load_sdgame2_shapes()
{
    sdgame2ptr = file_load_resource(RESOURCE_TYPE_SHAPE2D_ALT, "sdgame2");
    // The name string is read as five four-character names. Only the first SDGAME2_EXPLOSIONS
    // shapes have their widths cached.
    locate_many_resources(sdgame2ptr, "ex01ex02ex03leftrigh", sdgame2shapes);
    for (int i = 0; i < SDGAME2_EXPLOSIONS; ++i) sdgame2_widths[i] = shape2d_get_width(sdgame2shapes[i]);
}

void free_sdgame2()
{
    // The pointer and the shape table are both cleared, so calling this again, or before any load,
    // frees nothing.
    if (sdgame2ptr != nullptr) mmgr_free(sdgame2ptr);
    sdgame2ptr = nullptr;
    std::memset(sdgame2shapes, 0, sizeof sdgame2shapes);
}

void load_skybox(int16_t index)
{
    // With bit 3 set, the loaded sky stays and only the colours below are recomputed. For example,
    // index 11 (8 + 3) only refreshes the colours.
    if ((index & SKYBOX_REFRESH_ONLY) == 0) {
        // Asking again for the loaded scenery returns here, which also skips the colour refresh at
        // the end.
        if (skybox_resources_loaded != 0 && loaded_skybox_index == index) return;
        // Mend: the scenery byte comes from a track or replay file; a value
        // with no sky bank ended the DOS program in a read past the name table.
        if (index < 0 || index >= SKYBOX_SCENERIES) fatal_error("Track scenery %i has no sky\r\n", index);
        // The high-resolution sky is unloaded before the old bank is freed and the new one is
        // loaded.
        render_hooks.skybox_hires_unload();
        if (skybox_resources_loaded != 0 && skybox_res_ofs != nullptr) mmgr_free(skybox_res_ofs);
        loaded_skybox_index = static_cast<int8_t>(index);
        skybox_resources_loaded = 1;
        skybox_res_ofs = file_load_shape2d_fatal(skybox_resource_names[index]);
        locate_many_resources(skybox_res_ofs, "scensce2sce3sce4", skyboxes);
        // The smallest and largest picture heights are stored in the two slots after the pictures.
        uint16_t lowest = 0xFFFF, highest = 0;
        for (int i = 0; i < SKYBOX_PICTURES; ++i) {
            skybox[i] = shape2d_get_height(skyboxes[i]);
            if (skybox[i] < lowest) lowest = skybox[i];
            if (skybox[i] > highest) highest = skybox[i];
        }
        skybox[SKYBOX_MIN_HEIGHT] = lowest;
        skybox[SKYBOX_MAX_HEIGHT] = highest;
    }
    // These colours are looked up on every call that gets this far, so a refresh-only call picks
    // up a changed material list.
    skybox[SKYBOX_SKY_COLOUR] = material_colour(SKYBOX_SKY_MATERIAL);
    skybox[SKYBOX_GROUND_COLOUR] = material_colour(SKYBOX_GROUND_MATERIAL);
    skybox[SKYBOX_THIRD_COLOUR] = material_colour(SKYBOX_THIRD_MATERIAL);
    meter_needle_color = dialog_fnt_colour;
}

void unload_skybox()
{
    render_hooks.skybox_hires_unload();
    if (skybox_resources_loaded != 0 && skybox_res_ofs != nullptr) mmgr_free(skybox_res_ofs);
    skybox_res_ofs = nullptr;
    skybox_resources_loaded = 0;
}

// There are three early returns with 1: unusable car ids, a failed shape3d_load_all, or too little
// arena for the window. Whatever was loaded before that point stays, and the caller frees it with
// free_player_cars.
int16_t setup_player_cars_impl(int with_dashboard)
{
    // 1.
    setup_legacy_penalty_route_word();
    // The sprite is cleared first, so free_player_cars after an early failure never frees a sprite
    // left over from an earlier race.
    render_window_sprite = nullptr;
    ensure_file_exists(2);
    // Ids are checked before anything is loaded, so this failure leaves only the route word set.
    if (!car_ids_usable()) return 1;
    // 2. Car shapes.
    shape3d_load_car_shapes(gameconfig.player_car_id, second_car_id());
    // 3, 4. Car data.
    load_car_data(gameconfig.player_car_id, 0);
    if (gameconfig.opponent_number != 0) load_opponent();
    // The wheel outlines of the "--owoot" rule (nothing without the rule).
    owoot_load_player_wheels();
    // 5, 6, 7. Engine sounds.
    ensure_file_exists(3);
    eng1ptr = file_load_resource(RESOURCE_TYPE_VOICE, "eng1");
    engptr = file_load_resource(RESOURCE_TYPE_SFX, "eng");
    audio_add_driver_timer();
    // The player's engine uses channel 33 and the opponent's uses channel 32. The opponent's
    // channel is set up only when an opponent races.
    audio_player_engine_channel = audio_init_engine(33, &player_engine_definition, eng1ptr, engptr);
    if (gameconfig.opponent_number != 0)
        audio_opponent_engine_channel = audio_init_engine(32, &opponent_engine_definition, eng1ptr, engptr);
    audio_car_state_restart();
    // 8, 9.
    fontledresptr = font_load_resource("fontled.fnt");
    slow_video_mgmt_copy = slow_video_mgmt;
    init_rect_arrays();
    // 10. Dashboard and control bar (not in the attract demonstration).
    if (idle_expired == 0) {
        if (with_dashboard != 0) setup_car_shapes(0);
        sdgameresptr = file_load_resource(RESOURCE_TYPE_SHAPE2D_RES, "sdgame");
        loop_game(LOOP_GAME_LOCATE, 0, 0);
    }
    // 11, 12, 13.
    load_track_collision_resources();
    load_sdgame2_shapes();
    // The cast turns scenery bytes above 127 into negative indices.
    load_skybox(static_cast<int8_t>(track_element_map[TRACK_SCENERY_BYTE]));
    // 14, 15.
    if (shape3d_load_all() != 0) return 1;
    if (video_uses_page_flipping == 0) {
        // The requirement shrinks with the video geometry: with a scale of 1 and a divisor of 1 it
        // is 64000. The free arena must be strictly larger than the requirement, or the setup
        // fails.
        const uint32_t needed = legacy_u16_div_or_zero(
            RENDER_WINDOW_BYTES,
            static_cast<uint32_t>(as_u16(int32_t{video_shape_width_scale} * video_buffer_height_divisor)));
        if (mmgr_get_res_ofs_diff_scaled() <= needed) return 1;
        render_window_sprite = sprite_make_wnd(SCREEN_WIDTH, SCREEN_HEIGHT);
    }
    // 16.
    followOpponentFlag = 0;
    is_in_replay_copy = 255;
    return 0;
}

int16_t setup_player_cars() { return setup_player_cars_impl(1); }
int16_t setup_player_cars_without_dashboard() { return setup_player_cars_impl(0); }

void free_player_cars()
{
    // The window sprite exists only without page flipping, matching the condition under which it
    // was made.
    if (video_uses_page_flipping == 0 && render_window_sprite != nullptr) {
        sprite_free_wnd(render_window_sprite);
        render_window_sprite = nullptr;
    }
    shape3d_free_all();
    render_hooks.skybox_hires_unload();
    if (skybox_resources_loaded != 0 && skybox_res_ofs != nullptr) mmgr_free(skybox_res_ofs);
    skybox_res_ofs = nullptr;
    skybox_resources_loaded = 0;
    free_sdgame2();
    // The track collision resource is released with unload_resource, not with mmgr_free.
    if (gameresptr != nullptr) unload_resource(gameresptr);
    gameresptr = nullptr;
    if (idle_expired == 0) {
        if (sdgameresptr != nullptr) mmgr_free(sdgameresptr);
        sdgameresptr = nullptr;
        // The dashboard is freed only if it was loaded, which depends on the same idle_expired
        // test as in setup.
        setup_car_shapes(3);
    }
    if (fontledresptr != nullptr) mmgr_free(fontledresptr);
    fontledresptr = nullptr;
    // The driver timer is removed before the engine sound buffers it was added alongside are
    // freed.
    audio_remove_driver_timer();
    if (engptr != nullptr) mmgr_free(engptr);
    if (eng1ptr != nullptr) mmgr_free(eng1ptr);
    engptr = nullptr;
    eng1ptr = nullptr;
    shape3d_free_car_shapes();
}

// This loads only what the simulation needs. Unlike race setup, it uses the opponent's car id
// directly and does not validate ids.
void ghost_load_simulation_resources()
{
    setup_legacy_penalty_route_word();
    shape3d_load_car_shapes(gameconfig.player_car_id, gameconfig.opponent_car_id);
    load_car_data(gameconfig.player_car_id, 0);
    if (gameconfig.opponent_number != 0) load_opponent();
    load_track_collision_resources();
}

void ghost_free_simulation_resources()
{
    // Only the collision resource and the car shapes are freed here.
    if (gameresptr != nullptr) unload_resource(gameresptr);
    gameresptr = nullptr;
    shape3d_free_car_shapes();
}

void race_resources_reset()
{
    // sizeof copies the terminator too, so the whole name goes back to its start value.
    std::memcpy(car_resource_name, "carcoun", sizeof car_resource_name);
    eng1ptr = nullptr;
    engptr = nullptr;
    sdgameresptr = nullptr;
}
