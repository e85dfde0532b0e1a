// SPDX-License-Identifier: GPL-2.0-or-later
// The whole game racing a ghost made from a saved replay, from start to exit
// status 0: the ghost's pose at every tick is the state the replay-dump tool
// writes for that replay, the ghost car is drawn as a grille in the
// presented picture, and its temporary file is there during the race and gone
// after the exit. A ghost whose race cannot be prepared is a message the
// player sees at every "Drive", and the main menu again.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include "kit/build_info.h"
#include "kit/dialog_screen.h"
#include "kit/game_session.h"
#include "kit/game_session_checks.h"
#include "kit/sample_data_copy.h"
#include "kit/state_image_fields.h"
#include "kit/tool_run.h"
#include "platform/video.h"
#include "render/frame_camera.h"
#include "shell/ghost.h"
#include "shell/main_menu.h"
#include "shell/race_loop.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/replay_header.h"

namespace {

namespace fs = std::filesystem;
using game_session::steps;
using game_session::tap;
using game_session::in_a_menu;

constexpr uint16_t GRILLE = 0xCC33;

[[noreturn]] void ghost_check_failed(const char* what)
{
    std::fprintf(stderr, "check failed: %s (tick %u, ghost tick %u)\n", what, state.frame, ghost_pose_frame);
    std::_Exit(5);
}

// The ghost's pose bytes at each ghost tick it showed in the race.
std::map<uint16_t, std::vector<uint8_t>> poses_shown;
bool temp_file_seen = false;

void record_ghost()
{
    if (fs::exists("GH000000.TMP")) temp_file_seen = true;
    const car_state* car = ghost_car_state();
    const ghost_camera_record* camera = ghost_camera_state();
    if (car == nullptr || camera == nullptr) return;
    const ghost_pose_record pose{*car, *camera};
    std::vector<uint8_t> bytes(GHOST_POSE_SIZE);
    ghost_pose_encode(bytes.data(), &pose);
    poses_shown[ghost_pose_frame] = bytes;
}

void write_shown(const char* path)
{
    std::ofstream out(path, std::ios::binary);
    for (const auto& [tick, bytes] : poses_shown) {
        out.put(static_cast<char>(tick & 0xFF));
        out.put(static_cast<char>(tick >> 8));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

// The picture last presented in the window.
std::vector<uint32_t> presented_argb()
{
    const presentation_page& page = sdl3_video.presentation_pages[sdl3_video.front_page];
    if (page.pixels == nullptr || page.width != VGA_WIDTH || page.height != VGA_HEIGHT) return {};
    return std::vector<uint32_t>(page.pixels, page.pixels + VGA_PIXELS);
}

// The picture last presented, where the race frame put the ghost car (its
// layer's rectangle): the car must be there as the black grille, colour 0
// where the pattern has its bit (high byte on even rows, low byte on odd)
// and the picture behind it where the bit is clear.
void look_at_the_ghost_car()
{
    const std::vector<uint32_t> picture = presented_argb();
    if (picture.empty()) ghost_check_failed("a picture was presented");
    const rect r = frame_layer_rects[FRAME_LAYER_OTHER_CAR];
    if (std::getenv("GHOST_SESSION_PPM") != nullptr) {
        std::FILE* f = std::fopen(std::getenv("GHOST_SESSION_PPM"), "wb");
        std::fprintf(f, "P6 320 200 255\n");
        for (uint32_t p : picture) {
            const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                          static_cast<unsigned char>(p)};
            std::fwrite(rgb, 1, 3, f);
        }
        std::fclose(f);
    }
    int on_grille = 0, off_grille = 0;
    const uint32_t black = sdl3_video.palette_pixels[0];
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, VGA_HEIGHT); ++y)
        for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, VGA_WIDTH); ++x) {
            if (picture[y * VGA_WIDTH + x] != black) continue;
            const uint8_t pattern = static_cast<uint8_t>((y & 1) == 0 ? GRILLE >> 8 : GRILLE & 0xFF);
            ((pattern >> (7 - (x & 7)) & 1) != 0 ? on_grille : off_grille) += 1;
        }
    std::fprintf(stderr, "the ghost car at %d..%d x %d..%d: %d black pixels on the grille, %d off it\n", r.left,
                 r.right, r.top, r.bottom, on_grille, off_grille);
    if (r.right <= r.left || r.bottom <= r.top) ghost_check_failed("the ghost car is in the picture");
    if (on_grille < 10) ghost_check_failed("the ghost car is drawn");
    if (off_grille * 4 > on_grille) ghost_check_failed("the ghost car is a grille");
}

// Main menu: lap20.rpl becomes the ghost (as the opponent menu's "Ghost"
// button selects it), Enter drives; the start sequence is skipped; Down held
// starts the race clock with the player's car standing, so the ghost drives
// away ahead of it; after three seconds the picture is looked at, after ten
// Ctrl+Q and "Yes" leave the game from the race.
void race_a_ghost_then_quit()
{
    game_session::on_pump() = record_ghost;
    steps() = {
        {"menu: the ghost, drive", [] { return in_a_menu(); },
         [](uint64_t t) {
             if (ghost_select_replay("", "lap20") != 0) ghost_check_failed("lap20 is taken as the ghost");
             tap(t + 50, SDL_SCANCODE_RETURN);
         }},
        {"start sequence: skip", [] { return game_replay_mode == 1 && state.frame >= 3; },
         [](uint64_t t) {
             if (ghost_is_active() == 0) ghost_check_failed("the ghost races");
             tap(t, SDL_SCANCODE_SPACE);
         }},
        {"race: stand on the brake", [] { return game_replay_mode == 0 && race_start_sequence_state == 0; },
         [](uint64_t t) {
             scripted_key(t + 100, SDL_SCANCODE_DOWN, SDL_KMOD_NONE, true);
         }},
        {"three seconds: the ghost car ahead", [] { return game_replay_mode == 0 && state.frame >= 60; },
         [](uint64_t t) {
             // The pose is taken for each picture, before the pass steps the race.
             if (state.frame > ghost_pose_frame + 1) ghost_check_failed("a ghost at 20 ticks per second keeps the race's tick");
             look_at_the_ghost_car();
             tap(t, SDL_SCANCODE_F12, SDL_KMOD_LCTRL); // the game's screenshot, for a person to look at
         }},
        {"ten seconds: quit", [] { return game_replay_mode == 0 && state.frame >= 200; },
         [](uint64_t t) {
             write_shown("ghost-poses.bin");
             if (!temp_file_seen) ghost_check_failed("the temporary file is there during the race");
             tap(t, SDL_SCANCODE_Q, SDL_KMOD_LCTRL);
             tap(t + 300, SDL_SCANCODE_Y);
         }},
    };
    game_session::run_game({"--nointro"});
    std::_Exit(3);
}

// The picture last presented while a menu ran.
std::vector<uint8_t> menu_picture;
void keep_the_menu_picture()
{
    if (in_a_menu()) menu_picture.assign(sdl3_video.previous_pixels, sdl3_video.previous_pixels + VGA_PIXELS);
}

// Beside the message in the presented picture, the waiting box's area shows
// the menu as it was before that box.
void no_waiting_box_beside_the_message()
{
    const dialog_box_area waiting = dialog_box_area_of(dialog_text("wai"), MAIN_MENU_WAIT_Y);
    const dialog_box_area message = dialog_box_area_of(RACE_GHOST_FAILED_TEXT, DIALOG_CENTRED);
    if (menu_picture.size() != VGA_PIXELS) ghost_check_failed("the menu was presented");
    const int left = dialog_area_changes(sdl3_video.previous_pixels, menu_picture.data(), waiting, message);
    std::fprintf(stderr, "beside the message: %d pixels of the waiting box\n", left);
    if (left != 0) ghost_check_failed("the waiting box is gone from beside the message");
}

// Main menu: lap20.rpl becomes the ghost, then no file may grow much longer
// (the ghost's poses cannot be written, so its race cannot be prepared); Enter
// drives: the message is in the presented picture, with no part of the
// waiting box beside it, and waits for a key, the main menu comes; a second
// "Drive" says it again; Ctrl+Q and "Yes" leave.
void drive_with_a_broken_ghost_then_quit()
{
    const auto message_shown = [] {
        return dialog_text_presented(RACE_GHOST_FAILED_TEXT, DIALOG_CENTRED, dialog_border_color);
    };
    game_session::on_pump() = keep_the_menu_picture;
    steps() = {
        {"menu: a broken ghost, drive", [] { return in_a_menu(); },
         [](uint64_t t) {
             if (ghost_select_replay("", "lap20") != 0) ghost_check_failed("lap20 is taken as the ghost");
             // No file of this process may grow much longer: the ghost's
             // poses cannot be written after its replay.
             std::signal(SIGXFSZ, SIG_IGN);
             const rlim_t most = static_cast<rlim_t>(fs::file_size("GH000000.TMP")) + 1000;
             const rlimit limit{most, most};
             if (setrlimit(RLIMIT_FSIZE, &limit) != 0) ghost_check_failed("the file size limit is set");
             tap(t + 50, SDL_SCANCODE_RETURN);
         }},
        {"the message", message_shown,
         [](uint64_t t) {
             no_waiting_box_beside_the_message();
             tap(t + 500, SDL_SCANCODE_SPACE);
         }},
        {"the main menu: drive again", [message_shown] { return in_a_menu() && !message_shown(); },
         [](uint64_t t) { tap(t + 300, SDL_SCANCODE_RETURN); }},
        {"the message again", message_shown,
         [](uint64_t t) {
             no_waiting_box_beside_the_message();
             tap(t + 500, SDL_SCANCODE_SPACE);
         }},
        {"the main menu: quit", [message_shown] { return in_a_menu() && !message_shown(); },
         [](uint64_t t) {
             tap(t + 50, SDL_SCANCODE_Q, SDL_KMOD_LCTRL);
             tap(t + 350, SDL_SCANCODE_Y);
         }},
    };
    game_session::run_game({"--nointro"});
    std::_Exit(3);
}

class GhostSession : public GameSessionTest {};

TEST_F(GhostSession, AGhostThatCannotBePreparedIsAMessageAtEveryDrive)
{
    copy_sample_data(false);
    fs::copy_file(fs::path(kit_sample_data_dir()) / "lap20.rpl", "lap20.rpl");
    EXPECT_EXIT(drive_with_a_broken_ghost_then_quit(), ::testing::ExitedWithCode(0), "the message again");
}

TEST_F(GhostSession, RaceAGhostMadeFromASavedReplay)
{
    copy_sample_data(false);
    fs::copy_file(fs::path(kit_sample_data_dir()) / "lap20.rpl", "lap20.rpl");
    EXPECT_EXIT(race_a_ghost_then_quit(), ::testing::ExitedWithCode(0), "the ghost car at .* black pixels on the grille");
    for (const auto& e : fs::directory_iterator("."))
        EXPECT_NE(e.path().extension(), ".TMP") << e.path() << " is left after the exit";
    EXPECT_TRUE(exists("SHOT0001.PNG")) << "the screenshot of the race with the ghost";
    if (const char* keep = std::getenv("GHOST_SESSION_SHOT")) fs::copy_file("SHOT0001.PNG", keep, fs::copy_options::overwrite_existing);

    // The replay-dump tool's state after every tick of the replay.
    const tool_run::result r = tool_run::run(kit_zembrit_path(), dir(), {"lap20"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<uint8_t> dumped = read_file("lap20.BNI");
    ASSERT_EQ(dumped.size(), 2 + static_cast<size_t>(KIT_LAP20_TICKS) * GAME_STATE_SIZE);
    const std::vector<uint8_t> poses = read_file("ghost-poses.bin");
    const size_t record = 2 + GHOST_POSE_SIZE;
    ASSERT_EQ(poses.size() % record, 0u);
    int compared = 0;
    for (size_t at = 0; at < poses.size(); at += record) {
        const uint16_t g = static_cast<uint16_t>(poses[at] | poses[at + 1] << 8);
        if (g == 0) continue; // the start, before the tool's first image
        ASSERT_LE(g, KIT_LAP20_TICKS);
        std::vector<uint8_t> pose(poses.begin() + static_cast<std::ptrdiff_t>(at + 2),
                                  poses.begin() + static_cast<std::ptrdiff_t>(at + record));
        const uint8_t* image = dumped.data() + 2 + static_cast<size_t>(g - 1) * GAME_STATE_SIZE;
        // The pose as the tool's state image would hold it: the car, its
        // follow camera and previous position, the nearest trackside camera,
        // the tick and the end tick. The ghost's event byte is cleared (it
        // makes no sound).
        std::vector<uint8_t> expected(image, image + GAME_STATE_SIZE);
        std::memcpy(expected.data() + GS_OFS_PLAYER, pose.data(), CAR_STATE_SIZE - 1);
        const uint8_t* c = pose.data() + GHOST_POSE_CAMERA_OFS;
        std::memcpy(expected.data() + GS_OFS_PLAYER_CAMERA, c, 6);
        std::memcpy(expected.data() + GS_OFS_PLAYER_CAMERA_PREVIOUS, c + 6, 6);
        expected[GS_OFS_TRACKSIDE_CAMERA_INDEX] = c[12];
        std::memcpy(expected.data() + GS_OFS_FRAME, c + 14, 2);
        std::memcpy(expected.data() + GS_OFS_PENDFRAME, c + 16, 2);
        EXPECT_EQ(c[13], 0) << "the trackside camera index is a byte";
        EXPECT_EQ(pose[CS_OFS_EVENT_FLAGS], 0) << "ghost tick " << g;
        ASSERT_EQ(std::memcmp(expected.data(), image, GAME_STATE_SIZE), 0)
            << "ghost tick " << g << ", the tool's state, then the ghost's:\n"
            << state_image_differences(image, expected.data(), 8);
        ++compared;
    }
    std::fprintf(stderr, "%d ghost ticks compared\n", compared);
    EXPECT_GE(compared, 190) << "the ghost showed every tick of ten seconds";
}

} // namespace
