// SPDX-License-Identifier: GPL-2.0-or-later
// Collision tests of the motion step: the "--lc" rule switch, the swept and
// crossing tests it selects, obstacle points of track elements, the box tests,
// the car-against-car response and the wheel suspension.
#include "simulation/collision.h"

#include "runtime/legacy_int.h"
#include "runtime/vector_helpers.h"
#include "simulation/game_state.h"
#include "simulation/ground_query.h"
#include "simulation/rule_switch_args.h"
#include "simulation/track_catalogue.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"

int16_t legacy_collision_enabled = 1;

const collision_box track_auxiliary_obstacle_bounds = {1, 10, 1, 10};
const collision_box breakable_object_bounds = {5, 40, 5, 10};
const collision_box start_finish_pole_bounds = {6, 121, 6, 9};

void configure_legacy_collision(int argc, char** argv)
{
    // The count is a 16-bit word in the DOS start-up code.
    if (as_i16(argc) < 2 || argv == nullptr) {
        legacy_collision_enabled = 1;
        return;
    }
    legacy_collision_enabled = rule_switch_from_args(argc, argv, "--lc:on", "--lc:off");
}

// ---------------------------------------------------------------------------
// Angles and interpolation.

int16_t damp_collision_angle(int16_t angle)
{
    if (legacy_collision_enabled != 0) {
        // DOS quirk: the 16-bit product is shifted with sign fill (rounding
        // down), so every angle from -15 to -1 maps onto itself and a negative
        // angle never decays past -15. Kept on purpose: replays depend on the
        // drift that lingers.
        return sar16(as_i16(static_cast<int32_t>(angle) * 15), 4);
    }
    return as_i16(legacy_s32_div_or_zero(static_cast<int32_t>(angle) * 15, 16));
}

void interpolate_collision_at_z(const vector3* a, const vector3* b, vector3* out, int16_t z)
{
    if (legacy_collision_enabled != 0) {
        vector_interpolate_at_z(a, b, out, z);
        return;
    }
    int32_t d = static_cast<int32_t>(a->z) - b->z;
    int32_t k = static_cast<int32_t>(z) - b->z;
    if (d < 0) {
        d = sar32(d, 1);
        k = sar32(k, 1);
    }
    const vector3 bb = *b;
    const int32_t dx = static_cast<int32_t>(a->x) - bb.x, dy = static_cast<int32_t>(a->y) - bb.y;
    out->x = as_i16(bb.x + legacy_s32_div_or_zero(as_i32(static_cast<int64_t>(dx) * k), d));
    out->y = as_i16(bb.y + legacy_s32_div_or_zero(as_i32(static_cast<int64_t>(dy) * k), d));
    out->z = z;
}

// ---------------------------------------------------------------------------
// Swept tests.

void sweep_position(vector3* out, const int32_t* from, const int32_t* to, int16_t fraction)
{
    int16_t r[3];
    for (int i = 0; i < 3; ++i) {
        const int32_t delta = as_i32(static_cast<int64_t>(to[i]) - from[i]);
        const int32_t product = as_i32(static_cast<int64_t>(delta) * fraction);
        // The step is kept as a word, so a move beyond 32767 (512 world units)
        // wraps; no car moves that far in one tick.
        const int16_t q = as_i16(legacy_s32_div_or_zero(product, TRACK_SWEEP_FULL));
        r[i] = as_i16(position_to_word(as_i32(static_cast<int64_t>(from[i]) + q)));
    }
    *out = vector3{r[0], r[1], r[2]};
}

namespace {

// A contact probe of a sweep at one fraction.
using sweep_probe = int16_t (*)(const void* context, int16_t fraction);

// Binary search for the last fraction free of contact, given contact at the
// full fraction and none at 0.
int16_t sweep_first_contact(sweep_probe probe, const void* context)
{
    int16_t lo = 0, hi = TRACK_SWEEP_FULL, step = TRACK_SWEEP_FULL;
    for (;;) {
        const int16_t mid = as_i16(lo + (step >> 1));
        if (probe(context, mid) != 0) {
            step = as_i16(mid - lo);
            if (step < 2) return lo;
            hi = mid;
        } else {
            step = as_i16(hi - mid);
            if (step < 2) return mid;
            lo = mid;
        }
    }
}

struct wheel_sweep {
    const int32_t* previous;
    const int32_t* current;
    vector3 start;
};

int16_t probe_solid_obstacle(const void* context, int16_t fraction)
{
    const auto* s = static_cast<const wheel_sweep*>(context);
    vector3 p;
    sweep_position(&p, s->previous, s->current, fraction);
    return track_solid_obstacle_contact(&s->start, &p, nullptr);
}

struct span_sweep {
    const int32_t* a_previous;
    const int32_t* b_previous;
    const int32_t* a_current;
    const int32_t* b_current;
};

int16_t probe_wall_span(const void* context, int16_t fraction)
{
    const auto* s = static_cast<const span_sweep*>(context);
    vector3 a, b;
    sweep_position(&a, s->a_previous, s->a_current, fraction);
    sweep_position(&b, s->b_previous, s->b_current, fraction);
    return track_wall_intersects_segment(&a, &b);
}

}  // namespace

int16_t sweep_track_solid_obstacle(const int32_t* previous, const int32_t* current, int16_t* out_fraction)
{
    if (legacy_collision_enabled != 0) return 0;
    wheel_sweep s{previous, current, {}};
    vector3 end;
    sweep_position(&s.start, previous, current, 0);
    sweep_position(&end, previous, current, TRACK_SWEEP_FULL);
    if (track_solid_obstacle_contact(&s.start, &end, nullptr) == 0) return 0;
    // Already touching at the start of the tick: no sweep result.
    if (track_solid_obstacle_contact(&s.start, &s.start, nullptr) != 0) return 0;
    *out_fraction = sweep_first_contact(probe_solid_obstacle, &s);
    return 1;
}

int16_t sweep_track_wall_span(const int32_t* a_previous, const int32_t* b_previous, const int32_t* a_current,
                              const int32_t* b_current, int16_t* out_fraction)
{
    if (legacy_collision_enabled != 0) return 0;
    const span_sweep s{a_previous, b_previous, a_current, b_current};
    if (probe_wall_span(&s, TRACK_SWEEP_FULL) == 0) return 0;
    if (probe_wall_span(&s, 0) != 0) return 0;
    *out_fraction = sweep_first_contact(probe_wall_span, &s);
    return 1;
}

int16_t sweep_track_underside(const vector3* from, const vector3* to, int16_t* out_fraction)
{
    if (legacy_collision_enabled != 0) return 0;
    return sweep_track_surface_candidates(from, to, sweep_selected_track_underside, out_fraction);
}

int16_t sweep_selected_track_underside(const vector3* from, const vector3* to, int16_t* out_fraction)
{
    if (track_wall_collision_enabled != 0 || planindex <= 3 || current_planptr == nullptr) return 0;
    const int32_t a = plane_signed_distance(planindex, from->x, from->y, from->z);
    const int32_t b = plane_signed_distance(planindex, to->x, to->y, to->z);
    // The wheel must rise from more than 12 units below the plane to no lower
    // than 23 below it.
    if (!(a < -12 && b >= -23 && a < b)) return 0;
    const int16_t f = a >= -24 ? 0 : as_i16(legacy_s32_div_or_zero((-24 - a) * 16384, b - a));
    int16_t e[3];
    const int16_t start[3] = {from->x, from->y, from->z};
    const int16_t end[3] = {to->x, to->y, to->z};
    for (int i = 0; i < 3; ++i) {
        const int32_t delta = static_cast<int32_t>(end[i]) - start[i];
        e[i] = as_i16(start[i] + legacy_s32_div_or_zero(delta * f, TRACK_SWEEP_FULL));
    }
    // Onto the plane along its normal.
    const track_plane* plane = current_planptr;
    const int32_t t = plane_signed_distance(planindex, e[0], e[1], e[2]);
    const int16_t normal[3] = {plane->normal_x, plane->normal_y, plane->normal_z};
    for (int i = 0; i < 3; ++i) e[i] = as_i16(e[i] - legacy_s32_div_or_zero(t * normal[i], 8192));
    const vector3 entry{e[0], e[1], e[2]};
    if (track_surface_contains_point(&entry) == 0) return 0;
    *out_fraction = f;
    return 1;
}

// ---------------------------------------------------------------------------
// Body crossings.

namespace {

// 1 when the plane selected now lies in the same geometric plane as the one
// recorded in `s`: equal normals and a zero offset between their origins.
bool same_geometric_plane(const track_collision_state* s)
{
    const track_plane* now = current_planptr;
    const track_plane* then = s->plane;
    if (now == nullptr || then == nullptr) return false;
    if (now->normal_x != then->normal_x || now->normal_y != then->normal_y || now->normal_z != then->normal_z)
        return false;
    const int64_t dx = static_cast<int64_t>(elem_xCenter) + now->origin_x - s->elem_xCenter - then->origin_x;
    const int64_t dy = static_cast<int64_t>(terrainHeight) + now->origin_y - s->terrainHeight - then->origin_y;
    const int64_t dz = static_cast<int64_t>(elem_zCenter) + now->origin_z - s->elem_zCenter - then->origin_z;
    return now->normal_x * dx + now->normal_y * dy + now->normal_z * dz == 0;
}

// Signed height of p over the selected plane, times 8192, without division.
int64_t plane_side(const vector3* p)
{
    const track_plane* pl = current_planptr;
    const int64_t c[3] = {elem_xCenter, terrainHeight, elem_zCenter};
    return pl->normal_x * (p->x - c[0] - pl->origin_x) + pl->normal_y * (p->y - c[1] - pl->origin_y) +
           pl->normal_z * (p->z - c[2] - pl->origin_z);
}

}  // namespace

int16_t body_plane_crossing_is_collision(const vector3* a, const vector3* b)
{
    if (legacy_collision_enabled != 0) return 1;
    track_collision_state s0, sb;
    track_collision_capture(&s0);
    build_track_object(b, a);
    track_collision_capture(&sb);
    build_track_object(a, b);
    if (same_geometric_plane(&sb)) {
        track_collision_restore(&s0);
        return 1;
    }
    int16_t r = body_crosses_selected_plane(a, b);
    if (r == 0) {
        track_collision_restore(&sb);
        r = body_crosses_selected_plane(a, b);
    }
    track_collision_restore(&s0);
    return r;
}

int16_t body_crosses_selected_plane(const vector3* a, const vector3* b)
{
    if (current_planptr == nullptr) return 0;
    const int64_t da = plane_side(a), db = plane_side(b);
    if (!((da < 0 && db > 0) || (da > 0 && db < 0))) return 0;
    // The crossing point per axis, with its neighbour away from zero when the
    // division is not exact.
    const int64_t den = db - da;
    const int16_t pa[3] = {a->x, a->y, a->z}, pb[3] = {b->x, b->y, b->z};
    int16_t cand[3][2];
    for (int i = 0; i < 3; ++i) {
        const int64_t num = pa[i] * den + (static_cast<int64_t>(pb[i]) - pa[i]) * -da;
        const int64_t q = num / den;
        int64_t q2 = q;
        if (q * den != num) q2 = (num < 0) == (den < 0) ? q + 1 : q - 1;
        cand[i][0] = as_i16(static_cast<int32_t>(q));
        cand[i][1] = as_i16(static_cast<int32_t>(q2));
    }
    track_collision_state s;
    track_collision_capture(&s);
    int16_t answer = 0;
    for (int ix = 0; ix < 2 && answer == 0; ++ix)
        for (int iy = 0; iy < 2 && answer == 0; ++iy)
            for (int iz = 0; iz < 2 && answer == 0; ++iz) {
                const vector3 p{cand[0][ix], cand[1][iy], cand[2][iz]};
                build_track_object(&p, &p);
                if (same_geometric_plane(&s)) answer = 1;
            }
    track_collision_restore(&s);
    return answer;
}

// ---------------------------------------------------------------------------
// Obstacle points.

namespace {

const vector3 scenery_collision_points[1] = {{0, 0, 0}};
const vector3 elevated_road_collision_points[8] = {{-120, 0, -281}, {-120, 0, -231}, {-120, 0, 281},
                                                   {-120, 0, 231},  {120, 0, -281},  {120, 0, -231},
                                                   {120, 0, 281},   {120, 0, 231}};
const vector3 corkscrew_up_collision_points[2] = {{-392, 0, 0}, {-632, 0, 0}};
const vector3 corkscrew_down_collision_points[2] = {{392, 0, 0}, {632, 0, 0}};
const vector3 slalom_collision_points[4] = {{23, 0, -255}, {97, 0, -255}, {-97, 0, 255}, {-23, 0, 255}};
const vector3 corkscrew_lr_collision_points[2] = {{-60, 0, -512}, {60, 0, 512}};

struct obstacle_table {
    const vector3* points;
    int16_t count;
};

obstacle_table obstacle_points_for(uint8_t physics_id)
{
    switch (physics_id) {
    case 11:
    case 71:
    case 72:
    case 73:
    case 74: return {scenery_collision_points, 1};
    case 18: return {elevated_road_collision_points, 8};
    case 32: return {corkscrew_up_collision_points, 2};
    case 33: return {corkscrew_down_collision_points, 2};
    case 34: return {slalom_collision_points, 4};
    case 35: return {corkscrew_lr_collision_points, 2};
    default: return {nullptr, 0};
    }
}

// A byte of the element map at a 16-bit offset from its start.
// DOS quirk: the DOS program added row offsets and columns in 16 bits, so an
// offset past 0x7FFF lies before the map. Kept on purpose: the row-0 fillers
// resolve through such offsets in replays.
// Mend: reads are confined to the track data block; outside it they give 0.
uint8_t element_map_byte(int32_t offset)
{
    const int32_t at = TRAKDATA_OFS_ELEMENT_MAP + as_i16(offset);
    if (trakdata_ptr == nullptr || at < 0 || at >= TRAKDATA_SIZE) return 0;
    return trakdata_ptr[at];
}

// Mend: a terrain read outside the track data block gives 0.
uint8_t terrain_map_byte(int32_t offset)
{
    const int32_t at = TRAKDATA_OFS_TERRAIN_MAP + offset;
    if (trakdata_ptr == nullptr || at < 0 || at >= TRAKDATA_SIZE) return 0;
    return trakdata_ptr[at];
}

}  // namespace

int16_t get_track_collision_points(int16_t column, int16_t row, vector3* out)
{
    if (column < 0 || column >= TRACK_GRID || row < 0 || row >= TRACK_GRID || out == nullptr) return 0;
    const uint8_t code = element_map_byte(trackrows[row] + column);
    if (code == 0) return 0;
    uint16_t bx = track_column_centers[column];
    uint16_t bz = track_row_centers[row];
    // DOS quirk: for row 0 the "row above" offset is the word that preceded
    // the row table, replay_overflow_acknowledged_word. Kept on purpose:
    // fillers on the north edge resolve through it in replays.
    const int32_t above = row == 0 ? replay_overflow_acknowledged_word : trackrows[row - 1];
    uint8_t main_code = code;
    if (code == 253)
        main_code = element_map_byte(above + column - 1);
    else if (code == 254)
        main_code = element_map_byte(above + column);
    else if (code == 255)
        main_code = element_map_byte(trackrows[row] + column - 1);
    const track_object_info* info = trkObjectList_row(main_code);
    if (info == nullptr) return 0;
    const uint16_t c = static_cast<uint16_t>(column), r = static_cast<uint16_t>(row);
    if ((info->size_flags & TRACK_PIECE_TWO_ROWS) != 0) {
        // DOS quirk: fillers whose piece lies in the row above take the row
        // position of row + 1, two rows south of the piece's centre line (the
        // ground query places them right). Kept on purpose: replays hit these
        // misplaced obstacles.
        bz = track_row_position(code == 253 || code == 254 ? static_cast<uint16_t>(r + 1) : r);
    }
    if ((info->size_flags & TRACK_PIECE_TWO_COLUMNS) != 0)
        bx = track_column_position(code == 253 || code == 255 ? c : static_cast<uint16_t>(c + 1));
    const obstacle_table table = obstacle_points_for(info->physics_id);
    if (table.count == 0) return 0;
    const int16_t by = terrain_map_byte(terrainrows[row] + column) == 6 ? hillHeightConsts[1] : 0;
    for (int16_t i = 0; i < table.count; ++i) {
        const vector3 p = table.points[i];
        vector3& o = out[i];
        o.y = as_i16(by + p.y);
        switch (info->orientation) {
        case 256:
            o.x = as_i16(bx + p.z);
            o.z = as_i16(bz - p.x);
            break;
        case 512:
            o.x = as_i16(bx - p.x);
            o.z = as_i16(bz - p.z);
            break;
        case 768:
            o.x = as_i16(bx - p.z);
            o.z = as_i16(bz + p.x);
            break;
        default:  // 0; the catalogue has no other orientation
            o.x = as_i16(bx + p.x);
            o.z = as_i16(bz + p.z);
            break;
        }
    }
    return table.count;
}

// ---------------------------------------------------------------------------
// Boxes.

void build_collision_corners(const collision_box* box, const collision_pose* pose, vector3* out4)
{
    const matrix3 m = *mat_rot_zxy(as_u16(-static_cast<int32_t>(pose->roll)), as_u16(-static_cast<int32_t>(pose->pitch)),
                                   as_u16(-static_cast<int32_t>(pose->yaw)), 0);
    const int16_t hw = box->half_width, hl = box->half_length;
    const vector3 local[4] = {{as_i16(-hw), 0, hl}, {hw, 0, hl}, {hw, 0, as_i16(-hl)}, {as_i16(-hw), 0, as_i16(-hl)}};
    for (int i = 0; i < 4; ++i) {
        vector3 r;
        mat_mul_vector(&local[i], &m, &r);
        out4[i] = vector3{as_i16(r.x + pose->x), as_i16(r.y + pose->y), as_i16(r.z + pose->z)};
    }
}

int16_t collision_corners_inside(const vector3* corners4, const collision_box* box, const collision_pose* pose)
{
    const matrix3 m = *mat_rot_zxy(as_u16(pose->roll), as_u16(pose->pitch), as_u16(pose->yaw), 1);
    const int16_t hw = box->half_width, hl = box->half_length;
    for (int i = 0; i < 4; ++i) {
        const vector3& c = corners4[i];
        const vector3 v{as_i16(pose->x - c.x), as_i16(pose->y - c.y), as_i16(pose->z - c.z)};
        vector3 r;
        mat_mul_vector(&v, &m, &r);
        if (r.y >= 0 && r.y <= box->height && r.x >= as_i16(-hw) && r.x <= hw && r.z >= as_i16(-hl) && r.z <= hl)
            return 1;
    }
    return 0;
}

namespace {

int16_t word_distance(int16_t a, int16_t b) { return b > a ? as_i16(b - a) : as_i16(a - b); }

}  // namespace

int16_t car_collision_boxes_overlap(const collision_box* box_a, const collision_pose* pose_a,
                                    const collision_box* box_b, const collision_pose* pose_b)
{
    const int16_t reach = as_i16(box_a->radius + box_b->radius);
    if (word_distance(pose_a->x, pose_b->x) > reach) return 0;
    if (word_distance(pose_a->z, pose_b->z) > reach) return 0;
    if (word_distance(pose_a->y, pose_b->y) > reach) return 0;
    const vector3 d{as_i16(pose_a->x - pose_b->x), as_i16(pose_a->y - pose_b->y), as_i16(pose_a->z - pose_b->z)};
    if (as_u16(reach) < polarRadius3D(&d)) return 0;
    vector3 corners[4];
    build_collision_corners(box_a, pose_a, corners);
    if (collision_corners_inside(corners, box_b, pose_b) != 0) return 1;
    build_collision_corners(box_b, pose_b, corners);
    return collision_corners_inside(corners, box_a, pose_a);
}

namespace {

// A heading difference folded once into -511..512.
int16_t fold_heading_difference(int16_t from, int16_t to)
{
    int16_t d = as_i16(to - from);
    if (d > 511) d = as_i16(d - 1024);
    if (d < -511) d = as_i16(d + 1024);
    return d;
}

}  // namespace

int16_t resolve_car_collision_speeds(car_state* car_a, car_state* car_b)
{
    car_a->collided = 1;
    car_b->collided = 1;
    const int16_t sa = static_cast<int16_t>(car_a->speed >> 8), sb = static_cast<int16_t>(car_b->speed >> 8);
    const uint16_t ya = as_u16(car_a->yaw), yb = as_u16(car_b->yaw);
    const int16_t vax = multiply_and_scale(sa, sin_fast(ya)), vaz = multiply_and_scale(sa, cos_fast(ya));
    const int16_t vbx = multiply_and_scale(sb, sin_fast(yb)), vbz = multiply_and_scale(sb, cos_fast(yb));
    const int16_t rel = static_cast<int16_t>(polarRadius2D(as_i16(vbx - vax), as_i16(vbz - vaz)));
    const int16_t t = rel > 10 ? rel : 10;
    // DOS quirk: the reduction is t * 768 in 16 bits, shifted with sign fill;
    // from a relative speed of 43 on the product wraps negative and the
    // unsigned reduction becomes huge (50 gives 58752, stopping the car).
    // Kept on purpose: replays of hard hits depend on it.
    const uint16_t u = as_u16(sar16(as_i16(static_cast<int32_t>(t) * 768), 2));
    car_a->speed = car_a->speed >= u ? static_cast<uint16_t>(car_a->speed - u) : 0;
    car_a->collision_yaw = fold_heading_difference(car_a->yaw, car_b->yaw);
    car_b->collision_yaw = fold_heading_difference(car_b->yaw, car_a->yaw);
    car_a->drive_speed = car_a->speed;
    car_b->drive_speed = car_b->speed;
    return rel > 30 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Suspension.

namespace {

constexpr int16_t SUSPENSION_LIMIT = 384;
constexpr int16_t SUSPENSION_PUSH_STEP = 192;
constexpr int16_t SUSPENSION_EXTENSION_SOFT = -287;
constexpr int16_t SUSPENSION_RELAX_STEP = 128;
constexpr int16_t SUSPENSION_REST_DECAY = 4;

}  // namespace

int16_t update_wheel_suspension(car_state* car, int16_t push, int16_t wheel)
{
    // Mend: a wheel number outside 0..3 changes nothing instead of indexing
    // past the car's four wheels.
    if (wheel < 0 || wheel > 3) return 0;
    int16_t& s_ref = car->suspension[wheel];
    int16_t r = car->suspension_rest[wheel];
    if (r > 0)
        r = r > SUSPENSION_REST_DECAY ? as_i16(r - SUSPENSION_REST_DECAY) : 0;
    else if (r < 0)
        r = r < -SUSPENSION_REST_DECAY ? as_i16(r + SUSPENSION_REST_DECAY) : 0;
    car->suspension_rest[wheel] = r;
    const int16_t s = s_ref;
    // Everything below is 16-bit word arithmetic, as in the DOS program.
    if (push > 0) {
        const int16_t step = push < SUSPENSION_PUSH_STEP ? push : SUSPENSION_PUSH_STEP;
        const int16_t compressed = as_i16(s + step);
        s_ref = compressed < SUSPENSION_LIMIT ? compressed : SUSPENSION_LIMIT;
        car->wheel_push[wheel] = 0;
        return s;
    }
    if (push < 0 && s <= as_i16(-static_cast<int32_t>(push))) {
        const int16_t e = as_i16(s + push);
        if (e >= SUSPENSION_EXTENSION_SOFT) {
            s_ref = e;
            return s;
        }
        const int16_t g = sar16(as_i16(3 * static_cast<int32_t>(push)), 2);
        const int16_t softened = as_i16(s + g);
        if (softened >= -SUSPENSION_LIMIT) {
            s_ref = softened;
            return as_i16(s + push - g);
        }
        s_ref = -SUSPENSION_LIMIT;
        return as_i16(2 * static_cast<int32_t>(s) + push + SUSPENSION_LIMIT);
    }
    if (s > r) {
        const int16_t relaxed = as_i16(s - SUSPENSION_RELAX_STEP) > r ? as_i16(s - SUSPENSION_RELAX_STEP) : r;
        s_ref = relaxed;
        return as_i16(s + (s - relaxed));
    }
    if (s < r) {
        const int16_t relaxed = as_i16(s + SUSPENSION_RELAX_STEP) < r ? as_i16(s + SUSPENSION_RELAX_STEP) : r;
        s_ref = relaxed;
    }
    return s;
}

// ---------------------------------------------------------------------------
// Small helpers.

int32_t scale_position_delta(int32_t a, int32_t b, int16_t c, int16_t d)
{
    const int32_t delta = as_i32(static_cast<int64_t>(a) - b);
    return legacy_s32_div_or_zero(as_i32(static_cast<int64_t>(delta) * c), d);
}

uint16_t scale_speed_to_travel(uint16_t speed, uint16_t divisor)
{
    // The 32-bit quotient is used as a word.
    return static_cast<uint16_t>(legacy_u32_div_or_zero(static_cast<uint32_t>(speed) * 1408u, divisor) & 0xFFFFu);
}

int16_t physics_difference_word(int16_t a, int16_t b) { return as_i16(static_cast<int32_t>(a) - b); }

int32_t wheel_pair_delta(int32_t a, int32_t b, int32_t c, int32_t d)
{
    return as_i32(static_cast<int64_t>(a) + b - c - d);
}
