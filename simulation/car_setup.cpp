// SPDX-License-Identifier: GPL-2.0-or-later
// Car set-up from the data files: "simd" and the name text of each car, the
// opponent file with its name, speed table and route, and the legacy route word.
#include "simulation/car_setup.h"

#include <cstring>

#include "platform/dos_file.h"
#include "platform/le_access.h"
#include "runtime/fatal.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "simulation/car_data.h"
#include "simulation/game_state.h"
#include "simulation/player_tick.h"

namespace {

constexpr uint32_t OPPONENT_FILE_TAIL = 256;
constexpr uint32_t ROUTE_WORD_BASE = 50064;
constexpr uint32_t ROUTE_WORD_OFFSET = 0xFFFE;
constexpr int16_t ROUTE_WORD_NONE = 0x7FFF;

// Copies a text entry of at most `length` bytes into a buffer of `size`,
// stopping at its NUL; the result is always terminated.
// Mend: the DOS program copied the text up to its NUL whatever its length,
// past the 32-byte name buffers for a long or unterminated entry.
void copy_entry_text(char* dst, int size, const uint8_t* src, uint32_t length)
{
    int i = 0;
    for (; i < size - 1 && static_cast<uint32_t>(i) < length && src[i] != 0; ++i) dst[i] = static_cast<char>(src[i]);
    dst[i] = 0;
}

void copy_named_text(uint8_t* file, const char* id, char* dst, int size)
{
    const uint8_t* text = locate_shape_fatal(file, id);
    copy_entry_text(dst, size, text, resource_entry_length(file, text));
}

// "st" + id + extension, or false when the id cannot name a file.
// Mend: an id from a replay header that is not letters and digits names no
// file, instead of a path the DOS program would have built from it.
bool car_model_path(const char* car_id, const char* extension, char* out, int size)
{
    if (car_id_is_valid(car_id) == 0) return false;
    int n = 0;
    out[n++] = 's';
    out[n++] = 't';
    for (int i = 0; i < CAR_ID_LENGTH && car_id[i] != 0; ++i) out[n++] = car_id[i];
    for (int i = 0; extension[i] != 0; ++i) {
        if (n >= size - 1) return false;
        out[n++] = extension[i];
    }
    out[n] = 0;
    return true;
}

} // namespace

void setup_aero_trackdata(uint8_t* car_file, int which)
{
    uint8_t* simd = locate_shape_fatal(car_file, "simd");
    const uint32_t length = resource_entry_length(car_file, simd);
    // Mend: a "simd" entry too short for the record, or with more gears than
    // the tables hold, is a fatal error instead of reads past it.
    if (const char* reason = car_spec_check(simd, length)) fatal_error("Invalid car data (simd): %s\r\n", reason);
    car_spec* spec = which == 0 ? &simd_player : &simd_opponent;
    simd_decode(spec, simd);
    uint8_t* table = which == 0 ? player_aero_resistance_table : opponent_aero_resistance_table;
    spec->aero_table = table;
    if (table != nullptr) fill_aero_table(table, spec->aero_coefficient);
    if (which == 0)
        copy_named_text(car_file, "gnam", gnam_string, CAR_NAME_SIZE);
    else
        copy_named_text(car_file, "gsna", gsna_string, CAR_NAME_SIZE);
}

void load_opponent_data()
{
    const uint8_t number = gameconfig.opponent_number;
    // Mend: the DOS program made "opp" + '0' + N for any N (255 gives
    // "opp/"); a number that names no opponent file is a fatal error.
    if (opponent_number_is_valid(number) == 0) fatal_error("Invalid opponent number %u\r\n", static_cast<int>(number));
    std::memcpy(opponent_resource_name, "opp", 3);
    opponent_resource_name[3] = static_cast<char>('0' + number);
    opponent_resource_name[4] = 0;

    uint8_t* file = file_load_resfile_with_tail(opponent_resource_name, OPPONENT_FILE_TAIL);
    const char* name = locate_text_res(file, "nam");
    copy_entry_text(opponent_highscore_name, OPPONENT_NAME_SIZE, reinterpret_cast<const uint8_t*>(name),
                    resource_entry_length(file, reinterpret_cast<const uint8_t*>(name)));
    locate_shape_fatal(file, "path");
    const uint8_t* sped = locate_shape_fatal(file, "sped");
    // The chunk holds the file and the zero tail behind it. Mend: reads of
    // "sped" stop at the chunk's end instead of going on past it.
    const uint32_t chunk_bytes = mmgr_get_chunk_size_bytes(file);
    const uint32_t sped_offset = static_cast<uint32_t>(sped - file);
    const uint32_t sped_size = chunk_bytes > sped_offset ? chunk_bytes - sped_offset : 0;
    for (uint32_t i = 0; i < OPPONENT_SPEED_ENTRIES; ++i) oppnentSped[i] = i < sped_size ? sped[i] : 0;
    choose_opponent_route(sped, sped_size);
    mmgr_release(file);
}

uint16_t legacy_car_model_paragraphs(const char* car_id)
{
    char path[16];
    if (car_model_path(car_id, ".p3s", path, sizeof path)) {
        const uint16_t packed = static_cast<uint16_t>(file_decomp_paras_nofatal(path));
        if (packed != 0) return packed;
    }
    if (car_model_path(car_id, ".3sh", path, sizeof path)) return static_cast<uint16_t>(file_paras_nofatal(path));
    return 0;
}

uint16_t legacy_alias_from_raw_resource(const char* file_name, uint32_t* offset, uint16_t* word)
{
    const uint32_t paragraphs = file_paras_nofatal(file_name);
    const uint32_t o = *offset;
    if (o <= ROUTE_WORD_OFFSET && o + 16 * paragraphs > 0xFFFF) {
        const dos_file_handle h = dos_file_open(file_name, 0);
        uint8_t bytes[2] = {};
        bool ok = false;
        if (h != 0) {
            ok = dos_file_seek(h, static_cast<int32_t>(ROUTE_WORD_OFFSET - o), 0) == 0 && dos_file_read(h, bytes, 2) == 2;
            dos_file_close(h);
        }
        if (dos_file_error() != 0) ok = false; // reads and clears the layer's flag
        if (!ok) return 0;
        *word = le_read_u16(bytes);
        return 1;
    }
    *offset = o + 16 * paragraphs;
    return 0;
}

// DOS quirk: the DOS program read the primary link of route piece -1 from the
// word at offset 0xFFFE, which lay inside whichever of the files loaded after
// the car shapes reached it; the word depends on the sizes of those files and
// the bytes of the one that straddles it. Kept on purpose: the shortcut
// penalties of recorded replays depend on it.
void setup_legacy_penalty_route_word()
{
    const uint32_t player_paragraphs = legacy_car_model_paragraphs(gameconfig.player_car_id);
    uint32_t offset = ROUTE_WORD_BASE + 16 * player_paragraphs;
    if (static_cast<uint8_t>(gameconfig.opponent_car_id[0]) != 255) {
        if (std::memcmp(gameconfig.player_car_id, gameconfig.opponent_car_id, CAR_ID_LENGTH) == 0)
            offset += 16 * (player_paragraphs + 1);
        else
            offset += 16 * static_cast<uint32_t>(legacy_car_model_paragraphs(gameconfig.opponent_car_id));
    }
    uint16_t word = static_cast<uint16_t>(ROUTE_WORD_NONE);
    static const char* const files[] = {"pceng1.vce", "geeng.sfx", "fontled.fnt"};
    for (const char* name : files) {
        uint16_t found = 0;
        if (legacy_alias_from_raw_resource(name, &offset, &found) != 0) {
            word = found;
            break;
        }
    }
    legacy_execution_residue[12] = static_cast<int16_t>(word);
}
