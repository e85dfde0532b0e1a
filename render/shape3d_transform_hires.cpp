// SPDX-License-Identifier: GPL-2.0-or-later
// The high-resolution path of the transformation: the same stream walk, masks
// and view-direction sectors as the classic path, with the vertices in
// double precision and the projection, culling and bounds of the
// high-resolution scene.
#include "render/shape3d_transform_hires.h"

#include <cmath>
#include <cstring>

#include "platform/platform_hooks.h"
#include "render/ampliview_scene.h"
#include "render/drawing_target.h"
#include "render/material_lists.h"
#include "render/shape3d_camera.h"
#include "render/shape3d_transform.h"
#include "runtime/shape3d_bank.h"

// Turns one object instance into entries of the high-resolution scene.
// shape3d_transform_and_queue_hires fills the per-object state, rejects the object through a
// pre-test on its first eight vertices, offers shadow-receiving polygons, sets the view-direction
// masks, then walks the primitive stream and hands each primitive to queue_primitive. Vertices are
// computed lazily through vertex_state, which caches each camera-space position and its outcode by
// index, so a vertex shared by many primitives is transformed once per object. The classic
// shape3d_cache still supplies the object matrix for the sectors and the two masks that the
// stream's mask tables are tested against.
shape3d_hires_cache shape3d_hires_state;

namespace {

constexpr double Q14 = 16384.0;
constexpr double NEAR_Z = 12.0;
constexpr uint16_t OUTCODE_ALL = 15;
constexpr int PRETEST_MIN_VERTICES = 9;
constexpr int PRETEST_VERTICES = 8;
constexpr uint16_t MAX_VERTICES = 255;
constexpr uint8_t KIND_POLYGON = 0;
constexpr uint8_t KIND_LINE = 1;
constexpr uint8_t KIND_SPHERE = 2;
constexpr uint8_t KIND_WHEEL = 3;
constexpr uint8_t KIND_NEVER = 4;
constexpr uint8_t GHOST_BIT = 0x80;
constexpr uint32_t SHAPE_KIND_DEPTH = 1;
constexpr uint32_t SHAPE_KIND_NO_DEPTH = 2;
constexpr uint8_t NO_SHADOW_COLLECTION = SHAPE_FLAG_GHOST | SHAPE_FLAG_NO_DEPTH | SHAPE_FLAG_NO_RECEIVER;
constexpr uint16_t RECEIVER_MAX_POINTS = 10;

const shape3d* current;

// The Q14 product of two Q14 matrices, kept exact in double.
void product(const matrix3& a, const matrix3& b, double out[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = (static_cast<double>(a.m[i][0]) * b.m[0][j] + static_cast<double>(a.m[i][1]) * b.m[1][j] +
                         static_cast<double>(a.m[i][2]) * b.m[2][j]) /
                        Q14;
}

void object_setup(const transformed_shape* t)
{
    shape3d_hires_cache& c = shape3d_hires_state;
    // Every byte becomes VERTEX_NOT_COMPUTED, so each vertex is transformed on first use; the
    // all-ones visibility mask and zero facing mask stay in force whenever the view sectors are
    // not set.
    std::memset(c.vertex_state, VERTEX_NOT_COMPUTED, sizeof c.vertex_state);
    shape3d_cache.visibility_mask = 0xFFFFFFFFu;
    shape3d_cache.facing_mask = 0;
    const matrix3 rotation = *mat_rot_zxy(static_cast<uint16_t>(t->roll), static_cast<uint16_t>(t->pitch),
                                          static_cast<uint16_t>(t->yaw), 0);
    // The classic object matrix serves the view-direction sectors.
    mat_multiply(&rotation, &mat_temp, &shape3d_cache.object_matrix);
    // As a row-vector matrix this double product applies the object's rotation and then the camera
    // in one step, so vertices need a single rotation.
    product(rotation, mat_temp, c.object_matrix);
    const shape3d_hires_vertex position = {static_cast<double>(t->x), static_cast<double>(t->y),
                                           static_cast<double>(t->z)};
    if ((t->flags & SHAPE_FLAG_CAMERA_SPACE) != 0) {
        c.origin = position;
    } else {
        double camera[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) camera[i][j] = mat_temp.m[i][j];
        c.origin = shape3d_hires_rotate(position, camera);
    }
}

uint8_t vertex_state(uint8_t index)
{
    shape3d_hires_cache& c = shape3d_hires_state;
    if (c.vertex_state[index] != VERTEX_NOT_COMPUTED) return c.vertex_state[index];
    const vector3 raw = shape3d_stream_vertex(current, index);
    shape3d_hires_vertex v = {static_cast<double>(raw.x), static_cast<double>(raw.y), static_cast<double>(raw.z)};
    if (shape_half_scale != 0) v = {v.x * 0.5, v.y * 0.5, v.z * 0.5};
    v = shape3d_hires_rotate(v, c.object_matrix);
    v = {v.x + c.origin.x, v.y + c.origin.y, v.z + c.origin.z};
    c.vertices[index] = v;
    // Written so that a depth that is not a number counts as near.
    if (v.z >= NEAR_Z) {
        c.vertex_state[index] = VERTEX_IN_FRONT;
        // Outcodes are written only for vertices in front, and both readers check for
        // VERTEX_IN_FRONT before reading one.
        c.outcodes[index] = render_hooks.shape3d_hires_clip_flags(v.x, v.y, v.z);
    } else {
        c.vertex_state[index] = VERTEX_NEAR;
    }
    return c.vertex_state[index];
}

// The pre-test of a shape of 9 or more vertices on its first 8: false when
// the object cannot show.
bool pretest()
{
    if (current->vertex_count < PRETEST_MIN_VERTICES) return true;
    // Each in-front vertex ANDs its outcode in; once the result is 0, no window edge has all of
    // them outside and the object passes. Example: eight vertices all flagged left of the window
    // keep that bit to the end of the loop.
    uint16_t outside = OUTCODE_ALL;
    bool near = false, in_front = false;
    for (int i = 0; i < PRETEST_VERTICES; ++i) {
        const uint8_t v = static_cast<uint8_t>(i);
        if (vertex_state(v) == VERTEX_NEAR) {
            near = true;
            continue;
        }
        in_front = true;
        outside &= shape3d_hires_state.outcodes[v];
        if (outside == 0) return true;
    }
    // Reached only when the in-front vertices share an outside bit or there are none: the object
    // still passes when it has both near and in-front vertices, as it then crosses the near plane.
    return in_front && near;
}

void prepare_visibility(const transformed_shape* t)
{
    const double reach = 2.0 * t->cull_radius;
    const shape3d_hires_vertex& o = shape3d_hires_state.origin;
    // Within twice the cull radius on both x and z the sectors are skipped: cull_radius 100 with
    // the origin at x 150, z -50 is under 200 on both, so every primitive passes the mask test and
    // every single-sided polygon carries the cull flag.
    if (std::fabs(o.x) < reach && std::fabs(o.z) < reach) return;
    shape3d_set_view_sector(t->y);
}

uint16_t paint_of(const shape3d_stream_primitive& pv)
{
    return pv.paint == BACKLIGHT_PAINT ? backlights_paint_override : pv.paint;
}

// While cars cast shadows (at a render scale above 1): the object's polygons
// that may receive one, when the box of its first 8 vertices may hold a
// shadow. Each gets its receiver number by stream position.
void collect_shadow_polygons(const transformed_shape* t)
{
    shape3d_hires_cache& c = shape3d_hires_state;
    // Cleared before any early return, so queue_primitive never reads receiver numbers of an
    // earlier object.
    std::memset(c.receivers, 0, sizeof c.receivers);
    if (render_hooks.shape3d_hires_shadows_active() == 0 || platform_hooks.hires_render_width() <= SCREEN_WIDTH ||
        (t->flags & NO_SHADOW_COLLECTION) != 0)
        return;
    shape3d_hires_vertex points[RECEIVER_MAX_POINTS];
    const uint16_t probes = current->vertex_count < PRETEST_VERTICES ? current->vertex_count : PRETEST_VERTICES;
    for (uint16_t i = 0; i < probes; ++i) {
        vertex_state(static_cast<uint8_t>(i));
        points[i] = c.vertices[i];
    }
    if (render_hooks.shape3d_hires_shadow_overlap(points, probes) == 0) return;
    const uint16_t paints = current->paint_count;
    // The same variant choice as the main walk, so both walks see the same paints.
    const uint16_t variant = t->material < paints ? t->material : 0;
    const uint8_t* p = current->primitives;
    for (uint32_t g = 0; g < current->primitive_count && g < SHAPE3D_HIRES_RECEIVER_PRIMITIVES; ++g) {
        shape3d_stream_primitive pv;
        if (!shape3d_stream_next(current, &p, variant, g, &pv)) break;
        if (primtypetab[pv.type] != KIND_POLYGON || pv.index_count < 3 || pv.index_count > RECEIVER_MAX_POINTS ||
            (pv.flags & PRIMITIVE_ATTACHED) != 0)
            continue;
        const uint16_t paint = paint_of(pv);
        const uint16_t fill = material_lookup(material_patlist_ptr_cpy, paint);
        // Fills above the two-colour kind are skipped, and a patterned fill also needs a nonzero
        // entry in the second pattern list; whether it is patterned is passed to the hook.
        if (fill > MATERIAL_FILL_TWO_COLOUR ||
            (fill == MATERIAL_FILL_PATTERNED && material_lookup(material_patlist2_ptr_cpy, paint) == 0))
            continue;
        bool in_range = true;
        for (int k = 0; k < pv.index_count && in_range; ++k) {
            const uint8_t v = pv.indexes[k];
            in_range = v < current->vertex_count;
            if (!in_range) break;
            vertex_state(v);
            points[k] = c.vertices[v];
        }
        if (!in_range) continue;
        // Stored by stream position g, which queue_primitive reads back as pv.index.
        c.receivers[g] = render_hooks.shape3d_hires_shadow_polygon(points, pv.index_count,
                                                                   fill == MATERIAL_FILL_PATTERNED ? 1 : 0);
    }
}

// Queues one primitive into the high-resolution scene: true when it was kept.
bool queue_primitive(const transformed_shape* t, const shape3d_stream_primitive& pv)
{
    // The primitive's cull1 mask must share a bit with the view-sector mask; the all-ones mask
    // from object setup lets every primitive through.
    if ((shape3d_stream_mask(current, current->cull1, pv.index) & shape3d_cache.visibility_mask) == 0) return false;
    const uint8_t kind = primtypetab[pv.type];
    if (kind == KIND_NEVER || pv.index_count == 0) return false;
    bool some_near = false, some_front = false;
    uint16_t outside = OUTCODE_ALL;
    for (int k = 0; k < pv.index_count; ++k) {
        const uint8_t v = pv.indexes[k];
        if (vertex_state(v) == VERTEX_NEAR) {
            some_near = true;
        } else {
            some_front = true;
            outside &= shape3d_hires_state.outcodes[v];
        }
    }
    // Non-polygons with a near vertex are dropped, except a line that also has a vertex in front,
    // so spheres and wheels are kept only wholly in front.
    if (kind != KIND_POLYGON && some_near && !(kind == KIND_LINE && some_front)) return false;
    // The scene's next entry index, given to every hook for this primitive; it advances only in
    // ampliview_scene_append, so a primitive dropped after being handed to a hook leaves the index
    // to the next one.
    const uint32_t index = ampliview_scene_count;
    if (kind == KIND_SPHERE || kind == KIND_WHEEL) {
        render_hooks.shape3d_hires_queue(index, kind, pv.index_count, pv.indexes, shape3d_hires_state.vertices,
                                         pv.flags);
        // Starts as an empty box; the sphere or wheel is kept only when the hook grows it into a
        // nonempty one.
        rect probe = {320, 0, 200, 0};
        render_hooks.shape3d_hires_update_bounds(index, kind, &probe);
        if (probe.left >= probe.right || probe.top >= probe.bottom) return false;
    } else {
        // Needs a vertex in front and, when none is near, no shared outside bit: a triangle wholly
        // left of the window is dropped, one straddling the near plane goes on.
        if (!some_front || (!some_near && outside != 0)) return false;
        render_hooks.shape3d_hires_queue(index, kind, pv.index_count, pv.indexes, shape3d_hires_state.vertices,
                                         pv.flags);
        if (kind == KIND_POLYGON) {
            // Single-sided polygons whose cull2 mask misses the facing mask are handed over with
            // the cull flag, and the hook's answer decides whether they stay.
            const bool cull = (pv.flags & PRIMITIVE_DOUBLE_SIDED) == 0 &&
                              (shape3d_stream_mask(current, current->cull2, pv.index) & shape3d_cache.facing_mask) == 0;
            if (render_hooks.shape3d_hires_polygon_visible(index, cull ? 1 : 0) == 0) return false;
        }
    }
    if (pv.index < SHAPE3D_HIRES_RECEIVER_PRIMITIVES && shape3d_hires_state.receivers[pv.index] != 0)
        render_hooks.shape3d_hires_set_shadow_surface(index, shape3d_hires_state.receivers[pv.index]);
    if ((t->flags & SHAPE_FLAG_GROW_RECT) != 0 && t->bounds != nullptr)
        render_hooks.shape3d_hires_update_bounds(index, kind, t->bounds);
    const uint16_t paint = paint_of(pv);
    const uint8_t stored_kind = (t->flags & SHAPE_FLAG_GHOST) != 0 ? static_cast<uint8_t>(kind | GHOST_BIT) : kind;
    ampliview_scene_append(paint, stored_kind);
    return true;
}

} // namespace

shape3d_hires_vertex shape3d_hires_rotate(const shape3d_hires_vertex& v, const double m[3][3])
{
    // Row vector times matrix: x' = (x*m00 + y*m10 + z*m20) / Q14; with 16384 on the diagonal and
    // 0 elsewhere the vertex comes back unchanged.
    return shape3d_hires_vertex{(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0]) / Q14,
                                (v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1]) / Q14,
                                (v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]) / Q14};
}

int16_t shape3d_transform_and_queue_hires(const transformed_shape* t)
{
    current = t->shape;
    // Vertex indexes are uint8_t and the caches hold 256 entries, so a larger shape returns 1
    // before any state changes.
    if (current->vertex_count > MAX_VERTICES) return 1;
    object_setup(t);
    if (current->vertex_count == 0) return -1;
    const bool visible = pretest();
    // Receivers are collected before the visibility verdict is acted on, so an object failing the
    // pre-test can still receive shadows.
    collect_shadow_polygons(t);
    if (!visible) return -1;
    if ((t->flags & SHAPE_FLAG_CAMERA_SPACE) == 0) prepare_visibility(t);
    render_hooks.shape3d_hires_begin_shape(ampliview_scene_count,
                                           (t->flags & SHAPE_FLAG_NO_DEPTH) != 0 ? SHAPE_KIND_NO_DEPTH : SHAPE_KIND_DEPTH);
    render_hooks.shape3d_hires_set_shadow_receiver((t->flags & (SHAPE_FLAG_GHOST | SHAPE_FLAG_NO_RECEIVER)) == 0 ? 1 : 0);

    const uint16_t paints = current->paint_count;
    const uint16_t variant = t->material < paints ? t->material : 0;
    const uint8_t* p = current->primitives;
    bool added = false;
    bool leader_skipped = false; // the last primitive without the attached flag was not kept
    for (uint32_t g = 0; g < current->primitive_count; ++g) {
        shape3d_stream_primitive pv;
        if (!shape3d_stream_next(current, &p, variant, g, &pv)) break;
        const bool attached = (pv.flags & PRIMITIVE_ATTACHED) != 0;
        // Attached primitives follow the last non-attached one: in P, A, A, Q, A with P dropped
        // and Q kept, both As after P are skipped untested and the last A is tested; an attached
        // primitive's own result never changes leader_skipped.
        if (attached && leader_skipped) continue;
        const bool kept = queue_primitive(t, pv);
        if (kept) added = true;
        if (!attached) leader_skipped = !kept;
    }
    return added ? 0 : -1;
}

void shape3d_transform_hires_reset()
{
    std::memset(&shape3d_hires_state, 0, sizeof shape3d_hires_state);
    current = nullptr;
}
