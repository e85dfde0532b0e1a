// SPDX-License-Identifier: GPL-2.0-or-later
// Far addresses of sound data checked against the live chunks of the memory
// manager, so that a stale or damaged address never reads outside a chunk.
#include "audio/audio_data.h"

#include "platform/le_access.h"
#include "runtime/mmgr.h"

legacy_far_address audio_far_of(const uint8_t* pointer)
{
    if (pointer == nullptr) return AUDIO_FAR_NULL;
    return {dos_memory_pointer_segment(pointer), dos_memory_pointer_offset(pointer)};
}

uint8_t* audio_far_bytes(legacy_far_address address, uint32_t* available)
{
    *available = 0;
    // Sound data always lives in chunks of the image; outside pages hold none.
    if (far_is_null(address) || address.seg >= DOS_EXTERNAL_SEGMENT) return nullptr;
    uint8_t* pointer = memory + static_cast<uint32_t>(address.seg) * 16u + address.off;
    const uint32_t bytes = mmgr_live_bytes_from(pointer);
    if (bytes == 0) return nullptr;
    *available = bytes;
    return pointer;
}

uint32_t audio_bytes_available(const uint8_t* pointer) { return pointer == nullptr ? 0 : mmgr_live_bytes_from(pointer); }

const uint8_t* audio_instrument_bytes(legacy_far_address address)
{
    uint32_t available = 0;
    const uint8_t* bytes = audio_far_bytes(address, &available);
    return available >= AUDIO_INSTRUMENT_BYTES ? bytes : nullptr;
}

bool audio_instrument_programmable(const uint8_t* instrument)
{
    return instrument != nullptr && le_read_u32(instrument + instrument_ofs::SIZE) > AUDIO_INSTRUMENT_MIN_SIZE;
}
