// SPDX-License-Identifier: GPL-2.0-or-later
// The results screen (see the header): statistics, the opponent's comment and
// pictures, the best-time check and entry, and the button loop.
#include "shell/results_screen.h"

#include <cstdio>
#include <cstring>

#include "audio/sound_driver.h"
#include "platform/input.h"
#include "render/bitmap_font.h"
#include "render/drawing_target.h"
#include "render/frame_camera.h"
#include "render/line_draw.h"
#include "render/race_assets.h"
#include "render/race_frame_draw.h"
#include "render/raster_2d.h"
#include "render/shape2d_bank.h"
#include "render/shape_blit.h"
#include "render/text_format.h"
#include "render/window_pool.h"
#include "runtime/file_load.h"
#include "runtime/legacy_int.h"
#include "runtime/mmgr.h"
#include "runtime/random.h"
#include "runtime/resource_file.h"
#include "runtime/video_geometry.h"
#include "shell/best_times.h"
#include "shell/dialog.h"
#include "shell/ingame_keys.h"
#include "shell/main_menu.h"
#include "shell/opponent_animation.h"
#include "shell/race_state.h"
#include "shell/startup.h"
#include "shell/text_entry.h"
#include "simulation/car_data.h"
#include "simulation/crash_state.h"
#include "simulation/game_state.h"
#include "simulation/track_file.h"

// Five hit rectangles, each 72 pixels wide (4..75 inclusive): the first four sit at an 80-pixel
// pitch across the row, and the fifth (128..199) is the single button drawn by wait_to_enter.
const int16_t result_button_left[RESULT_BUTTONS] = {4, 84, 164, 244, 128};
const int16_t result_button_right[RESULT_BUTTONS] = {75, 155, 235, 315, 199};
// The rows 174..197 inclusive, 24 pixels high; the buttons themselves are drawn 21 high from y 175
// inside this band.
const int16_t hiscore_buttons_y1 = 174;
const int16_t hiscore_buttons_y2 = 197;
const uint8_t end_animation_border_shadow_color = 8;

// Holds the highlighted index while results_pass waits for a choice, and -1 at any other time
// (after a choice and after results_screen_reset).
int16_t results_selection = -1;
// The opening and closing variants come from variant_of, so they lie in 0..2; the outcome variant
// is set in prepare_comment and lies in 0..3.
uint8_t end_opening_variant;
uint8_t end_outcome_variant;
uint8_t end_closing_variant;
// The variants of the previous comment, kept so that results_choose_variants can avoid picking the
// same opening or closing twice in a row.
uint8_t previous_end_opening_variant;
uint8_t previous_end_outcome_variant;
uint8_t previous_end_closing_variant;
// Replacement for a variant that repeats the previous one, indexed by that variant: 0 becomes 2, 1
// becomes 0 and 2 becomes 1, so the result always differs from the repeat.
const uint8_t end_text_alternate_variant[4] = {2, 0, 1, 0};

namespace {

// The upper panel covers rows 0..99 and the lower panel starts at 101 with 99 rows, leaving row
// 100 between them.
constexpr int16_t PANEL_HEIGHT = 100;
constexpr int16_t LOWER_PANEL_Y = 101;
constexpr int16_t LOWER_PANEL_HEIGHT = 99;
constexpr int16_t BUTTON_Y = 175;
constexpr int16_t BUTTON_WIDTH = 70;
constexpr int16_t BUTTON_HEIGHT = 21;
constexpr uint8_t BUTTON_TEXT_COLOUR = 0;
constexpr int16_t OPPONENT_BOX_RIGHT = 312;
constexpr int16_t OPPONENT_BOX_ROWS = 99;
constexpr int16_t COMMENT_X = 8;
constexpr int16_t COMMENT_Y = 8;
constexpr int16_t COMMENT_STEP = 8;
constexpr int16_t COMMENT_MARGIN = 16;
// 79 characters plus the terminator fill the 80-character lines that results_wrap_comment writes.
constexpr int COMMENT_LINE_CHARS = 79;
constexpr int COMMENT_LINES = 12;
constexpr int COMMENT_TEXT_CHARS = 128;
// Room for three texts of up to 127 characters, the two joining spaces and the terminator (3 * 128
// + 4 = 388).
constexpr int COMMENT_PARAGRAPH_CHARS = 3 * COMMENT_TEXT_CHARS + 4;
constexpr int16_t NO_BEST_TIMES_Y = 50;
constexpr int16_t NAME_FIELD_VALUES = 2;
constexpr uint16_t VARIANT_CHOICES = 3;
// Bits of replay_recording_flags: with either bit set a finish time never qualifies, and bit 4
// also keeps the previous comment variants.
constexpr uint16_t RECORDING_CONTINUED = 2;
constexpr uint16_t RECORDING_REPEATED_VIEW = 4;
// The fixed elapsed ticks that wait_to_enter passes to input_checking on each loop, whether or not
// an outcome was decided.
constexpr uint16_t WAIT_ELAPSED_TICKS = 3;
constexpr uint16_t WAIT_ELAPSED_TICKS_NO_RESULT = 1;
constexpr int16_t OPPONENT_GROUP = 4; // "opp1.*" must be there

// The buttons of the row by their number (the result is the number - 1).
enum result_button : int16_t { BUTTON_TOGGLE = 0, BUTTON_REPLAY = 1, BUTTON_AGAIN = 2, BUTTON_MENU = 3 };

// The songs of the screen.
constexpr const char* VICTORY_SONG = "skidvict";
constexpr const char* VICTORY_SONG_NAME = "VICT";
constexpr const char* RACE_END_SONG = "skidover";
constexpr const char* RACE_END_SONG_NAME = "OVER";
constexpr const char* SONG_VOICES = "skidms";

// Appends text after the terminated string already in buffer and stops at capacity - 1 characters,
// so longer text is cut silently; for example "abc" plus "xyz" with capacity 5 gives "abcx" and
// returns 4.
size_t append(char* buffer, size_t capacity, const char* text)
{
    size_t at = std::strlen(buffer);
    for (const char* p = text; *p != '\0' && at + 1 < capacity; ++p) buffer[at++] = *p;
    buffer[at] = '\0';
    return at;
}

// The resource text goes through a RESULT_LINE_CHARS scratch buffer, so it is cut both there and
// by the capacity of buffer.
void append_text(uint8_t* file, const char* id, char* buffer, size_t capacity)
{
    char text[RESULT_LINE_CHARS];
    resource_text_copy(file, id, text, sizeof text);
    append(buffer, capacity, text);
}

void append_time(uint16_t ticks, char* buffer, size_t capacity)
{
    char text[RESULT_LINE_CHARS];
    format_frame_as_string(text, sizeof text, ticks, 1);
    append(buffer, capacity, text);
}

void append_number(uint16_t value, char* buffer, size_t capacity)
{
    char text[RESULT_LINE_CHARS];
    format_integer(text, sizeof text, as_i16(value), 0, 3);
    append(buffer, capacity, text);
}

// Mend: at 10 ticks a second the doubled time of a race past 32767 ticks
// (about 55 minutes; the recording window slides on) wrapped and entered as a
// tiny record; it is held at the empty time, the largest the table holds,
// which never ranks.
uint16_t in_twentieths(uint16_t ticks)
{
    if (framespersec != 10) return ticks;
    // Doubled in 32 bits, so 40000 ticks become 80000 and are clamped rather than wrapping; 600
    // ticks give 1200.
    const uint32_t doubled = static_cast<uint32_t>(ticks) * 2;
    return doubled > HIGHSCORE_EMPTY_TIME ? HIGHSCORE_EMPTY_TIME : static_cast<uint16_t>(doubled);
}

// value mod 3 computed as value - (value / 3) * 3; for example 10 gives 10 - 9 = 1.
uint16_t variant_of(uint16_t value) { return as_u16(value - legacy_u16_div_or_zero(value, VARIANT_CHOICES) * VARIANT_CHOICES); }

// The screen's state while it is shown.
struct results_view {
    // The off-screen copy of the whole screen; everything is drawn here first and shown through
    // show_window.
    sprite* window = nullptr;
    uint8_t* misc = nullptr;
    uint8_t* opponent_file = nullptr;
    uint8_t* bank = nullptr;
    // Digit characters '1'..'9', each naming a picture "op0" + digit in bank; there is always at
    // least one.
    char frames[OPPONENT_FRAME_LIST_MAX] = {};
    int16_t frame_count = 0;
    int16_t frame_index = 0;
    uint16_t frame_ticks = 0;
    // With no opponent picture the box edge stays at 312, which also sets the comment's wrap limit
    // to 312 - 16.
    int16_t box_x = OPPONENT_BOX_RIGHT;
    int16_t box_y = 0;
    bool box = false;
    uint8_t outcome = RESULT_OUTCOME_NONE;
    // True when the upper panel belongs to the opponent (a valid opponent and
    // results_panel_shown); otherwise the upper area holds the table or a message.
    bool panel = false;
    bool best_times = false;
    // A best-time entry still pending; it is cleared once enter_hiscore has run, so a later pass
    // never enters the same time twice.
    bool qualifies = false;
    // Switches the upper panel from the opponent to the best-time table; the toggle button flips
    // it and so does entering a time.
    bool show_table = false;
    int16_t blit_mode = 0; // the dissolve the first time
    char prompt[RESULT_LINE_CHARS] = {};
};

// Copies the window to video with the current blit mode, then falls back to the plain mode so only
// the first showing uses the initial one, and restarts the menu animation timers for the
// highlight.
void show_window(results_view& v)
{
    mouse_draw_opaque_check();
    sprite_blit_to_video(v.window, v.blit_mode);
    mouse_draw_opaque_check();
    mouse_draw_transparent_check();
    v.blit_mode = BLIT_TO_VIDEO_PLAIN;
    menu_reset_animation_timers();
}

// A full-width beveled button with no label, used as a panel background.
void draw_panel(int16_t y, int16_t height)
{
    draw_button(nullptr, 0, y, SCREEN_WIDTH, height, button_top_color, button_bottom_color, button_fill_color, 0);
}

// Fills from the left of the first row button to the right of the last one (4..315, 312 x 24) so
// that old labels and highlights are erased before the row is redrawn.
void clear_button_row()
{
    sprite_select_render_window();
    sprite_fill_rect(result_button_left[0], hiscore_buttons_y1, as_i16(result_button_right[RESULT_ROW_BUTTONS - 1] -
                                                                       result_button_left[0] + 1),
                     as_i16(hiscore_buttons_y2 - hiscore_buttons_y1 + 1), button_fill_color);
}

// The label is drawn at x1 + 1 and 70 wide, so it sits inside the 72-wide hit rectangle.
void draw_result_button(uint8_t* misc, const char* id, const menu_button_rect& r)
{
    char label[RESULT_LINE_CHARS];
    resource_text_copy(misc, id, label, sizeof label);
    draw_button(label, as_i16(r.x1 + 1), BUTTON_Y, BUTTON_WIDTH, BUTTON_HEIGHT, button_top_color, button_bottom_color,
                button_fill_color, BUTTON_TEXT_COLOUR);
}

// shift moves the rectangle left, which the three-button row uses to recentre itself.
menu_button_rect result_rect(int index, int16_t shift)
{
    return {as_i16(result_button_left[index] - shift), as_i16(result_button_right[index] - shift), hiscore_buttons_y1,
            hiscore_buttons_y2};
}

// Each line is centred horizontally and stacked RESULT_LINE_STEP apart from RESULT_FIRST_LINE_Y.
void draw_statistics(uint8_t* misc)
{
    char lines[RESULT_STATISTICS_LINES][RESULT_LINE_CHARS];
    const int count = results_statistics_lines(misc, lines);
    for (int i = 0; i < count; ++i)
        hiscore_draw_text(lines[i], font_centered_text_x(lines[i]), as_i16(RESULT_FIRST_LINE_Y + RESULT_LINE_STEP * i),
                          as_u8(dialog_fnt_colour), 0);
}

void play_song(uint8_t outcome)
{
    // The victory song plays only when the player beat an opponent; every other ending plays the
    // race-end song.
    if (outcome == RESULT_OUTCOME_PLAYER_WON && gameconfig.opponent_number != 0)
        file_load_audiores(VICTORY_SONG, SONG_VOICES, VICTORY_SONG_NAME);
    else
        file_load_audiores(RACE_END_SONG, SONG_VOICES, RACE_END_SONG_NAME);
}

// The opponent's bank and frame list for the outcome, and the variants.
void prepare_comment(results_view& v)
{
    // When the repeated-view bit is set, the opening and closing variants stay as they were last
    // chosen.
    if ((replay_recording_flags & RECORDING_REPEATED_VIEW) == 0) results_choose_variants();
    const uint8_t n = gameconfig.opponent_number;
    const bool won = v.outcome == RESULT_OUTCOME_OPPONENT_WON;
    // The picture bank is named "opp" + the opponent digit + "win" or "lose"; for example opponent
    // 3 winning gives "opp3win".
    char bank_name[12] = {'o', 'p', 'p', static_cast<char>('0' + n), 0};
    append(bank_name, sizeof bank_name, won ? "win" : "lose");
    const uint8_t* list = nullptr;
    // With no opponent file or no such entry the list stays null, and opponent_frame_list_read
    // then falls back to the single frame "1".
    if (v.opponent_file != nullptr) list = locate_resource(v.opponent_file, won ? "winn" : "lose", RESOURCE_MODE_NOFATAL);
    v.frame_count = opponent_frame_list_read(list, resource_entry_length(v.opponent_file, list), v.frames,
                                             OPPONENT_FRAME_LIST_MAX);
    const uint16_t random = as_u16(get_tobalrandom() + gState_frame);
    // The comment's remark: "v" + 2 + a..d when the opponent won (c, d when
    // the player finished behind it), else "d" + 2 + a..d.
    if (won)
        end_outcome_variant = as_u8((random & 1) + (gState_total_finish_time != 0 ? 2 : 0));
    else
        end_outcome_variant = as_u8(random & 3);
    // The bank may come back null, in which case draw_opponent_panel draws no box and the comment
    // wraps at the full width.
    v.bank = file_load_shape2d_nofatal(bank_name);
    // The high-resolution clip is loaded only when a winner was decided; end_hiscore unloads it on
    // every exit.
    if (v.outcome != RESULT_OUTCOME_NONE) opponent_animation_load(n, won ? 1 : 0);
}

void draw_comment(results_view& v)
{
    // One id when no winner was decided and three otherwise; the texts are joined with a single
    // space, and none is added next to an empty text.
    char ids[3][4];
    const int count = results_comment_ids(v.outcome, ids);
    char paragraph[COMMENT_PARAGRAPH_CHARS] = {};
    for (int i = 0; i < count; ++i) {
        char text[COMMENT_TEXT_CHARS];
        resource_text_copy(v.opponent_file, ids[i], text, sizeof text);
        if (paragraph[0] != '\0' && text[0] != '\0') append(paragraph, sizeof paragraph, " ");
        append(paragraph, sizeof paragraph, text);
    }
    // The active font is saved and restored afterwards, so the statistics and buttons keep their
    // font even when the comment uses fontnptr.
    uint8_t* previous_font = active_font_definition;
    if (fontnptr != nullptr) font_set_fontdef2(fontnptr);
    font_set_colors(0, 0);
    char lines[COMMENT_LINES][80];
    // Lines wrap 16 pixels left of the opponent box; text beyond COMMENT_LINES lines is dropped.
    const int n = results_wrap_comment(paragraph, as_i16(v.box_x - COMMENT_MARGIN), lines, COMMENT_LINES);
    for (int i = 0; i < n; ++i) font_draw_text(lines[i], COMMENT_X, as_i16(COMMENT_Y + COMMENT_STEP * i));
    if (previous_font != nullptr) font_set_fontdef2(previous_font);
}

// The upper panel with the opponent's box, its first picture and the comment.
void draw_opponent_panel(results_view& v)
{
    sprite_select_render_window();
    // "op01" sets the box size; its absence means no box and no animation.
    uint8_t* first = v.bank != nullptr ? locate_shape_nofatal(v.bank, "op01") : nullptr;
    v.box = first != nullptr;
    v.box_x = OPPONENT_BOX_RIGHT;
    if (v.box) {
        const int16_t w = as_i16(shape2d_get_width(first) * video_shape_width_scale);
        const int16_t h = as_i16(shape2d_get_height(first));
        v.box_x = as_i16(OPPONENT_BOX_RIGHT - w);
        // The box is centred vertically in the 99 rows of the panel; for example a picture 61 high
        // gives (99 - 61) / 2 = 19.
        v.box_y = legacy_s16_div_or_zero(as_i16(OPPONENT_BOX_ROWS - h), 2);
        // The border lies 3 pixels outside the picture, so it measures w + 5 by h + 5.
        draw_three_color_beveled_border(as_i16(v.box_x - 3), as_i16(v.box_y - 3), as_i16(w + 5), as_i16(h + 5),
                                        dialog_fnt_colour, 0, end_animation_border_shadow_color);
        v.frame_index = 0;
        v.frame_ticks = 0;
        // Frame 0 goes to the window only; it reaches the screen when the window is next shown.
        end_hiscore_draw_animation_frame(v.bank, v.frames, v.frame_count, 0, v.box_x, v.box_y, 0);
    }
    draw_comment(v);
}

// The opponent's pictures move on with the elapsed timer ticks; the
// high-resolution clip is drawn over the box in that mode.
void animate(results_view& v, uint16_t elapsed)
{
    // Nothing moves when there is no box or when the table covers the upper panel.
    if (!v.box || v.show_table) return;
    v.frame_ticks = as_u16(v.frame_ticks + elapsed);
    // Once enough ticks have gathered the counter restarts at zero, dropping the excess, and the
    // index wraps to 0 after the last frame.
    if (v.frame_ticks >= RESULT_FRAME_TICKS) {
        v.frame_ticks = 0;
        v.frame_index = as_i16(v.frame_index + 1);
        if (v.frame_index >= v.frame_count) v.frame_index = 0;
        // Drawn to both the window and the screen, so the frame shows at once and survives the
        // next show_window.
        end_hiscore_draw_animation_frame(v.bank, v.frames, v.frame_count, v.frame_index, v.box_x, v.box_y, 1);
    }
    // Drawn on the screen sprite on every call, on top of the box, whenever keenscan_enabled is
    // set.
    if (keenscan_enabled != 0) {
        uint8_t* first = locate_shape_nofatal(v.bank, "op01");
        if (first != nullptr)
            opponent_animation_draw(&screen_sprite, v.box_x, v.box_y,
                                    as_i16(shape2d_get_width(first) * video_shape_width_scale),
                                    as_i16(shape2d_get_height(first)));
    }
}

void handle_hot_key(results_view& v, uint16_t key)
{
    // The window is copied to video again after the shortcut is handled.
    handle_ingame_kb_shortcuts(key);
    show_window(v);
}

// A race good enough for the table, with the comment on the screen: the
// "continue" button until Enter, Space or Esc.
void wait_to_enter(results_view& v)
{
    // All five rectangles are built so that the highlight can index them by button number, but
    // only the fifth one is shown here.
    const menu_button_rect rects[RESULT_BUTTONS] = {result_rect(0, 0), result_rect(1, 0), result_rect(2, 0),
                                                    result_rect(3, 0), result_rect(RESULT_CONTINUE_BUTTON, 0)};
    sprite_select_render_window();
    draw_result_button(v.misc, "bct", rects[RESULT_CONTINUE_BUTTON]);
    show_window(v);
    const uint16_t fixed = v.outcome == RESULT_OUTCOME_NONE ? WAIT_ELAPSED_TICKS_NO_RESULT : WAIT_ELAPSED_TICKS;
    for (;;) {
        // The ticks spent animating the highlight also drive the opponent's pictures.
        const uint16_t elapsed = menu_animate_button_highlight(RESULT_CONTINUE_BUTTON, rects, menu_highlight_second_color,
                                                               menu_highlight_first_color);
        animate(v, elapsed);
        const uint16_t key = input_checking(fixed);
        if (key == KEY_F12 || key == KEY_SHIFT_F12) handle_hot_key(v, key);
        // Only these three keys leave; a mouse hit does nothing here.
        if (key == KEY_ENTER || key == KEY_SPACE || key == KEY_ESC) break;
    }
    // Held off here, not by the check_input before the name: the table's
    // picture dissolves in first, and its look at the keys comes between.
    kb_consume_last_key();
}

// One pass: the upper panel, the buttons, then the choice. -> the button taken.
int16_t results_pass(results_view& v)
{
    sprite_select_render_window();
    if (v.panel) {
        draw_panel(0, PANEL_HEIGHT);
        if (v.show_table) {
            highscore_draw_table();
        } else {
            draw_opponent_panel(v);
            // After the wait, the upper panel and the button row are cleared before the name
            // dialog, and the table then takes the upper panel for the rest of the screen.
            if (v.qualifies) {
                wait_to_enter(v);
                sprite_select_render_window();
                draw_panel(0, PANEL_HEIGHT);
                clear_button_row();
                enter_hiscore(gState_total_finish_time, v.prompt, v.outcome);
                v.qualifies = false;
                v.show_table = true;
            }
        }
    } else if (!v.best_times) {
        char text[RESULT_LINE_CHARS];
        resource_text_copy(v.misc, "hna", text, sizeof text);
        hiscore_draw_text(text, font_centered_text_x(text), NO_BEST_TIMES_Y, as_u8(dialog_fnt_colour), 0);
    } else if (v.qualifies) {
        enter_hiscore(gState_total_finish_time, v.prompt, RESULT_OUTCOME_PLAYER_WON);
        v.qualifies = false;
    } else {
        highscore_draw_table();
    }

    // The offered buttons by their number, and where each lies.
    int16_t numbers[RESULT_ROW_BUTTONS];
    menu_button_rect rects[RESULT_ROW_BUTTONS];
    const char* labels[RESULT_ROW_BUTTONS];
    int count = 0;
    // Four buttons appear only with both the opponent panel and a table; otherwise three buttons
    // use positions 1..3 moved left by RESULT_SHORT_ROW_SHIFT, and there is no toggle.
    if (v.panel && v.best_times) {
        numbers[count] = BUTTON_TOGGLE;
        labels[count++] = v.show_table ? "bev" : "bhi";
        numbers[count] = BUTTON_REPLAY;
        labels[count++] = "brp";
        numbers[count] = BUTTON_AGAIN;
        labels[count++] = "bra";
        numbers[count] = BUTTON_MENU;
        labels[count++] = "bmm";
        for (int i = 0; i < count; ++i) rects[i] = result_rect(i, 0);
    } else {
        numbers[count] = BUTTON_REPLAY;
        labels[count++] = "brp";
        numbers[count] = BUTTON_AGAIN;
        // The again button's label depends on whether the opponent panel is shown.
        labels[count++] = v.panel ? "bra" : "bdr";
        numbers[count] = BUTTON_MENU;
        labels[count++] = "bmm";
        for (int i = 0; i < count; ++i) rects[i] = result_rect(i + 1, RESULT_SHORT_ROW_SHIFT);
    }
    clear_button_row();
    for (int i = 0; i < count; ++i) draw_result_button(v.misc, labels[i], rects[i]);
    show_window(v);

    // The highlight starts on the replay button: index 1 in the four-button row and 0 in the
    // three-button row. Both rows contain it, so the scan always stops.
    int16_t selection = 0;
    while (numbers[selection] != BUTTON_REPLAY) ++selection;
    int16_t drawn = selection;
    for (;;) {
        // The old highlight is erased by showing the window again before the new one is drawn.
        if (selection != drawn) {
            // The old highlight goes with a fresh copy of the picture.
            show_window(v);
            drawn = selection;
        }
        results_selection = selection;
        const uint16_t elapsed =
            menu_animate_button_highlight(selection, rects, menu_highlight_second_color, menu_highlight_first_color);
        if (v.panel && !v.show_table) animate(v, elapsed);
        const uint16_t key = input_checking(elapsed);
        // A mouse hit only moves the selection; taking it still needs Enter or Space.
        const int16_t hit = mouse_multi_hittest(static_cast<int16_t>(count), rects);
        if (hit >= 0) selection = hit;
        // The returned value is the button number, which end_hiscore turns into its result.
        if (key == KEY_ENTER || key == KEY_SPACE) {
            kb_consume_last_key();
            results_selection = -1;
            return numbers[selection];
        }
        // Left and right wrap around; for example with three buttons, Left from 0 goes to 2.
        if (key == KEY_LEFT) selection = selection == 0 ? as_i16(count - 1) : as_i16(selection - 1);
        if (key == KEY_RIGHT) selection = selection == count - 1 ? 0 : as_i16(selection + 1);
        if (key == KEY_F12 || key == KEY_SHIFT_F12) {
            handle_hot_key(v, key);
            // handle_hot_key has already shown the window, which erased the highlight, so no
            // second copy is needed.
            drawn = selection;
        }
    }
}

// The best-time file that could not be put aside, once the player was told
// (empty none).
char damaged_file_told[FILE_PATH_BUF_CHARS];
// The best-time file that could not be written afresh, once the player was
// told (empty none; forgotten when its table loads again).
char unsaved_file_told[FILE_PATH_BUF_CHARS];
// The track file the best times belong to, as read to compare it.
uint8_t best_times_track[TRACK_MAP_SIZE];

// True the first time for a path in a row: the path is kept in the slot.
bool tell_once(char (&told)[FILE_PATH_BUF_CHARS], const char* path)
{
    // Returns false when the same path was the last one told; for example, with "a" stored, "a"
    // gives false, while "b" gives true and replaces it.
    if (std::strcmp(told, path) == 0) return false;
    std::snprintf(told, sizeof told, "%s", path);
    return true;
}

} // namespace

int results_load_best_times()
{
    // Zero-filled before the copy so the name ends in a terminator after the track name.
    char name[10] = {};
    std::memcpy(name, gameconfig.track_name, sizeof gameconfig.track_name);
    char path[FILE_PATH_BUF_CHARS];
    char hig[FILE_PATH_BUF_CHARS];
    // A path that cannot be built means no best times.
    if (highscore_track_path(hig, FILE_PATH_BUF_CHARS) == 0 ||
        file_build_path(track_directory, name, ".trk", path, FILE_PATH_BUF_CHARS) == 0)
        return 0;
    // Mend: the DOS program compared the track's chunk from the cache, which
    // is stale after the editor saved the track again or for a track of the
    // same name in another directory, and compared 901 bytes of whatever
    // size the file had; the file is read afresh here and taken only at
    // exactly 1802 bytes that pass the track check.
    uint8_t (&track)[TRACK_MAP_SIZE] = best_times_track;
    // track_file_read returns 0 on success; after a failure the player may ask for one more try,
    // and a non-zero answer retries once.
    bool read = track_file_read(path, track) == 0;
    const char* request = dialog_text("ihd");
    if (!read && request != nullptr) {
        const int16_t answer = show_message(request);
        if (answer != 0) read = track_file_read(path, track) == 0;
    }
    // The file's first TRACK_CELLS + 1 bytes must match the loaded track exactly, otherwise the
    // table is not used.
    if (!read || std::memcmp(track, track_element_map, TRACK_CELLS + 1) != 0) return 0;
    // The first attempt never creates a file; the missing and unreadable cases are handled below.
    int16_t loaded = highscore_load_or_create(0);
    // Mend: the DOS program wrote a fresh table over any file it could not
    // read, losing the seven best times of a file it could not open for the
    // moment; a fresh table is made only when there is no file at all.
    if (loaded == HIGHSCORE_MISSING) {
        loaded = highscore_load_or_create(1);
        // Mend: a fresh table that cannot be written (a full disk, a folder
        // that cannot be written) left the track without best times without
        // a word; the player is told once per track.
        if (loaded != HIGHSCORE_OK && tell_once(unsaved_file_told, hig)) show_message(dialog_text("hgw"));
    }
    // A file that is there but no table would keep the track without best
    // times for good: it is kept under a name of its own and a fresh table
    // started, and the player is told so once, or that the fresh table cannot
    // be written either.
    if (loaded == HIGHSCORE_UNREADABLE) {
        char kept[FILE_PATH_BUF_CHARS];
        // A positive result means the file was put aside under the name written to kept, and a
        // negative one that it could not be. With zero, no message is shown and loaded stays
        // unreadable, so the result is 0.
        const int16_t aside = highscore_set_aside_damaged(kept, FILE_PATH_BUF_CHARS);
        if (aside > 0) {
            loaded = highscore_load_or_create(1);
            const bool started = loaded == HIGHSCORE_OK;
            if (!started) tell_once(unsaved_file_told, hig);
            char text[DIALOG_LINE_CHARS * 2];
            std::snprintf(text, sizeof text, "%s%s%c%s", dialog_text("hg1"), kept, DIALOG_LINE_BREAK,
                          dialog_text(started ? "hg2" : "hg3"));
            show_message(text);
        } else if (aside < 0 && tell_once(damaged_file_told, hig)) {
            show_message(dialog_text("hgk"));
        }
    }
    // A path that loads again clears the unsaved slot, so a later failure for that track is told
    // again.
    if (loaded == HIGHSCORE_OK && std::strcmp(unsaved_file_told, hig) == 0) unsaved_file_told[0] = '\0';
    return loaded == HIGHSCORE_OK ? 1 : 0;
}


// On equal finish times the player wins; an opponent that finished beats a player who did not; if
// neither finished there is no outcome. For example, player 1200 and opponent 1200 gives player
// won.
uint8_t results_outcome()
{
    if (gameconfig.opponent_number == 0) return RESULT_OUTCOME_NONE;
    const bool player_finished = gState_total_finish_time != 0;
    if (gState_opponent_finish_time != 0)
        return player_finished && gState_total_finish_time <= gState_opponent_finish_time ? RESULT_OUTCOME_PLAYER_WON
                                                                                          : RESULT_OUTCOME_OPPONENT_WON;
    return player_finished ? RESULT_OUTCOME_PLAYER_WON : RESULT_OUTCOME_NONE;
}

// The opponent panel is hidden only when no winner was decided and the two cars ended on different
// frames.
int results_panel_shown(uint8_t outcome)
{
    if (gameconfig.opponent_number == 0) return 0;
    return outcome == RESULT_OUTCOME_NONE && gState_pEndFrame != gState_oEndFrame ? 0 : 1;
}

int results_time_qualifies(uint16_t finish_ticks)
{
    // A finish time of zero means the player did not finish, which never qualifies.
    if (finish_ticks == 0) return 0;
    if ((replay_recording_flags & (RECORDING_CONTINUED | RECORDING_REPEATED_VIEW)) != 0) return 0;
    // The time must be strictly below the last ranked time, so equalling the seventh entry does
    // not qualify.
    return in_twentieths(finish_ticks) < highscore_rank_time(HIGHSCORE_ENTRIES - 1) ? 1 : 0;
}

// Between 3 and 7 lines: elapsed time, average speed and top speed always appear, while the
// penalty, opponent, impact and jump lines appear only when they apply.
int results_statistics_lines(uint8_t* misc, char lines[RESULT_STATISTICS_LINES][RESULT_LINE_CHARS])
{
    const size_t cap = RESULT_LINE_CHARS;
    int n = 0;
    for (int i = 0; i < RESULT_STATISTICS_LINES; ++i) lines[i][0] = '\0';
    const bool finished = gState_total_finish_time != 0;
    append_text(misc, "elt", lines[n], cap);
    if (finished) {
        // The elapsed time shown excludes the penalty, which gets its own line.
        append_time(as_u16(gState_total_finish_time - gState_penalty), lines[n], cap);
        if ((replay_recording_flags & RECORDING_CONTINUED) != 0) append_text(misc, "con", lines[n], cap);
    } else {
        append_text(misc, "dnf", lines[n], cap);
    }
    ++n;
    if (gState_penalty != 0) {
        append_text(misc, "ppt", lines[n], cap);
        append_time(gState_penalty, lines[n], cap);
        ++n;
    }
    if (gameconfig.opponent_number != 0) {
        if (gState_opponent_finish_time != 0) {
            append_text(misc, results_outcome() == RESULT_OUTCOME_PLAYER_WON ? "olt" : "owt", lines[n], cap);
            append_time(gState_opponent_finish_time, lines[n], cap);
        } else {
            append_text(misc, "olt", lines[n], cap);
            append_text(misc, "dnf", lines[n], cap);
        }
        ++n;
    }
    // Both the tick sum and the average use 16-bit and shifted arithmetic, so a race of zero ticks
    // gives an average of 0 instead of a division.
    const uint16_t race_ticks = as_u16(elapsed_time1 + gState_pEndFrame);
    const uint32_t average =
        race_ticks == 0 ? 0 : legacy_u32_div_or_zero(static_cast<uint32_t>(gState_travDist), race_ticks) >> 8;
    append_text(misc, "avs", lines[n], cap);
    append_number(as_u16(static_cast<int32_t>(average)), lines[n], cap);
    append_text(misc, "mph", lines[n], cap);
    ++n;
    if (gState_impactSpeed != 0) {
        append_text(misc, "imp", lines[n], cap);
        // Speeds carry 8 fraction bits; the shift keeps the whole miles per hour.
        append_number(static_cast<uint16_t>(gState_impactSpeed >> 8), lines[n], cap);
        append_text(misc, "mph", lines[n], cap);
        ++n;
    }
    append_text(misc, "top", lines[n], cap);
    append_number(static_cast<uint16_t>(gState_topSpeed >> 8), lines[n], cap);
    append_text(misc, "mph", lines[n], cap);
    ++n;
    if (gState_jumpCount != 0) {
        append_text(misc, "jum", lines[n], cap);
        append_number(gState_jumpCount, lines[n], cap);
        ++n;
    }
    return n;
}

void results_choose_variants()
{
    previous_end_opening_variant = end_opening_variant;
    previous_end_outcome_variant = end_outcome_variant;
    previous_end_closing_variant = end_closing_variant;
    // A new variant that equals the previous one is swapped through end_text_alternate_variant, so
    // consecutive comments differ in their opening and in their closing.
    end_opening_variant = as_u8(variant_of(get_super_random()));
    if (end_opening_variant == previous_end_opening_variant)
        end_opening_variant = end_text_alternate_variant[end_opening_variant & 3];
    end_closing_variant = as_u8(variant_of(get_super_random()));
    if (end_closing_variant == previous_end_closing_variant)
        end_closing_variant = end_text_alternate_variant[end_closing_variant & 3];
    // DOS quirk: one more draw whose value is not used. Kept on purpose: the
    // random generators stay where the DOS program left them.
    get_super_random();
}

int results_comment_ids(uint8_t outcome, char ids[3][4])
{
    // With no outcome there is a single id; otherwise the three ids are letter + part digit +
    // variant letter, so an opponent win with variants {2, 1, 0} gives "v1c", "v2b" and "v3a".
    if (outcome == RESULT_OUTCOME_NONE) {
        std::memcpy(ids[0], "d4a", 4);
        return 1;
    }
    const char letter = outcome == RESULT_OUTCOME_OPPONENT_WON ? 'v' : 'd';
    const uint8_t variants[3] = {end_opening_variant, end_outcome_variant, end_closing_variant};
    for (int i = 0; i < 3; ++i) {
        ids[i][0] = letter;
        ids[i][1] = static_cast<char>('1' + i);
        ids[i][2] = static_cast<char>('a' + (variants[i] & 3));
        ids[i][3] = '\0';
    }
    return 3;
}

// Copies the leading bytes '1'..'9' up to length or capacity and stops at the first other byte, so
// "1232x" gives four frames. An empty result becomes "1" when capacity allows.
int16_t opponent_frame_list_read(const uint8_t* entry, uint32_t length, char* frames, int capacity)
{
    int16_t count = 0;
    if (entry != nullptr)
        while (count < capacity && static_cast<uint32_t>(count) < length && entry[count] >= '1' && entry[count] <= '9') {
            frames[count] = static_cast<char>(entry[count]);
            ++count;
        }
    if (count == 0 && capacity > 0) {
        frames[0] = '1';
        count = 1;
    }
    return count;
}

// Greedy wrapping at spaces: a word joins the line unless the line would reach limit_x or exceed
// 79 characters. The first word of a line is always taken, cut to 79 characters even if too wide,
// and words past max_lines are dropped.
int results_wrap_comment(const char* paragraph, int16_t limit_x, char lines[][80], int max_lines)
{
    int n = 0;
    char line[COMMENT_LINE_CHARS + 1] = {};
    size_t length = 0;
    const char* p = paragraph;
    while (*p != '\0' && n < max_lines) {
        while (*p == ' ') ++p;
        if (*p == '\0') break;
        const char* end = p;
        while (*end != '\0' && *end != ' ') ++end;
        const size_t word = static_cast<size_t>(end - p);
        char candidate[2 * COMMENT_LINE_CHARS + 2];
        size_t c = 0;
        for (size_t i = 0; i < length; ++i) candidate[c++] = line[i];
        if (length != 0) candidate[c++] = ' ';
        // Bounded so the candidate never exceeds 79 + 1 + 79 characters, which fits its
        // 160-character buffer together with the terminator.
        for (size_t i = 0; i < word && c < COMMENT_LINE_CHARS + 1 + length; ++i) candidate[c++] = p[i];
        candidate[c] = '\0';
        const bool too_wide = COMMENT_X + font_text_width(candidate) >= limit_x;
        const bool too_long = c > static_cast<size_t>(COMMENT_LINE_CHARS);
        // Only a non-empty line is emitted; the word that did not fit then starts the next line.
        if (length != 0 && (too_wide || too_long)) {
            std::memcpy(lines[n++], line, length + 1);
            length = 0;
            for (size_t i = 0; i < word && length < static_cast<size_t>(COMMENT_LINE_CHARS); ++i) line[length++] = p[i];
            line[length] = '\0';
        } else {
            length = c < static_cast<size_t>(COMMENT_LINE_CHARS) ? c : static_cast<size_t>(COMMENT_LINE_CHARS);
            std::memcpy(line, candidate, length);
            line[length] = '\0';
        }
        p = end;
    }
    // The last partial line is kept only while there is room for it.
    if (length != 0 && n < max_lines) std::memcpy(lines[n++], line, length + 1);
    return n;
}

void end_hiscore_draw_animation_frame(uint8_t* bank, const char* frames, int16_t count, int16_t index, int16_t x,
                                      int16_t y, int to_screen)
{
    // A null bank, an index out of range or a missing picture draws nothing.
    if (bank == nullptr || index < 0 || index >= count) return;
    const char id[5] = {'o', 'p', '0', frames[index], 0};
    uint8_t* picture = locate_shape_nofatal(bank, id);
    if (picture == nullptr) return;
    // The caller's drawing target is saved and restored, so this can run in the middle of other
    // drawing.
    sprite_context saved;
    sprite_save_context(&saved);
    mouse_draw_opaque_check();
    sprite_select_render_window();
    sprite_copy_image_at(picture, x, y);
    if (to_screen != 0) {
        sprite_select_screen();
        sprite_copy_image_at(picture, x, y);
    }
    mouse_draw_transparent_check();
    sprite_restore_context(&saved);
}

void enter_hiscore(uint16_t time, const char* prompt, uint8_t outcome)
{
    uint8_t part[HIGHSCORE_OPPONENT_BYTES];
    highscore_opponent_part(part);
    // A negative rank means the time was not placed; the table is still drawn, but no name is
    // asked for and nothing is saved.
    const int16_t rank = highscore_insert(in_twentieths(time), gnam_string, outcome, part);
    highscore_draw_table();
    if (rank < 0) return;
    sprite_blit_to_video(render_window_sprite, 0);
    int16_t field[NAME_FIELD_VALUES] = {0, 0};
    // Falls back from the given prompt to the dialog text, and then to a fixed string if that is
    // missing too.
    if (prompt == nullptr || prompt[0] == '\0') prompt = dialog_text("inh");
    if (prompt == nullptr) prompt = "@]";
    show_dialog(DIALOG_FIELDS, 0, prompt, DIALOG_CENTRED, DIALOG_CENTRED, dialog_border_color, field, NAME_FIELD_VALUES,
                0);
    check_input();
    // The dialog reports where the name field lies; the typed name is limited to
    // HIGHSCORE_NAME_CHARS and ends after RESULT_NAME_TIMEOUT_TICKS.
    call_read_line(highscore_player_name_input, sizeof highscore_player_name_input, HIGHSCORE_NAME_CHARS, field[0],
                   field[1], RESULT_NAME_TIMEOUT_TICKS);
    highscore_set_name(rank, highscore_player_name_input);
    highscore_draw_table();
    sprite_blit_to_video(render_window_sprite, 0);
    // A failed save keeps the old file (the safe save); as in the DOS program
    // it is not reported.
    highscore_save_sorted();
    highscore_draw_table();
}

int16_t end_hiscore()
{
    // Order matters: resources come first, then the window takes over render_window_sprite, the
    // panels and statistics are drawn, and the outcome, song, comment and best times are set up
    // before the button loop. Cleanup runs in reverse.
    ensure_file_exists(OPPONENT_GROUP);
    results_view v;
    v.misc = file_load_resfile("misc");
    resource_text_copy(v.misc, "inh", v.prompt, sizeof v.prompt);
    const uint8_t n = gameconfig.opponent_number;
    // The opponent's file is loaded only for a valid non-zero number; without it, no opponent
    // panel is shown.
    const bool opponent = n != 0 && opponent_number_is_valid(n) != 0;
    if (opponent) {
        char name[8] = {'o', 'p', 'p', static_cast<char>('0' + n), 0};
        v.opponent_file = file_load_resfile(name);
    }
    sprite* previous_window = render_window_sprite;
    v.window = sprite_make_wnd(SCREEN_WIDTH, SCREEN_HEIGHT);
    // Every draw on this screen goes into the new window until the previous render window is
    // restored on exit.
    render_window_sprite = v.window;
    sprite_select_render_window();
    sprite_clear_target(0);
    font_set_fontdef();
    draw_panel(0, PANEL_HEIGHT);
    draw_panel(LOWER_PANEL_Y, LOWER_PANEL_HEIGHT);
    draw_statistics(v.misc);

    v.outcome = results_outcome();
    play_song(v.outcome);
    v.panel = opponent && results_panel_shown(v.outcome) != 0;
    if (v.panel) prepare_comment(v);

    v.best_times = results_load_best_times() != 0;
    v.qualifies = v.best_times && results_time_qualifies(gState_total_finish_time) != 0;

    int16_t taken;
    for (;;) {
        taken = results_pass(v);
        // The toggle never leaves the screen; it flips the upper panel and runs another pass.
        if (taken != BUTTON_TOGGLE) break;
        v.show_table = !v.show_table;
    }

    opponent_animation_unload();
    audio_unload();
    if (v.bank != nullptr) mmgr_free(v.bank);
    // The previous render window is restored before this window is freed.
    render_window_sprite = previous_window;
    sprite_free_wnd(v.window);
    if (v.opponent_file != nullptr) unload_resource(v.opponent_file);
    unload_resource(v.misc);
    sprite_select_screen();
    // The button number minus one: replay gives 0, again 1 and menu 2.
    return as_i16(taken - 1);
}

// Clears the told slots, so each best-time problem is reported again, along with the comment
// variants, the selection and the compared track.
void results_screen_reset()
{
    std::memset(damaged_file_told, 0, sizeof damaged_file_told);
    std::memset(unsaved_file_told, 0, sizeof unsaved_file_told);
    results_selection = -1;
    end_opening_variant = 0;
    end_outcome_variant = 0;
    end_closing_variant = 0;
    previous_end_opening_variant = 0;
    previous_end_outcome_variant = 0;
    previous_end_closing_variant = 0;
    std::memset(best_times_track, 0, sizeof best_times_track);
}
