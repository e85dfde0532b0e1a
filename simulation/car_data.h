// SPDX-License-Identifier: GPL-2.0-or-later
// Car simulation data: the "simd" record decoded into car_spec with its checks
// and accessors, the per-car air-resistance tables, the opponent's speed table
// and route choice, and the names the car set-up fills.
#pragma once

#include <cstdint>

constexpr int CAR_SPEC_RECORD_SIZE = 772;
constexpr int CAR_GEAR_SLOTS = 7;          // neutral + up to six gears
constexpr int CAR_GEAR_LIMIT = CAR_GEAR_SLOTS - 1;
constexpr int CAR_TORQUE_ENTRIES = 104;    // one per 128 rpm
constexpr int CAR_TORQUE_OFFSET = 59;      // record offset of the torque table
constexpr int CAR_SURFACE_GRIP_ENTRIES = 10;
constexpr int CAR_AERO_ENTRIES = 64;
constexpr int CAR_NAME_SIZE = 32;
constexpr int CAR_ID_LENGTH = 4;
// Opponent id byte 0 with this value: no car chosen for the second place.
constexpr uint8_t CAR_NO_OPPONENT = 255;
constexpr int OPPONENT_SPEED_ENTRIES = 16;
constexpr int OPPONENT_NAME_SIZE = 32;

struct car_spec {
    uint8_t gear_count;
    uint8_t byte_1;
    uint16_t mass;           // divisor of the drive force
    uint16_t drag;           // braking and over-rev deceleration
    uint16_t idle_rpm;
    uint16_t downshift_rpm;
    uint16_t upshift_rpm;
    uint16_t max_rpm;
    uint16_t gear_ratio[CAR_GEAR_SLOTS];
    uint16_t knob_x[CAR_GEAR_SLOTS]; // gear 0 is the neutral lane
    uint16_t knob_y[CAR_GEAR_SLOTS];
    int16_t aero_coefficient;
    uint8_t low_speed_torque;
    uint8_t torque[CAR_TORQUE_ENTRIES];
    uint8_t byte_163;
    int16_t base_grip;
    uint16_t words_166[7];
    int16_t surface_grip[CAR_SURFACE_GRIP_ENTRIES]; // by wheel surface code
    int16_t collision_box[4];  // half width, height, half length, bounding radius
    int16_t car_height;
    int16_t wheel_points[4][3]; // x, y, z in car coordinates
    uint8_t bytes_234[62];
    uint16_t dashboard_words_a[3];
    uint8_t dashboard_bytes[208];
    uint16_t dashboard_words_b[3];
    uint8_t bytes_516[256];
    // The record as it came from the resource, for the DOS program's reads past
    // the end of its tables (they land on the following fields of the record).
    uint8_t record[CAR_SPEC_RECORD_SIZE];
    // This car's air-resistance table (64 little-endian words in the track
    // data block); null until the car is set up.
    const uint8_t* aero_table;
};

extern car_spec simd_player;
extern car_spec simd_opponent;

extern char gnam_string[CAR_NAME_SIZE];
extern char gsna_string[CAR_NAME_SIZE];
extern char opponent_highscore_name[OPPONENT_NAME_SIZE];
extern uint8_t oppnentSped[OPPONENT_SPEED_ENTRIES];
extern char opponent_resource_name[8];

// Field-by-field decode of a 772-byte "simd" record. The caller has checked the
// length (car_spec_check).
void simd_decode(car_spec* out, const uint8_t* resource);

// Refusal of records the decoder and the engine cannot use: shorter than the
// record, or more gears than the ratio and knob tables hold. Null when usable,
// else a short reason.
// Mend: the DOS program took any "simd" entry as 772 bytes and any gear count
// as valid, reading past the entry and, by gear, far past the ratio and knob
// tables; such a record is refused where it is loaded.
const char* car_spec_check(const uint8_t* resource, uint32_t length);

// Byte i of the torque table; indices past the table read on through the record
// as the DOS program did, and 0 beyond its end.
uint8_t car_spec_torque(const car_spec* spec, uint16_t index);
// Entry i (0..63) of the car's air-resistance table.
uint16_t car_spec_aero(const car_spec* spec, uint16_t index);

// Fills a 64-entry air-resistance table: entry i = (i * i * coefficient) >> 9.
void fill_aero_table(uint8_t* table, int16_t coefficient);

// 1 when a car id (four characters; a NUL ends it early) is made only of
// ASCII letters and digits and is not empty.
// Mend: the DOS program built file names from these bytes of the replay header
// as they were, so a crafted replay could name a file outside the data
// directory; only names that cannot do that are used.
int car_id_is_valid(const char* id);
// 1 when an opponent number can name an opponent file ("opp" + one digit).
int opponent_number_is_valid(uint8_t number);

// The cheapest lap from piece 0 back to piece 0 through the route graph; each
// piece costs 1 + the byte at (element code) from the start of sped. sped_size
// is how many bytes from there are readable (reads past it count 0). The chosen
// route is written into opponent_route_track_indices, ending 0, 0, 1.
void choose_opponent_route(const uint8_t* sped, uint32_t sped_size);
// The route search's scratch back to program start (zeros).
void car_data_scratch_reset();
