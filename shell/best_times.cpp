// SPDX-License-Identifier: GPL-2.0-or-later
// The best-time table of a track (see the header): the ".hig" file, ranking,
// the entries as texts and the drawn table.
#include "shell/best_times.h"

#include <cstdio>
#include <cstring>

#include "platform/le_access.h"
#include "render/bitmap_font.h"
#include "render/drawing_target.h"
#include "render/race_assets.h"
#include "render/text_format.h"
#include "runtime/file_load.h"
#include "runtime/legacy_int.h"
#include "runtime/resource_file.h"
#include "shell/dialog.h"
#include "shell/file_dialog.h"
#include "shell/race_state.h"
#include "simulation/car_data.h"
#include "simulation/game_state.h"

// Program start: the identity order, no entry highlighted (as the reset).
static_assert(HIGHSCORE_ENTRIES == 7);
// Maps each rank to a storage slot of track_highscore_table. Ranking moves these slot numbers,
// never the entries themselves.
uint16_t ranking_entry_order[HIGHSCORE_ENTRIES] = {0, 1, 2, 3, 4, 5, 6};
// The rank of the entry last inserted by highscore_insert; that row is drawn in the border colour.
uint8_t ranking_highlight = RANKING_NO_HIGHLIGHT;
// Left, right, top and bottom of the last text drawn by hiscore_draw_text, one pixel outside the
// text to take in its outline.
int16_t highscore_text_bounds[4];
char highscore_player_name_input[HIGHSCORE_NAME_CHARS + 1];

namespace {

constexpr int TRACK_NAME_BYTES = 9; // the track name field of gameconfig
constexpr int FRESH_DOTS = 40;
// Copied with sizeof, so its NUL comes along: 8 bytes.
constexpr const char FRESH_OPPONENT_PART[] = "../....";
constexpr int HEADING_CHARS = 64;
constexpr int TITLE_CHARS = 96;
constexpr int OPPONENT_NAME_CHARS = 2;
constexpr int OPPONENT_CAR_CHARS = 4;

// Gives the identity order (rank r shows slot r) and clears the highlight.
void reset_order()
{
    for (int i = 0; i < HIGHSCORE_ENTRIES; ++i) ranking_entry_order[i] = static_cast<uint16_t>(i);
    ranking_highlight = RANKING_NO_HIGHLIGHT;
}

// The track name of gameconfig when it ends within its field and is a plain
// file name; else false.
bool track_name(char* out)
{
    // Only a name with a zero inside the field is taken, so the 9-byte copy into out is always
    // terminated.
    const void* end = std::memchr(gameconfig.track_name, 0, TRACK_NAME_BYTES);
    if (end == nullptr) return false;
    std::memcpy(out, gameconfig.track_name, TRACK_NAME_BYTES);
    // The name must also pass file_dialog_name_is_safe before it is used in a path.
    return file_dialog_name_is_safe(out) != 0;
}

// Appends the text of the entry from byte `from` up to its zero, never past
// the time field; returns the new end in the buffer.
size_t append_field(const uint8_t* entry, int from, char* buffer, size_t at, size_t capacity)
{
    // Stops at a zero, at the time field or when only the terminator's byte is left, whichever
    // comes first. An unterminated field may run into the fields after it, but never into the time
    // bytes. Callers must pass at < capacity.
    for (int i = from; i < HIGHSCORE_TIME_OFS && entry[i] != 0 && at + 1 < capacity; ++i)
        buffer[at++] = static_cast<char>(entry[i]);
    buffer[at] = '\0';
    return at;
}

size_t append_text(const char* text, char* buffer, size_t at, size_t capacity)
{
    // Stops with one byte left, so the terminator written below always lies inside capacity.
    for (const char* p = text; *p != '\0' && at + 1 < capacity; ++p) buffer[at++] = *p;
    buffer[at] = '\0';
    return at;
}

// A text of "main" (the port's own wording when the file lacks it), bounded.
void main_text(const char* id, char* out, size_t capacity)
{
    // On failure resource_text_copy leaves out empty. The port's own text is then tried, and if
    // that is null too the result stays empty.
    if (resource_text_copy(mainresptr, id, out, capacity) != 0) return;
    const char* own = dialog_text(id);
    out[0] = '\0';
    if (own != nullptr) append_text(own, out, 0, capacity);
}

uint8_t* slot_entry(uint16_t slot)
{
    // The modulo keeps any slot value inside the seven entries. The table pointer must not be
    // null.
    return track_highscore_table + (slot % HIGHSCORE_ENTRIES) * HIGHSCORE_ENTRY_BYTES;
}

} // namespace

// out is emptied first, so an unusable track name leaves an empty path and returns 0.
int highscore_track_path(char* out, int out_size)
{
    char name[TRACK_NAME_BYTES];
    if (out_size > 0) out[0] = '\0';
    if (!track_name(name)) return 0;
    return file_build_path(track_directory, name, ".hig", out, out_size);
}

void highscore_make_fresh_table(uint8_t* table)
{
    // Each entry is zeroed, then filled with dots, the placeholder opponent text and
    // HIGHSCORE_EMPTY_TIME. That time makes highscore_rank_is_empty true and is the time a new
    // entry must beat.
    for (int e = 0; e < HIGHSCORE_ENTRIES; ++e) {
        uint8_t* entry = table + e * HIGHSCORE_ENTRY_BYTES;
        std::memset(entry, 0, HIGHSCORE_ENTRY_BYTES);
        // DOS quirk: the 40 dots fill the name and the car field alike, so the
        // name, read as a text, runs over the car field (40 dots) and the car
        // field shows 23. Kept on purpose: fresh files stay byte for byte what
        // the DOS program wrote, and the table shows them as it did.
        std::memset(entry, '.', FRESH_DOTS);
        std::memcpy(entry + HIGHSCORE_OPPONENT_OFS, FRESH_OPPONENT_PART, sizeof FRESH_OPPONENT_PART);
        le_write_u16(entry + HIGHSCORE_TIME_OFS, HIGHSCORE_EMPTY_TIME);
    }
}

int16_t highscore_load_or_create(int16_t create)
{
    // Done before any check, so even a failed load leaves the identity order and no highlight.
    reset_order();
    char path[FILE_PATH_BUF_CHARS];
    if (highscore_track_path(path, FILE_PATH_BUF_CHARS) == 0 || track_highscore_table == nullptr)
        return HIGHSCORE_UNREADABLE;
    // The busy flag is restored to its earlier value rather than cleared, so a caller that had set
    // it keeps it set.
    const uint8_t busy = g_is_busy;
    g_is_busy = 1;
    int16_t result = HIGHSCORE_OK;
    if (create != 0) {
        highscore_make_fresh_table(track_highscore_table);
        // A non-zero result of the write is reported as HIGHSCORE_MISSING.
        if (file_write_fatal(path, track_highscore_table, HIGHSCORE_TABLE_BYTES) != 0) result = HIGHSCORE_MISSING;
    } else {
        uint8_t scratch[HIGHSCORE_TABLE_BYTES];
        // Reads into scratch so that a short or failed read leaves the table untouched; only a
        // read of exactly the table size is copied in.
        if (file_read_into(path, scratch, HIGHSCORE_TABLE_BYTES) == HIGHSCORE_TABLE_BYTES)
            std::memcpy(track_highscore_table, scratch, HIGHSCORE_TABLE_BYTES);
        else
            result = file_find(path) == nullptr ? HIGHSCORE_MISSING : HIGHSCORE_UNREADABLE;
    }
    g_is_busy = busy;
    return result;
}

// Returns 0 when there is nothing to set aside (no name or path, size unknown, size already right,
// or no file). Returns 1 when the file was renamed, with kept holding the new name, and -1 when
// every numbered name failed.
int16_t highscore_set_aside_damaged(char* kept, int kept_size)
{
    if (kept_size > 0) kept[0] = '\0';
    char name[TRACK_NAME_BYTES];
    char path[FILE_PATH_BUF_CHARS];
    if (!track_name(name) || highscore_track_path(path, FILE_PATH_BUF_CHARS) == 0) return 0;
    const int32_t size = file_size_of(path);
    if (size < 0 || size == HIGHSCORE_TABLE_BYTES || file_find(path) == nullptr) return 0;
    for (int n = 1; n <= HIGHSCORE_ASIDE_NAMES; ++n) {
        char extension[24];
        // For example, n = 2 gives ".hig.damaged2". The 12 fixed characters plus any int and the
        // NUL fit in 24 bytes.
        std::snprintf(extension, sizeof extension, ".hig.damaged%d", n);
        char aside[FILE_PATH_BUF_CHARS];
        if (file_build_path(track_directory, name, extension, aside, FILE_PATH_BUF_CHARS) == 0) return -1;
        // The rename never replaces a file, so a name taken meanwhile is
        // passed over like one found taken.
        if (dos_file_rename_new(path, aside) == 0) {
            dos_file_error();
            // With a null directory only the file name is built. If building fails, kept is
            // emptied.
            if (file_build_path(nullptr, name, extension, kept, kept_size) == 0 && kept_size > 0) kept[0] = '\0';
            return 1;
        }
        dos_file_error();
    }
    return -1;
}

// Writes the entries in rank order, so the file on disk is sorted while the in-memory slots stay
// where they are. Returns 1 when there is no path or table, or the write fails.
int16_t highscore_save_sorted()
{
    char path[FILE_PATH_BUF_CHARS];
    if (highscore_track_path(path, FILE_PATH_BUF_CHARS) == 0 || track_highscore_table == nullptr) return 1;
    uint8_t sorted[HIGHSCORE_TABLE_BYTES];
    for (int r = 0; r < HIGHSCORE_ENTRIES; ++r)
        std::memcpy(sorted + r * HIGHSCORE_ENTRY_BYTES, highscore_rank_entry(static_cast<int16_t>(r)),
                    HIGHSCORE_ENTRY_BYTES);
    const uint8_t busy = g_is_busy;
    g_is_busy = 1;
    const int16_t result = file_write_fatal(path, sorted, HIGHSCORE_TABLE_BYTES) != 0 ? 1 : 0;
    g_is_busy = busy;
    return result;
}

uint8_t* highscore_rank_entry(int16_t rank)
{
    // Out-of-range ranks are clamped: -3 reads rank 0 and 9 reads rank 6.
    const int r = rank < 0 ? 0 : rank >= HIGHSCORE_ENTRIES ? HIGHSCORE_ENTRIES - 1 : rank;
    return slot_entry(ranking_entry_order[r]);
}

uint16_t highscore_rank_time(int16_t rank) { return le_read_u16(highscore_rank_entry(rank) + HIGHSCORE_TIME_OFS); }

int highscore_rank_is_empty(int16_t rank) { return highscore_rank_time(rank) == HIGHSCORE_EMPTY_TIME ? 1 : 0; }

// A race without an opponent gives a single space. Otherwise it gives two name characters, a '/',
// then up to four car characters; the remaining bytes are zero.
void highscore_opponent_part(uint8_t out[HIGHSCORE_OPPONENT_BYTES])
{
    std::memset(out, 0, HIGHSCORE_OPPONENT_BYTES);
    if (gameconfig.opponent_number == 0) {
        out[0] = ' ';
        return;
    }
    for (int i = 0; i < OPPONENT_NAME_CHARS; ++i) out[i] = static_cast<uint8_t>(opponent_highscore_name[i]);
    out[OPPONENT_NAME_CHARS] = '/';
    for (int i = 0; i < OPPONENT_CAR_CHARS && gsna_string[i] != '\0'; ++i)
        out[OPPONENT_NAME_CHARS + 1 + i] = static_cast<uint8_t>(gsna_string[i]);
}

int16_t highscore_insert(uint16_t time, const char* car_name, uint8_t outcome,
                         const uint8_t opponent_part[HIGHSCORE_OPPONENT_BYTES])
{
    // A time equal to or above the last rank's time is not stored, and -1 is returned.
    if (time >= highscore_rank_time(HIGHSCORE_ENTRIES - 1)) return -1;
    // Equal times stay ahead of the new one.
    int16_t rank = 0;
    while (rank < HIGHSCORE_ENTRIES && highscore_rank_time(rank) <= time) rank = as_i16(rank + 1);
    // The last rank's slot is reused, which drops that entry. The ranks from rank onward shift
    // down one place in the order array, and the freed slot takes rank.
    const uint16_t slot = ranking_entry_order[HIGHSCORE_ENTRIES - 1];
    for (int r = HIGHSCORE_ENTRIES - 1; r > rank; --r) ranking_entry_order[r] = ranking_entry_order[r - 1];
    ranking_entry_order[rank] = slot;
    ranking_highlight = as_u8(rank);

    uint8_t* entry = slot_entry(slot);
    // Clearing the entry leaves the name empty until highscore_set_name fills it.
    std::memset(entry, 0, HIGHSCORE_ENTRY_BYTES);
    // At most HIGHSCORE_CAR_BYTES - 1 characters are copied, so a zero always ends the car field.
    for (int i = 0; i < HIGHSCORE_CAR_BYTES - 1 && car_name != nullptr && car_name[i] != '\0'; ++i)
        entry[HIGHSCORE_CAR_OFS + i] = static_cast<uint8_t>(car_name[i]);
    entry[HIGHSCORE_OUTCOME_OFS] = outcome;
    std::memcpy(entry + HIGHSCORE_OPPONENT_OFS, opponent_part, HIGHSCORE_OPPONENT_BYTES);
    le_write_u16(entry + HIGHSCORE_TIME_OFS, time);
    return rank;
}

void highscore_set_name(int16_t rank, const char* name)
{
    uint8_t* entry = highscore_rank_entry(rank);
    // Clears the name field plus one byte. At most HIGHSCORE_NAME_CHARS characters are then
    // copied, so the stored name always ends with a zero.
    std::memset(entry + HIGHSCORE_NAME_OFS, 0, HIGHSCORE_NAME_CHARS + 1);
    for (int i = 0; i < HIGHSCORE_NAME_CHARS && name[i] != '\0'; ++i) entry[HIGHSCORE_NAME_OFS + i] = static_cast<uint8_t>(name[i]);
}

// Builds four texts back to back in resID_buffer, each after the previous one's NUL (hence the + 1
// steps). offsets receives where each text starts.
void print_highscore_entry(int16_t rank, int16_t offsets[4])
{
    const uint8_t* entry = highscore_rank_entry(rank);
    char* buffer = resID_buffer;
    const size_t capacity = RESID_BUFFER_CHARS;
    size_t at = 0;
    offsets[0] = 0;
    at = append_field(entry, HIGHSCORE_NAME_OFS, buffer, at, capacity) + 1;
    offsets[1] = static_cast<int16_t>(at);
    at = append_field(entry, HIGHSCORE_CAR_OFS, buffer, at, capacity) + 1;
    offsets[2] = static_cast<int16_t>(at);
    // Outcome 1 puts the opponent text in parentheses.
    const bool opponent_won = entry[HIGHSCORE_OUTCOME_OFS] == 1;
    if (opponent_won) at = append_text("(", buffer, at, capacity);
    at = append_field(entry, HIGHSCORE_OPPONENT_OFS, buffer, at, capacity);
    if (opponent_won) at = append_text(")", buffer, at, capacity);
    ++at;
    offsets[3] = static_cast<int16_t>(at);
    uint16_t time = le_read_u16(entry + HIGHSCORE_TIME_OFS);
    // An empty entry shows a time of 0.
    if (time == HIGHSCORE_EMPTY_TIME) time = 0;
    // The table counts twentieths of a second whatever the race's rate.
    const uint16_t race_rate = framespersec;
    framespersec = HIGHSCORE_TICKS_PER_SECOND;
    format_frame_as_string(buffer + at, capacity - at, time, 1);
    // The race's rate is put back right after formatting, so the override never reaches the race.
    framespersec = race_rate;
}

void highscore_draw_entry(int16_t rank, int16_t y, uint8_t colour)
{
    int16_t offsets[4];
    print_highscore_entry(rank, offsets);
    font_set_colors(colour, 0);
    font_draw_text(resID_buffer + offsets[0], HIGHSCORE_COLUMN_NAME, y);
    font_draw_text(resID_buffer + offsets[1], HIGHSCORE_COLUMN_CAR, y);
    font_draw_text(resID_buffer + offsets[2], HIGHSCORE_COLUMN_OPPONENT, y);
    font_draw_text(resID_buffer + offsets[3], HIGHSCORE_COLUMN_TIME, y);
}

// Draws the text four times at the diagonal one-pixel offsets in the outline colour, then once in
// its own colour on top, giving an outline one pixel wide.
void hiscore_draw_text(const char* text, int16_t x, int16_t y, uint8_t colour, uint8_t outline_colour)
{
    const int16_t width = font_text_width(text);
    highscore_text_bounds[0] = as_i16(x - 1);
    highscore_text_bounds[1] = as_i16(x + width + 1);
    highscore_text_bounds[2] = as_i16(y - 1);
    highscore_text_bounds[3] = as_i16(y + font_glyph_height + 1);
    font_set_colors(outline_colour, 0);
    font_draw_text(text, as_i16(x - 1), as_i16(y - 1));
    font_draw_text(text, as_i16(x + 1), as_i16(y - 1));
    font_draw_text(text, as_i16(x - 1), as_i16(y + 1));
    font_draw_text(text, as_i16(x + 1), as_i16(y + 1));
    font_set_colors(colour, 0);
    font_draw_text(text, x, y);
}

void highscore_draw_table()
{
    sprite_select_render_window();
    const uint8_t colour = as_u8(dialog_fnt_colour);
    char title[TITLE_CHARS];
    main_text("hs1", title, sizeof title);
    // The title becomes the "hs1" text followed by a space and the track name in single quotes,
    // each piece cut to fit the buffer.
    size_t at = append_text(" '", title, std::strlen(title), sizeof title);
    char name[TRACK_NAME_BYTES];
    std::memcpy(name, gameconfig.track_name, TRACK_NAME_BYTES);
    // The last byte is forced to zero, so a track name without a terminator is cut to 8
    // characters.
    name[TRACK_NAME_BYTES - 1] = '\0';
    at = append_text(name, title, at, sizeof title);
    append_text("'", title, at, sizeof title);
    hiscore_draw_text(title, font_centered_text_x(title), HIGHSCORE_TITLE_Y, colour, 0);
    const struct {
        const char* id;
        int16_t x;
    } headings[] = {{"hs2", HIGHSCORE_COLUMN_NAME},
                    {"hs3", HIGHSCORE_COLUMN_CAR},
                    {"hs5", HIGHSCORE_COLUMN_OPPONENT},
                    {"hs4", HIGHSCORE_COLUMN_TIME}};
    for (const auto& h : headings) {
        char text[HEADING_CHARS];
        main_text(h.id, text, sizeof text);
        hiscore_draw_text(text, h.x, HIGHSCORE_HEADINGS_Y, colour, 0);
    }
    uint8_t* previous_font = active_font_definition;
    // The rows use fontnptr when it is loaded. The font that was active is restored afterwards,
    // but only when there was one.
    if (fontnptr != nullptr) font_set_fontdef2(fontnptr);
    for (int16_t rank = 0; rank < HIGHSCORE_ENTRIES; ++rank) {
        // Only the highlighted rank is drawn in the border colour; every other row uses colour 0.
        const uint8_t row_colour = rank == ranking_highlight ? as_u8(dialog_border_color) : 0;
        highscore_draw_entry(rank, as_i16(HIGHSCORE_FIRST_ROW_Y + HIGHSCORE_ROW_STEP * rank), row_colour);
    }
    if (previous_font != nullptr) font_set_fontdef2(previous_font);
}

void best_times_reset()
{
    // Restores the program-start order and highlight, then zeroes the text bounds and the name
    // being typed.
    reset_order();
    for (int16_t& b : highscore_text_bounds) b = 0;
    std::memset(highscore_player_name_input, 0, sizeof highscore_player_name_input);
}
