// SPDX-License-Identifier: GPL-2.0-or-later
// Containers of the sound files and the checks a song, effect or voice file
// passes when it is loaded, so that the driver, the linking and the sequencer
// only ever see counts, lengths, indexes and names that fit.
#include "audio/audio_container.h"

#include "audio/audio_data.h"
#include "audio/sequencer.h"
#include "platform/le_access.h"

// Message of the last failed check; it points to a string literal and stays set until
// audio_container_reset.
const char* audio_container_error = "";

namespace {

// Returns false so a check can end with return fail(...).
bool fail(const char* what)
{
    audio_container_error = what;
    return false;
}

// Folds ASCII a..z only.
char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Reads exactly four bytes: "HDR" in any case, then '1' or NUL.
bool header_name(const uint8_t* name)
{
    const char expected[] = {'H', 'D', 'R'};
    for (int i = 0; i < 3; ++i) {
        if (fold(static_cast<char>(name[i])) != expected[i]) return false;
    }
    return name[3] == '1' || name[3] == '\0';
}

// The index of the header chunk ("hdr" and "1" or NUL), or -1.
int header_chunk(const audio_container_view& sound)
{
    // The first matching chunk wins.
    for (uint16_t i = 0; i < sound.count; ++i) {
        if (header_name(audio_container_name(sound, i))) return i;
    }
    return -1;
}

bool chunk_length_ok(const audio_container_view& sound, uint16_t index, uint32_t* length)
{
    // The extent is checked first so the length word is read only when it lies inside the entry.
    const uint32_t extent = audio_container_entry_extent(sound, index);
    if (extent < AUDIO_CHUNK_LENGTH_BYTES) return fail("a chunk shorter than its length word");
    *length = le_read_u32(audio_container_entry(sound, index));
    // The length counts its own word and must stay within the entry's extent.
    if (*length < AUDIO_CHUNK_LENGTH_BYTES || *length > extent) return fail("a chunk length outside its entry");
    return true;
}

// A name in the sound's chunk table that is not its header.
bool names_track(const audio_container_view& sound, const char* name, int header)
{
    // audio_container_find returns the first match, so a name that first matches the header is
    // refused even if a later chunk matches too.
    const int found = audio_container_find(sound, name);
    return found >= 0 && found != header;
}

// Parses events from just past the length word up to the length; instrument_count -1 means no
// header and skips the instrument test.
bool track_valid(const audio_container_view& sound, uint16_t index, int header, int instrument_count, bool linked)
{
    uint32_t length = 0;
    if (!chunk_length_ok(sound, index, &length)) return false;
    const uint8_t* chunk = audio_container_entry(sound, index);
    uint32_t at = AUDIO_CHUNK_LENGTH_BYTES;
    uint8_t last = 0;
    while (at < length) {
        audio_sequence_event e;
        // Each event must parse within the bytes left in the track.
        if (!audio_parse_event_bytes(chunk + at, length - at, &e)) return fail("an event that runs past its track");
        if (e.command == SEQ_INSTRUMENT && instrument_count >= 0 && e.byte_argument >= instrument_count)
            return fail("an instrument index past the song's instrument list");
        if (e.command == SEQ_TEMPO && e.byte_argument == 0) return fail("a tempo of 0");
        if (e.command == SEQ_CALL && !linked) {
            // The called chunk's name is the event's last four bytes.
            const char* target = reinterpret_cast<const char*>(chunk + at + e.length - 4);
            if (!names_track(sound, target, header)) return fail("a call to a chunk the sound does not have");
        }
        last = e.command;
        at += e.length;
    }
    // A track ends with an end, stop or restart, so the sequencer never runs
    // past it into the next chunk.
    if (last != SEQ_END && last != SEQ_STOP && last != SEQ_RESTART) return fail("a track without an end");
    return true;
}

bool sound_valid(uint8_t* bytes, uint32_t bound, bool allow_linked)
{
    audio_container_view sound;
    if (!audio_container_open(bytes, bound, &sound)) return fail("a sound table that does not fit");
    // Without a header both searches return -1, the check below passes and the tracks are checked
    // without an instrument limit.
    const int header = header_chunk(sound);
    // The header the players use is the first name match of "hdr1"; the
    // linking skips the first chunk named "hdr" with "1" or NUL. They must be
    // the same chunk.
    if (audio_container_find(sound, "hdr1") != header) return fail("an ambiguous header name");
    int instrument_count = -1;
    bool linked = false;
    if (header >= 0) {
        const uint8_t* h = audio_container_entry(sound, static_cast<uint16_t>(header));
        const uint32_t extent = audio_container_entry_extent(sound, static_cast<uint16_t>(header));
        if (extent < AUDIO_HEADER_FIXED_BYTES) return fail("a header too short");
        linked = h[header_ofs::LINKED] != 0;
        if (linked && !allow_linked) return fail("a header marked linked in the file");
        // Linking replaced a header's length word by an address: its entry
        // bounds it instead.
        uint32_t length = extent;
        if (!linked && !chunk_length_ok(sound, static_cast<uint16_t>(header), &length)) return false;
        if (length < AUDIO_HEADER_FIXED_BYTES) return fail("a header too short");
        instrument_count = h[header_ofs::INSTRUMENT_COUNT];
        // Computed in 32 bits, so even 255 instruments cannot wrap; the extra byte is the track
        // count that follows the instruments.
        const uint32_t tracks_at = header_ofs::INSTRUMENTS + AUDIO_HEADER_INSTRUMENT_BYTES * static_cast<uint32_t>(instrument_count);
        if (tracks_at + 1 > length) return fail("an instrument count past the header");
        const uint8_t track_count = h[tracks_at];
        if (track_count > AUDIO_HEADER_MAX_TRACKS) return fail("more than 16 tracks");
        // The whole table of track names must lie inside the header.
        if (tracks_at + 1 + AUDIO_HEADER_TRACK_BYTES * static_cast<uint32_t>(track_count) > length)
            return fail("a track count past the header");
        // Only an unlinked header has its track names looked up.
        for (uint32_t t = 0; t < track_count && !linked; ++t) {
            const char* name = reinterpret_cast<const char*>(h + tracks_at + 1 + AUDIO_HEADER_TRACK_BYTES * t);
            if (!names_track(sound, name, header)) return fail("a track the sound does not have");
        }
    }
    // Every chunk but the header must parse as a complete track.
    for (uint16_t i = 0; i < sound.count; ++i) {
        if (static_cast<int>(i) == header) continue;
        if (!track_valid(sound, i, header, instrument_count, linked)) return false;
    }
    return true;
}

} // namespace

bool audio_container_open(uint8_t* bytes, uint32_t bound, audio_container_view* view)
{
    // Layout: total size (u32) at 0, count (u16) at 4, then four-byte names, then u32 offsets
    // relative to data_start.
    if (bytes == nullptr || bound < AUDIO_CONTAINER_HEADER_BYTES) return false;
    const uint32_t total = le_read_u32(bytes);
    const uint16_t count = le_read_u16(bytes + 4);
    const uint32_t data_start = AUDIO_CONTAINER_HEADER_BYTES + AUDIO_CONTAINER_ENTRY_BYTES * static_cast<uint32_t>(count);
    // The total may not exceed the bytes the caller has, and the tables must fit within it.
    if (total > bound || data_start > total) return false;
    for (uint16_t i = 0; i < count; ++i) {
        const uint32_t offset = le_read_u32(bytes + AUDIO_CONTAINER_HEADER_BYTES + 4u * count + 4u * i);
        // An offset may equal the end of the data, which gives an empty entry.
        if (offset > total - data_start) return false;
    }
    *view = audio_container_view{bytes, total, count, data_start};
    return true;
}

uint8_t* audio_container_name(const audio_container_view& view, uint16_t index)
{
    // Four bytes per name, not NUL-terminated.
    return view.bytes + AUDIO_CONTAINER_HEADER_BYTES + 4u * index;
}

uint8_t* audio_container_entry(const audio_container_view& view, uint16_t index)
{
    // Relies on the offsets checked by audio_container_open.
    return view.bytes + view.data_start + le_read_u32(view.bytes + AUDIO_CONTAINER_HEADER_BYTES + 4u * view.count + 4u * index);
}

// Entries need not be in order: with offsets 0, 40 and 10 and 100 data bytes, the extents are 10,
// 60 and 30; equal offsets share the same extent.
uint32_t audio_container_entry_extent(const audio_container_view& view, uint16_t index)
{
    const uint8_t* offsets = view.bytes + AUDIO_CONTAINER_HEADER_BYTES + 4u * view.count;
    const uint32_t own = le_read_u32(offsets + 4u * index);
    uint32_t end = view.size - view.data_start;
    for (uint16_t i = 0; i < view.count; ++i) {
        const uint32_t offset = le_read_u32(offsets + 4u * i);
        if (offset > own && offset < end) end = offset;
    }
    return end - own;
}

int audio_container_find(const audio_container_view& view, const char* name)
{
    const uint8_t* names = view.bytes + AUDIO_CONTAINER_HEADER_BYTES;
    // Stride 0, as the names lie back to back.
    return audioresource_get_chunk_index(0, view.count, name, names);
}

int audioresource_compare_chunknames(int exact, const char* a, const char* b, int length)
{
    for (int i = 0; i < length; ++i) {
        // DOS quirk: a NUL in either name ends the comparison as a match, so an
        // empty name matches every name.
        if (a[i] == '\0' || b[i] == '\0') return 1;
        const char x = exact ? a[i] : fold(a[i]);
        const char y = exact ? b[i] : fold(b[i]);
        if (x != y) return 0;
    }
    return 1;
}

int audioresource_get_chunk_index(int stride, int count, const char* name, const uint8_t* entries)
{
    const int step = stride + AUDIO_NAME_CHARS;
    for (int i = 0; i < count; ++i) {
        const char* candidate = reinterpret_cast<const char*>(entries + step * i);
        // Always case-folded, and the first match wins.
        if (audioresource_compare_chunknames(0, candidate, name, AUDIO_NAME_CHARS)) return i;
    }
    return -1;
}

uint8_t* audioresource_find(uint8_t* container, const char* name)
{
    audio_container_view view;
    // Returns nullptr when the table does not fit or the name is absent.
    if (!audio_container_open(container, audio_bytes_available(container), &view)) return nullptr;
    const int index = audio_container_find(view, name);
    return index < 0 ? nullptr : audio_container_entry(view, static_cast<uint16_t>(index));
}

bool audio_sound_file_valid(uint8_t* bytes, uint32_t size, bool allow_linked)
{
    audio_container_view file;
    if (!audio_container_open(bytes, size, &file)) return fail("a file table that does not fit");
    for (uint16_t i = 0; i < file.count; ++i) {
        // Each entry of the outer table is itself a sound container, checked within its own
        // extent; the first failure stops the scan and leaves its message.
        if (!sound_valid(audio_container_entry(file, i), audio_container_entry_extent(file, i), allow_linked)) return false;
    }
    return true;
}

bool audio_voice_file_valid(uint8_t* bytes, uint32_t size)
{
    audio_container_view file;
    if (!audio_container_open(bytes, size, &file)) return fail("a file table that does not fit");
    for (uint16_t i = 0; i < file.count; ++i) {
        // Only the size of each instrument entry is checked, not its fields.
        if (audio_container_entry_extent(file, i) < AUDIO_INSTRUMENT_BYTES) return fail("an instrument shorter than 94 bytes");
    }
    return true;
}

// Clears the message so a later check starts without an old failure.
void audio_container_reset() { audio_container_error = ""; }
