// SPDX-License-Identifier: GPL-2.0-or-later
// The options menu on the sample data's texts, driven by scripted keys: the
// title and version lines of the options screen, the device menu starting at
// the device in use, a replay loaded from the menu (1, and the menu does not
// come back), and damaged replays refused with a message, the menu going on.
#include "shell/option_menu.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/build_info.h"
#include "kit/sample_data_copy.h"
#include "kit/pump_actions.h"
#include "kit/shell_input_kit.h"
#include "platform/platform_hooks.h"
#include "render/race_assets.h"
#include "runtime/file_load.h"
#include "runtime/resource_file.h"
#include "shell/build_version.h"
#include "shell/race_state.h"
#include "shell/shell_install.h"
#include "simulation/game_state.h"
#include "simulation/replay_file.h"
#include "simulation/replay_header.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a copy of the sample data passed through kit_sample_file_not_replay, an empty
// "replays" directory set as the replay directory, the "main" resource loaded, and pump actions
// installed so that screens can be captured at set virtual times.
class OptionMenuTest : public ShellInputTest {
protected:
    void SetUp() override
    {
        ShellInputTest::SetUp();
        // A failed ASSERT here returns from SetUp, and gtest then skips the test body.
        ASSERT_TRUE(kit_copy_sample_data(kit_sample_data_dir(), dir(), kit_sample_file_not_replay));
        make_dir("replays");
        shell_install_hooks();
        textresprefix = 'e';
        mainresptr = file_load_resfile("main");
        init_trackdata();
        init_row_tables();
        std::strcpy(replay_directory, "replays");
        pump_actions_install();
    }
    // Runs act once the pump reaches virtual time ms.
    static void at(uint64_t ms, std::function<void()> act) { pump_action_at(ms, std::move(act)); }
    static void capture(uint64_t ms, std::vector<uint8_t>* out)
    {
        // Copies the screen into *out at that time. If the menu has already ended, *out stays
        // empty, which is why the tests check for empty before comparing.
        at(ms, [out] { *out = screen_now(); });
    }
    static std::vector<uint8_t> sample_replay(const char* name)
    {
        // Reads from the sample directory itself, because the copy made in SetUp leaves out what
        // kit_sample_file_not_replay filters.
        const fs::path path = fs::path(kit_sample_data_dir()) / name;
        std::vector<uint8_t> bytes(fs::file_size(path));
        FILE* f = std::fopen(path.c_str(), "rb");
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that
        // return void.
        EXPECT_NE(f, nullptr);
        EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
        return bytes;
    }
    // Taps 100 ms apart from `from`; returns the time after the last one.
    static uint64_t taps(uint64_t from, std::vector<SDL_Scancode> keys)
    {
        // From 100 with four keys, the taps fall at 100, 200, 300 and 400, and 500 is returned.
        for (SDL_Scancode k : keys) {
            scripted_key_tap(from, k);
            from += 100;
        }
        return from;
    }
};

// The columns where a line of text holds colour, in rows y .. y + 7.
std::pair<int, int> lit_columns(const std::vector<uint8_t>& screen, int16_t y, uint8_t colour)
{
    // Both stay -1 when no pixel of the colour is found, so a missing line fails the equality
    // checks below.
    int first = -1, last = -1;
    for (int x = 0; x < 320; ++x)
        for (int row = y; row < y + 8; ++row)
            if (screen[row * 320 + x] == colour) {
                if (first < 0) first = x;
                last = x;
            }
    return {first, last};
}

// Esc at +200 leaves the menu with 0, after the capture at +100 has taken the screen.
TEST_F(OptionMenuTest, TheOptionsScreenShowsTheTitleAndTheVersionCentred)
{
    const uint64_t start = clock_milliseconds();
    std::vector<uint8_t> shown;
    capture(start + 100, &shown);
    scripted_key_tap(start + 200, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(run_option_menu(), 0);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(miscptr, nullptr) << "\"misc\" is released";

    const std::string version = build_version_text();
    EXPECT_EQ(version.rfind("Version ", 0), 0u);
    EXPECT_EQ(version.back(), ')');
    // The block font draws each character as an 8 x 8 block, with its shadow
    // (colour 0) one pixel down and right, on the background colour 9.
    for (const auto& [text, y] : {std::pair<std::string, int16_t>{OPTIONS_TITLE_TEXT, OPTIONS_TITLE_Y}, {version, OPTIONS_VERSION_Y}}) {
        const int width = 8 * static_cast<int>(text.size());
        const int left = (320 - width) / 2;
        const auto [first, last] = lit_columns(shown, y, static_cast<uint8_t>(dialog_fnt_colour));
        EXPECT_EQ(first, left) << text;
        EXPECT_EQ(last, left + width - 1) << text;
        EXPECT_EQ(shown[(y + 1) * 320 + left + width], 0) << text << ": its shadow";
        EXPECT_EQ(shown[(y + 1) * 320 + left - 1], graphics_menu_background_color) << text;
    }
    // The corners show the background fills the whole screen.
    EXPECT_EQ(shown[2 * 320 + 2], graphics_menu_background_color);
    EXPECT_EQ(shown[199 * 320 + 319], graphics_menu_background_color);
}

// The second Enter picks lap20 in the file dialog. The run must return before the Esc at later,
// which leaves that key queued.
TEST_F(OptionMenuTest, LoadingAReplayReturnsOneWithoutTheMenuAgain)
{
    write_file("replays/lap20.rpl", sample_replay("lap20.rpl"));
    const uint64_t start = clock_milliseconds();
    // "Load a replay" is the fourth choice; the file dialog lists lap20.
    const uint64_t t = taps(start + 100, {SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN});
    scripted_key_tap(t + 300, SDL_SCANCODE_RETURN);
    // A key long after the load: nothing may read it.
    const uint64_t later = t + 3000;
    scripted_key_tap(later, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(run_option_menu(), 1);
    EXPECT_LT(clock_milliseconds(), later);
    EXPECT_EQ(gameconfig.replay_length, KIT_LAP20_TICKS);
    EXPECT_STREQ(replay_filename, "lap20");
    EXPECT_EQ(miscptr, nullptr);
    // Pumps the platform past later, so the scripted Esc is delivered to the keyboard buffer that
    // kb_read_char reads.
    while (clock_milliseconds() < later + 10) {
        clock_virtual_advance_ms(1);
        sdl3_platform_pump();
    }
    EXPECT_EQ(kb_read_char(), KEY_ESC) << "the key after the load is still waiting";
}

// A named change to the bytes of the lap20 sample replay.
struct damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
};

// Lets gtest print a parameter by its name.
void PrintTo(const damage& d, std::ostream* out) { *out << d.name; }

class DamagedReplayFromTheOptions : public OptionMenuTest, public ::testing::WithParamInterface<damage> {};

// The config and the replay image are given recognisable values before the load, so that any
// partial load of the bad file would show in the comparisons below.
TEST_P(DamagedReplayFromTheOptions, IsRefusedAndTheMenuGoesOn)
{
    std::vector<uint8_t> bytes = sample_replay("lap20.rpl");
    GetParam().apply(bytes);
    write_file("replays/bad.rpl", bytes);
    gameconfig.replay_length = 77;
    std::memcpy(gameconfig.track_name, "DEFAULT", 8);
    std::memcpy(replay_header_buffer, "before", 6);
    const game_config before = gameconfig;
    const std::vector<uint8_t> image_before(replay_header_buffer, replay_header_buffer + REPLAY_FILE_OVERHEAD);

    const uint64_t start = clock_milliseconds();
    std::vector<uint8_t> menu_first, message, menu_again;
    // Taken at +80, before the first tap at +100, as the reference picture of the menu.
    capture(start + 80, &menu_first);
    const uint64_t t = taps(start + 100, {SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN});
    scripted_key_tap(t + 300, SDL_SCANCODE_RETURN); // bad.rpl
    // The message is captured at t + 600, after the Enter at t + 300 has tried bad.rpl. Space at t
    // + 800 closes the message, and the menu is captured again at t + 1100.
    capture(t + 600, &message);
    scripted_key_tap(t + 800, SDL_SCANCODE_SPACE); // the message
    capture(t + 1100, &menu_again);
    scripted_key_tap(t + 1300, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(run_option_menu(), 0);
    // The run can only last until t + 1300 if the menu came back and read that Esc.
    EXPECT_GE(clock_milliseconds(), t + 1300) << "the menu came back after the message";

    EXPECT_EQ(gameconfig.replay_length, before.replay_length);
    EXPECT_EQ(std::memcmp(gameconfig.track_name, before.track_name, sizeof before.track_name), 0);
    EXPECT_EQ(std::memcmp(gameconfig.player_car_id, before.player_car_id, 4), 0);
    EXPECT_EQ(std::memcmp(replay_header_buffer, image_before.data(), image_before.size()), 0)
        << "the replay image is untouched";
    ASSERT_FALSE(menu_again.empty());
    EXPECT_NE(message, menu_first) << "a message is shown";
    EXPECT_EQ(menu_again, menu_first) << "then the options menu as it was";
}

// Each entry changes one thing in an otherwise valid replay: a header byte, the file's size, a
// byte past the track cells, the car id, or the track name made to fill 9 bytes with no
// terminator.
const damage damages[] = {
    {"seven ticks a second", [](std::vector<uint8_t>& b) { b[RH_OFS_FRAMES_PER_SECOND] = 7; }},
    {"longer than the file",
     [](std::vector<uint8_t>& b) { b[RH_OFS_LENGTH + 1] = static_cast<uint8_t>(b[RH_OFS_LENGTH + 1] + 1); }},
    {"cut inside the header", [](std::vector<uint8_t>& b) { b.resize(20); }},
    {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
    {"terrain code 19", [](std::vector<uint8_t>& b) { b[GAME_CONFIG_SIZE + TRACK_CELLS + 1 + 10] = 19; }},
    {"a path for a car", [](std::vector<uint8_t>& b) { std::memcpy(b.data() + RH_OFS_PLAYER_CAR_ID, "C/UN", 4); }},
    {"a car that is not there", [](std::vector<uint8_t>& b) { std::memcpy(b.data() + RH_OFS_PLAYER_CAR_ID, "QQQQ", 4); }},
    {"an unterminated track name",
     [](std::vector<uint8_t>& b) { std::memset(b.data() + RH_OFS_TRACK_NAME, 'A', 9); }},
};

// gtest test names may hold only letters, digits and underscores, so "seven ticks a second"
// becomes "seventicksasecond".
INSTANTIATE_TEST_SUITE_P(Damages, DamagedReplayFromTheOptions, ::testing::ValuesIn(damages),
                         [](const ::testing::TestParamInfo<damage>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// The device menu opens on the device in use; Enter takes it again.
TEST_F(OptionMenuTest, TheDeviceMenuStartsAtTheDeviceInUse)
{
    // mouse and joystick set the state before a row; the _after fields are the state expected once
    // the menu is left.
    struct row {
        const char* name;
        uint8_t mouse;
        int joystick;
        uint8_t mouse_after;
        int joystick_after;
        bool calibrates;
    };
    const row rows[] = {
        {"keyboard", 0, 0, 0, 0, false},
        {"mouse", 1, 0, 1, 0, false},
        {"mouse before the joystick", 1, 1, 1, 1, false},
        // No stick plugged in: a key ends the calibration and "jox" says the
        // joystick stays off.
        {"joystick", 0, 1, 0, 0, true},
    };
    // The rows share one set-up, so each row sets both device flags itself rather than keeping the
    // previous row's.
    for (const row& r : rows) {
        mouse_driving_enabled = r.mouse;
        dos_joystick_set_enabled(r.joystick);
        const uint64_t start = clock_milliseconds();
        // The first Enter opens the device menu and the second takes the highlighted entry, which
        // should be the device in use.
        uint64_t t = taps(start + 100, {SDL_SCANCODE_RETURN, SDL_SCANCODE_RETURN});
        // For the joystick, Space ends the calibration and Enter closes the message that follows.
        if (r.calibrates) t = taps(t + 200, {SDL_SCANCODE_SPACE, SDL_SCANCODE_RETURN});
        // Esc 700 ms after the last tap leaves the options menu, which then returns 0.
        scripted_key_tap(t + 700, SDL_SCANCODE_ESCAPE);
        EXPECT_EQ(run_option_menu(), 0) << r.name;
        EXPECT_EQ(mouse_driving_enabled, r.mouse_after) << r.name;
        EXPECT_EQ(dos_joystick_is_enabled(), r.joystick_after) << r.name;
    }
}

} // namespace
