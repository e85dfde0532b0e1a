// SPDX-License-Identifier: GPL-2.0-or-later
// The whole game from its start with the title sequence, on the virtual
// clock: without input the producer picture, the title with the notice, the
// intro scene and the credits come in turn, each seen on the screen, and the
// main menu follows; Esc on the producer picture asks the exit question,
// whose "No" plays the title again and whose "Yes" ends the game with the
// confirming choice's index as its status; Esc held there asks once.
#include <gtest/gtest.h>

#include <cstdio>

#include "kit/game_session.h"
#include "kit/game_session_checks.h"
#include "platform/video.h"
#include "render/intro_scene.h"
#include "runtime/mmgr.h"
#include "shell/credits_page.h"
#include "shell/dialog.h"
#include "shell/main_menu.h"
#include "shell/title_sequence.h"
#include "simulation/game_state.h"

namespace {

using game_session::steps;
using game_session::tap;
using game_session::check_failed;
using game_session::in_a_menu;

constexpr int16_t NOTICE_LEFT = 8, NOTICE_RIGHT = 200, NOTICE_TOP = 132, NOTICE_BOTTOM = 172;
constexpr uint8_t NOTICE_COLOUR = 77;
constexpr uint8_t CAR_COLOUR = 4;      // the car's body (stars take every colour 1..15 one pixel at a time)
constexpr uint8_t LETTER_COLOUR = 14;  // the name on the plate
constexpr uint8_t CREDITS_TITLE_COLOUR = 11;
constexpr uint8_t CREDITS_ENTRY_COLOUR = 15;
constexpr uint64_t SAMPLE_MS = 100;    // the screen is looked at this often

int pixels_of_colour(int16_t left, int16_t right, int16_t top, int16_t bottom, uint8_t colour)
{
    const uint8_t* screen = video_vga_page();
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (screen[y * 320 + x] == colour) ++n;
    return n;
}

int count_lit(int16_t left, int16_t right, int16_t top, int16_t bottom)
{
    const uint8_t* screen = video_vga_page();
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (screen[y * 320 + x] != 0) ++n;
    return n;
}

// What the screen showed in each part of the sequence (times in virtual ms).
struct seen_parts {
    uint64_t producer = 0, title = 0, intro = 0, credits = 0;
    int producer_lit = 0, producer_outside = 0;
    int notice_pixels = 0;
    int car_pixels_first_phase = 0;   // the most in the middle, the first six seconds
    int car_pixels_fixed_phase = 0;   // the most in the middle, seconds 7..10
    int letter_pixels = 0;            // the most, after 13 s
    uint64_t intro_pictures = 0;
    int credits_title = 0, credits_entries = 0;
    int producers = 0;                // producer pictures begun
    bool title_bank = false;
};
seen_parts seen;

// Looks at the screen every SAMPLE_MS of the title sequence.
void watch_sequence()
{
    static uint64_t last = 0;
    const uint64_t now = clock_milliseconds();
    const bool bank = ui_temp_resource != nullptr;
    if (bank && !seen.title_bank && waitflag == TITLE_WAIT_Y_HIGH) {
        ++seen.producers;
        if (seen.producer == 0) seen.producer = now;
    }
    seen.title_bank = bank && waitflag == TITLE_WAIT_Y_HIGH;
    if (now < last + SAMPLE_MS) return;
    last = now;
    if (bank && waitflag == TITLE_WAIT_Y_HIGH && seen.producer != 0 && now > seen.producer + 2000) {
        seen.producer_lit = count_lit(32, 288, 40, 136);
        seen.producer_outside = count_lit(0, 320, 0, 200) - seen.producer_lit;
    }
    if (bank && waitflag == TITLE_WAIT_Y_LOW) {
        const int n = pixels_of_colour(NOTICE_LEFT, NOTICE_RIGHT, NOTICE_TOP, NOTICE_BOTTOM, NOTICE_COLOUR);
        if (n > seen.notice_pixels) seen.notice_pixels = n;
        if (seen.title == 0 && n > 0) seen.title = now;
    }
    if (logoshape.vertices != nullptr) {
        if (seen.intro == 0) seen.intro = now;
        const uint64_t in = now - seen.intro;
        const int car = pixels_of_colour(110, 210, 70, 130, CAR_COLOUR);
        if (in > 500 && in < 5500 && car > seen.car_pixels_first_phase) seen.car_pixels_first_phase = car;
        if (in > 7000 && in < 10500 && car > seen.car_pixels_fixed_phase) seen.car_pixels_fixed_phase = car;
        const int letters = pixels_of_colour(0, 320, 0, 200, LETTER_COLOUR);
        if (in > 13000 && letters > seen.letter_pixels) seen.letter_pixels = letters;
        ++seen.intro_pictures;
    }
    if (bank && waitflag == CREDITS_WAIT_Y) {
        if (seen.credits == 0) seen.credits = now;
        const int t = pixels_of_colour(0, 320, 0, 12, CREDITS_TITLE_COLOUR);
        const int e = pixels_of_colour(0, 320, 12, 130, CREDITS_ENTRY_COLOUR);
        if (t > seen.credits_title) seen.credits_title = t;
        if (e > seen.credits_entries) seen.credits_entries = e;
    }
}

// The exit question's box, drawn in the border colour over the producer
// picture (after the song has faded out).
bool exit_question_shown()
{
    return pixels_of_colour(60, 260, 70, 130, static_cast<uint8_t>(dialog_border_color)) >= 100;
}

void quit_from_menu(uint64_t t)
{
    tap(t, SDL_SCANCODE_Q, SDL_KMOD_LCTRL);
    tap(t + 300, SDL_SCANCODE_Y);
}

// No input at all: every part in its turn, then the menu (Ctrl+Q, Yes: 0).
void watch_the_title_then_quit()
{
    game_session::on_pump() = watch_sequence;
    steps() = {
        {"the main menu after the title", [] { return in_a_menu() && menu_idle_counter > 20; },
         [](uint64_t t) {
             const seen_parts& s = seen;
             std::fprintf(stderr,
                          "producer %llu (lit %d, outside %d), title %llu (notice %d), intro %llu (car %d then %d, "
                          "letters %d), credits %llu (title %d, entries %d)\n",
                          static_cast<unsigned long long>(s.producer), s.producer_lit, s.producer_outside,
                          static_cast<unsigned long long>(s.title), s.notice_pixels,
                          static_cast<unsigned long long>(s.intro), s.car_pixels_first_phase, s.car_pixels_fixed_phase,
                          s.letter_pixels, static_cast<unsigned long long>(s.credits), s.credits_title, s.credits_entries);
             if (s.producer == 0 || s.title == 0 || s.intro == 0 || s.credits == 0) check_failed("a part was never seen");
             if (!(s.producer < s.title && s.title < s.intro && s.intro < s.credits && s.credits < t))
                 check_failed("the parts come in their order");
             if (s.title - s.producer < 3500 || s.title - s.producer > 5000) check_failed("about 4 s of producer");
             if (s.intro - s.title < 3500 || s.intro - s.title > 5000) check_failed("about 4 s of title");
             if (s.credits - s.intro < 22500 || s.credits - s.intro > 24500) check_failed("23 s of intro scene");
             if (t - s.credits < 5000 || t - s.credits > 9000) check_failed("the arrow, its flash and 5 s of credits");
             if (s.producer_lit < 20000 || s.producer_outside > 300) check_failed("the producer picture in its place");
             if (s.notice_pixels < 300) check_failed("the notice under the title");
             if (s.car_pixels_first_phase > 20) check_failed("no car while the camera rides in it");
             if (s.car_pixels_fixed_phase < 40) check_failed("the car in the middle of the fixed camera's view");
             if (s.letter_pixels < 200) check_failed("the name on the plate while the camera glides");
             if (s.credits_title < 20 || s.credits_entries < 300) check_failed("the credits' headings and entries");
             quit_from_menu(t);
         }},
    };
    game_session::run_game({}, 60000);
    std::_Exit(3);
}

// Esc on the producer picture; the exit question's "No" plays the title
// again, where Space goes to the menu (Ctrl+Q, Yes: 0).
void esc_then_no()
{
    game_session::on_pump() = watch_sequence;
    steps() = {
        {"producer picture: Esc", [] { return seen.producers == 1; },
         [](uint64_t t) { tap(t + 300, SDL_SCANCODE_ESCAPE); }},
        {"the exit question: No", exit_question_shown,
         [](uint64_t t) {
             if (logoshape.vertices != nullptr || seen.title != 0) check_failed("Esc ended the title at once");
             tap(t + 100, SDL_SCANCODE_N);
         }},
        {"the title again: Space", [] { return seen.producers == 2; },
         [](uint64_t t) { tap(t + 300, SDL_SCANCODE_SPACE); }},
        {"the menu: quit", [] { return in_a_menu() && menu_idle_counter > 20; }, quit_from_menu},
    };
    game_session::run_game({}, 60000);
    std::_Exit(3);
}

// Esc on the producer picture and "Yes": the main loop returns the choice's
// index (1), which becomes the exit status.
void esc_then_yes()
{
    game_session::on_pump() = watch_sequence;
    steps() = {
        {"producer picture: Esc", [] { return seen.producers == 1; },
         [](uint64_t t) { tap(t + 300, SDL_SCANCODE_ESCAPE); }},
        {"the exit question: Yes", exit_question_shown, [](uint64_t t) { tap(t + 100, SDL_SCANCODE_Y); }},
    };
    const int status = game_session::run_game({}, 60000);
    std::fprintf(stderr, "the game returned %d\n", status);
    std::_Exit(status);
}

// Esc held on the producer picture acts once: the exit question opens once
// and waits for a key of its own (Esc's repeats would answer it "no", and
// the title would start again). Its "No" then, and Space on the title again.
void esc_held_then_no()
{
    static uint64_t esc_up = 0;
    static int questions = 0;
    static bool shown = false;
    esc_up = 0;
    questions = 0;
    shown = false;
    game_session::on_pump() = [] {
        watch_sequence();
        const bool now = exit_question_shown();
        questions += now && !shown;
        shown = now;
    };
    steps() = {
        {"producer picture: Esc held", [] { return seen.producers == 1; },
         [](uint64_t t) { esc_up = scripted_key_held(t + 300, SDL_SCANCODE_ESCAPE, 20); }},
        {"Esc let go: the question stays, No", [] { return esc_up != 0 && clock_milliseconds() > esc_up + 500; },
         [](uint64_t t) {
             std::fprintf(stderr, "the question opened %d times, %s\n", questions, shown ? "on the screen" : "gone");
             tap(t, SDL_SCANCODE_N);
         }},
        {"the title again: Space", [] { return seen.producers == 2; },
         [](uint64_t t) { tap(t + 300, SDL_SCANCODE_SPACE); }},
        {"the menu: quit", [] { return in_a_menu() && menu_idle_counter > 20; }, quit_from_menu},
    };
    game_session::run_game({}, 60000);
    std::_Exit(3);
}

class TitleSession : public GameSessionTest {};

TEST_F(TitleSession, WithoutInputTheTitleCreditsAndMenuFollowInTurn)
{
    copy_sample_data(false);
    EXPECT_EXIT(watch_the_title_then_quit(), ::testing::ExitedWithCode(0), "producer [0-9]+");
}

TEST_F(TitleSession, EscOnTheProducerPictureAsksAndNoPlaysTheTitleAgain)
{
    copy_sample_data(false);
    EXPECT_EXIT(esc_then_no(), ::testing::ExitedWithCode(0), "the menu: quit");
}

TEST_F(TitleSession, EscHeldOnTheProducerPictureAsksOnce)
{
    copy_sample_data(false);
    EXPECT_EXIT(esc_held_then_no(), ::testing::ExitedWithCode(0), "the question opened 1 times, on the screen");
}

// DOS quirk kept: the title's exit question ends the game with the index of
// the confirming choice (1), not 0 as the other exits do.
TEST_F(TitleSession, EscOnTheProducerPictureAndYesEndsWithTheChoiceAsStatus)
{
    copy_sample_data(false);
    EXPECT_EXIT(esc_then_yes(), ::testing::ExitedWithCode(1), "the game returned 1");
}

} // namespace
