// SPDX-License-Identifier: GPL-2.0-or-later
// The cars' 3D shapes: bank loading into slots 116..129, the wheel pose in the
// loaded "car1" shapes, and the ground bounds, offset and height of a shape.
#include "render/car_shapes.h"

#include <cstring>

#include "platform/le_access.h"
#include "render/render_hooks.h"
#include "runtime/fatal.h"
#include "runtime/file_load.h"
#include "runtime/legacy_int.h"
#include "runtime/mmgr.h"
#include "runtime/projection_state.h"
#include "runtime/resource_file.h"
#include "runtime/shape3d_bank.h"
#include "simulation/car_data.h"
#include "simulation/owoot_rule.h"

// Player and opponent 3D banks; the opponent's is null when there is no opponent and a private
// copy when both cars are the same.
uint8_t* carresptr = nullptr;
uint8_t* car2resptr = nullptr;
// "st" followed by the four-character car id and a terminator; build_name overwrites bytes 2 to 6.
char stxxx_name[7] = "stxxx";
car_front_wheel_centers player_front_wheel_centers;
car_front_wheel_centers opponent_front_wheel_centers;
vector3 player_base_wheel_vertices[CAR_WHEEL_BASE_VERTICES];
vector3 opponent_base_wheel_vertices[CAR_WHEEL_BASE_VERTICES];
car_wheel_vertex_state player_wheel_vertex_state;
car_wheel_vertex_state opponent_wheel_vertex_state;
// Entry 0 belongs to the player's car1 shape, entry 1 to the opponent's.
car_ground_entry car_ground_offsets[2];
// Zero suspension for all four wheels, used to pose the wheels neutrally when the banks are freed.
const int16_t neutral_wheel_suspension[4] = {0, 0, 0, 0};

namespace {

// Cleared together from the player's debris slot onward in shape3d_free_car_shapes.
constexpr int CAR_SLOT_COUNT = 14;  // 116..129
constexpr uint8_t TYPE_POINT = 1;
constexpr uint8_t TYPE_POLYGON_FIRST = 3;
constexpr uint8_t TYPE_POLYGON_LAST = 10;
constexpr uint8_t TYPE_SPHERE = 11;
constexpr uint8_t TYPE_WHEEL = 12;
constexpr int16_t GROUND_CLAMP = 32767;
// The sphere term: ceil(13 r fx / (32 fy)).
constexpr int64_t SPHERE_SCALE_NUMERATOR = 13;
constexpr int64_t SPHERE_SCALE_DENOMINATOR = 32;

// The smallest integer whose square is at least v.
uint32_t ceil_sqrt(uint64_t v)
{
    // Binary search over 0 .. 2^31, where mid * mid cannot overflow 64 bits; example: v = 10 gives
    // 4, since 16 >= 10 and 9 < 10.
    uint64_t lo = 0, hi = 1u << 31;
    while (lo < hi) {
        const uint64_t mid = (lo + hi) >> 1;
        if (mid * mid >= v) hi = mid;
        else lo = mid + 1;
    }
    return static_cast<uint32_t>(lo);
}

// ceil(num / den) of non-negative values, 0 for a zero divisor.
int64_t ceil_div_nonnegative(int64_t num, int64_t den) { return den <= 0 ? 0 : (num + den - 1) / den; }

// floor((r + 1) / 2) of a non-negative radius.
int64_t half_rounded_up(uint32_t r) { return (static_cast<int64_t>(r) + 1) >> 1; }

struct cross64 {
    int64_t x, y, z;
};

cross64 cross(const vector3& a, const vector3& c, const vector3& b)
{
    // Coordinates are widened to 64 bits so the products of 16-bit differences cannot overflow.
    const int64_t ux = a.x - c.x, uy = a.y - c.y, uz = a.z - c.z;
    const int64_t vx = b.x - c.x, vy = b.y - c.y, vz = b.z - c.z;
    return {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
}

bool parallel(const vector3& a, const vector3& c, const vector3& b)
{
    const cross64 k = cross(a, c, b);
    // A zero cross product means a, c and b lie on one line.
    return k.x == 0 && k.y == 0 && k.z == 0;
}

bool same(const vector3& a, const vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

void build_name(const char id[4])
{
    // Mend: the DOS program put any four bytes after "st"; a car id reaches
    // a file name only when it is letters and digits.
    if (car_id_is_valid(id) == 0) fatal_error("Invalid car id in the race configuration\r\n");
    std::memcpy(stxxx_name + 2, id, 4);
    stxxx_name[6] = '\0';
}

void fill_slot(uint8_t* bank, const char* name, int slot)
{
    // The bank entry is turned into the slot's shape, so the slot refers to bank data that must
    // stay loaded while the slot is used.
    uint8_t* entry = locate_shape_fatal(bank, name);
    shape3d_init_shape(entry, &game3dshapes[slot]);
}

void clear_ground_data()
{
    // The high-resolution renderer forgets what it kept of the cars' models
    // (their shadow silhouettes), which may move or go with the banks.
    render_hooks.shape3d_hires_shadow_models_reset();
    for (car_ground_entry& g : car_ground_offsets) {
        g.shape = nullptr;
        g.offset = 0;
    }
}

int16_t clamp_ground(int64_t v)
{
    // Symmetric clamp, so -32768 is never returned.
    if (v > GROUND_CLAMP) return GROUND_CLAMP;
    if (v < -GROUND_CLAMP) return -GROUND_CLAMP;
    return static_cast<int16_t>(v);
}

// The lowest point, lowered by the spheres for the given focal lengths;
// `has_value` is false when there is no valid point and no sphere.
int64_t ground_measure(const car_ground_bounds& b, uint16_t fx, uint16_t fy, bool* has_value)
{
    // Example: lowest_y -30 and a sphere at centre_y -20, radius 40, with fx = fy = 256 gives
    // ceil(133120 / 8192) = 17 and so -37; with a zero focal length the same sphere gives -20 - 20
    // = -40.
    int64_t measure = b.lowest_y;
    bool set = b.valid != 0;
    for (uint16_t i = 0; i < b.sphere_count; ++i) {
        const car_ground_sphere& s = b.spheres[i];
        int64_t value;
        if (fx != 0 && fy != 0) {
            const int64_t num = SPHERE_SCALE_NUMERATOR * static_cast<int64_t>(s.radius) * fx;
            const int64_t den = SPHERE_SCALE_DENOMINATOR * static_cast<int64_t>(fy);
            value = s.centre_y - ceil_div_nonnegative(num, den);
        } else {
            value = s.centre_y - half_rounded_up(s.radius);
        }
        // A sphere's value is taken when lower, or when nothing has been set yet.
        if (!set || value < measure) measure = value;
        set = true;
    }
    *has_value = set;
    return measure;
}

void load_one(uint8_t* bank, int side, car_front_wheel_centers* centres, vector3* base,
              car_wheel_vertex_state* wheel_state)
{
    // Slots per side: car0 at the base plus side, car1 two above, car2 four above, each side
    // interleaved.
    fill_slot(bank, "car0", GAME_SHAPE_PLAYER_CAR0 + side);
    fill_slot(bank, "car1", GAME_SHAPE_PLAYER_CAR0 + 2 + side);
    shape3d* car1 = &game3dshapes[GAME_SHAPE_PLAYER_CAR0 + 2 + side];
    car_ground_entry& g = car_ground_offsets[side];
    g.shape = car1;
    shape3d_car_ground_bounds(car1, &g.bounds);
    // The focal lengths used are stored so shape3d_car_ground_offset can tell when the offset must
    // be worked out again.
    g.focal_x = projection_focal_length_x;
    g.focal_y = projection_focal_length_y;
    bool has_value = false;
    const int64_t m = ground_measure(g.bounds, g.focal_x, g.focal_y, &has_value);
    // A car with no ground measure gets offset 0 rather than the lift alone.
    g.offset = has_value ? clamp_ground(m + CAR_GROUND_OFFSET_LIFT) : 0;
    // Only the player's bank is read for the wheel shape, straight from the bank entry.
    if (side == 0) owoot_read_wheel_shape(locate_shape_fatal(bank, "car1"));
    shape3d_init_car_wheel_vertices(car1, centres, base);
    *wheel_state = car_wheel_vertex_state{};
    fill_slot(bank, "car2", GAME_SHAPE_PLAYER_CAR0 + 4 + side);
    const int debris = side == 0 ? GAME_SHAPE_PLAYER_DEBRIS : GAME_SHAPE_OPPONENT_DEBRIS;
    fill_slot(bank, "exp0", debris);
    fill_slot(bank, "exp1", debris + 1);
    fill_slot(bank, "exp2", debris + 2);
    fill_slot(bank, "exp3", debris + 3);
}

void neutral_wheels(int side)
{
    // Writes steering 0 and zero suspension into car1's wheels through the saved state, before the
    // bank is let go.
    shape3d* car1 = &game3dshapes[GAME_SHAPE_PLAYER_CAR0 + 2 + side];
    if (side == 0)
        shape3d_update_car_wheel_vertices(car1, CAR_WHEEL_FIRST_VERTEX, 0, neutral_wheel_suspension,
                                          &player_wheel_vertex_state, player_base_wheel_vertices,
                                          &player_front_wheel_centers);
    else
        shape3d_update_car_wheel_vertices(car1, CAR_WHEEL_FIRST_VERTEX, 0, neutral_wheel_suspension,
                                          &opponent_wheel_vertex_state, opponent_base_wheel_vertices,
                                          &opponent_front_wheel_centers);
}

}  // namespace

void shape3d_load_car_shapes(const char player_id[4], const char opponent_id[4])
{
    // Cleared first, so entries cannot keep pointing at shapes from the previous banks while
    // loading.
    clear_ground_data();
    build_name(player_id);
    carresptr = file_load_3dres(stxxx_name);
    load_one(carresptr, 0, &player_front_wheel_centers, player_base_wheel_vertices, &player_wheel_vertex_state);
    // Without an opponent the opponent slots and ground entry stay as cleared, and car2resptr is
    // null.
    if (static_cast<uint8_t>(opponent_id[0]) == CAR_NO_OPPONENT) {
        car2resptr = nullptr;
        return;
    }
    if (std::memcmp(opponent_id, player_id, 4) == 0) {
        // Each car's wheels are posed in its own bank, so the same car twice
        // gets a private copy.
        const uint32_t bytes = mmgr_get_chunk_size_bytes(carresptr);
        car2resptr = mmgr_alloc_resbytes("car2", static_cast<int32_t>(bytes));
        std::memcpy(car2resptr, carresptr, bytes);
    } else {
        build_name(opponent_id);
        car2resptr = file_load_3dres(stxxx_name);
    }
    load_one(car2resptr, 1, &opponent_front_wheel_centers, opponent_base_wheel_vertices,
             &opponent_wheel_vertex_state);
}

void shape3d_free_car_shapes()
{
    // The opponent is undone before the player, and the slot memory is zeroed only after both
    // banks are gone.
    clear_ground_data();
    if (car2resptr != nullptr) {
        neutral_wheels(1);
        mmgr_release(car2resptr);
        car2resptr = nullptr;
    }
    if (carresptr != nullptr) {
        neutral_wheels(0);
        mmgr_free(carresptr);
        carresptr = nullptr;
    }
    std::memset(&game3dshapes[GAME_SHAPE_PLAYER_DEBRIS], 0, sizeof(shape3d) * CAR_SLOT_COUNT);
}

void shape3d_update_car_wheel_vertices(shape3d* car1, uint16_t first_vertex, int16_t steering,
                                       const int16_t suspension[4], car_wheel_vertex_state* state,
                                       const vector3 base[CAR_WHEEL_BASE_VERTICES],
                                       const car_front_wheel_centers* centres)
{
    if (steering != state->steering) {
        // The angle is the steering halved by an arithmetic shift; steering 100 turns the wheels
        // by 50 units.
        const uint16_t a = as_u16(sar16(steering, 1));
        const int16_t s = sin_fast(a), c = cos_fast(a);
        // Only the two front wheels, six vertices each, are turned, about the centres kept in
        // words 0, 2 and 3, 5.
        for (int wheel = 0; wheel < 2; ++wheel) {
            const int16_t cx = centres->words[3 * wheel];
            const int16_t cz = centres->words[3 * wheel + 2];
            // x and z come from the base offsets plus the centre; y is left for the suspension
            // pass below.
            for (int k = 0; k < 6; ++k) {
                const vector3& b = base[6 * wheel + k];
                vector3 v;
                shape3d_vertex_read(car1, as_u16(first_vertex + 6 * wheel + k), &v);
                v.x = as_i16(multiply_and_scale(b.x, c) + multiply_and_scale(b.z, s) + cx);
                v.z = as_i16(multiply_and_scale(b.z, c) + multiply_and_scale(b.x, s) + cz);
                shape3d_vertex_write(car1, as_u16(first_vertex + 6 * wheel + k), &v);
            }
        }
        state->steering = steering;
    }
    for (int w = 0; w < 4; ++w) {
        const int16_t v = suspension[w];
        int16_t d;
        if (v >= 0) {
            // Example: 640 gives 10.
            d = sar16(v, 6);
        } else {
            // DOS quirk: the negation is 16-bit, so -32768 stays -32768 and
            // its shift gives -512, negated to +512; a wider negation would
            // give -512 and pose the wheel the other way.
            const int16_t n = as_i16(-static_cast<int32_t>(v));
            // Negative values round toward zero: -641 gives -10 where a plain shift would give
            // -11.
            d = as_i16(-static_cast<int32_t>(sar16(n, 6)));
        }
        // Only wheels whose drop changed are rewritten; the per-wheel drop is kept in the state
        // for this comparison.
        if (d == state->suspension[w]) continue;
        for (int k = 0; k < 6; ++k) {
            const uint16_t index = as_u16(first_vertex + 6 * w + k);
            vector3 p;
            shape3d_vertex_read(car1, index, &p);
            // The wheel's six vertices are moved down by the drop from their base height.
            p.y = as_i16(base[6 * w + k].y - d);
            shape3d_vertex_write(car1, index, &p);
        }
        state->suspension[w] = d;
    }
}

void shape3d_init_car_wheel_vertices(const shape3d* car1, car_front_wheel_centers* out,
                                     vector3 base_out[CAR_WHEEL_BASE_VERTICES])
{
    vector3 v8, v11, v14, v17;
    shape3d_vertex_read(car1, 8, &v8);
    shape3d_vertex_read(car1, 11, &v11);
    shape3d_vertex_read(car1, 14, &v14);
    shape3d_vertex_read(car1, 17, &v17);
    // The front centres are the midpoint of vertices 8 and 11 (and 14 and 17) in x, with z from
    // vertex 8 (and 14); words 1 and 4 are not written. Example: x 100 and 120 give 110.
    out->words[0] = sar16(as_i16(v8.x + v11.x), 1);
    out->words[2] = v8.z;
    out->words[3] = sar16(as_i16(v14.x + v17.x), 1);
    out->words[5] = v14.z;
    for (int k = 0; k < CAR_WHEEL_BASE_VERTICES; ++k) {
        vector3 v;
        shape3d_vertex_read(car1, as_u16(CAR_WHEEL_FIRST_VERTEX + k), &v);
        if (k < 12) {
            const int16_t cx = k < 6 ? out->words[0] : out->words[3];
            const int16_t cz = k < 6 ? out->words[2] : out->words[5];
            // The first twelve base vertices are stored as the centre minus the vertex in x and z,
            // with y kept; the rest are copied as they are.
            base_out[k] = vector3{as_i16(cx - v.x), v.y, as_i16(cz - v.z)};
        } else {
            base_out[k] = v;
        }
    }
}

void shape3d_car_ground_bounds(const shape3d* shape, car_ground_bounds* out)
{
    std::memset(out, 0, sizeof *out);
    // An empty or incomplete shape leaves the bounds zeroed, which reads as no ground measure.
    if (shape == nullptr || shape->vertex_count == 0 || shape->vertices == nullptr || shape->primitives == nullptr || shape->primitive_count == 0)
        return;
    const uint8_t* at = shape->primitives;
    const uint8_t* end = shape->data_end;
    auto candidate = [&](int32_t y) {
        if (out->valid == 0 || y < out->lowest_y) out->lowest_y = y;
        out->valid = 1;
    };
    for (uint16_t p = 0; p < shape->primitive_count; ++p) {
        // A null data_end turns off the bounds checks on the primitive records.
        if (end != nullptr && at + SHAPE3D_PRIMITIVE_HEAD_BYTES > end) {
            std::memset(out, 0, sizeof *out);
            return;
        }
        const uint8_t type = at[0];
        if (type > SHAPE3D_TYPE_LAST) {
            std::memset(out, 0, sizeof *out);
            return;
        }
        // Each record is a fixed head, one paint byte per paint, then the type's number of vertex
        // indexes from primidxcounttab.
        const uint16_t index_count = primidxcounttab[type];
        const uint8_t* indexes = at + SHAPE3D_PRIMITIVE_HEAD_BYTES + shape->paint_count;
        const uint8_t* next = indexes + index_count;
        if (end != nullptr && next > end) {
            std::memset(out, 0, sizeof *out);
            return;
        }
        bool used = type >= TYPE_POINT && type <= TYPE_WHEEL;
        // A primitive whose cull mask word is zero does not count toward the ground.
        if (used && shape->cull1 != nullptr) used = le_read_u32(shape->cull1 + SHAPE3D_MASK_BYTES * p) != 0;
        if (used) {
            vector3 v[10]{};
            for (uint16_t k = 0; k < index_count; ++k) {
                // Any index past the vertex list throws away everything found so far, not only
                // this primitive.
                if (indexes[k] >= shape->vertex_count) {
                    std::memset(out, 0, sizeof *out);
                    return;
                }
                shape3d_vertex_read(shape, indexes[k], &v[k]);
            }
            // Each rim is a centre c with points a and b; its radius uses only their y distances,
            // e.g. 3 and 4 give 5, and the lower of the two centres is lowered by the larger
            // radius.
            if (type == TYPE_WHEEL) {
                bool valid = false;
                uint32_t depth = 0;
                for (int rim = 0; rim < 2; ++rim) {
                    const vector3& c = v[3 * rim];
                    const vector3& a = v[3 * rim + 1];
                    const vector3& b = v[3 * rim + 2];
                    // Rims whose points coincide or are collinear are skipped; with neither rim
                    // usable the wheel adds nothing.
                    if (same(a, c) || parallel(a, c, b)) continue;
                    const int64_t ay = a.y - c.y, by = b.y - c.y;
                    const uint32_t r = ceil_sqrt(static_cast<uint64_t>(ay * ay + by * by));
                    if (!valid || r > depth) depth = r;
                    valid = true;
                }
                if (valid) candidate((v[0].y < v[3].y ? v[0].y : v[3].y) - static_cast<int32_t>(depth));
            } else if (type == TYPE_SPHERE) {
                const int64_t dx = v[0].x - v[1].x, dy = v[0].y - v[1].y, dz = v[0].z - v[1].z;
                // The radius is the distance between the sphere's two points; zero-radius spheres
                // are dropped, and one more than CAR_GROUND_SPHERES_MAX spheres makes the bounds
                // empty.
                const uint32_t r = ceil_sqrt(static_cast<uint64_t>(dx * dx + dy * dy + dz * dz));
                if (r != 0) {
                    if (out->sphere_count >= CAR_GROUND_SPHERES_MAX) {
                        std::memset(out, 0, sizeof *out);
                        return;
                    }
                    out->spheres[out->sphere_count++] = car_ground_sphere{v[0].y, r};
                }
            } else {
                bool flat = false;
                // A polygon whose points all lie on one line through v[0] adds nothing; other
                // polygons and the remaining types give their lowest y.
                if (type >= TYPE_POLYGON_FIRST && type <= TYPE_POLYGON_LAST) {
                    flat = true;
                    for (uint16_t i = 1; i < index_count && flat; ++i)
                        for (uint16_t j = i + 1; j < index_count && flat; ++j)
                            if (!parallel(v[i], v[0], v[j])) flat = false;
                }
                if (!flat) {
                    int32_t low = v[0].y;
                    for (uint16_t k = 1; k < index_count; ++k)
                        if (v[k].y < low) low = v[k].y;
                    candidate(low);
                }
            }
        }
        // Records are walked in order, so one bad record ends the walk with empty bounds.
        at = next;
    }
}

int16_t shape3d_car_ground_offset(const shape3d* shape)
{
    for (car_ground_entry& g : car_ground_offsets) {
        if (shape == nullptr || g.shape != shape) continue;
        // The cached offset is worked out again whenever either focal length changed since it was
        // last computed.
        if (g.focal_x != projection_focal_length_x || g.focal_y != projection_focal_length_y) {
            g.focal_x = projection_focal_length_x;
            g.focal_y = projection_focal_length_y;
            bool has_value = false;
            const int64_t m = ground_measure(g.bounds, g.focal_x, g.focal_y, &has_value);
            g.offset = has_value ? clamp_ground(m + CAR_GROUND_OFFSET_LIFT) : 0;
        }
        return g.offset;
    }
    // Null or any shape other than the two loaded car1 shapes gives 0.
    return 0;
}

int16_t shape3d_car_ground_height(const shape3d* shape)
{
    car_ground_bounds b;
    // Unlike the offset, the bounds are measured anew on each call, for any shape, and no lift is
    // added.
    shape3d_car_ground_bounds(shape, &b);
    bool has_value = false;
    const int64_t m = ground_measure(b, projection_focal_length_x, projection_focal_length_y, &has_value);
    return has_value ? clamp_ground(m) : 0;
}

void car_shapes_reset()
{
    // Only the pointers are cleared here; the banks themselves are not released.
    carresptr = nullptr;
    car2resptr = nullptr;
    std::memcpy(stxxx_name, "stxxx\0", sizeof stxxx_name);
    player_front_wheel_centers = {};
    opponent_front_wheel_centers = {};
    std::memset(player_base_wheel_vertices, 0, sizeof player_base_wheel_vertices);
    std::memset(opponent_base_wheel_vertices, 0, sizeof opponent_base_wheel_vertices);
    player_wheel_vertex_state = {};
    opponent_wheel_vertex_state = {};
    std::memset(car_ground_offsets, 0, sizeof car_ground_offsets);
}
