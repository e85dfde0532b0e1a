// SPDX-License-Identifier: GPL-2.0-or-later
// The opponent menu (see the header): the opponent and its wrap rules, the
// opponent's car through the car menu, the ghost replay without an opponent,
// and the picture with the portrait, the description and the five buttons.
#include "shell/opponent_menu.h"

#include <cstring>

#include "platform/input.h"
#include "render/bitmap_font.h"
#include "render/race_assets.h"
#include "render/race_frame_draw.h"
#include "render/race_overlays.h"
#include "render/raster_2d.h"
#include "render/shape2d_bank.h"
#include "render/text_format.h"
#include "render/window_pool.h"
#include "runtime/file_load.h"
#include "runtime/legacy_int.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "shell/car_menu.h"
#include "shell/dialog.h"
#include "shell/file_dialog.h"
#include "shell/ghost.h"
#include "shell/ingame_keys.h"
#include "shell/main_menu.h"
#include "shell/menu_art.h"
#include "shell/race_state.h"
#include "shell/text_entry.h"
#include "simulation/game_state.h"

const menu_button_rect opponentmenu_buttons[OPPONENT_MENU_BUTTONS] = {
    {20, 76, 177, 197}, {76, 132, 177, 197}, {132, 188, 177, 197}, {188, 244, 177, 197}, {244, 300, 177, 197}};
uint8_t* oppresources[OPPONENT_PORTRAITS];
uint8_t* opponent_menu_misc;

namespace {

constexpr int16_t OPPONENT_FILE_GROUP = 4;            // "opp1.*": the opponents' files are there
constexpr int16_t OPPONENT_MENU_BACKGROUND = 2;       // the menu's index among the menu backgrounds
constexpr uint8_t MENU_BUTTON_TEXT_COLOUR = 0;
constexpr int OPPONENT_TEXT_CHARS = 512;              // a description or a button label, copied out
constexpr int OPPONENT_NAME_CHARS = 8;                // "opp" + one digit
constexpr int REPLAY_NAME_CHARS = FILE_DIALOG_NAME_CHARS + 1;
constexpr uint8_t NOT_DRAWN = 0xFF;

const char* const button_text_ids[OPPONENT_MENU_BUTTONS] = {"bla", "bnx", "bcl", "bca", "bdo"};
// The button of the opponent's car reads this without an opponent, and the
// description reads the first text with a ghost chosen; the second is the
// message when the chosen replay cannot be the ghost.
constexpr const char* GHOST_BUTTON_TEXT = "Ghost";
constexpr const char* GHOST_DESCRIPTION_TEXT = "Race against a Ghost.]";
constexpr const char* GHOST_FAILED_TEXT = "Unable to load ghost replay.]";

struct opponent_menu_view {
    uint8_t* sdosel;
    const uint8_t* scrn;
    const uint8_t* clip;
    uint8_t* opponent_file; // the shown opponent's "opp" + N, or null
    sprite* window;
};
opponent_menu_view view;

// The portrait of an opponent number (a number that names no opponent shows
// the one of none).
const uint8_t* portrait_of(uint8_t opponent) { return oppresources[opponent <= OPPONENT_MENU_LAST ? opponent : 0]; }

void release_picture()
{
    if (view.window != nullptr) sprite_free_wnd(view.window);
    view.window = nullptr;
    if (view.opponent_file != nullptr) unload_resource(view.opponent_file);
    view.opponent_file = nullptr;
}

// The opponent's file loaded afresh and the picture drawn into a new window.
void build_picture()
{
    release_picture();
    ensure_file_exists(OPPONENT_FILE_GROUP);
    const uint8_t n = gameconfig.opponent_number;
    if (n >= 1 && n <= OPPONENT_MENU_LAST) {
        char name[OPPONENT_NAME_CHARS] = {'o', 'p', 'p', static_cast<char>('0' + n), '\0'};
        view.opponent_file = file_load_resfile(name);
    }
    view.window = sprite_make_wnd(SCREEN_WIDTH, SCREEN_HEIGHT);
    opponent_menu_draw_background();
    opponent_menu_draw_description(view.opponent_file);
}

// The window to the screen: the dissolve the first time, else at once.
void show_picture(int16_t* blit_mode)
{
    mouse_draw_opaque_check();
    sprite_blit_to_video(view.window, *blit_mode);
    mouse_draw_opaque_check();
    mouse_draw_transparent_check();
    *blit_mode = BLIT_TO_VIDEO_PLAIN;
    menu_reset_animation_timers();
}

void choose_ghost()
{
    check_input();
    char name[REPLAY_NAME_CHARS] = {};
    if (do_fileselect_dialog(replay_directory, name, sizeof name, ".rpl", dialog_text("rep")) == 0) return;
    if (ghost_select_replay(replay_directory, name) != 0)
        show_message(GHOST_FAILED_TEXT);
}

void choose_opponent_car()
{
    check_input();
    release_picture();
    show_waiting();
    run_car_menu(gameconfig.opponent_car_id, &gameconfig.opponent_car_colour, &gameconfig.opponent_transmission,
                 gameconfig.opponent_number);
}

// Leaving: an opponent whose car was never chosen gets the player's car in
// the other colour with the transmission byte 0; without an opponent its car
// is "not chosen" again.
void settle_opponent_car()
{
    if (gameconfig.opponent_number == 0) {
        gameconfig.opponent_car_id[0] = static_cast<char>(OPPONENT_CAR_NOT_CHOSEN);
        return;
    }
    if (static_cast<uint8_t>(gameconfig.opponent_car_id[0]) != OPPONENT_CAR_NOT_CHOSEN) return;
    std::memcpy(gameconfig.opponent_car_id, gameconfig.player_car_id, sizeof gameconfig.opponent_car_id);
    gameconfig.opponent_transmission = 0;
    gameconfig.opponent_car_colour = as_u8(~gameconfig.player_car_colour & 1);
}

void leave()
{
    settle_opponent_car();
    release_picture();
    opponent_portrait_unload();
    menu_background_unload();
    mmgr_free(view.sdosel);
    view = opponent_menu_view{};
    unload_resource(opponent_menu_misc);
    opponent_menu_misc = nullptr;
    for (uint8_t*& p : oppresources) p = nullptr;
    mouse_draw_opaque_check();
}

} // namespace

void run_opponent_menu()
{
    ensure_file_exists(OPPONENT_FILE_GROUP);
    opponent_menu_misc = file_load_resfile("misc");
    view.sdosel = file_load_shape2d_fatal("sdosel");
    view.scrn = locate_shape_fatal(view.sdosel, "scrn");
    view.clip = locate_shape_fatal(view.sdosel, "clip");
    for (int i = 0; i < OPPONENT_PORTRAITS; ++i) {
        const char id[5] = {'o', 'p', 'p', static_cast<char>('0' + i), '\0'};
        oppresources[i] = locate_shape_fatal(view.sdosel, id);
    }

    int16_t selection = OPPONENT_BUTTON_PREVIOUS;
    int16_t highlighted = selection;
    uint8_t drawn_opponent = NOT_DRAWN;
    int drawn_ghost = 0;
    bool rebuild = true;
    int16_t blit_mode = 0; // the dissolve the first time
    for (;;) {
        if (rebuild || gameconfig.opponent_number != drawn_opponent || ghost_is_selected() != drawn_ghost ||
            frame_status_expire_idle() != 0) {
            build_picture();
            show_picture(&blit_mode);
            drawn_opponent = gameconfig.opponent_number;
            drawn_ghost = ghost_is_selected();
            rebuild = false;
        }
        const uint16_t elapsed = menu_animate_button_highlight(selection, opponentmenu_buttons,
                                                               menu_highlight_second_color, menu_highlight_first_color);
        const uint16_t key = input_checking(elapsed);
        const int16_t hit = mouse_multi_hittest(OPPONENT_MENU_BUTTONS, opponentmenu_buttons);
        if (hit >= 0) selection = hit;
        if (key == KEY_LEFT) selection = selection == 0 ? as_i16(OPPONENT_MENU_BUTTONS - 1) : as_i16(selection - 1);
        if (key == KEY_RIGHT) selection = selection == OPPONENT_MENU_BUTTONS - 1 ? as_i16(0) : as_i16(selection + 1);
        if (key == KEY_F12 || key == KEY_SHIFT_F12) {
            handle_ingame_kb_shortcuts(key);
            rebuild = true;
        }
        if (selection != highlighted) {
            // The picture again, without the old button's outline.
            show_picture(&blit_mode);
            highlighted = selection;
        }
        // DOS quirk: Esc takes the selected button like Enter (on "done" it
        // leaves, on "next" it shows the next opponent). Kept on purpose: it is
        // how the menu was played.
        if (key != KEY_ENTER && key != KEY_SPACE && key != KEY_ESC) continue;
        uint8_t& n = gameconfig.opponent_number;
        switch (selection) {
        case OPPONENT_BUTTON_PREVIOUS:
            ghost_clear();
            n = n <= 1 || n > OPPONENT_MENU_LAST ? OPPONENT_MENU_LAST : as_u8(n - 1);
            break;
        case OPPONENT_BUTTON_NEXT:
            ghost_clear();
            n = n >= OPPONENT_MENU_LAST ? 1 : as_u8(n + 1);
            break;
        case OPPONENT_BUTTON_NONE:
            ghost_clear();
            n = 0;
            break;
        case OPPONENT_BUTTON_CAR:
            // Both ways begin with check_input, which holds the key off.
            if (n != 0) {
                choose_opponent_car();
                rebuild = true;
            } else {
                choose_ghost();
            }
            break;
        default:
            kb_consume_last_key();
            leave();
            return;
        }
    }
}

void opponent_menu_draw_background()
{
    // The menus never flip pages (video_uses_page_flipping stays 0): the
    // picture goes straight into the window, with no back buffer to copy.
    sprite_select_target(view.window);
    sprite_clear_target(0);
    sprite_draw_palette_mapped(view.scrn);
    menu_background_draw(view.window, view.scrn, OPPONENT_MENU_BACKGROUND);
    const uint8_t n = gameconfig.opponent_number;
    for (int i = 0; i < OPPONENT_MENU_BUTTONS; ++i) {
        char label[OPPONENT_TEXT_CHARS];
        if (i == OPPONENT_BUTTON_CAR && n == 0)
            std::strcpy(label, GHOST_BUTTON_TEXT);
        else
            resource_text_copy(opponent_menu_misc, button_text_ids[i], label, sizeof label);
        draw_button(label, as_i16(OPPONENT_BUTTON_X + OPPONENT_BUTTON_STEP * i), OPPONENT_BUTTON_Y, OPPONENT_BUTTON_WIDTH,
                    OPPONENT_BUTTON_HEIGHT, button_top_color, button_bottom_color, button_fill_color,
                    MENU_BUTTON_TEXT_COLOUR);
    }
    const uint8_t* portrait = portrait_of(n);
    sprite_draw_palette_mapped(portrait);
    opponent_portrait_draw(view.window, portrait, n);
    sprite_draw_palette_mapped(view.clip);
    menu_background_draw_overlay(view.window, view.clip, OPPONENT_MENU_BACKGROUND);
    if (frame_status_overlay_active() != 0) frame_status_draw_text();
}

void opponent_menu_draw_description(uint8_t* opponent_resources)
{
    char text[OPPONENT_TEXT_CHARS];
    if (opponent_resources != nullptr)
        resource_text_copy(opponent_resources, "des", text, sizeof text);
    else if (ghost_is_selected() != 0)
        std::strcpy(text, GHOST_DESCRIPTION_TEXT);
    else
        resource_text_copy(opponent_menu_misc, "rac", text, sizeof text);
    font_set_fontdef2(fontnptr);
    font_set_colors(0, as_u8(dialog_fnt_colour));
    draw_text_lines(text, OPPONENT_DESCRIPTION_X, OPPONENT_DESCRIPTION_Y);
    font_set_fontdef();
}

void opponent_menu_reset()
{
    for (uint8_t*& p : oppresources) p = nullptr;
    opponent_menu_misc = nullptr;
    view = opponent_menu_view{};
}
