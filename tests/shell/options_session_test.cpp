// SPDX-License-Identifier: GPL-2.0-or-later
// The whole game driven through the options menu and the hot keys, from start
// to exit status 0, looking at the presented picture and at the sound that
// reaches the audio stream: music and sound effects switched off (the stream
// then carries silence), pause, the graphics menu with its marks, the joystick
// calibration with SDL's virtual joystick, and the exit question from the
// menu. And Ctrl+Q in a race: the question over the race, and the race goes
// on exactly where it stood after the first answer or Esc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/audio_output.h"
#include "audio/sound_driver.h"
#include "kit/game_session.h"
#include "kit/game_session_checks.h"
#include "kit/shell_input_kit.h"
#include "platform/input.h"
#include "platform/timer_interrupt.h"
#include "platform/video.h"
#include "render/frame_camera.h"
#include "render/frame_present.h"
#include "render/race_assets.h"
#include "render/text_format.h"
#include "shell/dialog.h"
#include "shell/build_version.h"
#include "shell/hot_key_dialogs.h"
#include "shell/main_menu.h"
#include "shell/menu_input.h"
#include "shell/option_menu.h"
#include "shell/race_loop.h"
#include "shell/race_state.h"
#include "shell/startup.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"

namespace {

using game_session::steps;
using game_session::tap;
using game_session::check_failed;

void check(bool ok, const char* what)
{
    if (!ok) check_failed(what);
}

bool main_menu_without_options() { return menu_idle_counter > 0 && cvxptr == nullptr && miscptr == nullptr; }

// --- the presented picture ------------------------------------------------------

uint32_t shown_pixel(int x, int y)
{
    const presentation_page& page = sdl3_video.presentation_pages[sdl3_video.front_page];
    if (page.pixels == nullptr || page.width != VGA_WIDTH || page.height != VGA_HEIGHT) return 0;
    return page.pixels[y * VGA_WIDTH + x];
}

uint32_t colour_of(uint16_t index) { return sdl3_video.palette_pixels[index & 0xFF]; }

// The columns of the presented rows y .. y + 7 that show the colour.
std::pair<int, int> shown_columns(int y, uint32_t colour)
{
    int first = -1, last = -1;
    for (int x = 0; x < VGA_WIDTH; ++x)
        for (int row = y; row < y + 8; ++row)
            if (shown_pixel(x, row) == colour) {
                if (first < 0) first = x;
                last = x;
            }
    return {first, last};
}

// A line of text drawn centred at y: its lit columns lie within the text's
// width and reach close to both ends.
void check_centred_line(const char* text, int y, const char* what)
{
    const int width = font_text_width(text);
    const int left = font_centered_text_x(text);
    const auto [first, last] = shown_columns(y, colour_of(dialog_fnt_colour));
    std::fprintf(stderr, "%s \"%s\": columns %d..%d, text %d..%d\n", what, text, first, last, left, left + width - 1);
    check(first >= left && first <= left + 3, what);
    check(last <= left + width - 1 && last >= left + width - 5, what);
}

// The centred box of a dialog text: left and top as the dialog rules lay it out.
void centred_box(const char* text, int* x, int* y)
{
    dialog_layout l{};
    l.line_height = static_cast<uint16_t>(font_glyph_height + 2);
    dialog_measure(&l, text);
    *x = ((320 - l.width) / 2) & ~7;
    *y = (200 - l.height) / 2;
}

// The outline of that dialog's box is on the screen.
bool box_shown(const char* id, uint16_t frame_colour)
{
    int x, y;
    centred_box(dialog_text(id), &x, &y);
    return shown_pixel(x + 4, y - 4) == colour_of(frame_colour) && shown_pixel(x + 12, y - 4) == colour_of(frame_colour);
}

// --- the sound that reaches the stream ---------------------------------------------

struct sound_window {
    uint64_t from_ms = 0, to_ms = 0;
    float peak = 0;
    size_t samples = 0;
};
bool capturing = false;
sound_window music_on, sound_off;

void take_sound()
{
    if (adlib_stream == nullptr) return;
    if (!capturing) {
        // The device stops reading; the test takes everything the game puts in.
        SDL_PauseAudioStreamDevice(adlib_stream);
        capturing = true;
    }
    SDL_AudioSpec src{}, dst{};
    if (!SDL_GetAudioStreamFormat(adlib_stream, &src, &dst)) return;
    const int frame = SDL_AUDIO_FRAMESIZE(dst);
    uint8_t buffer[8192];
    const uint64_t now = clock_milliseconds();
    for (;;) {
        // What the game queued, no more: asked for more, the stream would
        // have the chip play on as for a device that finds it dry.
        const int available = std::min(SDL_GetAudioStreamAvailable(adlib_stream), static_cast<int>(sizeof buffer));
        if (available < frame) return;
        const int got = SDL_GetAudioStreamData(adlib_stream, buffer, available / frame * frame);
        if (got <= 0) return;
        for (int at = 0; at + frame <= got; at += frame) {
            float v = 0;
            if (dst.format == SDL_AUDIO_F32) {
                std::memcpy(&v, buffer + at, sizeof v);
            } else if (dst.format == SDL_AUDIO_S16) {
                int16_t s;
                std::memcpy(&s, buffer + at, sizeof s);
                v = static_cast<float>(s) / 32768.0f;
            } else if (dst.format == SDL_AUDIO_S32) {
                int32_t s;
                std::memcpy(&s, buffer + at, sizeof s);
                v = static_cast<float>(s) / 2147483648.0f;
            }
            for (sound_window* w : {&music_on, &sound_off}) {
                if (w->from_ms != 0 && now >= w->from_ms && (w->to_ms == 0 || now < w->to_ms)) {
                    w->peak = std::max(w->peak, std::fabs(v));
                    ++w->samples;
                }
            }
        }
    }
}

// --- the calibration grid and the virtual joystick ----------------------------------

SDL_Joystick* test_stick = nullptr;

void attach_stick()
{
    check(SDL_InitSubSystem(SDL_INIT_JOYSTICK), "the joystick subsystem");
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = 2;
    desc.nbuttons = 2;
    desc.name = "test stick";
    const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
    check(id != 0, "a virtual joystick");
    test_stick = SDL_OpenJoystick(id);
    check(test_stick != nullptr, "the virtual joystick opens");
}

// The calibration's way round: each held 200 ms, from the centre back to it.
constexpr int STICK_WAY[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0};
constexpr int STICK_STEPS = static_cast<int>(sizeof STICK_WAY / sizeof STICK_WAY[0]);

void point_stick(int direction)
{
    SDL_SetJoystickVirtualAxis(test_stick, 0, kit_stick_axes[direction][0]);
    SDL_SetJoystickVirtualAxis(test_stick, 1, kit_stick_axes[direction][1]);
}

// The nine boxes of the calibration dialog, from its field markers (read by
// laying the text out with the dialog rules: a marker stands where the text
// before it on its line ends).
struct grid {
    int column_x[3], row_y[3], width, height;
};

grid calibration_grid()
{
    const char* text = dialog_text("joy");
    int x, y;
    centred_box(text, &x, &y);
    int marker_x[7], marker_y[7], n = 0;
    int offset = 1;
    std::string line;
    for (const char* p = text; *p != '\0' && n < 7; ++p) {
        if (*p == ']' || *p == '}') {
            offset += *p == ']' ? font_glyph_height + 2 : 4;
            line.clear();
        } else if (*p == '@') {
            marker_x[n] = x + 8 + font_text_width(line.c_str());
            marker_y[n] = y + offset;
            ++n;
            line += ' ';
        } else {
            line += *p;
        }
    }
    check(n == 7, "seven markers in \"joy\"");
    return grid{{marker_x[0], marker_x[1], marker_x[2]},
                {marker_y[1], marker_y[4], marker_y[5]},
                marker_x[1] - 8 - marker_x[0],
                marker_y[4] - 8 - marker_y[0]};
}

// The box of the direction is lit and the other eight are not.
void check_grid_shows(int direction)
{
    const grid g = calibration_grid();
    for (int box = 0; box < JOYSTICK_DIRECTIONS; ++box) {
        const uint32_t centre = shown_pixel(g.column_x[kit_stick_box_column[box]] + g.width / 2, g.row_y[kit_stick_box_row[box]] + g.height / 2);
        const bool lit = centre == colour_of(dialog_fnt_colour);
        if (lit != (box == direction)) {
            std::fprintf(stderr, "stick %d: box %d is %s\n", direction, box, lit ? "lit" : "dark");
            check_failed("the calibration grid shows the stick's direction");
        }
    }
}

// --- the graphics menu's marks ------------------------------------------------------

// Which of the first nine choices of the graphics menu show a "*" in front.
std::vector<int> graphics_marks_shown(int selected)
{
    const char* text = dialog_text("mrl");
    int x, y;
    centred_box(text, &x, &y);
    std::vector<int> marked;
    int offset = 1, choice = -1;
    // The cell of the first character: a "*" when marked, else a space.
    const int cell = font_text_width(" ");
    for (const char* p = text; *p != '\0' && choice < GRAPHICS_MENU_MARKED_CHOICES - 1; ++p) {
        if (*p == '[') {
            ++choice;
            const uint32_t ink = colour_of(choice == selected ? dialog_background_color : dialog_fnt_colour);
            int lit = 0;
            for (int row = y + offset; row < y + offset + 8; ++row)
                for (int col = x + 8; col < x + 8 + cell; ++col) lit += shown_pixel(col, row) == ink;
            if (lit > 0) marked.push_back(choice);
        } else if (*p == ']') {
            offset += font_glyph_height + 2;
        } else if (*p == '}') {
            offset += choice >= 0 ? 3 : 4;
        }
    }
    return marked;
}

std::vector<int> graphics_marks_expected()
{
    std::vector<int> m = {detail_level, slow_video_mgmt == 0 ? 5 : 6};
    if (configured_frame_rate == 10) m.push_back(7);
    if (configured_frame_rate == 20) m.push_back(8);
    return m;
}

void check_marks(int selected, const char* what)
{
    const std::vector<int> shown = graphics_marks_shown(selected);
    const std::vector<int> expected = graphics_marks_expected();
    std::string list;
    for (int m : shown) list += std::to_string(m) + " ";
    std::fprintf(stderr, "%s: marks shown %s\n", what, list.c_str());
    check(shown == expected, what);
}

// --- session 6: the options menu ------------------------------------------------------

uint64_t mark_ms = 0;
bool since(uint64_t ms) { return mark_ms != 0 && clock_milliseconds() >= mark_ms + ms; }
void mark(uint64_t t) { mark_ms = t; }

// "mop": 0 device, 1 music, 2 effects, 3 load, 4 graphics, 5 exit, 6 back;
// it opens on the first choice each time.
void options_session()
{
    static int calibration_step = 0;
    static uint64_t stick_from = 0;
    game_session::on_pump() = take_sound;
    steps() = {
        {"main menu: the music plays", [] { return main_menu_without_options() && menu_idle_counter > 100; },
         [](uint64_t t) { music_on.from_ms = t; }},
        {"a second of music: to the options", [] { return clock_milliseconds() > music_on.from_ms + 1000; },
         [](uint64_t t) {
             music_on.to_ms = t;
             std::fprintf(stderr, "music: peak %.4f over %zu samples\n", music_on.peak, music_on.samples);
             check(music_on.samples > 10000 && music_on.peak > 0.01f, "the menu music reaches the stream");
             tap(t, SDL_SCANCODE_RIGHT);
             tap(t + 100, SDL_SCANCODE_RIGHT);
             tap(t + 200, SDL_SCANCODE_RETURN);
             mark(t + 200);
         }},
        {"the options screen: music and effects off", [] { return miscptr != nullptr && since(500); },
         [](uint64_t t) {
             check(shown_pixel(2, 2) == colour_of(graphics_menu_background_color), "the options background");
             check_centred_line(OPTIONS_TITLE_TEXT, OPTIONS_TITLE_Y, "title");
             check_centred_line(build_version_text(), OPTIONS_VERSION_Y, "version");
             tap(t, SDL_SCANCODE_DOWN);
             tap(t + 100, SDL_SCANCODE_RETURN);
             tap(t + 800, SDL_SCANCODE_DOWN);
             tap(t + 900, SDL_SCANCODE_DOWN);
             tap(t + 1000, SDL_SCANCODE_RETURN);
             mark(t + 1000);
         }},
        {"both off: listen", [] { return audio_music_enabled == 0 && audio_effects_enabled == 0 && since(1000); },
         [](uint64_t t) { sound_off.from_ms = t; }},
        {"a second of silence?", [] { return sound_off.from_ms != 0 && clock_milliseconds() > sound_off.from_ms + 1000; },
         [](uint64_t t) {
             sound_off.to_ms = t;
             std::fprintf(stderr, "music and effects off: peak %.6f over %zu samples\n", sound_off.peak, sound_off.samples);
             check(sound_off.samples > 10000 && sound_off.peak < 1e-4f, "the stream is silent");
             tap(t, SDL_SCANCODE_P, SDL_KMOD_LCTRL);
             mark(t);
         }},
        {"paused", [] { return since(300); },
         [](uint64_t t) {
             check(sdl3_timer_callbacks_suspended() != 0, "the timer is held while paused");
             check(box_shown("pau", dialog_border_color), "the pause box is shown");
             tap(t, SDL_SCANCODE_SPACE);
             // The graphics menu: the fifth choice.
             for (int i = 0; i < 4; ++i) tap(t + 300 + 100 * i, SDL_SCANCODE_DOWN);
             tap(t + 800, SDL_SCANCODE_RETURN);
             mark(t + 800);
         }},
        {"the graphics menu", [] { return since(300); },
         [](uint64_t t) {
             check_marks(0, "the settings in force are marked");
             // Up three times from the first choice: 10 ticks a second.
             tap(t, SDL_SCANCODE_UP);
             tap(t + 100, SDL_SCANCODE_UP);
             tap(t + 200, SDL_SCANCODE_UP);
             tap(t + 300, SDL_SCANCODE_RETURN);
             mark(t + 300);
         }},
        {"10 ticks marked", [] { return configured_frame_rate == 10 && since(300); },
         [](uint64_t t) {
             check_marks(7, "the new rate is marked");
             tap(t, SDL_SCANCODE_ESCAPE);
             mark(t);
         }},
        {"the rate message", [] { return since(300); },
         [](uint64_t t) {
             check(box_shown("mrs", dialog_border_color), "\"mrs\" after the rate changed");
             tap(t, SDL_SCANCODE_SPACE);
             attach_stick();
             // The device menu (it opens on the keyboard), then the joystick.
             tap(t + 300, SDL_SCANCODE_RETURN);
             tap(t + 500, SDL_SCANCODE_DOWN);
             tap(t + 600, SDL_SCANCODE_RETURN);
         }},
        {"calibrating", [] { return dos_joystick_is_enabled() != 0 && input_mode_stack_depth > 0; },
         [](uint64_t t) {
             mark(t);
             stick_from = t;
             game_session::on_pump() = [] {
                 take_sound();
                 const int step = static_cast<int>((clock_milliseconds() - stick_from) / 200);
                 if (step < STICK_STEPS && step != calibration_step - 1) {
                     point_stick(STICK_WAY[step]);
                     calibration_step = step + 1;
                 }
             };
         }},
        {"the stick up-right", [] { return calibration_step == 3 && since(550); },
         [](uint64_t) { check_grid_shows(2); }},
        {"the stick down-left", [] { return calibration_step == 7 && since(1350); },
         [](uint64_t) { check_grid_shows(6); }},
        // Back in the centre (a stick held aside would move the menu after).
        {"all nine seen: a key", [] { return calibration_step == STICK_STEPS && since(2100); },
         [](uint64_t t) {
             tap(t, SDL_SCANCODE_SPACE);
             mark(t);
         }},
        {"calibrated: the exit question from the menu", [] { return input_mode_stack_depth == 0 && since(300); },
         [](uint64_t t) {
             check(dos_joystick_is_enabled() != 0, "the joystick stays on");
             check(mouse_driving_enabled == 0, "no mouse driving");
             for (int i = 0; i < 5; ++i) tap(t + 300 + 100 * i, SDL_SCANCODE_DOWN);
             tap(t + 900, SDL_SCANCODE_RETURN);
             mark(t + 900);
         }},
        {"the exit question: yes", [] { return since(300); },
         [](uint64_t t) {
             check(box_shown("dos", dialog_border_color), "the exit question is shown");
             std::fprintf(stderr, "options session: leaving\n");
             tap(t, SDL_SCANCODE_Y);
         }},
    };
    game_session::run_game({"--nointro"}, 120000);
    std::_Exit(3);
}

class OptionsSession : public GameSessionTest {};

TEST_F(OptionsSession, SoundOffPauseGraphicsCalibrationAndTheExitQuestion)
{
    copy_sample_data(false);
    EXPECT_EXIT(options_session(), ::testing::ExitedWithCode(0), "options session: leaving");
}

// --- Ctrl+Q in a race ------------------------------------------------------------------

struct race_stand {
    uint16_t frame, target, length;
    uint32_t counter;
};
race_stand stood{};
race_stand now_stands() { return {state.frame, elapsed_time2, gameconfig.replay_length, dos_timer.game_counter}; }
bool same(const race_stand& a, const race_stand& b)
{
    return a.frame == b.frame && a.target == b.target && a.length == b.length && a.counter == b.counter;
}

SDL_Scancode answer = SDL_SCANCODE_ESCAPE;

void exit_question_in_a_race()
{
    steps() = {
        {"menu: drive", [] { return main_menu_without_options(); }, [](uint64_t t) { tap(t + 50, SDL_SCANCODE_RETURN); }},
        {"start sequence: skip", [] { return game_replay_mode == 1 && state.frame >= 3; },
         [](uint64_t t) {
             tap(t, SDL_SCANCODE_SPACE);
             scripted_key(t + 100, SDL_SCANCODE_UP, SDL_KMOD_NONE, true);
         }},
        {"a second of driving: Ctrl+Q", [] { return game_replay_mode == 0 && state.frame >= 20; },
         [](uint64_t t) { tap(t, SDL_SCANCODE_Q, SDL_KMOD_LCTRL); }},
        {"the question is open", [] { return input_callback_dispatching != 0 && sdl3_timer_callbacks_suspended() != 0; },
         [](uint64_t t) {
             stood = now_stands();
             mark(t);
         }},
        {"two seconds later: still where it stood", [] { return since(2000); },
         [](uint64_t t) {
             check(same(now_stands(), stood), "the race clock and the recording stand still");
             check(box_shown("dos", dialog_border_color), "the exit question over the race");
             // Around the box the race picture stays (not a cleared screen).
             std::vector<uint32_t> colours;
             for (int y = 0; y < VGA_HEIGHT; y += 7)
                 for (int x = 0; x < VGA_WIDTH; x += 5)
                     if (std::find(colours.begin(), colours.end(), shown_pixel(x, y)) == colours.end())
                         colours.push_back(shown_pixel(x, y));
             check(colours.size() > 4, "the race is still shown around the question");
             tap(t, answer);
             mark(t);
         }},
        {"answered: the race goes on from there", [] { return input_callback_dispatching == 0 && since(1); },
         [](uint64_t t) {
             const race_stand n = now_stands();
             std::fprintf(stderr, "stood at tick %u target %u length %u; now %u %u %u\n", stood.frame, stood.target,
                          stood.length, n.frame, n.target, n.length);
             // Only a tick recorded before the key and not yet stepped may follow.
             check(n.target == stood.target && n.length == stood.length && n.frame >= stood.frame &&
                       n.frame <= stood.target,
                   "the race resumes where it stood");
             mark(t);
         }},
        {"driving on", [] { return game_replay_mode == 0 && state.frame >= stood.frame + 20; },
         [](uint64_t t) {
             check(gameconfig.replay_length >= stood.length + 19, "the recording goes on");
             std::fprintf(stderr, "race went on to tick %u\n", state.frame);
             scripted_key(t, SDL_SCANCODE_UP, SDL_KMOD_NONE, false);
             tap(t + 200, SDL_SCANCODE_Q, SDL_KMOD_LCTRL);
             tap(t + 500, SDL_SCANCODE_Y);
         }},
    };
    game_session::run_game({"--nointro"});
    std::_Exit(3);
}

TEST_F(OptionsSession, CtrlQInARaceAndEscResumesTheRace)
{
    copy_sample_data(false);
    answer = SDL_SCANCODE_ESCAPE;
    EXPECT_EXIT(exit_question_in_a_race(), ::testing::ExitedWithCode(0), "race went on to tick");
}

TEST_F(OptionsSession, CtrlQInARaceAndTheFirstChoiceResumesTheRace)
{
    copy_sample_data(false);
    answer = SDL_SCANCODE_RETURN;
    EXPECT_EXIT(exit_question_in_a_race(), ::testing::ExitedWithCode(0), "race went on to tick");
}

} // namespace
