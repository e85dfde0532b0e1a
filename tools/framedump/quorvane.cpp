// SPDX-License-Identifier: GPL-2.0-or-later
// quorvane: the frame-dump tool. Replays a race with a chosen camera and
// target, drawing every tick as the game draws it, and writes the hash of each
// picture or the bitmap of one.
#include "tools/framedump/quorvane.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos_file.h"
#include "platform/dos_memory.h"
#include "platform/dos_runtime.h"
#include "platform/input.h"
#include "render/bitmap_font.h"
#include "render/drawing_target.h"
#include "render/frame_camera.h"
#include "render/race_frame.h"
#include "render/frame_present.h"
#include "render/frame_scene.h"
#include "render/legacy_render_stack.h"
#include "render/line_draw.h"
#include "render/projection.h"
#include "render/race_assets.h"
#include "render/race_frame_draw.h"
#include "render/render_hooks.h"
#include "render/shape2d_bank.h"
#include "render/shape3d_camera.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/random.h"
#include "runtime/resource_file.h"
#include "shell/legacy_dos_context.h"
#include "shell/game_entry.h"
#include "shell/main_menu_loop.h"
#include "shell/race_resources.h"
#include "shell/startup.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/player_tick.h"
#include "simulation/replay_file.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"
#include "tools/framedump/qvd_output.h"

// Set from quorvane_legacy_argv_si in vrombomain and later used to build the legacy render stack.
int16_t quorvane_argv_si;
// Passed to every simulated tick. It is argv_si in picture mode and 0 otherwise, and the hash
// writer replaces it with its file handle.
int16_t quorvane_caller_si;
// Set in quorvane_start_up and read by arm_legacy_capture.
uint16_t quorvane_polyinfo_segment;

namespace {

void say(const char* text) { dos_write_stdout(text, static_cast<uint16_t>(std::strlen(text))); }

// A DOS segment times 16 gives its linear offset into the emulated memory.
const uint8_t* video_memory() { return memory + static_cast<uint32_t>(DOS_VIDEO_SEGMENT) * 16u; }

bool is_one_of(const char* text, char low, char high)
{
    // A single character within [low, high].
    return text[0] >= low && text[0] <= high && text[1] == '\0';
}

// One or more decimal digits with a value of at most 65535.
bool parse_frame(const char* text, uint16_t* out)
{
    if (text[0] == '\0') return false;
    uint32_t value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        // The bound is checked after every digit, so "65536" or a long run of digits fails before
        // overflow. "123" runs 1, 12, 123.
        value = value * 10 + static_cast<uint32_t>(*p - '0');
        if (value > 65535) return false;
    }
    *out = static_cast<uint16_t>(value);
    return true;
}

int16_t ticks_done() { return static_cast<int16_t>(state.frame); }

} // namespace

// Each picture is drawn, presented and mouse-checked. The full-redraw count then drops, so the 1
// set at race setup forces only the first picture to redraw fully.
void quorvane_render_picture()
{
    sprite_select_render_window();
    update_frame(0, &rect_windshield);
    frame_present(&rect_windshield);
    render_hooks.mouse_draw_opaque_check();
    if (full_redraw_frames_remaining > 0) --full_redraw_frames_remaining;
}

void quorvane_simulate_tick() { update_gamestate_with_legacy_si(quorvane_caller_si); }

namespace {

void arm_legacy_capture(int picture_mode)
{
    // Static, because its address stays installed in the render stack until disarm_legacy_capture.
    static legacy_render_context context;
    context.words = legacy_execution_residue + 4;
    context.primitive_buffer_offset = 0;
    context.primitive_buffer_segment = quorvane_polyinfo_segment;
    context.wheel_colour_base = 20628;
    context.reserved = 0;
    shape3d_set_legacy_render_stack(legacy_execution_residue,
                                    quorvane_legacy_polygon_frame_pointer(quorvane_argv_si, picture_mode),
                                    quorvane_legacy_polygon_code_segment(), &context);
}

// Null and zero arguments remove the capture. Both writers call it after their last picture.
void disarm_legacy_capture() { shape3d_set_legacy_render_stack(nullptr, 0, 0, nullptr); }

} // namespace

int16_t quorvane_set_up_race(const quorvane_arguments& args)
{
    gameconfigcopy = gameconfig;
    // The track map, then the track and replay directories (both empty:
    // everything is read from the working directory).
    std::memcpy(track_and_directory_backup, track_element_map, TRACK_MAP_SIZE);
    // Zeroes the two 81-byte directory fields after the map.
    std::memset(track_and_directory_backup + TRACK_MAP_SIZE, 0, 2 * 81);
    // A failing track setup ends the run with 1 before any car is loaded.
    if (track_setup() != 0) return 1;
    cvxptr = mmgr_alloc_resbytes("cvx", SNAPSHOT_AREA_SIZE);
    init_game_state(-1);
    // The replay view's race-loop words (the viewport cache, the control bar,
    // input mode, playback speed, buffer indexes, the recording warning, the
    // dashboard) belong to the race loop, which this program does not run;
    // nothing it draws reads them.
    run_game_random = static_cast<uint16_t>(get_tobalrandom() * 8);
    is_in_replay = 1;
    idle_expired = 0;
    // Camera argument 1 to 4 becomes cameramode 0 to 3.
    cameramode = static_cast<uint8_t>(args.camera - 1);
    game_replay_mode = 2;
    detail_level = 0;
    slow_video_mgmt = 1;
    slow_video_mgmt_copy = 1;
    if (setup_player_cars_without_dashboard() != 0) return 1;
    race_exit_request = 1;
    // Target 0 follows the player and 1 the opponent.
    followOpponentFlag = static_cast<uint8_t>(args.target);
    framespersec = 20;
    start_flag_animation = 500;
    rect_windshield = {0, 320, 0, 200};
    // Projection over the full 320 x 200 windshield set just above.
    set_projection(35, 33, 320, 200);
    restore_gamestate(0);
    // Restores snapshot 0 first, then the one at the replay's length.
    restore_gamestate(gameconfig.replay_length);
    init_rect_arrays();
    full_redraw_frames_remaining = 1;
    return 0;
}

namespace {

int16_t write_hash_file(const char* path, uint16_t ticks)
{
    const dos_file_handle file = dos_file_open(path, 1);
    // Mode 1 opens for writing; handle 0 means the open failed.
    if (file == 0) return 1;
    // The open handle becomes the value passed to every tick.
    quorvane_caller_si = static_cast<int16_t>(file);
    arm_legacy_capture(0);
    quorvane_render_picture();
    bool written = dos_file_write(file, QUORVANE_HASH_HEADER, QUORVANE_HASH_HEADER_BYTES) == QUORVANE_HASH_HEADER_BYTES;
    // One sample for the starting picture, then one after each tick until the replay length is
    // reached.
    written = written && quorvane_write_sample(file, state.frame, video_memory()) == 1;
    // Stops at the first failed write, and capture is still disarmed and the file still closed.
    while (written && ticks_done() < static_cast<int32_t>(ticks)) {
        quorvane_simulate_tick();
        quorvane_render_picture();
        written = quorvane_write_sample(file, state.frame, video_memory()) == 1;
    }
    disarm_legacy_capture();
    // Mend: a failed close can lose the last lines; it counts as a failed write.
    const bool closed = dos_file_close(file) == 0;
    return written && closed ? 0 : 1;
}

// The 6-bit palette from the "!pal" entry of "sdmain"; false when it cannot be read.
bool load_palette(uint8_t* palette)
{
    // The bank is freed on every path once it has loaded.
    uint8_t* bank = file_load_shape2d_nofatal("sdmain");
    if (bank == nullptr) return false;
    uint8_t* entry = locate_shape_nofatal(bank, "!pal");
    // The entry must hold the shape header plus all palette bytes.
    const bool ok = entry != nullptr && resource_entry_length(bank, entry) >= SHAPE2D_HEADER_BYTES + QUORVANE_PALETTE_BYTES;
    if (ok) std::memcpy(palette, entry + SHAPE2D_HEADER_BYTES, QUORVANE_PALETTE_BYTES);
    mmgr_free(bank);
    return ok;
}

int16_t write_picture(const char* path, uint16_t frame)
{
    arm_legacy_capture(1);
    quorvane_render_picture();
    // Every tick is drawn, but only the screen left after reaching `frame` is written.
    while (ticks_done() < static_cast<int32_t>(frame)) {
        quorvane_simulate_tick();
        quorvane_render_picture();
    }
    disarm_legacy_capture();
    uint8_t palette[QUORVANE_PALETTE_BYTES];
    if (!load_palette(palette)) {
        say("Cannot read the palette (!pal of sdmain).\r\n");
        return 1;
    }
    // quorvane_write_bitmap reports success as 1.
    return quorvane_write_bitmap(path, video_memory(), palette) == 1 ? 0 : 1;
}

} // namespace

int16_t quorvane_load_replay(const quorvane_arguments& args)
{
    // Reads the replay from the working directory and then clears the stored replay name.
    file_load_replay("", args.name);
    replay_filename[0] = '\0';
    if (args.target == 1 && gameconfig.opponent_number == 0) {
        say("Replay does not contain an opponent.\r\n");
        return 1;
    }
    // A frame equal to the replay length is still allowed.
    if (args.picture_mode != 0 && args.frame > gameconfig.replay_length) {
        say("Requested frame is outside the replay.\r\n");
        return 1;
    }
    return 0;
}

void quorvane_start_up(int16_t argc, char** argv)
{
    shell_common_start(argc, argv);
    quorvane_polyinfo_segment = quorvane_legacy_polyinfo_segment();
}

// Returns 1 after printing usage or an error, and 0 once every field is set. In hash mode the
// frame stays 0.
int quorvane_parse_arguments(int16_t argc, char** argv, quorvane_arguments* out)
{
    if (argc != 4 && argc != 5) {
        say("Usage:\r\n");
        say("  QUORVANE REPLNAME CAMERA TARGET\r\n");
        say("  QUORVANE REPLNAME CAMERA TARGET FRAME\r\n");
        say("CAMERA: 1=F1, 2=F2, 3=F3, 4=F4\r\n");
        say("TARGET: 0=player, 1=opponent\r\n");
        return 1;
    }
    if (!is_one_of(argv[2], '1', '4')) {
        say("Camera must be 1 (F1), 2 (F2), 3 (F3), or 4 (F4).\r\n");
        return 1;
    }
    if (!is_one_of(argv[3], '0', '1')) {
        say("Target must be 0 (player) or 1 (opponent).\r\n");
        return 1;
    }
    out->name = argv[1];
    out->camera = argv[2][0] - '0';
    out->target = argv[3][0] - '0';
    out->picture_mode = argc == 5 ? 1 : 0;
    out->frame = 0;
    if (argc == 5 && !parse_frame(argv[4], &out->frame)) {
        say("Frame must be an integer from 0 to 65535.\r\n");
        return 1;
    }
    return 0;
}

int16_t vrombomain(int16_t argc, char** argv)
{
    quorvane_arguments args{};
    if (quorvane_parse_arguments(argc, argv, &args) != 0) return 1;
    quorvane_argv_si = quorvane_legacy_argv_si(argc, argv);
    // Only picture mode passes argv_si to the ticks. The hash writer later sets its own value.
    quorvane_caller_si = args.picture_mode != 0 ? quorvane_argv_si : 0;

    // Runs before the name check and path building, so both see its result.
    quorvane_strip_rpl(args.name);
    // Mend: the replay and the output are named after the argument, in the
    // working directory; a name that holds a directory part could read and
    // write anywhere, so it is refused before any file is touched ("--data-dir"
    // chooses the directory).
    if (std::strpbrk(args.name, "/\\:") != nullptr || args.name[0] == '\0') {
        say("The replay name must be a plain file name (use --data-dir).\r\n");
        return 1;
    }
    char output[QUORVANE_OUTPUT_PATH_MAX + 1];
    const int named = args.picture_mode != 0
                          ? quorvane_bitmap_path(output, args.name, args.camera, args.target, args.frame)
                          : quorvane_hash_path(output, args.name);
    // A zero result means the path would not fit in QUORVANE_OUTPUT_PATH_MAX bytes.
    if (named == 0) {
        say("Output path is too long.\r\n");
        return 1;
    }

    // Start-up comes only after every argument check, so early refusals touch no file and skip
    // call_exitlist.
    quorvane_start_up(argc, argv);
    int16_t result = quorvane_load_replay(args);
    if (result == 0) result = quorvane_set_up_race(args);
    if (result == 0)
        result = args.picture_mode != 0 ? write_picture(output, args.frame)
                                        : write_hash_file(output, gameconfig.replay_length);
    // Runs whatever the result, once start-up has happened.
    call_exitlist();
    return result;
}

int quorvane_sdl_main(int argc, char** argv)
{
    // Batch mode is set before the front end starts.
    sdl3_batch_mode = 1;
    const int start = shell_front_end_start(&argc, argv);
    // -1 means carry on; any other value is returned as the exit code.
    if (start != -1) return start;
    return vrombomain(static_cast<int16_t>(argc), argv);
}
