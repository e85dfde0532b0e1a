// SPDX-License-Identifier: GPL-2.0-or-later
// Resource files: entries named by 4-character ids, looked up in place in their
// chunk. Every lookup checks the header against the image it lies in, so no
// result points outside it; entry lengths can be asked for.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int RESOURCE_ID_LENGTH = 4;
constexpr uint32_t RESOURCE_HEADER_BYTES = 6;
constexpr uint32_t RESOURCE_TABLE_BYTES_PER_ENTRY = 8;
constexpr int RESOURCE_MODE_NOFATAL = 0;
constexpr int RESOURCE_MODE_SHAPE = 1;
constexpr int RESOURCE_MODE_SOUND = 2;

extern char textresprefix;

// Lookup: mode 0 null when missing, 1 fatal shape message, above 1 fatal sound
// message. A file whose header does not fit its image finds nothing in mode 0
// and ends with the file-read error in the other modes.
uint8_t* locate_resource(uint8_t* file, const char* id, int mode);
uint8_t* locate_shape_nofatal(uint8_t* file, const char* id);
uint8_t* locate_shape_fatal(uint8_t* file, const char* id);
uint8_t* locate_shape_alt(uint8_t* file, const char* id);
uint8_t* locate_sound_fatal(uint8_t* file, const char* id);
// ids: 4-character ids back to back, ended by a NUL where the next id would start.
void locate_many_resources(uint8_t* file, const char* ids, uint8_t** out);
void locate_many_shapes_nofatal(uint8_t* file, const char* ids, uint8_t** out);
void locate_many_sounds_fatal(uint8_t* file, const char* ids, uint8_t** out);
char* locate_text_res(uint8_t* file, const char* id3);

// Bytes of the entry whose data starts at `entry` (up to the next larger offset
// or the end of the image); 0 when `entry` starts no entry of a valid file.
uint32_t resource_entry_length(const uint8_t* file, const uint8_t* entry);
// 1 when the file's header, count and offsets fit in `capacity` bytes.
int resource_file_is_valid(const uint8_t* file, uint32_t capacity);

int resource_text_equals(const uint8_t* data, int32_t length, const char* id, const char* text);

// Copies the text of id3 (the language letter is put in front) into out, up to
// its NUL, the end of its entry or capacity - 1 characters, whichever comes
// first; out is always terminated. 1 when the text was found, 0 (out empty)
// when the file does not hold it.
int resource_text_copy(uint8_t* file, const char* id3, char* out, size_t capacity);

// Accessors and builders.
uint16_t resource_read_u16le(const uint8_t* pointer);
uint32_t resource_read_u32le(const uint8_t* pointer);
uint16_t resource_file_count(const uint8_t* file);
uint8_t* resource_file_identifier(uint8_t* file, uint16_t index);
uint8_t* resource_file_data(uint8_t* file, uint16_t index);
uint16_t resource_file_data_start(uint16_t count);
void resource_file_set_size(uint8_t* file, uint32_t size);
void resource_file_set_offset(uint8_t* file, uint16_t count, uint16_t index, uint32_t offset);
