// SPDX-License-Identifier: GPL-2.0-or-later
// The checks of the generated tables, run through the game's own ground
// query, route points and track checking on one-piece maps and on the sample
// tracks.
#include "tools/sampledata/validation.h"

#include <cmath>
#include <cstring>
#include <map>

#include "runtime/fixed_math.h"
#include "runtime/legacy_int.h"
#include "runtime/mmgr.h"
#include "runtime/vector_helpers.h"
#include "simulation/game_state.h"
#include "simulation/ground_query.h"
#include "simulation/route_points.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"
#include "tools/sampledata/editor_tables.h"
#include "tools/sampledata/owoot_validation.h"
#include "tools/sampledata/route_paths.h"

namespace {

// Sample points closer than this to any band or exclusion edge are skipped by
// check_handlers_and_planes, because there the handler and the band geometry may disagree by
// rounding alone.
constexpr double BORDER = 2;          // band borders closer than this are not checked
// Heading margin in turn units (1024 per full turn) by which ring sectors are widened before their
// start and end headings count as near.
constexpr double ANGLE_BORDER = 1.5;  // nor ring-segment borders closer than this angle
// Largest distance, in world units, a road point may lie from its plane record before it is
// reported.
constexpr int PLANE_TOLERANCE = 3;
constexpr uint8_t SURFACE_GRASS = 4;

// Half extents of a piece's footprint in element units: a tile spans 1024, so one_tile is ±512 on
// both axes, two_by_two is ±1024 on both, and the remaining footprint is 1024 wide in z only.
double footprint_half_x(footprint f) { return f == footprint::two_by_two ? 1024 : 512; }
double footprint_half_z(footprint f) { return f == footprint::one_tile ? 512 : 1024; }

// The map with one piece (and its fillers) at the main tile.
struct one_piece {
    // Null when trkObjectList_row has no entry for the code; every use below falls back to zero
    // values in that case.
    const track_object_info* info = nullptr;
    int16_t orientation = 0;
    int32_t ref_x = 0, ref_z = 0;
    uint8_t surface = 1;  // the road surface type the handler gives
};

// Each one-piece check starts from an empty element map, so fillers and pieces of the previous
// code cannot leak into the next query.
void clear_map()
{
    std::memset(track_element_map, 0, TRACK_MAP_SIZE);
}

// For a hill-road row: the element code and slope terrain that give it.
bool hill_source(uint8_t row, uint8_t* code, uint8_t* terrain)
{
    // Only rows 182..197 are hill roads: four groups of four slopes. Example: row 189 gives 7, so
    // group 1 and slope 3, map code base[1][3] = 15 and terrain 10. Other rows leave *code and
    // *terrain untouched.
    if (row < 182 || row > 197) return false;
    const int group = (row - 182) / 4, slope = (row - 182) % 4;
    static const uint8_t base[4][4] = {{4, 5, 4, 5}, {14, 15, 14, 15}, {24, 25, 24, 25}, {39, 36, 38, 37}};
    *code = base[group][slope];
    *terrain = static_cast<uint8_t>(7 + slope);
    return true;
}

// Puts the code on the main tile, with its filler bytes and any slope terrain, and gathers what
// the checks need to turn element coordinates into world ones and to know the expected surface.
one_piece place_one(uint8_t code)
{
    clear_map();
    one_piece p;
    uint8_t map_code = code, terrain = 0;
    // For a hill-road row the map holds the base element code plus a slope terrain; for other rows
    // map_code stays the row itself and terrain stays 0.
    hill_source(code, &map_code, &terrain);
    p.info = trkObjectList_row(code);
    const uint8_t size = p.info ? p.info->size_flags : 0;
    track_element_map[trackrows[VALIDATION_MAIN_ROW] + VALIDATION_MAIN_COLUMN] = map_code;
    // size_flags bit 2 widens the piece one column and bit 1 one row; the 255, 254 and 253 bytes
    // fill the extra tiles so the map reads as one multi-tile piece.
    if (size & 2) track_element_map[trackrows[VALIDATION_MAIN_ROW] + VALIDATION_MAIN_COLUMN + 1] = 255;
    if (size & 1) track_element_map[trackrows[VALIDATION_MAIN_ROW + 1] + VALIDATION_MAIN_COLUMN] = 254;
    if (size == 3) track_element_map[trackrows[VALIDATION_MAIN_ROW + 1] + VALIDATION_MAIN_COLUMN + 1] = 253;
    track_terrain_map[terrainrows[VALIDATION_MAIN_ROW] + VALIDATION_MAIN_COLUMN] = terrain;
    p.orientation = p.info ? p.info->orientation : 0;
    p.ref_x = track_object_base_x(p.info, VALIDATION_MAIN_COLUMN);
    p.ref_z = track_object_base_z(p.info, VALIDATION_MAIN_ROW);
    // The handler reports the catalogue surface plus one; a sum that comes out below 1 as a signed
    // byte is clamped to 1.
    const int8_t s = as_i8((p.info ? p.info->surface : 0) + 1);
    p.surface = static_cast<uint8_t>(s >= 1 ? s : 1);
    return p;
}

// Rotates an element-frame point by the piece orientation, adds the piece reference, and rounds
// each axis to the 16-bit world coordinates the ground query takes.
vector3 world_point(const one_piece& p, double x, double y, double z)
{
    const point2 w = element_to_world({x, z}, p.orientation);
    return vector3{as_i16(p.ref_x + static_cast<int32_t>(std::lround(w.x))), as_i16(static_cast<int32_t>(std::lround(y))),
                   as_i16(p.ref_z + static_cast<int32_t>(std::lround(w.z)))};
}

// Quarter-turn index added to plane numbers: orientation is taken modulo 1024, and 768, 512 and
// 256 give 1, 2 and 3; any other value gives 0. Example: 1280 & 1023 = 256 gives 3.
int16_t quarter(int16_t orientation)
{
    switch (orientation & 1023) {
    case 768: return 1;
    case 512: return 2;
    case 256: return 3;
    default: return 0;
    }
}

// Even-odd ray test: each polygon edge that straddles the line z and lies to the right of x flips
// the result. An empty polygon runs no iteration and gives false.
bool in_polygon(const std::vector<point2>& poly, double x, double z)
{
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const point2 a = poly[i], b = poly[j];
        if ((a.z > z) != (b.z > z) && x < (b.x - a.x) * (z - a.z) / (b.z - a.z) + a.x) inside = !inside;
    }
    return inside;
}

// Folds an angle into 0..1024. Example: -10 gives 1014, and 2050 gives 2.
double wrap_turn(double a)
{
    double d = std::fmod(a, 1024.0);
    return d < 0 ? d + 1024 : d;
}

// The bounding box rejects most points cheaply before the exact test. For a ring, a[0..1] is the
// centre, a[2..3] the radius range and a[4..5] the heading range; equal headings mean the whole
// ring. Example: headings 100..300 and a point at heading 250 give 150 <= 200, inside; heading 50
// gives 974, outside.
bool region_contains(const road_band& b, double x, double z)
{
    if (x < b.box[0] || x > b.box[1] || z < b.box[2] || z > b.box[3]) return false;
    switch (b.region) {
    case band_region::rect: return x >= b.a[0] && x <= b.a[1] && z >= b.a[2] && z <= b.a[3];
    case band_region::ring: {
        // Radii as the handlers measure them: the game's polar radius is up
        // to 0.7 % off the true one.
        const double dx = x - b.a[0], dz = z - b.a[1];
        const double r = polarRadius2D(as_i16(static_cast<int32_t>(std::lround(dx))), as_i16(static_cast<int32_t>(std::lround(dz))));
        if (r < b.a[2] || r > b.a[3]) return false;
        if (b.a[4] == b.a[5]) return true;
        return wrap_turn(heading_of(dx, dz) - b.a[4]) <= b.a[5] - b.a[4];
    }
    case band_region::polygon: return in_polygon(b.corners, x, z);
    }
    return false;
}

// The game's radius jumps by a unit or two between neighbouring points, so a
// ring's edges are judged on the radius and the heading themselves.
bool close_to_ring_edge(const road_band& b, double x, double z)
{
    // Rectangles and polygons are handled by close_to_edge; only rings come here.
    if (b.region != band_region::ring) return false;
    if (x < b.box[0] - BORDER || x > b.box[1] + BORDER || z < b.box[2] - BORDER || z > b.box[3] + BORDER) return false;
    const double dx = x - b.a[0], dz = z - b.a[1];
    const bool sector = b.a[4] != b.a[5];
    double a = 0;
    if (sector) {
        a = heading_of(dx, dz);
        // The sector is widened by ANGLE_BORDER at both ends, so points just outside its headings
        // can still count as near an edge.
        if (wrap_turn(a - b.a[4] + ANGLE_BORDER) > b.a[5] - b.a[4] + 2 * ANGLE_BORDER) return false;
    }
    const double r = polarRadius2D(as_i16(static_cast<int32_t>(std::lround(dx))), as_i16(static_cast<int32_t>(std::lround(dz))));
    if (std::fabs(r - b.a[2]) <= BORDER || std::fabs(r - b.a[3]) <= BORDER) return true;
    if (!sector || r < b.a[2] || r > b.a[3]) return false;
    // Signed heading offsets in -512..512 from the start and end lines, so a point just before the
    // start reads as a small negative rather than about 1024.
    const double from_start = wrap_turn(a - b.a[4] + 512) - 512, from_end = wrap_turn(a - b.a[5] + 512) - 512;
    return std::fabs(from_start) <= ANGLE_BORDER || std::fabs(from_end) <= ANGLE_BORDER;
}

// Whether a point lies within the border margin of a region's edge.
bool close_to_edge(const road_band& b, double x, double z)
{
    // The box is widened by BORDER so points just outside a region still count as near its edge.
    if (x < b.box[0] - BORDER || x > b.box[1] + BORDER || z < b.box[2] - BORDER || z > b.box[3] + BORDER) return false;
    switch (b.region) {
    case band_region::rect:
        // Distances are to the four edge lines, not the edge segments, so within the widened box a
        // point level with an edge line but past a corner counts too.
        return std::fabs(x - b.a[0]) <= BORDER || std::fabs(x - b.a[1]) <= BORDER || std::fabs(z - b.a[2]) <= BORDER ||
               std::fabs(z - b.a[3]) <= BORDER;
    case band_region::ring: return close_to_ring_edge(b, x, z);
    case band_region::polygon:
        for (size_t i = 0, j = b.corners.size() - 1; i < b.corners.size(); j = i++)
            if (segment_distance(b.corners[j], b.corners[i], x, z) <= BORDER) return true;
        return false;
    }
    return false;
}

// Excluded parts count as well: their edges are borders of the band too.
bool near_border(const piece_kind& k, double x, double z)
{
    for (const road_band& b : k.bands) {
        if (close_to_edge(b, x, z)) return true;
        for (const road_band& e : b.exclude)
            if (close_to_edge(e, x, z)) return true;
    }
    return false;
}

// Extra-surface regions are exempt from the off-band road check, both inside and within the border
// margin of their edges.
bool near_extra_surface(const piece_kind& k, double x, double z)
{
    for (const surface_exception& e : k.extra_surface)
        if (region_contains(e.region, x, z) || close_to_edge(e.region, x, z)) return true;
    return false;
}

// Surface types 1 to 3 are the road surfaces; grass and others are not.
bool is_road(uint8_t surface) { return surface >= 1 && surface <= 3; }

// The crossing test of the motion step for the selected wall.
bool wall_crossed(const vector3& previous, const vector3& current)
{
    // Rotates both points into the frame of the wall the globals wallOrientation, wallStartX and
    // wallStartZ describe, where z is the signed side of the wall line; a sign change between
    // previous and current, or current exactly on the line, counts as a crossing.
    matrix3 q;
    mat_rot_y(&q, as_u16(-static_cast<int32_t>(wallOrientation) - 256));
    const vector3 a{as_i16(previous.x - wallStartX), 0, as_i16(previous.z - wallStartZ)};
    const vector3 b{as_i16(current.x - wallStartX), 0, as_i16(current.z - wallStartZ)};
    vector3 o, n;
    mat_mul_vector(&a, &q, &o);
    mat_mul_vector(&b, &q, &n);
    return (n.z > 0 && o.z <= 0) || (n.z < 0 && o.z >= 0) || n.z == 0;
}

std::string code_name(const piece_kind& k, const code_desc& c)
{
    return k.name + " (code " + std::to_string(c.code) + ", orientation " + std::to_string(c.orientation) + ")";
}

}  // namespace

// Rounds to the nearest whole number, so -2.5 gives "-3" and 2.5 gives "3".
std::string validation_number(double v) { return std::to_string(static_cast<long>(std::lround(v))); }

double segment_distance(point2 a, point2 b, double x, double z)
{
    const double dx = b.x - a.x, dz = b.z - a.z;
    const double len2 = dx * dx + dz * dz;
    // Projects the point on the segment and clamps the parameter to 0..1, so the nearest point is
    // an endpoint when the foot lies outside; a zero-length segment measures from a.
    double t = len2 > 0 ? ((x - a.x) * dx + (z - a.z) * dz) / len2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(x - (a.x + t * dx), z - (a.z + t * dz));
}

// Appends without removing duplicates, keeping the order the checks ran in.
void validation_result::merge(const validation_result& other)
{
    failures.insert(failures.end(), other.failures.begin(), other.failures.end());
    notes.insert(notes.end(), other.notes.begin(), other.notes.end());
}

// Order matters: the memory manager comes first, then the row tables that the map indexing uses,
// then the track data, whose block is then zeroed so no route or link state of an earlier run
// remains; game state is reset last.
void validation_environment()
{
    mmgr_init_conventional_arena();
    init_row_tables();
    init_trackdata();
    std::memset(trakdata_ptr, 0, TRAKDATA_SIZE);
    state = game_state{};
}

// A point in an exclusion is outside the band even when the band's region contains it.
bool band_contains(const road_band& b, double x, double z)
{
    if (!region_contains(b, x, z)) return false;
    for (const road_band& e : b.exclude)
        if (region_contains(e, x, z)) return false;
    return true;
}

bool band_region_contains(const road_band& b, double x, double z) { return region_contains(b, x, z); }

bool band_border_near(const piece_kind& k, double x, double z) { return near_border(k, x, z); }

// Heights in the element frame. linear is the plane h0 + h1*x + h2*z; radial rises by h2 per unit
// of distance from the centre beyond radius h1; upright bands return the middle of h0..h1; helix
// rises h1 per turn unit from start heading h2, clockwise or not by the sign of h3. Example helix:
// h0 100, h1 0.5, h2 0, h3 > 0, heading 1000 gives turned 24 and height 112.
double band_height_at(const road_band& b, double x, double z)
{
    switch (b.height) {
    case band_height::flat: return b.h[0];
    case band_height::linear: return b.h[0] + b.h[1] * x + b.h[2] * z;
    case band_height::radial: return b.h[0] + (std::hypot(x - b.a[0], z - b.a[1]) - b.h[1]) * b.h[2];
    case band_height::upright: return (b.h[0] + b.h[1]) / 2;
    case band_height::helix: {
        const double a = heading_of(x - b.a[0], z - b.a[1]);
        const double turned = b.h[3] > 0 ? wrap_turn(b.h[2] - a) : wrap_turn(a - b.h[2]);
        return b.h[0] + b.h[1] * turned;
    }
    }
    return 0;
}

// For each code, samples a grid over its footprint: inside a road band, it checks the handler's
// surface, plane number and plane height at the band's height; outside every band, it checks that
// no road shows at two heights.
validation_result check_handlers_and_planes(const piece_set& set, int step)
{
    validation_result out;
    // Ground queries depend on state, so race mode is set to 0 for all checks.
    state.race_mode = 0;
    long points = 0, probes = 0;
    for (const piece_kind& k : set.kinds) {
        std::vector<int16_t> orientations_done;
        for (const code_desc& code : k.codes) {
            validation_failure_log log{out, code_name(k, code)};
            const one_piece p = place_one(code.code);
            const double hx = footprint_half_x(k.foot), hz = footprint_half_z(k.foot);
            // Codes that differ from one already checked only in material are
            // sampled more coarsely.
            bool again = false;
            // A repeated orientation within one kind marks a code that differs only in material,
            // which is sampled on a grid four times coarser.
            for (int16_t o : orientations_done) again = again || o == code.orientation;
            orientations_done.push_back(code.orientation);
            const int grid = again ? 4 * step : step;
            // Points start 3 units inside the footprint. Example: one tile at step 16 samples
            // -509, -493, ..., 499, which is 64 values per axis.
            for (double z = -hz + 3; z <= hz - 3; z += grid) {
                for (double x = -hx + 3; x <= hx - 3; x += grid) {
                    if (near_border(k, x, z)) continue;
                    points++;
                    std::vector<double> heights_done;
                    bool inside = false;
                    for (const road_band& b : k.bands) {
                        if (!band_contains(b, x, z)) continue;
                        inside = true;
                        const double y = band_height_at(b, x, z);
                        bool shadowed = false;
                        // Bands overlapping at nearly the same height (within 1) would probe the
                        // same point again, so only the first is queried.
                        for (double h : heights_done) shadowed = shadowed || std::fabs(h - y) < 1;
                        heights_done.push_back(y);
                        if (shadowed) continue;
                        const vector3 w = world_point(p, x, y, z);
                        // The same point is passed as both positions, so the query only finds the
                        // ground under it and sets current_surf_type, planindex and wallindex.
                        build_track_object(&w, &w);
                        probes++;
                        std::string at = "(";
                        at.append(validation_number(x)).append(", ").append(validation_number(y));
                        at.append(", ").append(validation_number(z)).append(")");
                        if (b.surface && current_surf_type != p.surface)
                            log.add("no road at " + at + ", surface " + std::to_string(current_surf_type));
                        if (!b.surface && is_road(current_surf_type)) log.add("road where none is drawn at " + at);
                        if (b.plane >= 0) {
                            // Plane 0 is never rotated; other planes come in groups of four, one
                            // per quarter turn. Example: plane 3 at orientation 512 expects 4 * 3
                            // + 2 = 14.
                            const int expected = b.plane == 0 ? 0 : 4 * b.plane + quarter(p.orientation);
                            if (planindex != expected) {
                                log.add("plane " + std::to_string(planindex) + " instead of " + std::to_string(expected) +
                                        " at " + at);
                                // With the wrong plane, the distance test would measure the wrong
                                // record, so it is skipped.
                                continue;
                            }
                        }
                        // Measured from the plane itself: the road's +2 in
                        // terrainHeight raises every road plane alike.
                        const int16_t lift = is_road(current_surf_type) ? 2 : 0;
                        const int16_t d = plane_signed_distance(planindex, w.x, as_i16(w.y + lift), w.z);
                        if (std::abs(d) > PLANE_TOLERANCE)
                            log.add("plane " + std::to_string(planindex) + " lies " + std::to_string(d) + " from " + at);
                    }
                    // Points on a band, or on or near an extra surface, are settled; the rest must
                    // show no road at ground level nor at height 450.
                    if (inside || near_extra_surface(k, x, z)) continue;
                    for (double y : {0.0, 450.0}) {
                        const vector3 w = world_point(p, x, y, z);
                        build_track_object(&w, &w);
                        probes++;
                        if (is_road(current_surf_type))
                            log.add("road off the bands at (" + validation_number(x) + ", " + validation_number(y) +
                                    ", " + validation_number(z) + ")");
                    }
                }
            }
        }
    }
    out.notes.push_back("handlers and planes: " + std::to_string(points) + " sample points, " + std::to_string(probes) +
                        " ground queries");
    return out;
}

// For each wall of a kind, probes short segments across the wall line at many heights on both
// sides, and where the query selects that wall, checks that the motion step's crossing test
// agrees.
validation_result check_walls(const piece_set& set)
{
    validation_result out;
    state.race_mode = 0;
    static const double heights[] = {0, 2, 40, 100, 144, 200, 240, 300, 400, 452, 500, 600, 800, 960};
    long selections = 0;
    for (const piece_kind& k : set.kinds) {
        for (const code_desc& code : k.codes) {
            validation_failure_log log{out, code_name(k, code)};
            const one_piece p = place_one(code.code);
            for (int w : k.walls) {
                // Wall indices of a kind are used as indices into set.walls unchecked.
                const wall_desc& d = set.walls[static_cast<size_t>(w)];
                if (!d.defined) {
                    log.add("wall " + std::to_string(w) + " is not defined");
                    continue;
                }
                const double lx = d.to.x - d.from.x, lz = d.to.z - d.from.z;
                const double len = std::hypot(lx, lz);
                // Unit normal of the wall line in the element frame; the probes step 6 units each
                // way along it.
                const double nx = -lz / len, nz = lx / len;
                int selected = 0;
                // t runs 0.1, 0.15, ..., 0.9 (17 points), avoiding the wall ends; the bound 0.9001
                // keeps the last step despite floating sums.
                for (double t = 0.1; t <= 0.9001; t += 0.05) {
                    const double sx = d.from.x + lx * t, sz = d.from.z + lz * t;
                    for (int side = -1; side <= 1; side += 2) {
                        for (double y : heights) {
                            // prev and far lie on the same side, 6 and 12 units off the line, and
                            // cur lies 6 units off on the other side; a segment between prev and
                            // far must not cross the wall.
                            const vector3 prev = world_point(p, sx + 6 * side * nx, y, sz + 6 * side * nz);
                            const vector3 cur = world_point(p, sx - 6 * side * nx, y, sz - 6 * side * nz);
                            const vector3 far = world_point(p, sx + 12 * side * nx, y, sz + 12 * side * nz);
                            // The query gets the new position first and the previous one second,
                            // as a motion step would.
                            build_track_object(&cur, &prev);
                            if (wallindex != w) continue;
                            selected++;
                            if (!wall_crossed(prev, cur))
                                log.add("wall " + std::to_string(w) + " selected but not crossed near (" +
                                        validation_number(sx) + ", " + validation_number(sz) + ")");
                            if (wall_crossed(far, prev))
                                log.add("wall " + std::to_string(w) + " crossed by a segment on one side near (" +
                                        validation_number(sx) + ", " + validation_number(sz) + ")");
                        }
                    }
                }
                selections += selected;
                // A wall never selected at any sample, side or height fails, even though no
                // crossing test failed.
                if (selected == 0) log.add("wall " + std::to_string(w) + " is never selected across its line");
            }
        }
    }
    out.notes.push_back("walls: " + std::to_string(selections) + " selections across wall lines");
    return out;
}

// Places each code with connections alone, walks every connection both ways through the game's own
// route point code, and checks each point lies on the piece, on a road band at its height, and on
// the handler's road.
validation_result check_route_points(const piece_set& set)
{
    validation_result out;
    long checked = 0;
    for (const piece_kind& k : set.kinds) {
        if (k.connections.empty()) continue;
        for (const code_desc& code : k.codes) {
            validation_failure_log log{out, code_name(k, code)};
            const one_piece p = place_one(code.code);
            const route_connection* list = p.info ? p.info->connections : nullptr;
            if (list == nullptr) {
                log.add("no connection list");
                continue;
            }
            const double hx = footprint_half_x(k.foot), hz = footprint_half_z(k.foot);
            // The first entry's count holds the number of connections in the list.
            for (int i = 0; i < list[0].count; i++) {
                const route_connection& rc = list[i];
                // A connection with a legacy offset has 2 * point_count + 3 vectors of 6 bytes
                // each, and each must resolve.
                if (rc.legacy_offset != 0)
                    for (int j = 0; j < 2 * rc.point_count + 3; j++)
                        if (headless_track_vector_from_legacy_offset(as_u16(rc.legacy_offset + 6 * j)) == nullptr)
                            log.add("legacy vector " + std::to_string(j) + " of connection " + std::to_string(i) +
                                    " does not resolve");
                for (int reversed = 0; reversed < 2; reversed++) {
                    // Route slot 0 is set up as a one-piece route: the low bits of the traversal
                    // flags pick the connection and 16 marks it reversed.
                    track_route_element_ids[0] = code.code;
                    track_route_columns[0] = VALIDATION_MAIN_COLUMN;
                    track_route_rows[0] = VALIDATION_MAIN_ROW;
                    track_route_traversal_flags[0] = static_cast<uint8_t>(i + (reversed ? 16 : 0));
                    for (int kpt = 0; kpt < rc.point_count; kpt++) {
                        route_point rp{};
                        get_track_route_point(0, &rp, static_cast<int8_t>(kpt), nullptr);
                        checked++;
                        // Maps the world point back to the element frame, so it can be tested
                        // against the footprint and the bands.
                        const point2 e = world_to_element({static_cast<double>(rp.middle[0] - p.ref_x),
                                                           static_cast<double>(rp.middle[2] - p.ref_z)},
                                                          p.orientation);
                        // A middle height of -1 is read as height 0.
                        const double y = rp.middle[1] == -1 ? 0 : rp.middle[1];
                        const std::string at = "point " + std::to_string(kpt) + (reversed ? " reversed" : "") +
                                               " of connection " + std::to_string(i) + " at (" +
                                               validation_number(e.x) + ", " + validation_number(y) + ", " +
                                               validation_number(e.z) + ")";
                        if (std::fabs(e.x) > hx || std::fabs(e.z) > hz) {
                            log.add(at + " lies off the piece");
                            continue;
                        }
                        bool on_band = false;
                        for (const road_band& b : k.bands) {
                            if (!b.surface || !band_contains(b, e.x, e.z)) continue;
                            // Upright bands accept any height within their h0..h1 range widened by
                            // 4; other bands accept heights within 4 of the band's height at that
                            // point.
                            if (b.height == band_height::upright ? y >= b.h[0] - 4 && y <= b.h[1] + 4
                                                                 : std::fabs(band_height_at(b, e.x, e.z) - y) <= 4)
                                on_band = true;
                        }
                        if (!on_band) log.add(at + " is on no road band at its height");
                        const vector3 w{rp.middle[0], as_i16(static_cast<int32_t>(y)), rp.middle[2]};
                        build_track_object(&w, &w);
                        if (current_surf_type != p.surface) log.add(at + " is not on the handler's road");
                    }
                }
            }
        }
    }
    out.notes.push_back("route points: " + std::to_string(checked) + " points");
    return out;
}

namespace {

// One route entry decoded: its catalogue row, the connection it follows, its direction, and its
// tile.
struct route_piece {
    const track_object_info* info;
    const route_connection* connection;
    bool reversed;
    int column, row;
};

route_piece route_piece_at(int16_t i)
{
    route_piece r;
    r.info = trkObjectList_row(track_route_element_ids[i]);
    // Low four flag bits pick the connection and bit 16 the direction, as in check_route_points.
    r.connection = track_object_connection(r.info, track_route_traversal_flags[i] & 15);
    r.reversed = (track_route_traversal_flags[i] & 16) != 0;
    r.column = track_route_columns[i];
    r.row = track_route_rows[i];
    return r;
}

// Whether the tile lies within the route piece's footprint, from the same size_flags bits
// place_one uses.
bool covers(const route_piece& p, int column, int row)
{
    const uint8_t size = p.info ? p.info->size_flags : 0;
    const int wide = (size & 2) ? 2 : 1, tall = (size & 1) ? 2 : 1;
    return column >= p.column && column < p.column + wide && row >= p.row && row < p.row + tall;
}

// For each route piece of the track just checked, finds the tile its exit side leads to, and for
// each linked piece that covers that tile, measures the gap from its last route point to the next
// piece's first.
void check_spacing(const sample_track& t, validation_failure_log& log, long* links)
{
    for (int16_t i = 0; i < track_pieces_counter; i++) {
        const route_piece a = route_piece_at(i);
        if (a.connection == nullptr) continue;
        // A reversed piece leaves through its side_a, otherwise through side_b; only sides 1 to 12
        // have a step in track_setup_steps.
        const uint8_t exit = a.reversed ? a.connection->side_a : a.connection->side_b;
        if (exit < 1 || exit > 12) continue;
        const int nc = a.column + track_setup_steps[exit][0], nr = a.row + track_setup_steps[exit][1];
        for (uint8_t* table : {track_primary_route_links, track_alternate_route_links}) {
            const int16_t j = trakdata_get_i16(table, i);
            // A negative link means the piece has no such successor.
            if (j < 0) continue;
            const route_piece b = route_piece_at(j);
            if (!covers(b, nc, nr)) continue;  // a jump
            route_point last{}, first{};
            get_track_route_point(i, &last, static_cast<int8_t>(a.connection->point_count - 1), nullptr);
            get_track_route_point(j, &first, 0, nullptr);
            const double d = std::hypot(last.middle[0] - first.middle[0], last.middle[2] - first.middle[2]);
            (*links)++;
            // Gaps under 200 or over 700 are reported; the link still counts in *links.
            if (d < 200 || d > 700)
                log.add(t.name + ": route points of pieces " + std::to_string(i) + " and " + std::to_string(j) +
                        " lie " + validation_number(d) + " apart");
        }
    }
}

}  // namespace

// Runs the game's track checking on each sample map and compares the result, and where given the
// named tile, with what the track expects; accepted tracks also get their route spacing measured.
validation_result check_tracks(const std::vector<sample_track>& tracks)
{
    validation_result out;
    long links = 0;
    for (const sample_track& t : tracks) {
        validation_failure_log log{out, "track " + t.name};
        if (!t.layout_error.empty()) {
            log.add("layout: " + t.layout_error);
            continue;
        }
        // The whole map is copied over, so no piece of an earlier track stays.
        std::memcpy(track_element_map, t.map.bytes.data(), TRACK_MAP_SIZE);
        const int16_t result = track_setup();
        if (result != t.expected) {
            log.add("track checking gives " + std::to_string(result) + " at (" + std::to_string(track_validation_column) +
                    ", " + std::to_string(track_validation_row) + "), expected " + std::to_string(t.expected));
            continue;
        }
        // A negative expected_column means the track sets no expected tile.
        if (t.expected_column >= 0 &&
            (track_validation_column != t.expected_column || track_validation_row != t.expected_row))
            log.add("result " + std::to_string(result) + " names (" + std::to_string(track_validation_column) + ", " +
                    std::to_string(track_validation_row) + "), expected (" + std::to_string(t.expected_column) + ", " +
                    std::to_string(t.expected_row) + ")");
        // Route links exist only after a successful setup, so spacing is measured only then.
        if (result == TRACK_SETUP_OK) check_spacing(t, log, &links);
    }
    out.notes.push_back("tracks: " + std::to_string(tracks.size()) + " checked, " + std::to_string(links) +
                        " links between route pieces measured");
    return out;
}

// Runs every check in order against the compiled tables installed as the live ones, after listing
// the description's own errors as failures.
validation_result validate_all(const piece_set& set, const compiled_catalogue& c, const std::vector<sample_track>& tracks,
                               int step)
{
    validation_result out;
    for (const std::string& e : c.errors) out.failures.push_back("description: " + e);
    // The environment must be set up before the live tables are installed, since its setup of the
    // track data would otherwise overwrite them.
    validation_environment();
    std::unique_ptr<live_catalogue> live = make_live_catalogue(c);
    // The catalogue pointer is saved so the previous one is back in place once the checks return;
    // live stays alive until then.
    track_catalogue* const saved = track_catalogue_ptr;
    install_live_tables(*live, c);
    out.merge(check_handlers_and_planes(set, step));
    out.merge(check_walls(set));
    out.merge(check_route_points(set));
    out.merge(check_tracks(tracks));
    // Editor templates are checked like the sample tracks, against the same installed tables.
    out.merge(check_tracks(editor_template_tracks()));
    out.merge(check_owoot_rule(set, tracks, step));
    track_catalogue_ptr = saved;
    return out;
}
