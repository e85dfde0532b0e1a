// SPDX-License-Identifier: GPL-2.0-or-later
// Wheel footprints from the player car's wheel outlines and pose, and the
// road overlap over the track pieces a footprint reaches.
#include "simulation/owoot_footprint.h"

#include "runtime/legacy_int.h"
#include "simulation/game_state.h"
#include "simulation/owoot_rule.h"
#include "simulation/track_catalogue.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"

// Entry k is the sine of k sixteenths of a turn in Q14 (16384 = 1), and ring_cos below holds the
// matching cosine. Ring point k then lies at cos·(p − near) + sin·(q − near) from its disc centre:
// k = 0 gives p − near exactly, and k = 4 gives q − near.
const int16_t ring_sin[OWOOT_RING_POINTS] = {0,      7327,   11585,  14654,  16384,  14654,  11585,  7327,
                                             0,      -7327,  -11585, -14654, -16384, -14654, -11585, -7327};
const int16_t ring_cos[OWOOT_RING_POINTS] = {16384,  14654,  11585,  7327,   0,      -7327,  -11585, -14654,
                                             -16384, -14654, -11585, -7327,  0,      7327,   11585,  14654};

namespace {

// The last row and column index of the tile grid, used to clamp the tile range a footprint box
// reaches.
constexpr int MAP_LAST_TILE = TRACK_GRID - 1;
// The footprint box is widened by 8 world units before it is floored to tiles, so a piece that
// lies just past the footprint is still tested.
constexpr int32_t TILE_MARGIN = 8;
// Only element codes 1..214 are looked up as pieces; 0 and every code above 214 have no road here.
constexpr uint8_t LAST_SOLID_CODE = 214;
constexpr uint8_t TERRAIN_HILL = 6;
constexpr uint8_t TERRAIN_SLOPE_FIRST = 7;
constexpr uint8_t TERRAIN_SLOPE_LAST = 10;
constexpr int32_t HILL_BASE_HEIGHT = 450;
constexpr int16_t STRAIGHT_PHYSICS_ID = 1;

int32_t tile_floor(int32_t v) { return sar32(v, 10); }

// 1 when any of the footprint's local points overlaps a triangle of the piece
// whose main tile is (t, column).
int16_t piece_overlaps(int t, int column, const vector3* points, int16_t n, int16_t margin)
{
    uint8_t code = track_element_at(t, column);
    int main_t = t, main_column = column;
    if (code == ELEMENT_FILLER_NW) main_t = t + 1, main_column = column - 1;
    else if (code == ELEMENT_FILLER_N) main_t = t + 1;
    else if (code == ELEMENT_FILLER_W) main_column = column - 1;
    if (main_t > MAP_LAST_TILE || main_column < 0) return 0;
    // The element code is read again only when a filler tile sent the lookup to another tile.
    if (main_t != t || main_column != column) code = track_element_at(main_t, main_column);
    if (code == 0 || code > LAST_SOLID_CODE) return 0;

    const uint8_t terrain = track_terrain_at(main_t, main_column);
    // On terrains 7..10 the piece is replaced by its hill-road form; a substitution result of 0
    // means there is no road to test.
    if (terrain >= TERRAIN_SLOPE_FIRST && terrain <= TERRAIN_SLOPE_LAST) {
        code = subst_hillroad_track(terrain, code);
        if (code == 0) return 0;
    }
    const track_object_info* info = trkObjectList_row(code);
    if (info == nullptr) return 0;
    // The physics id is read as a signed byte, so stored values of 128 and above become negative.
    const int16_t id = as_i8(info->physics_id);
    // Mend: a negative id (a row that is no road piece) would name a model
    // before the table; it has no road.
    if (id < 0 || id > OWOOT_ROAD_LAST_PHYSICS_ID) return 0;
    int16_t model = id;
    // A straight piece on slope terrain uses the slope-straight triangle model instead of model 1.
    if (id == STRAIGHT_PHYSICS_ID && terrain >= TERRAIN_SLOPE_FIRST && terrain <= TERRAIN_SLOPE_LAST)
        model = OWOOT_ROAD_MODEL_SLOPE_STRAIGHT;
    uint16_t count = 0;
    const owoot_road_triangle* triangles = owoot_road_model_triangles(model, &count);
    if (count == 0) return 0;

    // The reference point is the centre of the piece. A one-tile piece in column 3 gives ref_x =
    // 3584, the middle of 3072..4095. A two-column piece gives 4096, the edge shared by columns 3
    // and 4. A two-row piece uses 1024·main_t, the edge between main_t and main_t − 1.
    const int32_t ref_x = (info->size_flags & TRACK_PIECE_TWO_COLUMNS) != 0 ? 1024 * (main_column + 1) : 1024 * main_column + 512;
    const int32_t ref_z = (info->size_flags & TRACK_PIECE_TWO_ROWS) != 0 ? 1024 * main_t : 1024 * main_t + 512;
    // On hill terrain (6) the piece stands 450 higher, so that height is taken off each point's y
    // before it is compared with the model.
    const int32_t base = terrain == TERRAIN_HILL ? HILL_BASE_HEIGHT : 0;
    owoot_vec3 local[OWOOT_FOOTPRINT_POINTS];
    // Both rings are handled, 2·n points in all. Each point is moved to the reference point and
    // turned by the piece's orientation into the frame of the stored triangles.
    for (int k = 0; k < 2 * n; ++k) {
        local[k].y = points[k].y - base;
        owoot_rotate_into_element(info->orientation, points[k].x - ref_x, points[k].z - ref_z, &local[k].x, &local[k].z);
    }
    // The first triangle that overlaps decides the result; a piece with no overlapping triangle
    // gives 0.
    for (uint16_t i = 0; i < count; ++i) {
        if (road_triangle_overlaps_wheel(&triangles[i], local, n, margin) != 0) return 1;
    }
    return 0;
}

} // namespace

int16_t owoot_wheel_footprint(const car_state* car, int16_t wheel, vector3* out)
{
    if (wheel < 0 || wheel >= OWOOT_WHEEL_COUNT) return 0;
    // The matrix is built from the negated roll, pitch and yaw. It turns the car-frame wheel
    // points before the car position is added.
    const matrix3 m = *mat_rot_zxy(as_u16(-car->roll), as_u16(-car->pitch), as_u16(-car->yaw), 0);
    vector3 c[6];
    // Wheel w owns six control vectors at wheel_controls[6w..6w+5]. Vector 0 is the near disc
    // centre, 1 and 2 are its two radius ends, and 3 is the far disc centre.
    for (int k = 0; k < 6; ++k) c[k] = wheel_controls[6 * wheel + k];
    // The front wheels are turned in the same form as the drawn ones; at angle
    // 0 (steering 1 or -1) it turns each vertex half round the pivot, which
    // trades the near and far discs of a symmetric wheel.
    if (wheel < 2 && car->steering != 0) {
        const uint16_t angle = as_u16(sar16(car->steering, 1));
        const int16_t s = sin_fast(angle), co = cos_fast(angle);
        // The steering pivot sits midway in x between the near and far disc centres, at the near
        // centre's z.
        const int16_t pivot_x = sar16(as_i16(c[0].x + c[3].x), 1);
        const int16_t pivot_z = c[0].z;
        for (auto& v : c) {
            const int16_t dx = as_i16(pivot_x - v.x), dz = as_i16(pivot_z - v.z);
            v.x = as_i16(pivot_x + multiply_and_scale(dx, co) + multiply_and_scale(dz, s));
            v.z = as_i16(pivot_z + multiply_and_scale(dx, s) + multiply_and_scale(dz, co));
        }
    }
    const vector3 near = c[0], p = c[1], q = c[2], far = c[3];
    // The suspension value is divided by 64 to give a drop in world units. For example, 640 lowers
    // every ring point by 10.
    const int16_t sink = legacy_s16_div_or_zero(car->suspension[wheel], 64);
    for (int k = 0; k < OWOOT_RING_POINTS; ++k) {
        // The products are in Q14, so dividing by 16384 gives world offsets. The same offset
        // builds point k on both discs, which keeps the two rings aligned point for point.
        const int32_t ox = legacy_s32_div_or_zero(ring_cos[k] * (p.x - near.x) + ring_sin[k] * (q.x - near.x), 16384);
        const int32_t oy = legacy_s32_div_or_zero(ring_cos[k] * (p.y - near.y) + ring_sin[k] * (q.y - near.y), 16384);
        const int32_t oz = legacy_s32_div_or_zero(ring_cos[k] * (p.z - near.z) + ring_sin[k] * (q.z - near.z), 16384);
        const vector3 ring[2] = {{as_i16(near.x + ox), as_i16(near.y + oy), as_i16(near.z + oz)},
                                 {as_i16(far.x + ox), as_i16(far.y + oy), as_i16(far.z + oz)}};
        for (int r = 0; r < 2; ++r) {
            vector3 v = ring[r];
            v.y = as_i16(v.y - sink);
            vector3 w;
            mat_mul_vector(&v, &m, &w);
            // The car position is shifted right by 6 to put it in world units, the same scale as
            // the wheel points.
            w.x = as_i16(w.x + sar32(car->pos_x, 6));
            w.y = as_i16(w.y + sar32(car->pos_y, 6));
            w.z = as_i16(w.z + sar32(car->pos_z, 6));
            // Slots 0..15 hold the near ring and slots 16..31 the far ring, so slot k and slot k +
            // 16 belong to the same direction.
            out[OWOOT_RING_POINTS * r + k] = w;
        }
    }
    return OWOOT_FOOTPRINT_POINTS;
}

void owoot_build_footprints(const car_state* car, owoot_footprints* out)
{
    // Each wheel index here is in range, so every count becomes 32.
    for (int16_t w = 0; w < OWOOT_WHEEL_COUNT; ++w)
        out->counts[w] = static_cast<uint16_t>(owoot_wheel_footprint(car, w, out->points[w]));
}

int16_t track_road_overlaps_wheel(const vector3* points, int16_t n, int16_t on_road)
{
    // A ring count outside the allowed range gives 0 without testing any piece.
    if (n < OWOOT_RING_MIN || n > OWOOT_RING_MAX) return 0;
    // A wheel on the road may sit up to the margin below the road and still count as on it;
    // otherwise there is no tolerance.
    const int16_t margin = on_road != 0 ? OWOOT_ROAD_MARGIN : 0;
    int32_t xmin = points[0].x, xmax = xmin, zmin = points[0].z, zmax = zmin;
    for (int k = 1; k < 2 * n; ++k) {
        xmin = points[k].x < xmin ? points[k].x : xmin;
        xmax = points[k].x > xmax ? points[k].x : xmax;
        zmin = points[k].z < zmin ? points[k].z : zmin;
        zmax = points[k].z > zmax ? points[k].z : zmax;
    }
    // The tile range is clamped to the grid. For example, zmin 1030 and zmax 1500 give rows (1022
    // >> 10) = 0 through (1508 >> 10) = 1.
    const int32_t t_first = tile_floor(zmin - TILE_MARGIN) > 0 ? tile_floor(zmin - TILE_MARGIN) : 0;
    const int32_t t_last = tile_floor(zmax + TILE_MARGIN) < MAP_LAST_TILE ? tile_floor(zmax + TILE_MARGIN) : MAP_LAST_TILE;
    const int32_t c_first = tile_floor(xmin - TILE_MARGIN) > 0 ? tile_floor(xmin - TILE_MARGIN) : 0;
    const int32_t c_last = tile_floor(xmax + TILE_MARGIN) < MAP_LAST_TILE ? tile_floor(xmax + TILE_MARGIN) : MAP_LAST_TILE;
    for (int32_t t = t_first; t <= t_last; ++t) {
        for (int32_t c = c_first; c <= c_last; ++c) {
            // Any single piece that overlaps is enough; the scan stops at the first one.
            if (piece_overlaps(t, c, points, n, margin) != 0) return 1;
        }
    }
    return 0;
}
