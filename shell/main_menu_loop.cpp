// SPDX-License-Identifier: GPL-2.0-or-later
// The main menu loop (see the header).
#include "shell/main_menu_loop.h"

#include <cstring>

#include "audio/audio_output.h"
#include "audio/sound_driver.h"
#include "platform/dos_file.h"
#include "platform/dos_runtime.h"
#include "platform/input.h"
#include "platform/timer_interrupt.h"
#include "platform/video.h"
#include "render/bitmap_font.h"
#include "render/frame_scene.h"
#include "render/line_draw.h"
#include "render/race_assets.h"
#include "render/race_frame_draw.h"
#include "render/shape3d_camera.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/random.h"
#include "runtime/resource_file.h"
#include "shell/car_menu.h"
#include "shell/dialog.h"
#include "shell/ghost.h"
#include "shell/main_menu.h"
#include "shell/menu_input.h"
#include "shell/opponent_menu.h"
#include "shell/option_menu.h"
#include "shell/race_loop.h"
#include "shell/race_state.h"
#include "shell/results_screen.h"
#include "shell/startup.h"
#include "shell/title_sequence.h"
#include "shell/track_menu.h"
#include "simulation/game_state.h"
#include "simulation/track_setup.h"

namespace {

constexpr int16_t FILE_GROUP_TITLE = 2;

// Copies the track map, then the track directory, then the replay directory into one backup
// buffer, at offsets 0, TRACK_MAP_SIZE and TRACK_MAP_SIZE + DIRECTORY_BYTES.
// restore_track_and_directories reads the same layout, so the two must change together. race_run
// saves before a race and restores after it, so whatever the race or replay loads into these three
// is undone.
void save_track_and_directories()
{
    std::memcpy(track_and_directory_backup, track_element_map, TRACK_MAP_SIZE);
    std::memcpy(track_and_directory_backup + TRACK_MAP_SIZE, track_directory, DIRECTORY_BYTES);
    std::memcpy(track_and_directory_backup + TRACK_MAP_SIZE + DIRECTORY_BYTES, replay_directory, DIRECTORY_BYTES);
}

// The same three offsets as the save. Each directory's last byte is then forced to zero, so a
// string read of a directory always stops inside its buffer.
void restore_track_and_directories()
{
    std::memcpy(track_element_map, track_and_directory_backup, TRACK_MAP_SIZE);
    std::memcpy(track_directory, track_and_directory_backup + TRACK_MAP_SIZE, DIRECTORY_BYTES);
    std::memcpy(replay_directory, track_and_directory_backup + TRACK_MAP_SIZE + DIRECTORY_BYTES, DIRECTORY_BYTES);
    track_directory[DIRECTORY_BYTES - 1] = '\0';
    replay_directory[DIRECTORY_BYTES - 1] = '\0';
}

} // namespace

// The order matters: init_main takes the command line first, and fontdef is loaded before
// font_set_fontdef makes it the active font.
void shell_common_start(int argc, char** argv)
{
    init_main(argc, argv);
    dos_install_divide_error_handler();
    init_row_tables();
    mainresptr = file_load_resfile("main");
    // A font that cannot be drawn from ends with the file error.
    fontdefptr = font_load_resource("fontdef.fnt");
    fontnptr = font_load_resource("fontn.fnt");
    font_set_fontdef();
    init_polyinfo();
    // The race frame's object rows point at their slots of the shape table
    // (filled when a race loads its shapes); once per program.
    frame_bind_object_shapes();
    init_trackdata();
    reset_race_loop_state();
    // The seed is passed as bytes with their terminating zero.
    static const uint8_t tobal_seed[6] = {'t', 'o', 'b', 'a', 'l', '\0'};
    init_tobalrandom(tobal_seed);
}

// The track name is copied with its terminator: seven letters and the zero make eight bytes.
void main_menu_loop_start(int argc, char** argv)
{
    shell_common_start(argc, argv);
    std::memcpy(gameconfig.track_name, "DEFAULT", 8);
    // Each poll stores the current joystick flags and mouse position as the previous ones, so the
    // menu's first poll reports only changes made after start; kbormouse is then put back to
    // keyboard mode, whatever the mouse polls set.
    input_do_checking(1);
    input_do_checking(1);
    mouse_draw_opaque_check();
    kbormouse = 0;
    set_default_car();
    ensure_file_exists(FILE_GROUP_TITLE);
    char path[FILE_PATH_BUF_CHARS];
    // A path that cannot be built, or a default track that track_file_read refuses, ends the
    // program through file_fatal_read.
    if (file_build_path(track_directory, "DEFAULT", ".trk", path, FILE_PATH_BUF_CHARS) == 0 ||
        track_file_read(path, track_element_map) != 0)
        file_fatal_read(path);
}

// The cursor is restored before the timer, audio and keyboard handler are shut down, and the text
// mode is set last; choice is passed through as the exit status.
int16_t main_menu_loop_shut_down(int16_t choice)
{
    ghost_clear();
    mouse_draw_opaque_check();
    dos_timer_shutdown();
    dos_audio_shutdown();
    kb_exit_handler();
    dos_kb_set_numlock();
    dos_video_set_mode7();
    return choice;
}

namespace {

// One race run; returns true when the title comes next.
bool race_run(bool from_replay)
{
    // The configuration copy is taken both before and after the race, so it always holds the
    // configuration the last race ran with.
    gameconfigcopy = gameconfig;
    save_track_and_directories();
    // In the attract demo, track_setup and random_wait are skipped, and the race only runs when a
    // "tedit.*" file is found; otherwise audio is unloaded and the title comes next.
    if (idle_expired != 0) {
        if (file_find("tedit.*") == nullptr) {
            audio_unload();
            ensure_file_exists(FILE_GROUP_TITLE);
            return true;
        }
    } else {
        // A failing track_setup opens the tracks menu with argument 1 and returns to the main menu
        // without racing.
        if (track_setup() != 0) {
            run_tracks_menu(1);
            return false;
        }
        random_wait();
    }
    audio_unload();
    cvxptr = mmgr_alloc_resbytes("cvx", CVX_BYTES);
    init_game_state(-1);
    // For a replay, the recording flags are cleared so the recorded race is played back; for a new
    // race, the replay length is cleared so recording starts empty.
    if (from_replay) replay_recording_flags = 0;
    else gameconfig.replay_length = 0;
    for (;;) {
        show_waiting();
        run_game();
        if (idle_expired != 0 || replay_recording_flags == 0) break;
        // end_hiscore decides what follows: 0 sets the recording flags to 4 and goes round again,
        // 1 clears the replay length and races again, and any other value leaves the loop.
        const int16_t next = end_hiscore();
        if (next == 0) replay_recording_flags = 4;
        else if (next == 1) gameconfig.replay_length = 0;
        else break;
    }
    gameconfigcopy = gameconfig;
    restore_track_and_directories();
    // The 22400-byte cvx block lives only for this race run; it is released after the track and
    // directories are restored.
    mmgr_release(cvxptr);
    cvxptr = nullptr;
    if (idle_expired != 0) {
        ensure_file_exists(FILE_GROUP_TITLE);
        return true;
    }
    return false;
}

// A track file as read, checked before it is taken.
uint8_t track_file_scratch[TRACK_MAP_SIZE + 1];

} // namespace

int16_t track_file_read(const char* path, uint8_t* map)
{
    // Mend: the DOS program read the whole file into the 1802-byte map
    // whatever its size, so a longer file overran the race data after it;
    // only a file of exactly 1802 bytes that is a track is taken.
    uint8_t (&scratch)[TRACK_MAP_SIZE + 1] = track_file_scratch;
    // The scratch buffer is one byte longer than a map, so a longer file reads TRACK_MAP_SIZE + 1
    // bytes and fails the test just as a shorter one does. For example, an 1803-byte file fills
    // all 1803 bytes and returns 1.
    if (file_read_into(path, scratch, sizeof scratch) != TRACK_MAP_SIZE) return 1;
    // track_map_check returns null for a valid map; any other result refuses the file.
    if (track_map_check(scratch) != nullptr) return 1;
    // Mend: a scenery without a sky ended the game when the track was shown
    // or raced; such a file is no track either.
    if (scratch[TRACK_SCENERY_BYTE] >= TRACK_SCENERIES) return 1;
    // The caller's map is written only after every check has passed, so a refused file leaves it
    // unchanged.
    std::memcpy(map, scratch, TRACK_MAP_SIZE);
    return 0;
}

// The loop only ends through main_menu_loop_shut_down. The title flag chooses whether the intro
// plays before the next menu.
int16_t run_main_menu_loop(int argc, char** argv)
{
    main_menu_loop_start(argc, argv);
    bool title = true;
    for (;;) {
        if (title) {
            idle_expired = 0;
            // skip_intro is used once: it is cleared here, so a later return to the title plays
            // the intro.
            if (startup_options.skip_intro != 0) {
                startup_options.skip_intro = 0;
            } else if (run_intro_looped() == KEY_ESC) {
                const int16_t choice = show_dialog(DIALOG_MENU, 1, dialog_text("dos"), DIALOG_CENTRED, DIALOG_CENTRED,
                                                   dialog_border_color, nullptr, 0, 0);
                // A choice of 0 or less keeps the title flag set, so the intro plays again.
                if (choice >= 1) return main_menu_loop_shut_down(choice);
                ensure_file_exists(FILE_GROUP_TITLE);
                continue;
            }
            title = false;
        }
        ensure_file_exists(FILE_GROUP_TITLE);
        const int16_t c = run_menu();
        switch (c) {
        case -1:
            audio_unload();
            ensure_file_exists(FILE_GROUP_TITLE);
            title = true;
            break;
        case 0:
            title = race_run(false);
            break;
        case 1:
            // check_input waits until the key or button that chose the entry is released, so it
            // does not act on the next screen.
            check_input();
            show_waiting();
            run_car_menu(gameconfig.player_car_id, &gameconfig.player_car_colour, &gameconfig.player_transmission, 0);
            break;
        case 2:
            check_input();
            show_waiting();
            run_opponent_menu();
            break;
        case 3:
            run_tracks_menu(0);
            break;
        case 4:
            check_input();
            show_waiting();
            // Only a nonzero result from the option menu starts a race, and that race is a replay.
            if (run_option_menu() != 0) title = race_run(true);
            break;
        default:
            break;
        }
    }
}

// Clears the scratch buffer of track_file_read.
void main_menu_loop_reset() { std::memset(track_file_scratch, 0, sizeof track_file_scratch); }
