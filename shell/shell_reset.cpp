// SPDX-License-Identifier: GPL-2.0-or-later
// Program-start values of every shell global. A global added to a shell
// module gets its line here (or in its module's reset, called from here).
#include "shell/shell_reset.h"

#include "shell/best_times.h"
#include "shell/build_version.h"
#include "shell/car_menu.h"
#include "shell/dashboard.h"
#include "shell/dialog.h"
#include "shell/file_dialog.h"
#include "shell/ghost.h"
#include "shell/ingame_keys.h"
#include "shell/main_menu.h"
#include "shell/main_menu_loop.h"
#include "shell/menu_art.h"
#include "shell/menu_input.h"
#include "shell/opponent_animation.h"
#include "shell/opponent_menu.h"
#include "shell/option_menu.h"
#include "shell/race_loop.h"
#include "shell/race_resources.h"
#include "shell/race_state.h"
#include "shell/replay_recording.h"
#include "shell/replay_viewer.h"
#include "shell/results_screen.h"
#include "shell/startup.h"
#include "shell/text_entry.h"
#include "shell/title_sequence.h"
#include "shell/track_editor.h"
#include "shell/track_menu.h"

// Calls each shell module's reset once, in a fixed order, putting every shell global back to its
// program-start value; a global added to a shell module needs its line here or in its module's
// reset so that the tests' fresh program starts where a real start does.
void shell_reset()
{
    // Restores the start-up options, the "ad15" driver string and the platform's video-status
    // poll, so a test that swapped startup_video_status gets the real poll back.
    startup_reset();
    race_resources_reset();
    menu_input_reset();
    text_entry_reset();
    dialog_reset();
    file_dialog_reset();
    race_state_reset();
    dashboard_reset();
    replay_viewer_reset();
    ingame_keys_reset();
    replay_recording_reset();
    main_menu_reset();
    build_version_reset();
    race_loop_reset();
    // The track editor's state is reset in three calls: its tables, its model, then the editor
    // itself.
    track_editor_tables_reset();
    track_editor_model_reset();
    track_editor_reset();
    track_menu_reset();
    best_times_reset();
    results_screen_reset();
    option_menu_reset();
    opponent_menu_reset();
    car_menu_reset();
    menu_art_reset();
    opponent_animation_reset();
    title_sequence_reset();
    ghost_reset();
}
