// SPDX-License-Identifier: GPL-2.0-or-later
// The track menu (see the header).
#include "shell/track_menu.h"

#include <cstring>

#include "platform/input.h"
#include "render/bitmap_font.h"
#include "render/drawing_target.h"
#include "render/projection.h"
#include "render/race_assets.h"
#include "render/race_overlays.h"
#include "render/shape3d.h"
#include "render/text_format.h"
#include "render/track_preview.h"
#include "render/window_pool.h"
#include "runtime/file_load.h"
#include "runtime/legacy_int.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "shell/best_times.h"
#include "shell/dialog.h"
#include "shell/file_dialog.h"
#include "shell/ghost.h"
#include "shell/ingame_keys.h"
#include "shell/main_menu.h"
#include "shell/race_resources.h"
#include "shell/race_state.h"
#include "shell/text_entry.h"
#include "shell/track_editor.h"
#include "simulation/game_state.h"
#include "simulation/track_setup.h"

const menu_button_rect trackmenu_buttons[TRACK_MENU_BUTTONS] = {
    {16, 112, 171, 197}, {112, 208, 171, 197}, {208, 304, 171, 197}};

namespace {

constexpr int16_t FILE_GROUP_EDITOR = 3;
constexpr int16_t NAME_Y = 6, BEST_TITLE_Y = 18, BEST_ENTRY_Y = 30;
// The status line of a mode key is drawn under the best entry, where it
// covers no text of the menu (its usual place, y 27, is the entry's row,
// where the name starts).
constexpr int16_t STATUS_X = 8, STATUS_Y = BEST_ENTRY_Y + HIGHSCORE_ROW_STEP + 2;
constexpr int16_t BUTTON_Y = 172, BUTTON_WIDTH = 94, BUTTON_HEIGHT = 24;
constexpr int16_t PROJECTION_FOV = 40;
constexpr int16_t GAME_STATE_PREVIEW = -2;
constexpr int NOTHING_DRAWN = -1;
constexpr int LABEL_CHARS = 64;
constexpr int NAME_CHARS = 16;
enum : int16_t { BUTTON_CHOOSE = 0, BUTTON_EDIT = 1, BUTTON_MAIN_MENU = 2 };

const char* const button_texts[TRACK_MENU_BUTTONS] = {"bmt", "bet", "bmm"};

sprite* menu_window;

void open_editor()
{
    check_input();
    show_waiting();
    waitflag = TRACK_EDITOR_WAIT_Y;
    track_setup();
    load_tracks_menu_shapes();
    ghost_check_track();
}

// The text centred at y in the dialogs' colour with a shadow.
void centred_text(const char* text, int16_t y)
{
    intro_draw_text(text, font_centered_text_x(text), y, static_cast<uint8_t>(dialog_fnt_colour), 0);
}

void draw_preview()
{
    load_skybox(static_cast<int8_t>(track_element_map[TRACK_SCENERY_BYTE]));
    // Mend: the DOS program drew the preview whatever the shape loader
    // answered; without the shapes (too little memory) only the sky shows.
    const bool shapes = shape3d_load_all() == 0;
    set_projection(PROJECTION_FOV, PROJECTION_FOV, SCREEN_WIDTH, SCREEN_HEIGHT);
    init_game_state(GAME_STATE_PREVIEW);
    sprite_select_target(menu_window);
    sprite_clear_target(static_cast<uint8_t>(skybox[SKYBOX_SKY_COLOUR]));
    if (shapes) draw_track_preview();
    shape3d_free_all();
    unload_skybox();
}

void draw_name_and_best_time()
{
    sprite_select_target(menu_window);
    char name[NAME_CHARS] = {'\''};
    size_t n = 1;
    for (size_t i = 0; i < sizeof gameconfig.track_name && gameconfig.track_name[i] != '\0'; ++i)
        name[n++] = gameconfig.track_name[i];
    name[n++] = '\'';
    name[n] = '\0';
    centred_text(name, NAME_Y);
    // Only read here: a track without a table shows none, and none is made.
    if (highscore_load_or_create(0) != HIGHSCORE_OK || highscore_rank_is_empty(0) != 0) return;
    char title[LABEL_CHARS];
    resource_text_copy(mainresptr, "hs0", title, sizeof title);
    centred_text(title, BEST_TITLE_Y);
    uint8_t* previous = active_font_definition;
    if (fontnptr != nullptr) font_set_fontdef2(fontnptr);
    highscore_draw_entry(0, BEST_ENTRY_Y, 0);
    if (previous != nullptr) font_set_fontdef2(previous);
}

void draw_buttons()
{
    uint8_t* tedit = file_load_resfile("tedit");
    sprite_select_target(menu_window);
    for (int i = 0; i < TRACK_MENU_BUTTONS; ++i) {
        char label[LABEL_CHARS];
        resource_text_copy(tedit, button_texts[i], label, sizeof label);
        draw_button(label, as_i16(trackmenu_buttons[i].x1 + 1), BUTTON_Y, BUTTON_WIDTH, BUTTON_HEIGHT, button_top_color,
                    button_bottom_color, button_fill_color, 0);
    }
    mmgr_free(tedit);
}

void free_window()
{
    if (menu_window == nullptr) return;
    sprite_free_wnd(menu_window);
    menu_window = nullptr;
}

// Button 0: a track file of track_directory, read into the live map.
// Mend: a file that cannot be taken is a message (in the load itself), and
// the menu stays as it was; the DOS program ended the game.
bool choose_track()
{
    char name[FILE_DIALOG_NAME_SLOT] = {};
    std::memcpy(name, gameconfig.track_name, sizeof gameconfig.track_name - 1);
    if (do_fileselect_dialog(track_directory, name, sizeof name, ".trk", dialog_text("trk")) == 0) return false;
    if (track_editor_load_file(name) == 0) return false;
    track_setup();
    ghost_check_track();
    return true;
}

} // namespace

sprite* track_menu_draw_background()
{
    show_waiting();
    waitflag = TRACK_MENU_WAIT_Y;
    menu_window = sprite_make_wnd(SCREEN_WIDTH, SCREEN_HEIGHT);
    draw_preview();
    draw_name_and_best_time();
    draw_buttons();
    return menu_window;
}

void run_tracks_menu(int16_t open_editor_first)
{
    ensure_file_exists(FILE_GROUP_EDITOR);
    if (open_editor_first != 0) open_editor();
    track_menu_draw_background();
    int16_t selection = 0;
    int drawn = NOTHING_DRAWN;
    int16_t blit_mode = 0; // the dissolve for a new picture
    for (;;) {
        if (selection != drawn || frame_status_expire_idle() != 0) {
            mouse_draw_opaque_check();
            sprite_blit_to_video(menu_window, blit_mode);
            mouse_draw_opaque_check();
            if (frame_status_overlay_active() != 0) frame_status_draw_text_at(STATUS_X, STATUS_Y);
            mouse_draw_transparent_check();
            blit_mode = BLIT_TO_VIDEO_PLAIN;
            menu_reset_animation_timers();
            drawn = selection;
        }
        const uint16_t elapsed = menu_animate_button_highlight(selection, trackmenu_buttons, menu_highlight_second_color,
                                                               menu_highlight_first_color);
        const uint16_t key = input_checking(elapsed);
        const int16_t hit = mouse_multi_hittest(TRACK_MENU_BUTTONS, trackmenu_buttons);
        menu_update_idle_counter(as_i16(elapsed), MAIN_MENU_IDLE_TICKS);
        if (idle_expired != 0) break;
        if (hit >= 0) selection = hit;
        bool rebuild = false;
        // A key that opens a dialog or leaves acts once.
        if (key == KEY_ENTER || key == KEY_SPACE || key == KEY_ESC) kb_consume_last_key();
        if (key == KEY_ENTER || key == KEY_SPACE) {
            if (selection == BUTTON_MAIN_MENU) break;
            if (selection == BUTTON_CHOOSE) {
                rebuild = choose_track();
            } else {
                free_window();
                open_editor();
                rebuild = true;
            }
        } else if (key == KEY_ESC) {
            break;
        } else if (key == KEY_LEFT) {
            selection = selection == 0 ? static_cast<int16_t>(TRACK_MENU_BUTTONS - 1) : static_cast<int16_t>(selection - 1);
        } else if (key == KEY_RIGHT) {
            selection = selection == TRACK_MENU_BUTTONS - 1 ? static_cast<int16_t>(0) : static_cast<int16_t>(selection + 1);
        } else if (key == KEY_F12 || key == KEY_SHIFT_F12) {
            handle_ingame_kb_shortcuts(key);
            rebuild = true;
        }
        if (rebuild) {
            free_window();
            track_menu_draw_background();
            drawn = NOTHING_DRAWN;
            blit_mode = 0;
        }
    }
    free_window();
}

void track_menu_reset() { menu_window = nullptr; }
