// SPDX-License-Identifier: GPL-2.0-or-later
// Speed of the synthesizer: one chip playing nine voices, native samples per
// second reported as a multiple of real time at the chip's native rate, plus the
// game's 10 ms host-rate block.
#include "velto_opl2.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

namespace {

uint8_t slot_offset(uint32_t slot) {
    return static_cast<uint8_t>((slot / 6) * 8 + slot % 6);
}

// Processor time of this process in seconds (the benchmark runs on one thread).
double cpu_seconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// How many times faster than real time at the native rate: native samples per
// second of processor time over the native rate, a plain multiple.
benchmark::Counter realtime_multiple(double native_samples, double seconds) {
    return benchmark::Counter(seconds > 0.0 ? native_samples / seconds / OPL2_NATIVE_RATE : 0.0);
}

// Nine voices with feedback, vibrato and tremolo on some of them: sustained, or
// decaying (a faster decay and no sustain, as plucked and struck instruments are
// voiced), where the envelopes step every few dozen samples.
std::unique_ptr<opl2_chip> nine_voice_chip(uint32_t host_rate, bool decaying = false) {
    auto chip = std::make_unique<opl2_chip>();
    opl2_chip* c = chip.get();
    OPL2_Reset(c, host_rate);
    OPL2_WriteReg(c, 0x01, 0x20);
    OPL2_WriteReg(c, 0xBD, 0xC0);
    static const uint16_t fnums[9] = {0x157, 0x16B, 0x181, 0x198, 0x1B0, 0x1CA, 0x1E5, 0x202, 0x220};
    for (uint32_t ch = 0; ch < 9; ++ch) {
        const uint32_t mod = (ch / 3) * 6 + ch % 3;
        for (const uint32_t slot : {mod, mod + 3}) {
            const uint8_t off = slot_offset(slot);
            const bool carrier = slot != mod;
            const uint8_t sustained = decaying ? 0 : 0x20;
            OPL2_WriteReg(c, 0x20 + off, static_cast<uint8_t>(sustained | (ch & 1 ? 0xC0 : 0) | (carrier ? 1 : 2)));
            OPL2_WriteReg(c, 0x40 + off, carrier ? 0x04 : 0x18);
            OPL2_WriteReg(c, 0x60 + off, decaying ? 0xF6 : 0xF2);
            OPL2_WriteReg(c, 0x80 + off, decaying ? 0x44 : 0x24);
            OPL2_WriteReg(c, 0xE0 + off, static_cast<uint8_t>(ch % 4));
        }
        OPL2_WriteReg(c, static_cast<uint16_t>(0xC0 + ch), static_cast<uint8_t>((ch % 7) << 1));
        OPL2_WriteReg(c, static_cast<uint16_t>(0xA0 + ch), static_cast<uint8_t>(fnums[ch] & 0xFF));
        OPL2_WriteReg(c, static_cast<uint16_t>(0xB0 + ch), static_cast<uint8_t>(0x20 | (4 << 2) | (fnums[ch] >> 8)));
    }
    return chip;
}

// Native samples per second through the stream path with the host at the
// native rate (one native sample per output sample).
void BM_NineVoicesStreamNativeRate(benchmark::State& state) {
    auto chip = nine_voice_chip(OPL2_NATIVE_RATE);
    std::vector<int16_t> out(4096);
    int64_t samples = 0;
    const double start = cpu_seconds();
    for (auto _ : state) {
        OPL2_GenerateStream(chip.get(), out.data(), static_cast<uint32_t>(out.size()));
        benchmark::DoNotOptimize(out.data());
        samples += static_cast<int64_t>(out.size());
    }
    const double seconds = cpu_seconds() - start;
    state.SetItemsProcessed(samples);
    state.counters["x_realtime"] = realtime_multiple(static_cast<double>(samples), seconds);
}
BENCHMARK(BM_NineVoicesStreamNativeRate);

// The game's use: one 10 ms block of 441 samples at 44100 Hz per step. While
// the music moves, one voice is keyed off and on again at a new pitch through
// queued writes before each block, as a sound driver does.
void host_blocks(benchmark::State& state, bool music_moves, bool decaying = false) {
    auto chip = nine_voice_chip(44100, decaying);
    std::vector<int16_t> out(441);
    int64_t blocks = 0;
    const double start = cpu_seconds();
    for (auto _ : state) {
        if (music_moves) {
            const uint32_t ch = static_cast<uint32_t>(blocks % 9);
            const uint16_t fnum = static_cast<uint16_t>(0x157 + (blocks * 37) % 0x100);
            const uint8_t high = static_cast<uint8_t>((4 << 2) | (fnum >> 8));
            OPL2_WriteRegBuffered(chip.get(), static_cast<uint16_t>(0xB0 + ch), high);
            OPL2_WriteRegBuffered(chip.get(), static_cast<uint16_t>(0xA0 + ch), static_cast<uint8_t>(fnum & 0xFF));
            OPL2_WriteRegBuffered(chip.get(), static_cast<uint16_t>(0xB0 + ch), static_cast<uint8_t>(0x20 | high));
        }
        OPL2_GenerateStream(chip.get(), out.data(), 441);
        benchmark::DoNotOptimize(out.data());
        ++blocks;
    }
    const double seconds = cpu_seconds() - start;
    state.SetItemsProcessed(blocks * 441);
    // Each block is 10 ms of sound: the native samples it stands for are 10 ms worth.
    state.counters["x_realtime"] =
        realtime_multiple(static_cast<double>(blocks) * OPL2_NATIVE_RATE / 100.0, seconds);
}

void BM_NineVoicesHostBlock(benchmark::State& state) {
    host_blocks(state, false);
}
BENCHMARK(BM_NineVoicesHostBlock);

void BM_NineVoicesPlaying(benchmark::State& state) {
    host_blocks(state, true);
}
BENCHMARK(BM_NineVoicesPlaying);

// The same with decaying voices.
void BM_NineVoicesDecaying(benchmark::State& state) {
    host_blocks(state, true, true);
}
BENCHMARK(BM_NineVoicesDecaying);

// One native sample per call through OPL2_Generate (no caller in the system uses
// it for whole blocks).
void BM_NineVoicesOneByOne(benchmark::State& state) {
    auto chip = nine_voice_chip(44100);
    constexpr size_t block = 4096;
    std::vector<int16_t> out(block);
    int64_t samples = 0;
    const double start = cpu_seconds();
    for (auto _ : state) {
        for (auto& s : out) {
            OPL2_Generate(chip.get(), &s);
        }
        benchmark::DoNotOptimize(out.data());
        samples += block;
    }
    const double seconds = cpu_seconds() - start;
    state.SetItemsProcessed(samples);
    state.counters["x_realtime"] = realtime_multiple(static_cast<double>(samples), seconds);
}
BENCHMARK(BM_NineVoicesOneByOne);

} // namespace
