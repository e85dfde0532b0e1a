// SPDX-License-Identifier: GPL-2.0-or-later
// The replay header: header image <-> game_config, header checks, replay file
// size and the timeline arithmetic of the replay viewer.
#include "simulation/replay_header.h"

#include "platform/le_access.h"
#include "runtime/legacy_int.h"

namespace {

// Copies each field from its fixed byte offset; the length is read as a little-endian 16-bit value
// at offset 24, byte 23 is not read, and the nine track-name bytes are copied as they stand, with
// no terminator added.
void header_to_config(game_config* dst, const uint8_t* h)
{
    for (int i = 0; i < 4; i++) dst->player_car_id[i] = static_cast<char>(h[RH_OFS_PLAYER_CAR_ID + i]);
    dst->player_car_colour = h[RH_OFS_PLAYER_CAR_COLOUR];
    dst->player_transmission = h[RH_OFS_PLAYER_TRANSMISSION];
    dst->opponent_number = h[RH_OFS_OPPONENT_NUMBER];
    for (int i = 0; i < 4; i++) dst->opponent_car_id[i] = static_cast<char>(h[RH_OFS_OPPONENT_CAR_ID + i]);
    dst->opponent_car_colour = h[RH_OFS_OPPONENT_CAR_COLOUR];
    dst->opponent_transmission = h[RH_OFS_OPPONENT_TRANSMISSION];
    for (int i = 0; i < 9; i++) dst->track_name[i] = static_cast<char>(h[RH_OFS_TRACK_NAME + i]);
    dst->frames_per_second = h[RH_OFS_FRAMES_PER_SECOND];
    dst->replay_length = le_read_u16(h + RH_OFS_LENGTH);
}

// Mirrors header_to_config field for field, so byte 23 of the image keeps whatever it held before.
void config_to_header(uint8_t* h, const game_config* src)
{
    for (int i = 0; i < 4; i++) h[RH_OFS_PLAYER_CAR_ID + i] = static_cast<uint8_t>(src->player_car_id[i]);
    h[RH_OFS_PLAYER_CAR_COLOUR] = src->player_car_colour;
    h[RH_OFS_PLAYER_TRANSMISSION] = src->player_transmission;
    h[RH_OFS_OPPONENT_NUMBER] = src->opponent_number;
    for (int i = 0; i < 4; i++) h[RH_OFS_OPPONENT_CAR_ID + i] = static_cast<uint8_t>(src->opponent_car_id[i]);
    h[RH_OFS_OPPONENT_CAR_COLOUR] = src->opponent_car_colour;
    h[RH_OFS_OPPONENT_TRANSMISSION] = src->opponent_transmission;
    for (int i = 0; i < 9; i++) h[RH_OFS_TRACK_NAME + i] = static_cast<uint8_t>(src->track_name[i]);
    h[RH_OFS_FRAMES_PER_SECOND] = src->frames_per_second;
    le_write_u16(h + RH_OFS_LENGTH, src->replay_length);
}

// ASCII ranges only, so bytes with the high bit set are refused.
bool is_letter_or_digit(uint8_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_car_id(const uint8_t* id)
{
    for (int i = 0; i < 4; i++)
        if (!is_letter_or_digit(id[i])) return false;
    return true;
}

}  // namespace

// Returns the decoded length so a caller can size the input window without reading the config
// again.
uint16_t replay_gameinfo_decode(game_config* dst, const uint8_t* header)
{
    header_to_config(dst, header);
    return dst->replay_length;
}

uint16_t replay_gameinfo_encode(uint8_t* header, const game_config* src)
{
    config_to_header(header, src);
    return src->replay_length;
}

// The file is the overhead plus one byte per tick: a length of 12000 needs 13828 bytes.
int32_t replay_file_size(uint16_t length) { return static_cast<int32_t>(length) + REPLAY_FILE_OVERHEAD; }

// Scales a position to a bar of `width` pixels after clamping it to the length: position 3000 of
// 12000 on a width of 320 gives 3000 * 320 / 12000 = 80.
uint32_t replay_timeline_position(uint16_t position, uint16_t length, uint16_t width)
{
    // A zero length would divide by zero, so it maps to 0.
    if (length == 0) return 0;
    const uint32_t p = position < length ? position : length;
    // Both factors are at most 65535, so the product stays below 2^32.
    return legacy_u32_div_or_zero(p * width, length);
}

uint32_t replay_rewind_interpolate(uint16_t a, uint16_t b, uint16_t c)
{
    // The 32-bit product of two 16-bit values cannot overflow before the division.
    return legacy_u32_div_or_zero(static_cast<uint32_t>(a) * b, c);
}

// The checks run in order and the first one that fails gives the reason.
const char* replay_header_check(const uint8_t* header, int32_t file_size)
{
    if (file_size < REPLAY_FILE_OVERHEAD) return "file shorter than header and track";
    const uint8_t fps = header[RH_OFS_FRAMES_PER_SECOND];
    if (fps != 10 && fps != 20) return "ticks per second not 10 or 20";
    const uint16_t length = le_read_u16(header + RH_OFS_LENGTH);
    if (length > REPLAY_MAX_TICKS) return "replay longer than 12000 ticks";
    // For example, a length of 500 ticks needs a file of at least 2328 bytes.
    if (replay_file_size(length) > file_size) return "replay longer than the file";
    if (header[RH_OFS_OPPONENT_NUMBER] > OPPONENT_COUNT) return "no such opponent";
    if (header[RH_OFS_PLAYER_TRANSMISSION] > 1 || header[RH_OFS_OPPONENT_TRANSMISSION] > 1)
        return "transmission not 0 or 1";
    if (!is_car_id(header + RH_OFS_PLAYER_CAR_ID)) return "player car id not letters and digits";
    // Without an opponent the opponent's car id names no file and is not read
    // as one; with an opponent it must be a car id.
    if (header[RH_OFS_OPPONENT_NUMBER] != 0 && !is_car_id(header + RH_OFS_OPPONENT_CAR_ID))
        return "opponent car id not letters and digits";
    bool terminated = false;
    // The scan stops at the first NUL, so only bytes before it are checked for separators.
    for (int i = 0; i < 9 && !terminated; i++) {
        const uint8_t c = header[RH_OFS_TRACK_NAME + i];
        if (c == 0) terminated = true;
        else if (c == '/' || c == '\\' || c == ':') return "track name holds a path separator";
    }
    // Nine bytes without a NUL leave the name unterminated.
    if (!terminated) return "track name not terminated";
    return nullptr;
}
