// SPDX-License-Identifier: GPL-2.0-or-later
// Car simulation data: "simd" decoding into car_spec with its checks, the
// air-resistance tables, and the opponent's route choice over the route graph.
#include "simulation/car_data.h"

#include <cstring>

#include "platform/le_access.h"
#include "runtime/legacy_int.h"
#include "simulation/game_state.h"

car_spec simd_player;
car_spec simd_opponent;
char gnam_string[CAR_NAME_SIZE];
char gsna_string[CAR_NAME_SIZE];
char opponent_highscore_name[OPPONENT_NAME_SIZE];
uint8_t oppnentSped[OPPONENT_SPEED_ENTRIES];
char opponent_resource_name[8];

namespace {

constexpr uint32_t ROUTE_COST_NONE = 999999;

uint16_t u16_at(const uint8_t* p, int offset) { return le_read_u16(p + offset); }
int16_t i16_at(const uint8_t* p, int offset) { return le_read_i16(p + offset); }

bool is_letter_or_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The opponent route search's scratch: the path walked, the choices pending.
struct route_pending {
    int16_t piece;
    int16_t position;
    uint32_t cost;
};
int16_t route_search_path[ROUTE_PIECES_MAX + 2];
route_pending route_search_stack[ROUTE_PIECES_MAX + 2];

} // namespace

void car_data_scratch_reset()
{
    std::memset(route_search_path, 0, sizeof route_search_path);
    std::memset(route_search_stack, 0, sizeof route_search_stack);
}

const char* car_spec_check(const uint8_t* resource, uint32_t length)
{
    if (resource == nullptr || length < CAR_SPEC_RECORD_SIZE) return "record shorter than 772 bytes";
    if (resource[0] > CAR_GEAR_LIMIT) return "more than six gears";
    return nullptr;
}

void simd_decode(car_spec* out, const uint8_t* r)
{
    std::memcpy(out->record, r, CAR_SPEC_RECORD_SIZE);
    out->gear_count = r[0];
    out->byte_1 = r[1];
    out->mass = u16_at(r, 2);
    out->drag = u16_at(r, 4);
    out->idle_rpm = u16_at(r, 6);
    out->downshift_rpm = u16_at(r, 8);
    out->upshift_rpm = u16_at(r, 10);
    out->max_rpm = u16_at(r, 12);
    for (int g = 0; g < CAR_GEAR_SLOTS; ++g) {
        out->gear_ratio[g] = u16_at(r, 14 + 2 * g);
        out->knob_x[g] = u16_at(r, 28 + 4 * g);
        out->knob_y[g] = u16_at(r, 30 + 4 * g);
    }
    out->aero_coefficient = i16_at(r, 56);
    out->low_speed_torque = r[58];
    std::memcpy(out->torque, r + CAR_TORQUE_OFFSET, CAR_TORQUE_ENTRIES);
    out->byte_163 = r[163];
    out->base_grip = i16_at(r, 164);
    for (int i = 0; i < 7; ++i) out->words_166[i] = u16_at(r, 166 + 2 * i);
    for (int i = 0; i < CAR_SURFACE_GRIP_ENTRIES; ++i) out->surface_grip[i] = i16_at(r, 180 + 2 * i);
    for (int i = 0; i < 4; ++i) out->collision_box[i] = i16_at(r, 200 + 2 * i);
    out->car_height = i16_at(r, 208);
    for (int w = 0; w < 4; ++w)
        for (int a = 0; a < 3; ++a) out->wheel_points[w][a] = i16_at(r, 210 + 6 * w + 2 * a);
    std::memcpy(out->bytes_234, r + 234, sizeof out->bytes_234);
    for (int i = 0; i < 3; ++i) {
        out->dashboard_words_a[i] = u16_at(r, 296 + 2 * i);
        out->dashboard_words_b[i] = u16_at(r, 510 + 2 * i);
    }
    std::memcpy(out->dashboard_bytes, r + 302, sizeof out->dashboard_bytes);
    std::memcpy(out->bytes_516, r + 516, sizeof out->bytes_516);
}

uint8_t car_spec_torque(const car_spec* spec, uint16_t index)
{
    // DOS quirk: revs beyond the table's 13311 rpm read the bytes that follow
    // it in the record (kept: replays of such cars depend on them).
    // Mend: past the record's end, where the DOS program read on, the byte
    // is 0.
    const uint32_t offset = CAR_TORQUE_OFFSET + static_cast<uint32_t>(index);
    return offset < CAR_SPEC_RECORD_SIZE ? spec->record[offset] : 0;
}

uint16_t car_spec_aero(const car_spec* spec, uint16_t index)
{
    // Mend: a missing table or an index past its 64 entries reads 0.
    if (spec->aero_table == nullptr || index >= CAR_AERO_ENTRIES) return 0;
    return le_read_u16(spec->aero_table + 2 * index);
}

void fill_aero_table(uint8_t* table, int16_t coefficient)
{
    // DOS quirk: the 32-bit product is shifted as unsigned and only its low
    // word kept, so a negative coefficient gives large positive entries
    // (-100 gives 65535 at entry 1). Kept on purpose: replays of such cars
    // depend on them.
    for (uint32_t i = 0; i < CAR_AERO_ENTRIES; ++i) {
        const uint32_t product = i * i * static_cast<uint32_t>(static_cast<int32_t>(coefficient));
        le_write_u16(table + 2 * i, static_cast<uint16_t>(product >> 9));
    }
}

int car_id_is_valid(const char* id)
{
    if (id == nullptr || id[0] == 0) return 0;
    for (int i = 0; i < CAR_ID_LENGTH && id[i] != 0; ++i)
        if (!is_letter_or_digit(id[i])) return 0;
    return 1;
}

int opponent_number_is_valid(uint8_t number) { return number >= 1 && number <= 9 ? 1 : 0; }

void choose_opponent_route(const uint8_t* sped, uint32_t sped_size)
{
    int16_t (&path)[ROUTE_PIECES_MAX + 2] = route_search_path;
    route_pending (&stack)[ROUTE_PIECES_MAX + 2] = route_search_stack;
    int depth = 0;
    uint32_t best = ROUTE_COST_NONE;

    // DOS quirk: a piece's cost reads the byte at its element code from the
    // start of "sped", past the speed table into the rest of the file. Kept
    // on purpose: the route chosen depends on it.
    // Mend: bytes beyond the loaded file and its zero tail count 0 instead of
    // a read past the chunk.
    auto piece_cost = [&](int16_t e) -> uint32_t {
        const uint8_t element = track_route_element_ids[e];
        return 1u + (element < sped_size ? sped[element] : 0u);
    };

    int16_t e = 0;
    int32_t b = 0;
    uint32_t c = 0;
    for (;;) {
        bool backtrack = true;
        // Mend: a link outside the route tables, or a path longer than they
        // hold, ends the path instead of indexing past them.
        if (e >= 0 && e < ROUTE_PIECES_MAX && b <= ROUTE_PIECES_MAX) {
            const int16_t next = trakdata_get_i16(track_primary_route_links, e);
            if (next == 0 || next == -1) {
                path[b] = e;
                const uint32_t cost = c + piece_cost(e);
                if (next == 0 && cost < best) {
                    path[b + 1] = 0;
                    // DOS quirk: a long route runs past the end of its table and
                    // on through the following tables of the block; those writes
                    // are kept (replays depend on them).
                    // Mend: they never leave the block.
                    int32_t i = 0;
                    for (; i <= b + 1; ++i) trakdata_set_i16(opponent_route_track_indices, i, path[i]);
                    trakdata_set_i16(opponent_route_track_indices, i, 0);
                    trakdata_set_i16(opponent_route_track_indices, i + 1, 1);
                    best = cost;
                }
            } else {
                bool loops = false;
                for (int32_t i = 0; i < b && !loops; ++i) loops = path[i] == e;
                if (!loops) {
                    path[b] = e;
                    const uint32_t cost = c + piece_cost(e);
                    const int16_t alternate = trakdata_get_i16(track_alternate_route_links, e);
                    // Mend: pending branches beyond what a route can hold
                    // are dropped instead of written past the stack.
                    if (alternate != -1 && depth < ROUTE_PIECES_MAX + 2)
                        stack[depth++] = {alternate, static_cast<int16_t>(b + 1), cost};
                    e = next;
                    b = b + 1;
                    c = cost;
                    backtrack = false;
                }
            }
        }
        if (!backtrack) continue;
        if (depth == 0) return;
        --depth;
        e = stack[depth].piece;
        b = stack[depth].position;
        c = stack[depth].cost;
    }
}

