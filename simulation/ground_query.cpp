// SPDX-License-Identifier: GPL-2.0-or-later
// Track-object ground queries: the query that selects plane, surface, height
// and wall under a point, the query-state copies, and the wall, slalom-block
// and plane-sweep tests made of queries.
#include "simulation/ground_query.h"

#include "runtime/legacy_int.h"
#include "runtime/vector_helpers.h"
#include "simulation/game_state.h"
#include "simulation/track_catalogue.h"
#include "simulation/track_tables.h"

namespace {

// The bounds test in build_track_object compares x with this and z >> 10 with MAP_LAST_TILE; 30719
// >> 10 is 29.
constexpr int16_t MAP_LAST_X = 30719;
constexpr int MAP_LAST_TILE = TRACK_GRID - 1;
constexpr int16_t HILL_HEIGHT = 450;
constexpr uint8_t SURFACE_GRASS = 4;
constexpr uint8_t SURFACE_WATER = 5;
constexpr uint8_t TERRAIN_WATER = 1;
constexpr uint8_t TERRAIN_HILL = 6;
constexpr uint8_t TERRAIN_SLOPE_FIRST = 7;
constexpr uint8_t TERRAIN_SLOPE_LAST = 10;
constexpr uint8_t TERRAIN_EDGE_HIGH_FIRST = 15;
constexpr uint8_t TERRAIN_EDGE_LAST = 18;
constexpr uint8_t FILLER_NORTH_WEST = 253;
constexpr uint8_t FILLER_NORTH = 254;
constexpr uint8_t FILLER_WEST = 255;
constexpr uint8_t LAST_SOLID_CODE = 214;
constexpr uint8_t PHYSICS_SLALOM = 34;
constexpr int SLALOM_BOX_COUNT = 2;

// Indexed by terrain - 2 for terrains 2..5; each angle sets the direction whose signed distance
// picks the water half of the tile.
const int16_t water_angles[4] = {128, -640, -384, -128};
// Indexed by (terrain - 7) & 3, so slope terrains 7..10 and edge terrains 11..18 cycle through the
// same four orientations; e.g. terrain 12 gives index 1, orientation 768.
const int16_t orientations[4] = {0, 768, 512, 256};
// Each row is one block as {x0, y0, z0, x1, y1, z1} in the unrotated piece frame, low corner
// first, high corner second.
const int16_t slalom_boxes[SLALOM_BOX_COUNT][6] = {{23, 0, -271, 97, 44, -241}, {-97, 0, 241, -23, 44, 271}};

// Element frame from the world frame (local coordinates relative to the
// reference point) for the four piece orientations.
void rotate_into_element(int16_t orientation, int16_t x, int16_t z, int16_t* ox, int16_t* oz)
{
    // Negation goes through 32 bits and wraps back, so -32768 stays -32768.
    const int16_t nx = as_i16(-static_cast<int32_t>(x)), nz = as_i16(-static_cast<int32_t>(z));
    // Only the low ten bits count; any value other than 256, 512 or 768 there leaves the point
    // unrotated.
    switch (orientation & 1023) {
    case 256: *ox = nz, *oz = x; break;
    case 512: *ox = nx, *oz = nz; break;
    case 768: *ox = z, *oz = nx; break;
    default: *ox = x, *oz = z; break;
    }
}

// World frame from the element frame.
void rotate_into_world(int16_t orientation, int16_t x, int16_t z, int16_t* ox, int16_t* oz)
{
    const int16_t nx = as_i16(-static_cast<int32_t>(x)), nz = as_i16(-static_cast<int32_t>(z));
    switch (orientation & 1023) {
    // Each case undoes the matching case of rotate_into_element: 256 maps (x, z) to (-z, x) there
    // and back to (x, z) here.
    case 256: *ox = z, *oz = nx; break;
    case 512: *ox = nx, *oz = nz; break;
    case 768: *ox = nz, *oz = x; break;
    default: *ox = x, *oz = z; break;
    }
}

// Plane offset of an orientation: 0 -> 0, 768 -> 1, 512 -> 2, 256 -> 3.
int16_t orientation_quarter(int16_t orientation)
{
    switch (orientation & 1023) {
    case 768: return 1;
    case 512: return 2;
    case 256: return 3;
    default: return 0;
    }
}

// Bit 8 of x XOR z, so the grass height alternates by 1 every 256 units; e.g. x = 256, z = 0 gives
// 1.
uint8_t grass_parity(const vector3* p) { return static_cast<uint8_t>((as_u16(p->z ^ p->x) >> 8) & 1); }

// Mend: a wall number outside the wall table reads 0 instead of past it.
int16_t wall_word(int index)
{
    if (wallptr == nullptr || index < 0 || index >= TRACK_WALL_COUNT) return 0;
    return wallptr[index];
}

void select_plane_pointer()
{
    // Handlers choose at most plane 133 of an orientation, so the index stays
    // inside the table. Mend: anything else is taken as the flat ground
    // instead of pointing past the table.
    const int index = planindex >= 0 && planindex < TRACK_PLANE_COUNT ? planindex : 0;
    current_planptr = planptr + index;
}

}  // namespace

void build_track_object(const vector3* p, const vector3* prev)
{
    // These defaults stand when nothing overrides them: no wall, flat plane 0, grass, wall
    // collision on. The terrain and a piece handler may replace them.
    wallindex = -1;
    wallHeight = -12;
    elRdWallRelated = -1000;
    planindex = 0;
    terrainHeight = 0;
    current_surf_type = SURFACE_GRASS;
    track_wall_collision_enabled = 1;
    track_object_probe probe{};
    probe.wall_angle = 0;
    probe.physics_id = -1;

    // Off the map the defaults stay and only the grass parity sets the height. Negative
    // coordinates are rejected before any shift.
    if (p->x < 0 || p->z < 0 || p->x > MAP_LAST_X || (p->z >> 10) > MAP_LAST_TILE) {
        select_plane_pointer();
        terrainHeight = grass_parity(p);
        return;
    }

    const int column = p->x >> 10;
    const int t = p->z >> 10;
    elem_xCenter = track_column_centers[column];
    elem_zCenter = terraincenterpos[t];
    const uint8_t terrain = track_terrain_at(t, column);
    uint8_t code = track_element_at(t, column);

    if (terrain == TERRAIN_WATER) {
        current_surf_type = SURFACE_WATER;
    } else if (terrain >= 2 && terrain <= 5) {
        const int16_t v = as_i16(multiply_and_scale(sin_fast(as_u16(water_angles[terrain - 2])), as_i16(p->z - elem_zCenter)) +
                                 multiply_and_scale(cos_fast(as_u16(water_angles[terrain - 2])), as_i16(p->x - elem_xCenter)));
        if (v < 0) current_surf_type = SURFACE_WATER;
    } else if (terrain == TERRAIN_HILL) {
        terrainHeight = HILL_HEIGHT;
    }

    int16_t orientation = 0;
    if (code != 0) {
        int main_t = t, main_column = column;
        // A filler code points to the tile holding the piece's main part: one row up, one column
        // left, or both. The main part's code then replaces the filler code.
        if (code == FILLER_NORTH_WEST) main_t = t + 1, main_column = column - 1;
        else if (code == FILLER_NORTH) main_t = t + 1;
        else if (code == FILLER_WEST) main_column = column - 1;
        // Mend: a filler whose main piece would lie off the map (only in a
        // damaged track) stands for no piece instead of reading outside the
        // map as the DOS program did.
        if (main_t != t || main_column != column) code = track_element_at(main_t, main_column);
        const track_object_info* main = code != 0 ? trkObjectList_row(code) : nullptr;
        if (main != nullptr) {
            const bool north = main_t != t;
            const bool west = main_column != column;
            // Both branches resolve to the main row for z and to the column after the main column
            // for x. Every tile of a multi-tile piece therefore gets the same element center.
            if ((main->size_flags & TRACK_PIECE_TWO_ROWS) != 0) elem_zCenter = terrainpos[north ? t + 1 : t];
            if ((main->size_flags & TRACK_PIECE_TWO_COLUMNS) != 0)
                elem_xCenter = track_column_position(static_cast<uint16_t>(west ? column : column + 1));
        } else {
            code = 0;
        }
    }

    // Offsets from the element center, for this point and the previous one; they are rotated into
    // the piece frame before the handler sees them.
    int16_t x = as_i16(p->x - elem_xCenter), z = as_i16(p->z - elem_zCenter);
    int16_t px = as_i16(prev->x - elem_xCenter), pz = as_i16(prev->z - elem_zCenter);
    if (code != 0) {
        // On slope terrain the piece code is swapped for its hill-road form before its info is
        // read.
        if (terrain >= TERRAIN_SLOPE_FIRST && terrain <= TERRAIN_SLOPE_LAST) code = subst_hillroad_track(terrain, code);
        const track_object_info* info = trkObjectList_row(code);
        if (info != nullptr) {
            orientation = info->orientation;
            probe.physics_id = as_i8(info->physics_id);
            rotate_into_element(orientation, x, z, &probe.x, &probe.z);
            rotate_into_element(orientation, px, pz, &probe.prev_x, &probe.prev_z);
            const int8_t s = as_i8(info->surface + 1);
            // Surface field plus one, held at a minimum of 1.
            probe.surface = s >= 1 ? s : 1;
            probe.abs_x = absolute_word(probe.x);
            probe.abs_z = absolute_word(probe.z);
            // The unsigned view turns the -1 default and any negative id into a large value. Only
            // ids 0..TRACK_OBJECT_HANDLER_MAX_ID reach a handler.
            if (as_u16(probe.physics_id) <= TRACK_OBJECT_HANDLER_MAX_ID) {
                // Heights handed to the handler are relative to the terrain height set above,
                // which is 0 or HILL_HEIGHT.
                probe.height = as_i16(p->y - terrainHeight);
                probe.prev_height = as_i16(prev->y - terrainHeight);
                const track_object_handler handler = track_object_handler_for(probe.physics_id);
                if (handler != nullptr) handler(&probe);
            }
        }
    }

    bool slope_plane = false;
    if (terrain >= TERRAIN_SLOPE_FIRST && terrain <= TERRAIN_EDGE_LAST) {
        // On terrains 7..18 the terrain's orientation replaces the piece orientation. It then also
        // feeds the plane offset and the wall rotation below.
        orientation = orientations[(terrain - TERRAIN_SLOPE_FIRST) & 3];
        const int16_t q = orientation_quarter(orientation);
        int16_t a, b;
        rotate_into_element(orientation, as_i16(p->x - track_column_centers[column]),
                            as_i16(p->z - terraincenterpos[t]), &a, &b);
        if (terrain <= TERRAIN_SLOPE_LAST) {
            // A plain slope takes plane 12 + quarter, but only when no handler chose a plane. E.g.
            // terrain 8 gives orientation 768, quarter 1, plane 13.
            if (planindex == 0) planindex = as_i16(12 + q), slope_plane = true;
        } else {
            const uint16_t edge = as_u16(-128);
            // v is a signed distance along angle -128, measured from the tile center rather than
            // the element center. Low edges (11..14) take plane 16 + quarter on the negative side.
            // High edges take 20 + quarter on the positive side and otherwise stand at hill
            // height.
            const int16_t v = as_i16(multiply_and_scale(sin_fast(edge), b) + multiply_and_scale(cos_fast(edge), a));
            if (terrain < TERRAIN_EDGE_HIGH_FIRST) {
                if (v < 0) planindex = as_i16(16 + q), slope_plane = true;
            } else if (v > 0) {
                planindex = as_i16(20 + q), slope_plane = true;
            } else {
                terrainHeight = HILL_HEIGHT;
            }
        }
    }

    // A handler's plane number n becomes n * 4 + quarter; e.g. plane 3 at orientation 512 becomes
    // 14. Slope planes are already final and skip this.
    if (!slope_plane && planindex >= 1) planindex = as_i16(planindex * 4 + orientation_quarter(orientation));
    select_plane_pointer();

    // Any non-grass surface sits 2 above the terrain; grass gets 0 or 1 by parity.
    if (current_surf_type != SURFACE_GRASS)
        terrainHeight = as_i16(terrainHeight + 2);
    else
        terrainHeight = as_i16(terrainHeight + grass_parity(p));

    if (wallindex >= 0) {
        // Wall entries are three words each: angle, start x, start z, all in the piece frame.
        const int w = 3 * wallindex;
        // Probe angle plus orientation minus the table angle, wrapped into 0..1023.
        wallOrientation = as_i16((probe.wall_angle + orientation - wall_word(w)) & 1023);
        int16_t wx, wz;
        rotate_into_world(orientation, wall_word(w + 1), wall_word(w + 2), &wx, &wz);
        wallStartX = as_i16(wx + elem_xCenter);
        wallStartZ = as_i16(wz + elem_zCenter);
    }
}

void track_collision_capture(track_collision_state* s)
{
    // Capture and restore must copy the same fields. A field added to track_collision_state needs
    // a line in both.
    s->planindex = planindex;
    s->plane = current_planptr;
    s->wallindex = wallindex;
    s->wallHeight = wallHeight;
    s->elRdWallRelated = elRdWallRelated;
    s->current_surf_type = current_surf_type;
    s->track_wall_collision_enabled = track_wall_collision_enabled;
    s->terrainHeight = terrainHeight;
    s->elem_xCenter = elem_xCenter;
    s->elem_zCenter = elem_zCenter;
    s->wallStartX = wallStartX;
    s->wallStartZ = wallStartZ;
    s->wallOrientation = wallOrientation;
}

void track_collision_restore(const track_collision_state* s)
{
    planindex = s->planindex;
    current_planptr = s->plane;
    wallindex = s->wallindex;
    wallHeight = s->wallHeight;
    elRdWallRelated = s->elRdWallRelated;
    current_surf_type = s->current_surf_type;
    track_wall_collision_enabled = s->track_wall_collision_enabled;
    terrainHeight = s->terrainHeight;
    elem_xCenter = s->elem_xCenter;
    elem_zCenter = s->elem_zCenter;
    wallStartX = s->wallStartX;
    wallStartZ = s->wallStartZ;
    wallOrientation = s->wallOrientation;
}

int16_t track_surface_contains_point(const vector3* point)
{
    track_collision_state saved;
    track_collision_capture(&saved);
    // The point serves as its own previous point, so the handler sees no motion.
    build_track_object(point, point);
    // The point counts as on the current surface only if plane, center and height are equal and
    // the query cleared the wall-collision flag, which defaults to 1. On a tile with no piece the
    // flag stays 1, so the result is 0.
    const bool same = planindex == saved.planindex && elem_xCenter == saved.elem_xCenter &&
                      elem_zCenter == saved.elem_zCenter && terrainHeight == saved.terrainHeight &&
                      track_wall_collision_enabled == 0;
    track_collision_restore(&saved);
    return same ? 1 : 0;
}

int16_t sweep_track_surface_candidates(const vector3* from, const vector3* to, track_surface_sweep_test test,
                                       int16_t* out_fraction)
{
    track_collision_state saved;
    track_collision_capture(&saved);
    int16_t f1 = 0, f2 = 0;
    // The first test runs on the caller's current selection, the second on the selection the query
    // at from produces.
    const int16_t r1 = test(from, to, &f1);
    build_track_object(from, to);
    const int16_t r2 = test(from, to, &f2);
    track_collision_restore(&saved);
    if (r2 != 0) {
        *out_fraction = r1 != 0 && f1 < f2 ? f1 : f2;
        return 1;
    }
    if (r1 != 0) *out_fraction = f1;
    return r1;
}

int16_t selected_wall_matches(const track_collision_state* s)
{
    // Surface type, collision flag and plane pointer are not compared.
    return wallindex == s->wallindex && wallStartX == s->wallStartX && wallStartZ == s->wallStartZ &&
                   wallOrientation == s->wallOrientation && planindex == s->planindex &&
                   terrainHeight == s->terrainHeight && elem_xCenter == s->elem_xCenter &&
                   elem_zCenter == s->elem_zCenter && wallHeight == s->wallHeight &&
                   elRdWallRelated == s->elRdWallRelated
               ? 1
               : 0;
}

int16_t selected_wall_intersects_segment(const vector3* a, const vector3* b)
{
    if (wallindex < 0) return 0;
    matrix3 m;
    // Rotating by -256 minus the wall orientation puts the wall line on z = 0, so ta.z and tb.z
    // are signed distances across it.
    mat_rot_y(&m, as_u16(-256 - static_cast<int32_t>(wallOrientation)));
    const vector3 ra{as_i16(a->x - wallStartX), 0, as_i16(a->z - wallStartZ)};
    const vector3 rb{as_i16(b->x - wallStartX), 0, as_i16(b->z - wallStartZ)};
    vector3 ta, tb;
    mat_mul_vector(&ra, &m, &ta);
    mat_mul_vector(&rb, &m, &tb);
    const int32_t za = ta.z, zb = tb.z;
    // The sign must strictly change: an endpoint lying exactly on the wall line never counts.
    if (!((za < 0 && 0 < zb) || (zb < 0 && 0 < za))) return 0;

    // Heights above the selected plane at both ends.
    const int32_t da = plane_signed_distance(planindex, a->x, a->y, a->z);
    const int32_t db = plane_signed_distance(planindex, b->x, b->y, b->z);
    const int32_t c = zb > za ? zb - za : za - zb;
    // crossing / c is the height interpolated at the crossing, da + (db - da) * (-za) / (zb - za).
    // Both sides are negated when zb < za so that c stays positive. E.g. za = -10, zb = 30, da =
    // 100, db = 20 gives c = 40, crossing = 3200, height 80.
    const int32_t crossing = zb > za ? as_i32(static_cast<int64_t>(da) * zb - static_cast<int64_t>(db) * za)
                                     : as_i32(static_cast<int64_t>(db) * za - static_cast<int64_t>(da) * zb);
    // The crossing height must lie strictly between elRdWallRelated and wallHeight; multiplying by
    // c avoids a division.
    if (as_i32(static_cast<int64_t>(elRdWallRelated) * c) >= crossing) return 0;
    if (as_i32(static_cast<int64_t>(wallHeight) * c) <= crossing) return 0;

    const int32_t den = zb - za;
    const auto along = [&](int16_t from, int16_t to) {
        // Point at fraction -za / den; e.g. x from 0 to 40 with za = -10 and den = 40 gives 10. A
        // zero divisor yields 0.
        return as_i16(from + legacy_s32_div_or_zero(as_i32(static_cast<int64_t>(to - from) * -za), den));
    };
    const vector3 q{along(a->x, b->x), along(a->y, b->y), along(a->z, b->z)};

    // DOS quirk: the two probes must reproduce the whole selection, grass
    // height parity included, so a crossing next to a parity boundary of
    // (x XOR z) can go unnoticed. Kept on purpose: replays depend on it.
    track_collision_state saved;
    track_collision_capture(&saved);
    // The rotation matrix entries, divided by 8192, give offsets that put q1 and q2 on either side
    // of the crossing point.
    const int16_t sx = as_i16(legacy_s32_div_or_zero(m.m[0][2], 8192));
    const int16_t sz = as_i16(legacy_s32_div_or_zero(m.m[2][2], 8192));
    const vector3 q1{as_i16(q.x + sx), q.y, as_i16(q.z + sz)};
    const vector3 q2{as_i16(q.x - sx), q.y, as_i16(q.z - sz)};
    // Each probe is queried with the other as its previous point, in both orders. The wall counts
    // only if one query rebuilds the saved selection.
    build_track_object(&q1, &q2);
    int16_t match = selected_wall_matches(&saved);
    if (match == 0) {
        build_track_object(&q2, &q1);
        match = selected_wall_matches(&saved);
    }
    track_collision_restore(&saved);
    return match;
}

int16_t track_wall_intersects_segment(const vector3* a, const vector3* b)
{
    track_collision_state saved;
    track_collision_capture(&saved);
    // The wall under a is tested with b as the previous point, then the wall under b with a. State
    // is restored on both paths before the slalom test, which reads only the map.
    build_track_object(a, b);
    if (selected_wall_intersects_segment(a, b) != 0) {
        track_collision_restore(&saved);
        return 1;
    }
    build_track_object(b, a);
    const int16_t hit = selected_wall_intersects_segment(a, b);
    track_collision_restore(&saved);
    if (hit != 0) return 1;
    return track_solid_obstacle_contact(a, b, nullptr);
}

int16_t track_solid_obstacle_contact(const vector3* a, const vector3* b, int16_t* out_fraction)
{
    const int16_t min_x = a->x < b->x ? a->x : b->x, max_x = a->x < b->x ? b->x : a->x;
    const int16_t min_z = a->z < b->z ? a->z : b->z, max_z = a->z < b->z ? b->z : a->z;
    // Tiles spanned by the segment's bounding box, clamped to the map; a negative coordinate
    // shifts to a negative tile and is raised to 0.
    const int first_column = (min_x >> 10) > 0 ? (min_x >> 10) : 0;
    const int last_column = (max_x >> 10) < MAP_LAST_TILE ? (max_x >> 10) : MAP_LAST_TILE;
    const int first_t = (min_z >> 10) > 0 ? (min_z >> 10) : 0;
    const int last_t = (max_z >> 10) < MAP_LAST_TILE ? (max_z >> 10) : MAP_LAST_TILE;

    bool hit = false;
    uint32_t best = 0;
    for (int t = first_t; t <= last_t; t++) {
        for (int column = first_column; column <= last_column; column++) {
            const uint8_t code = track_element_at(t, column);
            // Codes above LAST_SOLID_CODE are skipped, fillers included, so only a slalom piece's
            // own tile is tested.
            if (code > LAST_SOLID_CODE) continue;
            const track_object_info* info = trkObjectList_row(code);
            if (info == nullptr || info->physics_id != PHYSICS_SLALOM) continue;
            // Blocks on a hill tile are raised by HILL_HEIGHT.
            const int32_t h = track_terrain_at(t, column) == TERRAIN_HILL ? HILL_HEIGHT : 0;
            const int32_t cx = track_column_centers[column], cz = terraincenterpos[t];
            // Boxes are turned by the negated orientation. Each case swaps and negates the bounds
            // so every low bound stays below its high bound.
            const int o = (-info->orientation) & 1023;
            for (const int16_t* box : slalom_boxes) {
                const int32_t x0 = box[0], y0 = box[1], z0 = box[2], x1 = box[3], y1 = box[4], z1 = box[5];
                int32_t xl = x0, xh = x1, zl = z0, zh = z1;
                if (o == 512) xl = -x1, xh = -x0, zl = -z1, zh = -z0;
                else if (o == 768) xl = z0, xh = z1, zl = -x1, zh = -x0;
                else if (o == 256) xl = -z1, xh = -z0, zl = x0, zh = x1;
                // The entry fraction starts at 0/1 and the exit at 1/1, which is the whole
                // segment.
                solid_clip clip{0, 1, 1, 1};
                if (clip_solid_axis(a->x, b->x, xl + cx, xh + cx, &clip) == 0) continue;
                if (clip_solid_axis(a->y, b->y, y0 + h, y1 + h, &clip) == 0) continue;
                if (clip_solid_axis(a->z, b->z, zl + cz, zh + cz, &clip) == 0) continue;
                // Entry fraction scaled to 0..TRACK_SWEEP_FULL; e.g. entry 20/100 gives 327680 /
                // 100 = 3276. The smallest value over all blocks and tiles is kept.
                const uint32_t f = legacy_u32_div_or_zero(clip.entry_num << 14, clip.entry_den);
                if (!hit || f < best) best = f;
                hit = true;
            }
        }
    }
    if (!hit) return 0;
    if (out_fraction != nullptr) *out_fraction = as_i16(static_cast<int32_t>(best));
    return 1;
}

int16_t clip_solid_axis(int32_t a, int32_t b, int32_t lo, int32_t hi, solid_clip* clip)
{
    const int32_t d = b - a;
    // A segment parallel to the slab hits only when it lies strictly inside, and it leaves the
    // clip unchanged.
    if (d == 0) return lo < a && a < hi ? 1 : 0;
    int32_t n_in, n_out, den;
    if (d > 0) {
        n_in = lo - a, n_out = hi - a, den = d;
    } else {
        // For a falling coordinate the slab is mirrored, so entry and exit are still n / den with
        // den > 0.
        n_in = a - hi, n_out = a - lo, den = a - b;
    }
    // Rejects when the slab starts at or after the segment end, or ends at or before its start.
    if (den <= n_in || n_out <= 0) return 0;
    const auto product = [](int64_t x, int64_t y) { return as_u32(x * y); };
    // Fractions are compared by cross-multiplying. Entry moves only when the segment starts
    // outside the slab (n_in > 0) and the new entry is later.
    if (n_in > 0 && product(den, clip->entry_num) < product(n_in, clip->entry_den)) {
        clip->entry_num = static_cast<uint32_t>(n_in);
        clip->entry_den = static_cast<uint32_t>(den);
    }
    // Exit moves only when it falls before the segment end and is earlier than the current exit.
    if (den > n_out && product(n_out, clip->exit_den) < product(den, clip->exit_num)) {
        clip->exit_num = static_cast<uint32_t>(n_out);
        clip->exit_den = static_cast<uint32_t>(den);
    }
    // Overlap remains while entry < exit. E.g. a = 0, b = 100, lo = 20, hi = 60 on a fresh clip
    // gives entry 20/100, exit 60/100 and result 1.
    return product(clip->entry_num, clip->exit_den) < product(clip->entry_den, clip->exit_num) ? 1 : 0;
}
