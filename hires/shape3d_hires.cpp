// SPDX-License-Identifier: GPL-2.0-or-later
// Projection of the queued primitives, and their commands. Main thread only.
// Every float-to-integer conversion here is of a value tested to lie inside
// the render area first.
#include "hires/shape3d_hires.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "hires/hires_band.h"
#include "hires/hires_depth.h"
#include "hires/hires_surface.h"
#include "render/shape3d_camera.h"
#include "runtime/fatal.h"
#include "runtime/fixed_math.h"
#include "runtime/projection_state.h"

namespace {

// Builds the all-zero scene except family 1 and model scale 1, as a constant expression so the
// global below is filled in before any code runs; module_reset uses it again to restore the same
// state.
constexpr hires_scene_state start_state()
{
    hires_scene_state s{};
    s.current_family = 1;
    s.model_scale = 1.0;
    return s;
}

} // namespace

constinit hires_scene_state hires_scene = start_state();

namespace {

// The shape being queued; 1 while the render pass collects the whole scene
// into one command buffer; the high-resolution generation at which the depth
// buffer was cleared for this scene.
uint32_t current_shape;
// When 0, each shape3d_hires_render call opens and finishes its own command buffer; batch_begin
// sets it so the whole scene shares one.
uint8_t batching;
// Compared with hires_generation() in finish: when they differ, the depth window is set up again
// before drawing.
int32_t rendered_generation;

// Checked before each doubling, so the doubled capacity stays below 2^31 and never wraps a
// uint32_t.
constexpr uint32_t MAX_GROWABLE = 0x3FFFFFFF;
constexpr uint32_t PRIMITIVE_SHARED = 0x02;
constexpr uint32_t SHAPE_KIND_NO_DEPTH = 2;
// The input limit of a queued primitive; near-plane clipping adds at most one vertex per crossing
// edge, so a clipped polygon of 10 needs at most 20 slots, which is what scene_primitive holds.
constexpr uint32_t MAX_PRIMITIVE_VERTICES = 10;
constexpr uint32_t WHEEL_VERTICES = 6;
// Also sizes the stack arrays of the ellipse points in sphere_commands and wheel_commands.
constexpr uint32_t MAX_SEGMENTS = 64;
// Lines are this many pixels wide at z = 1 per unit of the focal length.
constexpr double LINE_WIDTH = 1.5;
// The vertical semi-axis of a sphere's ellipse, as a fraction of its projected width; the
// horizontal one is 0.5 of it.
constexpr double SPHERE_HEIGHT = 0.40625; // of its width
// The hub ellipse is the rim ellipse scaled by this factor about the centre.
constexpr double HUB_FACTOR = 0.578125;
constexpr double OUTLINE_SOFT_LOW = 0.75;
// The fast sine and cosine results are divided by this, so they are treated as scaled by 16384.
constexpr double Q14 = 16384.0;
// Relative tolerance: a point within rounding distance of a window edge gets no outcode for that
// edge.
constexpr double OUTCODE_TOLERANCE = 0x1p-49;
constexpr uint16_t GHOST_PATTERN = 0xCC33;
// Strips the ghost bit (0x80) from a primitive type.
constexpr uint16_t TYPE_MASK = 0x7F;
// Angles wrap at 1024; ellipse spreads its points evenly over these 1024 steps.
constexpr uint16_t ANGLE_MASK = 1023;

// Grows both arrays to hold `index`; new entries are zeroed.
void ensure_capacity(uint32_t index)
{
    // Nothing to do while the index already fits, so repeated calls for known indices cost
    // nothing.
    if (index < hires_scene.primitive_capacity) return;
    uint32_t capacity = hires_scene.primitive_capacity;
    // Doubles from SCENE_INITIAL_CAPACITY until the index fits: index 1000 from an empty scene
    // gives 592, then 1184.
    do {
        if (capacity > MAX_GROWABLE) fatal_error("Ampliview scene has too many primitives");
        capacity = capacity == 0 ? SCENE_INITIAL_CAPACITY : 2 * capacity;
    } while (capacity <= index);
    // Both arrays always share one capacity, because shapes are indexed by the first primitive
    // index of a shape.
    auto* p = static_cast<scene_primitive*>(
        std::realloc(hires_scene.primitives, static_cast<size_t>(capacity) * sizeof(scene_primitive)));
    if (p == nullptr) fatal_error("Cannot allocate Ampliview scene geometry");
    hires_scene.primitives = p;
    auto* s = static_cast<shape_entry*>(
        std::realloc(hires_scene.shapes, static_cast<size_t>(capacity) * sizeof(shape_entry)));
    if (s == nullptr) fatal_error("Cannot allocate Ampliview scene geometry");
    hires_scene.shapes = s;
    // Only the new tail is zeroed, so grown entries read as vertex_count 0 (nothing to draw) and
    // shape kind 0, while existing entries keep their contents.
    const size_t added = capacity - hires_scene.primitive_capacity;
    std::memset(hires_scene.primitives + hires_scene.primitive_capacity, 0, added * sizeof(scene_primitive));
    std::memset(hires_scene.shapes + hires_scene.primitive_capacity, 0, added * sizeof(shape_entry));
    hires_scene.primitive_capacity = capacity;
}

// Render pixels per low-resolution pixel; update_bounds divides by it to get back to the
// low-resolution rectangle.
double sub_scale() { return static_cast<double>(hires.render_scale); }

// Perspective projection at the render scale with screen y pointing down: centre 160, focal 256,
// scale 2, x 10, z 100 gives x = 320 + 51.2 = 371.2 and invz 0.01.
scene_vertex project(double x, double y, double z)
{
    // Written so that a depth that is not a number takes 1 as well.
    if (!(z > 0.0)) z = 1.0;
    const double s = sub_scale();
    scene_vertex v;
    v.x = s * projection_center_x + projection_focal_length_x * s * x / z;
    v.y = s * projection_center_y - projection_focal_length_y * s * y / z;
    // Inverse depth is kept instead of depth because it varies linearly across the screen and is
    // interpolated that way by the ellipse and line code.
    v.invz = 1.0 / z;
    return v;
}

scene_vertex project(const shape3d_hires_vertex& v) { return project(v.x, v.y, v.z); }

// The point at z = 12 of the segment between a vertex behind the near plane
// and one in front of it, projected at that depth.
scene_vertex project_near(const shape3d_hires_vertex& p, const shape3d_hires_vertex& q)
{
    // Ordering by depth makes the result independent of the argument order, so two polygons
    // sharing an edge get the same clipped point; a.z 4 and b.z 20 give t = 0.5.
    const shape3d_hires_vertex& a = p.z < q.z ? p : q;
    const shape3d_hires_vertex& b = p.z < q.z ? q : p;
    const double t = (SCENE_NEAR_Z - a.z) / (b.z - a.z);
    return project(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, SCENE_NEAR_Z);
}

// A vertex exactly on the near plane counts as in front.
bool in_front(const shape3d_hires_vertex& v) { return v.z >= SCENE_NEAR_Z; }

double squared(double v) { return v * v; }

// q is a sum of squared semi-axes in render pixels; the limits are 3², 12² and 48². A sphere 10
// pixels wide gives q = 25 + 16.5 = 41.5, so 16 segments.
uint32_t segments_for(double q)
{
    if (q <= 9.0) return 8;
    if (q <= 144.0) return 16;
    if (q <= 2304.0) return 32;
    return MAX_SEGMENTS;
}

// The soft limit of an outline's width: t below t, S above S, a curve between.
double soft_limit(double u, double s)
{
    // Continuous at both ends: at u = s the correction term vanishes and it returns s. With s = 2
    // and u = 1.5: d = 0.75, correction 2 × (0.75 − 0.45) = 0.6, so 0.9.
    const double t = OUTLINE_SOFT_LOW;
    if (u >= s) return s;
    if (u <= t) return t;
    const double d = u - t;
    return std::max(t, u - 2.0 * (d - d * d / (s - t)));
}

// The half widening of a thin shared polygon, so that a decal seen edge on
// does not break up: 0 when it is at least a pixel wide across every edge.
double outline_width(const scene_primitive& p)
{
    const double s = sub_scale();
    const uint32_t n = p.vertex_count;
    double narrowest = std::numeric_limits<double>::infinity();
    double i_min = p.vertices[0].invz, i_max = p.vertices[0].invz;
    // For each edge, every vertex is measured along the edge's normal; the spread of those
    // distances is the polygon's width across that edge, and the smallest over all edges is kept.
    for (uint32_t i = 0; i < n; ++i) {
        i_min = std::min(i_min, p.vertices[i].invz);
        i_max = std::max(i_max, p.vertices[i].invz);
        const scene_vertex& a = p.vertices[i];
        const scene_vertex& b = p.vertices[(i + 1) % n];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double length = std::sqrt(ex * ex + ey * ey);
        // Zero-length edges are skipped; when every edge is skipped, narrowest stays infinite and
        // the test below returns 0.
        if (!(length > 0.0)) continue;
        double low = 0.0, high = 0.0;
        for (uint32_t k = 0; k < n; ++k) {
            const double c = (p.vertices[k].x - a.x) * ey - (p.vertices[k].y - a.y) * ex;
            low = std::min(low, c);
            high = std::max(high, c);
        }
        narrowest = std::min(narrowest, (high - low) / length);
    }
    // Polygons at least one low-resolution pixel (s render pixels) wide need no widening; a NaN
    // width also returns 0.
    if (!(narrowest < s)) return 0.0;
    // The line width at z = 1; times the nearest (i_max) or farthest (i_min) inverse depth it
    // gives the width an outline would have at that end.
    const double base = LINE_WIDTH * hires_scene.model_scale * projection_focal_length_x * s;
    const double r1 = soft_limit(base * i_max, s) - narrowest;
    const double r2 = soft_limit(base * i_min, s) - narrowest * i_min / i_max;
    // Capped so the widened polygon is never more than one low-resolution pixel across; halved
    // because the widening applies on both sides.
    const double widening = std::min(s - narrowest, std::max(r1, r2));
    return widening > 0.0 ? widening / 2.0 : 0.0;
}

// --- commands -------------------------------------------------------------

void polygon_command(const scene_vertex* v, uint32_t count, const draw_style& style)
{
    ampliview_polygon(v, count, &style);
}

double clamp_half_width(double h, double s)
{
    // Half widths stay between half a render pixel and half a low-resolution pixel; a width of 0
    // or NaN gives a line one render pixel wide.
    if (!(h >= 0.5)) return 0.5;
    return h > s / 2.0 ? s / 2.0 : h;
}

// A line from p0 to p1 as a quad of the given width at z = 1 (a one-pixel
// square when it has no length).
void line_command(const scene_vertex& p0, const scene_vertex& p1, double width, draw_style style)
{
    style.flags = static_cast<uint8_t>(style.flags | DRAW_STYLE_LINE);
    const double dx = p1.x - p0.x, dy = p1.y - p0.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    scene_vertex q[4];
    // A zero-length line is a one-pixel square at the rounded position: p0.x 3.4 covers x 3 to 4.
    if (length == 0.0) {
        const double x = std::floor(p0.x + 0.5), y = std::floor(p0.y + 0.5);
        q[0] = {x, y, p0.invz};
        q[1] = {x + 1.0, y, p0.invz};
        q[2] = {x + 1.0, y + 1.0, p0.invz};
        q[3] = {x, y + 1.0, p0.invz};
        polygon_command(q, 4, style);
        return;
    }
    const double s = sub_scale();
    // The half width shrinks with distance at each end separately, so a long line tapers. Width
    // 768 at invz 0.01 gives 3.84, clamped to 1 at scale 2.
    const double h0 = clamp_half_width(width * p0.invz * 0.5, s);
    const double h1 = clamp_half_width(width * p1.invz * 0.5, s);
    const double nx = -dy / length, ny = dx / length;
    // Each end is pushed out by half a pixel along the line, so joined segments overlap instead of
    // leaving gaps.
    const double mx = 0.5 * dx / length, my = 0.5 * dy / length;
    q[0] = {p0.x - mx + h0 * nx, p0.y - my + h0 * ny, p0.invz};
    q[1] = {p1.x + mx + h1 * nx, p1.y + my + h1 * ny, p1.invz};
    q[2] = {p1.x + mx - h1 * nx, p1.y + my - h1 * ny, p1.invz};
    q[3] = {p0.x - mx - h0 * nx, p0.y - my - h0 * ny, p0.invz};
    polygon_command(q, 4, style);
}

// The points of an ellipse around centre through the axis points a1 and a2,
// scaled by f, in x, y and inverse depth.
void ellipse(const scene_vertex& c, const scene_vertex& a1, const scene_vertex& a2, double f, uint32_t segments,
             scene_vertex* out)
{
    const uint32_t step = 1024 / segments;
    for (uint32_t k = 0; k < segments; ++k) {
        const uint16_t angle = static_cast<uint16_t>((k * step) & ANGLE_MASK);
        const double co = cos_fast(angle), si = sin_fast(angle);
        // The point is c + (a1 − c)·cos + (a2 − c)·sin; inverse depth follows the same formula, so
        // a tilted disc keeps a correct depth across its face.
        out[k].x = c.x + (a1.x - c.x) * co * f / Q14 + (a2.x - c.x) * si * f / Q14;
        out[k].y = c.y + (a1.y - c.y) * co * f / Q14 + (a2.y - c.y) * si * f / Q14;
        out[k].invz = c.invz + (a1.invz - c.invz) * co * f / Q14 + (a2.invz - c.invz) * si * f / Q14;
    }
}

void sphere_commands(const scene_primitive& p, const draw_style& style)
{
    // The ellipse is flat at the centre's inverse depth, with semi-axes of 0.5 and 0.40625 times
    // the projected width.
    const scene_vertex& c = p.vertices[0];
    const scene_vertex a1 = {c.x + 0.5 * p.width, c.y, c.invz};
    const scene_vertex a2 = {c.x, c.y + SPHERE_HEIGHT * p.width, c.invz};
    scene_vertex points[MAX_SEGMENTS];
    const uint32_t n = std::min(p.circle_segments, MAX_SEGMENTS);
    ellipse(c, a1, a2, 1.0, n, points);
    if (n < 3) line_command(points[0], points[n - 1], 0.0, style);
    else polygon_command(points, n, style);
}

void wheel_commands(const scene_primitive& p, draw_style style, uint16_t colour2, uint16_t wheel_colour)
{
    if (p.vertex_count < 4) return;
    // Vertex 0 is the centre of the facing rim, 1 and 2 its axis points, and 3 the first vertex of
    // the other rim; their difference is the offset that turns the rim into the tread.
    const scene_vertex& centre = p.vertices[0];
    const scene_vertex offset = {p.vertices[3].x - centre.x, p.vertices[3].y - centre.y,
                                 p.vertices[3].invz - centre.invz};
    const uint32_t n = std::min(p.circle_segments, MAX_SEGMENTS);
    scene_vertex outer[MAX_SEGMENTS], hub[MAX_SEGMENTS];
    ellipse(centre, p.vertices[1], p.vertices[2], 1.0, n, outer);
    ellipse(centre, p.vertices[1], p.vertices[2], HUB_FACTOR, n, hub);
    scene_vertex quad[4];
    // The tread first, as quads between each rim edge and its copy moved by the offset, in the
    // primitive's colour; then the ring between rim and hub in colour2; the hub disc last in
    // wheel_colour.
    for (uint32_t k = 0; k < n; ++k) {
        // (k + n − 1) % n wraps to the last point when k is 0, closing the ring.
        const scene_vertex& a = outer[(k + n - 1) % n];
        const scene_vertex& b = outer[k];
        quad[0] = a;
        quad[1] = b;
        quad[2] = {b.x + offset.x, b.y + offset.y, b.invz + offset.invz};
        quad[3] = {a.x + offset.x, a.y + offset.y, a.invz + offset.invz};
        polygon_command(quad, 4, style);
    }
    style.colour = colour2;
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t previous = (k + n - 1) % n;
        quad[0] = outer[previous];
        quad[1] = outer[k];
        quad[2] = hub[k];
        quad[3] = hub[previous];
        polygon_command(quad, 4, style);
    }
    style.colour = wheel_colour;
    if (n < 3) line_command(hub[0], hub[n - 1], 0.0, style);
    else polygon_command(hub, n, style);
}

// Draws the command buffer into the open frame, the depth window set up first
// when it does not belong to this scene yet.
int finish(int incremental_mode)
{
    // The depth window is set up again when the scene has not drawn since a clear or when the
    // high-resolution generation has changed.
    if (hires_scene.rendered_depth_valid == 0 || hires_generation() != rendered_generation) {
        hires_depth_begin(0, hires.render_width, 0, hires.render_height);
        hires_scene.rendered_depth_valid = 1;
        rendered_generation = hires_generation();
    }
    hires_target target;
    // A target that cannot be prepared ends the frame with 0 and ampliview_end is not called.
    if (hires_raster_prepare(&target) == 0) return 0;
    return ampliview_end(&target, incremental_mode);
}

// The ground plane is handed over only while shape3d_hires_ground_begin has enabled it.
void begin_commands() { ampliview_begin(hires_scene.ground_enabled != 0 ? &hires_scene.ground_plane : nullptr); }

} // namespace

void shape3d_hires_clear()
{
    hires_scene.ground_enabled = 0;
    hires_scene.ground_plane = hires_ground{};
    hires_scene.model_scale = 1.0;
    // Allocates the arrays on the first clear, so shapes[0] can be written below.
    ensure_capacity(0);
    current_shape = 0;
    hires_scene.current_family = 1;
    hires_scene.shapes[0] = shape_entry{1, 1};
    hires_scene.rendered_depth_valid = 0;
    // Only the entries used so far are emptied, so stale primitives are not drawn again.
    for (uint32_t i = 0; i < hires_scene.primitive_count; ++i) hires_scene.primitives[i].vertex_count = 0;
    hires_scene.primitive_count = 0;
}

void shape3d_hires_set_model_scale(double scale) { hires_scene.model_scale = scale; }

shape_entry* shape3d_hires_begin_shape(uint32_t first_primitive, uint32_t kind)
{
    // Later primitives of this shape start their family at first_primitive + 1, the same family a
    // non-shared primitive at that index takes.
    ensure_capacity(first_primitive);
    current_shape = first_primitive;
    hires_scene.current_family = first_primitive + 1;
    hires_scene.shapes[first_primitive] = shape_entry{kind, 1};
    return &hires_scene.shapes[first_primitive];
}

void shape3d_hires_set_shadow_receiver(uint32_t receiver)
{
    // Applies to the shape most recently begun; ignored when that index lies outside the arrays.
    if (current_shape < hires_scene.primitive_capacity) hires_scene.shapes[current_shape].shadow_receiver = receiver;
}

uint16_t shape3d_hires_clip_flags(double x, double y, double z)
{
    if (!(z > 0.0)) z = 1.0;
    // The window is widened by half a render pixel plus half a low-resolution pixel: 0.75 at scale
    // 2.
    const double v = 0.5 / sub_scale() + 0.5;
    const double cx = projection_center_x, cy = projection_center_y;
    const rect& w = select_rect_rc;
    const double fy = projection_focal_length_y * y;
    // The screen position cy − f·y/z is compared with each edge by multiplying through by z, which
    // avoids a division and keeps the sign, since z is made positive first.
    const double above = (cy - w.top + v) * z;
    const double below = (cy - w.bottom - 1 - v) * z;
    // The tolerance grows with the sizes of the compared terms, so only rounding-level differences
    // are absorbed.
    const double ey = (std::fabs(fy) + std::fabs(above) + std::fabs(below)) * OUTCODE_TOLERANCE;
    const double fx = projection_focal_length_x * x;
    const double left = (w.left - v - cx) * z;
    const double right = (w.right + 1 + v - cx) * z;
    const double ex = (std::fabs(fx) + std::fabs(left) + std::fabs(right)) * OUTCODE_TOLERANCE;
    uint16_t code = 0;
    if (fy > above + ey) code |= OUTCODE_ABOVE;
    if (fy < below - ey) code |= OUTCODE_BELOW;
    if (fx < left - ex) code |= OUTCODE_LEFT;
    if (fx > right + ex) code |= OUTCODE_RIGHT;
    return code;
}

void shape3d_hires_project(const shape3d_hires_vertex* vertex, scene_vertex* projected) { *projected = project(*vertex); }

void shape3d_hires_queue(uint32_t index, uint16_t type, uint16_t count, const uint8_t* indexes,
                         const shape3d_hires_vertex* vertices, uint16_t flags)
{
    ensure_capacity(index);
    if (hires_scene.primitive_count < index + 1) hires_scene.primitive_count = index + 1;
    // Reset first, so a primitive refused below stays empty and is neither drawn nor bounded.
    scene_primitive& p = hires_scene.primitives[index];
    p.vertex_count = 0;
    p.width = 0.0;
    p.receiver_surface = 0;
    p.circle_segments = MAX_SEGMENTS;
    // The classic path hands no vertices: nothing is projected there.
    if (hires_enabled() == 0 || count < 1 || count > MAX_PRIMITIVE_VERTICES || indexes == nullptr || vertices == nullptr)
        return;
    auto at = [&](uint32_t k) -> const shape3d_hires_vertex& { return vertices[indexes[k]]; };
    const double s = sub_scale();
    uint32_t n = 0;
    switch (type) {
    case SCENE_POLYGON: {
        // Starting from the last vertex includes the closing edge. Each edge that crosses the near
        // plane adds its crossing point, and each vertex in front is kept.
        const shape3d_hires_vertex* previous = &at(count - 1u);
        for (uint32_t k = 0; k < count; ++k) {
            const shape3d_hires_vertex& current = at(k);
            if (in_front(current) != in_front(*previous)) p.vertices[n++] = project_near(*previous, current);
            if (in_front(current)) p.vertices[n++] = project(current);
            previous = &current;
        }
        break;
    }
    case SCENE_WHEEL: {
        // Mend: a wheel needs its six vertices.
        if (count < WHEEL_VERTICES) break;
        const scene_vertex a = project(at(0)), b = project(at(1)), c = project(at(2));
        // The sign of the rim triangle's screen area picks the rim facing the camera: vertices 0
        // to 3 when positive, otherwise 3, 4, 5 and 0.
        p.wheel_face = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0.0 ? 0 : 3;
        for (uint32_t k = 0; k < 4; ++k) p.vertices[k] = project(at((p.wheel_face + k) % WHEEL_VERTICES));
        n = 4;
        break;
    }
    case SCENE_LINE: {
        // Mend: a line with both ends behind the near plane is not drawn (its
        // near-plane point would lie behind the camera).
        if (count < 2 || (!in_front(at(0)) && !in_front(at(1)))) break;
        // An end behind the near plane is replaced by the segment's crossing point.
        p.vertices[0] = in_front(at(0)) ? project(at(0)) : project_near(at(0), at(1));
        p.vertices[1] = in_front(at(1)) ? project(at(1)) : project_near(at(0), at(1));
        // The width is in render pixels at z = 1; line_command multiplies it by each end's inverse
        // depth.
        p.width = LINE_WIDTH * hires_scene.model_scale * projection_focal_length_x * s;
        n = 2;
        break;
    }
    case SCENE_SPHERE: {
        // Mend: a sphere whose centre lies behind the near plane is not drawn
        // (its width would divide by a depth of 0 or less).
        if (count < 2 || !in_front(at(0))) break;
        const double dx = at(1).x - at(0).x, dy = at(1).y - at(0).y, dz = at(1).z - at(0).z;
        p.vertices[0] = project(at(0));
        p.vertices[1] = project(at(1));
        // The distance from centre to vertex 1, projected at the centre's depth.
        p.width = projection_focal_length_x * std::sqrt(dx * dx + dy * dy + dz * dz) * s / at(0).z;
        n = 2;
        break;
    }
    default:
        // Other types are projected vertex by vertex without near clipping; count is at most 10
        // here.
        for (uint32_t k = 0; k < count; ++k) p.vertices[k] = project(at(k));
        n = count;
        break;
    }
    p.vertex_count = n;
    // A primitive with no vertices left gets no shape or family.
    if (n == 0) return;
    p.shape = current_shape;
    p.shared = (flags & PRIMITIVE_SHARED) != 0 ? 1 : 0;
    // Shapes that write no depth keep 64 segments; others choose from the projected size.
    if (hires_scene.shapes[current_shape].kind != SHAPE_KIND_NO_DEPTH &&
        (type == SCENE_SPHERE || type == SCENE_WHEEL)) {
        double q;
        if (type == SCENE_WHEEL) {
            const scene_vertex& c = p.vertices[0];
            q = squared(p.vertices[1].x - c.x) + squared(p.vertices[1].y - c.y) + squared(p.vertices[2].x - c.x) +
                squared(p.vertices[2].y - c.y);
        } else {
            q = squared(0.5 * p.width) + squared(SPHERE_HEIGHT * p.width);
        }
        p.circle_segments = segments_for(q);
    }
    if (p.shared != 0 && type == SCENE_POLYGON) p.width = outline_width(p);
    // A shared primitive joins the current family; any other starts its own family, index + 1, and
    // makes it current. Primitive 5 non-shared gets family 6, and primitive 6 shared after it also
    // gets 6.
    if (p.shared != 0) {
        p.family = hires_scene.current_family;
    } else {
        p.family = index + 1;
        hires_scene.current_family = index + 1;
    }
}

int shape3d_hires_polygon_visible(uint32_t index, int cull)
{
    if (index >= hires_scene.primitive_capacity) return 0;
    const scene_primitive& p = hires_scene.primitives[index];
    if (p.vertex_count < 3) return 0;
    const double s = sub_scale();
    const double w = p.width;
    const rect& r = select_rect_rc;
    // Rejected only when every vertex lies beyond the same window edge, with the window widened by
    // the outline widening.
    bool above = true, below = true, left = true, right = true;
    for (uint32_t i = 0; i < p.vertex_count; ++i) {
        const scene_vertex& v = p.vertices[i];
        above = above && v.y < s * r.top - w;
        below = below && v.y >= s * (r.bottom + 1) + w;
        left = left && v.x < s * r.left - w;
        right = right && v.x >= s * (r.right + 1) + w;
    }
    if (above || below || left || right) return 0;
    if (cull != 0) {
        const scene_vertex& v0 = p.vertices[0];
        double area = 0.0;
        // The polygon's signed area, summed as a fan of triangles from vertex 0; zero or NaN area
        // is culled as well.
        for (uint32_t i = 1; i + 1 < p.vertex_count; ++i) {
            const scene_vertex& a = p.vertices[i];
            const scene_vertex& b = p.vertices[i + 1];
            area += (a.x - v0.x) * (b.y - v0.y) - (a.y - v0.y) * (b.x - v0.x);
        }
        if (!(area > 0.0)) return 0;
    }
    return 1;
}

int shape3d_hires_family_receives_shadow(uint32_t family, uint32_t* receiver_surface)
{
    // Mend: a family the scene does not hold receives nothing (it is read
    // from the depth buffer and indexes the primitives).
    const uint32_t primitive = family - 1;
    if (family == 0 || primitive >= hires_scene.primitive_count || primitive >= hires_scene.primitive_capacity)
        return 0;
    const scene_primitive& p = hires_scene.primitives[primitive];
    if (p.shape >= hires_scene.primitive_capacity || hires_scene.shapes[p.shape].shadow_receiver == 0) return 0;
    *receiver_surface = p.receiver_surface;
    return 1;
}

int shape3d_hires_link_receiver(uint32_t primitive, uint32_t receiver_surface)
{
    if (primitive >= hires_scene.primitive_count || primitive >= hires_scene.primitive_capacity) return 0;
    hires_scene.primitives[primitive].receiver_surface = receiver_surface;
    return 1;
}

uint32_t shape3d_hires_wheel_face(uint32_t index)
{
    // 0 for indices outside the arrays.
    return index < hires_scene.primitive_capacity ? hires_scene.primitives[index].wheel_face : 0;
}

void shape3d_hires_update_bounds(uint32_t index, uint16_t type, rect* bounds)
{
    if (index >= hires_scene.primitive_capacity) return;
    const scene_primitive& p = hires_scene.primitives[index];
    if (p.vertex_count == 0) return;
    // Mend: a primitive that is not finite changes nothing (its box could
    // not be converted to pixels).
    if (!std::isfinite(p.width)) return;
    // Any NaN or infinite coordinate leaves the bounds unchanged.
    for (uint32_t i = 0; i < p.vertex_count; ++i)
        if (!std::isfinite(p.vertices[i].x) || !std::isfinite(p.vertices[i].y)) return;
    const double s = sub_scale();
    double left, right, top, bottom;
    // Each call resets the extremes, then covers the vertices from first to end, each widened by
    // widen.
    auto cover = [&](uint32_t first, uint32_t end, double widen) {
        left = top = std::numeric_limits<double>::infinity();
        right = bottom = -std::numeric_limits<double>::infinity();
        for (uint32_t i = first; i < end; ++i) {
            left = std::min(left, p.vertices[i].x - widen);
            right = std::max(right, p.vertices[i].x + widen);
            top = std::min(top, p.vertices[i].y - widen);
            bottom = std::max(bottom, p.vertices[i].y + widen);
        }
    };
    switch (type & TYPE_MASK) {
    case SCENE_SPHERE: {
        const scene_vertex& c = p.vertices[0];
        left = c.x - 0.5 * p.width;
        right = c.x + 0.5 * p.width;
        top = c.y - SPHERE_HEIGHT * p.width;
        bottom = c.y + SPHERE_HEIGHT * p.width;
        break;
    }
    case SCENE_WHEEL: {
        if (p.vertex_count < 4) return;
        const scene_vertex* v = p.vertices;
        const double wx = std::fabs(v[1].x - v[0].x) + std::fabs(v[2].x - v[0].x);
        const double wy = std::fabs(v[1].y - v[0].y) + std::fabs(v[2].y - v[0].y);
        // The box of both rim centres, grown by the summed axis extents, covers both rim ellipses
        // and the tread between them.
        left = std::min(v[0].x, v[3].x) - wx;
        right = std::max(v[0].x, v[3].x) + wx;
        top = std::min(v[0].y, v[3].y) - wy;
        bottom = std::max(v[0].y, v[3].y) + wy;
        break;
    }
    case SCENE_POLYGON: cover(0, p.vertex_count, p.width); break;
    // Half a low-resolution pixel is the widest half width clamp_half_width allows, plus the half
    // pixel each end is extended.
    case SCENE_LINE: cover(0, p.vertex_count, 0.5 * s + 0.5); break;
    case SCENE_POINT: cover(0, 1, 0.0); break;
    default: cover(0, p.vertex_count, 0.0); break;
    }
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom)) return;
    const double width = hires.render_width, height = hires.render_height;
    // Boxes entirely outside the render area change nothing.
    if (right < 0.0 || left >= width || bottom < 0.0 || top >= height) return;
    // Each conversion below is of a value inside the render area.
    const int16_t l = left <= 0.0 ? 0 : static_cast<int16_t>(left / s);
    const int16_t t = top <= 0.0 ? 0 : static_cast<int16_t>(top / s);
    const int16_t r = right >= width - s ? HIRES_LOW_WIDTH : static_cast<int16_t>(std::ceil(right / s) + 1.0);
    const int16_t b = bottom >= height - s ? HIRES_LOW_HEIGHT : static_cast<int16_t>(std::ceil(bottom / s) + 1.0);
    // Only ever grows the rectangle the caller passed in.
    bounds->left = std::min(bounds->left, l);
    bounds->top = std::min(bounds->top, t);
    bounds->right = std::max(bounds->right, r);
    bounds->bottom = std::max(bounds->bottom, b);
}

void shape3d_hires_ground_begin(int16_t x, int16_t y, int16_t z)
{
    (void)x;
    (void)z;
    hires_scene.ground_enabled = 0;
    // A camera at or below ground height, or a zero focal length, leaves the ground off.
    if (hires_enabled() == 0 || y <= 0 || projection_focal_length_x == 0 || projection_focal_length_y == 0) return;
    double m[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = mat_temp.m[r][c];
    // The determinant of the camera matrix; the products below are its cofactors divided by it,
    // giving entries of the inverse matrix.
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[2][1] * m[1][2]) -
                       m[1][0] * (m[0][1] * m[2][2] - m[2][1] * m[0][2]) +
                       m[2][0] * (m[1][2] * m[0][1] - m[1][1] * m[0][2]);
    if (det == 0.0) return;
    const double s = sub_scale();
    const double w = -Q14 / (det * y);
    const double a = (m[2][1] * m[0][2] - m[0][1] * m[2][2]) * w / (projection_focal_length_x * s);
    const double b = -(m[2][2] * m[0][0] - m[0][2] * m[2][0]) * w / (projection_focal_length_y * s);
    // The 0.5 terms move the plane to pixel centres, so evaluating at integer pixel x gives the
    // inverse depth at x + 0.5.
    const double c = (0.5 - projection_center_x * s) * a + (m[2][0] * m[0][1] - m[0][0] * m[2][1]) * w +
                     (0.5 - s * projection_center_y) * b;
    hires_scene.ground_plane = hires_ground{a, b, c};
    hires_scene.ground_enabled = 1;
}

void shape3d_hires_batch_begin()
{
    // Opens the one command buffer that every shape3d_hires_render call adds to until
    // shape3d_hires_batch_end.
    batching = 1;
    begin_commands();
}

void shape3d_hires_render(uint32_t index, uint16_t type, uint16_t colour, uint16_t colour2, uint16_t wheel_colour,
                          uint16_t material_mode, uint16_t pattern)
{
    if (batching == 0) begin_commands();
    if (index >= hires_scene.primitive_capacity || hires_scene.primitives[index].vertex_count == 0) return;
    const scene_primitive& p = hires_scene.primitives[index];
    draw_style style{};
    // index + 1 is the family of a non-shared primitive; shared ones take their stored family
    // below.
    style.family = index + 1;
    style.colour = colour;
    style.colour2 = colour2;
    style.pattern = pattern;
    style.material_mode = static_cast<uint8_t>(material_mode);
    style.scale = hires.render_scale;
    if (hires_scene.shapes[p.shape].kind == SHAPE_KIND_NO_DEPTH) style.flags |= DRAW_STYLE_NO_DEPTH;
    if (p.shared != 0) {
        style.flags |= DRAW_STYLE_SHARED;
        style.family = p.family;
    }
    // In two-colour mode the two colours change places before drawing.
    if (material_mode == MATERIAL_TWO_COLOUR) std::swap(style.colour, style.colour2);
    // Ghost primitives lose their colours and are drawn with a fixed hole pattern.
    if ((type & SCENE_GHOST) != 0) {
        style.colour = 0;
        style.pattern = GHOST_PATTERN;
        style.material_mode = MATERIAL_HOLES;
        style.colour2 = 0;
        wheel_colour = 0;
    }
    const uint32_t n = p.vertex_count;
    switch (type & TYPE_MASK) {
    case SCENE_POLYGON:
        if (n >= 3) {
            polygon_command(p.vertices, n, style);
            // A thin shared polygon also gets its edges drawn as lines one render pixel wide,
            // because width 0 clamps to half a pixel.
            if (p.width > 0.0)
                for (uint32_t i = 0; i < n; ++i) line_command(p.vertices[i], p.vertices[(i + 1) % n], 0.0, style);
        } else {
            // A polygon clipped to one or two vertices is drawn as a line, or a one-pixel square
            // when both ends coincide.
            line_command(p.vertices[0], p.vertices[n - 1], p.width, style);
        }
        break;
    case SCENE_LINE:
        if (n >= 2) line_command(p.vertices[0], p.vertices[1], p.width, style);
        break;
    case SCENE_POINT: line_command(p.vertices[0], p.vertices[0], 0.0, style); break;
    case SCENE_SPHERE: sphere_commands(p, style); break;
    // colour2 is read from the style, so it is taken after the two-colour swap and ghost handling.
    case SCENE_WHEEL: wheel_commands(p, style, style.colour2, wheel_colour); break;
    default: break;
    }
    // An unbatched call draws its buffer at once, in incremental mode.
    if (batching == 0) finish(1);
}

int shape3d_hires_batch_end()
{
    batching = 0;
    // Draws the whole scene in non-incremental mode; returns 0 when the target cannot be prepared.
    return finish(0);
}

void shape3d_hires_module_reset()
{
    std::free(hires_scene.primitives);
    std::free(hires_scene.shapes);
    // Restores the start state, so the next clear allocates again from SCENE_INITIAL_CAPACITY.
    hires_scene = start_state();
    current_shape = 0;
    batching = 0;
    rendered_generation = 0;
}
