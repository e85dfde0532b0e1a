// SPDX-License-Identifier: GPL-2.0-or-later
// The containers of the song, effect and voice files: entries named by four
// characters (case folded, a NUL ending the comparison as a match), and the
// checks a file passes where it is loaded: table, entry and chunk lengths,
// header counts, and every track's events, instrument indexes, tempos and call
// targets.
#pragma once

#include <cstdint>

constexpr uint32_t AUDIO_CONTAINER_HEADER_BYTES = 6;
constexpr uint32_t AUDIO_CONTAINER_ENTRY_BYTES = 8;
constexpr int AUDIO_NAME_CHARS = 4;
constexpr uint32_t AUDIO_CHUNK_LENGTH_BYTES = 4;
constexpr uint32_t AUDIO_HEADER_FIXED_BYTES = 8; // length, kind, linked flag, N, M
constexpr uint32_t AUDIO_HEADER_INSTRUMENT_BYTES = 4;
constexpr uint32_t AUDIO_HEADER_TRACK_BYTES = 5;
constexpr uint8_t AUDIO_HEADER_MAX_TRACKS = 16; // one per music channel

// Header fields.
namespace header_ofs {
constexpr int LENGTH = 0;
constexpr int KIND = 4;
constexpr int LINKED = 5;
constexpr int INSTRUMENT_COUNT = 6;
constexpr int INSTRUMENTS = 7;
} // namespace header_ofs

// A checked container: its bytes, the entry count and where the data starts.
struct audio_container_view {
    uint8_t* bytes;
    uint32_t size;       // the container's own total size, within its bounds
    uint16_t count;
    uint32_t data_start; // 6 + 8 * count
};

// Checks a container of at most `bound` bytes (its total size, table and
// offsets); false when any of them does not fit.
bool audio_container_open(uint8_t* bytes, uint32_t bound, audio_container_view* view);
uint8_t* audio_container_name(const audio_container_view& view, uint16_t index);
uint8_t* audio_container_entry(const audio_container_view& view, uint16_t index);
// Bytes from the entry's start to the next larger offset or the data end.
uint32_t audio_container_entry_extent(const audio_container_view& view, uint16_t index);
// The first entry whose name matches, or -1.
int audio_container_find(const audio_container_view& view, const char* name);

// 1 when the names are equal over `length` characters (exact, or with a-z
// folded to A-Z); a NUL in either name ends the comparison as a match.
int audioresource_compare_chunknames(int exact, const char* a, const char* b, int length);
// The index of a 4-character name in a table of `count` entries that are
// `stride` + 4 bytes long, or -1.
int audioresource_get_chunk_index(int stride, int count, const char* name, const uint8_t* entries);
// The data of the named entry of a container in a live chunk, or null.
uint8_t* audioresource_find(uint8_t* container, const char* name);

// The checks of a loaded file (bytes of a live chunk or a host buffer of
// `size` bytes). A sound file may hold headers already linked only when it was
// revived from the cache (`allow_linked`); names are then addresses and are
// not looked up again.
// What the last failed check found wrong (a static text).
extern const char* audio_container_error;
// Program start: no error.
void audio_container_reset();
bool audio_sound_file_valid(uint8_t* bytes, uint32_t size, bool allow_linked);
bool audio_voice_file_valid(uint8_t* bytes, uint32_t size);
