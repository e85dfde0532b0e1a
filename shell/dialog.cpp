// SPDX-License-Identifier: GPL-2.0-or-later
// Dialog boxes, choice menus, the waiting box, the request for missing data
// files and the disk-error dialog (see the header).
#include "shell/dialog.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_runtime.h"
#include "platform/timer_interrupt.h"
#include "render/bitmap_font.h"
#include "render/dialog_background.h"
#include "render/drawing_target.h"
#include "render/mouse_cursor.h"
#include "render/race_assets.h"
#include "render/raster_2d.h"
#include "render/render_hooks.h"
#include "render/text_format.h"
#include "runtime/fatal.h"
#include "runtime/game_timing.h"
#include "runtime/legacy_int.h"
#include "runtime/resource_file.h"
#include "runtime/runtime_hooks.h"
#include "simulation/track_tables.h"

uint16_t dialog_border_color = 4;
uint16_t dialog_background_color;
uint16_t performGraphColor = 1;
uint16_t waitflag;

namespace {

// The port's own wording of the dialogs, used where no "main" file holds them.
const struct {
    const char* id;
    const char* text;
} own_texts[] = {
    {"wai", "Please wait]"},
    // Mend: without the exit question's text Ctrl+Q, Ctrl+X and Esc on the
    // title did nothing at all; the question is then asked in these words.
    {"dos", "Leave the game?]][No][Yes]"},
    {"dea", "The disk cannot be read.]][Try again][Give up]"},
    {"der", "The disk cannot be read.]Any key: try again, Esc: give up]"},
    {"id2", "The title pictures are missing.]Any key: look again, Esc: quit]"},
    {"id3", "The track editor files are missing.]Any key: look again, Esc: quit]"},
    {"id4", "The opponent files are missing.]Any key: look again, Esc: quit]"},
    {"loa", "@                    ]}@]@]@]@]@]@]@]@]@]]"},
    {"sav", "@                    ]}Dir  @]Name @]"},
    {"lsu", "^^^"},
    {"lsd", "vvv"},
    {"rep", "Load a replay"},
    {"trk", "Load a track"},
    {"btr", "This file is no track that can be loaded.]"},
    // Why the save dialog refuses a name.
    {"fne", "Type a name for the file.]"},
    {"fnd", "A file name has no dot:]the ending is added to it.]"},
    {"fnc", "A file name cannot hold]any of  \" * / : < > ? \\ |]"},
    // A best-time file that is no table: put aside (its new name after the
    // first text, then the second when a fresh table was written, else the
    // third), or left where it is.
    {"hg1", "The best times of this track]could not be read. The file is kept]as "},
    {"hg2", "and a new table is started.]"},
    {"hg3", "but a new table cannot be saved:]this track keeps no best times.]"},
    {"hgk", "The best times of this track]could not be read, and the file]cannot be put aside: this track]keeps no best times.]"},
    // A track without a best-time file whose fresh table cannot be written.
    {"hgw", "The best times of this track]cannot be saved: a new table]could not be written.]"},
    {"tdm", "The track editor cannot open:]its files are damaged.]}"},
};

void line_append(dialog_layout* l, size_t* n, char c)
{
    // Mend: the DOS program assembled lines into 128 bytes without a check;
    // characters beyond 127 are dropped here.
    if (*n + 1 < DIALOG_LINE_CHARS) l->text[(*n)++] = c;
    l->text[*n] = '\0';
}

void line_clear(dialog_layout* l, size_t* n)
{
    *n = 0;
    l->text[0] = '\0';
}

bool waits_forever_headless() { return sdl3_batch_mode != 0; }

// The layout of a text and where show_dialog puts its box (x, y: -1 centred).
void place_box(dialog_layout* l, const char* text, int16_t* x, int16_t* y)
{
    *l = dialog_layout{};
    l->line_height = static_cast<uint16_t>(font_glyph_height + 2);
    dialog_measure(l, text);
    const int16_t width = static_cast<int16_t>(l->width);
    const int16_t height = static_cast<int16_t>(l->height);
    if (*x == DIALOG_CENTRED) *x = static_cast<int16_t>(legacy_s16_div_or_zero(static_cast<int16_t>(320 - width), 2) & ~7);
    if (*y == DIALOG_CENTRED) *y = legacy_s16_div_or_zero(static_cast<int16_t>(200 - height), 2);
}

constexpr size_t DIALOG_PAGE_BYTES = 0x10000; // every 16-bit offset of a page

// The waiting box while it may still be on the screen: its area (cut to the
// screen; right and bottom exclusive), the box as drawn, and the screen under
// it, both at the screen page's offsets. The screen under it is a page of its
// own, so that the high-resolution copy of the screen goes with it.
struct waiting_box_record {
    bool standing;
    int16_t left, right, top, bottom;
    uint8_t drawn[DIALOG_PAGE_BYTES];
};
waiting_box_record waiting_box;
uint8_t waiting_box_under[DIALOG_PAGE_BYTES];

void forget_waiting_box()
{
    if (!waiting_box.standing) return;
    waiting_box.standing = false;
    render_hooks.hires_forget(waiting_box_under);
}

// Copies the box's area of one page into another at the same offsets (with
// the high-resolution copy when `mirrored`).
void copy_waiting_area(uint8_t* to, const uint8_t* from, bool mirrored)
{
    const waiting_box_record& w = waiting_box;
    const uint16_t count = static_cast<uint16_t>(w.right - w.left);
    for (int16_t y = w.top; y < w.bottom; ++y) {
        const int32_t row = sprite_row(screen_sprite, y);
        if (row < 0) continue;
        const uint16_t at = static_cast<uint16_t>(row + w.left);
        if (mirrored) render_hooks.hires_raster(to, at, from, at, count, BLIT_COPY, nullptr);
        std::memcpy(to + at, from + at, count);
    }
}

bool waiting_box_unchanged()
{
    const waiting_box_record& w = waiting_box;
    const uint8_t* screen = sprite_page(screen_sprite);
    for (int16_t y = w.top; y < w.bottom; ++y) {
        const int32_t row = sprite_row(screen_sprite, y);
        if (row < 0) continue;
        const uint16_t at = static_cast<uint16_t>(row + w.left);
        if (std::memcmp(screen + at, w.drawn + at, static_cast<size_t>(w.right - w.left)) != 0) return false;
    }
    return true;
}

// Mend: the DOS program left the waiting box on the screen under a message
// or question that came before the next picture (a missing data disk, and
// here damaged editor data or a ghost race that cannot be prepared), so the
// screen said "wait" while the game waited for the player. The screen under
// the box is put back first, when the box is still there as it was drawn.
void clear_waiting_box()
{
    if (!waiting_box.standing) return;
    if (waiting_box_unchanged()) copy_waiting_area(sprite_page(screen_sprite), waiting_box_under, true);
    forget_waiting_box();
}

} // namespace

const char* dialog_text(const char* id)
{
    if (mainresptr != nullptr) {
        char full[RESOURCE_ID_LENGTH + 1] = {textresprefix, 0, 0, 0, 0};
        for (int c = 0; c < 3 && id[c] != '\0'; ++c) full[c + 1] = id[c];
        uint8_t* entry = locate_resource(mainresptr, full, RESOURCE_MODE_NOFATAL);
        if (entry != nullptr) return reinterpret_cast<const char*>(entry);
    }
    for (const auto& t : own_texts)
        if (std::strcmp(t.id, id) == 0) return t.text;
    return nullptr;
}

size_t dialog_own_text_count() { return sizeof own_texts / sizeof own_texts[0]; }
const char* dialog_own_text_id(size_t i) { return i < dialog_own_text_count() ? own_texts[i].id : nullptr; }

const char* dialog_race_text(const char* id, char* out, size_t capacity)
{
    if (gameresptr != nullptr && capacity > 0) {
        const char full[RESOURCE_ID_LENGTH + 1] = {textresprefix, id[0], id[1], id[2], '\0'};
        const uint8_t* entry = locate_resource(gameresptr, full, RESOURCE_MODE_NOFATAL);
        if (entry != nullptr) {
            uint32_t length = resource_entry_length(gameresptr, entry);
            if (length > capacity - 1) length = static_cast<uint32_t>(capacity - 1);
            size_t i = 0;
            for (; i < length && entry[i] != 0; ++i) out[i] = static_cast<char>(entry[i]);
            out[i] = '\0';
            return out;
        }
    }
    return dialog_text(id);
}

void dialog_measure(dialog_layout* l, const char* text)
{
    size_t n = 0;
    line_clear(l, &n);
    l->width = 32;
    l->height = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        if (c == DIALOG_LINE_BREAK || c == DIALOG_SHORT_BREAK) {
            const int16_t w = font_text_width(l->text);
            if (w > static_cast<int16_t>(l->width)) l->width = static_cast<uint16_t>(w);
            l->height = static_cast<uint16_t>(l->height + (c == DIALOG_LINE_BREAK ? l->line_height : 4));
            line_clear(l, &n);
        } else {
            line_append(l, &n, c == DIALOG_CHOICE || c == DIALOG_FIELD ? ' ' : c);
        }
    }
    l->width = static_cast<uint16_t>((l->width + 24) & ~7u);
    l->cursor = text;
}

void dialog_draw_frame(dialog_layout* l, int16_t x, int16_t y, uint16_t frame_colour)
{
    const int16_t width = static_cast<int16_t>(l->width);
    const int16_t height = static_cast<int16_t>(l->height);
    sprite_select_screen();
    sprite_fill_rect_clipped(x, static_cast<int16_t>(y - 8), width, static_cast<int16_t>(height + 16), 0);
    sprite_draw_rect_outline(static_cast<int16_t>(x + 4), static_cast<int16_t>(y - 4), static_cast<int16_t>(x + width - 4),
                             static_cast<int16_t>(y + height + 4), static_cast<uint8_t>(frame_colour));
    font_set_colors(static_cast<uint8_t>(dialog_fnt_colour), 0);
    dialog_background_color = 0;
    l->x = static_cast<uint16_t>(x);
    l->y = static_cast<uint16_t>(y);
}

int16_t dialog_draw_message(dialog_layout* l, int16_t type, int16_t* values, int value_capacity)
{
    const int16_t x = static_cast<int16_t>(l->x);
    const int16_t y = static_cast<int16_t>(l->y);
    size_t n = 0;
    line_clear(l, &n);
    l->text_index = 1; // the line offset
    l->value_count = 0;
    int16_t markers = 0;
    const char* p = l->cursor;
    for (; *p != '\0' && *p != DIALOG_CHOICE; ++p) {
        const char c = *p;
        if (c == DIALOG_LINE_BREAK || c == DIALOG_SHORT_BREAK) {
            font_draw_text_opaque(l->text, static_cast<int16_t>(x + 8), static_cast<int16_t>(y + l->text_index));
            l->text_index = static_cast<uint16_t>(l->text_index + (c == DIALOG_LINE_BREAK ? l->line_height : 4));
            line_clear(l, &n);
        } else if (c == DIALOG_FIELD) {
            if (type == DIALOG_FIELDS && values != nullptr && 2 * markers + 1 < value_capacity) {
                values[2 * markers] = static_cast<int16_t>(x + 8 + font_text_width(l->text));
                values[2 * markers + 1] = static_cast<int16_t>(y + l->text_index);
            }
            ++markers;
            line_append(l, &n, ' ');
        } else {
            line_append(l, &n, c);
        }
    }
    l->cursor = p;
    l->value_count = static_cast<uint8_t>(markers);
    return markers;
}

void dialog_measure_choices(dialog_layout* l)
{
    const int16_t x = static_cast<int16_t>(l->x);
    const int16_t y = static_cast<int16_t>(l->y);
    size_t n = std::strlen(l->text);
    l->choice_count = 0;
    const char* p = l->cursor;
    while (*p == DIALOG_CHOICE) {
        const int16_t x1 = static_cast<int16_t>(x + 8 + font_text_width(l->text));
        const int16_t y1 = static_cast<int16_t>(y + l->text_index);
        line_append(l, &n, ' ');
        ++p;
        const char* start = p;
        int len = 0;
        bool ended = false;
        int16_t ended_width = 0;
        for (; *p != '\0' && *p != DIALOG_CHOICE; ++p) {
            const char c = *p;
            if (c == DIALOG_LINE_BREAK || c == DIALOG_SHORT_BREAK) {
                ended = true;
                ended_width = font_text_width(l->text);
                l->text_index = static_cast<uint16_t>(l->text_index + (c == DIALOG_LINE_BREAK ? l->line_height : 3));
                line_clear(l, &n);
            } else {
                line_append(l, &n, c == DIALOG_FIELD ? ' ' : c);
                ++len;
            }
        }
        // DOS quirk: the right edge adds the width of the whole line, the text
        // before the choice included, to the choice's left edge, so a choice
        // that follows text on its line reaches past its own letters. Kept:
        // hit tests take the first match, and the clickable areas are the
        // DOS program's.
        const int16_t x2 = static_cast<int16_t>(x1 + (ended ? ended_width : font_text_width(l->text)));
        // Mend: the DOS program kept choices beyond 20 in its fixed arrays;
        // they are left out here.
        if (l->choice_count < DIALOG_MAX_CHOICES) {
            const int i = l->choice_count++;
            l->choice_text[i] = start;
            l->choice_len[i] = static_cast<uint8_t>(len > 255 ? 255 : len);
            l->choice_rect[i] = {x1, x2, y1, static_cast<int16_t>(y1 + l->line_height)};
        }
    }
    l->cursor = p;
    if (l->choice_count >= 3 && l->choice_rect[0].x1 == l->choice_rect[1].x1 &&
        l->choice_rect[0].x1 == l->choice_rect[2].x1) {
        for (int i = 0; i < l->choice_count; ++i)
            l->choice_rect[i].x2 = static_cast<int16_t>(l->choice_rect[i].x1 + l->width - 16);
    }
    mouse_draw_transparent_check();
}

namespace {

bool choice_disabled(const int16_t* flags, int count, int i) { return flags != nullptr && i < count && flags[i] != 0; }

void draw_choice(const dialog_layout* l, int i, bool selected, bool disabled)
{
    char text[DIALOG_LINE_CHARS];
    int n = 0;
    for (const char* p = l->choice_text[i]; *p != '\0' && *p != DIALOG_CHOICE && n < l->choice_len[i] && n + 1 < DIALOG_LINE_CHARS; ++p) {
        if (*p == DIALOG_LINE_BREAK || *p == DIALOG_SHORT_BREAK) continue;
        text[n++] = *p == DIALOG_FIELD ? ' ' : *p;
    }
    text[n] = '\0';
    if (disabled)
        font_set_colors(static_cast<uint8_t>(performGraphColor), static_cast<uint8_t>(dialog_background_color));
    else if (selected)
        font_set_colors(static_cast<uint8_t>(dialog_background_color), static_cast<uint8_t>(dialog_fnt_colour));
    else
        font_set_colors(static_cast<uint8_t>(dialog_fnt_colour), static_cast<uint8_t>(dialog_background_color));
    font_draw_text_opaque(text, l->choice_rect[i].x1, l->choice_rect[i].y1);
}

char folded(uint16_t c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

int16_t step_choice(int16_t from, int16_t direction, int count, const int16_t* flags, int flag_count)
{
    int16_t i = from;
    for (int tries = 0; tries < count; ++tries) {
        i = static_cast<int16_t>(i + direction);
        if (i < 0) i = static_cast<int16_t>(count - 1);
        if (i >= count) i = 0;
        if (!choice_disabled(flags, flag_count, i)) return i;
    }
    return from;
}

} // namespace

int16_t dialog_run_menu(dialog_layout* l, const int16_t* disabled, int disabled_count, int16_t initial)
{
    const int count = l->choice_count;
    if (count == 0) return -1;
    char hot[2] = {0, 0};
    if (count == 2) {
        for (int i = 0; i < 2; ++i) {
            const char* p = l->choice_text[i];
            while (*p == ' ') ++p;
            hot[i] = folded(static_cast<uint8_t>(*p));
        }
    }
    int16_t selection = initial >= 0 && initial < count ? initial : 0;
    int16_t drawn = -1;
    bool first = true;
    for (;;) {
        if (selection != drawn) {
            mouse_draw_opaque_check();
            for (int i = 0; i < count; ++i) draw_choice(l, i, i == selection, choice_disabled(disabled, disabled_count, i));
            font_set_colors(static_cast<uint8_t>(dialog_fnt_colour), static_cast<uint8_t>(dialog_background_color));
            mouse_draw_transparent_check();
            drawn = selection;
            if (first) check_input();
            first = false;
        }
        if (waits_forever_headless()) return -1;
        const uint16_t key = input_checking(static_cast<uint16_t>(timer_poll_delta()));
        const int16_t hit = mouse_multi_hittest(static_cast<int16_t>(count), l->choice_rect);
        const int16_t candidate = hit >= 0 && !choice_disabled(disabled, disabled_count, hit) ? hit : selection;
        if (count == 2 && key != 0 && key < 256) {
            for (int16_t i = 0; i < 2; ++i) {
                if (hot[i] != 0 && folded(key) == hot[i]) {
                    check_input();
                    return i;
                }
            }
        }
        switch (key) {
        case KEY_ENTER:
        case KEY_SPACE:
            check_input();
            return candidate;
        case KEY_ESC:
            check_input();
            return -1;
        case KEY_UP:
        case KEY_LEFT:
            selection = step_choice(selection, -1, count, disabled, disabled_count);
            break;
        case KEY_RIGHT:
        case KEY_DOWN:
            selection = step_choice(selection, 1, count, disabled, disabled_count);
            break;
        case 0:
            selection = candidate;
            break;
        default:
            break;
        }
    }
}

int16_t show_dialog(int16_t type, int16_t save_background, const char* text, int16_t x, int16_t y,
                    uint16_t frame_colour, int16_t* values, int value_capacity, int16_t initial_choice)
{
    if (text == nullptr || active_font_definition == nullptr) return -1;
    mouse_draw_opaque_check();
    if (type == DIALOG_MESSAGE || type == DIALOG_MENU) clear_waiting_box();
    dialog_layout l;
    place_box(&l, text, &x, &y);
    const int16_t width = static_cast<int16_t>(l.width);
    const int16_t height = static_cast<int16_t>(l.height);
    if (save_background != 0 &&
        sprite_push_background(x, static_cast<int16_t>(x + width), static_cast<int16_t>(y - 8),
                               static_cast<int16_t>(y + height + 8)) == 0) {
        mouse_draw_transparent_check();
        return -1;
    }
    dialog_draw_frame(&l, x, y, frame_colour);
    const int16_t markers = dialog_draw_message(&l, type, values, value_capacity);
    dialog_measure_choices(&l);

    int16_t result = 1;
    switch (type) {
    case DIALOG_SHOW:
        return 0;
    case DIALOG_FIELDS:
        return markers;
    case DIALOG_MESSAGE: {
        uint16_t key = 0;
        while (!waits_forever_headless() && (key = input_checking(static_cast<uint16_t>(timer_poll_delta()))) == 0) {
        }
        check_input();
        result = key == 0 || key == KEY_ESC ? 0 : 1;
        break;
    }
    case DIALOG_MENU:
        result = dialog_run_menu(&l, values, value_capacity, initial_choice);
        break;
    case DIALOG_PAUSE:
        slow_timer_wait_ticks(8);
        break;
    default:
        break;
    }
    if (save_background != 0) sprite_pop_background();
    return result;
}

int16_t show_message(const char* text)
{
    return show_dialog(DIALOG_MESSAGE, 1, text, DIALOG_CENTRED, DIALOG_CENTRED, dialog_border_color, nullptr, 0, 0);
}

void show_waiting()
{
    const char* text = dialog_text("wai");
    const int16_t y = static_cast<int16_t>(waitflag);
    forget_waiting_box();
    waiting_box_record& w = waiting_box;
    w.left = w.right = w.top = w.bottom = 0;
    if (text != nullptr && active_font_definition != nullptr) {
        mouse_draw_opaque_check();
        dialog_layout l;
        int16_t bx = DIALOG_CENTRED, by = y;
        place_box(&l, text, &bx, &by);
        w.left = std::max<int16_t>(bx, 0);
        w.right = std::min<int16_t>(static_cast<int16_t>(bx + l.width), SCREEN_WIDTH);
        w.top = std::max<int16_t>(static_cast<int16_t>(by - 8), 0);
        w.bottom = std::min<int16_t>(static_cast<int16_t>(by + l.height + 8), SCREEN_HEIGHT);
        if (w.right <= w.left || w.bottom <= w.top) w.left = w.right = w.top = w.bottom = 0;
        copy_waiting_area(waiting_box_under, sprite_page(screen_sprite), true);
    }
    const int16_t shown = show_dialog(DIALOG_SHOW, 0, text, DIALOG_CENTRED, y, dialog_border_color, nullptr, 0, 0);
    mouse_draw_opaque_check();
    if (shown == 0 && w.right > w.left) {
        copy_waiting_area(w.drawn, sprite_page(screen_sprite), false);
        w.standing = true;
    } else {
        render_hooks.hires_forget(waiting_box_under);
    }
}

file_find_buffer* ensure_file_exists(int16_t group)
{
    const char* pattern = group == 2 ? "sdtitl.*" : group == 3 ? "tedit.*" : "opp1.*";
    const char* id = group == 2 ? "id2" : group == 3 ? "id3" : "id4";
    for (;;) {
        file_find_buffer* found = file_find(pattern);
        if (found != nullptr) return found;
        // Mend: the DOS program asked again for ever. With nobody at the
        // window (batch mode) nothing is asked: the result is null and a load
        // that needs the files ends with the loader's file error. A person
        // can still look again (any key) or leave (Esc, a clear message).
        if (waits_forever_headless()) return nullptr;
        const int16_t answer = show_message(dialog_text(id));
        mouse_draw_opaque_check();
        kbormouse = 0;
        if (answer == 0) fatal_error("Missing data files %s\r", pattern);
    }
}

int16_t show_disk_error_dialog()
{
    input_push_status();
    int16_t again;
    if (g_is_busy != 0) {
        again = show_dialog(DIALOG_MENU, 1, dialog_text("dea"), DIALOG_CENTRED, DIALOG_CENTRED, dialog_border_color,
                            nullptr, 0, 0) == 0 ? 1 : 0;
    } else {
        // Mend: the DOS program only reported the error and tried again for
        // ever; Esc now gives up. A box that cannot be shown (no font loaded
        // yet, no room to save the screen under it) gives up as well: nobody
        // can answer it, and taking it for "try again" retried a load that
        // the dialog itself needed for ever, at full speed, pumping nothing.
        again = show_message(dialog_text("der")) == 1 ? 1 : 0;
    }
    input_pop_status();
    return again;
}

void sprite_xor_rect_outline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour)
{
    const int16_t w = static_cast<int16_t>(x2 - x1 + 1);
    sprite_xor_rect_clipped(x1, y1, w, 1, colour);
    if (y2 != y1) sprite_xor_rect_clipped(x1, y2, w, 1, colour);
    const int16_t rows = static_cast<int16_t>(y2 - y1 - 1);
    if (rows > 0) {
        sprite_xor_rect_clipped(x1, static_cast<int16_t>(y1 + 1), 1, rows, colour);
        if (x2 != x1) sprite_xor_rect_clipped(x2, static_cast<int16_t>(y1 + 1), 1, rows, colour);
    }
}

namespace {

// The file layer's disk-error hook: a failed load is tried again only when
// someone can answer; giving up (or nobody at the window) ends with the
// file-read error.
int disk_error_hook(const char* name)
{
    if (waits_forever_headless() || show_disk_error_dialog() == 0) fatal_error(runtime_hooks.file_read_error_format, name);
    return 1;
}

} // namespace

void dialog_install_hooks() { runtime_hooks.show_disk_error_dialog = disk_error_hook; }

void dialog_reset()
{
    std::memset(&waiting_box, 0, sizeof waiting_box);
    std::memset(waiting_box_under, 0, sizeof waiting_box_under);
    dialog_border_color = 4;
    dialog_background_color = 0;
    performGraphColor = 1;
    waitflag = 0;
}
