// SPDX-License-Identifier: GPL-2.0-or-later
// Track checking and route building over the track map in "trakdata": terrain
// edges, the start/finish piece, the route walk with its pending branches and
// jumps, roadside signs, trackside cameras; and the demonstration route.
#include "simulation/track_setup.h"

#include <cstring>

#include "platform/le_access.h"
#include "runtime/legacy_int.h"
#include "runtime/mmgr.h"
#include "simulation/car_data.h"
#include "simulation/game_state.h"
#include "simulation/route_points.h"
#include "simulation/track_catalogue.h"
#include "simulation/track_tables.h"

// Heading of the start piece. Once find_start succeeds it is one of 0, 256, 512 or 768, and
// route_walk::run starts walking with it.
int16_t track_angle = 0;
// Start tile, written by find_start and by init_plantrak. The walk begins here, and its first
// recorded piece, index 0, is the one a closing link must reach.
int8_t start_finish_column = 0;
int8_t start_finish_row = 0;
// 1 when the start tile's terrain code is HILL_TERRAIN, else 0.
int16_t hillFlag = 0;
// Number of route pieces recorded so far, which is also the index the next recorded piece gets.
int16_t track_pieces_counter = 0;
// Slots used in the roadside sign and trackside camera arrays; each placement writes slot count
// and then increments the count.
int16_t roadside_sign_count = 0;
int16_t trackside_camera_count = 0;
// Tile of the last failure, clamped into the grid by fail_at; after a successful set-up it holds
// the start tile.
int16_t track_validation_column = 0;
int16_t track_validation_row = 0;

// Edge profiles indexed by terrain code: a west tile and its east neighbour fit only when WtoE of
// the west code equals EtoW of the east code. Example: code 7 west of code 6 gives 2 against 1 and
// fails, while two code-0 tiles give 0 and 0 and pass.
const uint8_t terrConnDataWtoE[19] = {0, 0, 0, 0, 0, 0, 1, 2, 0, 3, 1, 0, 0, 3, 2, 2, 3, 1, 1};
const uint8_t terrConnDataEtoW[19] = {0, 0, 0, 0, 0, 0, 1, 2, 1, 3, 0, 2, 3, 0, 0, 1, 1, 3, 2};
// The same test between a tile in row r-1 (StoN) and the tile in row r (NtoS).
const uint8_t terrConnDataStoN[19] = {0, 0, 0, 0, 0, 0, 1, 0, 5, 1, 4, 0, 5, 4, 0, 5, 1, 1, 4};
const uint8_t terrConnDataNtoS[19] = {0, 0, 0, 0, 0, 0, 1, 1, 5, 0, 4, 5, 0, 0, 4, 1, 5, 4, 1};

// Indexed by the exit side code that record reads; e.g. side 3 adds one column and sets heading
// 256, side 1 subtracts one row with heading 0. The wider steps of sides 5..12 start from the main
// tile, since record always stands on it.
const int16_t track_setup_steps[13][3] = {
    {0, 0, 0},                                                           // unused
    {0, -1, 0},  {0, 1, 512}, {1, 0, 256}, {-1, 0, 768},                 // one-tile edges
    {1, -1, 0},  {-1, 1, 768}, {1, 1, 256}, {2, 0, 256}, {2, 1, 256},    // multi-tile edges
    {1, 1, 512}, {0, 2, 512}, {1, 2, 512},
};
// Sign shape per sign byte 0..5; place_sign uses the reverse table when the previous piece is
// driven reversed.
const uint8_t roadside_sign_forward_types[6] = {0, 0, 1, 0, 1, 0};
const uint8_t roadside_sign_reverse_types[6] = {0, 1, 0, 0, 1, 0};

// The intro's fixed route (its plane table, plan_memres, is generated).
const int16_t plan_track_route[18] = {0, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 2, 3, 0};

namespace {

// Size of one pending_branch record; TRACK_SETUP_SCRATCH_SIZE 896 holds exactly
// TRACK_SETUP_BRANCHES_MAX = 64 of them.
constexpr int BRANCH_RECORD_SIZE = 14;
// Terrain code whose tiles raise route points by hillHeightConsts[1] and set hillFlag at the
// start.
constexpr uint8_t HILL_TERRAIN = 6;

// One pending branch, laid out as the 14-byte records of the "tcomp" chunk.
struct pending_branch {
    // Tile, element id, connection index and direction (1 for reversed) of the match still to be
    // recorded, plus the pieces counted since the last sign.
    uint8_t column, row, element, connection, direction, since_sign;
    // Copy of the piece before the branch; left zero when prev_piece is -1.
    uint8_t prev_column, prev_row, prev_element, prev_connection, prev_direction;
    uint8_t level;
    // -1 when the branch was pushed before any piece was recorded.
    int16_t prev_piece;
};

// Bytes 0..11 hold the byte fields in declaration order and bytes 12..13 hold prev_piece
// little-endian; read_branch reads the same layout back.
void write_branch(uint8_t* p, const pending_branch& b)
{
    p[0] = b.column; p[1] = b.row; p[2] = b.element; p[3] = b.connection; p[4] = b.direction;
    p[5] = b.since_sign; p[6] = b.prev_column; p[7] = b.prev_row; p[8] = b.prev_element;
    p[9] = b.prev_connection; p[10] = b.prev_direction; p[11] = b.level;
    le_write_i16(p + 12, b.prev_piece);
}

pending_branch read_branch(const uint8_t* p)
{
    pending_branch b;
    b.column = p[0]; b.row = p[1]; b.element = p[2]; b.connection = p[3]; b.direction = p[4];
    b.since_sign = p[5]; b.prev_column = p[6]; b.prev_row = p[7]; b.prev_element = p[8];
    b.prev_connection = p[9]; b.prev_direction = p[10]; b.level = p[11];
    b.prev_piece = le_read_i16(p + 12);
    return b;
}

bool on_grid(int x, int y) { return x >= 0 && x < TRACK_GRID && y >= 0 && y < TRACK_GRID; }
// Per-tile index through the trackrows row offsets, used for visited, has_camera, the sign lookup
// and the element map.
int element_cell(int x, int y) { return trackrows[y] + x; }

int16_t clamp_tile(int v) { return static_cast<int16_t>(v < 0 ? 0 : v >= TRACK_GRID ? TRACK_GRID - 1 : v); }

// Records the tile of a failure, clamped into the grid, and returns the code so callers can write
// return fail_at(...).
int16_t fail_at(int16_t code, int x, int y)
{
    track_validation_column = clamp_tile(x);
    track_validation_row = clamp_tile(y);
    return code;
}

struct route_piece_view {
    const track_object_info* info;
    const route_connection* connection;
    bool reversed;
    uint8_t column, row;
};

// Decodes a piece's traversal byte: the low four bits select the connection and bit 16 the
// reversed direction; e.g. flags 19 mean connection 3 driven reversed.
route_piece_view piece_view(int16_t piece)
{
    route_piece_view v;
    const uint8_t flags = track_route_traversal_flags[piece];
    v.info = trkObjectList_row(track_route_element_ids[piece]);
    v.connection = track_object_connection(v.info, flags & 15);
    v.reversed = (flags & 16) != 0;
    v.column = track_route_columns[piece];
    v.row = track_route_rows[piece];
    return v;
}

// World position of vector j of a route piece's connection (legacy vectors
// when the piece is driven in reverse and has them), turned by the
// connection's orientation, raised on hill terrain and placed at the piece's
// reference point. Returns the ground height under it (450 on a hill, else 0).
int16_t piece_world_point(const route_piece_view& p, uint16_t j, int16_t out[3])
{
    const route_connection* c = p.connection;
    int16_t v[3];
    route_connection_point(c, j, p.reversed, v);
    route_vector_rotate(v, c->orientation);
    // Only the hill terrain code lifts the point; every other terrain code leaves it at 0.
    const int16_t ground = track_terrain_cell(p.column, p.row) == HILL_TERRAIN ? hillHeightConsts[1] : 0;
    out[0] = as_i16(track_object_base_x(p.info, p.column) + v[0]);
    out[1] = as_i16(v[1] + ground);
    out[2] = as_i16(track_object_base_z(p.info, p.row) + v[2]);
    return ground;
}

// Places a roadside sign on the previous piece (the one before the piece whose connection carries
// the sign byte), at connection vector 2*point_count+1, or +2 when that piece is reversed.
void place_sign(int16_t prev_piece, uint8_t sign_byte)
{
    const route_piece_view p = piece_view(prev_piece);
    if (p.connection == nullptr) return;
    const route_connection* c = p.connection;
    int16_t pos[3];
    piece_world_point(p, static_cast<uint16_t>(2 * c->point_count + (p.reversed ? 2 : 1)), pos);
    // Mend: a sign byte beyond the six-entry type tables gives type 0 instead
    // of a read past them.
    const uint8_t type = sign_byte < 6 ? (p.reversed ? roadside_sign_reverse_types : roadside_sign_forward_types)[sign_byte] : 0;
    // A reversed piece faces the other way: XOR 512 turns 256 into 768 and 0 into 512.
    const int16_t heading = p.reversed ? as_i16(c->orientation ^ 512) : c->orientation;
    // The new sign takes slot roadside_sign_count; record only calls this while the count is below
    // ROADSIDE_SIGNS_MAX.
    const int s = roadside_sign_count;
    for (int a = 0; a < 3; a++) trakdata_set_i16(roadside_sign_positions, 3 * s + a, pos[a]);
    trakdata_set_i16(roadside_sign_headings, s, heading);
    roadside_sign_shape_indices[s] = type;
    // Tile-to-sign lookup. track_setup fills it with 255 first, and a later sign on the same tile
    // overwrites the index.
    roadside_sign_indices_by_tile[element_cell(p.column, p.row)] = static_cast<uint8_t>(s);
    roadside_sign_count++;
}

// Spreads up to TRACKSIDE_CAMERAS_MAX cameras over the route, one per three pieces, at piece
// l*pieces/count. Example: 30 pieces give count 10 and pieces 0, 3, 6 ... 27. has_camera is
// cleared first, so a tile gets at most one camera and a repeated tile is skipped.
void place_cameras(bool* has_camera)
{
    const uint16_t pieces = static_cast<uint16_t>(track_pieces_counter);
    uint16_t count = legacy_u16_div_or_zero(pieces, 3);
    if (count > TRACKSIDE_CAMERAS_MAX) count = TRACKSIDE_CAMERAS_MAX;
    std::memset(has_camera, 0, TRACK_CELLS * sizeof(bool));
    trackside_camera_count = 0;
    for (uint16_t l = 0; l < count; l++) {
        const int16_t i = static_cast<int16_t>(legacy_u16_div_or_zero(as_u16(l * pieces), count));
        const route_piece_view p = piece_view(i);
        const int cell = element_cell(p.column, p.row);
        if (has_camera[cell] || p.connection == nullptr) continue;
        has_camera[cell] = true;
        int16_t pos[3];
        // The camera stands at connection vector 2*point_count, and the ground height under it is
        // stored beside it.
        const int16_t ground = piece_world_point(p, static_cast<uint16_t>(2 * p.connection->point_count), pos);
        const int k = trackside_camera_count;
        for (int a = 0; a < 3; a++) trakdata_set_i16(trackside_camera_positions, 3 * k + a, pos[a]);
        trakdata_set_i16(trackside_camera_ground_heights, k, ground);
        trakdata_set_i16(reserved_trackside_camera_words, k, 0);
        trackside_camera_count++;
    }
}

// Works in three passes: every code must be 0..18 before any code indexes the 19-entry tables,
// then each west-east pair is checked, then each pair in adjacent rows. A mismatch is reported at
// the second tile of the pair.
int16_t check_terrain()
{
    // Mend: the DOS program indexed the 19-entry edge tables with the raw
    // terrain byte; a code above 18 is a terrain mismatch at its tile instead.
    for (int r = 0; r < TRACK_GRID; r++)
        for (int c = 0; c < TRACK_GRID; c++)
            if (track_terrain_cell(c, r) > TERRAIN_CODE_LAST) return fail_at(TRACK_SETUP_TERRAIN_MISMATCH, c, r);
    for (int r = 0; r < TRACK_GRID; r++)
        for (int c = 1; c < TRACK_GRID; c++)
            if (terrConnDataWtoE[track_terrain_cell(c - 1, r)] != terrConnDataEtoW[track_terrain_cell(c, r)])
                return fail_at(TRACK_SETUP_TERRAIN_MISMATCH, c, r);
    for (int c = 0; c < TRACK_GRID; c++)
        for (int r = 1; r < TRACK_GRID; r++)
            if (terrConnDataStoN[track_terrain_cell(c, r - 1)] != terrConnDataNtoS[track_terrain_cell(c, r)])
                return fail_at(TRACK_SETUP_TERRAIN_MISMATCH, c, r);
    return TRACK_SETUP_OK;
}

// Scans rows in order and columns within each row, so a second start element fails at the later
// tile, while a map with no start fails at 29, 29.
int16_t find_start()
{
    bool found = false;
    for (int r = 0; r < TRACK_GRID; r++) {
        for (int c = 0; c < TRACK_GRID; c++) {
            uint8_t& e = track_element_map[element_cell(c, r)];
            // Elements 182..252 are rewritten to 4 in the map itself before the start test, so the
            // walk later sees element 4 there.
            if (e >= 182 && e <= 252) e = 4;
            int16_t heading;
            // Each group of start elements fixes the heading the walk starts with; e.g. 136 gives
            // 256.
            switch (e) {
            case 1: case 134: case 147: heading = 0; break;
            case 135: case 148: case 179: heading = 512; break;
            case 136: case 149: case 180: heading = 256; break;
            case 137: case 150: case 181: heading = 768; break;
            default: continue;
            }
            if (found) return fail_at(TRACK_SETUP_TWO_STARTS, c, r);
            found = true;
            track_angle = heading;
            start_finish_column = static_cast<int8_t>(c);
            start_finish_row = static_cast<int8_t>(r);
            hillFlag = track_terrain_cell(c, r) == HILL_TERRAIN ? 1 : 0;
        }
    }
    if (!found) return fail_at(TRACK_SETUP_NO_START, 29, 29);
    return TRACK_SETUP_OK;
}

// The route walk.
struct route_walk {
    uint8_t* scratch;
    int branch_count = 0;
    // Tiles that hold a recorded piece; track_setup later hands this array to place_cameras as its
    // has_camera array.
    bool visited[TRACK_CELLS] = {};
    // Set once a path links back to piece 0, which is what makes the route a closed loop.
    bool closed = false;
    int x = 0, y = 0;  // tile being examined
    int16_t heading = 0;
    uint8_t level = 0;
    // -1 until the first piece is recorded; link_to and sign placement do nothing without it.
    int16_t prev_piece = -1;
    // Jump tries since the last recorded piece, at most 2; record resets it to 0.
    int jumps = 0;
    // Pieces recorded since the last connection with a nonzero sign byte; it gates both sign
    // placement and ramp jumps.
    uint8_t since_sign = 0;

    // The first link from a piece goes into the primary list and any later one into the alternate
    // list, so a branching piece gets both.
    void link_to(int16_t piece)
    {
        if (prev_piece < 0) return;
        if (trakdata_get_i16(track_primary_route_links, prev_piece) == -1)
            trakdata_set_i16(track_primary_route_links, prev_piece, piece);
        else
            trakdata_set_i16(track_alternate_route_links, prev_piece, piece);
    }

    // Linear search for a recorded piece on this tile with the same connection and direction.
    int16_t find_piece(int cx, int cy, uint8_t traversal) const
    {
        for (int16_t i = 0; i < track_pieces_counter; i++)
            if (track_route_columns[i] == cx && track_route_rows[i] == cy && track_route_traversal_flags[i] == traversal)
                return i;
        return -1;
    }

    // Records the continuing match and moves to the next tile. Returns a
    // nonzero result code on failure.
    int16_t record(int cx, int cy, uint8_t element, uint8_t connection, bool reversed)
    {
        const track_object_info* info = trkObjectList_row(element);
        const route_connection* c = track_object_connection(info, connection);
        const int16_t piece = track_pieces_counter;
        // Marks the tile so a later path entering it by the same connection links to this piece
        // instead of recording a duplicate.
        visited[element_cell(cx, cy)] = true;
        link_to(piece);
        track_route_columns[piece] = static_cast<uint8_t>(cx);
        track_route_rows[piece] = static_cast<uint8_t>(cy);
        track_route_traversal_flags[piece] = static_cast<uint8_t>(connection + (reversed ? 16 : 0));
        track_route_element_ids[piece] = element;
        // Sign byte 0 counts one more piece since the last sign. Any other byte resets the count,
        // but 255 never places a sign, and other bytes place one only after more than three
        // sign-free pieces, with room left and a previous piece to put it on.
        const uint8_t g = c->sign_type;
        if (g == 0) {
            since_sign++;
        } else {
            if (g != 255 && since_sign > 3 && roadside_sign_count < ROADSIDE_SIGNS_MAX && prev_piece >= 0)
                place_sign(prev_piece, g);
            since_sign = 0;
        }
        track_pieces_counter++;
        // The piece is already stored at index counter-1, so the limit trips when the counter
        // reaches ROUTE_PIECES_MAX.
        if (track_pieces_counter >= ROUTE_PIECES_MAX) return fail_at(TRACK_SETUP_TOO_MANY_PIECES, cx, cy);
        jumps = 0;
        prev_piece = piece;

        // A forward traversal enters by side_a and leaves by side_b, and a reversed one does the
        // opposite. The exit side's level becomes the level the next tile must match.
        const uint8_t exit_side = reversed ? c->side_a : c->side_b;
        level = reversed ? c->level_a : c->level_b;
        x = cx;
        y = cy;
        // An exit code outside 1..12 leaves the walk on this tile with the old heading.
        if (exit_side >= 1 && exit_side <= 12) {
            x += track_setup_steps[exit_side][0];
            y += track_setup_steps[exit_side][1];
            heading = track_setup_steps[exit_side][2];
        }
        return TRACK_SETUP_OK;
    }

    // Saves the extra match together with the walk's level, sign count and previous piece, so run
    // can later record it as if the walk had just arrived there.
    int16_t push_branch(int cx, int cy, uint8_t element, uint8_t connection, bool reversed)
    {
        if (branch_count >= TRACK_SETUP_BRANCHES_MAX) return fail_at(TRACK_SETUP_TOO_MANY_BRANCHES, cx, cy);
        pending_branch b{};
        b.column = static_cast<uint8_t>(cx);
        b.row = static_cast<uint8_t>(cy);
        b.element = element;
        b.connection = connection;
        b.direction = reversed ? 1 : 0;
        b.since_sign = since_sign;
        if (prev_piece >= 0) {
            b.prev_column = track_route_columns[prev_piece];
            b.prev_row = track_route_rows[prev_piece];
            b.prev_element = track_route_element_ids[prev_piece];
            b.prev_connection = track_route_traversal_flags[prev_piece] & 15;
            b.prev_direction = (track_route_traversal_flags[prev_piece] & 16) ? 1 : 0;
        }
        b.level = level;
        b.prev_piece = prev_piece;
        write_branch(scratch + BRANCH_RECORD_SIZE * branch_count, b);
        branch_count++;
        return TRACK_SETUP_OK;
    }

    // One step at tile (x, y). Returns a result code, or -1 when the path has
    // ended without a continuing match (no match at all), or -2 when it ended
    // on links to pieces already on the route.
    int16_t step()
    {
        // Off the grid the path ends with -1, which run may turn into a ramp jump.
        if (!on_grid(x, y)) return -1;
        uint8_t e = track_element_cell(x, y);
        const uint8_t t = track_terrain_cell(x, y);
        // On terrain 7..10 a nonzero element is replaced through subst_hillroad_track before
        // matching.
        if (e != 0 && t >= 7 && t <= 10) e = subst_hillroad_track(t, e);
        int h;
        int mx = x, my = y;
        // h is the side code the walk enters by. On a plain tile, heading 0 enters by side 2,
        // opposite side 1 that a heading-0 exit uses. On a filler tile it is the main piece's
        // side; e.g. heading 0 into an N filler gives side 11 of the tile one row up. 0 means no
        // side can be entered.
        switch (e) {
        case ELEMENT_FILLER_NW:
            h = heading == 0 ? 12 : heading == 768 ? 9 : 0;
            mx = x - 1;
            my = y - 1;
            break;
        case ELEMENT_FILLER_N:
            h = heading == 0 ? 11 : heading == 256 ? 6 : heading == 768 ? 7 : 0;
            my = y - 1;
            break;
        case ELEMENT_FILLER_W:
            h = heading == 0 ? 10 : heading == 256 ? 0 : heading == 512 ? 5 : heading == 768 ? 8 : 0;
            mx = x - 1;
            break;
        default:
            h = heading == 0 ? 2 : heading == 256 ? 4 : heading == 512 ? 1 : heading == 768 ? 3 : 0;
            break;
        }
        if (mx != x || my != y) {
            // Mend: a filler whose main piece would lie off the grid (row or
            // column -1, which the DOS program read) is a broken track, not a
            // read outside the map.
            if (!on_grid(mx, my)) return fail_at(TRACK_SETUP_BAD_ENTRY, x, y);
            // The walk stands on the main tile from here on: a path that ends
            // here names it, not the filler.
            x = mx;
            y = my;
            e = track_element_cell(x, y);
        }
        // Outside a jump an unenterable side fails the set-up; during a jump it only ends that try
        // with -1.
        if (jumps == 0 && h == 0) return fail_at(TRACK_SETUP_BAD_ENTRY, x, y);

        const track_object_info* info = trkObjectList_row(e);
        const route_connection* list = info ? info->connections : nullptr;
        if (list == nullptr || h == 0) return -1;
        // The first connection entry carries the number of entries.
        const int count = list[0].count;
        bool matched = false, continuing = false;
        // Every connection touching side h is examined. A level differing from the walk's fails
        // the whole set-up, and a match already recorded on this tile only adds a link (reaching
        // piece 0 closes the loop). The first new match continues the path and each further one is
        // pushed as a branch.
        for (int i = 0; i < count; i++) {
            const route_connection& c = list[i];
            bool reversed;
            if (c.side_a == h) {
                if (c.level_a != level) return fail_at(TRACK_SETUP_LEVEL_MISMATCH, x, y);
                reversed = false;
            } else if (c.side_b == h) {
                if (c.level_b != level) return fail_at(TRACK_SETUP_LEVEL_MISMATCH, x, y);
                reversed = true;
            } else {
                continue;
            }
            matched = true;
            const uint8_t traversal = static_cast<uint8_t>(i + (reversed ? 16 : 0));
            if (visited[element_cell(x, y)]) {
                const int16_t found = find_piece(x, y, traversal);
                if (found >= 0) {
                    link_to(found);
                    if (found == 0) closed = true;
                    continue;
                }
            }
            if (!continuing) {
                continuing = true;
                pending_first = {x, y, e, static_cast<uint8_t>(i), reversed};
            } else {
                const int16_t r = push_branch(x, y, e, static_cast<uint8_t>(i), reversed);
                if (r != TRACK_SETUP_OK) return r;
            }
        }
        // Recording happens after the loop so that every branch of this tile is pushed before the
        // walk moves on.
        if (continuing)
            return record(pending_first.x, pending_first.y, pending_first.element, pending_first.connection,
                          pending_first.reversed);
        // Returns -2 when every match linked to an existing piece and -1 when none matched.
        return matched ? -2 : -1;
    }

    struct match {
        int x, y;
        uint8_t element, connection;
        bool reversed;
    } pending_first{};

    // Walks from the start tile until every path has ended, then returns OK; whether the route
    // closed is checked by track_setup.
    int16_t run()
    {
        x = start_finish_column;
        y = start_finish_row;
        heading = track_angle;
        for (;;) {
            const int16_t r = step();
            if (r >= 0) {
                if (r != TRACK_SETUP_OK) return r;
                continue;
            }
            // A path that ends with no match at level 1 is a ramp. The walk retries 2 and then 3
            // tiles ahead of the previous piece along the heading; e.g. heading 256 from column 10
            // tries column 12, then 13. At least two sign-free pieces must precede the first try.
            if (r == -1 && jumps <= 1 && level == 1) {
                if (since_sign < 2) return fail_at(TRACK_SETUP_SHORT_RAMP, x, y);
                since_sign++;
                const int j = jumps++;
                const int bx = prev_piece >= 0 ? track_route_columns[prev_piece] : x;
                const int by = prev_piece >= 0 ? track_route_rows[prev_piece] : y;
                x = bx;
                y = by;
                switch (heading) {
                case 0: y = by - (2 + j); break;
                case 256: x = bx + (2 + j); break;
                case 512: y = by + (2 + j); break;
                case 768: x = bx - (2 + j); break;
                default: break;
                }
                level = 1;
                continue;
            }
            // With no branch left the walk is done. Otherwise the latest pushed branch is resumed
            // by restoring its state and recording its match.
            if (branch_count == 0) return TRACK_SETUP_OK;
            branch_count--;
            const pending_branch b = read_branch(scratch + BRANCH_RECORD_SIZE * branch_count);
            // jumps is 2 only when both jump tries found nothing, and that may not be followed by
            // another branch; the failure names the branch's previous tile.
            if (jumps == 2) {
                const int px = b.prev_piece >= 0 ? b.prev_column : b.column;
                const int py = b.prev_piece >= 0 ? b.prev_row : b.row;
                return fail_at(TRACK_SETUP_BRANCH_AFTER_JUMP, px, py);
            }
            since_sign = b.since_sign;
            level = b.level;
            prev_piece = b.prev_piece;
            const int16_t rr = record(b.column, b.row, b.element, b.connection, b.direction != 0);
            if (rr != TRACK_SETUP_OK) return rr;
        }
    }
};

}  // namespace

// Reads the raw file layout, not the trakdata views: element bytes first, terrain bytes from
// TRACK_CELLS + 1, and the scenery at TRACK_SCENERY_BYTE.
const char* track_map_check(const uint8_t* map)
{
    if (map[TRACK_SCENERY_BYTE] >= TRACK_SCENERIES) return "no such scenery";
    for (int i = 0; i < TRACK_CELLS; i++)
        if (map[TRACK_CELLS + 1 + i] > TERRAIN_CODE_LAST) return "terrain code above 18";
    for (int r = 0; r < TRACK_GRID; r++) {
        for (int c = 0; c < TRACK_GRID; c++) {
            // Element rows are stored last row first, so grid row r is file row TRACK_GRID-1-r;
            // row 0 and column 0 are where a north or west filler would reach -1.
            const uint8_t e = map[TRACK_GRID * (TRACK_GRID - 1 - r) + c];
            const bool needs_west = e == ELEMENT_FILLER_NW || e == ELEMENT_FILLER_W;
            const bool needs_north = e == ELEMENT_FILLER_NW || e == ELEMENT_FILLER_N;
            if ((needs_west && c == 0) || (needs_north && r == 0)) return "filler tile whose piece lies off the grid";
        }
    }
    return nullptr;
}

// Runs the terrain check, then the start search (which rewrites some elements), then clears the
// counts and both link lists to -1, then runs the walk. Any failure skips the remaining steps, and
// scratch is released on every path once it is allocated.
int16_t track_setup()
{
    uint8_t* scratch = mmgr_alloc_resbytes("tcomp", TRACK_SETUP_SCRATCH_SIZE);
    // A failed scratch allocation is reported as a bad entry at tile 0, 0.
    if (scratch == nullptr) return fail_at(TRACK_SETUP_BAD_ENTRY, 0, 0);
    track_pieces_counter = 0;
    std::memset(roadside_sign_indices_by_tile, 255, ROUTE_PIECES_MAX);

    int16_t result = check_terrain();
    if (result == TRACK_SETUP_OK) result = find_start();
    if (result == TRACK_SETUP_OK) {
        roadside_sign_count = 0;
        trackside_camera_count = 0;
        for (int i = 0; i < ROUTE_PIECES_MAX; i++) {
            trakdata_set_i16(track_primary_route_links, i, -1);
            trakdata_set_i16(track_alternate_route_links, i, -1);
        }
        route_walk walk{};
        walk.scratch = scratch;
        result = walk.run();
        // A walk that ran out of paths without reaching piece 0 is reported at the tile where it
        // stopped.
        if (result == TRACK_SETUP_OK && !walk.closed) result = fail_at(TRACK_SETUP_NOT_CLOSED, walk.x, walk.y);
        if (result == TRACK_SETUP_OK) {
            place_cameras(walk.visited);
            track_validation_column = start_finish_column;
            track_validation_row = start_finish_row;
        }
    }
    mmgr_release(scratch);
    return result;
}

int16_t track_setup_trial(uint8_t* block)
{
    // Every global this file defines is saved here before the views switch to the trial block.
    uint8_t* const live = trakdata_ptr;
    const int16_t angle = track_angle, hill = hillFlag, pieces = track_pieces_counter;
    const int16_t signs = roadside_sign_count, cameras = trackside_camera_count;
    const int8_t column = start_finish_column, row = start_finish_row;
    const int16_t at_column = track_validation_column, at_row = track_validation_row;
    trakdata_set_views(block);
    const int16_t result = track_setup();
    trakdata_set_views(live);
    track_angle = angle;
    hillFlag = hill;
    track_pieces_counter = pieces;
    roadside_sign_count = signs;
    trackside_camera_count = cameras;
    start_finish_column = column;
    start_finish_row = row;
    track_validation_column = at_column;
    track_validation_row = at_row;
    return result;
}

// Sets up the intro drive without track_setup: the plane table switches to plan_memres, the start
// is tile 1, 28, and a fixed five-piece route is written. Each piece is traversed forward by
// connection 0, and the fifth piece is back on the first tile. The opponent then gets the 18-entry
// route list, oppnentSped[0] = 200, a z from row 28 and its first route point.
void init_plantrak()
{
    init_game_state(-3);
    planptr = plan_memres;
    state.race_mode = 2;
    start_finish_column = 1;
    start_finish_row = 28;
    static const uint8_t elements[5] = {7, 6, 8, 9, 7};
    static const uint8_t columns[5] = {1, 0, 0, 1, 1};
    static const uint8_t rows[5] = {28, 28, 29, 29, 28};
    for (int i = 0; i < 5; i++) {
        track_route_element_ids[i] = elements[i];
        track_route_columns[i] = columns[i];
        track_route_rows[i] = rows[i];
        track_route_traversal_flags[i] = 0;
    }
    for (int i = 0; i < 18; i++) trakdata_set_i16(opponent_route_track_indices, i, plan_track_route[i]);
    oppnentSped[0] = 200;
    const int32_t z = static_cast<int32_t>(track_row_positions[28] + 302) * 64;
    init_carstate_from_simd(&state.opponent, &simd_opponent, 1, 96000, 0, z, 0);
    opponent_route_advance(state.opponent.route_point_index);
}
