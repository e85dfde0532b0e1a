// SPDX-License-Identifier: GPL-2.0-or-later
// 3D shapes in memory: filling shape3d records from loaded entries, loading
// and freeing the scenery banks "game1" and "game2", and the vertex accessors.
#include "render/shape3d.h"

#include "platform/le_access.h"
#include "runtime/file_load.h"
#include "runtime/legacy_int.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "runtime/shape3d_bank.h"

const uint8_t primtypetab[16] = {0, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 4, 0, 0};

shape3d game3dshapes[GAME_SHAPE_SLOTS];
uint8_t* game1ptr = nullptr;
uint8_t* game2ptr = nullptr;
uint8_t* curshapeptr = nullptr;

// Slots 72 and 73 both hold "cact".
const char game_shape_names[GAME_SHAPE_NAMED_SLOTS][GAME_SHAPE_NAME_BYTES] = {
    "barn", "zbrn", "brid", "zbri", "btur", "zbtu", "chi1", "zch1", "chi2", "zch2", "elrd", "zelr",
    "fini", "zfin", "gass", "zgas", "lban", "zlba", "loop", "zloo", "offi", "zoff", "pipe", "zpip",
    "ramp", "zram", "rban", "zrba", "rdup", "zrdu", "road", "zroa", "stur", "zstu", "tenn", "zten",
    "tunn", "ztun", "turn", "ztur", "goui", "gouo", "goup", "high", "lakc", "lake", "cld1", "cld2",
    "cld3", "sigl", "sigr", "tree", "inte", "zint", "offl", "zofl", "offr", "zofr", "palm", "zpal",
    "bank", "zban", "sofl", "zsol", "sofr", "zsor", "sram", "zsra", "selr", "zser", "elsp", "zesp",
    "cact", "cact", "spip", "zspi", "sest", "zses", "wroa", "zwro", "barr", "zbar", "lco0", "zlco",
    "rco0", "zrco", "gwro", "zgwr", "lco1", "rco1", "loo1", "hig1", "hig2", "hig3", "wind", "zwin",
    "boat", "zboa", "rest", "zres", "hpip", "zhpi", "vcor", "zvco", "tun2", "pip2", "fenc", "zfen",
    "cfen", "zcfe", "flag", "truk", "exp0", "exp1", "exp2", "exp3",
};

void shape3d_init_shape(uint8_t* entry, shape3d* out)
{
    const uint16_t v = entry[0];
    const uint16_t p = entry[1];
    out->vertex_count = v;
    out->primitive_count = p;
    out->paint_count = entry[2];
    // The offsets are 16-bit sums, as the DOS program formed them; with at
    // most 255 vertices and primitives they stay below 3575.
    out->vertices = entry + SHAPE3D_HEADER_BYTES;
    out->primitives = entry + as_u16(SHAPE3D_HEADER_BYTES + SHAPE3D_VERTEX_BYTES * v + 2 * SHAPE3D_MASK_BYTES * p);
    out->cull1 = entry + as_u16(SHAPE3D_HEADER_BYTES + SHAPE3D_VERTEX_BYTES * v);
    out->cull2 = entry + as_u16(SHAPE3D_HEADER_BYTES + SHAPE3D_VERTEX_BYTES * v + SHAPE3D_MASK_BYTES * p);
    out->data_end = entry + mmgr_live_bytes_from(entry);
}

int shape3d_has_room(uint32_t free_bytes) { return free_bytes > SHAPE3D_LOAD_MIN_FREE_BYTES ? 1 : 0; }

uint16_t shape3d_load_all()
{
    game1ptr = nullptr;
    game2ptr = nullptr;
    if (shape3d_has_room(mmgr_get_res_ofs_diff_scaled()) == 0) return 1;
    game1ptr = file_load_3dres("game1");
    game2ptr = file_load_3dres("game2");
    for (int i = 0; i < GAME_SHAPE_NAMED_SLOTS; ++i) {
        curshapeptr = locate_shape_nofatal(game1ptr, game_shape_names[i]);
        if (curshapeptr == nullptr) curshapeptr = locate_shape_fatal(game2ptr, game_shape_names[i]);
        shape3d_init_shape(curshapeptr, &game3dshapes[i]);
    }
    return 0;
}

void shape3d_free_all()
{
    if (game2ptr != nullptr) mmgr_free(game2ptr);
    if (game1ptr != nullptr) mmgr_free(game1ptr);
    game1ptr = nullptr;
    game2ptr = nullptr;
}

void shape3d_vertex_read(const shape3d* shape, uint16_t index, vector3* out)
{
    // Mend: the DOS program read any index; one at or past the vertex count
    // would read the masks or leave the entry, so it reads nothing.
    if (index >= shape->vertex_count) {
        *out = vector3{0, 0, 0};
        return;
    }
    const uint8_t* v = shape->vertices + SHAPE3D_VERTEX_BYTES * index;
    out->x = le_read_i16(v);
    out->y = le_read_i16(v + 2);
    out->z = le_read_i16(v + 4);
}

void shape3d_vertex_write(shape3d* shape, uint16_t index, const vector3* value)
{
    // Mend: a write past the vertices would overwrite the masks and the
    // primitive stream of the loaded bank.
    if (index >= shape->vertex_count) return;
    uint8_t* v = shape->vertices + SHAPE3D_VERTEX_BYTES * index;
    le_write_i16(v, value->x);
    le_write_i16(v + 2, value->y);
    le_write_i16(v + 4, value->z);
}
