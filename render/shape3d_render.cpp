// SPDX-License-Identifier: GPL-2.0-or-later
// The classic and the high-resolution render pass.
#include "render/shape3d_render.h"

#include "platform/le_access.h"
#include "render/ampliview_scene.h"
#include "render/drawing_target.h"
#include "render/legacy_render_stack.h"
#include "render/line_draw.h"
#include "render/material_lists.h"
#include "render/polygon_raster.h"
#include "render/polyinfo_queue.h"
#include "render/raster_2d.h"
#include "render/render_hooks.h"
#include "render/sphere_wheel.h"

namespace {

// These values match the entries of primtypetab; kind 4 has no case, so both switches skip it.
constexpr uint8_t KIND_POLYGON = 0;
constexpr uint8_t KIND_LINE = 1;
constexpr uint8_t KIND_SPHERE = 2;
constexpr uint8_t KIND_WHEEL = 3;
constexpr uint8_t KIND_POINT = 5;
// Keeps the low seven bits, so a record carrying the ghost flag still selects its drawing kind.
constexpr uint8_t KIND_MASK = 0x7F;

// Each lookup maps a record's paint byte through one of the material list copies: colour, second
// colour, fill kind and pattern mask.
uint16_t colour_of(uint16_t paint) { return material_lookup(material_clrlist_ptr_cpy, paint); }
uint16_t colour2_of(uint16_t paint) { return material_lookup(material_clrlist2_ptr_cpy, paint); }
uint16_t fill_of(uint16_t paint) { return material_lookup(material_patlist_ptr_cpy, paint); }
uint16_t mask_of(uint16_t paint) { return material_lookup(material_patlist2_ptr_cpy, paint); }

// One record as read from the buffer.
struct queued_record {
    uint32_t offset;
    uint8_t paint;
    uint8_t kind;
    uint8_t count;
    screen_point points[POLYINFO_MAX_POINTS];
};

// Copies a record out of the buffer, from the offset that queue_primitive stored for it. A count
// above POLYINFO_MAX_POINTS is clamped, so the points array is never overrun.
queued_record read_record(int32_t index)
{
    queued_record r{};
    r.offset = static_cast<uint32_t>(polygon_record_offsets[index]);
    const uint8_t* at = polyinfoptr + r.offset;
    r.paint = at[POLYINFO_PAINT];
    r.kind = at[POLYINFO_KIND];
    // The queue writes at most 15 points to a record.
    r.count = at[POLYINFO_COUNT] <= POLYINFO_MAX_POINTS ? at[POLYINFO_COUNT] : POLYINFO_MAX_POINTS;
    // A sphere's second point holds its radius as x; its y is read from whatever bytes the buffer
    // holds there.
    for (int k = 0; k < r.count; ++k) {
        const uint8_t* p = at + POLYINFO_HEADER_BYTES + POLYINFO_POINT_BYTES * static_cast<uint32_t>(k);
        r.points[k] = {le_read_i16(p), le_read_i16(p + 2)};
    }
    return r;
}

// Ghost records stored before record `index`.
int32_t ghosts_stored_before(int32_t index)
{
    int32_t n = 0;
    // A linear scan. draw_record calls it only for points, and only when ghosts were queued.
    for (int32_t i = 0; i < index; ++i)
        if ((polyinfoptr[static_cast<uint32_t>(polygon_record_offsets[i]) + POLYINFO_KIND] & POLYINFO_GHOST) != 0) ++n;
    return n;
}

// For each kind, the legacy render stack's words are written first and then the 8-bit rasterizer
// draws. `drawn` and `ghosts_drawn` feed only the point case.
void draw_record(const queued_record& r, int32_t index, int32_t drawn, int32_t ghosts_drawn)
{
    const sprite& target = drawing_sprite;
    const uint16_t c = colour_of(r.paint);
    const screen_point* p = r.points;
    switch (r.kind) {
    case KIND_POLYGON: {
        legacy_render_polygon_points(r.offset, r.count);
        const uint16_t fill = fill_of(r.paint);
        // A fill value outside the three handled here draws nothing, though the polygon's points
        // were already passed to the legacy stack.
        if (fill == MATERIAL_FILL_SOLID) {
            legacy_render_solid_polygon(target.clip3d_left, target.clip3d_right);
            preRender_default(c, r.count, p);
        } else if (fill == MATERIAL_FILL_PATTERNED) {
            const uint16_t mask = mask_of(r.paint);
            legacy_render_patterned_polygon(mask, target.clip3d_left);
            // A zero mask still writes the legacy words but draws no pixels.
            if (mask != 0) preRender_patterned(mask, c, r.count, p);
        } else if (fill == MATERIAL_FILL_TWO_COLOUR) {
            const uint16_t c2 = colour2_of(r.paint);
            legacy_render_two_colour_polygon(r.paint, c2);
            // The set pattern bits take c, the clear ones c2.
            preRender_two_color(mask_of(r.paint), c2, c, r.count, p);
        }
        break;
    }
    case KIND_LINE:
        legacy_render_line(p[0].x);
        preRender_line(p[0].x, p[0].y, p[1].x, p[1].y, c);
        break;
    case KIND_SPHERE:
        legacy_render_sphere(p[1].x, target.clip3d_right);
        preRender_sphere(p[0].x, p[0].y, p[1].x, c);
        break;
    case KIND_WHEEL:
        legacy_render_wheel(r.paint);
        // A wheel uses three consecutive paints: paint for the first colour, paint + 1 and paint +
        // 2 for the other two.
        preRender_wheel(p, WHEEL_RIM_SCALE, c, colour_of(static_cast<uint16_t>(r.paint + 1)),
                        colour_of(static_cast<uint16_t>(r.paint + 2)));
        break;
    case KIND_POINT:
        if (legacy_render_words_armed()) {
            // Both numbers leave out ghosts. For record 5 with 2 ghosts stored before it, stored
            // is 3; at drawn 7 with 2 ghosts drawn so far, the draw position is 5.
            const int32_t stored = queued_ghost_primitives != 0 ? index - ghosts_stored_before(index) : index;
            legacy_render_point(static_cast<int16_t>(stored), static_cast<int16_t>(drawn - ghosts_drawn));
        }
        sprite_putpixel_clipped(p[0].x, p[0].y, static_cast<uint8_t>(c));
        break;
    default:
        break;
    }
}

// Ghosts are drawn only in GRILLE_COLOUR and write no legacy words. A polygon is drawn only when
// the classic fill would have drawn something.
void draw_ghost(const queued_record& r)
{
    const screen_point* p = r.points;
    switch (r.kind & KIND_MASK) {
    case KIND_POLYGON: {
        const uint16_t fill = fill_of(r.paint);
        if (fill == MATERIAL_FILL_SOLID || fill == MATERIAL_FILL_TWO_COLOUR ||
            (fill == MATERIAL_FILL_PATTERNED && mask_of(r.paint) != 0))
            preRender_default(GRILLE_COLOUR, r.count, p);
        break;
    }
    case KIND_WHEEL: preRender_wheel(p, WHEEL_RIM_SCALE, GRILLE_COLOUR, GRILLE_COLOUR, GRILLE_COLOUR); break;
    case KIND_SPHERE: preRender_sphere(p[0].x, p[0].y, p[1].x, GRILLE_COLOUR); break;
    case KIND_LINE: preRender_line(p[0].x, p[0].y, p[1].x, p[1].y, GRILLE_COLOUR); break;
    // A point is drawn as a zero-length line.
    case KIND_POINT: preRender_line(p[0].x, p[0].y, p[0].x, p[0].y, GRILLE_COLOUR); break;
    default: break;
    }
}

void classic_pass()
{
    // The head node sits past the last record slot in polygon_next_index. Following the links from
    // there gives the sorted draw order, and the loop is bounded by the record count.
    int32_t at = polyinfo_primitive_capacity; // the list head
    int32_t ghosts = 0;
    for (int32_t drawn = 0; drawn < polyinfonumpolys; ++drawn) {
        const int32_t index = polygon_next_index[at];
        // Mend: the list always holds as many records as the count says;
        // should it end early, the pass stops instead of following -1.
        if (index < 0 || index >= polyinfonumpolys) break;
        const queued_record r = read_record(index);
        // The running ghost count lets point records number only the non-ghost draws.
        if ((r.kind & POLYINFO_GHOST) != 0) {
            ++ghosts;
            draw_ghost(r);
        } else {
            draw_record(r, index, drawn, ghosts);
        }
        at = index;
    }
}

void hires_pass()
{
    render_hooks.shape3d_hires_batch_begin();
    // The scene is walked in its stored order, not through the classic sorted list.
    for (uint32_t i = 0; i < ampliview_scene_count; ++i) {
        const uint16_t paint = ampliview_scene[i].paint;
        const uint8_t entry_kind = ampliview_scene[i].kind;
        const uint8_t kind = entry_kind & KIND_MASK;
        const uint16_t c = colour_of(paint);
        if (kind == KIND_POLYGON) {
            const uint16_t fill = fill_of(paint);
            const uint16_t mask = mask_of(paint);
            // Skips the same polygons the classic pass leaves undrawn: unknown fills and patterned
            // fills with a zero mask.
            if (fill > MATERIAL_FILL_TWO_COLOUR || (fill == MATERIAL_FILL_PATTERNED && mask == 0)) continue;
            render_hooks.shape3d_hires_render(i, entry_kind, c, colour2_of(paint), 0, fill, mask);
        } else if (kind == KIND_WHEEL) {
            render_hooks.shape3d_hires_render(i, entry_kind, c, colour_of(static_cast<uint16_t>(paint + 1)),
                                              colour_of(static_cast<uint16_t>(paint + 2)), 0, 0);
        } else {
            render_hooks.shape3d_hires_render(i, entry_kind, c, 0, 0, 0, 0);
        }
    }
    render_hooks.shape3d_hires_batch_end();
    // Shadows are drawn after the batch closes and before the high-resolution frame ends.
    render_hooks.shape3d_hires_draw_shadows();
    render_hooks.hires_end();
}

} // namespace

void shape3d_render_queued_primitives()
{
    // A nonzero result from hires_begin selects the high-resolution pass. Otherwise the classic
    // pass runs only when records are queued.
    if (render_hooks.hires_begin(&drawing_sprite) != 0)
        hires_pass();
    else if (polyinfonumpolys != 0)
        classic_pass();
    // The queue is emptied on both paths, so no records carry over to the next frame.
    polyinfo_empty();
}
