// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit: the state image's field table (the serialised layout of
// game_state and its two car_state records).
#include "kit/state_image_fields.h"

#include <vector>

#include "platform/le_access.h"
#include "simulation/game_state.h"

namespace {

// One table row: where the field starts, bytes per element, whether elements read as signed,
// element count and name.
struct field_spec {
    int offset, width;
    bool is_signed;
    int count;
    const char* name;
};

// Offsets here are relative to the start of a car record. The rows follow each other without gaps,
// covering bytes 0 to 207.
const field_spec car_fields[] = {
    {0, 4, true, 1, "pos_x"},
    {4, 4, true, 1, "pos_y"},
    {8, 4, true, 1, "pos_z"},
    {12, 4, true, 1, "prev_x"},
    {16, 4, true, 1, "prev_y"},
    {20, 4, true, 1, "prev_z"},
    {24, 2, true, 1, "yaw"},
    {26, 2, true, 1, "pitch"},
    {28, 2, true, 1, "roll"},
    {30, 2, true, 1, "slope_accel"},
    {32, 2, true, 1, "steering"},
    {34, 2, false, 1, "rpm"},
    {36, 2, false, 1, "prev_rpm"},
    {38, 2, false, 1, "rpm_target"},
    {40, 2, true, 1, "speed_delta"},
    {42, 2, false, 1, "drive_speed"},
    {44, 2, false, 1, "speed"},
    {46, 2, false, 1, "prev_speed"},
    {48, 2, false, 1, "gear_ratio"},
    {50, 2, false, 1, "gear_ratio_hi"},
    {52, 2, true, 1, "knob_x"},
    {54, 2, true, 1, "collision_yaw"},
    {56, 2, true, 1, "knob_y"},
    {58, 2, true, 2, "knob_target"},
    {62, 2, true, 1, "drift_angle"},
    {64, 2, true, 1, "yaw_rate"},
    {66, 2, true, 1, "slip_accum"},
    {68, 2, true, 1, "grip_required"},
    {70, 2, true, 1, "grip_available"},
    {72, 2, true, 1, "route_angle"},
    {74, 2, true, 1, "route_index"},
    {76, 2, true, 4, "wheel_vertical_speed"},
    {84, 2, true, 4, "suspension"},
    {92, 2, true, 1, "owoot_direction"},
    {94, 2, true, 1, "owoot_jump_piece"},
    {96, 2, true, 1, "owoot_jump_row"},
    {98, 2, true, 1, "owoot_jump_state"},
    {100, 2, true, 4, "wheel_push"},
    {108, 2, true, 4, "suspension_rest"},
    {116, 2, true, 12, "wheel_positions"},
    {140, 2, true, 12, "body_points"},
    {164, 2, true, 3, "route_point.middle"},
    {170, 2, true, 3, "route_point.edge_a"},
    {176, 2, true, 3, "route_point.edge_b"},
    {182, 2, false, 1, "route_point.legacy_reversed"},
    {184, 2, true, 1, "owoot_route_piece"},
    {186, 2, true, 1, "owoot_gate"},
    {188, 1, false, 1, "braking"},
    {189, 1, false, 1, "accelerating"},
    {190, 1, false, 1, "gear"},
    {191, 1, false, 1, "front_contact"},
    {192, 1, false, 1, "rear_contact"},
    {193, 1, false, 1, "contact_total"},
    {194, 1, false, 4, "wheel_surface"},
    {198, 1, false, 1, "skid_timer"},
    {199, 1, false, 1, "sliding"},
    {200, 1, false, 1, "collided"},
    {201, 1, false, 1, "crash_state"},
    {202, 1, false, 1, "shifting"},
    {203, 1, false, 1, "shift_timer"},
    {204, 1, false, 1, "auto_gearbox"},
    {205, 1, false, 1, "lap_flag"},
    {206, 1, false, 1, "route_point_index"},
    {207, 1, false, 1, "event_flags"},
};

// Offsets here are absolute positions in the image. The two car records have no rows of their own;
// image_fields splices them in after the jumpCount row.
const field_spec state_fields[] = {
    {GS_OFS_PARTICLE_X, 4, true, 24, "particle_x"},
    {GS_OFS_PARTICLE_Y, 4, true, 24, "particle_y"},
    {GS_OFS_PARTICLE_Z, 4, true, 24, "particle_z"},
    {GS_OFS_PLAYER_CAMERA, 2, true, 3, "player_camera"},
    {GS_OFS_OPPONENT_CAMERA, 2, true, 3, "opponent_camera"},
    {GS_OFS_PLAYER_CAMERA_PREVIOUS, 2, true, 3, "player_camera_previous"},
    {GS_OFS_OPPONENT_CAMERA_PREVIOUS, 2, true, 3, "opponent_camera_previous"},
    {GS_OFS_END_COUNTDOWN, 2, true, 1, "end_countdown"},
    {GS_OFS_END_COUNTDOWN_TARGET, 2, true, 1, "end_countdown_target"},
    {GS_OFS_TRAVDIST, 4, true, 1, "travDist"},
    {GS_OFS_FRAME, 2, false, 1, "frame"},
    {GS_OFS_TOTAL_FINISH_TIME, 2, false, 1, "total_finish_time"},
    {GS_OFS_OPPONENT_FINISH_TIME, 2, false, 1, "opponent_finish_time"},
    {GS_OFS_PENDFRAME, 2, false, 1, "pEndFrame"},
    {GS_OFS_OENDFRAME, 2, false, 1, "oEndFrame"},
    {GS_OFS_PENALTY, 2, false, 1, "penalty"},
    {GS_OFS_IMPACTSPEED, 2, false, 1, "impactSpeed"},
    {GS_OFS_TOPSPEED, 2, false, 1, "topSpeed"},
    {GS_OFS_JUMPCOUNT, 2, false, 1, "jumpCount"},
    {GS_OFS_PLAYER_ROUTE_INDEX, 2, true, 1, "player_route_index"},
    {GS_OFS_PLAYER_PREV_ROUTE_INDEX, 2, true, 1, "player_prev_route_index"},
    {GS_OFS_LAST_MATCHED_TILE, 2, false, 4, "last_matched_tile"},
    {GS_OFS_PARTICLE_SPIN_A, 2, true, 24, "particle_spin_a"},
    {GS_OFS_PARTICLE_SPIN_B, 2, true, 24, "particle_spin_b"},
    {GS_OFS_PARTICLE_HEADING, 2, true, 24, "particle_heading"},
    {GS_OFS_PARTICLE_SPEED, 2, true, 24, "particle_speed"},
    {GS_OFS_PARTICLE_VERTICAL_SPEED, 1, false, 48, "particle_vertical_speed"},
    {GS_OFS_RANDOM_STATE, 1, false, 6, "random_state"},
    {GS_OFS_SNAPSHOT_VALID, 1, false, 1, "snapshot_valid"},
    {GS_OFS_RACE_MODE, 1, false, 1, "race_mode"},
    {GS_OFS_END_REASON, 1, false, 1, "end_reason"},
    {GS_OFS_TRACKSIDE_CAMERA_INDEX, 1, false, 2, "trackside_camera_index"},
    {GS_OFS_OPPONENT_SPEED_CLASS, 1, false, 1, "opponent_speed_class"},
    {GS_OFS_SIGN_KNOCKED_DOWN, 1, false, 48, "sign_knocked_down"},
    {GS_OFS_PARTICLES_ALIVE, 1, false, 1, "particles_alive"},
    {GS_OFS_PARTICLE_SHAPE, 1, false, 24, "particle_shape"},
    {GS_OFS_PARTICLE_KIND, 1, false, 24, "particle_kind"},
    {GS_OFS_PLAYER_ROUTE_MODE, 1, false, 1, "player_route_mode"},
    {GS_OFS_ROUTE_RETRY, 1, false, 1, "route_retry"},
    {GS_OFS_DIRECTION_INDICATOR, 1, false, 1, "direction_indicator"},
    {GS_OFS_OPPONENT_PROXIMITY, 1, false, 1, "opponent_proximity"},
    {GS_OFS_SPARE, 1, false, 1, "spare"},
};

// Every field of the image in offset order, both cars expanded.
const std::vector<state_image_field>& image_fields()
{
    // Built once, on the first call; later calls return the same vector, so pointers into it stay
    // valid.
    static const std::vector<state_image_field> fields = [] {
        std::vector<state_image_field> out;
        for (const field_spec& f : state_fields) {
            out.push_back({f.offset, f.width, f.is_signed, f.count, f.name});
            // The car rows are emitted straight after the jumpCount row, player first and then
            // opponent, each named like "player.rpm".
            if (f.offset == GS_OFS_JUMPCOUNT) {
                for (const char* car : {"player", "opponent"}) {
                    // The car's base offset is added to each relative offset, so the player's rpm
                    // sits at GS_OFS_PLAYER + 34.
                    const int base = std::string(car) == "player" ? GS_OFS_PLAYER : GS_OFS_OPPONENT;
                    for (const field_spec& c : car_fields)
                        out.push_back({base + c.offset, c.width, c.is_signed, c.count, std::string(car) + "." + c.name});
                }
            }
        }
        return out;
    }();
    return fields;
}

// A linear scan returning the first row whose byte range [offset, offset + width × count) holds
// the byte. For example, particle_x covers 96 bytes. It returns nullptr for a byte no row covers.
const state_image_field* field_at(int offset)
{
    for (const state_image_field& f : image_fields())
        if (offset >= f.offset && offset < f.offset + f.width * f.count) return &f;
    return nullptr;
}

}  // namespace

// Any byte inside an element names that element. A byte 7 bytes into a width-2 field gives index 7
// / 2 = 3, e.g. "particle_speed[3]".
std::string state_image_field_name(int offset)
{
    const state_image_field* f = field_at(offset);
    if (f == nullptr) return "byte " + std::to_string(offset);
    if (f->count == 1) return f->name;
    return f->name + "[" + std::to_string((offset - f->offset) / f->width) + "]";
}

int64_t state_image_value(const uint8_t* image, int offset)
{
    const state_image_field* f = field_at(offset);
    // A byte outside every field reads as one unsigned byte.
    if (f == nullptr) return image[offset];
    // Rounds down to the element's first byte so the whole element is read. Offset f->offset + 5
    // in a width-4 field reads from f->offset + 4.
    const uint8_t* p = image + f->offset + (offset - f->offset) / f->width * f->width;
    switch (f->width) {
    // The unsigned 32-bit read is widened first, so values of 2^31 and above stay positive.
    case 4: return f->is_signed ? le_read_i32(p) : static_cast<int64_t>(le_read_u32(p));
    case 2: return f->is_signed ? le_read_i16(p) : le_read_u16(p);
    // Width-1 fields read as unsigned whatever is_signed says.
    default: return *p;
    }
}

// Walks fields in table order and compares each element byte by byte, so bytes outside every field
// are never compared.
std::string state_image_differences(const uint8_t* golden, const uint8_t* now, int limit)
{
    std::string out;
    int lines = 0;
    for (const state_image_field& f : image_fields()) {
        for (int e = 0; e < f.count; ++e) {
            const int at = f.offset + e * f.width;
            bool differs = false;
            for (int b = 0; b < f.width; ++b) differs |= golden[at + b] != now[at + b];
            if (!differs) continue;
            // With limit 2, two lines are written and the third differing element returns with "
            // ...". Limit 0 gives only "  ...". A negative limit never matches, so the output is
            // uncapped.
            if (lines++ == limit) return out + "  ...\n";
            out += "  " + state_image_field_name(at) + ": golden " + std::to_string(state_image_value(golden, at)) +
                   ", now " + std::to_string(state_image_value(now, at)) + "\n";
        }
    }
    // This is the empty string when every covered byte is equal.
    return out;
}
