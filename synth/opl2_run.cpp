// SPDX-License-Identifier: LGPL-2.1-or-later
// OPL2 run engine inside velto-opl2: up to 256 native samples computed as one run
// (clocks first, then each slot's envelope and phase, the modulators, the carriers
// and the mix), in a portable build and a second build for x86-64-v3 processors.
#include "opl2_run.h"

#include "opl2_chip.h"
#include "opl2_tables.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace {

// Runs of samples. Between register writes, with rhythm mode off, no CSM key-on
// and no latched frequency write waiting, every slot's envelope and phase depend
// only on the slot itself and on the chip's clocks; only the waveform outputs tie
// the slots together (a carrier reads its modulator, a modulator its own last two
// outputs). A run therefore steps the chip's clocks for all its samples first,
// then each slot's envelope and phase for all samples, then the modulators
// (their feedback chains side by side, sample by sample), then each carrier for
// all samples with the mix. The record ends in exactly the state that
// sample-by-sample processing leaves.
constexpr uint32_t OPL2_RUN_LENGTH = 256;
// Sample indices within a run are kept in bytes; a run's arrays take about
// 87 KiB of stack.
static_assert(OPL2_RUN_LENGTH <= 256);

// Carriers whose phase runs on as one ramp through the run, heard (or silent)
// throughout, and whose envelope level changes at a few samples at most, get no
// arrays: their level is a base (the envelope output before the tremolo) for
// each segment of the run, plus the tremolo.
constexpr uint32_t OPL2_RUN_MAX_SEGMENTS = 8;

struct opl2_steady_carrier {
    bool steady;
    bool heard;
    uint8_t tremolo_mask;
    uint32_t accumulator; // at the run's start
    uint32_t increment;
    uint32_t segments;
    uint8_t segment_start[OPL2_RUN_MAX_SEGMENTS]; // segment 0 starts at sample 0
    uint16_t segment_base[OPL2_RUN_MAX_SEGMENTS];
};

// The base of the segment that holds sample k.
inline uint32_t opl2_steady_base_at(const opl2_steady_carrier& steady, uint32_t k) {
    uint32_t i = steady.segments - 1;
    while (i > 0 && steady.segment_start[i] > k) {
        --i;
    }
    return steady.segment_base[i];
}

struct opl2_run {
    uint32_t length;
    // Each sample's row of envelope shifts; the eight after the run's last are 0
    // (read eight at a time).
    uint8_t shift_row[OPL2_RUN_LENGTH + 8];
    // Samples that can step a rate below 12, by step index (opl2_run_candidates).
    uint8_t candidates_listed[14];
    uint8_t candidate_count[14];
    uint8_t candidate[14][OPL2_RUN_LENGTH];
    // The largest step index of a sample whose envelope toggle is 1: below
    // rate 12 a shift other than 0 needs rate + step index of 12 or more.
    uint32_t top_step;
    uint8_t tremolo[OPL2_RUN_LENGTH];       // the tremolo value each sample reads
    // Where the tremolo value changes: the run's samples fall into stretches of
    // one value each, stretch i starting at sample tremolo_start[i].
    uint32_t tremolo_stretches;
    uint8_t tremolo_start[OPL2_RUN_LENGTH];
    int32_t phase[OPL2_SLOT_COUNT][OPL2_RUN_LENGTH];   // phase outputs, offset into the extended rows
    int32_t level[OPL2_SLOT_COUNT][OPL2_RUN_LENGTH];   // envelope levels (opl2_envelope_level)
    int32_t audible[OPL2_SLOT_COUNT][OPL2_RUN_LENGTH]; // -1 where the slot's output enters the mix, else 0
    // Output histories by channel: entries 0 and 1 hold the previous output and
    // the output from before the run, entry k + 2 the output of sample k.
    int32_t modulator_output[OPL2_CHANNEL_COUNT][OPL2_RUN_LENGTH + 2];
    int32_t carrier_output[OPL2_CHANNEL_COUNT][OPL2_RUN_LENGTH + 2];
    // The mix of each sample. The carriers of channels 6..8 enter it one sample
    // late: sample k's terms of theirs go to entry k + 1 (the last is spare).
    int32_t mix[OPL2_RUN_LENGTH + 1];
    // Waveform phases of the heard steady carriers, by lane: channels 0..5 from
    // lane 0 on, channels 6..8 from lane 6 on (see opl2_carrier_lanes).
    uint32_t wave_phase[OPL2_CHANNEL_COUNT][OPL2_RUN_LENGTH];
    opl2_steady_carrier carrier[OPL2_CHANNEL_COUNT];
};

// Where a slot's phases sit in the extended rows.
inline uint32_t opl2_extended_phase_offset(const opl2_slot* slot) {
    return (slot->reg_waveform & 3u) * OPL2_EXTENDED_ROW + OPL2_FEEDBACK_REACH;
}

// Whether the envelope step of a slot without CSM key-on keeps its level and its
// phase for as long as the shift stays 0 (always, when the level cannot move:
// sustain with the envelope type bit, or a released slot at full attenuation).
// If so, *silenced is the slot's silenced field in those samples.
inline bool opl2_envelope_holds(const opl2_slot* slot, bool keyed, bool* always, uint8_t* silenced) {
    const uint32_t h = slot->envelope_level;
    const uint32_t g = slot->envelope_phase;
    const bool off = (h & 0x1F8) == 0x1F8;
    const bool held = !off || h == 0x1FF; // an off level is pinned at 0x1FF
    *silenced = (off && g != OPL2_ENV_ATTACK) ? 1 : 0;
    *always = false;
    switch (g) {
    case OPL2_ENV_ATTACK:
        return keyed && h != 0;
    case OPL2_ENV_DECAY:
        return keyed && (h >> 4) != slot->reg_sustain_level && held;
    case OPL2_ENV_SUSTAIN:
        *always = slot->reg_envelope_type != 0;
        return keyed && held;
    default:
        *always = h == 0x1FF;
        return !keyed && held;
    }
}

// Keeps the run's top step index (see opl2_run) up to date with a sample's clock.
inline void opl2_note_step(uint32_t* top_step, uint32_t toggle, uint32_t step) {
    const uint32_t used = (toggle & 1) ? opl2_table_step(step) : 0;
    *top_step = used > *top_step ? used : *top_step;
}

// Sample k's tremolo value, opening a new stretch where it changes.
inline void opl2_run_note_tremolo(opl2_run* run, uint32_t k, uint32_t value) {
    if (k == 0 || run->tremolo[k - 1] != value) {
        run->tremolo_start[run->tremolo_stretches++] = static_cast<uint8_t>(k);
    }
    run->tremolo[k] = static_cast<uint8_t>(value);
}

// The envelope clock alone for samples from .. to - 1: a sample with toggle 0
// and the next (toggle 1, which steps the clock) read the same step index and
// low bits, so they go in pairs.
void opl2_run_envelope_clock(opl2_run* run, opl2_clocks& c, uint32_t k, uint32_t to) {
    uint32_t top_step = run->top_step;
    const auto one = [&]() {
        run->shift_row[k++] = static_cast<uint8_t>(opl2_shift_row(c.toggle, c.step, c.low));
        opl2_note_step(&top_step, c.toggle, c.step);
        opl2_envelope_clock_step(c);
    };
    while (k < to && c.toggle != 0) {
        one();
    }
    if (to - k >= 2) {
        // The clock in locals; every pair steps it (see opl2_envelope_clock_step).
        uint32_t step = opl2_table_step(c.step);
        uint32_t low = c.low & 3;
        uint32_t counter = c.counter;
        uint32_t carry = c.carry;
        do {
            const uint32_t row = step * 4 + low;
            run->shift_row[k] = static_cast<uint8_t>(row);
            run->shift_row[k + 1] = static_cast<uint8_t>(row + OPL2_SHIFT_ROWS_PER_TOGGLE);
            top_step = step > top_step ? step : top_step;
            const uint32_t bits = counter & 0x1FFF;
            step = bits != 0 ? static_cast<uint32_t>(std::countr_zero(bits)) + 1 : 0;
            low = counter & 3;
            if (counter == 0x3FFFF) {
                counter = 0;
                carry = 1;
            } else {
                counter = counter + carry + 1;
                carry = 0;
            }
            k += 2;
        } while (to - k >= 2);
        c.stepped = true;
        c.step = step;
        c.low = low;
        c.counter = counter;
        c.carry = carry;
    }
    if (k < to) {
        one();
    }
    run->top_step = top_step;
}

// The chip's clocks for up to count samples. The run ends early after a sample
// that moves the vibrato position (the phase increments change) or keys CSM.
// Returns whether the vibrato position moved.
bool opl2_run_clocks(opl2_chip* chip, opl2_run* run, uint32_t count) {
    uint32_t k = 0;
    bool vibrato_moved = false;
    run->top_step = 0;
    run->tremolo_stretches = 0;
    std::memset(run->candidates_listed, 0, sizeof run->candidates_listed);
    if (chip->timer1.started || chip->timer2.started) {
        while (k < count) {
            run->shift_row[k] = static_cast<uint8_t>(
                opl2_shift_row(chip->envelope_toggle, chip->envelope_step_index, chip->envelope_counter_low));
            opl2_note_step(&run->top_step, chip->envelope_toggle, chip->envelope_step_index);
            opl2_run_note_tremolo(run, k, chip->tremolo_value);
            vibrato_moved = opl2_sample_tail(chip);
            ++k;
            if (vibrato_moved || chip->csm_key_on) {
                break;
            }
        }
        run->length = k;
        std::memset(run->shift_row + k, 0, 8);
        return vibrato_moved;
    }
    // With both timers stopped the tail of a sample is its clocks only (nothing
    // is pending and CSM is not keyed, or there would be no run).
    opl2_clocks clocks = opl2_clocks_load(chip);
    while (k < count) {
        // Until the LFO clock's low six bits are all set, a sample moves neither
        // tremolo nor vibrato: those samples step the envelope clock only (once
        // the tremolo value is fresh).
        uint32_t quiet = clocks.tremolo_fresh ? 63 - (clocks.t & 63) : 0;
        quiet = quiet < count - k ? quiet : count - k;
        if (quiet > 0) {
            opl2_run_note_tremolo(run, k, clocks.tremolo_value);
            std::memset(run->tremolo + k + 1, static_cast<uint8_t>(clocks.tremolo_value), quiet - 1);
            opl2_run_envelope_clock(run, clocks, k, k + quiet);
            k += quiet;
        }
        clocks.t = (clocks.t + quiet) & 0xFFFF;
        if (k == count) {
            break;
        }
        run->shift_row[k] = static_cast<uint8_t>(opl2_shift_row(clocks.toggle, clocks.step, clocks.low));
        opl2_note_step(&run->top_step, clocks.toggle, clocks.step);
        opl2_run_note_tremolo(run, k, clocks.tremolo_value);
        vibrato_moved = opl2_clocks_advance(clocks);
        ++k;
        if (vibrato_moved) {
            break;
        }
    }
    opl2_clocks_store(chip, clocks);
    run->length = k;
    std::memset(run->shift_row + k, 0, 8);
    return vibrato_moved;
}

// The arrays of slot `index` for samples from .. to - 1, over which its envelope
// output before the tremolo is `base` and its phase a ramp from `accumulator`.
void opl2_run_fill_arrays(opl2_run* run, uint32_t index, uint32_t from, uint32_t to, uint32_t base,
                          uint8_t tremolo_mask, uint32_t accumulator, uint32_t increment, uint32_t offset, bool mixes,
                          int32_t audible) {
    const uint8_t* tremolo = run->tremolo;
    int32_t* level = run->level[index];
    // The level is constant within each stretch of one tremolo value.
    const uint32_t stretches = tremolo_mask ? run->tremolo_stretches : 1;
    for (uint32_t i = 0; i < stretches; ++i) {
        const uint32_t start = run->tremolo_start[i];
        const uint32_t end = i + 1 < stretches ? run->tremolo_start[i + 1] : run->length;
        const uint32_t a = start > from ? start : from;
        const uint32_t b = end < to ? end : to;
        const int32_t constant = static_cast<int32_t>(opl2_envelope_level(base + (tremolo[a] & tremolo_mask)));
        std::fill(level + a, level + (b > a ? b : a), constant);
    }
    int32_t* phase = run->phase[index];
    for (uint32_t k = from; k < to; ++k) {
        phase[k] = static_cast<int32_t>(((accumulator >> 9) & 0x3FF) + offset);
        accumulator += increment;
    }
    if (mixes) {
        int32_t* mask = run->audible[index];
        for (uint32_t k = from; k < to; ++k) {
            mask[k] = audible;
        }
    }
}

// Samples from .. to - 1 of a slot whose envelope level and phase stay as they
// are: the slot's phase and envelope output move on as those samples leave them.
// Returns the envelope output before the tremolo.
uint32_t opl2_run_hold(opl2_slot* slot, const opl2_run* run, uint32_t from, uint32_t to, uint8_t tremolo_mask) {
    const uint32_t base = static_cast<uint16_t>(slot->envelope_base + slot->envelope_level);
    const uint32_t accumulator = slot->phase_accumulator + (to - from) * slot->phase_increment;
    slot->phase_accumulator = accumulator;
    slot->phase_output = static_cast<uint16_t>((accumulator - slot->phase_increment) >> 9);
    slot->envelope_output = static_cast<uint16_t>(base + (run->tremolo[to - 1] & tremolo_mask));
    return base;
}

// The samples that can step an envelope whose rate is below 12: those with toggle
// 1 and a step index of at least 12 - rate, whose rows are at least the first
// row of that toggle and step index. Listed in order, for each step index on
// its first use in a run. The rows are read eight at a time: they stay below
// 128, so adding 128 - first_row to each byte sets its top bit exactly where the
// row is at least first_row (56 or more), and no byte carries into the next.
static_assert(2 * OPL2_SHIFT_ROWS_PER_TOGGLE <= 128);

const uint8_t* opl2_run_candidates(opl2_run* run, uint32_t step, uint32_t* count) {
    if (!run->candidates_listed[step]) {
        const uint32_t n = run->length;
        const uint32_t first_row = OPL2_SHIFT_ROWS_PER_TOGGLE + step * 4;
        const uint64_t add = 0x0101010101010101ull * (128 - first_row);
        uint32_t listed = 0;
        for (uint32_t k = 0; k < n; k += 8) {
            uint64_t rows;
            std::memcpy(&rows, run->shift_row + k, sizeof rows);
            uint64_t hits = (rows + add) & 0x8080808080808080ull;
            while (hits != 0) {
                const uint32_t at = k + static_cast<uint32_t>(std::countr_zero(hits)) / 8;
                if (at < n) {
                    run->candidate[step][listed++] = static_cast<uint8_t>(at);
                }
                hits &= hits - 1;
            }
        }
        run->candidate_count[step] = static_cast<uint8_t>(listed);
        run->candidates_listed[step] = 1;
    }
    *count = run->candidate_count[step];
    return run->candidate[step];
}

// Envelope and phase of one slot for every sample of the run. Most samples step
// the envelope by nothing: those go in stretches (opl2_run_hold, then
// opl2_run_fill_arrays or the steady carrier's segments), the others through the
// full envelope step.
void opl2_run_slot(opl2_chip* chip, opl2_run* run, uint32_t index) {
    opl2_slot* slot = &chip->slots[index];
    const uint32_t n = run->length;
    const uint8_t tremolo_mask = slot->tremolo_input == &chip->tremolo_value ? 0xFF : 0;
    // A modulator enters the mix only in an additive channel.
    const opl2_channel* channel = slot->channel;
    const int32_t mixed = (slot == channel->carrier || channel->connection) ? -1 : 0;
    const bool keyed = slot->key != 0;
    const uint32_t offset = opl2_extended_phase_offset(slot);
    const uint32_t start_accumulator = slot->phase_accumulator;
    const uint32_t increment = slot->phase_increment;
    // A carrier is taken as steady (see opl2_steady_carrier) until a sample says
    // otherwise: until then its samples are noted as segments, not filled in.
    opl2_steady_carrier* steady = slot == channel->carrier ? &run->carrier[channel->channel_number] : nullptr;
    int32_t steady_audible = 0;
    if (steady != nullptr) {
        steady->steady = true;
        steady->segments = 0;
    }
    const auto steady_takes = [&](uint32_t k, uint32_t base, int32_t audible) {
        if (k == 0) {
            steady_audible = audible;
        } else if (audible != steady_audible) {
            return false;
        }
        if (steady->segments > 0 && steady->segment_base[steady->segments - 1] == base) {
            return true;
        }
        if (steady->segments == OPL2_RUN_MAX_SEGMENTS) {
            return false;
        }
        steady->segment_start[steady->segments] = static_cast<uint8_t>(k);
        steady->segment_base[steady->segments] = static_cast<uint16_t>(base);
        ++steady->segments;
        return true;
    };
    // Gives up the steady path before sample k: the arrays get samples 0 .. k - 1.
    const auto leave_steady = [&](uint32_t k) {
        for (uint32_t i = 0; i < steady->segments; ++i) {
            const uint32_t from = steady->segment_start[i];
            const uint32_t to = i + 1 < steady->segments ? steady->segment_start[i + 1] : k;
            opl2_run_fill_arrays(run, index, from, to, steady->segment_base[i], tremolo_mask,
                                 start_accumulator + from * increment, increment, offset, true, steady_audible);
        }
        steady->steady = false;
        steady = nullptr;
    };
    uint32_t k = 0;
    while (k < n) {
        bool always = false;
        uint8_t silenced = 0;
        uint32_t end = k;
        if (opl2_envelope_holds(slot, keyed, &always, &silenced)) {
            const uint32_t code = slot->envelope_rates[slot->envelope_phase] & (OPL2_RATE_CODES - 1);
            const uint32_t rate_hi = (code >> 2) & 15;
            if (always || (code & OPL2_RATE_ZERO) || (rate_hi < 12 && rate_hi + run->top_step < 12)) {
                end = n; // level and phase hold through the run
            } else if (rate_hi < 12) {
                uint32_t count = 0;
                const uint8_t* candidate = opl2_run_candidates(run, 12 - rate_hi, &count);
                const uint8_t* it = std::lower_bound(candidate, candidate + count, end);
                while (it != candidate + count && opl2_envelope_shift_rows.row[run->shift_row[*it]][code] == 0) {
                    ++it;
                }
                end = it != candidate + count ? *it : n;
            } else {
                while (end < n && opl2_envelope_shift_rows.row[run->shift_row[end]][code] == 0) {
                    ++end;
                }
            }
        }
        if (end > k) {
            slot->silenced = silenced;
            const int32_t audible = silenced ? 0 : mixed;
            const uint32_t accumulator = slot->phase_accumulator;
            const uint32_t base = opl2_run_hold(slot, run, k, end, tremolo_mask);
            if (steady != nullptr && !steady_takes(k, base, audible)) {
                leave_steady(k);
            }
            if (steady == nullptr) {
                opl2_run_fill_arrays(run, index, k, end, base, tremolo_mask, accumulator, increment, offset,
                                     mixed != 0, audible);
            }
            k = end;
            continue;
        }
        const uint32_t base = static_cast<uint16_t>(slot->envelope_base + slot->envelope_level);
        const uint16_t envelope = static_cast<uint16_t>((run->tremolo[k] & tremolo_mask) + base);
        slot->envelope_output = envelope;
        run->level[index][k] = static_cast<int32_t>(opl2_envelope_level(envelope));
        const opl2_sample_context ctx = {opl2_envelope_shift_rows.row[run->shift_row[k]], false, false};
        const bool reset = opl2_envelope_step(ctx, slot);
        run->phase[index][k] = static_cast<int32_t>((opl2_phase_step(slot, reset) & 0x3FFu) + offset);
        const int32_t audible = slot->silenced ? 0 : mixed;
        run->audible[index][k] = audible;
        if (steady != nullptr && (reset || !steady_takes(k, base, audible))) {
            leave_steady(k);
        }
        ++k;
    }
    if (steady != nullptr) {
        steady->heard = steady_audible != 0;
        steady->tremolo_mask = tremolo_mask;
        steady->accumulator = start_accumulator;
        steady->increment = increment;
    }
}

const uint16_t* const opl2_wave_rows = opl2_waves.entry;

// Per-channel values the waveform passes read.
struct opl2_run_channel {
    // The feedback modulation (a + b) >> (9 - feedback) as ((a + b) * scale) >> 8,
    // with scale 1 << (feedback - 1), and 0 without feedback: exact, as the sum
    // times a power of two loses no bits.
    int32_t feedback_scale;
    const uint16_t* carrier_row; // the carrier's waveform row in opl2_wave_rows
    int32_t carrier_modulation; // -1 for frequency modulation, 0 for connection 1
};

// The modulator of channel C in sample k, with its feedback from its own last
// two outputs (the last one kept in a local). The modulators' feedback chains run
// side by side, sample by sample.
template <uint32_t C>
inline void opl2_run_modulator_sample(opl2_run* run, const opl2_run_channel* ch, uint32_t k, int32_t& last) {
    constexpr uint32_t m = (C / 3) * 6 + C % 3;
    int32_t* history = run->modulator_output[C];
    const int32_t feedback = ((history[k] + last) * ch->feedback_scale) >> 8;
    const uint32_t phase = static_cast<uint32_t>(run->phase[m][k] + feedback);
    last = opl2_wave_output(opl2_extended_waves.entry[phase], run->level[m][k]);
    history[k + 2] = last;
}

template <uint32_t... C>
inline void opl2_run_modulators(opl2_run* run, const opl2_run_channel* ch, std::integer_sequence<uint32_t, C...>) {
    const uint32_t n = run->length;
    int32_t last[sizeof...(C)] = {run->modulator_output[C][1]...};
    for (uint32_t k = 0; k < n; ++k) {
        (opl2_run_modulator_sample<C>(run, &ch[C], k, last[C]), ...);
    }
}

// The nine chains need every register there is: compiled on their own, apart
// from the rest of a run.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void opl2_run_modulators(opl2_run* run, const opl2_run_channel* ch) {
    opl2_run_modulators(run, ch, std::make_integer_sequence<uint32_t, OPL2_CHANNEL_COUNT>{});
}

// A steady carrier's level changes only at its segments and with the tremolo, so
// each stretch between such changes reads one part of the output table. Heard
// ones get their waveform phases for the run as lanes, summed into the mix
// together (opl2_run_carrier_lanes); every one gets its last three outputs (for
// the carrier's own record fields).
struct opl2_carrier_lane {
    const uint16_t* wave; // the carrier's waveform row
    const opl2_steady_carrier* steady;
};

// The heard steady carriers, channels 0..5 and channels 6..8 apart (the latter
// enter the mix one sample late).
struct opl2_carrier_lanes {
    opl2_carrier_lane lane[OPL2_CHANNEL_COUNT];
    uint32_t early; // lanes 0..early - 1: channels 0..5
    uint32_t late;  // lanes 6..6 + late - 1: channels 6..8
};

inline const int16_t* opl2_carrier_row(const opl2_run* run, uint32_t base, uint32_t tremolo_mask, uint32_t k) {
    return opl2_output_row(opl2_envelope_level(base + (run->tremolo[k] & tremolo_mask)));
}

template <bool Modulated>
void opl2_run_steady_carrier(opl2_run* run, uint32_t c, const uint16_t* wave, opl2_carrier_lanes* lanes) {
    const uint32_t n = run->length;
    const opl2_steady_carrier& steady = run->carrier[c];
    const int32_t* modulator = run->modulator_output[c] + 2;
    const uint32_t increment = steady.increment;
    const auto wave_phase_at = [&](uint32_t accumulator, uint32_t k) -> uint32_t {
        const uint32_t input = Modulated ? static_cast<uint32_t>(modulator[k]) : 0;
        return ((accumulator >> 9) + input) & 0x3FF;
    };
    if (steady.heard) {
        const uint32_t index = c < 6 ? lanes->early++ : 6 + lanes->late++;
        lanes->lane[index] = {wave, &steady};
        uint32_t* wave_phase = run->wave_phase[index];
        uint32_t accumulator = steady.accumulator;
        for (uint32_t k = 0; k < n; ++k) {
            wave_phase[k] = wave_phase_at(accumulator, k);
            accumulator += increment;
        }
    }
    int32_t* carrier = run->carrier_output[c] + 2;
    for (uint32_t k = n < 3 ? 0 : n - 3; k < n; ++k) {
        const size_t wave_value = wave[wave_phase_at(steady.accumulator + k * increment, k)];
        carrier[k] = opl2_carrier_row(run, opl2_steady_base_at(steady, k), steady.tremolo_mask, k)[wave_value];
    }
}

// Lanes carrier lanes from the given one on, summed into the mix terms. The run
// goes in stretches over which no lane's level changes (neither the tremolo
// value nor a segment): in each, each lane reads one output row.
template <uint32_t Lanes>
void opl2_run_carrier_lanes(const opl2_run* run, const opl2_carrier_lanes* lanes, uint32_t first, int32_t* term) {
    const uint32_t n = run->length;
    const opl2_carrier_lane* lane = lanes->lane + first;
    const uint32_t(*wave_phase)[OPL2_RUN_LENGTH] = run->wave_phase + first;
    const uint16_t* wave[Lanes];
    uint32_t segment[Lanes];
    for (uint32_t j = 0; j < Lanes; ++j) {
        wave[j] = lane[j].wave;
        segment[j] = 0;
    }
    uint32_t stretch = 0;
    uint32_t from = 0;
    while (from < n) {
        if (stretch + 1 < run->tremolo_stretches && run->tremolo_start[stretch + 1] <= from) {
            ++stretch;
        }
        uint32_t to = stretch + 1 < run->tremolo_stretches ? run->tremolo_start[stretch + 1] : n;
        const int16_t* row[Lanes];
        for (uint32_t j = 0; j < Lanes; ++j) {
            const opl2_steady_carrier& steady = *lane[j].steady;
            if (segment[j] + 1 < steady.segments && steady.segment_start[segment[j] + 1] <= from) {
                ++segment[j];
            }
            if (segment[j] + 1 < steady.segments && steady.segment_start[segment[j] + 1] < to) {
                to = steady.segment_start[segment[j] + 1];
            }
            row[j] = opl2_carrier_row(run, steady.segment_base[segment[j]], steady.tremolo_mask, from);
        }
        for (uint32_t k = from; k < to; ++k) {
            int32_t sum = 0;
            for (uint32_t j = 0; j < Lanes; ++j) {
                const size_t wave_value = wave[j][wave_phase[j][k]];
                sum += row[j][wave_value];
            }
            term[k] += sum;
        }
        from = to;
    }
}

// Lanes from first to end - 1, three at a time.
void opl2_run_carrier_lanes(const opl2_run* run, const opl2_carrier_lanes* lanes, uint32_t first, uint32_t end,
                            int32_t* term) {
    while (end - first >= 3) {
        opl2_run_carrier_lanes<3>(run, lanes, first, term);
        first += 3;
    }
    if (end - first == 2) {
        opl2_run_carrier_lanes<2>(run, lanes, first, term);
    } else if (end - first == 1) {
        opl2_run_carrier_lanes<1>(run, lanes, first, term);
    }
}

// The carrier of channel c for every sample of the run (it reads its modulator's
// output of the same sample), and the channel's terms of the mix; a steady
// carrier goes by its segments (see above).
void opl2_run_carrier(opl2_run* run, const opl2_run_channel* ch, uint32_t c, opl2_carrier_lanes* lanes) {
    const uint32_t n = run->length;
    const uint32_t m = (c / 3) * 6 + c % 3;
    const uint32_t r = m + 3;
    const int32_t* modulator = run->modulator_output[c] + 2;
    const int32_t* modulator_audible = run->audible[m];
    const uint16_t* wave = ch->carrier_row;
    const int32_t modulation = ch->carrier_modulation;
    int32_t* mix = run->mix;
    // Channels 6..8 enter the mix one sample late.
    int32_t* term = c >= 6 ? mix + 1 : mix;
    const auto& steady = run->carrier[c];
    if (steady.steady) {
        if (modulation) {
            opl2_run_steady_carrier<true>(run, c, wave, lanes);
        } else {
            opl2_run_steady_carrier<false>(run, c, wave, lanes);
        }
    } else {
        int32_t* carrier = run->carrier_output[c] + 2;
        const int32_t* phase = run->phase[r];
        const int32_t* level = run->level[r];
        const int32_t* audible = run->audible[r];
        for (uint32_t k = 0; k < n; ++k) {
            const int32_t out = opl2_wave_output(
                wave[static_cast<uint32_t>(phase[k] + (modulator[k] & modulation)) & 0x3FF], level[k]);
            carrier[k] = out;
            term[k] += out & audible[k];
        }
    }
    if (modulation == 0) {
        for (uint32_t k = 0; k < n; ++k) {
            mix[k] += modulator[k] & modulator_audible[k];
        }
    }
}

void opl2_run_start_history(int32_t* history, const opl2_slot* slot) {
    history[0] = slot->previous_output;
    history[1] = slot->output;
}

// A slot's output, previous output and feedback modulation as the last sample of
// the run left them.
void opl2_run_finish_history(opl2_slot* slot, const int32_t* history, uint32_t n, int32_t feedback_scale) {
    slot->feedback_mod = static_cast<int16_t>(((history[n - 1] + history[n]) * feedback_scale) >> 8);
    slot->previous_output = static_cast<int16_t>(history[n]);
    slot->output = static_cast<int16_t>(history[n + 1]);
}

// Runs up to count samples as one run (see above) and stores their DAC outputs;
// returns how many it ran (at least 1).
uint32_t opl2_run_engine(opl2_chip* chip, int16_t* out, uint32_t count) {
    opl2_run run;
    const bool vibrato_moved = opl2_run_clocks(chip, &run, count < OPL2_RUN_LENGTH ? count : OPL2_RUN_LENGTH);
    const uint32_t n = run.length;
    opl2_run_channel channels[OPL2_CHANNEL_COUNT];
    for (uint32_t c = 0; c < OPL2_CHANNEL_COUNT; ++c) {
        const opl2_channel* source = &chip->channels[c];
        opl2_run_channel* ch = &channels[c];
        ch->feedback_scale = source->feedback ? 1 << (source->feedback - 1) : 0;
        ch->carrier_row = opl2_wave_rows + (source->carrier->reg_waveform & 3) * 1024;
        ch->carrier_modulation = source->connection ? 0 : -1;
        run.carrier[c].steady = false;
        opl2_run_start_history(run.modulator_output[c], source->modulator);
        opl2_run_start_history(run.carrier_output[c], source->carrier);
    }
    // The carriers of channels 6..8 enter the first sample's mix as they stand now.
    run.mix[0] = 0;
    for (uint32_t c = 6; c < OPL2_CHANNEL_COUNT; ++c) {
        const opl2_slot* carrier = chip->channels[c].carrier;
        run.mix[0] += carrier->silenced ? 0 : carrier->output;
    }
    for (uint32_t k = 1; k <= n; ++k) {
        run.mix[k] = 0;
    }
    for (uint32_t s = 0; s < OPL2_SLOT_COUNT; ++s) {
        opl2_run_slot(chip, &run, s);
    }
    const uint32_t hihat = chip->slots[13].phase_output;
    chip->hihat_bit2 = (hihat >> 2) & 1;
    chip->hihat_bit3 = (hihat >> 3) & 1;
    chip->hihat_bit7 = (hihat >> 7) & 1;
    chip->hihat_bit8 = (hihat >> 8) & 1;

    opl2_run_modulators(&run, channels);
    opl2_carrier_lanes lanes;
    lanes.early = 0;
    lanes.late = 0;
    for (uint32_t c = 0; c < OPL2_CHANNEL_COUNT; ++c) {
        opl2_run_carrier(&run, &channels[c], c, &lanes);
    }
    opl2_run_carrier_lanes(&run, &lanes, 0, lanes.early, run.mix);
    opl2_run_carrier_lanes(&run, &lanes, 6, 6 + lanes.late, run.mix + 1);
    out[0] = opl2_dac_clamp(chip->mix);
    for (uint32_t k = 1; k < n; ++k) {
        out[k] = opl2_dac_clamp(run.mix[k - 1]);
    }
    for (uint32_t k = 0; k < n; ++k) {
        out[k] = opl2_dac_quantise(out[k]);
    }
    chip->mix = run.mix[n - 1];
    for (uint32_t c = 0; c < OPL2_CHANNEL_COUNT; ++c) {
        opl2_run_finish_history(chip->channels[c].modulator, run.modulator_output[c], n, channels[c].feedback_scale);
        opl2_run_finish_history(chip->channels[c].carrier, run.carrier_output[c], n, channels[c].feedback_scale);
    }
    // Rhythm mode is off: the noise register only steps, 18 times a sample.
    chip->noise = opl2_noise_after_samples(chip->noise, n);
    if (vibrato_moved) {
        opl2_update_vibrato_increments(chip);
    }
    return n;
}

} // namespace

bool opl2_run_possible(const opl2_chip* chip) {
    if ((chip->pending_a0_mask | chip->pending_b0_mask) != 0 || chip->csm_key_on || (chip->rhythm & OPL2_RHYTHM_ON)) {
        return false;
    }
    for (const opl2_channel& ch : chip->channels) {
        const int16_t* carrier_input = ch.connection ? &chip->zero_word : &ch.modulator->output;
        if (ch.modulator->modulation_input != &ch.modulator->feedback_mod ||
            ch.carrier->modulation_input != carrier_input) {
            return false;
        }
        // The modulators' feedback reaches into the extended rows only from
        // outputs of the output table and a 3-bit feedback, as every record this
        // library writes holds; any other goes sample by sample.
        const opl2_slot* m = ch.modulator;
        if (ch.feedback > 7 || m->output < OPL2_OUTPUT_LOW || m->output > OPL2_OUTPUT_HIGH ||
            m->previous_output < OPL2_OUTPUT_LOW || m->previous_output > OPL2_OUTPUT_HIGH) {
            return false;
        }
    }
    return true;
}

uint32_t opl2_run_samples(opl2_chip* chip, int16_t* out, uint32_t count) {
    return opl2_run_engine(chip, out, count);
}

#if OPL2_RUN_X86_64_V3
// The same engine compiled for x86-64-v3 and flattened: every call it makes is
// inlined into this build where the compiler can.
__attribute__((target("arch=x86-64-v3"), flatten)) uint32_t opl2_run_samples_x86_64_v3(opl2_chip* chip, int16_t* out,
                                                                                       uint32_t count) {
    return opl2_run_engine(chip, out, count);
}
#endif
