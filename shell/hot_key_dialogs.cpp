// The hot keys' dialogs (see the header).
#include "shell/hot_key_dialogs.h"

#include "audio/sound_driver.h"
#include "platform/dos_runtime.h"
#include "platform/input.h"
#include "shell/dialog.h"
#include "shell/race_state.h"

namespace {

void flash(const char* id)
{
    show_dialog(DIALOG_PAUSE, 1, dialog_text(id), DIALOG_CENTRED, DIALOG_CENTRED, dialog_border_color, nullptr, 0, 0);
}

} // namespace

void select_keyboard_driving()
{
    audio_suspend();
    flash("key");
    dos_joystick_set_enabled(0);
    mouse_driving_enabled = 0;
    audio_resume();
}

void select_mouse_driving()
{
    audio_suspend();
    mouse_driving_enabled = 1;
    flash("mou");
    audio_resume();
}

void toggle_music_with_dialog()
{
    audio_toggle_music();
    flash(audio_music_enabled != 0 ? "mon" : "mof");
}

void toggle_effects_with_dialog()
{
    audio_toggle_effects();
    flash(audio_effects_enabled != 0 ? "son" : "sof");
}

void show_pause_dialog()
{
    audio_suspend();
    show_dialog(DIALOG_MESSAGE, 1, dialog_text("pau"), DIALOG_CENTRED, DIALOG_CENTRED, dialog_border_color, nullptr, 0,
                0);
    audio_resume();
}

void show_exit_to_dos_dialog()
{
    audio_suspend();
    const int16_t choice = show_dialog(DIALOG_MENU, 1, dialog_text("dos"), DIALOG_CENTRED, DIALOG_CENTRED,
                                       dialog_border_color, nullptr, 0, 0);
    if (choice == 1) call_exitlist2();
    audio_resume();
}

int16_t show_insufficient_memory_dialog()
{
    return show_dialog(DIALOG_MESSAGE, 1, dialog_text("mer"), DIALOG_CENTRED, DIALOG_CENTRED, dialog_border_color,
                       nullptr, 0, 0);
}
