// SPDX-License-Identifier: GPL-2.0-or-later
// The scripted driver: follows the route pieces from the start piece along
// their primary links, aims at a route point some way ahead, keeps to the
// speed the next points allow and shifts by the engine's revs.
#include "tools/sampledata/scripted_driver.h"

#include "runtime/fixed_math.h"
#include "simulation/car_data.h"
#include "simulation/engine.h"
#include "simulation/game_state.h"
#include "simulation/grip.h"
#include "simulation/route_points.h"
#include "simulation/track_catalogue.h"

const uint8_t driver_speed_table[16] = {150, 110, 80, 40, 33, 27, 80, 65, 50, 70, 90, 110, 120, 120, 80, 50};

namespace {

// A point within this distance (world units) counts as passed.
constexpr int32_t REACH_RADIUS = 200;
// A point behind the car and closer than this counts as passed too.
constexpr int32_t BEHIND_RADIUS = 900;
// How far ahead of the car the steering aims: a base plus a share of the speed.
constexpr int32_t AIM_BASE = 300;
constexpr int32_t AIM_SPEED_DIVISOR = 128;
// Route points looked at for the speed the road ahead allows.
constexpr int POINTS_AHEAD = 24;
constexpr int32_t BRAKE_LOOKAHEAD = 4000;
// The braking the speed planning counts on, in speed units squared per world
// unit: a little less than the cars' drag gives, so they brake in time.
constexpr int64_t BRAKE_PER_UNIT = 400000;
// Pedal band around the planned speed.
constexpr int32_t BAND_BELOW = 256;
constexpr int32_t BAND_ABOVE = 640;
// Steering: the steering position asked for is the aim angle times this,
// limited; no key while the position is this close to it.
constexpr int32_t STEER_GAIN = 4;
constexpr int32_t STEER_LIMIT = 200;
constexpr int32_t STEER_TOLERANCE = 4;
// How far toward the outer edge the aim point moves, in eighths.
constexpr int32_t OUTSIDE_SHARE = 3;
// Pieces before a take-off ramp driven at full pace.
constexpr int RUN_UP_PIECES = 7;
// Physics ids of the jump ramp, the slalom and the sharp corner.
constexpr uint8_t PHYSICS_JUMP_RAMP = 16;
constexpr uint8_t PHYSICS_SLALOM = 34;
constexpr uint8_t PHYSICS_SHARP_CORNER = 2;
// A cut corner: the aim point lies this many eighths of the way from the
// corner's middle route point to its inner edge (past the edge, on the grass).
constexpr int32_t CUT_SHARE = 34;
// The slalom weave: a path along the piece from its centre and across it
// (right of the way through positive). Its first barrier lies on the right,
// its second on the left, each 256 from the centre; the path passes each on
// the free side and the driver aims at the path a little ahead of the car.
constexpr int32_t WEAVE_SIDE = 45;
constexpr int32_t WEAVE_HOLD = 160;        // the path keeps to a side this far on each side of a barrier
constexpr int32_t WEAVE_APPROACH = 900;    // the weave starts this far before the centre
constexpr int32_t WEAVE_LEAVE = 900;       // and ends this far after it
constexpr int32_t WEAVE_LOOKAHEAD = 180;
constexpr int32_t WEAVE_SWING_IN = 300;    // the path moves to the first side over this length
constexpr int32_t WEAVE_SWING_OUT = 500;   // and back to the middle after the second over this one
constexpr int32_t SLALOM_FIRST_BARRIER = -256, SLALOM_SECOND_BARRIER = 256;
constexpr uint8_t TRAVERSAL_REVERSED = 16;

struct route_ref {
    int16_t piece;
    int8_t point;
};

struct world_point {
    int32_t x, y, z;
    int32_t ax, az, bx, bz;  // edges A (left) and B (right)
};

world_point point_of(route_ref r, uint16_t* last, uint8_t* speed_class)
{
    route_point p{};
    *last = get_track_route_point(r.piece, &p, r.point, nullptr);
    const uint8_t element = track_route_element_ids != nullptr ? track_route_element_ids[r.piece] : 0;
    const uint8_t flags = track_route_traversal_flags != nullptr ? track_route_traversal_flags[r.piece] : 0;
    const track_object_info* info = trkObjectList_row(element);
    const route_connection* c = info != nullptr ? track_object_connection(info, flags & 15) : nullptr;
    const int s = (info != nullptr ? info->surface : 0) + (c != nullptr ? c->speed_class_offset : 0);
    *speed_class = static_cast<uint8_t>(s <= 15 ? s : 15);
    return world_point{p.middle[0], p.middle[1], p.middle[2], p.edge_a[0], p.edge_a[2], p.edge_b[0], p.edge_b[2]};
}

bool is_take_off(int16_t piece)
{
    const uint8_t element = track_route_element_ids[piece];
    const track_object_info* info = trkObjectList_row(element);
    return info != nullptr && info->physics_id == PHYSICS_JUMP_RAMP &&
           (track_route_traversal_flags[piece] & TRAVERSAL_REVERSED) == 0;
}

bool take_off_within(int16_t piece, int pieces)
{
    for (int i = 0; i < pieces; ++i) {
        if (is_take_off(piece)) return true;
        piece = route_primary_link(piece);
        if (piece <= 0) return false;
    }
    return false;
}

uint32_t isqrt(uint64_t v)
{
    uint64_t r = 0;
    for (uint64_t bit = uint64_t{1} << 62; bit != 0; bit >>= 2) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
    }
    return static_cast<uint32_t>(r);
}

bool is_slalom(int16_t piece)
{
    if (piece < 0) return false;
    const track_object_info* info = trkObjectList_row(track_route_element_ids[piece]);
    return info != nullptr && info->physics_id == PHYSICS_SLALOM;
}

// The n-th sharp corner along the route from the start piece, or -1.
int16_t nth_sharp_corner(int n)
{
    int16_t piece = 0;
    for (int guard = 0; guard < 1000; ++guard) {
        const track_object_info* info = trkObjectList_row(track_route_element_ids[piece]);
        if (info != nullptr && info->physics_id == PHYSICS_SHARP_CORNER && --n == 0) return piece;
        piece = route_primary_link(piece);
        if (piece <= 0) return -1;
    }
    return -1;
}

// The first and last route points of a piece; returns the last one's index.
int8_t route_ends(int16_t piece, world_point* first, world_point* end)
{
    uint16_t last = 0;
    uint8_t cls = 0;
    int8_t k = 0;
    *first = point_of(route_ref{piece, 0}, &last, &cls);
    *end = *first;
    while (last == 0 && k < 100) *end = point_of(route_ref{piece, ++k}, &last, &cls);
    return k;
}

// The aim point that cuts a corner: past the inner edge of its middle route
// point (the edge nearer the chord from its first to its last point).
void cut_aim(int16_t piece, int32_t* ax, int32_t* az)
{
    world_point first, end;
    const int8_t k = route_ends(piece, &first, &end);
    uint16_t last = 0;
    uint8_t cls = 0;
    const world_point m = point_of(route_ref{piece, static_cast<int8_t>(k / 2)}, &last, &cls);
    const int32_t cx = (first.x + end.x) / 2, cz = (first.z + end.z) / 2;
    const int64_t da = int64_t{m.ax - cx} * (m.ax - cx) + int64_t{m.az - cz} * (m.az - cz);
    const int64_t db = int64_t{m.bx - cx} * (m.bx - cx) + int64_t{m.bz - cz} * (m.bz - cz);
    const int32_t ix = da < db ? m.ax : m.bx, iz = da < db ? m.az : m.bz;
    *ax = m.x + (ix - m.x) * CUT_SHARE / 8;
    *az = m.z + (iz - m.z) * CUT_SHARE / 8;
}

// The weave path's side at `along`: left of the first barrier, right of the
// second, straight lines between, back to the middle after.
int32_t weave_side(int32_t along)
{
    const int32_t b1 = SLALOM_FIRST_BARRIER, b2 = SLALOM_SECOND_BARRIER;
    if (along <= b1 - WEAVE_HOLD) {
        const int32_t from = b1 - WEAVE_HOLD - WEAVE_SWING_IN;
        return along <= from ? 0 : -WEAVE_SIDE * (along - from) / WEAVE_SWING_IN;
    }
    if (along <= b1 + WEAVE_HOLD) return -WEAVE_SIDE;
    if (along <= b2 - WEAVE_HOLD)
        return -WEAVE_SIDE + 2 * WEAVE_SIDE * (along - (b1 + WEAVE_HOLD)) / (b2 - b1 - 2 * WEAVE_HOLD);
    if (along <= b2 + WEAVE_HOLD) return WEAVE_SIDE;
    const int32_t to = b2 + WEAVE_HOLD + WEAVE_SWING_OUT;
    return along >= to ? 0 : WEAVE_SIDE * (to - along) / WEAVE_SWING_OUT;
}

// The point of the slalom weave the driver aims at, when the car is on or
// just before a slalom piece (the current one or the next); false otherwise.
bool weave_aim(const driver_state& d, int32_t cx, int32_t cz, int32_t* ax, int32_t* az)
{
    for (int16_t piece : {d.piece, route_primary_link(d.piece)}) {
        if (!is_slalom(piece)) continue;
        // The way through: from its first route point to its last.
        world_point first, end;
        route_ends(piece, &first, &end);
        const int32_t dx = end.x - first.x, dz = end.z - first.z;
        const int32_t length = static_cast<int32_t>(isqrt(static_cast<uint64_t>(int64_t{dx} * dx + int64_t{dz} * dz)));
        if (length == 0) return false;
        const int32_t mx = (first.x + end.x) / 2, mz = (first.z + end.z) / 2;
        const int32_t along = static_cast<int32_t>((int64_t{cx - mx} * dx + int64_t{cz - mz} * dz) / length);
        if (along < -WEAVE_APPROACH || along > WEAVE_LEAVE) return false;
        const int32_t to = along + WEAVE_LOOKAHEAD;
        const int32_t side = weave_side(to);
        // Right of the way (dx, dz) is (dz, -dx).
        *ax = mx + (to * dx + side * dz) / length;
        *az = mz + (to * dz - side * dx) / length;
        return true;
    }
    return false;
}

route_ref next_of(route_ref r, uint16_t last)
{
    if (last == 0) return route_ref{r.piece, static_cast<int8_t>(r.point + 1)};
    const int16_t next = route_primary_link(r.piece);
    return route_ref{next < 0 ? int16_t{0} : next, 0};
}

// (dx, dz) in the frame of a car with this yaw, as the game turns it:
// x to the right, z ahead.
void to_car_frame(int32_t dx, int32_t dz, int16_t yaw, int32_t* x, int32_t* z)
{
    const int32_t c = cos_fast(static_cast<uint16_t>(yaw));
    const int32_t s = sin_fast(static_cast<uint16_t>(yaw));
    *x = ((dx * c) >> 14) + ((dz * s) >> 14);
    *z = ((dx * -s) >> 14) + ((dz * c) >> 14);
}

int32_t clamp_word(int32_t v) { return v > 32767 ? 32767 : (v < -32768 ? -32768 : v); }


int32_t class_speed(const driver_settings& s, uint8_t speed_class)
{
    return driver_speed_table[speed_class] * 256 * s.speed_percent / 100;
}

}  // namespace

driver_state driver_start(const driver_settings& settings)
{
    driver_state d;
    d.settings = settings;
    return d;
}

uint8_t driver_input(driver_state& d, const car_state& car, const car_spec& spec)
{
    if (d.ticks < d.settings.wait_ticks) {
        ++d.ticks;
        return CAR_INPUT_BRAKE;
    }
    const int32_t cx = car.pos_x >> 6, cz = car.pos_z >> 6;
    const int16_t yaw = car.yaw;

    // Pass the points that are reached or already behind.
    for (int guard = 0; guard < 8; ++guard) {
        uint16_t last = 0;
        uint8_t cls = 0;
        const world_point p = point_of(route_ref{d.piece, d.point}, &last, &cls);
        int32_t lx = 0, lz = 0;
        to_car_frame(p.x - cx, p.z - cz, yaw, &lx, &lz);
        const uint32_t distance = polarRadius2D(static_cast<int16_t>(clamp_word(p.x - cx)),
                                                static_cast<int16_t>(clamp_word(p.z - cz)));
        if (distance > static_cast<uint32_t>(REACH_RADIUS) && !(lz < 0 && distance < static_cast<uint32_t>(BEHIND_RADIUS)))
            break;
        const route_ref n = next_of(route_ref{d.piece, d.point}, last);
        if (n.piece != d.piece) ++d.pieces_passed;
        d.piece = n.piece;
        d.point = n.point;
    }

    // Look along the route: the aim point, and the speed the points allow.
    const int32_t aim_distance = AIM_BASE + car.drive_speed / AIM_SPEED_DIVISOR;
    // A jump needs its speed whatever the pace elsewhere: on the run-up the
    // driver keeps to the full table.
    driver_settings pace = d.settings;
    if (take_off_within(d.piece, RUN_UP_PIECES)) pace.speed_percent = 100;
    route_ref r{d.piece, d.point};
    world_point aim{};
    bool aim_found = false;
    int64_t planned = 0x7FFFFFFF;
    for (int i = 0; i < POINTS_AHEAD; ++i) {
        uint16_t last = 0;
        uint8_t cls = 0;
        const world_point p = point_of(r, &last, &cls);
        const int32_t distance = polarRadius2D(static_cast<int16_t>(clamp_word(p.x - cx)),
                                               static_cast<int16_t>(clamp_word(p.z - cz)));
        if (!aim_found && (distance >= aim_distance || i == POINTS_AHEAD - 1)) {
            aim = p;
            aim_found = true;
        }
        int64_t target = class_speed(pace, cls);
        if (is_take_off(r.piece) && d.settings.jump_speed != 0) target = d.settings.jump_speed * 256;
        if (is_slalom(r.piece) && d.settings.slalom_speed != 0) target = d.settings.slalom_speed * 256;
        const int64_t allowed = isqrt(static_cast<uint64_t>(target * target + BRAKE_PER_UNIT * distance));
        if (allowed < planned) planned = allowed;
        if (distance > BRAKE_LOOKAHEAD && aim_found) break;
        r = next_of(r, last);
    }

    // Pedals.
    uint8_t input = 0;
    const int32_t speed = car.drive_speed;
    if (speed < planned - BAND_BELOW)
        input |= CAR_INPUT_ACCELERATE;
    else if (speed > planned + BAND_ABOVE)
        input |= CAR_INPUT_BRAKE;

    // Steering toward the aim point, moved toward the outer edge of the
    // turn so the car does not cut across the inside.
    int32_t ax = 0, az = 0;
    to_car_frame(aim.x - cx, aim.z - cz, yaw, &ax, &az);
    int32_t angle = polarAngle(static_cast<int16_t>(clamp_word(ax)), static_cast<int16_t>(clamp_word(az)));
    const int32_t ex = angle < 0 ? aim.bx : aim.ax, ez = angle < 0 ? aim.bz : aim.az;
    int32_t wx = aim.x + (ex - aim.x) * OUTSIDE_SHARE / 8, wz = aim.z + (ez - aim.z) * OUTSIDE_SHARE / 8;
    if (d.settings.cut_sharp_corner != 0) {
        const int16_t corner = nth_sharp_corner(d.settings.cut_sharp_corner);
        if (corner >= 0 && (d.piece == corner || route_primary_link(d.piece) == corner)) cut_aim(corner, &wx, &wz);
    }
    if (d.settings.slalom_speed != 0 && weave_aim(d, cx, cz, &wx, &wz)) {
        // Through the weave at its own speed, whatever the road ahead allows.
        input &= static_cast<uint8_t>(~(CAR_INPUT_ACCELERATE | CAR_INPUT_BRAKE));
        if (speed < d.settings.slalom_speed * 256 - BAND_BELOW)
            input |= CAR_INPUT_ACCELERATE;
        else if (speed > d.settings.slalom_speed * 256 + BAND_ABOVE)
            input |= CAR_INPUT_BRAKE;
    }
    to_car_frame(wx - cx, wz - cz, yaw, &ax, &az);
    angle = polarAngle(static_cast<int16_t>(clamp_word(ax)), static_cast<int16_t>(clamp_word(az)));
    int32_t wanted = angle * STEER_GAIN;
    if (wanted > STEER_LIMIT) wanted = STEER_LIMIT;
    if (wanted < -STEER_LIMIT) wanted = -STEER_LIMIT;
    if (car.steering < wanted - STEER_TOLERANCE)
        input |= CAR_INPUT_RIGHT;
    else if (car.steering > wanted + STEER_TOLERANCE)
        input |= CAR_INPUT_LEFT;

    // Gears, when the gearbox is manual.
    if (d.settings.shifts_gears && car.shifting == 0) {
        if (car.rpm > spec.upshift_rpm && car.gear < spec.gear_count)
            input |= CAR_INPUT_SHIFT_UP;
        else if (car.rpm < spec.downshift_rpm && car.gear > 1)
            input |= CAR_INPUT_SHIFT_DOWN;
    }
    return input;
}
