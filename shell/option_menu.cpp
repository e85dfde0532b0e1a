// SPDX-License-Identifier: GPL-2.0-or-later
// The options menu (see the header).
#include "shell/option_menu.h"

#include "platform/input.h"
#include "render/drawing_target.h"
#include "render/race_assets.h"
#include "render/text_format.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "shell/dialog.h"
#include "shell/file_dialog.h"
#include "shell/build_version.h"
#include "shell/hot_key_dialogs.h"
#include "shell/race_state.h"
#include "simulation/replay_file.h"

// The menus that menu_of_misc shows are looked up in this file, so it has to be loaded before any
// of them opens; run_option_menu loads it on entry and releases it and sets it back to null on its
// single return path.
uint8_t* miscptr;

namespace {

// The x comes from font_centered_text_x, so only the row is chosen by the caller; the text is
// drawn in the dialog font colour.
void draw_centred(const char* text, int16_t y)
{
    intro_draw_text(text, font_centered_text_x(text), y, static_cast<uint8_t>(dialog_fnt_colour), 0);
}

// The screen is cleared to the background colour before the title and the version line are drawn.
// This runs when the menu opens and again after a refused replay.
void draw_options_screen()
{
    mouse_draw_opaque_check();
    sprite_select_screen();
    sprite_clear_target(graphics_menu_background_color);
    draw_centred(OPTIONS_TITLE_TEXT, OPTIONS_TITLE_Y);
    draw_centred(build_version_text(), OPTIONS_VERSION_Y);
    mouse_draw_transparent_check();
}

// Shows the menu whose text has the id `id` in miscptr, centred on the screen, with entry
// `initial` marked first, and returns the chosen entry; run_option_menu treats -1 like Back.
int16_t menu_of_misc(const char* id, uint16_t frame_colour, int16_t initial)
{
    return show_dialog(DIALOG_MENU, 1, locate_text_res(miscptr, id), DIALOG_CENTRED, DIALOG_CENTRED, frame_colour,
                       nullptr, 0, initial);
}

void choose_device()
{
    // The marked entry shows the device in use; the mouse is tested first, so with both mouse and
    // joystick enabled the mouse entry is marked.
    int16_t current = DEVICE_KEYBOARD;
    if (mouse_driving_enabled != 0) current = DEVICE_MOUSE;
    else if (dos_joystick_is_enabled() != 0) current = DEVICE_JOYSTICK;
    switch (menu_of_misc("mid", performGraphColor, current)) {
    case DEVICE_KEYBOARD: select_keyboard_driving(); break;
    case DEVICE_JOYSTICK: calibrate_joystick_driving(); break;
    case DEVICE_MOUSE: select_mouse_driving(); break;
    // Any other answer, -1 included, leaves the driving device as it was.
    default: break;
    }
}

// true when the chosen replay was loaded.
bool load_replay()
{
    // A cancelled file dialog returns 0, which loads nothing and keeps the menu open.
    if (do_fileselect_dialog(replay_directory, replay_filename_input, sizeof replay_filename_input, ".rpl",
                             dialog_text("rep")) == 0)
        return false;
    // The waiting box is placed at this row while the replay loads.
    waitflag = OPTIONS_LOAD_WAIT_ROW;
    show_waiting();
    // Mend: the DOS program loaded with the fatal reader, so a damaged replay
    // ended the game; a replay that cannot be read or fails the replay checks
    // changes nothing, is refused with a message, and the menu goes on.
    if (file_load_replay_checked(replay_directory, replay_filename_input) == 0) return true;
    // After the message the options screen is drawn again, and the caller shows its menu once
    // more.
    show_message(DIALOG_REPLAY_REFUSED_TEXT);
    draw_options_screen();
    return false;
}

} // namespace

// Runs the menu repeatedly until Back, -1 or a successful replay load. Each other choice runs its
// dialog and returns to the menu.
int16_t run_option_menu()
{
    miscptr = file_load_resfile("misc");
    draw_options_screen();
    int16_t result = 0;
    for (bool open = true; open;) {
        switch (menu_of_misc("mop", dialog_border_color, 0)) {
        case OPTION_DEVICE: choose_device(); break;
        case OPTION_MUSIC: toggle_music_with_dialog(); break;
        case OPTION_EFFECTS: toggle_effects_with_dialog(); break;
        case OPTION_LOAD_REPLAY:
            // Only a replay that loads ends the menu with 1; a cancelled or refused load leaves
            // result at 0 and the menu open.
            if (load_replay()) {
                result = 1;
                open = false;
            }
            break;
        case OPTION_GRAPHICS: show_graphic_levels_menu(); break;
        case OPTION_EXIT: show_exit_to_dos_dialog(); break;
        case OPTION_BACK:
        case -1: open = false; break;
        default: break;
        }
    }
    mmgr_release(miscptr);
    miscptr = nullptr;
    return result;
}

// Only clears the pointer and does not release anything.
void option_menu_reset() { miscptr = nullptr; }
