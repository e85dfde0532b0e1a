// SPDX-License-Identifier: GPL-2.0-or-later
// libFuzzer target for velto-opl2: random register writes (immediate and queued),
// native and resampled generation, streams, status reads and resets with any host
// rate, on a heap-allocated chip. A second chip takes the same calls, except that
// it renders every stream one host sample at a time: the two must give the same
// samples and end in the same state. A third chip takes them through the plain
// reference of the chip (opl2_reference.h): every sample and the documented state
// must match it. Traps on any difference and on any broken invariant of the record.
//
// Build (clang): CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DMOLTAVEX_FUZZ=ON
//                cmake --build build-fuzz --target opl2_fuzz
// Run:           build-fuzz/tests/synth/fuzz/opl2_fuzz -max_total_time=600 [corpus-dir]
// The target is always built with ASan, UBSan and libFuzzer instrumentation.
#include "opl2_record.h"
#include "opl2_reference.h"
#include "velto_opl2.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

struct byte_reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool empty() const { return pos >= size; }
    uint8_t u8() { return pos < size ? data[pos++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
    uint32_t u32() { return static_cast<uint32_t>(u16()) | (static_cast<uint32_t>(u16()) << 16); }
};

void check_invariants(const opl2_chip* chip) {
    bool ok = chip->read_index < OPL2_WRITE_QUEUE_SIZE && chip->write_index < OPL2_WRITE_QUEUE_SIZE &&
              chip->resample_ratio >= 1 && chip->resample_position >= 0 &&
              chip->resample_position < chip->resample_ratio + 1024 && chip->tremolo_position < 210 &&
              chip->vibrato_position < 8 && chip->noise < (1u << 23) && chip->envelope_counter <= 0x3FFFF;
    for (const opl2_slot& slot : chip->slots) {
        ok = ok && slot.envelope_level <= 0x1FF && slot.envelope_phase <= OPL2_ENV_RELEASE && slot.reg_waveform < 4 &&
             slot.chip == chip;
    }
    for (const opl2_channel& ch : chip->channels) {
        ok = ok && ch.frequency_number < 0x400 && ch.block < 8 && ch.chip == chip;
    }
    const uint8_t status = OPL2_ReadStatus(const_cast<opl2_chip*>(chip));
    ok = ok && (status == 0x06 || status == 0xC6 || status == 0xA6 || status == 0xE6);
    if (!ok) {
        __builtin_trap();
    }
}

void check_same(const opl2_chip* a, const opl2_chip* b) {
    if (opl2_record::first_difference(a, b) != sizeof(opl2_chip)) {
        __builtin_trap();
    }
}

void check_as_reference(const opl2_chip* chip, const opl2_chip* reference) {
    if (!opl2_record::first_state_difference(chip, reference).empty() ||
        !opl2_reference::derived_difference(chip).empty()) {
        __builtin_trap();
    }
}

void check_sample(int16_t sample, int16_t expected) {
    if (sample != expected) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    byte_reader in{data, size};
    auto chip = std::make_unique<opl2_chip>();
    auto mirror = std::make_unique<opl2_chip>();
    auto reference = std::make_unique<opl2_chip>();
    const uint32_t rate = in.u8() & 1 ? 44100 : in.u32();
    OPL2_Reset(chip.get(), rate);
    OPL2_Reset(mirror.get(), rate);
    OPL2_Reset(reference.get(), rate);
    while (!in.empty()) {
        switch (in.u8() % 8) {
        case 0: {
            const uint16_t reg = in.u16();
            const uint8_t value = in.u8();
            OPL2_WriteReg(chip.get(), reg, value);
            OPL2_WriteReg(mirror.get(), reg, value);
            OPL2_WriteReg(reference.get(), reg, value);
            break;
        }
        case 1: {
            const uint16_t reg = in.u16();
            const uint8_t value = in.u8();
            OPL2_WriteRegBuffered(chip.get(), reg, value);
            OPL2_WriteRegBuffered(mirror.get(), reg, value);
            OPL2_WriteRegBuffered(reference.get(), reg, value);
            break;
        }
        case 2: {
            int16_t s = 0;
            for (uint32_t n = in.u8(); n > 0; --n) {
                OPL2_Generate(chip.get(), &s);
                check_sample(s, opl2_reference::generate(reference.get()));
                OPL2_Generate(mirror.get(), &s);
            }
            break;
        }
        case 3: {
            int16_t s = 0;
            for (uint32_t n = in.u8() % 32; n > 0; --n) {
                OPL2_GenerateResampled(chip.get(), &s);
                check_sample(s, opl2_reference::generate_resampled(reference.get()));
                OPL2_GenerateResampled(mirror.get(), &s);
            }
            break;
        }
        case 4: {
            // Exactly sized, so that a write past the count is an ASan finding.
            // Low host rates run up to 1024 native samples per output: keep them short.
            uint32_t count = in.u16() % 2049;
            if (chip->resample_ratio < 256) {
                count %= 16;
            }
            std::vector<int16_t> buffer(count);
            OPL2_GenerateStream(chip.get(), count ? buffer.data() : nullptr, count);
            for (uint32_t i = 0; i < count; ++i) {
                int16_t s = 0;
                OPL2_GenerateResampled(mirror.get(), &s);
                check_sample(buffer[i], s);
                check_sample(s, opl2_reference::generate_resampled(reference.get()));
            }
            check_same(chip.get(), mirror.get());
            check_as_reference(chip.get(), reference.get());
            break;
        }
        case 5: {
            const uint16_t reg = in.u16();
            const uint8_t value = in.u8();
            for (uint32_t n = static_cast<uint32_t>(in.u8()) * 8; n > 0; --n) {
                OPL2_WriteRegBuffered(chip.get(), static_cast<uint16_t>(reg + n), static_cast<uint8_t>(value ^ n));
                OPL2_WriteRegBuffered(mirror.get(), static_cast<uint16_t>(reg + n), static_cast<uint8_t>(value ^ n));
                OPL2_WriteRegBuffered(reference.get(), static_cast<uint16_t>(reg + n), static_cast<uint8_t>(value ^ n));
            }
            break;
        }
        case 6: {
            const uint32_t new_rate = in.u32();
            OPL2_Reset(chip.get(), new_rate);
            OPL2_Reset(mirror.get(), new_rate);
            OPL2_Reset(reference.get(), new_rate);
            break;
        }
        default:
            check_invariants(chip.get());
            break;
        }
    }
    check_invariants(chip.get());
    check_same(chip.get(), mirror.get());
    check_as_reference(chip.get(), reference.get());
    return 0;
}
