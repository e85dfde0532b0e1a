// SPDX-License-Identifier: GPL-2.0-or-later
// Audio resources: file-name building and the search with its fallbacks, the
// loaders that check a file before anyone reads it, the linking of headers,
// the percussion set with the closed hi-hat word, the song start and the
// driver start.
#include "audio/audio_resources.h"

#include <cstdio>
#include <cstring>

#include "audio/adlib_voice.h"
#include "audio/audio_container.h"
#include "audio/audio_data.h"
#include "audio/audio_output.h"
#include "audio/ogg_music.h"
#include "audio/sequencer.h"
#include "audio/sound_driver.h"
#include "platform/le_access.h"
#include "runtime/fatal.h"
#include "runtime/file_load.h"
#include "runtime/game_timing.h"
#include "runtime/legacy_data_words.h"
#include "runtime/legacy_int.h"
#include "runtime/mmgr.h"

char audio_driver_prefix[3] = "ad";
char audio_filename_buffer[AUDIO_FILENAME_CHARS];
char audio_padded_id[AUDIO_PADDED_ID_CHARS];
uint8_t audio_missing_file_fatal;
legacy_far_address audio_bass_drum_resource;
legacy_far_address audio_snare_resource;
legacy_far_address audio_tom_resource;
legacy_far_address audio_ride_resource;
legacy_far_address audio_crash_resource;
legacy_far_address audio_closed_hihat_resource;
legacy_far_address audio_open_hihat_resource;

namespace {

constexpr uint16_t DRIVER_CONTEXT_LIMIT = 16;
constexpr int PACKED_EXTENSION_CHARS = 4; // "P", two letters, NUL

enum class audio_file_kind { sound, voice };

// The loaded chunk when it passes the checks of its kind; a damaged file is
// given back and counts as missing. A sound file revived from the cache may
// hold headers that were linked before.
uint8_t* checked_load(const char* name, bool packed, audio_file_kind kind)
{
    if (name == nullptr) return nullptr;
    const bool cached = mmgr_has_cached_resource(name) != 0;
    uint8_t* chunk = packed ? file_decomp_nofatal(name) : file_load_binary_nofatal(name);
    if (chunk == nullptr) return nullptr;
    const uint32_t size = audio_bytes_available(chunk);
    const bool valid = kind == audio_file_kind::voice ? audio_voice_file_valid(chunk, size)
                                                      : audio_sound_file_valid(chunk, size, cached);
    if (valid) return chunk;
    std::fprintf(stderr, "Damaged audio file %s: %s\n", name, audio_container_error);
    mmgr_release(chunk);
    return nullptr;
}

uint8_t* search(const char* path, const char* extension, audio_file_kind kind)
{
    char packed[PACKED_EXTENSION_CHARS] = {'P', extension[0], extension[0] != '\0' ? extension[1] : '\0', '\0'};
    const char* prefixes[] = {audio_driver_prefix, "ge", ""};
    for (const char* prefix : prefixes) {
        // Each name is built into the one buffer, so load it before the next.
        uint8_t* chunk = checked_load(audio_make_filename(path, extension, prefix), false, kind);
        if (chunk != nullptr) return chunk;
        chunk = checked_load(audio_make_filename(path, packed, prefix), true, kind);
        if (chunk != nullptr) return chunk;
    }
    return checked_load(path, false, kind);
}

uint8_t* load_or_fail(const char* path, const char* extension, audio_file_kind kind, const char* message)
{
    uint8_t* chunk = search(path, extension, kind);
    if (chunk == nullptr && audio_missing_file_fatal) fatal_error(message, path);
    return chunk;
}

// The index of the header chunk ("hdr" with "1" or NUL), or -1.
int header_index(const audio_container_view& sound)
{
    for (uint16_t i = 0; i < sound.count; ++i) {
        const uint8_t* n = audio_container_name(sound, i);
        if (audioresource_compare_chunknames(0, reinterpret_cast<const char*>(n), "HDR", 3) && (n[3] == '1' || n[3] == 0))
            return i;
    }
    return -1;
}

// The far address of the named chunk of the sound, written over the 4-byte
// name at `field` when the sound has such a chunk.
void link_name(const audio_container_view& sound, uint8_t* field)
{
    char name[AUDIO_NAME_CHARS + 1] = {};
    std::memcpy(name, field, AUDIO_NAME_CHARS);
    const int index = audio_container_find(sound, name);
    if (index >= 0) dos_memory_write_far(field, audio_far_of(audio_container_entry(sound, static_cast<uint16_t>(index))));
}

} // namespace

const char* audio_make_filename(const char* path, const char* extension, const char* prefix)
{
    audio_filename_buffer[0] = '\0';
    if (path == nullptr) return nullptr;
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/') name = p + 1;
    }
    char built[AUDIO_FILENAME_CHARS];
    // Mend: the name is built with bounds; one that does not fit in 35
    // characters is not found instead of overflowing the buffer.
    const int directory = static_cast<int>(name - path);
    int n = std::snprintf(built, sizeof built, "%.*s%s%s", directory, path, prefix, name);
    if (n < 0 || n >= AUDIO_FILENAME_CHARS) return nullptr;
    if (!(n > 4 && built[n - 4] == '.')) {
        const int total = std::snprintf(built + n, sizeof built - static_cast<size_t>(n), ".%s", extension);
        if (total < 0 || n + total >= AUDIO_FILENAME_CHARS) return nullptr;
    }
    std::memcpy(audio_filename_buffer, built, sizeof built);
    return audio_filename_buffer;
}

uint8_t* load_sfx_ge(const char* path, const char* extension, const char* kind)
{
    const bool voice = kind != nullptr && std::strcmp(kind, "voice") == 0;
    return search(path, extension, voice ? audio_file_kind::voice : audio_file_kind::sound);
}

uint8_t* load_song_file(const char* path) { return load_or_fail(path, "kms", audio_file_kind::sound, "cannot load song file %s"); }
uint8_t* load_voice_file(const char* path) { return load_or_fail(path, "vce", audio_file_kind::voice, "cannot load voice file %s"); }
uint8_t* load_sfx_file(const char* path) { return load_or_fail(path, "sfx", audio_file_kind::sound, "cannot load sfx file %s"); }

const char* pad_id(const char* name)
{
    // Mend: nothing is read after the name's NUL; the DOS program copied four
    // bytes whatever the name's length and blanked each NUL among them.
    bool ended = false;
    for (int i = 0; i < AUDIO_NAME_CHARS; ++i) {
        if (!ended && name[i] == '\0') ended = true;
        audio_padded_id[i] = ended ? ' ' : name[i];
    }
    audio_padded_id[AUDIO_NAME_CHARS] = '\0';
    return audio_padded_id;
}

void audio_map_percussion_instruments(uint8_t* voice_file)
{
    const struct {
        const char* name;
        legacy_far_address* target;
    } set[] = {{"BASD", &audio_bass_drum_resource}, {"SNAR", &audio_snare_resource},
               {"TOMM", &audio_tom_resource},       {"RIDE", &audio_ride_resource},
               {"CRSH", &audio_crash_resource},     {"CHHT", &audio_closed_hihat_resource},
               {"OHHT", &audio_open_hihat_resource}};
    for (const auto& entry : set) *entry.target = audio_far_of(audioresource_find(voice_file, entry.name));
}

void audio_map_song_instruments(uint8_t* sound, uint8_t* voice_file)
{
    uint8_t* header = audioresource_find(sound, "hdr1");
    if (header != nullptr && audio_bytes_available(header) > header_ofs::INSTRUMENT_COUNT) {
        const uint8_t count = header[header_ofs::INSTRUMENT_COUNT];
        const uint32_t available = audio_bytes_available(header);
        for (uint32_t i = 0; i < count && header_ofs::INSTRUMENTS + 4u * i + 4u <= available; ++i) {
            uint8_t* field = header + header_ofs::INSTRUMENTS + 4u * i;
            char name[AUDIO_NAME_CHARS + 1] = {};
            std::memcpy(name, field, AUDIO_NAME_CHARS);
            dos_memory_write_far(field, audio_far_of(audioresource_find(voice_file, name)));
        }
    }
    audio_map_percussion_instruments(voice_file);
    uint8_t* hihat = audioresource_find(voice_file, "CHHT");
    // The offset half of the instrument's far address as the DOS program
    // formed it: the voice file's own offset plus the distance into the file.
    legacy_closed_hihat_offset =
        hihat == nullptr ? 0 : as_u16(dos_memory_pointer_offset(voice_file) + static_cast<int32_t>(hihat - voice_file));
}

void audio_map_song_tracks(uint8_t* sound)
{
    audio_container_view view;
    if (!audio_container_open(sound, audio_bytes_available(sound), &view)) return;
    const int h = header_index(view);
    if (h >= 0) {
        uint8_t* header = audio_container_entry(view, static_cast<uint16_t>(h));
        const uint32_t available = audio_bytes_available(header);
        if (available > header_ofs::INSTRUMENT_COUNT) {
            const uint32_t tracks_at = header_ofs::INSTRUMENTS + 4u * header[header_ofs::INSTRUMENT_COUNT];
            const uint8_t count = tracks_at < available ? header[tracks_at] : 0;
            for (uint32_t t = 0; t < count && tracks_at + 1 + 5 * t + 4 <= available; ++t) link_name(view, header + tracks_at + 1 + 5 * t);
        }
    }
    for (uint16_t i = 0; i < view.count; ++i) {
        if (static_cast<int>(i) == h) continue;
        uint8_t* chunk = audio_container_entry(view, i);
        const uint32_t extent = audio_container_entry_extent(view, i);
        if (extent < AUDIO_CHUNK_LENGTH_BYTES) continue;
        const uint32_t length = le_read_u32(chunk) < extent ? le_read_u32(chunk) : extent;
        uint32_t at = AUDIO_CHUNK_LENGTH_BYTES;
        while (at < length) {
            audio_sequence_event e;
            // Mend: the walk stops at the first event that would cross the end
            // of its chunk, so no name is patched outside it.
            if (!audio_parse_event_bytes(chunk + at, length - at, &e)) break;
            if (e.command == SEQ_CALL) link_name(view, chunk + at + e.length - 4);
            at += e.length;
        }
    }
}

uint8_t* init_audio_resources(uint8_t* sound_file, uint8_t* voice_file, const char* name)
{
    uint8_t* sound = audioresource_find(sound_file, name);
    uint8_t* header = sound == nullptr ? nullptr : audioresource_find(sound, "hdr1");
    if (header == nullptr || audio_bytes_available(header) < AUDIO_HEADER_FIXED_BYTES) return nullptr;
    if (header[header_ofs::LINKED] == 1) {
        audio_map_percussion_instruments(voice_file);
    } else {
        audio_map_song_instruments(sound, voice_file);
        audio_map_song_tracks(sound);
        header[header_ofs::LINKED] = 1;
        // Nothing reads this address; it is kept as the DOS program left it.
        dos_memory_write_far(header + header_ofs::LENGTH, audio_far_of(sound + 8 * (le_read_u16(sound + 4) & 0xFF) + 1));
    }
    sdl3_music_register(header, name);
    return header;
}

void load_audio_finalize(uint8_t* header)
{
    audio_update_lock = 1;
    audio_stop_music();
    const uint32_t available = audio_bytes_available(header);
    if (header == nullptr || available < AUDIO_HEADER_FIXED_BYTES || header[header_ofs::KIND] != 0 ||
        header[header_ofs::LINKED] != 1)
        return;
    const uint32_t tracks_at = header_ofs::INSTRUMENTS + 4u * header[header_ofs::INSTRUMENT_COUNT];
    if (tracks_at >= available) return;
    dos_audio_driver_reset();
    audio_sequence_elapsed_ticks = 0;
    audio_sequence_tick_period = SEQ_START_TICK_PERIOD;
    sdl3_music_start(header);
    dos_audio_driver_reset();
    // Mend: at most 16 tracks start, one per music channel; more would start
    // effect channels and then write past the channel table.
    const uint8_t tracks = header[tracks_at];
    const uint8_t count = tracks < AUDIO_MUSIC_CHANNEL_COUNT ? tracks : AUDIO_MUSIC_CHANNEL_COUNT;
    audio_music_channel_count = count;
    audio_init_channel_range(0, count - 1, header, tracks_at + 1, audio_music_rate, AUDIO_MUSIC_PRIORITY);
    audio_update_lock = 0;
    audio_music_active = 1;
    sdl3_music_sync();
}

int audio_load_dos_driver()
{
    if (audio_driver_loaded) {
        dos_audio_shutdown();
    } else {
        add_exit_handler(dos_audio_shutdown);
    }
    std::memcpy(audio_driver_prefix, "ad", 3);
    dos_audio_uses_direct_channels = 0;
    dos_audio_special_mode = 0;
    audio_music_rate = AUDIO_FULL_VOLUME;
    audio_effect_rate = AUDIO_FULL_VOLUME;
    const int count = dos_audio_driver_initialize();
    dos_audio_context_count = static_cast<uint8_t>(count);
    if (count < 1 || count > DRIVER_CONTEXT_LIMIT) return 2;
    audio_driver_loaded = 1;
    audio_reset_channels();
    timer_reg_callback(audio_sequence_timer);
    audio_suspended = 0;
    audio_music_enabled = 1;
    audio_music_active = 0;
    audio_effects_enabled = 1;
    return 0;
}

void audio_set_missing_file_fatal(uint8_t flag) { audio_missing_file_fatal = flag; }
void audioresource_copy_4_bytes(uint8_t* destination, const uint8_t* source) { std::memcpy(destination, source, 4); }
void audioresource_copy_n_bytes(const uint8_t* source, uint8_t* destination, uint32_t length)
{
    std::memmove(destination, source, length);
}

void audio_resources_reset()
{
    std::memcpy(audio_driver_prefix, "ad", 3);
    std::memset(audio_filename_buffer, 0, sizeof audio_filename_buffer);
    std::memset(audio_padded_id, 0, sizeof audio_padded_id);
    audio_missing_file_fatal = 0;
    audio_bass_drum_resource = AUDIO_FAR_NULL;
    audio_snare_resource = AUDIO_FAR_NULL;
    audio_tom_resource = AUDIO_FAR_NULL;
    audio_ride_resource = AUDIO_FAR_NULL;
    audio_crash_resource = AUDIO_FAR_NULL;
    audio_closed_hihat_resource = AUDIO_FAR_NULL;
    audio_open_hihat_resource = AUDIO_FAR_NULL;
}
