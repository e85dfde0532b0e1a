// SPDX-License-Identifier: GPL-2.0-or-later
// The text fit check: each text is drawn with the game's font code into a
// scratch window and its pixels are measured against the box the screen
// gives it, on all four sides. Positions and boxes are the screens' own:
// dialog boxes laid out as the dialog code lays them out, the best-time
// table's columns, the results and car menu panels, the buttons, the entry
// fields' widths, the track menu's lines and the track editor's tile line.
#include "tools/sampledata/text_fit.h"

#include <algorithm>
#include <cstring>

#include "render/bitmap_font.h"
#include "render/drawing_target.h"
#include "render/render_reset.h"
#include "render/text_format.h"
#include "render/window_pool.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "shell/track_editor_screen.h"
#include "tools/datakit/font_writer.h"
#include "tools/datakit/resource_builder.h"
#include "tools/sampledata/editor_tables.h"
#include "tools/sampledata/game_data.h"
#include "tools/sampledata/replay_recorder.h"
#include "tools/sampledata/twod_art.h"
#include "tools/sampledata/twod_fonts.h"

namespace {

// --- drawing and measuring -------------------------------------------------

// The scratch window: every text is drawn at (ORIGIN_X, ORIGIN_Y) and its
// pixels are moved back to where the screen draws it.
constexpr int16_t SCRATCH_W = 640, SCRATCH_H = 40, ORIGIN_X = 96, ORIGIN_Y = 12;
constexpr uint8_t BACK = 0, INK = 1, BAR = 2, OUTLINE = 3;

// A rectangle, inclusive on all sides.
struct box {
    int left = 0, right = -1, top = 0, bottom = -1;
    bool empty() const { return right < left || bottom < top; }
    void add(int x, int y)
    {
        if (empty()) {
            *this = {x, x, y, y};
            return;
        }
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
    void add(const box& b)
    {
        if (!b.empty()) add(b.left, b.top), add(b.right, b.bottom);
    }
    bool inside(const box& b) const { return empty() || (left >= b.left && right <= b.right && top >= b.top && bottom <= b.bottom); }
};

std::string describe(const box& b)
{
    if (b.empty()) return "nothing";
    return "x " + std::to_string(b.left) + ".." + std::to_string(b.right) + ", y " + std::to_string(b.top) + ".." +
           std::to_string(b.bottom);
}

// The edges of the room a drawing crosses, and by how many pixels.
std::string crossed_edges(const box& drawn, const box& room)
{
    std::string s;
    const auto edge = [&](int by, const char* name) {
        if (by > 0) s += std::string(s.empty() ? "" : ", ") + "past its " + name + " by " + std::to_string(by);
    };
    edge(room.left - drawn.left, "left edge");
    edge(drawn.right - room.right, "right edge");
    edge(room.top - drawn.top, "top");
    edge(drawn.bottom - room.bottom, "bottom");
    return s;
}

struct scratch {
    sprite* window = nullptr;
    uint8_t* fontdef = nullptr;
    uint8_t* fontn = nullptr;

    void clear() { page_fill_run(sprite_page(*window), static_cast<uint16_t>(sprite_row(*window, 0)), SCRATCH_W * SCRATCH_H, BACK); }
    uint8_t at(int x, int y) const { return sprite_page(*window)[static_cast<uint16_t>(sprite_row(*window, y) + x)]; }
    // Draws at the origin moved by (dx, dy).
    void draw(const char* text, int dx, int dy, uint8_t colour, uint8_t background, bool opaque)
    {
        sprite_select_target(window);
        font_set_colors(colour, background);
        font_draw_text_impl(text, static_cast<int16_t>(ORIGIN_X + dx), static_cast<int16_t>(ORIGIN_Y + dy), opaque ? 1 : 0);
    }
    // The pixels of a colour, as drawn at (x, y) of the screen.
    box pixels(uint8_t colour, int x, int y) const
    {
        box b;
        for (int py = 0; py < SCRATCH_H; ++py)
            for (int px = 0; px < SCRATCH_W; ++px)
                if (at(px, py) == colour) b.add(px - ORIGIN_X + x, py - ORIGIN_Y + y);
        return b;
    }
};

scratch scr;

void use_font(uint8_t* font) { font_set_fontdef2(font); }

// The ink of a text drawn without background at (x, y).
box ink_of(const char* text, int x, int y)
{
    scr.clear();
    scr.draw(text, 0, 0, INK, BACK, false);
    return scr.pixels(INK, x, y);
}

// A text drawn with its background at (x, y): the box of everything
// painted, the glyphs' blank pixels included.
box painted_of(const char* text, int x, int y)
{
    scr.clear();
    scr.draw(text, 0, 0, INK, BAR, true);
    box b = scr.pixels(BAR, x, y);
    b.add(scr.pixels(INK, x, y));
    return b;
}

// A text drawn with a one-pixel shadow below and to the right of it (the
// track menu's lines).
box shadowed_of(const char* text, int x, int y)
{
    box b = ink_of(text, x, y);
    if (!b.empty()) b.add(b.right + 1, b.bottom + 1);
    return b;
}

// A text drawn as the results screen draws it: the text in the outline colour
// at the four diagonal neighbours, then the text itself. The box of both.
box outlined_of(const char* text, int x, int y)
{
    scr.clear();
    for (int dy : {-1, 1})
        for (int dx : {-1, 1}) scr.draw(text, dx, dy, OUTLINE, BACK, false);
    scr.draw(text, 0, 0, INK, BACK, false);
    box b = scr.pixels(OUTLINE, x, y);
    b.add(scr.pixels(INK, x, y));
    return b;
}

struct failures {
    validation_result& out;
    long checked = 0;
    void expect_inside(const std::string& what, const std::string& text, const box& drawn, const box& room)
    {
        ++checked;
        if (!drawn.inside(room))
            out.failures.push_back(what + ": \"" + text + "\" is drawn at " + describe(drawn) + ", outside " + describe(room) +
                                   " (" + crossed_edges(drawn, room) + ")");
    }
    void fail(const std::string& message) { out.failures.push_back(message); }
};

// --- texts of the files ------------------------------------------------------

uint8_t* loaded(const char* name, const std::vector<uint8_t>& bytes)
{
    if (bytes.empty()) return nullptr;
    uint8_t* p = mmgr_alloc_resbytes(name, static_cast<int32_t>(bytes.size()));
    if (p != nullptr) std::copy(bytes.begin(), bytes.end(), p);
    return p;
}

std::string text_of(uint8_t* file, const char* id3)
{
    if (file == nullptr) return {};
    char out[512];
    return resource_text_copy(file, id3, out, sizeof out) != 0 ? std::string(out) : std::string();
}

// Every text of a resource file whose id starts with the language letter.
std::vector<std::pair<std::string, std::string>> all_texts(uint8_t* file)
{
    std::vector<std::pair<std::string, std::string>> out;
    if (file == nullptr) return out;
    for (uint16_t i = 0; i < resource_file_count(file); ++i) {
        const char* id = reinterpret_cast<const char*>(resource_file_identifier(file, i));
        if (id[0] != 'e') continue;
        const std::string id3(id + 1, id + 4);
        out.push_back({id3, text_of(file, id3.c_str())});
    }
    return out;
}

std::vector<std::string> lines_of(const std::string& text)
{
    // Lines ended by "]"; what follows the last one is not drawn.
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == ']') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

// --- the widest texts a format allows ------------------------------------------

// The character of `allowed` that moves the text furthest in the active
// font, and of those the one whose glyph reaches furthest right.
char widest_char(const std::string& allowed)
{
    char best = allowed[0];
    int reach = -1;
    for (char c : allowed) {
        const char s[2] = {c, 0};
        const box b = ink_of(s, 0, 0);
        const int r = 64 * font_text_width(s) + (b.empty() ? 0 : b.right + 1);
        if (r > reach) reach = r, best = c;
    }
    return best;
}

const std::string typed_chars = [] {
    std::string s;
    for (int c = 32; c <= 122; ++c) s += static_cast<char>(c); // what text entry takes
    return s;
}();
const std::string name_chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
const std::string digits = "0123456789";

// --- dialogs -------------------------------------------------------------------

constexpr int SCREEN_W = 320, SCREEN_H = 200;

// A dialog laid out as the dialog code lays it out, centred on the screen.
struct dialog_geometry {
    int x = 0, y = 0, width = 0, height = 0, line_height = 0;
    struct piece {
        std::string text;
        int x, y;
        bool choice;
    };
    std::vector<piece> lines;              // message lines and choices
    std::vector<std::pair<int, int>> fields; // field markers
    box inner() const { return {x + 5, x + width - 5, y - 3, y + height + 3}; }
};

// A dialog of the text, centred on the screen, or centred across it with its
// text's top at y.
dialog_geometry lay_out(const std::string& text, int y = -1)
{
    dialog_geometry d;
    d.line_height = font_glyph_height + 2;
    std::string line;
    int width = 32;
    for (char c : text) {
        if (c == ']' || c == '}') {
            width = std::max(width, static_cast<int>(font_text_width(line.c_str())));
            d.height += c == ']' ? d.line_height : 4;
            line.clear();
        } else {
            line += c == '[' || c == '@' ? ' ' : c;
        }
    }
    d.width = (width + 24) & ~7;
    d.x = ((SCREEN_W - d.width) / 2) & ~7;
    d.y = y < 0 ? (SCREEN_H - d.height) / 2 : y;
    // The message up to the first choice, then the choices.
    line.clear();
    int offset = 1;
    size_t p = 0;
    for (; p < text.size() && text[p] != '['; ++p) {
        const char c = text[p];
        if (c == ']' || c == '}') {
            d.lines.push_back({line, d.x + 8, d.y + offset, false});
            offset += c == ']' ? d.line_height : 4;
            line.clear();
        } else if (c == '@') {
            d.fields.push_back({d.x + 8 + font_text_width(line.c_str()), d.y + offset});
            line += ' ';
        } else {
            line += c;
        }
    }
    while (p < text.size() && text[p] == '[') {
        const int x1 = d.x + 8 + font_text_width(line.c_str()), y1 = d.y + offset;
        line += ' ';
        std::string choice;
        for (++p; p < text.size() && text[p] != '['; ++p) {
            const char c = text[p];
            if (c == ']' || c == '}') {
                offset += c == ']' ? d.line_height : 3;
                line.clear();
            } else {
                line += c == '@' ? ' ' : c;
                choice += c == '@' ? ' ' : c;
            }
        }
        d.lines.push_back({choice, x1, y1, true});
    }
    return d;
}

// The box on the screen, every line inside it, every choice's highlight bar
// inside it with a blank column at its left edge and a blank row on top.
void check_dialog(failures& f, const std::string& where, const std::string& text, int y = -1)
{
    const dialog_geometry d = lay_out(text, y);
    const box screen{0, SCREEN_W - 1, 0, SCREEN_H - 1};
    f.expect_inside(where + " (the dialog box)", text, box{d.x, d.x + d.width - 1, d.y - 8, d.y + d.height + 7}, screen);
    for (const dialog_geometry::piece& l : d.lines) {
        scr.clear();
        if (l.choice) {
            // Highlighted: dark letters on a light bar.
            scr.draw(l.text.c_str(), 0, 0, INK, BAR, true);
            const box ink = scr.pixels(INK, l.x, l.y);
            box painted = scr.pixels(BAR, l.x, l.y);
            painted.add(ink);
            f.expect_inside(where + " (a choice's highlight bar)", l.text, painted, d.inner());
            // The bar's edges stay blank: a stroke on the edge merges with
            // the dark around the bar.
            f.expect_inside(where + " (the letters within their highlight bar)", l.text, ink,
                            box{painted.left + 1, painted.right - 1, painted.top + 1, painted.bottom});
        } else {
            f.expect_inside(where + " (a line)", l.text, painted_of(l.text.c_str(), l.x, l.y), d.inner());
        }
    }
}

// An entry field of `chars` characters at a marker: the entry draws at most
// chars x 9 + 9 pixels and clears that width behind the text.
void check_field(failures& f, const std::string& where, const dialog_geometry& d, size_t marker, int chars)
{
    if (marker >= d.fields.size()) {
        f.fail(where + ": the text has no field marker " + std::to_string(marker));
        return;
    }
    const auto [fx, fy] = d.fields[marker];
    const box field{fx, fx + chars * 9 + 9 - 1, fy, fy + font_glyph_height - 1};
    f.expect_inside(where + " (an entry field of " + std::to_string(chars) + " characters)", "@", field, d.inner());
}

// --- the screens ---------------------------------------------------------------

void check_dialogs(failures& f, uint8_t* main_res, uint8_t* misc_res, uint8_t* game_res, uint8_t* tedit_res)
{
    use_font(scr.fontdef);
    for (const auto& [file, name] : {std::pair{main_res, "main.res"}, std::pair{game_res, "game.res"}, std::pair{tedit_res, "tedit.res"}})
        for (const auto& [id, text] : all_texts(file))
            if (text.find(']') != std::string::npos) check_dialog(f, std::string(name) + " \"" + id + "\"", text);
    for (const char* id : {"mop", "mid", "inh"}) check_dialog(f, std::string("misc.res \"") + id + "\"", text_of(misc_res, id));
    // The waiting box, centred across the screen at each height a screen
    // sets for it.
    for (int y : {90, 100, 130, 150, 155, 160, 180})
        check_dialog(f, "main.res \"wai\" at y " + std::to_string(y), text_of(main_res, "wai"), y);

    // The file dialogs: the directory field (18 characters), the list rows
    // (162 pixels from their marker, a glyph high), the line under the
    // directory, the scroll lines (centred on the screen, at the scroll-up
    // row and a pixel above the scroll-down row, ten below the last row);
    // the save dialog's name field (8 characters); the titles at marker 0.
    const dialog_geometry load = lay_out(text_of(main_res, "loa"));
    check_field(f, "the file list", load, 1, 18);
    if (load.fields.size() >= 10) {
        const auto [lx, ly] = load.fields[2];
        // It starts on the frame's left edge and must end on its right one.
        f.expect_inside("the file list (the line under the directory)", "", box{lx - 4, lx + 171, ly + 4, ly + 4},
                        box{load.x + 4, load.x + load.width - 4, load.inner().top, load.inner().bottom});
        for (size_t m = 3; m < 10; ++m) {
            const auto [rx, ry] = load.fields[m];
            f.expect_inside("the file list (a row)", "", box{rx, rx + 161, ry, ry + font_glyph_height - 1}, load.inner());
        }
        const std::string up = text_of(main_res, "lsu"), down = text_of(main_res, "lsd");
        f.expect_inside("the file list (the scroll-up line)", up, painted_of(up.c_str(), font_centered_text_x(up.c_str()), ly),
                        load.inner());
        f.expect_inside("the file list (the scroll-down line)", down,
                        painted_of(down.c_str(), font_centered_text_x(down.c_str()), load.fields[9].second + 9), load.inner());
    }
    const dialog_geometry save = lay_out(text_of(main_res, "sav"));
    check_field(f, "the save dialog", save, 1, 18);
    check_field(f, "the save dialog", save, 2, 8);
    for (const auto& [d, where] : {std::pair{&load, "the file list"}, std::pair{&save, "the save dialog"}}) {
        if (d->fields.empty()) continue;
        for (const char* id : {"trk", "rep"}) {
            const std::string title = text_of(main_res, id);
            f.expect_inside(std::string(where) + " (its title)", title,
                            painted_of(title.c_str(), d->fields[0].first, d->fields[0].second), d->inner());
        }
    }
    // The new best time's name: 16 characters.
    check_field(f, "the new best time's name", lay_out(text_of(misc_res, "inh")), 0, 16);
    check_field(f, "the new best time's name (main.res)", lay_out(text_of(main_res, "inh")), 0, 16);
}

// The names a file list shows, highlighted in a row: the row is 162 pixels.
void check_file_names(failures& f, uint8_t* main_res, const std::vector<std::string>& names)
{
    use_font(scr.fontdef);
    const dialog_geometry load = lay_out(text_of(main_res, "loa"));
    if (load.fields.size() < 10) return;
    const auto [x, y] = load.fields[3];
    std::vector<std::string> all = names;
    // Any name of eight characters, each the widest a file name can have.
    all.push_back(std::string(8, widest_char(name_chars)));
    for (char c : name_chars) all.push_back(std::string(1, c) + "x");
    // The row is cleared from the end of the name (its width) on, so the
    // highlight bar ends there: the name's last column stays blank too.
    for (const std::string& n : all) {
        scr.clear();
        scr.draw(n.c_str(), 0, 0, INK, BAR, true);
        const box ink = scr.pixels(INK, x, y), bar = scr.pixels(BAR, x, y);
        const int end = std::min(x + 161, x + font_text_width(n.c_str()) - 2);
        f.expect_inside("the file list (a highlighted name)", n, ink, box{x + 1, end, bar.top + 1, bar.bottom});
    }
}

// The best-time table: headings in the outlined menu font, rows in the fixed
// font in four columns; the results screen's upper panel (320 x 100 from the
// top left, its bevel three pixels wide) holds it.
constexpr int COLUMNS[4] = {16, 120, 224, 272};
const box upper_panel{3, 317, 3, 97};
const box lower_panel{3, 317, 104, 197};

// The inside of one of our pictures' panels.
box inside_of(const picture_panel& p) { return {p.x + p.bevel, p.x + p.w - 1 - p.bevel, p.y + p.bevel, p.y + p.h - 1 - p.bevel}; }

// What a best-time row can show: the names of the cars and the rivals.
struct best_time_names {
    std::vector<std::string> cars, car_short_names, opponents;
};

// A best-time row in the fixed font at y, its four columns within the room
// (the last to the room's right edge, each other a pixel before the next
// begins): the longest name, every car, every rival, every time.
void check_best_time_row(failures& f, const std::string& where, int y, const box& room, const best_time_names& names)
{
    use_font(scr.fontn);
    const auto column = [&](int k) { return box{COLUMNS[k], k < 3 ? COLUMNS[k + 1] - 2 : room.right, room.top, room.bottom}; };
    f.expect_inside(where + " (the longest name)", "", ink_of(std::string(16, widest_char(typed_chars)).c_str(), COLUMNS[0], y),
                    column(0));
    for (const std::string& car : names.cars) f.expect_inside(where + " (a car)", car, ink_of(car.c_str(), COLUMNS[1], y), column(1));
    // "(OP/CARS)": built by appending (g++ 12 at -O3 warns falsely of an
    // overlapping copy in a chain of string additions).
    const auto rival = [](const std::string& opponent, const std::string& car) {
        std::string r = "(";
        r.append(opponent, 0, 2).append("/").append(car, 0, 4).append(")");
        return r;
    };
    std::vector<std::string> rivals = {rival(std::string(2, widest_char(typed_chars)), std::string(4, widest_char(typed_chars)))};
    for (const std::string& o : names.opponents)
        for (const std::string& c : names.car_short_names) rivals.push_back(rival(o, c));
    for (const std::string& r : rivals) f.expect_inside(where + " (the rival)", r, ink_of(r.c_str(), COLUMNS[2], y), column(2));
    for (char d : digits) {
        const std::string time = std::string(2, d) + ":" + std::string(2, d) + "." + std::string(2, d);
        f.expect_inside(where + " (a time)", time, ink_of(time.c_str(), COLUMNS[3], y), column(3));
    }
}

// A track's name as the menus show it: any file name of eight characters,
// and the names of our tracks and replays.
std::vector<std::string> track_names(const text_fit_sources& s)
{
    std::vector<std::string> tracks = s.file_names;
    tracks.push_back(std::string(8, widest_char(name_chars)));
    return tracks;
}

void check_best_times(failures& f, uint8_t* main_res, const text_fit_sources& s, const best_time_names& names)
{
    use_font(scr.fontdef);
    // The title with a track's name.
    for (const std::string& t : track_names(s)) {
        const std::string title = text_of(main_res, "hs1") + " '" + t + "'";
        f.expect_inside("the best-time table's title", title, outlined_of(title.c_str(), font_centered_text_x(title.c_str()), 5),
                        upper_panel);
    }
    const char* headings[4] = {"hs2", "hs3", "hs5", "hs4"};
    for (int k = 0; k < 4; ++k) {
        const std::string h = text_of(main_res, headings[k]);
        const box room{COLUMNS[k] - 1, k < 3 ? COLUMNS[k + 1] - 3 : upper_panel.right, upper_panel.top, upper_panel.bottom};
        f.expect_inside("the best-time table's heading", h, outlined_of(h.c_str(), COLUMNS[k], 15), room);
    }
    // The last of the seven rows, ten pixels apart from y 25.
    check_best_time_row(f, "the best-time table", 25 + 10 * 6, upper_panel, names);
}

// The track menu over the track's picture: the track's name between quotes
// centred at y 6 and the title "hs0" centred at y 18, both in the menu font
// with a shadow, then the best entry in the fixed font at y 30. Each line
// keeps above the next; the entry above the buttons' row (from y 171).
void check_track_menu(failures& f, uint8_t* main_res, const text_fit_sources& s, const best_time_names& names)
{
    constexpr int NAME_LINE_Y = 6, TITLE_LINE_Y = 18, ENTRY_LINE_Y = 30, BUTTONS_TOP = 171;
    use_font(scr.fontdef);
    for (const std::string& t : track_names(s)) {
        const std::string name = "'" + t + "'";
        f.expect_inside("the track menu's track name", name, shadowed_of(name.c_str(), font_centered_text_x(name.c_str()), NAME_LINE_Y),
                        box{0, SCREEN_W - 1, 0, TITLE_LINE_Y - 1});
    }
    const std::string title = text_of(main_res, "hs0");
    f.expect_inside("the track menu's best-time title", title,
                    shadowed_of(title.c_str(), font_centered_text_x(title.c_str()), TITLE_LINE_Y),
                    box{0, SCREEN_W - 1, TITLE_LINE_Y, ENTRY_LINE_Y - 1});
    check_best_time_row(f, "the track menu's best time", ENTRY_LINE_Y, box{0, SCREEN_W - 1, ENTRY_LINE_Y, BUTTONS_TOP - 1}, names);
}

// The results screen's lines: centred, outlined, from y 107 in steps of 10
// in the lower panel; every glyph must keep a pixel with a neighbour beside
// or above it, or the outline around it swallows it.
void check_results(failures& f, uint8_t* misc_res)
{
    use_font(scr.fontdef);
    const auto t = [&](const char* id) { return text_of(misc_res, id); };
    const std::string time = "99:59.95", mph = t("mph");
    const std::vector<std::string> lines = {
        t("elt") + time + t("con"), t("elt") + t("dnf"), t("ppt") + time,   t("olt") + time,
        t("owt") + time,            t("olt") + t("dnf"), t("avs") + "888" + mph, t("imp") + "255" + mph,
        t("top") + "255" + mph,     t("jum") + "888",
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        const int y = 107 + 10 * static_cast<int>(std::min<size_t>(i, 6));
        f.expect_inside("the results screen (a line)", l, outlined_of(l.c_str(), font_centered_text_x(l.c_str()), y), lower_panel);
    }
    const std::string none = t("hna");
    f.expect_inside("the results screen (no best times)", none, outlined_of(none.c_str(), font_centered_text_x(none.c_str()), 50),
                    upper_panel);
    std::string seen;
    for (const std::string& l : lines)
        for (char c : l)
            if (c != ' ' && seen.find(c) == std::string::npos) seen += c;
    for (char c : seen) {
        const char s[2] = {c, 0};
        scr.clear();
        for (int dy : {-1, 1})
            for (int dx : {-1, 1}) scr.draw(s, dx, dy, OUTLINE, BACK, false);
        scr.draw(s, 0, 0, INK, BACK, false);
        bool kept = false;
        for (int y = 1; y + 1 < SCRATCH_H && !kept; ++y)
            for (int x = 1; x + 1 < SCRATCH_W && !kept; ++x)
                kept = scr.at(x, y) == INK && (scr.at(x + 1, y) == INK || scr.at(x, y + 1) == INK);
        ++f.checked;
        if (!kept) f.fail(std::string("the results screen: \"") + c + "\" is drawn of single pixels only, which its outline swallows");
    }
}

// A button: the label's lines (split at "]") 8 pixels apart, the block
// centred, each line centred; inside the three-pixel bevel.
void check_button(failures& f, const std::string& where, const std::string& label, int x, int y, int w, int h)
{
    use_font(scr.fontdef);
    const std::vector<std::string> parts = lines_of(label + "]");
    const int block = 8 * static_cast<int>(parts.size());
    int line_y = y + (h - block) / 2 + 1;
    const box room{x + 3, x + w - 3, y + 3, y + h - 3};
    for (const std::string& p : parts) {
        const int line_x = x + (w - font_text_width(p.c_str())) / 2;
        f.expect_inside(where, p, ink_of(p.c_str(), line_x, line_y), room);
        line_y += 8;
    }
}

void check_buttons(failures& f, uint8_t* misc_res, uint8_t* tedit_res)
{
    // The track menu's buttons (94 x 24 at y 172).
    for (const char* id : {"bmt", "bet", "bmm"})
        check_button(f, std::string("the track menu's button \"") + id + "\"", text_of(tedit_res, id), 17, 172, 94, 24);
    // The results screen's buttons (70 x 21 at y 175) and the car menu's (86 x 16).
    for (const char* id : {"bct", "bev", "bhi", "brp", "bra", "bdr", "bmm"})
        check_button(f, std::string("the results screen's button \"") + id + "\"", text_of(misc_res, id), 5, 175, 70, 21);
    for (const char* id : {"bdo", "bnx", "bla", "bau", "bma", "bco"})
        check_button(f, std::string("the car menu's button \"") + id + "\"", text_of(misc_res, id), 230, 108, 86, 16);
    for (const char* id : {"bla", "bnx", "bcl", "bca", "bdo"})
        check_button(f, std::string("the opponent menu's button \"") + id + "\"", text_of(misc_res, id), 21, 178, 54, 18);
}

// The track editor: its buttons, and under the map the tile line (the name
// of the tile under the cursor, drawn with its background at the editor's
// place for it) between the frames' bottom edge and the screen's. The line
// can show the name of every element code that "tnam" names.
void check_editor(failures& f, uint8_t* tedit_res)
{
    using namespace track_editor_screen;
    // The frames of the map (from y 0, 190 high) and of the palette (from y
    // 32, 158 high) end on row 190.
    constexpr int FRAMES_BOTTOM = 190;
    const struct {
        const char* id;
        int x, y, w, h;
    } buttons[] = {{"bti", 217, 3, 102, 22},          {"bsc", 221, SCENERY_Y, 94, 14}, {"blo", 221, LOAD_NEW_Y, 46, 14},
                   {"bsa", 221, SAVE_EXIT_Y, 46, 14}, {"bcl", 269, LOAD_NEW_Y, 46, 14}, {"bex", 269, SAVE_EXIT_Y, 46, 14}};
    for (const auto& b : buttons)
        check_button(f, std::string("the track editor's button \"") + b.id + "\"", text_of(tedit_res, b.id), b.x, b.y, b.w, b.h);

    use_font(scr.fontdef);
    const uint8_t* tnam = tedit_res != nullptr ? locate_resource(tedit_res, "tnam", RESOURCE_MODE_NOFATAL) : nullptr;
    if (tnam == nullptr || resource_entry_length(tedit_res, tnam) < EDITOR_ELEMENT_CODES * EDITOR_TEXT_ID_CHARS) {
        f.fail("the track editor's tile line: the names' ids (\"tnam\" of tedit.res) are missing or short");
        return;
    }
    std::vector<std::string> names;
    for (int code = 0; code < EDITOR_ELEMENT_CODES; ++code) {
        const uint8_t* at = tnam + EDITOR_TEXT_ID_CHARS * code;
        const std::string name = text_of(tedit_res, std::string(at, at + EDITOR_TEXT_ID_CHARS).c_str());
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    for (const std::string& name : names)
        f.expect_inside("the track editor's tile line", name, painted_of(name.c_str(), NAME_X, NAME_Y),
                        box{0, SCREEN_W - 1, FRAMES_BOTTOM + 1, SCREEN_H - 1});
}

// Lines of a description in the fixed font, one glyph height apart.
void check_description(failures& f, const std::string& where, const std::string& text, int x, int y, const box& room)
{
    use_font(scr.fontn);
    int line_y = y;
    for (const std::string& l : lines_of(text)) {
        f.expect_inside(where, l, ink_of(l.c_str(), x, line_y), room);
        line_y += font_glyph_height;
    }
}

// The car menu: the graph's axis labels in their panel (70 x 85 at (5, 109)),
// the description in the middle panel (140 x 85 at (82, 109)).
void check_car_menu(failures& f, const std::vector<std::string>& descriptions)
{
    use_font(scr.fontn);
    const box graph_panel{8, 72, 112, 191}, text_panel{85, 219, 112, 191};
    const struct {
        const char* text;
        int x, y;
    } labels[] = {{"150", 9, 115}, {"100", 9, 135}, {" 50", 9, 155}, {"  0", 9, 175}, {"0  20  40", 26, 185}};
    for (const auto& l : labels) f.expect_inside("the car menu's graph (an axis label)", l.text, ink_of(l.text, l.x, l.y), graph_panel);
    for (const std::string& d : descriptions) check_description(f, "the car menu (a description line)", d, 88, 116, text_panel);
}

// The title's notice: five lines of up to 31 characters in the fixed font
// with a one-pixel shadow, from (8, 132) in steps of 8, in their panel.
void check_title(failures& f)
{
    use_font(scr.fontn);
    const std::string longest(31, widest_char(typed_chars));
    for (int i = 0; i < 5; ++i) {
        box b = ink_of(longest.c_str(), 8, 132 + 8 * i);
        b.add(b.right + 1, b.bottom + 1); // the shadow
        f.expect_inside("the title's notice (a line of 31 characters)", "", b, inside_of(TITLE_NOTICE_PANEL));
    }
}

} // namespace

text_fit_sources sample_text_fit_sources(const data_context& context)
{
    text_fit_sources s;
    s.fontdef = build_font(font_fontdef());
    s.fontn = build_font(font_fontn());
    s.main_res = main_file();
    s.misc_res = misc_file();
    s.game_res = build_resource_file(race_resource_entries());
    std::string error;
    s.tedit_res = tedit_file(context, &error);
    for (const sample_car& c : sample_cars()) s.cars.push_back(car_file(c));
    for (const sample_opponent& o : sample_opponents()) s.opponents.push_back(opponent_file(o, context.catalogue));
    for (const sample_track& t : context.tracks) s.file_names.push_back(t.name);
    for (const replay_plan& r : sample_replay_plans()) s.file_names.push_back(r.name);
    return s;
}

validation_result check_text_fit(const text_fit_sources& sources)
{
    validation_result result;
    failures f{result};
    sample_program_fresh();
    render_reset();
    full_data_initialize();
    scr = scratch{};
    scr.window = sprite_make_wnd(SCRATCH_W, SCRATCH_H);
    scr.fontdef = loaded("fontdef.fnt", sources.fontdef);
    scr.fontn = loaded("fontn.fnt", sources.fontn);
    const char* bad_fontdef = scr.fontdef != nullptr ? font_check(scr.fontdef, static_cast<uint32_t>(sources.fontdef.size())) : "missing";
    const char* bad_fontn = scr.fontn != nullptr ? font_check(scr.fontn, static_cast<uint32_t>(sources.fontn.size())) : "missing";
    if (bad_fontdef != nullptr || bad_fontn != nullptr) {
        f.fail(std::string("the fonts do not load: ") + (bad_fontdef != nullptr ? bad_fontdef : "") + " " + (bad_fontn != nullptr ? bad_fontn : ""));
        return result;
    }
    uint8_t* main_res = loaded("main.res", sources.main_res);
    uint8_t* misc_res = loaded("misc.res", sources.misc_res);
    uint8_t* game_res = loaded("game.res", sources.game_res);
    uint8_t* tedit_res = loaded("tedit.res", sources.tedit_res);

    best_time_names names;
    std::vector<std::string> car_descriptions;
    for (size_t i = 0; i < sources.cars.size(); ++i) {
        uint8_t* car = loaded("car.res", sources.cars[i]);
        const char* gnam = reinterpret_cast<const char*>(locate_resource(car, "gnam", RESOURCE_MODE_NOFATAL));
        const char* gsna = reinterpret_cast<const char*>(locate_resource(car, "gsna", RESOURCE_MODE_NOFATAL));
        if (gnam != nullptr) names.cars.push_back(gnam);
        if (gsna != nullptr) names.car_short_names.push_back(gsna);
        car_descriptions.push_back(text_of(car, "des"));
    }
    std::vector<std::string> opponent_descriptions = {text_of(misc_res, "rac")};
    for (size_t i = 0; i < sources.opponents.size(); ++i) {
        uint8_t* opponent = loaded("opp.res", sources.opponents[i]);
        names.opponents.push_back(text_of(opponent, "nam"));
        opponent_descriptions.push_back(text_of(opponent, "des"));
    }

    check_dialogs(f, main_res, misc_res, game_res, tedit_res);
    check_file_names(f, main_res, sources.file_names);
    check_best_times(f, main_res, sources, names);
    check_track_menu(f, main_res, sources, names);
    check_results(f, misc_res);
    check_buttons(f, misc_res, tedit_res);
    check_editor(f, tedit_res);
    check_car_menu(f, car_descriptions);
    for (const std::string& d : opponent_descriptions)
        check_description(f, "the opponent menu (a description line)", d, 12, 33, inside_of(OPPONENT_DESCRIPTION_PANEL));
    check_title(f);
    result.notes.push_back("text fit: " + std::to_string(f.checked) + " texts measured against their boxes");
    // The window and the loaded files go with the program.
    sample_program_fresh();
    render_reset();
    return result;
}
