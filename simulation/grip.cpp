// SPDX-License-Identifier: GPL-2.0-or-later
// Grip, sliding, drift and impact-yaw decay of both cars per tick, the "--lcb"
// rounding of leftward angles, the residue words the DOS grip code left, and
// the shortcut search over the route graph for the player's car.
#include "simulation/grip.h"

#include <cstring>

#include "platform/le_access.h"
#include "runtime/fixed_math.h"
#include "runtime/legacy_int.h"
#include "simulation/car_data.h"
#include "simulation/collision.h"
#include "simulation/game_state.h"
#include "simulation/player_tick.h"
#include "simulation/track_catalogue.h"
#include "simulation/track_setup.h"
#include "simulation/rule_switch_args.h"

int16_t left_corner_bias_enabled = 1;
const uint16_t grassDecelDivTab[5] = {255, 256, 192, 128, 64};

void configure_left_corner_bias(int argc, char** argv)
{
    left_corner_bias_enabled = rule_switch_from_args(argc, argv, "--lcb:on", "--lcb:off");
}

int16_t scale_cornering_angle(int16_t value, int shift)
{
    const unsigned s = static_cast<unsigned>(shift) & 31u;
    if (s == 0) return value;
    if (value >= 0) return s >= 16 ? 0 : static_cast<int16_t>(value >> s);
    if (left_corner_bias_enabled != 0) {
        // DOS quirk: a leftward angle is shifted with sign fill and so rounds
        // toward minus infinity (-5 / 2 gives -3). Kept for replay fidelity.
        return s >= 16 ? static_cast<int16_t>(-1) : static_cast<int16_t>(value >> s);
    }
    const int32_t magnitude = -static_cast<int32_t>(value);
    return as_i16(-(s >= 16 ? 0 : (magnitude >> s)));
}

namespace {

constexpr int BANKED_FIRST = 52;
constexpr int BANKED_LAST = 55;

// Reads inside the track data block, where the DOS program's reads past a
// table land on the block's next table as they did there.
// Mend: what the DOS program read outside the block is answered without a
// read, since the block's neighbours cannot be known: 0 for a byte, -1 (no
// link) for a word.
uint8_t block_byte(int32_t offset)
{
    if (trakdata_ptr == nullptr || offset < 0 || offset >= TRAKDATA_SIZE) return 0;
    return trakdata_ptr[offset];
}
int16_t block_word(int32_t offset)
{
    if (trakdata_ptr == nullptr || offset < 0 || offset + 1 >= TRAKDATA_SIZE) return -1;
    return le_read_i16(trakdata_ptr + offset);
}

int16_t surface_grip(const car_spec* spec, uint8_t surface)
{
    // Mend: a surface code beyond the car's ten grip entries gives 0 instead
    // of a read past the table.
    return surface < CAR_SURFACE_GRIP_ENTRIES ? spec->surface_grip[surface] : 0;
}

int16_t surface_grip_sum(const car_state* car, const car_spec* spec)
{
    int32_t sum = 0;
    for (int w = 0; w < 4; ++w) sum += surface_grip(spec, car->wheel_surface[w]);
    return as_i16(sum);
}

int grass_wheels(const car_state* car)
{
    int n = 0;
    for (int w = 0; w < 4; ++w)
        if (car->wheel_surface[w] == 4) ++n;
    return n;
}

uint16_t grass_slowed(uint16_t speed, int n)
{
    return as_u16(speed - legacy_u16_div_or_zero(speed, grassDecelDivTab[n]));
}

// The piece under the car, filler cells resolved to their main piece.
uint8_t element_under_car(const car_state* car)
{
    const int32_t column = static_cast<int16_t>(as_u16(car->pos_x >> 16));
    const int32_t z_tile = static_cast<int16_t>(as_u16(car->pos_z >> 16));
    const uint8_t e = track_element_at(z_tile, column);
    if (e == 253) return track_element_at(z_tile + 1, column - 1);
    if (e == 254) return track_element_at(z_tile + 1, column);
    if (e == 255) return track_element_at(z_tile, column - 1);
    return e;
}

uint16_t abs_word(int16_t v) { return static_cast<uint16_t>(v < 0 ? -static_cast<int32_t>(v) : v); }

int16_t halve(int32_t v) { return legacy_s16_div_or_zero(as_i16(v), 2); }

} // namespace

void update_grip(car_state* car, const car_spec* spec, int mode)
{
    if (car->contact_total == 0) {
        car->sliding = 0;
        car->yaw_rate = 0;
        return;
    }

    uint16_t h;
    const int grass = grass_wheels(car);
    if (grass > 0) {
        const uint16_t v = grass_slowed(car->speed, grass);
        car->drive_speed = v;
        car->speed = v;
        h = v >> 8;
    } else {
        h = car->drive_speed >> 8;
    }
    const uint32_t h_squared = static_cast<uint32_t>(h) * h;

    const int16_t demand = as_i16(car->collision_yaw + car->steering);
    car->grip_required = as_i16(static_cast<int32_t>(abs_word(demand) >> 3) * static_cast<int32_t>((h_squared & 0xFFFFu) >> 6));
    car->grip_available =
        as_i16(sar32(static_cast<int32_t>(as_i16(2 * static_cast<int32_t>(spec->base_grip))) * surface_grip_sum(car, spec), 10));

    bool decay_step = true; // steps 6 and 7 run unless the drift step ends the turn
    if (mode == 0) {
        car->yaw_rate = as_i16(4 * static_cast<int32_t>(car->steering));
        if (car->drift_angle != 0) car->drift_angle = damp_collision_angle(car->drift_angle);
    } else {
        if (car->steering == 0) {
            const int8_t low = as_i8(car->yaw);
            if (low >= 1 && low <= 7) car->yaw = as_i16(car->yaw - 1);
            else if (low >= -7 && low <= -1) car->yaw = as_i16(car->yaw + 1);
        }

        int16_t turn;
        int16_t excess;
        if (car->grip_required > car->grip_available) {
            car->sliding = 1;
            int32_t q = legacy_s32_div_or_zero(static_cast<int32_t>(car->grip_available) * 256, static_cast<int32_t>(h_squared));
            if (demand < 0) q = -q;
            turn = scale_cornering_angle(as_i16(demand + 3 * q), 2);
            car->slip_accum = as_i16(demand - turn);
            excess = as_i16(turn - demand);
        } else {
            car->sliding = 0;
            turn = demand;
            excess = 0;
        }

        const int16_t u = (car->drift_angle != 0 || car->crash_state == 1) ? static_cast<int16_t>(0) : turn;
        car->yaw_rate = u;
        if (abs_word(car->roll) > 4) {
            const uint8_t e = element_under_car(car);
            if (e >= BANKED_FIRST && e <= BANKED_LAST)
                car->yaw_rate = as_i16(legacy_s16_div_or_zero(car->roll, 5) + u);
        }

        const int16_t k = legacy_s16_div_or_zero(excess, 14);
        if (car->grip_required > as_i16(car->grip_available + 1000)) {
            car->drift_angle = halve(car->drift_angle + k);
        } else if (car->drift_angle != 0) {
            car->drift_angle = halve(car->drift_angle + k);
            if (car->drift_angle != 0) {
                car->collision_yaw = as_i16(car->collision_yaw - car->drift_angle);
            } else {
                // The drift has ended: the car keeps the share of its speed
                // that points along the impact yaw, none when it points back.
                const int16_t c = cos_fast(static_cast<uint16_t>(car->collision_yaw));
                car->speed = c < 0 ? 0 : as_u16(multiply_and_scale(c, static_cast<int16_t>(car->speed)));
                car->collision_yaw = 0;
            }
            decay_step = false;
        }
    }

    if (decay_step) {
        if (car->drift_angle != 0)
            car->collision_yaw = as_i16(car->collision_yaw - car->drift_angle);
        else if (car->collision_yaw != 0)
            car->collision_yaw = damp_collision_angle(car->collision_yaw);
    }

    if (car->sliding != 0) {
        const uint16_t loss = as_u16(2 * static_cast<int32_t>(abs_word(car->slip_accum)));
        if (loss < car->drive_speed && loss < car->speed) {
            car->drive_speed = as_u16(car->drive_speed - loss);
            car->speed = as_u16(car->speed - loss);
        } else {
            car->drive_speed = 0;
            car->speed = 0;
        }
        if (car->crash_state == 0) {
            bool on_road = false;
            for (int w = 0; w < 4; ++w)
                if (car->wheel_surface[w] == 1) on_road = true;
            car->event_flags = as_u8(car->event_flags | (on_road ? 2 : 4));
        }
    }
    car->slip_accum = 0;
}

// DOS quirk: these are the values the DOS grip code left on its stack; the
// motion step takes them as the heights of wheels that no pass reaches. Kept
// on purpose: replays of such ticks depend on them.
void update_legacy_grip_stack_words(car_state* car, const car_spec* spec, uint16_t drive_speed_before,
                                    uint16_t speed_before, int16_t legacy_word)
{
    int16_t* words = legacy_execution_residue;
    words[11] = legacy_word;
    if (car->contact_total != 0) {
        words[9] = as_i16(2 * static_cast<int32_t>(spec->base_grip));
        words[10] = words[9] < 0 ? static_cast<int16_t>(-1) : static_cast<int16_t>(0);
        words[8] = surface_grip_sum(car, spec) < 0 ? static_cast<int16_t>(-1) : static_cast<int16_t>(0);
    }
    if (car->grip_required > car->grip_available) {
        const int grass = grass_wheels(car);
        const uint16_t r = grass > 0 ? grass_slowed(speed_before, grass) : drive_speed_before;
        words[8] = sar16(car->grip_available, 8);
        words[10] = 0;
        words[9] = as_i16(static_cast<int32_t>(r >> 8) * (r >> 8));
    }
}

namespace {

// DOS quirk: piece -1 (the end of a route, or an invalid start) reads the
// entry just before each route table in the block; its primary link lay before
// the block, and the legacy route word stands in for it. Kept on purpose: the
// shortcut penalties of recorded replays depend on these values.
int16_t primary_link(int32_t piece) { return route_primary_link(piece); }
int16_t alternate_link(int32_t piece) { return route_alternate_link(piece); }
uint8_t piece_column(int32_t piece) { return block_byte(TRAKDATA_OFS_ROUTE_COLUMNS + piece); }
uint8_t piece_row(int32_t piece) { return block_byte(TRAKDATA_OFS_ROUTE_ROWS + piece); }
uint8_t piece_element(int32_t piece) { return block_byte(TRAKDATA_OFS_ROUTE_ELEMENT_IDS + piece); }

uint8_t element_size_flags(uint8_t element)
{
    const track_object_info* info = trkObjectList_row(element);
    return info != nullptr ? info->size_flags : 0;
}

struct pending_branch {
    int16_t piece;
    int16_t count;
};
// Every push follows the test of a distinct piece (or of piece -1 once).
constexpr int PENALTY_STACK_LIMIT = ROUTE_PIECES_MAX + 2;

// The shortcut search's scratch: pieces visited, branches pending.
uint8_t penalty_visited[ROUTE_PIECES_MAX];
pending_branch penalty_stack[PENALTY_STACK_LIMIT];

} // namespace

void grip_scratch_reset()
{
    std::memset(penalty_visited, 0, sizeof penalty_visited);
    std::memset(penalty_stack, 0, sizeof penalty_stack);
}

int16_t route_primary_link(int32_t piece)
{
    if (piece == -1) return legacy_execution_residue[12];
    return block_word(TRAKDATA_OFS_PRIMARY_LINKS + 2 * piece);
}
int16_t route_alternate_link(int32_t piece) { return block_word(TRAKDATA_OFS_ALTERNATE_LINKS + 2 * piece); }

uint16_t detect_penalty(int16_t* route_index_io, int16_t* count_out)
{
    car_state* car = &state.player;
    const int32_t col = as_i8(car->pos_x >> 16);
    const int32_t z_tile = as_u8(car->pos_z >> 16);
    const int32_t row = 29 - z_tile;
    uint16_t* tile = state.last_matched_tile;

    if ((as_u16(col) == tile[0] || as_u16(col) == tile[1]) && (as_u16(row) == tile[2] || as_u16(row) == tile[3])) {
        *count_out = 0;
        return 0;
    }
    if (col < 0 || col > 29 || z_tile > 29) {
        *count_out = -2;
        return 1;
    }

    const int32_t pieces = track_pieces_counter;
    uint8_t (&visited)[ROUTE_PIECES_MAX] = penalty_visited;
    for (uint8_t& v : visited) v = 0;
    pending_branch (&stack)[PENALTY_STACK_LIMIT] = penalty_stack;
    int depth = 0;
    int16_t count = 0;
    int16_t best_count = 0;
    int16_t best_piece = 0;
    bool minus_one_examined = false;

    int32_t p = *route_index_io;
    int32_t from = p;
    bool first = true;
    for (;;) {
        // Advance from p.
        from = p;
        if (first && (p < 0 || p >= pieces))
            p = -1;
        else
            p = primary_link(p);
        first = false;

        // Find the next piece to test: the advance's target or a pending branch.
        int32_t tested;
        for (;;) {
            if (p == -1 && !minus_one_examined) {
                minus_one_examined = true;
                tested = -1;
                break;
            }
            if (p >= 0 && p < pieces && visited[p] == 0) {
                visited[p] = 1;
                tested = p;
                break;
            }
            if (depth == 0) {
                if (best_count != 0) {
                    *route_index_io = best_piece;
                    *count_out = best_count;
                    return 1;
                }
                tile[0] = tile[1] = as_u16(col);
                tile[2] = tile[3] = as_u16(row);
                *count_out = -2;
                return 1;
            }
            --depth;
            p = stack[depth].piece;
            count = stack[depth].count;
        }

        const uint8_t flags = element_size_flags(piece_element(tested));
        const int32_t c0 = piece_column(tested);
        const int32_t c1 = c0 + ((flags & TRACK_PIECE_TWO_COLUMNS) != 0 ? 1 : 0);
        const int32_t r0 = piece_row(tested);
        const int32_t r1 = r0 + ((flags & TRACK_PIECE_TWO_ROWS) != 0 ? 1 : 0);
        const int16_t from_alternate = alternate_link(from);
        if ((col == c0 || col == c1) && (row == r0 || row == r1)) {
            tile[0] = as_u16(c0);
            tile[1] = as_u16(c1);
            tile[2] = as_u16(r0);
            tile[3] = as_u16(r1);
            const int16_t answer = as_i16(from_alternate != -1 ? from : tested);
            if (count <= 0) {
                *route_index_io = answer;
                *count_out = count;
                return 1;
            }
            if (count < best_count || best_count == 0) {
                best_count = count;
                best_piece = answer;
            }
        }
        // Mend: the DOS program pushed on its stack without a limit; the
        // table holds every push a route can make, and none beyond it.
        if (from_alternate != -1 && depth < PENALTY_STACK_LIMIT) stack[depth++] = {from_alternate, count};
        if (tested == 0)
            count = -1;
        else if (count != -1)
            count = as_i16(count + 1);
        p = tested;
    }
}
