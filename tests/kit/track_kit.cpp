// SPDX-License-Identifier: GPL-2.0-or-later
// Track map builder and synthetic piece catalogue for tests.
#include "kit/track_kit.h"

#include <cstring>
#include <cstdio>
#include <cstdlib>

#include "platform/dos_memory.h"
#include "runtime/mmgr.h"
#include "simulation/game_state.h"
#include "simulation/track_catalogue.h"

namespace {

// Every connection built by one() points at this one table, so all synthetic pieces share the same
// geometry and differ only in their sides, levels, sign byte, legacy offset and orientation.
const int16_t kit_vectors[7 * 3] = {
    -150, 0, -256, 150, 0, -256,  // point 0
    -150, 0, 256,  150, 0, 256,   // point 1
    400,  100, 0,                 // trackside camera
    300,  0, 20,                  // forward sign
    -300, 0, 20,                  // reverse sign
};

// All zero until kit_install_catalogue fills it, which it does on every call; the catalogue then
// hands it over with the count 574.
int16_t kit_legacy_vectors[574 * 3];

// Each connection starts with count 1 and two route points. Side codes follow the header's piece
// list: 1 is north, 2 south, 3 east and 4 west. For example, CORNER_SE's one(2, 3, 0) joins south
// to east.
route_connection one(uint8_t a, uint8_t b, int16_t orientation, uint8_t level_a = 0, uint8_t level_b = 0,
                     uint8_t sign = 0, int16_t legacy = 0)
{
    return route_connection{1, a, b, level_a, level_b, 2, orientation, kit_vectors, legacy, sign, 0};
}

// The start and plain straight connections have equal values but are separate objects, so a change
// to one row's connection leaves the other alone.
route_connection c_start_ns = one(2, 1, 0);
route_connection c_start_ew = one(4, 3, 256);
route_connection c_ns = one(2, 1, 0);
route_connection c_ew = one(4, 3, 256);
route_connection c_se = one(2, 3, 0);
route_connection c_ws = one(4, 2, 256);
route_connection c_nw = one(1, 4, 512);
route_connection c_en = one(3, 1, 768);
// In these two-entry arrays only the first entry's count is raised to 2, during installation; the
// second entry keeps count 1.
route_connection c_split[2] = {one(2, 1, 0), one(2, 3, 0)};
route_connection c_merge[2] = {one(2, 1, 0), one(4, 1, 256)};
route_connection c_ramp_up = one(2, 1, 0, 0, 1);
// The level arguments are the reverse of the ramp up's: level 1 at the south side, level 0 at the
// north.
route_connection c_ramp_down = one(2, 1, 0, 1, 0);
route_connection c_sign_reset = one(2, 1, 0, 0, 0, 255);
route_connection c_sign = one(2, 1, 0, 0, 0, 2);
route_connection c_sign_ew = one(4, 3, 256, 0, 0, 2);
route_connection c_legacy = one(2, 1, 0, 0, 0, 0, KIT_LEGACY_NS_OFFSET);
// Side codes 11 and 8 are used only by the two-by-two piece; its row also gets the two-row and
// two-column size flags.
route_connection c_big = one(11, 8, 0);
route_connection c_join[2] = {one(1, 2, 0), one(4, 2, 256)};
route_connection c_crossing[2] = {one(2, 1, 0), one(4, 3, 256)};
// Connection 0's second side is 0, which is no side at all; connection 1 is an ordinary
// south-to-north straight.
route_connection c_double[2] = {one(2, 0, 0), one(2, 1, 0)};

// Indexed by element code. With 256 rows, any uint8_t code is a valid index.
track_object_info kit_rows[256];
track_catalogue kit_catalogue;

// The row is cleared first, so physics id, orientation and surface left by an earlier
// kit_set_piece go back to their defaults.
void set_row(uint8_t code, route_connection* list, uint8_t size_flags = 0)
{
    kit_rows[code] = track_object_info{};
    kit_rows[code].connections = list;
    kit_rows[code].size_flags = size_flags;
}

// Marked noreturn, so element_code and terrain_code need no return after their failing branch.
[[noreturn]] void kit_fail(const char* what, char ch)
{
    std::fprintf(stderr, "track kit: %s '%c'\n", what, ch);
    std::abort();
}

// Maps one grid character to its element code. '.' gives 0, an empty cell. 'h' gives 14, which
// kit_install_catalogue wires to the straight connection. Any other character aborts the test
// process.
uint8_t element_code(char ch)
{
    using namespace kit_piece;
    switch (ch) {
    case '.': return 0;
    case 'S': return START_N;
    case 'v': return START_S;
    case '>': return START_E;
    case '<': return START_W;
    case '|': return STRAIGHT_NS;
    case '-': return STRAIGHT_EW;
    case 'r': return CORNER_SE;
    case '7': return CORNER_WS;
    case 'j': return CORNER_NW;
    case 'L': return CORNER_EN;
    case 'Y': return SPLIT;
    case 'M': return MERGE;
    case '/': return RAMP_UP;
    case '\\': return RAMP_DOWN;
    case '!': return SIGN_RESET;
    case '$': return SIGN_NS;
    case '~': return LEGACY_NS;
    case 'B': return BIG_CORNER;
    case 'h': return 14;
    case 'x': return FILLER_NW;
    case 'n': return FILLER_N;
    case 'w': return FILLER_W;
    case '+': return CROSSING;
    case 'K': return JOIN;
    case '=': return SIGN_EW;
    case 'D': return DOUBLE;
    default: kit_fail("unknown track character", ch);
    }
}

// '0'-'9' give 0..9 and 'a'-'i' give 10..18; for example, 'c' gives 10 + 2 = 12.
uint8_t terrain_code(char ch)
{
    if (ch >= '0' && ch <= '9') return static_cast<uint8_t>(ch - '0');
    if (ch >= 'a' && ch <= 'i') return static_cast<uint8_t>(10 + ch - 'a');
    kit_fail("unknown terrain character", ch);
}

}  // namespace

// Element rows are stored south first: (column c, row r) is at 30 * (29 - r) + c. For example, (0,
// 0) is at 870 and (0, 29) is at 0. at() throws if the index falls outside the map.
uint8_t& track_map_element(std::vector<uint8_t>& map, int column, int row)
{
    return map.at(static_cast<size_t>(30 * (29 - row) + column));
}

// Terrain rows are stored north first from byte 901: (2, 1) is at 901 + 30 + 2 = 933. Byte 900
// belongs to neither grid and stays zero.
uint8_t& track_map_terrain(std::vector<uint8_t>& map, int column, int row)
{
    return map.at(static_cast<size_t>(901 + 30 * row + column));
}

// Starts from an all-zero map, so cells the grids don't cover stay empty. The column and row
// offsets are added to every cell of both grids. A character outside either alphabet aborts the
// process, and a cell outside the map throws.
std::vector<uint8_t> track_map_from_ascii(const std::vector<std::string>& elements,
                                          const std::vector<std::string>& terrain, int column, int row)
{
    std::vector<uint8_t> map(TRACK_MAP_SIZE, 0);
    for (size_t r = 0; r < elements.size(); r++)
        for (size_t c = 0; c < elements[r].size(); c++)
            track_map_element(map, column + static_cast<int>(c), row + static_cast<int>(r)) = element_code(elements[r][c]);
    for (size_t r = 0; r < terrain.size(); r++)
        for (size_t c = 0; c < terrain[r].size(); c++)
            track_map_terrain(map, column + static_cast<int>(c), row + static_cast<int>(r)) = terrain_code(terrain[r][c]);
    return map;
}

void kit_install_catalogue()
{
    using namespace kit_piece;
    // Wiping every row also drops changes made by kit_set_piece since the last install.
    for (auto& r : kit_rows) r = track_object_info{};
    for (uint8_t code : {START_N, START_S}) set_row(code, &c_start_ns);
    for (uint8_t code : {START_E, START_W}) set_row(code, &c_start_ew);
    set_row(STRAIGHT_NS, &c_ns);
    set_row(14, &c_ns);
    set_row(STRAIGHT_EW, &c_ew);
    set_row(CORNER_SE, &c_se);
    set_row(CORNER_WS, &c_ws);
    set_row(CORNER_NW, &c_nw);
    set_row(CORNER_EN, &c_en);
    c_split[0].count = 2;
    set_row(SPLIT, c_split);
    c_merge[0].count = 2;
    set_row(MERGE, c_merge);
    set_row(RAMP_UP, &c_ramp_up);
    set_row(RAMP_DOWN, &c_ramp_down);
    set_row(SIGN_RESET, &c_sign_reset);
    set_row(SIGN_NS, &c_sign);
    set_row(LEGACY_NS, &c_legacy);
    set_row(SIGN_EW, &c_sign_ew);
    c_join[0].count = 2;
    set_row(JOIN, c_join);
    c_crossing[0].count = 2;
    set_row(CROSSING, c_crossing);
    c_double[0].count = 2;
    set_row(DOUBLE, c_double);
    set_row(BIG_CORNER, &c_big, TRACK_PIECE_TWO_ROWS | TRACK_PIECE_TWO_COLUMNS);
    // Hill-road variants of the straights.
    for (int code = 182; code <= 197; code++) set_row(static_cast<uint8_t>(code), &c_ns);
    // Each entry is three int16 values, six bytes, which is why the header's offset for entry 10
    // adds 6 * 10. For example, entry 10 holds (10, -10, 1010).
    for (int i = 0; i < 574; i++) {
        kit_legacy_vectors[3 * i] = static_cast<int16_t>(i);
        kit_legacy_vectors[3 * i + 1] = static_cast<int16_t>(-i);
        kit_legacy_vectors[3 * i + 2] = static_cast<int16_t>(1000 + i);
    }
    kit_catalogue = track_catalogue{kit_rows, 256, kit_legacy_vectors, 574};
    // The game code reads the catalogue through this global pointer, and only from this point on
    // does it see these rows.
    track_catalogue_ptr = &kit_catalogue;
}

// Only these four fields change, and the row's connections stay. The next kit_install_catalogue
// wipes the changes.
void kit_set_piece(uint8_t code, uint8_t physics_id, int16_t orientation, uint8_t surface, uint8_t size_flags)
{
    kit_rows[code].physics_id = physics_id;
    kit_rows[code].orientation = orientation;
    kit_rows[code].surface = surface;
    kit_rows[code].size_flags = size_flags;
}

// The order matters: the memset writes through trakdata_ptr after init_trackdata has run, and the
// catalogue goes in last.
void kit_track_environment()
{
    mmgr_init_conventional_arena();
    init_row_tables();
    init_trackdata();
    std::memset(trakdata_ptr, 0, TRAKDATA_SIZE);
    kit_install_catalogue();
}

void kit_load_track(const std::vector<uint8_t>& map)
{
    // Copies exactly TRACK_MAP_SIZE bytes, so the map must be at least that long; maps from
    // track_map_from_ascii always are.
    std::memcpy(track_element_map, map.data(), TRACK_MAP_SIZE);
}
