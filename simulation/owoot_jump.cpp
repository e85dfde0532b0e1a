// SPDX-License-Identifier: GPL-2.0-or-later
// Jumps of the "One Wheel On/Over Track" rule: jump edges of the route pieces,
// their alignment, the take-off search along and against the route, the gap
// square under the wheels, and the jump held through the air and the landing.
#include "simulation/owoot_jump.h"

#include "runtime/legacy_int.h"
#include "simulation/game_state.h"
#include "simulation/owoot_footprint.h"
#include "simulation/owoot_piece.h"
#include "simulation/track_setup.h"

// Decides each tick whether the car is making a one-tile jump. On the ground it looks for pieces
// under the car that have a jump-level side, and walks the route links forward and backward
// through touching jump edges until it reaches a facing edge one tile away. It records that pair
// and the piece the walk started from, each stored as index + 1, in the car's jump fields. In the
// air those fields are only rechecked against the car's position and motion. Both paths end in
// jump_wheel_in_gap, which uses the geometry that jump_endpoint and jump_source_center derive from
// the jump_edges rows.
const int8_t jump_edges[JUMP_EDGE_SIDES][4] = {
    {0, 0, 0, 0},  {0, -1, 0, 1}, {0, 1, 0, -1}, {1, 0, 1, 0},  {-1, 0, -1, 0}, {1, -1, 0, 1}, {-1, 1, -1, 0},
    {1, 1, 1, 0},  {2, 0, 1, 0},  {2, 1, 1, 0},  {1, 1, 0, -1}, {0, 2, 0, -1},  {1, 2, 0, -1},
};

namespace {

// The gap square in the (u, v) frame of jump_wheel_in_gap, where the take-off tile centre is the
// origin and v points along the jump: u runs -512..512, and v runs from 512 (the jump edge) to
// 1536 (one tile further).
constexpr int32_t GAP_HALF_WIDTH = 512;
constexpr int32_t GAP_NEAR = 512;
constexpr int32_t GAP_FAR = 1536;
// Bit 4 of the traversal flags, the piece driven backwards, which swaps its entry and exit ends.
constexpr uint8_t REVERSED = 16;
constexpr uint8_t JUMP_LEVEL = 1;

// A side code (1..12, a row of jump_edges) and the centre that its offsets start from.
struct jump_side {
    uint8_t side;
    owoot_vec3 centre;  // the piece's tile centre
};

// The side of a piece's entry (end 0) or exit (end 1) when it is a jump edge.
bool jump_side_of(int16_t piece, uint16_t end, jump_side* out)
{
    owoot_piece p;
    if (!owoot_piece_get(piece, &p) || p.connection == nullptr) return false;
    uint16_t e = end;
    // On a reversed piece the requested end reads the other connection end, so end 1 (exit) reads
    // side_a and level_a.
    if ((p.traversal & REVERSED) != 0) e = e == 0 ? 1 : 0;
    const uint8_t side = e == 0 ? p.connection->side_a : p.connection->side_b;
    const uint8_t level = e == 0 ? p.connection->level_a : p.connection->level_b;
    // Side 0 and codes past the table are refused, so jump_edges is only indexed with 1..12.
    if (level != JUMP_LEVEL || side < 1 || side >= JUMP_EDGE_SIDES) return false;
    out->side = side;
    // On a two-tile axis the reference point moves by 512, x down and z up, to the tile the side
    // codes are measured from.
    out->centre.x = (p.info->size_flags & TRACK_PIECE_TWO_COLUMNS) != 0 ? p.base_x - 512 : p.base_x;
    out->centre.y = 0;
    out->centre.z = (p.info->size_flags & TRACK_PIECE_TWO_ROWS) != 0 ? p.base_z + 512 : p.base_z;
    return true;
}

// The one-based jump fields minus 1 give -1 when unset, which fails this check.
bool in_range(int16_t piece) { return piece >= 0 && piece < track_pieces_counter; }

bool same_dir(const owoot_vec3& a, const owoot_vec3& b) { return a.x == b.x && a.z == b.z; }

// Zero in all three fields means no jump, because a set field holds index + 1.
void clear_jump(car_state* car)
{
    car->owoot_jump_piece = 0;
    car->owoot_jump_row = 0;
    car->owoot_jump_state = 0;
}

bool on_road(uint8_t surface) { return surface >= 1 && surface <= 3; }

bool any_wheel_on_road(const car_state* car)
{
    for (uint8_t s : car->wheel_surface) {
        if (on_road(s)) return true;
    }
    return false;
}

// A piece a jump may start from: a ramp, or a raised jump level.
bool at_jump_height(const owoot_piece* p, int32_t y)
{
    // Ramps qualify at any height; other pieces only above 390 plus their hill lift, so above 840
    // on hill terrain.
    return owoot_piece_is_ramp(p) || y > JUMP_RAISED_HEIGHT + owoot_piece_hill_lift(p);
}

// The route links of a piece (-1 none).
int16_t primary_link(int16_t piece) { return trakdata_get_i16(track_primary_route_links, piece); }
int16_t alternate_link(int16_t piece) { return trakdata_get_i16(track_alternate_route_links, piece); }

// The candidates after (pass 0) or before (pass 1) piece `cur`, in order.
int candidates(int16_t cur, int pass, int16_t* out)
{
    // Forward, at most the two links, each dropped when out of range. Backward, every piece whose
    // link is cur, with j kept below ROUTE_PIECES_MAX so no more entries than `out` holds are
    // written.
    int n = 0;
    if (pass == 0) {
        for (int16_t link : {primary_link(cur), alternate_link(cur)}) {
            if (in_range(link)) out[n++] = link;
        }
        return n;
    }
    for (int16_t j = 0; j < track_pieces_counter && j < ROUTE_PIECES_MAX; ++j) {
        if (primary_link(j) == cur || alternate_link(j) == cur) out[n++] = j;
    }
    return n;
}

// The car's position and previous x, z, each divided by 64, computed once per tick.
struct tick_values {
    int32_t x, y, z, px, pz;
};

// A walk from the take-off candidate s along (pass 0) or against (pass 1) the
// route; -1 when it finds no gap, else the answer of the jump found.
int16_t walk(car_state* car, int16_t s, int pass, const tick_values& v)
{
    // k counts touching steps; stored keeps the first step's direction, and each later step must
    // match it, so the chain runs on one straight line.
    int16_t cur = s;
    int16_t k = 0;
    owoot_vec3 stored{};
    int16_t found[ROUTE_PIECES_MAX];
    for (;;) {
        const int count = candidates(cur, pass, found);
        int16_t next = -1;
        owoot_vec3 d{};
        int32_t dist = 0;
        // Only the first candidate that is aligned, touching (1024) or one tile apart (2048), and
        // in the chain's direction is taken.
        for (int i = 0; i < count && next < 0; ++i) {
            owoot_vec3 cd;
            int32_t cdist;
            if (jump_aligned(cur, found[i], &cd, &cdist) == 0) continue;
            if (cdist != JUMP_DIST_TOUCHING && cdist != JUMP_DIST_GAP) continue;
            if (k > 0 && !same_dir(cd, stored)) continue;
            next = found[i];
            d = cd;
            dist = cdist;
        }
        // -1 lets the caller try the other pass or the next start piece; 0 or 1 ends the whole
        // search.
        if (next < 0) return -1;
        if (dist == JUMP_DIST_GAP) {
            // The gap: the car must move toward it.
            if (static_cast<int64_t>(v.x - v.px) * d.x + static_cast<int64_t>(v.z - v.pz) * d.z <= 0) return -1;
            // jump_state keeps s, the start piece, whose area the air check uses. These fields are
            // written even when the gap test then returns 0.
            car->owoot_jump_piece = as_i16(cur + 1);
            car->owoot_jump_row = as_i16(next + 1);
            car->owoot_jump_state = as_i16(s + 1);
            owoot_vec3 c;
            jump_source_center(cur, next, &c);
            return jump_wheel_in_gap(car, &c, &d);
        }
        if (k == 0) stored = d;
        ++k;
        // Thirty touching steps without a gap give up, which also ends a walk around a loop of
        // links.
        if (k >= JUMP_CHAIN_STEPS) return -1;
        cur = next;
    }
}

} // namespace

// Side 3 {1, 0, 1, 0} gives point (cx + 1024 - 512, cz) = (cx + 512, cz) and direction (1, 0).
int16_t jump_endpoint(int16_t piece, uint16_t end, owoot_vec3* point, owoot_vec3* dir)
{
    jump_side js;
    if (!jump_side_of(piece, end, &js)) return 0;
    const int8_t* e = jump_edges[js.side];
    *point = owoot_vec3{js.centre.x + 1024 * e[0] - 512 * e[2], 0, js.centre.z - 1024 * e[1] - 512 * e[3]};
    *dir = owoot_vec3{e[2], 0, e[3]};
    return 1;
}

// The two outward directions must be opposite, and the offset between the points must lie on da's
// line. Every direction in the table is a unit axis step, so g is the exact distance: touching
// points give g = 0 and dist 1024, and one empty tile gives 1024 and dist 2048. A negative g puts
// b behind a's exit.
int16_t jump_forward_aligned(int16_t a, int16_t b, owoot_vec3* dir_out, int32_t* dist_out)
{
    if (!in_range(a) || !in_range(b)) return 0;
    owoot_vec3 pa, da, pb, db;
    if (jump_endpoint(a, 1, &pa, &da) == 0 || jump_endpoint(b, 0, &pb, &db) == 0) return 0;
    if (da.x != -db.x || da.z != -db.z) return 0;
    const int32_t gx = pb.x - pa.x, gz = pb.z - pa.z;
    if (da.z * gx != da.x * gz) return 0;
    const int32_t g = da.x * gx + da.z * gz;
    if (g < 0) return 0;
    *dir_out = da;
    *dist_out = g + 1024;
    return 1;
}

// In the reverse case b's direction is negated, so dir_out still points from a toward b.
int16_t jump_aligned(int16_t a, int16_t b, owoot_vec3* dir_out, int32_t* dist_out)
{
    if (!in_range(a) || !in_range(b)) return 0;
    if (jump_forward_aligned(a, b, dir_out, dist_out) != 0) return 1;
    owoot_vec3 d;
    if (jump_forward_aligned(b, a, &d, dist_out) != 0) {
        *dir_out = owoot_vec3{-d.x, 0, -d.z};
        return 1;
    }
    return 0;
}

// The end is chosen in the same order as in jump_aligned. Offsets of 1024 against the outward
// direction reach the tile centre: side 3 gives (cx + 1024 - 1024, cz) = (cx, cz), 512 behind the
// endpoint.
int16_t jump_source_center(int16_t a, int16_t b, owoot_vec3* out)
{
    if (!in_range(a) || !in_range(b)) return 0;
    owoot_vec3 d;
    int32_t dist;
    uint16_t end;
    if (jump_forward_aligned(a, b, &d, &dist) != 0)
        end = 1;
    else if (jump_forward_aligned(b, a, &d, &dist) != 0)
        end = 0;
    else
        return 0;
    jump_side js;
    if (!jump_side_of(a, end, &js)) return 0;
    const int8_t* e = jump_edges[js.side];
    *out = owoot_vec3{js.centre.x + 1024 * e[0] - 1024 * e[2], 0, js.centre.z - 1024 * e[1] - 1024 * e[3]};
    return 1;
}

// Each footprint is moved into a frame centred on c, with v along d and u across it; the first
// wheel that overlaps the square returns 1.
int16_t jump_wheel_in_gap(const car_state* car, const owoot_vec3* c, const owoot_vec3* d)
{
    for (int16_t w = 0; w < OWOOT_WHEEL_COUNT; ++w) {
        vector3 fp[OWOOT_FOOTPRINT_POINTS];
        const int16_t n = owoot_wheel_footprint(car, w, fp);
        if (n <= 0) continue;
        planar_point uv[OWOOT_FOOTPRINT_POINTS];
        for (int k = 0; k < n; ++k) {
            const int32_t dx = fp[k].x - c->x, dz = fp[k].z - c->z;
            uv[k] = planar_point{as_i16(d->z * dx - d->x * dz), as_i16(d->x * dx + d->z * dz)};
        }
        // Sorted by u, ties by v.
        for (int i = 1; i < n; ++i) {
            const planar_point key = uv[i];
            int j = i - 1;
            while (j >= 0 && (key.first < uv[j].first || (key.first == uv[j].first && key.second < uv[j].second))) {
                uv[j + 1] = uv[j];
                --j;
            }
            uv[j + 1] = key;
        }
        int32_t vmin = uv[0].second, vmax = uv[0].second;
        for (int k = 1; k < n; ++k) {
            vmin = uv[k].second < vmin ? uv[k].second : vmin;
            vmax = uv[k].second > vmax ? uv[k].second : vmax;
        }
        // The square's own axes are u and v, so this inclusive range check is its half of the
        // separating-axis test; touching passes on to the hull edges.
        if (uv[0].first > GAP_HALF_WIDTH || uv[n - 1].first < -GAP_HALF_WIDTH || vmin > GAP_FAR || vmax < GAP_NEAR) continue;
        planar_point hull[OWOOT_FOOTPRINT_POINTS];
        const int16_t h = road_monotone_chain(uv, n, hull);
        bool separated = false;
        for (int i = 0; i < h && !separated; ++i) {
            const planar_point p = hull[i], q = hull[i + 1 < h ? i + 1 : 0];
            // For edge p->q this picks the square corner farthest to the edge's left (treating the
            // hull as counter-clockwise): u = +512 when v does not rise, v = 1536 when u does not
            // fall. If even that corner lies strictly right of the edge (cross < 0), the whole
            // square is outside; cross = 0 still counts as overlap.
            const int64_t cu = q.second <= p.second ? GAP_HALF_WIDTH : -GAP_HALF_WIDTH;
            const int64_t cv = q.first >= p.first ? GAP_FAR : GAP_NEAR;
            const int64_t cross = (static_cast<int64_t>(q.first) - p.first) * (cv - p.second) -
                                  (static_cast<int64_t>(q.second) - p.second) * (cu - p.first);
            separated = cross < 0;
        }
        if (!separated) return 1;
    }
    return 0;
}

int16_t owoot_jump_is_valid(car_state* car)
{
    // Read before clear_jump, so the ground branch can restore the jump it held on entry.
    const int16_t jump_piece = car->owoot_jump_piece, jump_row = car->owoot_jump_row, jump_state = car->owoot_jump_state;
    const int16_t count = track_pieces_counter;
    const tick_values v{legacy_s32_div_or_zero(car->pos_x, 64), legacy_s32_div_or_zero(car->pos_y, 64),
                        legacy_s32_div_or_zero(car->pos_z, 64), legacy_s32_div_or_zero(car->prev_x, 64),
                        legacy_s32_div_or_zero(car->prev_z, 64)};

    if (car->contact_total != 0) {
        clear_jump(car);
        if (!any_wheel_on_road(car)) return 0;
        // A start piece has a jump-level end, contains the car, and is at jump height; the forward
        // pass is tried before the backward one.
        for (int16_t s = 0; s < count; ++s) {
            owoot_piece p;
            if (!owoot_piece_get(s, &p) || p.connection == nullptr) continue;
            if (p.connection->level_a != JUMP_LEVEL && p.connection->level_b != JUMP_LEVEL) continue;
            if (!owoot_piece_area_contains(&p, v.x, v.z) || !at_jump_height(&p, v.y)) continue;
            for (int pass = 0; pass < 2; ++pass) {
                const int16_t answer = walk(car, s, pass, v);
                if (answer >= 0) return answer;
            }
        }
        // No take-off here: the jump held on entry, while a wheel on a road
        // surface stands on its take-off or landing piece.
        const int16_t from = as_i16(jump_piece - 1), to = as_i16(jump_row - 1);
        for (int16_t r : {from, to}) {
            // A missing take-off piece is skipped, but a missing landing piece ends the check with
            // 0.
            if (r == from && !in_range(r)) continue;
            if (!in_range(r)) return 0;
            owoot_piece p;
            owoot_piece_get(r, &p);
            for (int w = 0; w < OWOOT_WHEEL_COUNT; ++w) {
                if (!on_road(car->wheel_surface[w])) continue;
                const int32_t wx = car->wheel_positions[3 * w], wy = car->wheel_positions[3 * w + 1];
                const int32_t wz = car->wheel_positions[3 * w + 2];
                if (!owoot_piece_area_contains(&p, wx, wz) || !at_jump_height(&p, wy)) continue;
                owoot_vec3 d, c;
                int32_t dist;
                // The saved pair must still face each other; the cleared fields are restored
                // before the gap test.
                if (jump_aligned(from, to, &d, &dist) == 0 || jump_source_center(from, to, &c) == 0) continue;
                car->owoot_jump_piece = jump_piece;
                car->owoot_jump_row = jump_row;
                car->owoot_jump_state = jump_state;
                return jump_wheel_in_gap(car, &c, &d);
            }
        }
        return 0;
    }

    // In the air.
    const int16_t from = as_i16(jump_piece - 1), start = as_i16(jump_state - 1), to = as_i16(jump_row - 1);
    owoot_vec3 d, c;
    int32_t dist = 0;
    // Only a one-tile gap (2048) is held through the air.
    if (!in_range(from) || !in_range(start) || !in_range(to) || jump_aligned(from, to, &d, &dist) == 0 ||
        dist != JUMP_DIST_GAP || jump_source_center(from, to, &c) == 0) {
        clear_jump(car);
        return 0;
    }
    owoot_piece sp;
    owoot_piece_get(start, &sp);
    // a and r are distances along d from the take-off tile centre, and r comes from the start
    // piece's back corner. For d = (1, 0), base_x = c.x = 5120 and half 512, the corner is 4608, r
    // = -512, so a must lie in -512..2560.
    const int64_t a = static_cast<int64_t>(v.x - c.x) * d.x + static_cast<int64_t>(v.z - c.z) * d.z;
    const int32_t corner_x = d.x <= 0 ? sp.base_x + sp.half_x : sp.base_x - sp.half_x;
    const int32_t corner_z = d.z <= 0 ? sp.base_z + sp.half_z : sp.base_z - sp.half_z;
    const int64_t r = static_cast<int64_t>(corner_x - c.x) * d.x + static_cast<int64_t>(corner_z - c.z) * d.z;
    if (a < r || a > JUMP_AIR_LIMIT) {
        clear_jump(car);
        return 0;
    }
    // Moving against d ends the jump, but standing still keeps it, whereas take-off needs motion
    // along d.
    if (static_cast<int64_t>(v.x - v.px) * d.x + static_cast<int64_t>(v.z - v.pz) * d.z < 0) {
        clear_jump(car);
        return 0;
    }
    return jump_wheel_in_gap(car, &c, &d);
}
