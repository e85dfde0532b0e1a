// SPDX-License-Identifier: GPL-2.0-or-later
// Track-object handlers: the road surface, track plane and wall that a point in
// a piece's own frame selects, one routine per kind of piece, and the table
// that picks the routine by physics id.
#include "simulation/track_object_handlers.h"

#include "runtime/fixed_math.h"
#include "runtime/legacy_int.h"
#include "simulation/game_state.h"
#include "simulation/ground_query_state.h"

namespace {

// Wall numbers of the guard rails on the two sides of a raised road.
constexpr int16_t WALL_SIDE_NEG = 100;
// side_wall_by picks WALL_SIDE_POS for a coordinate of 0 or more and WALL_SIDE_NEG for one below
// 0.
constexpr int16_t WALL_SIDE_POS = 101;
// Written to p->wall_angle where the previous point lay beyond the road edge and the current one
// lies within it, and also in the banked corner's outer band.
constexpr int16_t WALL_REVERSED = 512;
// Elevated pieces give their deck only above this height; at or below it, only physics id 22 gives
// a surface.
constexpr int16_t DECK_HEIGHT = 390;

// Six z segments, segment i spanning highEntrZBounds0[i]..highEntrZBounds1[i]. Across each segment
// the inner and outer |x| bounds go linearly from their ...0[i] value to their ...1[i] value.
const int16_t highEntrZBounds0[6] = {-512, -334, -168, 0, 168, 334};
const int16_t highEntrZBounds1[6] = {-334, -168, 0, 168, 334, 1000};
const int16_t highEntrXInnBounds0[6] = {0, 0, 0, 0, 0, 120};
const int16_t highEntrXInnBounds1[6] = {0, 0, 0, 0, 120, 120};
const int16_t highEntrXOutBounds0[6] = {120, 168, 216, 264, 312, 360};
const int16_t highEntrXOutBounds1[6] = {168, 216, 264, 312, 360, 360};
const int16_t bkRdEntr_triang_zAdjust[4] = {-251, -84, 84, 251};
// Six segments of the loop's curved surface. Each is a 400-wide x band whose start is interpolated
// from XBounds0 to XBounds1 across the segment's depth range.
const int16_t loopSurface_ZBounds0[6] = {0, 224, 389, 449, 389, 224};
const int16_t loopSurface_ZBounds1[6] = {224, 389, 449, 389, 224, 0};
const int16_t loopSurface_XBounds0[6] = {-400, -400, -352, -304, -270, -235};
const int16_t loopSurface_XBounds1[6] = {-400, -352, -304, -270, -235, -200};
constexpr int16_t loopSurface_maxZ = 449;
const int16_t loopBase_ZBounds0[6] = {0, 178, 360, 536, 704, 868};
const int16_t loopBase_ZBounds1[6] = {178, 360, 536, 704, 868, 2000};
const int16_t loopBae_InnXBounds0[6] = {0, -20, -40, -60, -80, -100};
const int16_t loopBase_InnXBounds1[6] = {-20, -40, -60, -80, -100, -120};
const int16_t loopBase_OutXBounds0[6] = {400, 361, 320, 276, 226, 174};
const int16_t loopBase_OutXBounds1[6] = {361, 320, 276, 226, 174, 120};
// For each corkscrew segment s, the open z interval a point needs to take plane s + 57. Entry 0
// goes unused because s = 0 is skipped.
const int16_t corkLR_negZBound[12] = {0, -94, -187, -280, -373, -466, -559, -652, -745, -838, -931, -1024};
const int16_t corkLR_posZBound[12] = {0, 1024, 931, 838, 745, 652, 559, 466, 373, 280, 187, 94};
const int16_t planes[2][7] = {{60, 66, 57, 59, 58, 67, 68}, {60, 66, 63, 61, 62, 65, 64}};
// Each segments entry equals the planes entry at the same place minus 57, so a segment names the
// same plane the pipe picks there.
const int16_t segments[2][7] = {{3, 9, 0, 2, 1, 10, 11}, {3, 9, 6, 4, 5, 8, 7}};

void surface(const track_object_probe* p) { current_surf_type = as_u8(p->surface); }
void plane(int16_t n) { planindex = n; }
void wall(int32_t n) { wallindex = as_i16(n); }
void raised() { track_wall_collision_enabled = 0; }
void rail()
{
    wallHeight = 42;
    elRdWallRelated = -12;
}
void side_wall_by(int16_t c) { wallindex = c >= 0 ? WALL_SIDE_POS : WALL_SIDE_NEG; }
// DOS quirk: a <= r <= b as the DOS program tested it, one unsigned 16-bit
// comparison of r - a with b - a, so values whose difference wraps can pass.
// Kept on purpose: replays depend on the same answers.
bool in_range(int32_t r, int32_t a, int32_t b) { return as_u16(r - a) <= as_u16(b - a); }
// Negating in 32 bits makes -32768 give 32768 instead of wrapping back to -32768.
int32_t abs16(int16_t v) { return v < 0 ? -static_cast<int32_t>(v) : v; }
uint16_t radius(int32_t x, int32_t z) { return polarRadius2D(as_i16(x), as_i16(z)); }
// Keeps only the low byte, 0..255. Callers scale it by 9 >> 7 to 0..17; e.g. 128 * 9 = 1152, and
// 1152 >> 7 = 9.
int32_t angle_low_byte(int32_t x, int32_t z) { return polarAngle(as_i16(x), as_i16(z)) & 0xFF; }
int16_t rotated_sum(int16_t angle, int32_t a, int32_t b)
{
    // 16-bit sum of sin(angle) * a + cos(angle) * b.
    const uint16_t ang = as_u16(angle);
    return as_i16(multiply_and_scale(sin_fast(ang), as_i16(a)) + multiply_and_scale(cos_fast(ang), as_i16(b)));
}
bool no_wall() { return wallindex < 0; }

// Footprint of a building and the walls the previous point selects.
struct building_walls {
    int16_t x_lo, x_hi, z_lo, z_hi, height;
    int16_t prev_z_below, wall_z_below;     // prev_z < value
    int16_t prev_z_at_least, wall_z_above;  // prev_z >= value
    int16_t prev_x_below, wall_x_below;     // prev_x < value
    int16_t prev_x_at_least, wall_x_above;  // prev_x >= value
};

// Only points inside the footprint are affected. The previous point is tested z-below, z-above,
// x-below, then x-above, so a point past both a z and an x threshold gets the z wall. E.g. the
// barn with prev_z -200: -200 < -149 gives wall 161.
void building(const track_object_probe* p, const building_walls& b)
{
    if (p->x < b.x_lo || p->x > b.x_hi || p->z < b.z_lo || p->z > b.z_hi) return;
    wallHeight = b.height;
    if (p->prev_z < b.prev_z_below)
        wall(b.wall_z_below);
    else if (p->prev_z >= b.prev_z_at_least)
        wall(b.wall_z_above);
    else if (p->prev_x < b.prev_x_below)
        wall(b.wall_x_below);
    else if (p->prev_x >= b.prev_x_at_least)
        wall(b.wall_x_above);
}

// Pipe and corkscrew: the column of the plane tables for a point.
int pipe_column(const track_object_probe* p)
{
    // The height band is tested first, so mid-height points take column 0 or 1 whatever their x.
    // Below 89, height - 89 wraps to a large unsigned value and the test fails. E.g. height 40
    // with x -50 gives column 4.
    if (in_range(p->height, 89, 151)) return p->x >= 0 ? 1 : 0;
    if (p->abs_x <= 30) return 2;
    if (p->x < -84) return 3;
    if (p->x < 0) return 4;
    if (p->x < 85) return 6;
    return 5;
}

// One hit test of the loop's curved surface: segment i at clamped depth g.
bool loop_surface_hit(int i, int32_t g, int16_t x)
{
    // h and l are the band's start at the segment's two ends. An x between l and h + 400 is in the
    // band at every depth and passes at once; otherwise the start h + o is taken at depth g. E.g.
    // i = 1, g = 300: o = 76 * 48 / 165 = 22, so -378 < x < 22 hits.
    const int32_t h = loopSurface_XBounds0[i];
    const int32_t l = loopSurface_XBounds1[i];
    if (x < h || x > l + 400) return false;
    if (l < x && x < h + 400) return true;
    if (h == l) return false;
    const int32_t o = legacy_s32_div_or_zero(
        static_cast<int32_t>(as_i16(g - loopSurface_ZBounds0[i])) * as_i16(l - h),
        as_i16(loopSurface_ZBounds1[i] - loopSurface_ZBounds0[i]));
    return h + o < x && x < h + o + 400;
}

// Linear bound between two table values over a segment, 16-bit operands.
int32_t loop_bound(int32_t lo, int32_t hi, int32_t d, int32_t z0, int32_t z1)
{
    return lo + legacy_s32_div_or_zero(static_cast<int32_t>(as_i16(d - z0)) * as_i16(hi - lo), as_i16(z1 - z0));
}

}  // namespace

void track_object_straight(track_object_probe* p)
{
    if (p->physics_id == 0 && state.race_mode == 0 && p->x > 0) {
        if (p->z < -380)
            plane(131);
        else if (p->z < -300)
            plane(132);
    }
    if (p->abs_x <= 119) surface(p);
}

void track_object_crossroad(track_object_probe* p)
{
    if (p->abs_x <= 119 || p->abs_z <= 119) surface(p);
}

void track_object_chicane(track_object_probe* p) { surface(p); }

void track_object_large_corner(track_object_probe* p)
{
    // The point is on the road when the radius of its offset from (-1024, -1024) lies in
    // 1417..1655. A smaller radius makes r - 1417 wrap to a large value and fail.
    if (in_range(radius(p->x + 1024, p->z + 1024), 1417, 1655)) surface(p);
}

void track_object_sharp_corner(track_object_probe* p)
{
    if (p->physics_id == 2) {
        // Id 2 is all arc, centred at (-512, -512). Ids 6 and 7 first take the strip |x| <= 119,
        // then the arc, which id 7 mirrors through 512 - x.
        if (in_range(radius(p->x + 512, p->z + 512), 393, 631)) surface(p);
        return;
    }
    if (p->abs_x <= 119) {
        surface(p);
        return;
    }
    const int32_t x = p->physics_id == 6 ? p->x + 512 : 512 - p->x;
    if (in_range(radius(x, p->z + 512), 393, 631)) surface(p);
}

void track_object_large_split(track_object_probe* p)
{
    if (p->physics_id == 8) {
        if (in_range(p->x, 392, 632) || in_range(radius(p->x + 1024, p->z + 1024), 1417, 1655)) surface(p);
        return;
    }
    if (in_range(p->x, -632, -392) || in_range(radius(1024 - p->x, p->z + 1024), 1417, 1655)) surface(p);
}

void track_object_highway(track_object_probe* p)
{
    // Beyond |x| 360 nothing is set; from 121 to 360 only the surface; within 120, plane 1 and
    // walls chosen by the previous x. At |x| exactly 120 a point takes plane 1 and no surface.
    if (p->abs_x > 360) return;
    if (p->abs_x > 120) {
        surface(p);
        return;
    }
    plane(1);
    if (p->prev_x < -119)
        wall(188);
    else if (p->prev_x >= 120)
        wall(186);
}

void track_object_highway_entrance(track_object_probe* p)
{
    int i = 0;
    // The last bound covers every point of the piece. Mend: a point beyond it
    // stays in the last segment instead of reading past the table.
    while (i < 5 && highEntrZBounds1[i] < p->z) i++;
    // E.g. z = 250 stops the loop at i = 4 (168..334), giving dz 82 and span 166. Then inner = 120
    // * 82 / 166 = 59 and outer = 312 + 48 * 82 / 166 = 335, so 59 < |x| < 335 takes the surface.
    const int32_t dz = as_i16(p->z - highEntrZBounds0[i]);
    const int32_t span = highEntrZBounds1[i] - highEntrZBounds0[i];
    int32_t inner = highEntrXInnBounds0[i];
    if (inner != highEntrXInnBounds1[i])
        inner += legacy_s32_div_or_zero((highEntrXInnBounds1[i] - inner) * dz, span);
    int32_t outer = highEntrXOutBounds0[i];
    if (outer != highEntrXOutBounds1[i])
        outer += legacy_s32_div_or_zero((highEntrXOutBounds1[i] - outer) * dz, span);
    if (inner < p->abs_x && p->abs_x < outer) {
        surface(p);
        return;
    }
    // Off that band, only |x| <= 120 at z >= 0 goes on. It gets plane 1; before z 334 the previous
    // x's sign picks wall 189 or 187, and after that the highway's walls apply.
    if (p->abs_x > 120 || p->z < 0) return;
    plane(1);
    if (p->z < 334)
        wall(p->prev_x < 0 ? 189 : 187);
    else if (p->prev_x < -119)
        wall(188);
    else if (p->prev_x >= 120)
        wall(186);
}

void track_object_ramp(track_object_probe* p)
{
    if (p->physics_id == 16) {
        if (p->z > 0)
            raised();
        else if (p->prev_z >= 0)
            wall(102);
    } else if (p->prev_z > 475) {
        wall(103);
    }
    // From the road, the point takes plane 3 and the surface, plus the rail and a side wall when
    // it leaves the road at z >= 0 with no wall set yet. From outside, it takes plane 3 and the
    // reversed side wall, but only while wall collision is on; raised() has cleared that for id 16
    // past z 0.
    if (abs16(p->prev_x) <= 119) {
        plane(3);
        surface(p);
        if (no_wall() && p->z >= 0 && p->abs_x > 119) {
            rail();
            side_wall_by(p->x);
        }
    } else if (track_wall_collision_enabled != 0 && p->abs_x <= 120) {
        plane(3);
        if (no_wall()) {
            p->wall_angle = WALL_REVERSED;
            side_wall_by(p->x);
        }
    }
}

void track_object_elevated_road(track_object_probe* p)
{
    // Id 20 follows the ramp's scheme at plane 2: end walls 103 and 104 past |prev_z| 475, and
    // height-42 side walls, reversed when the point is entered from outside.
    if (p->physics_id == 20) {
        if (abs16(p->prev_x) <= 120) {
            plane(2);
            surface(p);
            if (p->prev_z > 475)
                wall(103);
            else if (p->prev_z < -475)
                wall(104);
            if (p->abs_x > 119) {
                wallHeight = 42;
                side_wall_by(p->x);
            }
        } else if (p->abs_x <= 120) {
            p->wall_angle = WALL_REVERSED;
            plane(2);
            wallHeight = 42;
            side_wall_by(p->prev_x);
        }
        return;
    }
    if (p->height <= DECK_HEIGHT) {
        if (p->physics_id == 22 && p->abs_z <= 120) surface(p);
        return;
    }
    raised();
    if (abs16(p->prev_x) > 120) return;
    plane(2);
    surface(p);
    if (p->abs_x > 119) {
        wallHeight = 42;
        side_wall_by(p->x);
    }
}

void track_object_elevated_corner(track_object_probe* p)
{
    if (p->height <= DECK_HEIGHT) return;
    const uint16_t r = radius(p->x + 1024, p->z + 1024);
    // The band 1387..1685 holds the deck and rails; 1428..1644 is road and returns before any wall
    // is set. Between the two bands the rail wall is 140 - q where r >= 1536 and 122 - q below
    // that, with q 0..17 by angle.
    if (!in_range(r, 1387, 1685)) return;
    surface(p);
    plane(2);
    raised();
    if (in_range(r, 1428, 1644)) return;
    const int32_t q = (angle_low_byte(p->x + 1024, p->z + 1024) * 9) >> 7;
    rail();
    wall(r >= 1536 ? 140 - q : 122 - q);
}

void track_object_banked_entrance(track_object_probe* p)
{
    if (p->abs_x > 120) return;
    int16_t base, angle;
    if (p->physics_id == 23) {
        if (p->prev_x > 119) {
            p->wall_angle = WALL_REVERSED;
            wall(WALL_SIDE_POS);
        }
        base = 26;
        angle = 160;
    } else {
        if (p->prev_x < -119) {
            p->wall_angle = WALL_REVERSED;
            wall(WALL_SIDE_NEG);
        }
        base = 36;
        angle = -672;
    }
    surface(p);
    // Planes are base - 1 before z -334, base + 8 after 333, and base + 2k or base + 2k + 1 in
    // between. That gives 25..34 for id 23 and 35..44 for id 24.
    if (p->z < -334) {
        plane(as_i16(base - 1));
        return;
    }
    if (p->z > 333) {
        plane(as_i16(base + 8));
        return;
    }
    // E.g. z -200 gives k = 0; v is then taken at z + 251, and v > 0 selects plane base + 1.
    const int k = p->z < -168 ? 0 : p->z < 0 ? 1 : p->z <= 167 ? 2 : 3;
    const int16_t v = rotated_sum(angle, p->z - bkRdEntr_triang_zAdjust[k], p->x);
    plane(as_i16(base + 2 * k + (v > 0 ? 1 : 0)));
}

void track_object_banked_road(track_object_probe* p)
{
    if (p->abs_x > 120) return;
    surface(p);
    plane(6);
    if (p->prev_x > 119) {
        p->wall_angle = WALL_REVERSED;
        wall(WALL_SIDE_POS);
    }
}

void track_object_banked_corner(track_object_probe* p)
{
    const uint16_t r = radius(p->x + 1024, p->z + 1024);
    if (!in_range(r, 1417, 1661)) return;
    // q runs 0..17, giving planes 24 down to 7. From r 1639 upward (r - 1536 > 102) the reversed
    // wall 140 - q is set and wall collision is cleared.
    const int32_t q = (angle_low_byte(p->x + 1024, p->z + 1024) * 9) >> 7;
    plane(as_i16(24 - q));
    surface(p);
    if (r - 1536 > 102) {
        p->wall_angle = WALL_REVERSED;
        wall(140 - q);
        raised();
    }
}

void track_object_loop(track_object_probe* p)
{
    // z < 0 folds onto z >= 0 by negating x and using plane base 51 instead of 45, so each half
    // has planes base..base + 5.
    const bool north = p->z >= 0;
    const int32_t d = abs16(p->z);
    const int16_t x = north ? p->x : as_i16(-static_cast<int32_t>(p->x));
    const int16_t base = north ? 45 : 51;
    if (d <= loopSurface_maxZ + 100) {
        const int32_t g = d < 448 ? d : 448;
        const int seg = g <= 224 ? 0 : g <= 389 ? 1 : 2;
        // Above height 524, segment 5 - seg is tested and a miss sets nothing. Otherwise segment
        // seg is tested, skipping segment 2 below height 100, and a miss falls through to the
        // base. E.g. z -300 at height 600: d is 300, seg is 1, and a hit gives plane 55.
        if (p->height > 524) {
            const int u = 5 - seg;
            if (loop_surface_hit(u, g, x)) {
                plane(as_i16(base + u));
                surface(p);
                raised();
            }
            return;
        }
        if (!(seg == 2 && p->height < 100) && loop_surface_hit(seg, g, x)) {
            plane(as_i16(base + seg));
            surface(p);
            raised();
            return;
        }
    }
    int c = 0;
    // The last bound covers the whole piece. Mend: a point beyond it stays in
    // the last segment instead of reading past the table.
    while (c < 5 && loopBase_ZBounds1[c] < d) c++;
    // E.g. d = 0 gives c = 0, inner 0 and outer 400, so 0 <= x <= 400 takes the surface with no
    // plane set.
    const int32_t inner =
        loop_bound(loopBae_InnXBounds0[c], loopBase_InnXBounds1[c], d, loopBase_ZBounds0[c], loopBase_ZBounds1[c]);
    const int32_t outer =
        loop_bound(loopBase_OutXBounds0[c], loopBase_OutXBounds1[c], d, loopBase_ZBounds0[c], loopBase_ZBounds1[c]);
    if (inner <= x && x <= outer) surface(p);
}

void track_object_tunnel(track_object_probe* p)
{
    // Above height 143, or coming from above it, only plane 133 within |x| 269 is set. Below that
    // height, the point gets the surface within |x| 119 and two side-wall zones of height 144.
    if (p->height > 143 || p->prev_height > 143) {
        if (p->abs_x <= 269) {
            surface(p);
            plane(133);
        }
        return;
    }
    if (p->abs_x <= 119) surface(p);
    if (in_range(p->x, -270, -120)) {
        wallHeight = 144;
        // The previous point picks the wall: end walls past |z| 511, none when it came from inside
        // the zone, otherwise the wall on the side it came from.
        if (p->prev_z < -511)
            wall(154);
        else if (p->prev_z > 511)
            wall(153);
        else if (in_range(p->prev_x, -269, -121))
            return;
        else
            wall(p->prev_x < -269 ? 149 : 151);
    } else if (in_range(p->x, 120, 270)) {
        wallHeight = 144;
        if (p->prev_z < -511)
            wall(154);
        else if (p->prev_z > 511)
            wall(153);
        else if (in_range(p->prev_x, 121, 269))
            return;
        else
            wall(p->prev_x < 121 ? 152 : 150);
    }
}

void track_object_pipe_entrance(track_object_probe* p)
{
    if (abs16(p->prev_x) > 114) {
        if (p->abs_x <= 164) {
            wallHeight = 151;
            wall(p->prev_x < 1 ? 160 : 159);
        }
        return;
    }
    if (p->abs_x > 114 || p->height > 170) return;
    surface(p);
    if (p->abs_x < 31) {
        plane(70);
        return;
    }
    // The four columns are each split in two by the sign of the rotated sum about the column's
    // centre, giving planes 71..78; plane 70 covers |x| < 31.
    int16_t n, centre, angle;
    if (p->x < -84) {
        n = 73, centre = -100, angle = -5;
    } else if (p->x < 0) {
        n = 71, centre = -57, angle = -8;
    } else if (p->x < 85) {
        n = 75, centre = 57, angle = 8;
    } else {
        n = 77, centre = 100, angle = 5;
    }
    if (rotated_sum(angle, p->z, p->x - centre) < 0) n++;
    plane(n);
}

void track_object_pipe(track_object_probe* p)
{
    // From beyond |x| 163 only a wall is set. Otherwise, outside id 31's block, the plane comes
    // from the row (row 1 above height 151) and pipe_column; this also holds for |x| 130..163,
    // which take no surface.
    if (abs16(p->prev_x) > 163) {
        if (p->abs_x <= 164) {
            wallHeight = 151;
            wall(p->prev_x <= 0 ? 156 : 155);
        }
        return;
    }
    if (p->abs_x > 163 || p->height > 264) return;
    const int row = p->height > 151 ? 1 : 0;
    if (p->abs_x <= 129) {
        surface(p);
        if (p->physics_id == 31 && p->height <= 151 && p->abs_x <= 84 && p->abs_z <= 75) {
            plane(69);
            if (p->prev_z < -74)
                wall(157);
            else if (p->prev_z > 74)
                wall(158);
            return;
        }
    }
    plane(planes[row][pipe_column(p)]);
}

void track_object_corkscrew_left_right(track_object_probe* p)
{
    if (p->abs_x > 149 || p->height > 264) return;
    surface(p);
    const int row = p->height > 151 ? 1 : 0;
    // E.g. height 40 with x -50 gives column 4 and s = 1, so plane 58 is set when -94 < z < 1024.
    // Row 0, column 2 gives s = 0 and never a plane.
    const int s = segments[row][pipe_column(p)];
    if (s > 0 && corkLR_negZBound[s] < p->z && p->z < corkLR_posZBound[s]) plane(as_i16(s + 57));
    if (planindex == 0 && p->abs_z <= 511) {
        wall(185);
        wallHeight = 117;
    }
}

void track_object_corkscrew_up_down(track_object_probe* p)
{
    const int16_t x = p->physics_id == 32 ? as_i16(-static_cast<int32_t>(p->x)) : p->x;
    const int32_t plane_base = p->physics_id == 33 ? 106 : 80;
    const int32_t wall_base = p->physics_id == 33 ? 24 : 74;
    // Three zones: the low entry strip x 393..631 before z 0 (plane base - 1), the raised exit
    // above height 350 (plane base + 24), and the ring r 333..691 between them.
    if (p->z < 0 && p->height <= 99 && x > 0) {
        if (in_range(x, 393, 631)) {
            surface(p);
            plane(as_i16(plane_base - 1));
        }
        return;
    }
    if (p->z > 0 && p->height > 350 && in_range(x, 333, 691)) {
        rail();
        surface(p);
        plane(as_i16(plane_base + 24));
        raised();
        wall(x <= 512 ? wall_base + 25 : wall_base);
        return;
    }
    const uint16_t r = polarRadius2D(x, p->z);
    if (!in_range(r, 333, 691)) return;
    // q runs 0..23: angle 256 gives 0, and angle 0 gives 256 * 3 >> 7 = 6. Together with base - 1
    // and base + 24, the planes form one continuous run.
    const int32_t q = ((as_u16(256 - polarAngle(x, p->z)) & 1023) * 3) >> 7;
    plane(as_i16(plane_base + q));
    surface(p);
    raised();
    rail();
    if (r - 512 > 90)
        wall(wall_base - 24 + q);
    else if (r - 512 < -90)
        wall(wall_base + 1 + q);
}

void track_object_slalom(track_object_probe* p)
{
    if (p->abs_x <= 119) surface(p);
    // Two posts, mirrored about the centre, each with height-42 walls picked by the previous point
    // in the same way as the tunnel's.
    if (in_range(p->x, -97, -23) && in_range(p->z, 242, 270)) {
        wallHeight = 42;
        if (p->prev_z >= 272)
            wall(141);
        else if (p->prev_z < 241)
            wall(142);
        else if (in_range(p->prev_x, -97, -23))
            return;
        else
            wall(p->prev_x < -97 ? 144 : 143);
    } else if (in_range(p->x, 23, 97) && in_range(p->z, -270, -242)) {
        wallHeight = 42;
        if (p->prev_z < -271)
            wall(145);
        else if (p->prev_z >= -240)
            wall(146);
        else if (in_range(p->prev_x, 23, 97))
            return;
        else
            wall(p->prev_x >= 98 ? 147 : 148);
    }
}

void track_object_barn(track_object_probe* p)
{
    // Arguments are in building_walls order: footprint ±150, height 425, then walls 161, 162, 164
    // and 163.
    building(p, {-150, 150, -150, 150, 425, -149, 161, 150, 162, -149, 164, 150, 163});
}

void track_object_gas_station(track_object_probe* p)
{
    building(p, {-200, 260, -80, 80, 230, -79, 165, 80, 168, -199, 166, 260, 167});
}

void track_object_dorvik(track_object_probe* p)
{
    building(p, {-180, 180, -100, 100, 248, -99, 169, 100, 172, -179, 171, 180, 170});
}

void track_object_office(track_object_probe* p)
{
    building(p, {-200, 200, -200, 200, 550, -199, 173, 200, 174, -199, 175, 200, 176});
}

void track_object_windmill(track_object_probe* p)
{
    building(p, {-114, 114, -114, 114, 495, -113, 180, 114, 178, -113, 177, 114, 179});
}

void track_object_ship(track_object_probe* p)
{
    building(p, {-170, 260, -110, 110, 230, -109, 181, 110, 184, -169, 183, 260, 182});
}

// The table is searched linearly, so row order does not matter. No id appears twice, and ids
// 13..15, 36..64 and those above 70 have no row.
const track_object_handler_row track_object_handlers[TRACK_OBJECT_HANDLER_ROWS] = {
    {0, track_object_straight},
    {1, track_object_straight},
    {12, track_object_crossroad},
    {5, track_object_chicane},
    {4, track_object_chicane},
    {3, track_object_large_corner},
    {6, track_object_sharp_corner},
    {2, track_object_sharp_corner},
    {7, track_object_sharp_corner},
    {8, track_object_large_split},
    {9, track_object_large_split},
    {10, track_object_highway_entrance},
    {11, track_object_highway},
    {16, track_object_ramp},
    {17, track_object_ramp},
    {18, track_object_elevated_road},
    {19, track_object_elevated_road},
    {20, track_object_elevated_road},
    {22, track_object_elevated_road},
    {21, track_object_elevated_corner},
    {24, track_object_banked_entrance},
    {23, track_object_banked_entrance},
    {25, track_object_banked_road},
    {26, track_object_banked_corner},
    {27, track_object_loop},
    {28, track_object_tunnel},
    {29, track_object_pipe_entrance},
    {31, track_object_pipe},
    {30, track_object_pipe},
    {35, track_object_corkscrew_left_right},
    {32, track_object_corkscrew_up_down},
    {33, track_object_corkscrew_up_down},
    {34, track_object_slalom},
    {65, track_object_barn},
    {66, track_object_gas_station},
    {67, track_object_dorvik},
    {68, track_object_office},
    {69, track_object_windmill},
    {70, track_object_ship},
};

track_object_handler track_object_handler_for(int16_t physics_id)
{
    // A negative id (no element) is widened with its sign and matches no row.
    const uint64_t key = static_cast<uint64_t>(static_cast<int64_t>(physics_id));
    for (const track_object_handler_row& row : track_object_handlers)
        if (row.physics_id == key) return row.handler;
    return nullptr;
}
