// SPDX-License-Identifier: GPL-2.0-or-later
// The best-time table of a track: its ".hig" file beside the track (seven
// 52-byte entries, best first), the table in memory with its rank order and
// highlight, ranking a new time, the entries as texts, and drawing the table.
// The results screen, the track menu and the track editor use it.
#pragma once

#include <cstdint>

constexpr int HIGHSCORE_ENTRIES = 7;
constexpr int HIGHSCORE_ENTRY_BYTES = 52;
constexpr int HIGHSCORE_TABLE_BYTES = HIGHSCORE_ENTRIES * HIGHSCORE_ENTRY_BYTES; // 364
static_assert(HIGHSCORE_TABLE_BYTES == 364, "seven 52-byte entries");

// Fields of an entry (byte offsets; the time is little-endian).
constexpr int HIGHSCORE_NAME_OFS = 0;      // driver name, up to 16 characters and a zero
constexpr int HIGHSCORE_NAME_CHARS = 16;
constexpr int HIGHSCORE_CAR_OFS = 17;      // car name, up to 23 characters and a zero
constexpr int HIGHSCORE_CAR_BYTES = 24;
constexpr int HIGHSCORE_OUTCOME_OFS = 41;  // 0 won or alone, 1 the opponent won, 2 no result
constexpr int HIGHSCORE_OPPONENT_OFS = 42; // "NN/CARS" and a zero, or " " alone
constexpr int HIGHSCORE_OPPONENT_BYTES = 8;
constexpr int HIGHSCORE_TIME_OFS = 50;     // u16, 1/20 s
constexpr uint16_t HIGHSCORE_EMPTY_TIME = 0xFFFF;
constexpr uint16_t HIGHSCORE_TICKS_PER_SECOND = 20;
constexpr uint8_t RANKING_NO_HIGHLIGHT = 0xFF;
constexpr int HIGHSCORE_ASIDE_NAMES = 99; // "<track>.hig.damaged1" .. 99

// Results of highscore_load_or_create.
constexpr int16_t HIGHSCORE_OK = 0;
constexpr int16_t HIGHSCORE_MISSING = 1;    // no ".hig" file (or, creating, it could not be written)
constexpr int16_t HIGHSCORE_UNREADABLE = 2; // a file that is there but cannot be taken

// Columns and rows of the drawn table.
constexpr int16_t HIGHSCORE_COLUMN_NAME = 16;
constexpr int16_t HIGHSCORE_COLUMN_CAR = 120;
constexpr int16_t HIGHSCORE_COLUMN_OPPONENT = 224;
constexpr int16_t HIGHSCORE_COLUMN_TIME = 272;
constexpr int16_t HIGHSCORE_TITLE_Y = 5;
constexpr int16_t HIGHSCORE_HEADINGS_Y = 15;
constexpr int16_t HIGHSCORE_FIRST_ROW_Y = 25;
constexpr int16_t HIGHSCORE_ROW_STEP = 10;

// Rank -> slot of the table in memory (identity after a load), the rank of
// the entry just made (0xFF none), the last text drawn with its outline
// (left, right, top, bottom), and the name typed last (offered again).
extern uint16_t ranking_entry_order[HIGHSCORE_ENTRIES];
extern uint8_t ranking_highlight;
extern int16_t highscore_text_bounds[4];
extern char highscore_player_name_input[HIGHSCORE_NAME_CHARS + 1];

// The ".hig" path of the track of gameconfig in track_directory: 1 built,
// 0 when the track name is no plain file name or the path does not fit.
// Mend: the track name can come from a replay header; a name without its
// zero within the 9 bytes, or with path characters ("..\x"), never makes a
// path here (the DOS program built whatever the bytes said).
int highscore_track_path(char* out, int out_size);

// Resets the rank order to identity and the highlight to none, then create 0
// reads the track's file into the table, create 1 writes a fresh table to it
// (and into memory). 0 done; else HIGHSCORE_MISSING or HIGHSCORE_UNREADABLE.
// Mend: the DOS program read the whole file into the table whatever its
// size; only a file of exactly 364 bytes is read here, anything else is
// unreadable and the table in memory stays as it was. Writing goes through
// the safe save, so a failed write keeps the old file.
int16_t highscore_load_or_create(int16_t create);
// A best-time file that is there but is no table (not 364 bytes) is put
// aside beside it under the first free name "<track>.hig.damagedN" (N 1..99),
// never over another file, so that a fresh table can be started; kept gets
// the new name without the directory. -> 1 put aside, 0 no such file (none,
// a table, or one that cannot be sized), -1 no free name or the rename failed
// (the file stays where it is).
int16_t highscore_set_aside_damaged(char* kept, int kept_size);
// Writes the table in rank order to the track's file: 0 written, 1 failed
// (the old file is then kept as it was).
int16_t highscore_save_sorted();
// Seven empty entries as a fresh file holds them.
void highscore_make_fresh_table(uint8_t* table);

// The entry of a rank in the table in memory, and its time.
uint8_t* highscore_rank_entry(int16_t rank);
uint16_t highscore_rank_time(int16_t rank);
// 1 when the entry of the rank holds no time.
int highscore_rank_is_empty(int16_t rank);
// The eight opponent bytes of an entry for the race of gameconfig: the
// opponent's two-character name, "/", the opponent car's short name (up to
// 4 characters) and zeros; raced alone a single space and zeros.
void highscore_opponent_part(uint8_t out[HIGHSCORE_OPPONENT_BYTES]);
// Ranks a time (1/20 s): when it is below the seventh entry's time it takes
// the rank after every entry whose time is not greater (the old seventh drops
// out) with an empty name and the given car, outcome and opponent part; the
// highlight marks it. -> its rank, or -1 when it does not qualify.
int16_t highscore_insert(uint16_t time, const char* car_name, uint8_t outcome,
                         const uint8_t opponent_part[HIGHSCORE_OPPONENT_BYTES]);
// Puts name (up to 16 characters) into the entry of the rank.
void highscore_set_name(int16_t rank, const char* name);

// The entry of a rank as four zero-terminated texts in resID_buffer: the
// name, the car, the opponent part (in parentheses when the opponent won)
// and the time at 20 ticks per second ("MM:SS.HH"; an empty time shows as
// 0); offsets[0..3] receive where each starts.
// Mend: a damaged file's text without its zero is read only up to the entry's
// time field, never into the next entry (the fresh table's 40-dot name that
// runs over the car field still shows as the DOS program showed it).
void print_highscore_entry(int16_t rank, int16_t offsets[4]);
// The four columns of a rank at row y in the active font and colour
// (transparent background), as the table and the track menu show them.
void highscore_draw_entry(int16_t rank, int16_t y, uint8_t colour);
// The text four times in the outline colour at the diagonal neighbours, then
// in its colour at (x, y); records highscore_text_bounds.
void hiscore_draw_text(const char* text, int16_t x, int16_t y, uint8_t colour, uint8_t outline_colour);
// The whole table into the render window: title with the track's name,
// column headings, the seven ranks in "fontn.fnt" (the highlight in the
// border colour); the active font is restored.
void highscore_draw_table();

void best_times_reset();
