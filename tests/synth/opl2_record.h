// The chip record as bytes with its links turned into offsets inside the record,
// so that two chips at different addresses compare equal exactly when their
// states are equal.
#pragma once

#include "velto_opl2.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace opl2_record {

inline std::vector<uint8_t> record_bytes(const opl2_chip* chip) {
    // Heap copy: the record is too large to sit comfortably on a fuzzer's stack.
    std::vector<uint8_t> bytes(sizeof(opl2_chip));
    std::memcpy(bytes.data(), static_cast<const void*>(chip), sizeof(opl2_chip));
    auto* copy = reinterpret_cast<opl2_chip*>(bytes.data());
    const auto base = reinterpret_cast<uintptr_t>(chip);
    const auto relative = [base](auto*& p) {
        using T = std::remove_reference_t<decltype(p)>;
        p = reinterpret_cast<T>(reinterpret_cast<uintptr_t>(p) - base);
    };
    for (opl2_channel& ch : copy->channels) {
        relative(ch.modulator);
        relative(ch.carrier);
        relative(ch.chip);
    }
    for (opl2_slot& slot : copy->slots) {
        relative(slot.channel);
        relative(slot.chip);
        relative(slot.modulation_input);
        relative(slot.tremolo_input);
    }
    // Padding bytes are zero in both: OPL2_Reset fills the record with zeros and
    // field stores never write padding.
    return bytes;
}

// The offset of the first byte where two records differ, or the record size.
inline size_t first_difference(const opl2_chip* a, const opl2_chip* b) {
    const auto x = record_bytes(a);
    const auto y = record_bytes(b);
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i] != y[i]) {
            return i;
        }
    }
    return x.size();
}

} // namespace opl2_record
