// SPDX-License-Identifier: GPL-2.0-or-later
// Compiling the piece description: rotated codes, connection lists, the route
// vector pool, plane records (4 quarters per canonical plane) and walls; and
// the live catalogue the checks install.
#include "tools/sampledata/catalogue_build.h"

#include <cmath>
#include <numbers>

#include "platform/le_access.h"
#include "runtime/fixed_math.h"
#include "simulation/track_tables.h"

namespace {

struct side_point {
    uint8_t side;
    int x, z;  // edge middle relative to the reference point, world axes
};

// Edge middles per size flags (0 one tile, 1 two rows, 2 two columns, 3 both).
const std::vector<side_point> side_points[4] = {
    {{1, 0, 512}, {2, 0, -512}, {3, 512, 0}, {4, -512, 0}},
    {{1, 0, 1024}, {3, 512, 512}, {4, -512, 512}, {7, 512, -512}, {6, -512, -512}, {11, 0, -1024}},
    {{1, -512, 512}, {5, 512, 512}, {8, 1024, 0}, {10, 512, -512}, {2, -512, -512}, {4, -1024, 0}},
    {{1, -512, 1024}, {5, 512, 1024}, {8, 1024, 512}, {9, 1024, -512}, {12, 512, -1024}, {11, -512, -1024},
     {6, -1024, -512}, {4, -1024, 512}},
};

}  // namespace

int16_t round_word(double v) { return static_cast<int16_t>(std::lround(v)); }

// Only the orientation's low 10 bits count, and only the exact quarter turns 256, 512 and 768
// rotate; any other value returns the point unchanged. For example, orientation 256 takes element
// (x 1, z 0) to world (0, -1).
point2 element_to_world(point2 p, int16_t orientation)
{
    switch (orientation & 1023) {
    case 256: return {p.z, -p.x};
    case 512: return {-p.x, -p.z};
    case 768: return {-p.z, p.x};
    default: return p;
    }
}

// Undoes element_to_world for the same orientation: at 256, world (0, -1) goes back to element (1,
// 0).
point2 world_to_element(point2 p, int16_t orientation)
{
    switch (orientation & 1023) {
    case 256: return {-p.z, p.x};
    case 512: return {-p.x, -p.z};
    case 768: return {p.z, -p.x};
    default: return p;
    }
}

// Finds the side's edge middle in the unturned footprint's list, turns that point into world axes,
// then looks for the same point in the turned footprint's list. For example, one tile at
// orientation 256: side 1 at (0, 512) turns to (512, 0), which is side 3. Returns 0 when the side
// is not in the first list or the turned point matches none.
uint8_t rotate_side(uint8_t side, footprint foot, int16_t orientation)
{
    const uint8_t from = footprint_size_flags(foot, 0), to = footprint_size_flags(foot, orientation);
    for (const side_point& s : side_points[from]) {
        if (s.side != side) continue;
        const point2 w = element_to_world({static_cast<double>(s.x), static_cast<double>(s.z)}, orientation);
        for (const side_point& t : side_points[to])
            if (t.x == static_cast<int>(w.x) && t.z == static_cast<int>(w.z)) return t.side;
    }
    return 0;
}

// Takes the cross product (b - a) x (c - a), normalises it and flips it toward up_hint. For
// example, a (0,0,0), b (1,0,0), c (0,0,1) give (0,-1,0), which an up hint of (0,1,0) flips to
// (0,1,0). Collinear points have no normal and fall back to straight up.
point3 plane_unit_normal(const plane_desc& p)
{
    const double ux = p.b.x - p.a.x, uy = p.b.y - p.a.y, uz = p.b.z - p.a.z;
    const double vx = p.c.x - p.a.x, vy = p.c.y - p.a.y, vz = p.c.z - p.a.z;
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len == 0) return {0, 1, 0};
    nx /= len, ny /= len, nz /= len;
    if (nx * p.up_hint.x + ny * p.up_hint.y + nz * p.up_hint.z < 0) nx = -nx, ny = -ny, nz = -nz;
    return {nx, ny, nz};
}

// The origin and the normal turn only in x and z; y is kept. The normal is stored times 8192, so
// an upright plane's normal_y is 8192. Angles are radians times 512/pi, which is 1024 per turn,
// masked into 0..1023. For example, nw.x 0.5 gives asin pi/6, then 85.33, so a roll of 85.
track_plane plane_record(const plane_desc& p, int16_t orientation)
{
    const point3 n = plane_unit_normal(p);
    const point2 o = element_to_world({p.origin.x, p.origin.z}, orientation);
    const point2 nw = element_to_world({n.x, n.z}, orientation);
    track_plane r{};
    r.origin_x = round_word(o.x);
    r.origin_y = round_word(p.origin.y);
    r.origin_z = round_word(o.z);
    r.normal_x = round_word(8192 * nw.x);
    r.normal_y = round_word(8192 * n.y);
    r.normal_z = round_word(8192 * nw.z);
    // The pose of a car at yaw 0 on the plane: roll = asin(n.x), pitch =
    // atan2(-n.z, n.y), in 1024ths of a turn; the matrix is the game's own
    // mat_rot_zxy(-roll, -pitch, 0), whose up row is then the normal.
    const double to_units = 512 / std::numbers::pi;
    r.plane_roll = static_cast<int16_t>(std::lround(std::asin(nw.x) * to_units) & 1023);
    r.plane_pitch = static_cast<int16_t>(std::lround(std::atan2(-nw.z, n.y) * to_units) & 1023);
    r.rotation = *mat_rot_zxy(static_cast<uint16_t>(-r.plane_roll), static_cast<uint16_t>(-r.plane_pitch), 0, 0);
    return r;
}

namespace {

// The rows the description claims, each once.
struct row_claims {
    // Whether each row has already been claimed.
    std::array<bool, CATALOGUE_ROWS> taken{};

    // The first claim of a row wins. An out-of-range or repeated claim records an error naming
    // `who` and returns false, so the caller skips its data and leaves the earlier row intact.
    bool claim(compiled_catalogue& c, int row, const std::string& who)
    {
        if (row < 0 || row >= CATALOGUE_ROWS) {
            c.errors.push_back(who + ": row out of range " + std::to_string(row));
            return false;
        }
        if (taken[row]) {
            c.errors.push_back(who + ": row " + std::to_string(row) + " is taken twice");
            return false;
        }
        taken[row] = true;
        return true;
    }
};

// The pool: every table once, in the order the description gives them.
void fill_pool(compiled_catalogue& c, const piece_set& set)
{
    for (const route_table& t : set.tables) {
        const int size = static_cast<int>(t.vectors.size());
        if (c.pool_used + size > ROUTE_VECTOR_POOL) {
            c.errors.push_back("route vector pool full at table " + t.name);
            c.table_entry.push_back(0);
            continue;
        }
        if (2 * t.point_count + 2 > 255) c.errors.push_back("route table " + t.name + " has too many points");
        c.table_entry.push_back(c.pool_used);
        for (int i = 0; i < size; i++) c.pool[c.pool_used + i] = t.vectors[i];
        c.pool_used += size;
    }
}

// The connections of a kind's code turned by the code's orientation.
std::vector<compiled_connection> code_connections(compiled_catalogue& c, const piece_set& set, const piece_kind& k,
                                                  const code_desc& code)
{
    // Each description connection becomes one compiled connection, in the description's order.
    std::vector<compiled_connection> list;
    for (const connection_desc& d : k.connections) {
        compiled_connection cc{};
        cc.side_a = rotate_side(d.side_a, k.foot, code.orientation);
        // A side_b of 0 means no second side and stays 0 without being turned.
        cc.side_b = d.side_b == 0 ? 0 : rotate_side(d.side_b, k.foot, code.orientation);
        if (cc.side_a == 0 || (d.side_b != 0 && cc.side_b == 0))
            c.errors.push_back(k.name + ": a side does not exist for its footprint");
        cc.level_a = d.level_a;
        cc.level_b = d.level_b;
        // .at throws std::out_of_range for a table index the description does not have.
        const route_table& t = set.tables.at(static_cast<size_t>(d.table));
        cc.point_count = static_cast<uint8_t>(t.point_count);
        // The table's own turn plus the code's turn, wrapped: 768 + 512 = 1280, and 1280 & 1023 =
        // 256.
        cc.orientation = static_cast<int16_t>((d.table_orientation + code.orientation) & 1023);
        cc.pool_entry = c.table_entry.at(static_cast<size_t>(d.table));
        cc.legacy_offset = 0;
        if (d.legacy_table >= 0) {
            const int entry = c.table_entry.at(static_cast<size_t>(d.legacy_table));
            // Each pool vector is three 2-byte words, hence 6 per entry. For example, entry 10
            // with 4 points gives offset 3280 and ends at 3220 + 6*(10+10) = 3340, within the
            // bound below.
            cc.legacy_offset = static_cast<int16_t>(ROUTE_VECTOR_LEGACY_BASE + 6 * entry);
            if (set.tables.at(static_cast<size_t>(d.legacy_table)).point_count != t.point_count)
                c.errors.push_back(k.name + ": reversed table has another point count");
            if (ROUTE_VECTOR_LEGACY_BASE + 6 * (entry + 2 * t.point_count + 2) > 6658)
                c.errors.push_back(k.name + ": reversed table beyond the last legacy entry");
        }
        cc.sign = d.sign;
        cc.speed_offset = d.speed_offset;
        // A negative material skips the speed-class check.
        if (code.material >= 0 && code.material + d.speed_offset > 15)
            c.errors.push_back(k.name + ": speed class above 15");
        list.push_back(cc);
    }
    return list;
}

// Codes of one kind with the same orientation share a list (they differ
// only in material): the index of the list, added when new.
int shared_list(compiled_catalogue& c, const std::vector<compiled_connection>& list)
{
    // Searches every list compiled so far, from any kind, using the defaulted member-wise
    // equality, so identical turned lists share one index.
    int found = -1;
    for (size_t i = 0; i < c.lists.size() && found < 0; i++) {
        const auto& l = c.lists[i];
        if (l == list) found = static_cast<int>(i);
    }
    if (found < 0) {
        c.lists.push_back(list);
        found = static_cast<int>(c.lists.size()) - 1;
    }
    return found;
}

// A kind's secondary rows, then the row of each of its codes.
void compile_kind(compiled_catalogue& c, const piece_set& set, const piece_kind& k, row_claims& claims)
{
    // Secondaries marked shared are neither claimed nor filled here. A filled secondary row uses
    // secondary_shape for both shapes and keeps the defaults for material, flags and physics_id.
    for (const secondary_desc& s : k.secondaries) {
        if (s.shared) continue;
        if (!claims.claim(c, s.row, k.name + " secondary")) continue;
        compiled_row& r = c.rows[s.row];
        r.orientation = s.orientation;
        r.size_flags = footprint_size_flags(k.foot, s.orientation);
        r.shape = k.secondary_shape;
        r.low_shape = k.secondary_shape;
        r.kind = k.name + " (secondary)";
    }
    for (const code_desc& code : k.codes) {
        // When the claim fails, the whole code is skipped, including its connection checks.
        if (!claims.claim(c, code.code, k.name)) continue;
        compiled_row& r = c.rows[code.code];
        r.orientation = code.orientation;
        r.material = code.material;
        r.flags = k.flags;
        r.size_flags = footprint_size_flags(k.foot, code.orientation);
        r.physics_id = k.physics_id;
        r.shape = k.shape;
        r.low_shape = k.low_shape;
        r.kind = k.name;
        // If several secondaries share the code's orientation, the last one wins. A second_element
        // of 0 is read as none found.
        for (const secondary_desc& s : k.secondaries)
            if (s.orientation == code.orientation) r.second_element = s.row;
        if (!k.secondaries.empty() && r.second_element == 0)
            c.errors.push_back(k.name + ": no secondary row for code " + std::to_string(code.code));
        // Without connections, list stays -1, and the live row's connections pointer becomes null.
        if (k.connections.empty()) continue;
        r.list = shared_list(c, code_connections(c, set, k, code));
    }
}

// list stays -1 and second_element 0, since plain rows have no connections.
compiled_row plain_row_of(const plain_row& p)
{
    compiled_row r;
    r.orientation = p.orientation;
    r.material = p.material;
    r.flags = p.flags;
    r.size_flags = p.size_flags;
    r.physics_id = p.physics_id;
    r.shape = p.shape;
    r.low_shape = p.low_shape;
    r.kind = p.what;
    return r;
}

// The planes (each canonical plane in its four quarters) and the walls.
void compile_planes_and_walls(compiled_catalogue& c, const piece_set& set)
{
    // Record 4p + q holds plane p turned by plane_quarter_orientation[q]. An undefined plane
    // leaves its four records zero.
    for (int p = 0; p < CANONICAL_PLANES; p++) {
        if (!set.planes[p].defined) {
            c.errors.push_back("plane " + std::to_string(p) + " is not defined");
            continue;
        }
        for (int q = 0; q < 4; q++) c.planes[4 * p + q] = plane_record(set.planes[p], plane_quarter_orientation[q]);
    }
    // Three words per wall: the negated heading, then the start x and z. The heading comes from
    // the rounded end points, so a heading of 256 is stored as 768. Undefined walls stay zero.
    for (int w = 0; w < WALL_RECORDS; w++) {
        const wall_desc& d = set.walls[w];
        if (!d.defined) continue;
        const int16_t x0 = round_word(d.from.x), z0 = round_word(d.from.z);
        const int16_t dx = static_cast<int16_t>(round_word(d.to.x) - x0), dz = static_cast<int16_t>(round_word(d.to.z) - z0);
        // The record holds the negated heading of the line.
        c.walls[3 * w] = static_cast<int16_t>(-polarAngle(dx, dz) & 1023);
        c.walls[3 * w + 1] = x0;
        c.walls[3 * w + 2] = z0;
    }
}

}  // namespace

// Order matters: the pool must be filled before the kinds, because code_connections reads
// table_entry. Kinds claim rows before plain rows, so a plain row landing on a kind's row is the
// one rejected. Errors begin with those the piece set already holds.
compiled_catalogue compile_catalogue(const piece_set& set)
{
    compiled_catalogue c;
    c.errors = set.errors;
    fill_pool(c, set);

    row_claims claims;
    for (const piece_kind& k : set.kinds) compile_kind(c, set, k, claims);
    for (int row = 0; row < CATALOGUE_ROWS; row++) {
        if (!set.plain_row_set[row]) continue;
        if (!claims.claim(c, row, "plain row")) continue;
        c.rows[row] = plain_row_of(set.plain_rows[row]);
    }
    // Terrain and particle rows are copied whole, without claims.
    for (int i = 0; i < TERRAIN_OBJECT_ROWS; i++) c.terrain_rows[i] = plain_row_of(set.terrain_rows[i]);
    for (int i = 0; i < PARTICLE_OBJECT_ROWS; i++) c.particle_rows[i] = plain_row_of(set.particle_rows[i]);

    compile_planes_and_walls(c, set);
    return c;
}

std::vector<uint8_t> plan_entry_bytes(const compiled_catalogue& c)
{
    // Each record is eight header words (roll, pitch, origin, normal) and then, from byte 16, the
    // 3x3 rotation row by row, 6 bytes per row.
    std::vector<uint8_t> out(2 * TRACK_PLANE_WORDS * PLANE_RECORDS);
    for (int i = 0; i < PLANE_RECORDS; i++) {
        const track_plane& t = c.planes[i];
        uint8_t* p = out.data() + 2 * TRACK_PLANE_WORDS * i;
        const int16_t words[8] = {t.plane_roll, t.plane_pitch, t.origin_x, t.origin_y,
                                  t.origin_z,   t.normal_x,    t.normal_y, t.normal_z};
        for (int w = 0; w < 8; w++) le_write_i16(p + 2 * w, words[w]);
        for (int row = 0; row < 3; row++)
            for (int col = 0; col < 3; col++) le_write_i16(p + 16 + 6 * row + 2 * col, t.rotation.m[row][col]);
    }
    return out;
}

std::vector<uint8_t> wall_entry_bytes(const compiled_catalogue& c)
{
    // Two bytes per word: 573 words make 1146 bytes.
    std::vector<uint8_t> out(2 * WALL_WORDS);
    for (int i = 0; i < WALL_WORDS; i++) le_write_i16(out.data() + 2 * i, c.walls[i]);
    return out;
}

std::unique_ptr<live_catalogue> make_live_catalogue(const compiled_catalogue& c)
{
    auto live = std::make_unique<live_catalogue>();
    // The pool is flattened to three words per vector, so entry e starts at word 3e.
    for (int i = 0; i < ROUTE_VECTOR_POOL; i++)
        for (int a = 0; a < 3; a++) live->pool[3 * i + a] = c.pool[i][a];
    for (const auto& list : c.lists) {
        // Each list is a separate heap array. Moving its unique_ptr into `lists` does not move the
        // records, so the row pointers stay valid as the vector grows.
        auto records = std::make_unique<route_connection[]>(list.size());
        for (size_t j = 0; j < list.size(); j++) {
            const compiled_connection& cc = list[j];
            // Only the first record of a list carries the list's length; the rest carry 0.
            records[j] = route_connection{static_cast<uint8_t>(j == 0 ? list.size() : 0),
                                          cc.side_a,
                                          cc.side_b,
                                          cc.level_a,
                                          cc.level_b,
                                          cc.point_count,
                                          cc.orientation,
                                          live->pool.data() + 3 * cc.pool_entry,
                                          cc.legacy_offset,
                                          cc.sign,
                                          cc.speed_offset};
        }
        live->lists.push_back(std::move(records));
    }
    for (int row = 0; row < CATALOGUE_ROWS; row++) {
        const compiled_row& r = c.rows[row];
        track_object_info& t = live->rows[row];
        t.connections = r.list >= 0 ? live->lists[static_cast<size_t>(r.list)].get() : nullptr;
        t.orientation = r.orientation;
        t.second_element = r.second_element;
        // A material of -1 becomes 255 here.
        t.surface = static_cast<uint8_t>(r.material);
        t.flags = r.flags;
        t.size_flags = r.size_flags;
        t.physics_id = r.physics_id;
    }
    live->catalogue = track_catalogue{live->rows.data(), CATALOGUE_ROWS, live->pool.data(), ROUTE_VECTOR_POOL};
    return live;
}

void install_live_tables(live_catalogue& live, const compiled_catalogue& c)
{
    // The global pointer keeps the address of `live`, which must outlive every simulation call
    // that uses the catalogue.
    track_catalogue_ptr = &live.catalogue;
    // The plane and wall tables go through the same byte layout as the written game.res entries
    // before the game decodes them.
    const std::vector<uint8_t> plan = plan_entry_bytes(c);
    const std::vector<uint8_t> wall = wall_entry_bytes(c);
    track_collision_resources_decode(plan.data(), wall.data());
}
