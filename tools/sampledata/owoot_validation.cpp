// SPDX-License-Identifier: GPL-2.0-or-later
// The "One Wheel On/Over Track" checks of the generated piece set: the
// generated road triangles and the first sample car's wheels installed, a
// special piece alone on the map as the only route piece, footprints on its
// route points, a drive through its gates, and DEFAULT's jump.
#include "tools/sampledata/owoot_validation.h"

#include <cmath>
#include <cstring>

#include "runtime/fixed_math.h"
#include "runtime/legacy_int.h"
#include "simulation/game_state.h"
#include "simulation/owoot_footprint.h"
#include "simulation/owoot_jump.h"
#include "simulation/owoot_piece.h"
#include "simulation/owoot_route.h"
#include "simulation/owoot_rule.h"
#include "simulation/route_points.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"
#include "tools/sampledata/car_shapes.h"

namespace {

constexpr double RUN_UP = 300;       // the drive starts this far before the first route point
constexpr double STEP = 16;          // and moves at most this far per tick
// Traversal flag written for route entry 0 when the piece is driven against its first connection;
// the forward direction writes 0.
constexpr uint8_t REVERSED = 16;
// Surface value pose_car gives every wheel; the jump check clears all four to 0 to put the car in
// the air.
constexpr uint8_t SURFACE_TARMAC = 1;

// Kept at namespace scope so that owoot_road_surface_ptr, which points into this copy, stays valid
// after owoot_checks_install returns; each call overwrites it.
std::array<owoot_road_triangle, OWOOT_ROAD_TRIANGLE_COUNT> installed_triangles;
owoot_road_surface installed_surface;

// Kinds with no connections are left out, so every placed piece has a first connection to drive
// along.
bool is_special(const piece_kind& k)
{
    return k.physics_id >= OWOOT_PHYSICS_SPECIAL_FIRST && k.physics_id <= OWOOT_PHYSICS_SPECIAL_LAST && !k.connections.empty();
}

// The map holding one piece (and its fillers) at the main tile, as the only
// route piece, driven by its first connection in the given direction.
void place_route_piece(uint8_t code, bool reversed)
{
    // Both maps are cleared so the piece is the only thing on the map, and no earlier piece's
    // fillers remain.
    std::memset(track_element_map, 0, TRACK_MAP_SIZE);
    std::memset(track_terrain_map, 0, TRACK_MAP_SIZE);
    const track_object_info* info = trkObjectList_row(code);
    // A code with no object row gets size 0 and is placed on one tile with no fillers.
    const uint8_t size = info != nullptr ? info->size_flags : 0;
    track_element_map[trackrows[VALIDATION_MAIN_ROW] + VALIDATION_MAIN_COLUMN] = code;
    if (size & TRACK_PIECE_TWO_COLUMNS)
        track_element_map[trackrows[VALIDATION_MAIN_ROW] + VALIDATION_MAIN_COLUMN + 1] = ELEMENT_FILLER_W;
    if (size & TRACK_PIECE_TWO_ROWS)
        track_element_map[trackrows[VALIDATION_MAIN_ROW + 1] + VALIDATION_MAIN_COLUMN] = ELEMENT_FILLER_N;
    // The corner filler goes down only when both size bits are set, so size 3 places W, N and NW
    // fillers.
    if (size == (TRACK_PIECE_TWO_ROWS | TRACK_PIECE_TWO_COLUMNS))
        track_element_map[trackrows[VALIDATION_MAIN_ROW + 1] + VALIDATION_MAIN_COLUMN + 1] = ELEMENT_FILLER_NW;
    // Route entry 0 is the only one: both links are -1 and the counter is 1, so the route ends
    // after this piece.
    track_route_element_ids[0] = code;
    track_route_columns[0] = VALIDATION_MAIN_COLUMN;
    track_route_rows[0] = VALIDATION_MAIN_ROW;
    track_route_traversal_flags[0] = reversed ? REVERSED : 0;
    trakdata_set_i16(track_primary_route_links, 0, -1);
    trakdata_set_i16(track_alternate_route_links, 0, -1);
    track_pieces_counter = 1;
}

struct point_w {
    double x, y, z;
};

// The middles of the route points of route piece 0, ground points at 0.
std::vector<point_w> route_middles()
{
    std::vector<point_w> out;
    owoot_piece p;
    // An unreadable piece or one with no points gives an empty vector, which check_owoot_drives
    // reports as "no route points".
    if (!owoot_piece_get(0, &p) || p.point_count <= 0) return out;
    for (int k = 0; k < p.point_count; k++) {
        route_point r{};
        get_track_route_point(0, &r, static_cast<int8_t>(k), nullptr);
        // A middle y of -1 marks a ground point and is read as height 0.
        out.push_back({static_cast<double>(r.middle[0]), r.middle[1] == -1 ? 0.0 : r.middle[1], static_cast<double>(r.middle[2])});
    }
    return out;
}

// The yaw of a car moving from `from` to `to`: a car at yaw y faces
// (-sin y, cos y), so yaw 256 faces west.
int16_t heading_between(point_w from, point_w to)
{
    const int16_t heading = polarAngle(as_i16(static_cast<int32_t>(std::lround(to.x - from.x))),
                                       as_i16(static_cast<int32_t>(std::lround(to.z - from.z))));
    // Negating and masking with 1023 wraps the angle into 0..1023; for example, a heading of 768
    // becomes -768 & 1023 = 256.
    return static_cast<int16_t>(-heading & 1023);
}

// A car standing at p (whole units) heading `yaw`, on tarmac with all four
// wheels, its wheel positions and body corners about it.
void pose_car(car_state* car, point_w p, int16_t yaw)
{
    // Positions are held at 64 times whole units; check_owoot_drives divides by 64 to get back to
    // units.
    car->pos_x = 64 * static_cast<int32_t>(std::lround(p.x));
    car->pos_y = 64 * static_cast<int32_t>(std::lround(p.y));
    car->pos_z = 64 * static_cast<int32_t>(std::lround(p.z));
    car->yaw = yaw;
    car->pitch = 0;
    car->roll = 0;
    car->steering = 0;
    for (int w = 0; w < 4; w++) {
        car->suspension[w] = 0;
        car->wheel_surface[w] = SURFACE_TARMAC;
    }
    // Four contacts match the four wheels set on tarmac; the jump check sets this to 0 for flight.
    car->contact_total = 4;
    const car_body& body = sample_car_bodies[0];
    // sin_fast and cos_fast are scaled by 16384, so s and c are plain sine and cosine of the yaw.
    const double s = sin_fast(static_cast<uint16_t>(yaw)) / 16384.0, c = cos_fast(static_cast<uint16_t>(yaw)) / 16384.0;
    // Rotates a car-local offset (x, z) by the yaw and adds p; y is only lifted. At yaw 0, local x
    // and z land straight on world x and z.
    auto place = [&](int16_t* out, double x, double y, double z) {
        out[0] = as_i16(static_cast<int32_t>(std::lround(p.x + x * c - z * s)));
        out[1] = as_i16(static_cast<int32_t>(std::lround(p.y + y)));
        out[2] = as_i16(static_cast<int32_t>(std::lround(p.z + x * s + z * c)));
    };
    for (int w = 0; w < 4; w++) {
        const std::array<int16_t, 2> base = car_wheel_base(body, w);
        place(car->wheel_positions + 3 * w, base[0], 0, base[1]);
        // Wheels 1 and 2 take +half_width and wheels 0 and 1 the front +half_length, so the body
        // points go round the rectangle: (-w, +l), (+w, +l), (+w, -l), (-w, -l), at 0.7 of the
        // body height.
        const double bx = (w == 1 || w == 2) ? body.half_width : -body.half_width;
        place(car->body_points + 3 * w, bx, body.height * 0.7, w < 2 ? body.half_length : -body.half_length);
    }
}

std::string at_text(point_w p)
{
    std::string text = "(";
    text.append(std::to_string(std::lround(p.x))).append(", ").append(std::to_string(std::lround(p.y)));
    return text.append(", ").append(std::to_string(std::lround(p.z))).append(")");
}

std::string code_name(const piece_kind& k, const code_desc& c, bool reversed)
{
    return k.name + " (code " + std::to_string(c.code) + ", orientation " + std::to_string(c.orientation) +
           (reversed ? ", reversed)" : ")");
}

bool any_wheel_on_road(const car_state& car)
{
    for (int16_t w = 0; w < OWOOT_WHEEL_COUNT; w++) {
        vector3 points[OWOOT_FOOTPRINT_POINTS];
        const int16_t n = owoot_wheel_footprint(&car, w, points);
        // One wheel is enough: the first footprint with points that gets a nonzero answer from the
        // overlap test in mode 1 ends the search. Only half of the footprint count is passed as
        // the point count.
        if (n > 0 && track_road_overlaps_wheel(points, static_cast<int16_t>(n / 2), 1) != 0) return true;
    }
    return false;
}

}  // namespace

bool owoot_checks_install(const owoot_triangle_table& t, std::string* error)
{
    // The triangles are copied and the global pointer is replaced before the car's shapes are
    // built. A later failure therefore still leaves the new surface installed, which is why
    // check_owoot_rule restores the saved pointer.
    installed_triangles = t.triangles;
    installed_surface = owoot_road_surface{owoot_road_models, OWOOT_ROAD_MODEL_COUNT, installed_triangles.data(),
                                           OWOOT_ROAD_TRIANGLE_COUNT};
    owoot_road_surface_ptr = &installed_surface;
    std::vector<named_shape_spec> shapes;
    if (!car_bank_shapes(sample_car_bodies[0], &shapes, error)) return false;
    // Only the first shape named "car1" is read; the other shapes of the bank are ignored.
    for (const named_shape_spec& s : shapes) {
        if (s.id != "car1") continue;
        const std::vector<uint8_t> entry = build_shape_entry(s.shape);
        // The enable flag is forced to 1 only around the read and then restored, so the rule's
        // setting is left as it was.
        const int16_t was = owoot_enabled;
        owoot_enabled = 1;
        owoot_read_wheel_shape(entry.data());
        owoot_enabled = was;
        return true;
    }
    *error = "the first sample car has no \"car1\"";
    return false;
}

validation_result check_owoot_route_footprints(const piece_set& set)
{
    validation_result out;
    long checked = 0;
    for (const piece_kind& k : set.kinds) {
        if (!is_special(k)) continue;
        for (const code_desc& code : k.codes) {
            // Every code of a special kind is tried in both directions, each under its own failure
            // label.
            for (int reversed = 0; reversed < 2; reversed++) {
                validation_failure_log log{out, code_name(k, code, reversed != 0)};
                place_route_piece(code.code, reversed != 0);
                const std::vector<point_w> middles = route_middles();
                for (size_t i = 0; i < middles.size(); i++) {
                    // The heading runs from the previous point to the next one. The first point
                    // uses itself and point 1, and the last point uses the one before it and
                    // itself.
                    const point_w before = middles[i == 0 ? 0 : i - 1], after = middles[i + 1 < middles.size() ? i + 1 : i];
                    car_state car{};
                    pose_car(&car, middles[i], heading_between(before, after));
                    vector3 points[OWOOT_FOOTPRINT_POINTS];
                    const int16_t n = owoot_wheel_footprint(&car, 0, points);
                    // The wheel moved to stand on the route point.
                    double cx = 0, cy = 0, cz = 0;
                    // Sums the footprint points to find their centroid. The shift then moves that
                    // centroid onto the route point, raised by CAR_WHEEL_RADIUS, and the points
                    // are rounded back to 16-bit values.
                    for (int j = 0; j < n; j++) cx += points[j].x, cy += points[j].y, cz += points[j].z;
                    const double dx = middles[i].x - cx / n, dy = middles[i].y + CAR_WHEEL_RADIUS - cy / n, dz = middles[i].z - cz / n;
                    for (int j = 0; j < n; j++) {
                        points[j].x = as_i16(static_cast<int32_t>(std::lround(points[j].x + dx)));
                        points[j].y = as_i16(static_cast<int32_t>(std::lround(points[j].y + dy)));
                        points[j].z = as_i16(static_cast<int32_t>(std::lround(points[j].z + dz)));
                    }
                    checked++;
                    // Here the overlap test runs in mode 0 and must answer exactly 1, not merely
                    // nonzero as in any_wheel_on_road.
                    if (track_road_overlaps_wheel(points, static_cast<int16_t>(n / 2), 0) != 1)
                        log.add("a wheel on route point " + std::to_string(i) + " " + at_text(middles[i]) + " is off the road");
                }
            }
        }
    }
    // Counts the route points tried, whether or not they failed.
    out.notes.push_back("wheel on the road: " + std::to_string(checked) + " route points of the special pieces");
    return out;
}

validation_result check_owoot_drives(const piece_set& set)
{
    validation_result out;
    long drives = 0, ticks = 0;
    for (const piece_kind& k : set.kinds) {
        if (!is_special(k)) continue;
        for (const code_desc& code : k.codes) {
            for (int reversed = 0; reversed < 2; reversed++) {
                validation_failure_log log{out, code_name(k, code, reversed != 0)};
                place_route_piece(code.code, reversed != 0);
                owoot_piece piece;
                const std::vector<point_w> middles = route_middles();
                // At least two points are needed, because the run-up and run-out take their
                // direction from the first and last pair.
                if (!owoot_piece_get(0, &piece) || middles.size() < 2) {
                    log.add("no route points");
                    continue;
                }
                const int16_t gates = owoot_piece_gate_count(&piece);
                // The path: a run-up in line with the first two points, the
                // points, and as far again beyond the last.
                std::vector<point_w> path;
                // Extends RUN_UP past `to` along from→to in x-z, keeping to's height. For example,
                // from (0, 0, 0) to (100, 0, 0) gives (400, 0, 0). Called with the first two
                // points swapped, it gives the run-up before point 0.
                auto beyond = [](point_w from, point_w to) {
                    const double dx = to.x - from.x, dz = to.z - from.z, d = std::hypot(dx, dz);
                    return point_w{to.x + RUN_UP * dx / d, to.y, to.z + RUN_UP * dz / d};
                };
                path.push_back(beyond(middles[1], middles[0]));
                path.insert(path.end(), middles.begin(), middles.end());
                path.push_back(beyond(middles[middles.size() - 2], middles.back()));

                car_state car{};
                pose_car(&car, path[0], heading_between(path[0], path[1]));
                drives++;
                bool held = false, released = false, failed = false;
                // Each segment is cut into ceil(length / STEP) equal steps, at least one, with the
                // length taken in 3-D. A 300-unit run-up gives ceil(18.75) = 19 steps of about
                // 15.8 units.
                for (size_t s = 0; s + 1 < path.size() && !failed; s++) {
                    const point_w a = path[s], b = path[s + 1];
                    const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.z - a.z, b.y - a.y) / STEP)));
                    for (int i = 1; i <= steps && !failed; i++) {
                        const double f = static_cast<double>(i) / steps;
                        const point_w p{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
                        // The old position is saved before pose_car overwrites it, and is then
                        // written as prev_*, so each tick sees the move from the last step.
                        // gate_before is read before the route check, so messages give the gate
                        // reached up to the previous step.
                        const int32_t px = car.pos_x, py = car.pos_y, pz = car.pos_z;
                        const int16_t gate_before = car.owoot_gate;
                        pose_car(&car, p, heading_between(a, b));
                        car.prev_x = px, car.prev_y = py, car.prev_z = pz;
                        ticks++;
                        if (owoot_route_is_valid(&car, 0) != 1) {
                            log.add("the route check fails at " + at_text(p) + " after gate " + std::to_string(gate_before));
                            failed = true;
                            break;
                        }
                        // held latches once the car is on route piece 1. The first return to 0
                        // after that is the exit, and it counts only once; at that moment every
                        // gate of the piece must have been passed.
                        if (car.owoot_route_piece == 1) held = true;
                        if (held && car.owoot_route_piece == 0 && !released) {
                            released = true;
                            if (gate_before != gates)
                                log.add("the piece is left after " + std::to_string(gate_before) + " of " +
                                        std::to_string(gates) + " gates");
                        }
                        // The area test takes whole units, so the 64-scaled position is divided
                        // back. A failure stops this drive at once.
                        if (owoot_piece_area_contains(&piece, car.pos_x / 64, car.pos_z / 64) && !any_wheel_on_road(car)) {
                            log.add("no wheel on the road at " + at_text(p));
                            failed = true;
                        }
                    }
                }
                // A drive that ends without an exit either stopped while still on the piece or
                // never got onto it; each case gets its own message.
                if (!failed && !released)
                    log.add(held ? "the drive ends on the piece after gate " + std::to_string(car.owoot_gate)
                                 : "the drive never enters the piece");
            }
        }
    }
    out.notes.push_back("drives through the special pieces: " + std::to_string(drives) + " drives, " + std::to_string(ticks) +
                        " ticks");
    return out;
}

validation_result check_owoot_default_jump(const sample_track& track)
{
    validation_result out;
    validation_failure_log log{out, "jump of " + track.name};
    // The track's map replaces the current one, and the checks run only if track setup accepts it.
    std::memcpy(track_element_map, track.map.bytes.data(), TRACK_MAP_SIZE);
    if (track_setup() != TRACK_SETUP_OK) {
        log.add("track checking fails");
        return out;
    }
    // The take-off ramp heads west from (13, 7) over the pond at (12, 7).
    const int column = 13, row = 7;
    // Tile centres sit at 1024 × index + 512, with rows counted from the far z edge. Column 13
    // gives x = 13824.
    const double x = 1024.0 * column + 512, z = 1024.0 * (TRACK_GRID - 1 - row) + 512;
    constexpr int16_t WEST = 256;
    car_state car{};
    // First tick: the car moves 20 units west from x - 480 to x - 500 and rises from 440 to 448.
    // The first pose exists only to supply the previous position.
    pose_car(&car, {x - 480, 440, z}, WEST);
    const int32_t px = car.pos_x, py = car.pos_y, pz = car.pos_z;
    pose_car(&car, {x - 500, 448, z}, WEST);
    car.prev_x = px, car.prev_y = py, car.prev_z = pz;
    if (owoot_jump_is_valid(&car) != 1) log.add("a car leaving the ramp with its front wheels over the gap is on no jump");
    const int32_t ax = car.pos_x, ay = car.pos_y, az = car.pos_z;
    // Second tick: from the take-off pose to x - 800 at height 470, with no contacts and every
    // wheel surface 0, so the car is posed in the air over the gap.
    pose_car(&car, {x - 800, 470, z}, WEST);
    car.prev_x = ax, car.prev_y = ay, car.prev_z = az;
    car.contact_total = 0;
    for (uint8_t& s : car.wheel_surface) s = 0;
    if (owoot_jump_is_valid(&car) != 1) log.add("a car in the air over the gap is on no jump");
    out.notes.push_back("jump of " + track.name + ": take-off and flight");
    return out;
}

validation_result check_owoot_rule(const piece_set& set, const std::vector<sample_track>& tracks, int step)
{
    validation_result out;
    // The triangles' own checks always run, even when installing them then fails.
    const owoot_triangle_table t = build_owoot_triangles(set);
    out.merge(check_owoot_triangles(set, t, step));
    // The pointer is saved before the install, because the install replaces it even when it fails;
    // both exits put it back.
    const owoot_road_surface* saved = owoot_road_surface_ptr;
    std::string error;
    if (!owoot_checks_install(t, &error)) {
        out.failures.push_back("wheel outlines: " + error);
        owoot_road_surface_ptr = saved;
        return out;
    }
    out.merge(check_owoot_route_footprints(set));
    out.merge(check_owoot_drives(set));
    // Every track named DEFAULT gets the jump check; tracks with other names get none.
    for (const sample_track& track : tracks)
        if (track.name == "DEFAULT") out.merge(check_owoot_default_jump(track));
    owoot_road_surface_ptr = saved;
    return out;
}
