// SPDX-License-Identifier: GPL-2.0-or-later
// Route points of the route pieces, from the catalogue's point tables and the
// route tables that track setup built.
#include "simulation/route_points.h"

#include "simulation/car_data.h"
#include "simulation/game_state.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"
#include "runtime/legacy_int.h"

const int16_t legacy_null_track_vectors[16] = {0, 0, 0, -8960, -137, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 255};

const route_connection legacy_null_track_info = {
    0, 0, 0, 0, 0, 0, 0, legacy_null_track_vectors, 21024, 117, 110,
};

namespace {

// A byte of a u8 route table at a piece index. The tables lie in "trakdata".
// DOS quirk: like the DOS program an index outside the table (piece -1, say)
// reads the neighbouring bytes of the block. Kept on purpose: the route points
// of such pieces come out as they did.
// Mend: anything outside the block reads 0.
uint8_t route_table_byte(const uint8_t* table, int16_t piece)
{
    if (trakdata_ptr == nullptr || table == nullptr) return 0;
    const int32_t ofs = static_cast<int32_t>(table - trakdata_ptr) + piece;
    if (ofs < 0 || ofs >= TRAKDATA_SIZE) return 0;
    return trakdata_ptr[ofs];
}

}  // namespace

void route_connection_point(const route_connection* c, uint16_t j, bool legacy, int16_t out[3])
{
    const int16_t* v;
    if (legacy && c->legacy_offset != 0) {
        v = headless_track_vector_from_legacy_offset(as_u16(c->legacy_offset + 6 * static_cast<int32_t>(j)));
    } else if (c == &legacy_null_track_info) {
        // Mend: only 16 words exist behind the null connection; the DOS
        // program read on past them, here vectors beyond them read 0.
        for (int a = 0; a < 3; a++) {
            const int w = 3 * j + a;
            out[a] = w < 16 ? legacy_null_track_vectors[w] : 0;
        }
        return;
    } else {
        v = route_connection_vector(c, j);
    }
    for (int a = 0; a < 3; a++) out[a] = v ? v[a] : 0;
}

void route_vector_rotate(int16_t p[3], int16_t orientation)
{
    const int16_t x = p[0], z = p[2];
    switch (orientation) {
    case 256: p[0] = z; p[2] = as_i16(-x); break;
    case 512: p[0] = as_i16(-x); p[2] = as_i16(-z); break;
    case 768: p[0] = as_i16(-z); p[2] = x; break;
    default: break;
    }
}

uint16_t get_track_route_point(int16_t piece, route_point* out, int8_t k, uint8_t* speed_class_out)
{
    const uint8_t element = route_table_byte(track_route_element_ids, piece);
    const uint8_t flags = route_table_byte(track_route_traversal_flags, piece);
    const uint8_t column = route_table_byte(track_route_columns, piece);
    const uint8_t row = route_table_byte(track_route_rows, piece);
    const track_object_info* info = trkObjectList_row(element);
    const route_connection* c = info ? track_object_connection(info, flags & 15) : nullptr;
    if (c == nullptr) c = &legacy_null_track_info;

    if (speed_class_out != nullptr) {
        const int s = (info ? info->surface : 0) + c->speed_class_offset;
        // Mend: a class beyond the 16-byte speed table gives 0 instead of a
        // read past it.
        *speed_class_out = s <= 15 ? oppnentSped[s] : 0;
    }

    const bool reversed = (flags & 16) != 0;
    const int n = c->point_count;
    const uint8_t j = reversed ? as_u8(2 * (n - k) - 2) : as_u8(2 * k);
    int16_t p[3], q[3];
    if (reversed && c->legacy_offset == 0) {
        route_connection_point(c, static_cast<uint16_t>(j + 1), false, p);
        route_connection_point(c, j, false, q);
    } else {
        route_connection_point(c, j, reversed, p);
        route_connection_point(c, static_cast<uint16_t>(j + 1), reversed, q);
    }
    route_vector_rotate(p, c->orientation);
    route_vector_rotate(q, c->orientation);

    // A tile off the grid has no terrain (0).
    const uint8_t terrain = track_terrain_cell(column, row);
    if (p[1] != -1 && terrain == 6) {
        p[1] = as_i16(p[1] + hillHeightConsts[1]);
        q[1] = as_i16(q[1] + hillHeightConsts[1]);
    }
    const int16_t bz = static_cast<int16_t>(track_object_base_z(info, row));
    const int16_t bx = static_cast<int16_t>(track_object_base_x(info, column));
    p[2] = as_i16(p[2] + bz);
    q[2] = as_i16(q[2] + bz);
    p[0] = as_i16(p[0] + bx);
    q[0] = as_i16(q[0] + bx);

    out->middle[0] = as_i16(sar32(static_cast<int32_t>(p[0]) + q[0], 1));
    out->middle[1] = p[1] == -1 ? int16_t{-1} : as_i16(sar32(static_cast<int32_t>(p[1]) + q[1], 1));
    out->middle[2] = as_i16(sar32(static_cast<int32_t>(p[2]) + q[2], 1));
    for (int a = 0; a < 3; a++) {
        out->edge_a[a] = p[a];
        out->edge_b[a] = q[a];
    }
    out->legacy_reversed = c->legacy_offset != 0 ? 1 : 0;
    return static_cast<int16_t>(k) == n - 1 ? 1 : 0;
}
