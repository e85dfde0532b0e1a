// SPDX-License-Identifier: GPL-2.0-or-later
// The scenery shapes: one recipe per name. Track pieces take their road faces
// from the piece description and their rails, blocks and pillars from its
// walls and heights; buildings stand on their walls' footprints; the terrain
// follows the terrain planes.
#include "tools/sampledata/scenery_shapes.h"

#include <algorithm>
#include <cmath>

#include "render/shape3d.h"
#include "tools/sampledata/shape_builder.h"

namespace {

// Paints (indexes into the material lists).
const std::vector<uint8_t> ROAD_PAINTS = {8, 6, 11};  // tarmac, dirt, ice
// Each list holds the paint index per variant. One-entry lists serve the single-variant scenery,
// and also the rails, pillars and blocks drawn inside the three-variant track shapes, next to the
// three-entry ROAD_PAINTS.
const std::vector<uint8_t> CONCRETE = {7};
const std::vector<uint8_t> DARK = {8};
const std::vector<uint8_t> WHITE = {15};
const std::vector<uint8_t> RED = {4};
const std::vector<uint8_t> BRICK = {12};
const std::vector<uint8_t> WOOD = {6};
const std::vector<uint8_t> LEAVES = {2};
const std::vector<uint8_t> PALM_LEAVES = {10};
const std::vector<uint8_t> WATER = {SCENERY_WATER_PAINT};
const std::vector<uint8_t> GRASS = {2};
const std::vector<uint8_t> YELLOW = {14};
const std::vector<uint8_t> GLASS = {9};

constexpr double RAIL = 42;           // rail height above a deck (the handlers' wall height)
constexpr double TUNNEL_ROOF = 144;   // the tunnel's aperture height
constexpr double PIPE_AXIS = 117.5;   // faces below it belong to the lower half of a pipe
constexpr double HELIX_MIDDLE = 225;  // faces above it belong to a corkscrew's upper deck
// Half a tile's width: a one-tile terrain shape spans -TILE..TILE, and the two-tile hills reach
// 2*TILE on their long axis.
constexpr double TILE = 512;

// What a recipe reads: the whole description, for walls and planes by number, and the kind whose
// road faces it copies. road() skips a null kind, but walls_box, ramp_up, banked_entrance and
// banked_corner read through it, so their names must belong to a kind.
struct shape_context {
    const piece_set& set;
    const piece_kind* kind;  // the kind whose shape it is, null for scenery of no kind
};
using shape_fn = void (*)(const shape_context& c, shape_builder& b);

// paints is the variant count the shape_builder is made with, and build draws the whole shape into
// that builder.
struct shape_recipe {
    const char* name;
    uint8_t paints;
    shape_fn build;
};

// --- helpers -------------------------------------------------------------

std::vector<point3> corners_of(const owoot_face& f)
{
    // A triangle uses only the first three entries of v and a quad all four, in stored order, so
    // the face keeps its winding.
    if (f.triangle) return {f.v[0], f.v[1], f.v[2]};
    return {f.v[0], f.v[1], f.v[2], f.v[3]};
}

// Average height of the face's corners. Loops, pipes and corkscrews are split into halves by
// comparing it against a fixed height, e.g. corners at y 0, 0, 100, 100 give 50.
double mean_y(const owoot_face& f)
{
    const std::vector<point3> c = corners_of(f);
    double y = 0;
    for (const point3& p : c) y += p.y;
    return y / static_cast<double>(c.size());
}

// Average z of the corners, used with mean_y to split a loop into its near and far halves.
double mean_z(const owoot_face& f)
{
    const std::vector<point3> c = corners_of(f);
    double z = 0;
    for (const point3& p : c) z += p.z;
    return z / static_cast<double>(c.size());
}

// The road faces of the kind; `keep` picks some of them.
void road(const shape_context& c, shape_builder& b, bool (*keep)(const owoot_face&) = nullptr, uint8_t flags = 0)
{
    // Scenery tied to no kind has no road faces, so nothing is drawn.
    if (c.kind == nullptr) return;
    // Every copied face takes SHAPE_UP as its normal and ROAD_PAINTS as its paints, which gives
    // each track shape a tarmac, dirt and ice variant. A null keep takes every face.
    for (const owoot_face& f : c.kind->owoot_faces)
        if (keep == nullptr || keep(f)) b.polygon(corners_of(f), SHAPE_UP, ROAD_PAINTS, flags);
}

// For road faces that can be seen from below as well as from above.
void road_double_sided(const shape_context& c, shape_builder& b) { road(c, b, nullptr, SHAPE_FLAG_DOUBLE_SIDED); }
void road_only(const shape_context& c, shape_builder& b) { road(c, b); }

// A thin upright panel along a line, seen from both sides.
void panel(shape_builder& b, point2 from, point2 to, double y0, double y1, const std::vector<uint8_t>& paints)
{
    // The normal (dz, 0, -dx) is the line's direction turned a quarter in the ground plane. For
    // example, from (-130, 0) to (130, 0) it gives (0, 0, -260), facing -z.
    b.polygon({{from.x, y0, from.z}, {from.x, y1, from.z}, {to.x, y1, to.z}, {to.x, y0, to.z}}, {to.z - from.z, 0, from.x - to.x},
              paints, SHAPE_FLAG_DOUBLE_SIDED);
}

// at() throws std::out_of_range for a wall number past the end of the description's list.
const wall_desc& wall(const shape_context& c, int number) { return c.set.walls.at(static_cast<size_t>(number)); }

// The rectangle the kind's walls enclose, as a box from y0 to y1.
void walls_box(const shape_context& c, shape_builder& b, double y0, double y1, const std::vector<uint8_t>& paints)
{
    // The sentinels lie beyond any coordinate, so the first endpoint sets all four bounds.
    double x0 = 1e9, x1 = -1e9, z0 = 1e9, z1 = -1e9;
    for (int w : c.kind->walls) {
        for (point2 p : {wall(c, w).from, wall(c, w).to}) {
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
        }
    }
    // This is the bounding rectangle of every wall endpoint, so walls that are not axis-aligned
    // still give the rectangle that encloses them.
    b.box({x0, y0, z0}, {x1, y1, z1}, paints);
}

// Rails on both sides of a straight deck (walls 100 and 101).
void deck_rails(const shape_context& c, shape_builder& b)
{
    // The rails rise RAIL units above the deck, along each wall's own line.
    for (int w : {100, 101}) panel(b, wall(c, w).from, wall(c, w).to, PIECE_DECK, PIECE_DECK + RAIL, WHITE);
}

// A square post from the ground up to top, 2*half wide, which is 48 by default.
void pillar(shape_builder& b, double x, double z, double top, double half = 24)
{
    b.box({x - half, 0, z - half}, {x + half, top, z + half}, CONCRETE);
}

// A point of a road edge seen from the side: along z, and its height.
struct edge_point {
    // z runs along the road and y is the height at that point.
    double z, y;
};

// The solid side under a road edge at x, from the ground up to the edge,
// facing outward.
void side_wall(shape_builder& b, double x, const std::vector<edge_point>& edge, const std::vector<uint8_t>& paints)
{
    // The corners follow the edge in order, then drop to the ground under its last point and its
    // first, which closes the outline. An end already at y 0 is not repeated. Edge
    // (-512,130),(512,130) gives the corners (-512,130), (512,130), (512,0), (-512,0). The normal
    // (x,0,0) faces away from x = 0, and the edge must not be empty.
    std::vector<point3> corners;
    for (const edge_point& p : edge) corners.push_back({x, p.y, p.z});
    if (edge.back().y != 0) corners.push_back({x, 0, edge.back().z});
    if (edge.front().y != 0) corners.push_back({x, 0, edge.front().z});
    b.polygon(corners, {x, 0, 0}, paints);
}

// --- road pieces ---------------------------------------------------------

void start_finish(const shape_context& c, shape_builder& b)
{
    road(c, b);
    // A white stripe 240 wide and 16 deep across the road at z = 0, marked as attached to the
    // surface under it.
    b.polygon({{-120, 0, -8}, {-120, 0, 8}, {120, 0, 8}, {120, 0, -8}}, SHAPE_UP, WHITE, SHAPE_FLAG_ATTACHED);
    // The poles beside the road (x +-126) and the banner between them.
    for (double side : {-1.0, 1.0}) b.box({side * 126 - 4, 0, -4}, {side * 126 + 4, 170, 4}, RED);
    // The banner runs from 140 to 170 high, reaching 4 units past each pole's outer side.
    panel(b, {-130, 0}, {130, 0}, 140, 170, WHITE);
}

void straight_road(const shape_context& c, shape_builder& b)
{
    road(c, b);
    // White edge lines at x -112 and 112 over the whole tile length, attached to the road.
    for (double side : {-1.0, 1.0}) b.line({side * 112, 0, -512}, {side * 112, 0, 512}, WHITE, SHAPE_FLAG_ATTACHED);
}

void highway(const shape_context& c, shape_builder& b)
{
    road(c, b);
    // The median between walls 186 and 188, as high as plane 1.
    b.box({wall(c, 188).from.x, 0, -512}, {wall(c, 186).from.x, 40, 512}, CONCRETE);
}

void highway_entrance(const shape_context& c, shape_builder& b)
{
    road(c, b);
    // The wedge between walls 187 and 189, 40 high.
    const std::vector<point2> top = {{0, 168}, {120, 334}, {120, 512}, {-120, 512}, {-120, 334}};
    // The wedge's flat top sits at height 40, the same height the sides below reach.
    std::vector<point3> roof;
    for (const point2& p : top) roof.push_back({p.x, 40, p.z});
    b.polygon(roof, SHAPE_UP, CONCRETE);
    for (size_t i = 0; i < top.size(); i++) {
        const point2 p = top[i], q = top[(i + 1) % top.size()];
        // Each outline edge gets an upright side from the ground to 40, except the one lying on z
        // = 512, the tile's border, which is left open. The normal is taken as in panel.
        if (p.z == 512 && q.z == 512) continue;
        b.polygon({{p.x, 0, p.z}, {p.x, 40, p.z}, {q.x, 40, q.z}, {q.x, 0, q.z}}, {q.z - p.z, 0, p.x - q.x}, CONCRETE);
    }
}

void jump_ramp(const shape_context& c, shape_builder& b)
{
    road(c, b);
    // Closed sides under the lower half, the support face under the middle
    // (wall 102) and two posts under the high end; the upper half is open.
    for (double side : {-120.0, 120.0}) b.polygon({{side, 0, -512}, {side, 228, 0}, {side, 0, 0}}, {side, 0, 0}, CONCRETE);
    panel(b, wall(c, 102).from, wall(c, 102).to, 0, 228, CONCRETE);
    // The posts are 24 units wide (half 12), stand at z 490 and reach the deck height.
    for (double x : {-100.0, 100.0}) pillar(b, x, 490, PIECE_DECK, 12);
}

void ramp_up(const shape_context& c, shape_builder& b)
{
    road(c, b);
    // Corners 0 and 1 of each face give one segment of the side profile as (z, y), and a side wall
    // is raised under that segment at both road edges, x -120 and 120.
    for (const owoot_face& f : c.kind->owoot_faces)
        for (double side : {-120.0, 120.0}) side_wall(b, side, {{f.v[0].z, f.v[0].y}, {f.v[1].z, f.v[1].y}}, CONCRETE);
    // A panel along wall 103 from the ground up to the deck.
    panel(b, wall(c, 103).from, wall(c, 103).to, 0, PIECE_DECK, CONCRETE);
}

void elevated_road(const shape_context& c, shape_builder& b)
{
    // Double-sided, so the deck also shows from below, between the pillars.
    road(c, b, nullptr, SHAPE_FLAG_DOUBLE_SIDED);
    deck_rails(c, b);
    // Two centred pillars at z -256 and 256, each reaching the deck.
    for (double z : {-256.0, 256.0}) pillar(b, 0, z, PIECE_DECK);
}

void bridge_span(const shape_context& c, shape_builder& b)
{
    road(c, b, nullptr, SHAPE_FLAG_DOUBLE_SIDED);
    deck_rails(c, b);
    // A girder under each rail, from x 104 to 126 on the right and -126 to -104 on the left, 60
    // deep under the deck and running the whole tile length.
    for (double side : {-1.0, 1.0})
        b.box({side > 0 ? 104.0 : -126.0, PIECE_DECK - 60, -512}, {side > 0 ? 126.0 : -104.0, PIECE_DECK, 512}, DARK);
}

void elevated_solid(const shape_context& c, shape_builder& b)
{
    road(c, b);
    // Closed sides at both road edges, from the ground to the deck along the whole tile.
    for (double side : {-120.0, 120.0}) side_wall(b, side, {{-512, PIECE_DECK}, {512, PIECE_DECK}}, CONCRETE);
    for (int w : {103, 104}) panel(b, wall(c, w).from, wall(c, w).to, 0, PIECE_DECK, CONCRETE);
}

void elevated_crossing(const shape_context& c, shape_builder& b)
{
    road(c, b, nullptr, SHAPE_FLAG_DOUBLE_SIDED);
    deck_rails(c, b);
    // Pillars under the deck, clear of the road beneath (|z| <= 120).
    for (double z : {-320.0, 320.0}) pillar(b, 0, z, PIECE_DECK);
}

void elevated_corner(const shape_context& c, shape_builder& b)
{
    road(c, b, nullptr, SHAPE_FLAG_DOUBLE_SIDED);
    // The rails along the ring's walls 105..140.
    for (int w = 105; w <= 140; w++) panel(b, wall(c, w).from, wall(c, w).to, PIECE_DECK, PIECE_DECK + RAIL, WHITE);
    // Three pillars on an arc of radius 1536 about (-1024, -1024), at angles (k+0.5)·π/6, that is
    // 15°, 45° and 75°. For k = 1 this gives about (62, 62).
    for (int k = 0; k < 3; k++) {
        const double a = (k + 0.5) * std::acos(-1.0) / 6;
        pillar(b, -1024 + 1536 * std::cos(a), -1024 + 1536 * std::sin(a), PIECE_DECK);
    }
}

void banked_entrance(const shape_context& c, shape_builder& b)
{
    road(c, b);
    // The side under the rising edge (corners 2 and 3 of each face), from
    // where it leaves the ground.
    double x = 0;
    // Edge points are gathered across all faces in order. x takes corner 2's x from each face in
    // turn, so the last face's value is used.
    std::vector<edge_point> edge;
    for (const owoot_face& f : c.kind->owoot_faces) {
        x = f.v[2].x;
        // A corner is added only when its z is past the last one kept, which drops the corners
        // that neighbouring faces share.
        for (const point3& p : {f.v[2], f.v[3]})
            if (edge.empty() || p.z > edge.back().z) edge.push_back({p.z, p.y});
    }
    while (edge.size() > 1 && edge[1].y == 0) edge.erase(edge.begin());
    // By now the leading ground-level points have been trimmed to one: heights 0, 0, 0, 30, 60
    // become 0, 30, 60. The wall then starts where the edge leaves the ground.
    side_wall(b, x, edge, CONCRETE);
}

void banked_road(const shape_context& c, shape_builder& b)
{
    road(c, b);
    // Only the x = 120 side gets a wall, 130 high along the whole tile.
    side_wall(b, 120, {{-512, 130}, {512, 130}}, CONCRETE);
}

void banked_corner(const shape_context& c, shape_builder& b)
{
    road(c, b);
    // The bank's outer face, down to the ground.
    for (const owoot_face& f : c.kind->owoot_faces) {
        const point3 p = f.v[0], q = f.v[3];
        // Corners 0 and 3 of each face form its outer edge. The normal points from (-1024, -1024)
        // toward that corner, so it faces out from the curve about that point.
        b.polygon({{p.x, 0, p.z}, {p.x, p.y, p.z}, {q.x, q.y, q.z}, {q.x, 0, q.z}}, {p.x + 1024, 0, p.z + 1024}, CONCRETE);
    }
}

void loop_near_half(const shape_context& c, shape_builder& b)
{
    // This keeps the ground faces (mean y 0) and the raised faces with mean z at or above 0.
    // loop_far_half keeps exactly the other faces, so the two shapes together draw each face once.
    road(c, b, [](const owoot_face& f) { return mean_y(f) == 0 || mean_z(f) >= 0; }, SHAPE_FLAG_DOUBLE_SIDED);
}

void loop_far_half(const shape_context& c, shape_builder& b)
{
    road(c, b, [](const owoot_face& f) { return mean_y(f) != 0 && mean_z(f) < 0; }, SHAPE_FLAG_DOUBLE_SIDED);
}

void tunnel(const shape_context& c, shape_builder& b)
{
    road(c, b);
    // The two side blocks between walls 149/151 and 152/150.
    b.box({wall(c, 149).from.x, 0, -512}, {wall(c, 151).from.x, TUNNEL_ROOF, 512}, BRICK);
    b.box({wall(c, 152).from.x, 0, -512}, {wall(c, 150).from.x, TUNNEL_ROOF, 512}, BRICK);
}

void tunnel_roof(const shape_context& c, shape_builder& b)
{
    // A slab 16 thick from wall 149's x to wall 150's, starting at TUNNEL_ROOF, where the side
    // blocks end.
    b.box({wall(c, 149).from.x, TUNNEL_ROOF, -512}, {wall(c, 150).from.x, TUNNEL_ROOF + 16, 512}, BRICK, true);
}

void pipe_entrance(const shape_context& c, shape_builder& b)
{
    road(c, b, nullptr, SHAPE_FLAG_DOUBLE_SIDED);
    // The pipe's mouth at the far end: its section as lines.
    const double section[12][2] = {{-31, 0},  {31, 0},    {84, 35},   {115, 88},   {115, 151},  {84, 204},
                                   {31, 235}, {-31, 235}, {-84, 204}, {-115, 151}, {-115, 88}, {-84, 35}};
    // Twelve points drawn as a closed outline at z = 512. The (i+1) % 12 step joins the last point
    // back to the first.
    for (int i = 0; i < 12; i++)
        b.line({section[i][0], section[i][1], 512}, {section[(i + 1) % 12][0], section[(i + 1) % 12][1], 512}, CONCRETE);
}

void pipe_low(const shape_context& c, shape_builder& b)
{
    // pipe_high keeps exactly the faces this leaves out, split at PIPE_AXIS, so each face appears
    // in just one of the two shapes.
    road(c, b, [](const owoot_face& f) { return mean_y(f) < PIPE_AXIS; }, SHAPE_FLAG_DOUBLE_SIDED);
}

void pipe_high(const shape_context& c, shape_builder& b)
{
    road(c, b, [](const owoot_face& f) { return mean_y(f) >= PIPE_AXIS; }, SHAPE_FLAG_DOUBLE_SIDED);
}

void corkscrew_low(const shape_context& c, shape_builder& b)
{
    // corkscrew_deck takes the complementary faces, those at or above HELIX_MIDDLE.
    road(c, b, [](const owoot_face& f) { return mean_y(f) < HELIX_MIDDLE; }, SHAPE_FLAG_DOUBLE_SIDED);
}

void corkscrew_deck(const shape_context& c, shape_builder& b)
{
    road(c, b, [](const owoot_face& f) { return mean_y(f) >= HELIX_MIDDLE; }, SHAPE_FLAG_DOUBLE_SIDED);
    // A centre post of width 80 under the upper deck.
    pillar(b, 0, 0, PIECE_DECK, 40);
}

void slalom(const shape_context& c, shape_builder& b)
{
    road(c, b);
    // The two blocks, each inside its four walls.
    for (int first : {141, 145}) {
        // Walls first..first+3 bound each block: 141–144 give the red one and 145–148 the white
        // one, each RAIL high.
        double x0 = 1e9, x1 = -1e9, z0 = 1e9, z1 = -1e9;
        for (int w = first; w < first + 4; w++)
            for (point2 p : {wall(c, w).from, wall(c, w).to}) {
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
                z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
            }
        b.box({x0, 0, z0}, {x1, RAIL, z1}, first == 141 ? RED : WHITE);
    }
}

// --- scenery -------------------------------------------------------------

void barn(const shape_context& c, shape_builder& b)
{
    walls_box(c, b, 0, 300, RED);
    // A pitched roof up to the handler's wall height of 425.
    b.polygon({{-150, 300, -150}, {-150, 300, 150}, {0, 425, 150}, {0, 425, -150}}, {-1, 1, 0}, DARK);
    b.polygon({{150, 300, -150}, {150, 300, 150}, {0, 425, 150}, {0, 425, -150}}, {1, 1, 0}, DARK);
    // Gable ends fill the triangles left open at z -150 and z 150 between the box top and the
    // ridge.
    b.polygon({{-150, 300, -150}, {0, 425, -150}, {150, 300, -150}}, {0, 0, -1}, RED);
    b.polygon({{-150, 300, 150}, {0, 425, 150}, {150, 300, 150}}, {0, 0, 1}, RED);
}

// A plain box up to the roof's full height, 425.
void barn_low(const shape_context& c, shape_builder& b) { walls_box(c, b, 0, 425, RED); }

void gas_station(const shape_context& c, shape_builder& b)
{
    b.box({-200, 0, -80}, {0, 180, 80}, WHITE);
    // A canopy from 200 to 230 high over x 0..260. The posts just below reach 200, under the
    // canopy.
    b.box({0, 200, -80}, {260, 230, 80}, RED, true);
    for (double z : {-50.0, 50.0}) b.box({124, 0, z - 6}, {136, 200, z + 6}, CONCRETE);
    // A small yellow block on the ground beneath the canopy.
    b.box({60, 0, -15}, {80, 60, 15}, YELLOW);
}

void walls_low(const shape_context& c, shape_builder& b) { walls_box(c, b, 0, 230, WHITE); }

void dorvik(const shape_context& c, shape_builder& b)
{
    walls_box(c, b, 0, 220, BRICK);
    // A dark slab 28 thick on top, bringing the height to 248, as in dorvik_low.
    b.box({-190, 220, -110}, {190, 248, 110}, DARK, true);
}

void dorvik_low(const shape_context& c, shape_builder& b) { walls_box(c, b, 0, 248, BRICK); }

void office(const shape_context& c, shape_builder& b)
{
    walls_box(c, b, 0, 520, CONCRETE);
    b.box({-150, 520, -150}, {150, 550, 150}, DARK);
    // Three glass bands on the face at z = -201, each 60 high, starting at y 120, 260 and 400.
    for (double y : {120.0, 260.0, 400.0})
        b.polygon({{-180, y, -201}, {-180, y + 60, -201}, {180, y + 60, -201}, {180, y, -201}}, {0, 0, -1}, GLASS);
}

void office_low(const shape_context& c, shape_builder& b) { walls_box(c, b, 0, 550, CONCRETE); }

void windmill(const shape_context& c, shape_builder& b)
{
    walls_box(c, b, 0, 400, WHITE);
    // The cap up to the handler's wall height of 495.
    const point3 eaves[4] = {{-114, 400, -114}, {114, 400, -114}, {114, 400, 114}, {-114, 400, 114}};
    // The cap is four triangles, each from an eaves edge up to the apex at 495. The normal uses
    // the edge's midpoint with y 1, so each triangle leans outward.
    for (int i = 0; i < 4; i++) {
        const point3 p = eaves[i], q = eaves[(i + 1) % 4];
        b.polygon({p, {0, 495, 0}, q}, {(p.x + q.x) / 2, 1, (p.z + q.z) / 2}, RED);
    }
    // Four sails on the south face; variant v shows sail v lit, so the sails
    // seem to turn with the frame's phase.
    const double hub_y = 360, hub_z = -130;
    const double dir[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    // u is the sail's direction from the hub (up, right, down, left), and v is u turned a quarter
    // and scaled by 0.25. Each sail therefore runs from 40 to 200 along u and is 40 wide.
    for (int s = 0; s < 4; s++) {
        const double ux = dir[s][0], uy = dir[s][1], vx = -uy * 0.25, vy = ux * 0.25;
        // One paint per variant: 7 everywhere except 15 at index s, so in variant s only sail s
        // takes 15. s runs from 0 to 3, so at least four variants are needed.
        std::vector<uint8_t> paints(WINDMILL_PAINT_VARIANTS, 7);
        paints[static_cast<size_t>(s)] = 15;
        b.polygon({{40 * ux, hub_y + 40 * uy, hub_z},
                   {200 * ux, hub_y + 200 * uy, hub_z},
                   {200 * ux + 160 * vx, hub_y + 200 * uy + 160 * vy, hub_z},
                   {40 * ux + 160 * vx, hub_y + 40 * uy + 160 * vy, hub_z}},
                  {0, 0, -1}, paints, SHAPE_FLAG_DOUBLE_SIDED);
    }
}

void windmill_low(const shape_context& c, shape_builder& b) { walls_box(c, b, 0, 495, WHITE); }

void ship(const shape_context&, shape_builder& b)
{
    // The hull on the walls' footprint with a pointed bow, and a cabin.
    const double y = 80;
    // A five-point deck outline whose point at (260, 0) forms the bow. The sides below are quads
    // from the ground to y, one for each outline edge.
    const std::vector<point2> deck = {{-170, -110}, {-170, 110}, {180, 110}, {260, 0}, {180, -110}};
    std::vector<point3> top;
    for (const point2& p : deck) top.push_back({p.x, y, p.z});
    b.polygon(top, SHAPE_UP, WHITE);
    for (size_t i = 0; i < deck.size(); i++) {
        const point2 p = deck[i], q = deck[(i + 1) % deck.size()];
        b.polygon({{p.x, 0, p.z}, {p.x, y, p.z}, {q.x, y, q.z}, {q.x, 0, q.z}}, {q.z - p.z, 0, p.x - q.x}, DARK);
    }
    // A cabin box on the deck, reaching 230, the height ship_low uses.
    b.box({-120, y, -70}, {60, 230, 70}, WHITE);
}

void ship_low(const shape_context& c, shape_builder& b) { walls_box(c, b, 0, 230, WHITE); }

void tree(const shape_context&, shape_builder& b)
{
    b.box({-8, 0, -8}, {8, 70, 8}, WOOD);
    // The crown is a four-sided pyramid from a base at 60 up to the apex at 260, closed underneath
    // by a downward-facing base.
    const point3 apex{0, 260, 0};
    const point3 base[4] = {{-60, 60, -60}, {60, 60, -60}, {60, 60, 60}, {-60, 60, 60}};
    for (int i = 0; i < 4; i++) {
        const point3 p = base[i], q = base[(i + 1) % 4];
        b.polygon({p, apex, q}, {(p.x + q.x) / 2, 1, (p.z + q.z) / 2}, LEAVES);
    }
    b.polygon({base[0], base[1], base[2], base[3]}, {0, -1, 0}, LEAVES);
}

// The plainer tree of "game2": hidden by game1's, which is taken first.
void tree_plain(const shape_context&, shape_builder& b)
{
    b.box({-8, 0, -8}, {8, 70, 8}, WOOD);
    b.box({-50, 70, -50}, {50, 220, 50}, LEAVES);
}

void palm(const shape_context&, shape_builder& b)
{
    b.box({-6, 0, -6}, {6, 220, 6}, WOOD);
    // Each frond is a triangle from the trunk top at 220 to two points 110 out along d and 30 to
    // either side, dropping to 180. For d = (1, 0) these are (110, 180, 30) and (110, 180, -30).
    const double dir[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (const auto& d : dir)
        b.polygon({{0, 220, 0},
                   {d[0] * 110 - d[1] * 30, 180, d[1] * 110 + d[0] * 30},
                   {d[0] * 110 + d[1] * 30, 180, d[1] * 110 - d[0] * 30}},
                  SHAPE_UP, PALM_LEAVES, SHAPE_FLAG_DOUBLE_SIDED);
}

void palm_low(const shape_context&, shape_builder& b)
{
    b.box({-6, 0, -6}, {6, 220, 6}, WOOD);
    // A flat square of leaves 200 across at height 200, seen from both sides.
    b.polygon({{-100, 200, -100}, {-100, 200, 100}, {100, 200, 100}, {100, 200, -100}}, SHAPE_UP, PALM_LEAVES,
              SHAPE_FLAG_DOUBLE_SIDED);
}

void cactus(const shape_context&, shape_builder& b)
{
    b.box({-12, 0, -12}, {12, 140, 12}, LEAVES);
    b.box({12, 60, -8}, {40, 72, 8}, LEAVES);
    b.box({28, 72, -8}, {40, 110, 8}, LEAVES);
    b.box({-36, 40, -8}, {-12, 52, 8}, LEAVES);
}

void flag_pole(const shape_context&, shape_builder& b)
{
    b.box({-3, 0, -3}, {3, 260, 3}, WHITE);
    // The cloth runs from the pole's side at x 3 out to 80, between heights 200 and 250.
    b.polygon({{3, 200, 0}, {3, 250, 0}, {80, 250, 0}, {80, 200, 0}}, {0, 0, -1}, RED, SHAPE_FLAG_DOUBLE_SIDED);
}

void tennis(const shape_context&, shape_builder& b)
{
    b.polygon({{-160, 0, -320}, {-160, 0, 320}, {160, 0, 320}, {160, 0, -320}}, SHAPE_UP, GRASS);
    for (double x : {-150.0, 150.0}) b.line({x, 0, -310}, {x, 0, 310}, WHITE, SHAPE_FLAG_ATTACHED);
    for (double z : {-310.0, 310.0}) b.line({-150, 0, z}, {150, 0, z}, WHITE, SHAPE_FLAG_ATTACHED);
    // A low panel 30 high across the middle of the court at z = 0, a little wider than the court.
    panel(b, {-170, 0}, {170, 0}, 0, 30, CONCRETE);
}

void tennis_low(const shape_context&, shape_builder& b)
{
    b.polygon({{-160, 0, -320}, {-160, 0, 320}, {160, 0, 320}, {160, 0, -320}}, SHAPE_UP, GRASS);
}

// --- terrain -------------------------------------------------------------

const plane_desc& plane(const shape_context& c, int p) { return c.set.planes.at(static_cast<size_t>(p)); }

void lake(const shape_context&, shape_builder& b)
{
    // One quad covering the whole tile at height 0.
    b.polygon({{-TILE, 0, -TILE}, {-TILE, 0, TILE}, {TILE, 0, TILE}, {TILE, 0, -TILE}}, SHAPE_UP, WATER);
}

// Water in the south-west half (x + z < 0).
void lake_corner(const shape_context&, shape_builder& b)
{
    b.polygon({{-TILE, 0, -TILE}, {-TILE, 0, TILE}, {TILE, 0, -TILE}}, SHAPE_UP, WATER);
}

void hill_top(const shape_context&, shape_builder& b)
{
    // The whole tile lies flat at the deck height.
    b.polygon(
        {{-TILE, PIECE_DECK, -TILE}, {-TILE, PIECE_DECK, TILE}, {TILE, PIECE_DECK, TILE}, {TILE, PIECE_DECK, -TILE}},
        SHAPE_UP, GRASS);
}

// The straight slope: plane 3, rising toward +z.
void slope(const shape_context& c, shape_builder& b)
{
    const plane_desc& p = plane(c, 3);
    // Plane 3's a and b form the low edge, and c gives only the height. The high edge is laid at z
    // = TILE under the x of a and b.
    b.polygon({p.a, {p.a.x, p.c.y, TILE}, {p.b.x, p.c.y, TILE}, p.b}, SHAPE_UP, GRASS);
}

// Outer corner: plane 4 in the north-west half, flat ground in the other.
void slope_outer(const shape_context& c, shape_builder& b)
{
    const plane_desc& p = plane(c, 4);
    // The second triangle shares edge a–b with the first, and its third corner is the tile's
    // (TILE, 0, -TILE) corner on flat ground.
    b.polygon({p.a, p.c, p.b}, SHAPE_UP, GRASS);
    b.polygon({p.a, p.b, {TILE, 0, -TILE}}, SHAPE_UP, GRASS);
}

// Inner corner: plane 5 in the south-east half, the hill top in the other.
void slope_inner(const shape_context& c, shape_builder& b)
{
    const plane_desc& p = plane(c, 5);
    b.polygon({p.a, p.b, p.c}, SHAPE_UP, GRASS);
    // The second triangle's extra corner, (-TILE, PIECE_DECK, TILE), lies on the hill top.
    b.polygon({p.b, {-TILE, PIECE_DECK, TILE}, p.c}, SHAPE_UP, GRASS);
}

// hx and hz are half-extents, so hill_two_rows is one tile wide in x and two along z.
void hill_fill(shape_builder& b, double hx, double hz)
{
    b.polygon({{-hx, PIECE_DECK, -hz}, {-hx, PIECE_DECK, hz}, {hx, PIECE_DECK, hz}, {hx, PIECE_DECK, -hz}}, SHAPE_UP,
              GRASS);
}
void hill_two_rows(const shape_context&, shape_builder& b) { hill_fill(b, TILE, 2 * TILE); }
void hill_two_columns(const shape_context&, shape_builder& b) { hill_fill(b, 2 * TILE, TILE); }
void hill_two_by_two(const shape_context&, shape_builder& b) { hill_fill(b, 2 * TILE, 2 * TILE); }

// --- other ---------------------------------------------------------------

void cloud(shape_builder& b, double r, double dx, double dz)
{
    std::vector<point3> puff;
    // An octagon of points at 45° steps, squashed to 0.6 of r along z and centred on (dx, dz) at
    // height 0. For example, r = 900 spans 1800 in x and 1080 in z.
    for (int i = 0; i < 8; i++) {
        const double a = i * std::acos(-1.0) / 4;
        puff.push_back({dx + r * std::cos(a), 0, dz + r * 0.6 * std::sin(a)});
    }
    // The puff faces down and is double-sided, so it shows from above and from below.
    b.polygon(puff, {0, -1, 0}, WHITE, SHAPE_FLAG_DOUBLE_SIDED);
}
void cloud_1(const shape_context&, shape_builder& b) { cloud(b, 900, 0, 0); }
void cloud_2(const shape_context&, shape_builder& b)
{
    cloud(b, 700, -400, 0);
    cloud(b, 500, 500, 150);
}
void cloud_3(const shape_context&, shape_builder& b)
{
    cloud(b, 600, -600, -100);
    cloud(b, 800, 200, 0);
    cloud(b, 400, 900, 200);
}

void sign(shape_builder& b, double arrow)
{
    // arrow, -1 or 1, mirrors every x of the sign. The post is 40 high and the board sits above
    // it.
    b.box({-3, 0, -3}, {3, 40, 3}, CONCRETE);
    // A board with an arrowhead pointing to the side of the turn.
    b.polygon({{-24 * arrow, 44, 0}, {-24 * arrow, 60, 0}, {6 * arrow, 60, 0}, {6 * arrow, 44, 0}}, {0, 0, -1}, YELLOW,
              SHAPE_FLAG_DOUBLE_SIDED);
    // The arrowhead's tip is at x 26*arrow, so sign_left points toward -x and sign_right toward
    // +x.
    b.polygon({{6 * arrow, 36, 0}, {6 * arrow, 68, 0}, {26 * arrow, 52, 0}}, {0, 0, -1}, YELLOW, SHAPE_FLAG_DOUBLE_SIDED);
}
void sign_left(const shape_context&, shape_builder& b) { sign(b, -1); }
void sign_right(const shape_context&, shape_builder& b) { sign(b, 1); }

void fence_run(shape_builder& b, point2 from, point2 to, bool detailed)
{
    panel(b, from, to, 40, 48, WOOD);
    // The low-detail run has only the top rail, from 40 to 48.
    if (!detailed) return;
    panel(b, from, to, 20, 28, WOOD);
    // Posts at the run's start, middle and end, each 56 high.
    for (double f : {0.0, 0.5, 1.0}) {
        const double x = from.x + (to.x - from.x) * f, z = from.z + (to.z - from.z) * f;
        b.line({x, 0, z}, {x, 56, z}, WOOD);
    }
}
void fence(const shape_context&, shape_builder& b) { fence_run(b, {-TILE, 0}, {TILE, 0}, true); }
void fence_low(const shape_context&, shape_builder& b) { fence_run(b, {-TILE, 0}, {TILE, 0}, false); }
void fence_corner(const shape_context&, shape_builder& b)
{
    fence_run(b, {-TILE, 0}, {0, 0}, true);
    fence_run(b, {0, 0}, {0, -TILE}, true);
}
void fence_corner_low(const shape_context&, shape_builder& b)
{
    fence_run(b, {-TILE, 0}, {0, 0}, false);
    fence_run(b, {0, 0}, {0, -TILE}, false);
}

// The finish flag: its cloth at vertices 8 (left top), 9 (left bottom), 10
// (right bottom) and 11 (right top), one polygon seen from both sides; the
// game waves it by rewriting those four.
void finish_flag(const shape_context&, shape_builder& b)
{
    // The cloth's four vertices are made before the pole's box, in the order the comment above
    // gives, and polygon_of joins them by the indices returned here.
    const int lt = b.own_vertex({0, 150, 0}), lb = b.own_vertex({0, 110, 0});
    const int rb = b.own_vertex({70, 110, 0}), rt = b.own_vertex({70, 150, 0});
    b.polygon_of({lt, lb, rb, rt}, WHITE, SHAPE_FLAG_DOUBLE_SIDED);
    b.box({-4, 0, -4}, {0, 160, 4}, DARK);
}

void debris(shape_builder& b, int i)
{
    const std::vector<std::vector<point3>> shards = {
        {{0, 0, 0}, {18, 0, 0}, {0, 10, 14}},
        {{-12, 0, -6}, {-12, 4, 6}, {12, 4, 6}, {12, 0, -6}},
        {{0, 0, 0}, {14, 4, 0}, {9, 12, 7}, {0, 7, 10}},
        {{0, 0, 0}, {3, 20, 0}, {6, 20, 2}, {3, 0, 2}},
    };
    // i must be 0 to 3, because operator[] does no bounds check. Odd i takes YELLOW and even i
    // CONCRETE.
    b.polygon(shards[static_cast<size_t>(i)], SHAPE_UP, i % 2 ? YELLOW : CONCRETE, SHAPE_FLAG_DOUBLE_SIDED);
}
void debris_0(const shape_context&, shape_builder& b) { debris(b, 0); }
void debris_1(const shape_context&, shape_builder& b) { debris(b, 1); }
void debris_2(const shape_context&, shape_builder& b) { debris(b, 2); }
void debris_3(const shape_context&, shape_builder& b) { debris(b, 3); }

// Every name's recipe. Track pieces have three paint variants (tarmac, dirt,
// ice), the windmill four, the rest one.
const shape_recipe recipes[] = {
    {"barn", 1, barn},
    {"zbrn", 1, barn_low},
    {"brid", ROAD_PAINT_VARIANTS, bridge_span},
    {"zbri", ROAD_PAINT_VARIANTS, road_only},
    {"btur", ROAD_PAINT_VARIANTS, banked_corner},
    {"zbtu", ROAD_PAINT_VARIANTS, road_only},
    {"chi1", ROAD_PAINT_VARIANTS, road_only},
    {"zch1", ROAD_PAINT_VARIANTS, road_only},
    {"chi2", ROAD_PAINT_VARIANTS, road_only},
    {"zch2", ROAD_PAINT_VARIANTS, road_only},
    {"elrd", ROAD_PAINT_VARIANTS, elevated_road},
    {"zelr", ROAD_PAINT_VARIANTS, road_only},
    {"fini", ROAD_PAINT_VARIANTS, start_finish},
    {"zfin", ROAD_PAINT_VARIANTS, road_only},
    {"gass", 1, gas_station},
    {"zgas", 1, walls_low},
    {"lban", ROAD_PAINT_VARIANTS, banked_entrance},
    {"zlba", ROAD_PAINT_VARIANTS, road_only},
    {"loop", ROAD_PAINT_VARIANTS, loop_near_half},
    {"zloo", ROAD_PAINT_VARIANTS, road_double_sided},
    {"offi", 1, office},
    {"zoff", 1, office_low},
    {"pipe", ROAD_PAINT_VARIANTS, pipe_low},
    {"zpip", ROAD_PAINT_VARIANTS, road_double_sided},
    {"ramp", ROAD_PAINT_VARIANTS, jump_ramp},
    {"zram", ROAD_PAINT_VARIANTS, road_only},
    {"rban", ROAD_PAINT_VARIANTS, banked_entrance},
    {"zrba", ROAD_PAINT_VARIANTS, road_only},
    {"rdup", ROAD_PAINT_VARIANTS, ramp_up},
    {"zrdu", ROAD_PAINT_VARIANTS, road_only},
    {"road", ROAD_PAINT_VARIANTS, straight_road},
    {"zroa", ROAD_PAINT_VARIANTS, road_only},
    {"stur", ROAD_PAINT_VARIANTS, road_only},
    {"zstu", ROAD_PAINT_VARIANTS, road_only},
    {"tenn", 1, tennis},
    {"zten", 1, tennis_low},
    {"tunn", ROAD_PAINT_VARIANTS, tunnel},
    {"ztun", ROAD_PAINT_VARIANTS, road_only},
    {"turn", ROAD_PAINT_VARIANTS, road_only},
    {"ztur", ROAD_PAINT_VARIANTS, road_only},
    {"goui", 1, slope_inner},
    {"gouo", 1, slope_outer},
    {"goup", 1, slope},
    {"high", 1, hill_top},
    {"lakc", 1, lake_corner},
    {"lake", 1, lake},
    {"cld1", 1, cloud_1},
    {"cld2", 1, cloud_2},
    {"cld3", 1, cloud_3},
    {"sigl", 1, sign_left},
    {"sigr", 1, sign_right},
    {"tree", 1, tree},
    {"inte", ROAD_PAINT_VARIANTS, road_only},
    {"zint", ROAD_PAINT_VARIANTS, road_only},
    {"offl", ROAD_PAINT_VARIANTS, road_only},
    {"zofl", ROAD_PAINT_VARIANTS, road_only},
    {"offr", ROAD_PAINT_VARIANTS, road_only},
    {"zofr", ROAD_PAINT_VARIANTS, road_only},
    {"palm", 1, palm},
    {"zpal", 1, palm_low},
    {"bank", ROAD_PAINT_VARIANTS, banked_road},
    {"zban", ROAD_PAINT_VARIANTS, road_only},
    {"sofl", ROAD_PAINT_VARIANTS, road_only},
    {"zsol", ROAD_PAINT_VARIANTS, road_only},
    {"sofr", ROAD_PAINT_VARIANTS, road_only},
    {"zsor", ROAD_PAINT_VARIANTS, road_only},
    {"sram", ROAD_PAINT_VARIANTS, road_only},
    {"zsra", ROAD_PAINT_VARIANTS, road_only},
    {"selr", ROAD_PAINT_VARIANTS, elevated_solid},
    {"zser", ROAD_PAINT_VARIANTS, road_only},
    {"elsp", ROAD_PAINT_VARIANTS, elevated_crossing},
    {"zesp", ROAD_PAINT_VARIANTS, road_only},
    {"cact", 1, cactus},
    {"spip", ROAD_PAINT_VARIANTS, pipe_entrance},
    {"zspi", ROAD_PAINT_VARIANTS, road_double_sided},
    {"sest", ROAD_PAINT_VARIANTS, road_double_sided},
    {"zses", ROAD_PAINT_VARIANTS, road_double_sided},
    {"wroa", ROAD_PAINT_VARIANTS, highway},
    {"zwro", ROAD_PAINT_VARIANTS, road_only},
    {"barr", ROAD_PAINT_VARIANTS, slalom},
    {"zbar", ROAD_PAINT_VARIANTS, road_only},
    {"lco0", ROAD_PAINT_VARIANTS, corkscrew_low},
    {"zlco", ROAD_PAINT_VARIANTS, road_double_sided},
    {"rco0", ROAD_PAINT_VARIANTS, corkscrew_low},
    {"zrco", ROAD_PAINT_VARIANTS, road_double_sided},
    {"gwro", ROAD_PAINT_VARIANTS, highway_entrance},
    {"zgwr", ROAD_PAINT_VARIANTS, road_only},
    {"lco1", ROAD_PAINT_VARIANTS, corkscrew_deck},
    {"rco1", ROAD_PAINT_VARIANTS, corkscrew_deck},
    {"loo1", ROAD_PAINT_VARIANTS, loop_far_half},
    {"hig1", 1, hill_two_rows},
    {"hig2", 1, hill_two_columns},
    {"hig3", 1, hill_two_by_two},
    {"wind", WINDMILL_PAINT_VARIANTS, windmill},
    {"zwin", 1, windmill_low},
    {"boat", 1, ship},
    {"zboa", 1, ship_low},
    {"rest", 1, dorvik},
    {"zres", 1, dorvik_low},
    {"hpip", ROAD_PAINT_VARIANTS, pipe_low},
    {"zhpi", ROAD_PAINT_VARIANTS, road_double_sided},
    {"vcor", ROAD_PAINT_VARIANTS, elevated_corner},
    {"zvco", ROAD_PAINT_VARIANTS, road_only},
    {"tun2", ROAD_PAINT_VARIANTS, tunnel_roof},
    {"pip2", ROAD_PAINT_VARIANTS, pipe_high},
    {"fenc", 1, fence},
    {"zfen", 1, fence_low},
    {"cfen", 1, fence_corner},
    {"zcfe", 1, fence_corner_low},
    {"flag", 1, flag_pole},
    {"truk", 1, finish_flag},
    {"exp0", 1, debris_0},
    {"exp1", 1, debris_1},
    {"exp2", 1, debris_2},
    {"exp3", 1, debris_3},
};

// A linear search by exact name. Only the first matching entry counts, and an unknown name gives
// null, which scenery_shape reports as an error.
const shape_recipe* recipe_of(const std::string& name)
{
    for (const shape_recipe& r : recipes)
        if (name == r.name) return &r;
    return nullptr;
}

// The kind a shape name belongs to: its full, low-detail or secondary shape.
const piece_kind* kind_of(const piece_set& set, const std::string& name)
{
    // Kinds are checked in set order, so if two kinds share a shape name the earlier one wins.
    // Null means the name is scenery tied to no kind.
    for (const piece_kind& k : set.kinds)
        if (k.shape == name || k.low_shape == name || k.secondary_shape == name) return &k;
    return nullptr;
}

// A track piece's shape (a kind with a route uses it) goes to "game1".
bool is_track_shape(const piece_set& set, const std::string& name)
{
    // A name with no kind, or whose kind has no connections, counts as scenery and goes to
    // "game2".
    const piece_kind* k = kind_of(set, name);
    return k != nullptr && !k->connections.empty();
}

}  // namespace

bool scenery_shape(const piece_set& set, const std::string& name, shape_spec* out, std::string* error)
{
    const shape_recipe* r = recipe_of(name);
    if (r == nullptr) {
        *error = "no recipe for shape \"" + name + "\"";
        return false;
    }
    // The kind may be null here. Recipes that read through it must only be listed under names that
    // belong to a kind.
    const shape_context context{set, kind_of(set, name)};
    // The builder takes the recipe's variant count: ROAD_PAINT_VARIANTS for track pieces,
    // WINDMILL_PAINT_VARIANTS for the windmill, 1 otherwise.
    shape_builder b(r->paints);
    r->build(context, b);
    if (!b.finish(out, error)) {
        *error = "shape \"" + name + "\": " + *error;
        return false;
    }
    return true;
}

bool build_scenery_banks(const piece_set& set, scenery_banks* out, std::string* error)
{
    *out = scenery_banks{};
    // out has just been emptied, so a call never adds to an earlier result. done records the names
    // already built, and a name that game_shape_names repeats is built only once, at its first
    // place.
    std::vector<std::string> done;
    for (const char* slot_name : game_shape_names) {
        const std::string name = slot_name;
        if (std::find(done.begin(), done.end(), name) != done.end()) continue;
        done.push_back(name);
        shape_spec s;
        // The first failing shape stops the whole build, leaving out with only the shapes pushed
        // before it.
        if (!scenery_shape(set, name, &s, error)) return false;
        (is_track_shape(set, name) ? out->game1 : out->game2).push_back({name, s});
    }
    // The shared name: the full tree in "game1", a plainer one in "game2".
    for (named_shape_spec& n : out->game2) {
        // Only the entry named SCENERY_SHARED_NAME is handled here. Its full shape, from its
        // recipe, is first copied to "game1", and then the "game2" entry is rebuilt in place as
        // tree_plain. If the order were swapped, "game1" would get the plain tree.
        if (n.id != SCENERY_SHARED_NAME) continue;
        out->game1.push_back(n);
        // One paint variant and no kind, which is enough because tree_plain reads neither.
        shape_builder b(1);
        tree_plain({set, nullptr}, b);
        if (!b.finish(&n.shape, error)) return false;
    }
    return true;
}
