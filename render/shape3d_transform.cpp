// SPDX-License-Identifier: GPL-2.0-or-later
// The classic path of shape3d_transform_and_queue, in 16-bit fixed point with
// the DOS program's rounding. Points of a record are written straight into the
// queue's buffer, as the DOS program wrote them.
#include "render/shape3d_transform.h"

#include <cstring>

#include "platform/le_access.h"
#include "render/polyinfo_queue.h"
#include "render/projection.h"
#include "render/render_hooks.h"
#include "render/shape3d_camera.h"
#include "render/shape3d_transform_hires.h"
#include "runtime/legacy_int.h"
#include "runtime/projection_state.h"
#include "runtime/shape3d_bank.h"
#include "runtime/vector_helpers.h"

shape3d_transform_cache shape3d_cache;
uint8_t backlights_paint_override = BACKLIGHT_PAINT;
uint16_t shape_view_direction_sector;

namespace {

constexpr uint16_t OUTCODE_ALL = 15;
constexpr int PRETEST_VERTICES = 8;
constexpr int PRETEST_FLAT_VERTICES = 4;
constexpr uint16_t MAX_VERTICES = 255;
constexpr int16_t SECTOR_PROBE_Z = 4096;

enum class outcome { queued, skipped, full };

const shape3d* current_shape;

vector3 read_vertex(const shape3d* shape, uint32_t index) { return shape3d_stream_vertex(shape, index); }

uint32_t read_mask(const uint8_t* masks, uint32_t index) { return shape3d_stream_mask(current_shape, masks, index); }

void cache_vertex(uint8_t index)
{
    vector3 v = read_vertex(current_shape, index);
    if (shape_half_scale != 0) v = vector3{sar16(v.x, 1), sar16(v.y, 1), sar16(v.z, 1)};
    vector3 c;
    mat_mul_vector(&v, &shape3d_cache.object_matrix, &c);
    c.x = as_i16(c.x + shape3d_cache.origin.x);
    c.y = as_i16(c.y + shape3d_cache.origin.y);
    c.z = as_i16(c.z + shape3d_cache.origin.z);
    shape3d_cache.vertices[index] = c;
    if (c.z >= NEAR_PLANE_Z) {
        shape3d_cache.vertex_state[index] = VERTEX_IN_FRONT;
        vector_to_point(&c, shape3d_cache.points[index]);
    } else {
        shape3d_cache.vertex_state[index] = VERTEX_NEAR;
    }
}

uint8_t vertex_state(uint8_t index)
{
    if (shape3d_cache.vertex_state[index] == VERTEX_NOT_COMPUTED) cache_vertex(index);
    return shape3d_cache.vertex_state[index];
}

void object_setup(const transformed_shape* t)
{
    std::memset(shape3d_cache.vertex_state, VERTEX_NOT_COMPUTED, sizeof shape3d_cache.vertex_state);
    shape3d_cache.visibility_mask = 0xFFFFFFFFu;
    shape3d_cache.facing_mask = 0;
    const matrix3 rotation = *mat_rot_zxy(static_cast<uint16_t>(t->roll), static_cast<uint16_t>(t->pitch),
                                          static_cast<uint16_t>(t->yaw), 0);
    mat_multiply(&rotation, &mat_temp, &shape3d_cache.object_matrix);
    const vector3 position = {t->x, t->y, t->z};
    if ((t->flags & SHAPE_FLAG_CAMERA_SPACE) != 0)
        shape3d_cache.origin = position;
    else
        mat_mul_vector(&position, &mat_temp, &shape3d_cache.origin);
    shape_polygon_predecessor = polygon_insertion_cursor = polygon_list_tail;
    shape_polygon_count = 0;
}

// The bounding pre-test on the shape's first vertices: true when the object
// may be visible.
bool bounding_pretest(const transformed_shape* t)
{
    const uint16_t n = current_shape->vertex_count;
    int tested = n < PRETEST_VERTICES ? n : PRETEST_VERTICES;
    if (n > PRETEST_FLAT_VERTICES && read_vertex(current_shape, 4).y == read_vertex(current_shape, 0).y)
        tested = PRETEST_FLAT_VERTICES;
    uint16_t outside = OUTCODE_ALL;
    bool near = false, in_front = false;
    for (int i = 0; i < tested; ++i) {
        const uint8_t v = static_cast<uint8_t>(i);
        if (vertex_state(v) == VERTEX_NEAR) {
            near = true;
            continue;
        }
        in_front = true;
        outside &= rect_compare_point(shape3d_cache.points[v], &select_rect_rc);
        if (outside == 0) return true;
    }
    if (!near || !in_front) return false;
    return absolute_word(shape3d_cache.origin.x) <= t->cull_radius;
}

void prepare_visibility(const transformed_shape* t)
{
    const int16_t reach = as_i16(2 * static_cast<int32_t>(t->cull_radius));
    if (as_i16(absolute_word(shape3d_cache.origin.x)) < reach && as_i16(absolute_word(shape3d_cache.origin.z)) < reach)
        return;
    shape3d_set_view_sector(t->y);
}

// The record being filled: its points go straight into the queue's buffer.
struct record_writer {
    uint8_t* record;
    uint8_t count = 0;
    void emit(const int16_t* p)
    {
        uint8_t* at = record + POLYINFO_HEADER_BYTES + POLYINFO_POINT_BYTES * count;
        le_write_i16(at, p[0]);
        le_write_i16(at + 2, p[1]);
        ++count;
    }
    void point(int k, int16_t* out) const
    {
        const uint8_t* at = record + POLYINFO_HEADER_BYTES + POLYINFO_POINT_BYTES * static_cast<uint32_t>(k);
        out[0] = le_read_i16(at);
        out[1] = le_read_i16(at + 2);
    }
};

void grow(rect* r, int32_t x, int32_t y)
{
    const int16_t p[2] = {as_i16(x), as_i16(y)};
    rect_adjust_from_point(p, r);
}

void grow_bounds(rect* r, uint8_t kind, const record_writer& w)
{
    int16_t p0[2], p1[2], p2[2], p3[2];
    switch (kind) {
    case 2: {
        w.point(0, p0);
        const int32_t radius = le_read_i16(w.record + POLYINFO_HEADER_BYTES + POLYINFO_POINT_BYTES);
        grow(r, p0[0] - radius, p0[1] - radius);
        // DOS quirk: the second corner takes the centre's y plus the radius
        // as its x (and the top again as its y); dirty rectangles depend on it.
        grow(r, p0[1] + radius, p0[1] - radius);
        break;
    }
    case 3: {
        w.point(0, p0);
        w.point(1, p1);
        w.point(2, p2);
        w.point(3, p3);
        const uint16_t m1 = polarRadius2D(as_i16(p1[0] - p0[0]), as_i16(p1[1] - p0[1]));
        const uint16_t m2 = polarRadius2D(as_i16(p2[0] - p0[0]), as_i16(p2[1] - p0[1]));
        const int32_t m = (m1 > m2 ? m1 : m2) + 1;
        for (const int16_t* c : {p0, p3}) {
            grow(r, c[0] - m, c[1] - m);
            grow(r, c[0] + m, c[1] + m);
        }
        break;
    }
    default:
        for (int k = 0; k < w.count; ++k) {
            w.point(k, p0);
            rect_adjust_from_point(p0, r);
        }
        break;
    }
}

int16_t depth_key(int32_t sum, uint8_t count)
{
    switch (count) {
    case 1: return as_i16(sum);
    case 2: return as_i16(sar32(sum, 1));
    case 4: return as_i16(sar32(sum, 2));
    case 8: return as_i16(sar32(sum, 3));
    // DOS quirk: other counts divide the sum as an unsigned 32-bit value, so
    // a negative sum gives a large key.
    default: return as_i16(static_cast<int32_t>(legacy_u32_div_or_zero(static_cast<uint32_t>(sum), count)));
    }
}

// The screen point where the segment between an in-front and a near vertex
// crosses the near plane.
void near_plane_point(uint8_t in_front, uint8_t near, int16_t* out)
{
    vector3 crossing;
    vector_interpolate_at_z(&shape3d_cache.vertices[in_front], &shape3d_cache.vertices[near], &crossing, NEAR_PLANE_Z);
    vector_to_point(&crossing, out);
}

using primitive_view = shape3d_stream_primitive;

outcome queue_primitive(const transformed_shape* t, const primitive_view& pv)
{
    if ((read_mask(current_shape->cull1, pv.index) & shape3d_cache.visibility_mask) == 0) return outcome::skipped;
    if (polyinfo_keenscan_enabled != 0) polyinfo_reserve();
    record_writer w{polyinfo_next_record()};
    polygon_record_offsets[polyinfonumpolys] = static_cast<int32_t>(polyinfoptrnext);
    const uint8_t paint = pv.paint == BACKLIGHT_PAINT ? backlights_paint_override : pv.paint;

    bool some_near = false, all_near = true;
    uint16_t outside = OUTCODE_ALL;
    for (int k = 0; k < pv.index_count; ++k) {
        const uint8_t v = pv.indexes[k];
        if (vertex_state(v) == VERTEX_NEAR) {
            some_near = true;
        } else {
            all_near = false;
            outside &= rect_compare_point(shape3d_cache.points[v], &select_rect_rc);
        }
    }
    if (all_near) return outcome::skipped;
    if (outside != 0 && !some_near) return outcome::skipped;

    const uint8_t kind = primtypetab[pv.type];
    const uint8_t* ix = pv.indexes;
    const vector3* cam = shape3d_cache.vertices;
    auto& pts = shape3d_cache.points;
    int32_t sum = 0;
    switch (kind) {
    case 5: // point
        if (some_near) return outcome::skipped;
        w.emit(pts[ix[0]]);
        sum = cam[ix[0]].z;
        break;
    case 1: { // line
        const uint8_t a = ix[0], b = ix[1];
        // DOS quirk: the crossing overwrites the cached screen point of the near end.
        if (shape3d_cache.vertex_state[a] == VERTEX_NEAR) near_plane_point(b, a, pts[a]);
        if (shape3d_cache.vertex_state[b] == VERTEX_NEAR) near_plane_point(a, b, pts[b]);
        w.emit(pts[a]);
        w.emit(pts[b]);
        // DOS quirk: the two depths are added in 16 bits.
        sum = as_i16(cam[a].z + cam[b].z);
        break;
    }
    case 2: { // sphere: the centre, then the radius in pixels as x (its y is not written)
        if (some_near) return outcome::skipped;
        const uint8_t c = ix[0], s = ix[1];
        const vector3 d = {as_i16(cam[c].x - cam[s].x), as_i16(cam[c].y - cam[s].y), as_i16(cam[c].z - cam[s].z)};
        const uint16_t radius = projection_scale_x_wrapped(polarRadius3D(&d), cam[c].z);
        w.emit(pts[c]);
        le_write_u16(w.record + POLYINFO_HEADER_BYTES + POLYINFO_POINT_BYTES, radius);
        w.count = 2;
        sum = as_i16(cam[c].z + cam[s].z);
        break;
    }
    case 3: { // wheel: the rim that faces the camera, then the other rim's centre
        if (some_near) return outcome::skipped;
        if (is_facing_camera(pts[ix[0]], pts[ix[1]], pts[ix[2]]) != 0) {
            for (int k : {0, 1, 2, 3}) w.emit(pts[ix[k]]);
            sum = 4 * static_cast<int32_t>(cam[ix[0]].z);
        } else {
            for (int k : {3, 4, 5, 0}) w.emit(pts[ix[k]]);
            sum = 4 * static_cast<int32_t>(cam[ix[3]].z);
        }
        break;
    }
    case 0: { // polygon
        const int n = pv.index_count;
        if (some_near) {
            outside = OUTCODE_ALL;
            uint8_t previous = ix[n - 1];
            for (int k = 0; k < n; ++k) {
                const uint8_t current = ix[k];
                const bool current_front = shape3d_cache.vertex_state[current] == VERTEX_IN_FRONT;
                const bool previous_front = shape3d_cache.vertex_state[previous] == VERTEX_IN_FRONT;
                if (current_front != previous_front) {
                    const uint8_t front = current_front ? current : previous;
                    int16_t crossing[2];
                    near_plane_point(front, current_front ? previous : current, crossing);
                    if (crossing[0] != pts[front][0] || crossing[1] != pts[front][1]) {
                        w.emit(crossing);
                        outside &= rect_compare_point(crossing, &select_rect_rc);
                    }
                }
                if (current_front) {
                    w.emit(pts[current]);
                    outside &= rect_compare_point(pts[current], &select_rect_rc);
                }
                previous = current;
            }
        } else {
            for (int k = 0; k < n; ++k) w.emit(pts[ix[k]]);
        }
        for (int k = 0; k < n; ++k) sum += cam[ix[k]].z;
        if (w.count == 0 || outside != 0) return outcome::skipped;
        if ((pv.flags & PRIMITIVE_DOUBLE_SIDED) == 0 &&
            (read_mask(current_shape->cull2, pv.index) & shape3d_cache.facing_mask) == 0) {
            // DOS quirk: a polygon clipped to one or two points is tested with
            // the bytes after them in the buffer (an earlier record's).
            int16_t p0[2], p1[2], p2[2];
            w.point(0, p0);
            w.point(1, p1);
            w.point(2, p2);
            if (is_facing_camera(p0, p1, p2) == 0) return outcome::skipped;
        }
        break;
    }
    default: // kind 4 is never drawn
        return outcome::skipped;
    }

    if ((t->flags & SHAPE_FLAG_GROW_RECT) != 0 && t->bounds != nullptr) grow_bounds(t->bounds, kind, w);
    uint8_t stored_kind = kind;
    if ((t->flags & SHAPE_FLAG_GHOST) != 0) {
        stored_kind |= POLYINFO_GHOST;
        ++queued_ghost_primitives;
    }
    w.record[POLYINFO_PAINT] = paint;
    w.record[POLYINFO_COUNT] = w.count;
    w.record[POLYINFO_KIND] = stored_kind;
    le_write_i16(w.record + POLYINFO_KEY, depth_key(sum, w.count));
    render_hooks.shape3d_hires_queue(static_cast<uint32_t>(polyinfonumpolys), kind, pv.index_count, pv.indexes,
                                     nullptr, pv.flags);
    const bool sorted = (t->flags & SHAPE_FLAG_UNSORTED) == 0 && (pv.flags & PRIMITIVE_ATTACHED) == 0;
    polygon_buffer_full = polygon_insert_newest(depth_key(sum, w.count), sorted ? 1 : 0, w.count);
    return polygon_buffer_full != 0 ? outcome::full : outcome::queued;
}

} // namespace

vector3 shape3d_stream_vertex(const shape3d* shape, uint32_t index)
{
    const uint8_t* v = shape->vertices + SHAPE3D_VERTEX_BYTES * index;
    // Mend: a vertex past the shape's data reads (0, 0, 0); banks are checked
    // at load, so only a hand-made shape can get here.
    if (v + SHAPE3D_VERTEX_BYTES > shape->data_end) return vector3{0, 0, 0};
    return vector3{le_read_i16(v), le_read_i16(v + 2), le_read_i16(v + 4)};
}

uint32_t shape3d_stream_mask(const shape3d* shape, const uint8_t* masks, uint32_t index)
{
    const uint8_t* m = masks + SHAPE3D_MASK_BYTES * index;
    // DOS quirk: a stream with more primitives than the header counts reads
    // its masks on past the mask arrays. Mend: not past the shape's data,
    // where the mask reads as 0 (the primitive is not drawn).
    if (m + SHAPE3D_MASK_BYTES > shape->data_end) return 0;
    return le_read_u32(m);
}

bool shape3d_stream_next(const shape3d* shape, const uint8_t** at, uint16_t variant, uint32_t index,
                         shape3d_stream_primitive* out)
{
    const uint8_t* p = *at;
    const uint8_t* end = shape->data_end;
    // Mend: the stream ends at a 0 type byte as in the DOS program, and
    // also at a type above 15 or where a record would pass the shape's
    // data (banks are checked at load; hand-made shapes are not).
    if (p >= end || p[0] == SHAPE3D_TYPE_END || p[0] > SHAPE3D_TYPE_LAST) return false;
    const uint8_t type = p[0];
    const uint8_t* indexes = p + SHAPE3D_PRIMITIVE_HEAD_BYTES + shape->paint_count;
    const uint8_t count = primidxcounttab[type];
    if (indexes + count > end) return false;
    const uint8_t* paint_at = p + SHAPE3D_PRIMITIVE_HEAD_BYTES + variant;
    // DOS quirk: a shape without paint bytes reads the byte where the
    // first would be.
    *out = shape3d_stream_primitive{index, type, p[1], paint_at < end ? *paint_at : uint8_t{0}, indexes, count};
    *at = indexes + count;
    return true;
}

void shape3d_set_view_sector(int16_t relative_y)
{
    matrix3 inverse;
    mat_invert(&shape3d_cache.object_matrix, &inverse);
    const vector3 probe = {0, 0, SECTOR_PROBE_Z};
    vector3 view;
    mat_mul_vector(&probe, &inverse, &view);
    if (view.y > 0 && relative_y < 0) return;
    shape_view_direction_sector = vector_direction_sector(&view);
    shape3d_cache.visibility_mask = shape3d_cache.facing_mask = 0x80000000u >> shape_view_direction_sector;
}

int16_t shape3d_transform_and_queue(const transformed_shape* t)
{
    // The high-resolution mode projects the shapes itself; the classic
    // queue stays untouched.
    if (render_hooks.hires_enabled() != 0) return shape3d_transform_and_queue_hires(t);
    if (polygon_buffer_full != 0) return 1;
    // Mend: nothing can be queued before the queue's buffer exists.
    if (polyinfoptr == nullptr) return 1;
    if (polyinfo_keenscan_enabled != 0) polyinfo_reserve();
    current_shape = t->shape;
    if (current_shape->vertex_count > MAX_VERTICES) return 1;
    object_setup(t);
    if (current_shape->vertex_count == 0 || !bounding_pretest(t)) return -1;
    if ((t->flags & SHAPE_FLAG_CAMERA_SPACE) == 0) prepare_visibility(t);
    render_hooks.shape3d_hires_begin_shape(static_cast<uint32_t>(polyinfonumpolys),
                                           (t->flags & SHAPE_FLAG_NO_DEPTH) != 0 ? 2 : 1);
    render_hooks.shape3d_hires_set_shadow_receiver((t->flags & (SHAPE_FLAG_GHOST | SHAPE_FLAG_NO_RECEIVER)) == 0 ? 1 : 0);

    const uint16_t paints = current_shape->paint_count;
    const uint16_t variant = t->material < paints ? t->material : 0;
    const uint8_t* p = current_shape->primitives;
    bool queued_any = false;
    bool leader_skipped = false; // the last primitive without the attached flag was not queued
    for (uint32_t g = 0;; ++g) {
        primitive_view pv;
        if (!shape3d_stream_next(current_shape, &p, variant, g, &pv)) break;
        const bool attached = (pv.flags & PRIMITIVE_ATTACHED) != 0;
        if (attached && leader_skipped) continue;
        const outcome o = queue_primitive(t, pv);
        if (o == outcome::full) return 1;
        if (o == outcome::queued) queued_any = true;
        if (!attached) leader_skipped = o != outcome::queued;
    }
    return queued_any ? 0 : -1;
}

void shape3d_transform_reset()
{
    std::memset(&shape3d_cache, 0, sizeof shape3d_cache);
    backlights_paint_override = BACKLIGHT_PAINT;
    shape_view_direction_sector = 0;
    current_shape = nullptr;
}
