// SPDX-License-Identifier: GPL-2.0-or-later
// The results screen after a driven race: the times and statistics, the
// opponent's animated comment, the track's best times with the entry of a new
// best time under a typed name, and the buttons that choose what comes next
// (the replay of the race, the race again, the main menu).
#pragma once

#include <cstdint>

#include "shell/menu_input.h"

constexpr int RESULT_BUTTONS = 5;         // four in the row, the fifth ("continue") in the middle
constexpr int RESULT_ROW_BUTTONS = 4;
constexpr int RESULT_CONTINUE_BUTTON = 4;
constexpr int16_t RESULT_SHORT_ROW_SHIFT = 36; // three buttons move this far left
constexpr int RESULT_STATISTICS_LINES = 7;
constexpr int RESULT_LINE_CHARS = 128;
constexpr int16_t RESULT_FIRST_LINE_Y = 107;
constexpr int16_t RESULT_LINE_STEP = 10;
constexpr uint16_t RESULT_FRAME_TICKS = 30; // timer ticks per opponent picture
constexpr int16_t RESULT_NAME_TIMEOUT_TICKS = 30000;

// The frame lists "lose" and "winn" of an opponent's file name the pictures
// "op0" + digit of the opponent's bank opp<n>lose or opp<n>win, one ASCII
// digit "1".."9" per frame in showing order (the list wraps at its end). The
// list ends at the first byte that is no such digit (the generator writes a
// zero after it) or at the end of the entry; at most
// OPPONENT_FRAME_LIST_MAX frames are taken. An empty or missing list shows
// "op01" alone.
constexpr int OPPONENT_FRAME_LIST_MAX = 32;

// What the race's end means for the comment and the best-time entry.
constexpr uint8_t RESULT_OUTCOME_PLAYER_WON = 0; // or raced alone and finished
constexpr uint8_t RESULT_OUTCOME_OPPONENT_WON = 1;
constexpr uint8_t RESULT_OUTCOME_NONE = 2;

// Where the buttons lie (x1 and x2 of each, all rows 174..197) and how the
// opponent's box is framed.
extern const int16_t result_button_left[RESULT_BUTTONS];
extern const int16_t result_button_right[RESULT_BUTTONS];
extern const int16_t hiscore_buttons_y1;
extern const int16_t hiscore_buttons_y2;
extern const uint8_t end_animation_border_shadow_color;

// The button highlighted in the button row while the screen waits for the
// choice (its place in the row from the left), -1 at any other time.
extern int16_t results_selection;
// The comment's variants, kept from one results screen to the next.
extern uint8_t end_opening_variant;
extern uint8_t end_outcome_variant;
extern uint8_t end_closing_variant;
extern uint8_t previous_end_opening_variant;
extern uint8_t previous_end_outcome_variant;
extern uint8_t previous_end_closing_variant;
extern const uint8_t end_text_alternate_variant[4];

// The results screen: 0 view the replay of this race, 1 race again, 2 the
// main menu.
int16_t end_hiscore();
// Enters the finish time (ticks at framespersec) into the table when it is
// good enough, asks for the driver's name with the prompt text (a dialog with
// one field), saves the table and draws it into the render window; a time
// that is not good enough only draws the table.
void enter_hiscore(uint16_t time, const char* prompt, uint8_t outcome);

// The outcome of the race that just ended (opponent or not, who finished when).
uint8_t results_outcome();
// The opponent's panel is shown: an opponent raced, unless neither finished
// and their races ended at different ticks.
int results_panel_shown(uint8_t outcome);
// The race enters the loaded table: the player finished (finish_ticks > 0),
// the race was neither continued from a replay position nor a repeated view,
// and the time in 1/20 s is below the seventh entry's.
int results_time_qualifies(uint16_t finish_ticks);
// Whether the race has best times: the track's file, read afresh, is the
// raced track, and its table is read (or made when there is none; a message
// asks for the file once when it cannot be read). A table file that is no
// table is put aside and a fresh one made, with a message saying so, or that
// the fresh one cannot be written; when it cannot be put aside, that the
// track keeps no best times (said once). A fresh table that cannot be written
// is said once per track until its table loads again. 1 with the table loaded.
int results_load_best_times();
// The statistics lines from the texts of misc (times, penalty, opponent,
// average, impact and top speed, jumps); -> how many.
int results_statistics_lines(uint8_t* misc, char lines[RESULT_STATISTICS_LINES][RESULT_LINE_CHARS]);
// Draws the variants of a fresh screen (opening and closing, each unlike the
// previous race's) with the random draws of the DOS program.
void results_choose_variants();
// The three comment text ids for the outcome (one, "d4a", without a result),
// each 3 letters and a zero; -> how many.
int results_comment_ids(uint8_t outcome, char ids[3][4]);

// Reads a frame list entry of `length` bytes (null: none) into frames; -> the
// number of frames (at least 1).
int16_t opponent_frame_list_read(const uint8_t* entry, uint32_t length, char* frames, int capacity);
// The comment's paragraph broken into lines that fit left of limit_x from x 8
// (words end at spaces; a line holds at most 79 characters); -> how many.
int results_wrap_comment(const char* paragraph, int16_t limit_x, char lines[][80], int max_lines);
// Draws picture frames[index] ("op0" + its digit) of the bank at (x, y) into
// the render window, and onto the screen as well when to_screen is set.
void end_hiscore_draw_animation_frame(uint8_t* bank, const char* frames, int16_t count, int16_t index, int16_t x,
                                      int16_t y, int to_screen);

void results_screen_reset();
