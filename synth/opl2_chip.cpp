// OPL2 chip emulation: register writes, the 18 operator slots (envelope, phase,
// waveforms, rhythm and noise), the mix and its DAC quantisation, LFOs, timers and
// the envelope clock, one native sample at a time in exact integer arithmetic.
#include "opl2_chip.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace {

constexpr int8_t OPL2_NONE = -1;

// -256 * log2(sin((i + 0.5) * pi / 512)), rounded.
constexpr uint16_t opl2_logsinrom[256] = {
    2137, 1731, 1543, 1419, 1326, 1252, 1190, 1137, 1091, 1050, 1013, 979,
    949, 920, 894, 869, 846, 825, 804, 785, 767, 749, 732, 717,
    701, 687, 672, 659, 646, 633, 621, 609, 598, 587, 576, 566,
    556, 546, 536, 527, 518, 509, 501, 492, 484, 476, 468, 461,
    453, 446, 439, 432, 425, 418, 411, 405, 399, 392, 386, 380,
    375, 369, 363, 358, 352, 347, 341, 336, 331, 326, 321, 316,
    311, 307, 302, 297, 293, 289, 284, 280, 276, 271, 267, 263,
    259, 255, 251, 248, 244, 240, 236, 233, 229, 226, 222, 219,
    215, 212, 209, 205, 202, 199, 196, 193, 190, 187, 184, 181,
    178, 175, 172, 169, 167, 164, 161, 159, 156, 153, 151, 148,
    146, 143, 141, 138, 136, 134, 131, 129, 127, 125, 122, 120,
    118, 116, 114, 112, 110, 108, 106, 104, 102, 100, 98, 96,
    94, 92, 91, 89, 87, 85, 83, 82, 80, 78, 77, 75,
    74, 72, 70, 69, 67, 66, 64, 63, 62, 60, 59, 57,
    56, 55, 53, 52, 51, 49, 48, 47, 46, 45, 43, 42,
    41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30,
    29, 28, 27, 26, 25, 24, 23, 23, 22, 21, 20, 20,
    19, 18, 17, 17, 16, 15, 15, 14, 13, 13, 12, 12,
    11, 10, 10, 9, 9, 8, 8, 7, 7, 7, 6, 6,
    5, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2,
    2, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0,
    0, 0, 0, 0,
};

// 1024 * 2^((255 - i) / 256), rounded.
constexpr uint16_t opl2_exprom[256] = {
    2042, 2037, 2031, 2026, 2020, 2015, 2010, 2004, 1999, 1993, 1988, 1983,
    1977, 1972, 1966, 1961, 1956, 1951, 1945, 1940, 1935, 1930, 1924, 1919,
    1914, 1909, 1904, 1898, 1893, 1888, 1883, 1878, 1873, 1868, 1863, 1858,
    1853, 1848, 1843, 1838, 1833, 1828, 1823, 1818, 1813, 1808, 1803, 1798,
    1794, 1789, 1784, 1779, 1774, 1769, 1765, 1760, 1755, 1750, 1746, 1741,
    1736, 1732, 1727, 1722, 1717, 1713, 1708, 1704, 1699, 1694, 1690, 1685,
    1681, 1676, 1672, 1667, 1663, 1658, 1654, 1649, 1645, 1640, 1636, 1631,
    1627, 1623, 1618, 1614, 1609, 1605, 1601, 1596, 1592, 1588, 1584, 1579,
    1575, 1571, 1566, 1562, 1558, 1554, 1550, 1545, 1541, 1537, 1533, 1529,
    1525, 1520, 1516, 1512, 1508, 1504, 1500, 1496, 1492, 1488, 1484, 1480,
    1476, 1472, 1468, 1464, 1460, 1456, 1452, 1448, 1444, 1440, 1436, 1433,
    1429, 1425, 1421, 1417, 1413, 1409, 1406, 1402, 1398, 1394, 1391, 1387,
    1383, 1379, 1376, 1372, 1368, 1364, 1361, 1357, 1353, 1350, 1346, 1342,
    1339, 1335, 1332, 1328, 1324, 1321, 1317, 1314, 1310, 1307, 1303, 1300,
    1296, 1292, 1289, 1286, 1282, 1279, 1275, 1272, 1268, 1265, 1261, 1258,
    1255, 1251, 1248, 1244, 1241, 1238, 1234, 1231, 1228, 1224, 1221, 1218,
    1214, 1211, 1208, 1205, 1201, 1198, 1195, 1192, 1188, 1185, 1182, 1179,
    1176, 1172, 1169, 1166, 1163, 1160, 1157, 1154, 1150, 1147, 1144, 1141,
    1138, 1135, 1132, 1129, 1126, 1123, 1120, 1117, 1114, 1111, 1108, 1105,
    1102, 1099, 1096, 1093, 1090, 1087, 1084, 1081, 1078, 1075, 1072, 1069,
    1066, 1064, 1061, 1058, 1055, 1052, 1049, 1046, 1044, 1041, 1038, 1035,
    1032, 1030, 1027, 1024,
};

constexpr uint8_t opl2_kslrom[16] = {0, 32, 40, 45, 48, 51, 53, 55, 56, 58, 59, 60, 61, 62, 63, 64};
constexpr uint8_t opl2_kslshift[4] = {8, 1, 2, 0};
constexpr uint8_t opl2_mt[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
constexpr uint8_t opl2_eg_incstep[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}};

// Register low 5 bits to slot.
constexpr int8_t opl2_ad_slot[32] = {
    0,  1,  2,  3,  4,  5,  OPL2_NONE, OPL2_NONE,
    6,  7,  8,  9,  10, 11, OPL2_NONE, OPL2_NONE,
    12, 13, 14, 15, 16, 17, OPL2_NONE, OPL2_NONE,
    OPL2_NONE, OPL2_NONE, OPL2_NONE, OPL2_NONE, OPL2_NONE, OPL2_NONE, OPL2_NONE, OPL2_NONE,
};
// Low 4 bits of an A0 or B0 register to a latch index.
constexpr int8_t opl2_ad_ch2[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, OPL2_NONE, OPL2_NONE, 0, 1};
// Low 4 bits of a C0 register to a channel.
constexpr int8_t opl2_ad_ch[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, OPL2_NONE, OPL2_NONE, 0, 1};

constexpr uint8_t OPL2_RHYTHM_ON = 0x20;

// The four waveforms give log values 0..4096 (4096: silence), plus
// OPL2_WAVE_NEGATE where the amplitude is inverted: the index into the output
// table's second half.
constexpr uint16_t OPL2_WAVE_NEGATE = 0x2000;
constexpr uint16_t OPL2_WAVE_SILENT = 4096;

constexpr uint16_t opl2_log_sin(uint32_t p) {
    return (p & 0x100) ? opl2_logsinrom[(p & 0xFF) ^ 0xFF] : opl2_logsinrom[p & 0xFF];
}

// The four waveforms as log values by 10-bit phase.
constexpr uint16_t opl2_wave_sine(uint32_t p) { // sine
    return static_cast<uint16_t>(opl2_log_sin(p) | ((p & 0x200) ? OPL2_WAVE_NEGATE : 0));
}
constexpr uint16_t opl2_wave_half_sine(uint32_t p) { // half sine
    return (p & 0x200) ? OPL2_WAVE_SILENT : opl2_log_sin(p);
}
constexpr uint16_t opl2_wave_absolute_sine(uint32_t p) { // absolute sine
    return opl2_log_sin(p);
}
constexpr uint16_t opl2_wave_pulse_sine(uint32_t p) { // pulse sine
    return (p & 0x100) ? OPL2_WAVE_SILENT : opl2_logsinrom[p & 0xFF];
}

using opl2_waveform_fn = uint16_t (*)(uint32_t phase);
constexpr opl2_waveform_fn opl2_envelope_sin[4] = {
    opl2_wave_sine, opl2_wave_half_sine, opl2_wave_absolute_sine, opl2_wave_pulse_sine};

// The four waveforms one after another, by waveform * 1024 + phase.
struct opl2_wave_table {
    uint16_t entry[4 * 1024];
};

constexpr opl2_wave_table opl2_make_wave_table() {
    opl2_wave_table t{};
    for (uint32_t w = 0; w < 4; ++w) {
        for (uint32_t p = 0; p < 1024; ++p) {
            t.entry[w * 1024 + p] = opl2_envelope_sin[w](p);
        }
    }
    return t;
}

// The waveforms evaluated once for every phase: one look-up per slot and sample.
constexpr opl2_wave_table opl2_waves = opl2_make_wave_table();

// The modulators read their waveforms from rows that repeat the 1024 phases on
// both sides, so that a phase (0..1023) plus any feedback modulation (at most
// OPL2_FEEDBACK_REACH either way, checked below) indexes a row without a mask. A
// run's phase arrays hold the phase plus the offset of the slot's row and its
// centre: multiples of 1024, which a mask to 10 bits drops again.
constexpr uint32_t OPL2_FEEDBACK_REACH = 2048;
constexpr uint32_t OPL2_EXTENDED_ROW = 1024 + 2 * OPL2_FEEDBACK_REACH;

struct opl2_extended_wave_table {
    uint16_t entry[4 * OPL2_EXTENDED_ROW];
};

constexpr opl2_extended_wave_table opl2_make_extended_wave_table() {
    opl2_extended_wave_table t{};
    for (uint32_t w = 0; w < 4; ++w) {
        for (uint32_t i = 0; i < OPL2_EXTENDED_ROW; ++i) {
            t.entry[w * OPL2_EXTENDED_ROW + i] = opl2_waves.entry[w * 1024 + ((i - OPL2_FEEDBACK_REACH) & 0x3FF)];
        }
    }
    return t;
}

constexpr opl2_extended_wave_table opl2_extended_waves = opl2_make_extended_wave_table();

// Where a slot's phases sit in the extended rows.
inline uint32_t opl2_extended_phase_offset(const opl2_slot* slot) {
    return (slot->reg_waveform & 3u) * OPL2_EXTENDED_ROW + OPL2_FEEDBACK_REACH;
}

// The amplitude (opl2_exprom[L & 0xFF] * 2) >> (L >> 8) of a log level L.
constexpr uint32_t opl2_amplitude(uint32_t level) {
    return (static_cast<uint32_t>(opl2_exprom[level & 0xFF]) << 1) >> (level >> 8);
}

// From this log level on every amplitude is 0 (opl2_exprom * 2 stays below 4096). The
// envelope's part of a level (envelope * 8) is capped here, which changes no
// output and keeps every level below 8192 without the cap at 8191.
constexpr uint32_t OPL2_ENVELOPE_LEVEL_CAP = 3072;

constexpr bool opl2_amplitude_is_zero_from_the_cap() {
    for (uint32_t level = OPL2_ENVELOPE_LEVEL_CAP; level < 0x2000; ++level) {
        if (opl2_amplitude(level) != 0) {
            return false;
        }
    }
    return OPL2_WAVE_SILENT + OPL2_ENVELOPE_LEVEL_CAP < 0x2000;
}
static_assert(opl2_amplitude_is_zero_from_the_cap());

// Output by waveform value plus capped envelope level: the amplitude, and in the
// second half (OPL2_WAVE_NEGATE) the amplitude inverted as 16 bits.
struct opl2_output_table {
    int16_t entry[2 * 0x2000];
};

constexpr opl2_output_table opl2_make_output_table() {
    opl2_output_table t{};
    for (uint32_t level = 0; level < 0x2000; ++level) {
        const uint32_t amplitude = opl2_amplitude(level);
        t.entry[level] = static_cast<int16_t>(amplitude);
        t.entry[OPL2_WAVE_NEGATE + level] = static_cast<int16_t>(static_cast<uint16_t>(~amplitude));
    }
    return t;
}

constexpr opl2_output_table opl2_outputs = opl2_make_output_table();

// Every waveform output lies in OPL2_OUTPUT_LOW..OPL2_OUTPUT_HIGH, and the feedback
// modulation ((a + b) << (feedback - 1)) >> 8 of two such outputs stays within
// the extended rows' reach.
constexpr int32_t OPL2_OUTPUT_LOW = -4096;
constexpr int32_t OPL2_OUTPUT_HIGH = 4095;

constexpr bool opl2_feedback_within_reach() {
    for (const int16_t out : opl2_outputs.entry) {
        if (out < OPL2_OUTPUT_LOW || out > OPL2_OUTPUT_HIGH) {
            return false;
        }
    }
    return ((2 * OPL2_OUTPUT_LOW * 64) >> 8) >= -static_cast<int32_t>(OPL2_FEEDBACK_REACH) &&
           ((2 * OPL2_OUTPUT_HIGH * 64) >> 8) <= static_cast<int32_t>(OPL2_FEEDBACK_REACH);
}
static_assert(opl2_feedback_within_reach());

// The envelope's part of a log level: envelope * 8, capped.
inline uint32_t opl2_envelope_level(uint32_t envelope) {
    const uint32_t level = envelope << 3;
    return level < OPL2_ENVELOPE_LEVEL_CAP ? level : OPL2_ENVELOPE_LEVEL_CAP;
}

// Waveform output: with the log value x, L = x + envelope * 8 capped at 8191, the
// amplitude for L, inverted where the waveform says so. Takes the waveform value
// and the envelope level.
inline int16_t opl2_wave_output(uint32_t wave, uint32_t envelope_level) {
    return opl2_outputs.entry[wave + envelope_level];
}

inline int16_t opl2_waveform_output(uint32_t waveform, uint32_t phase, uint32_t envelope) {
    return opl2_wave_output(opl2_waves.entry[waveform * 1024 + (phase & 0x3FF)], opl2_envelope_level(envelope));
}

// The output table from a given level on: a pointer the compiler keeps as it is
// (folded back into base plus level it costs an addition per look-up).
inline const int16_t* opl2_output_row(uint32_t envelope_level) {
    const int16_t* row = opl2_outputs.entry + envelope_level;
#if defined(__GNUC__)
    __asm__("" : "+r"(row));
#endif
    return row;
}

// Noise register stepped k times (k at most 9) at once: the bits fed back in the
// first 9 steps depend only on bits the register held before them.
constexpr uint32_t opl2_noise_steps(uint32_t n, uint32_t k) {
    const uint32_t fed = (n ^ (n >> 14)) & ((1u << k) - 1);
    return (n >> k) | (fed << (23 - k));
}

constexpr uint32_t opl2_noise_step_once(uint32_t n) {
    return (n >> 1) | ((((n >> 14) ^ n) & 1) << 22);
}

constexpr bool opl2_noise_steps_agree() {
    uint32_t n = 1;
    for (uint32_t round = 0; round < 3000; ++round) {
        for (uint32_t k = 1; k <= 9; ++k) {
            uint32_t one_by_one = n;
            for (uint32_t i = 0; i < k; ++i) {
                one_by_one = opl2_noise_step_once(one_by_one);
            }
            if (opl2_noise_steps(n, k) != one_by_one) {
                return false;
            }
        }
        n = opl2_noise_step_once(n);
    }
    return true;
}
static_assert(opl2_noise_steps_agree());

// The noise register is linear over the two-element field: after 18 * j steps
// (j samples) it is the exclusive or of the columns of its set bits, column i
// being where bit i alone goes in that many steps.
constexpr uint32_t OPL2_NOISE_JUMP_SAMPLES = 64;

struct opl2_noise_jump_table {
    uint32_t column[OPL2_NOISE_JUMP_SAMPLES + 1][23];
};

constexpr opl2_noise_jump_table opl2_make_noise_jump_table() {
    opl2_noise_jump_table t{};
    for (uint32_t i = 0; i < 23; ++i) {
        t.column[0][i] = 1u << i;
    }
    for (uint32_t j = 1; j <= OPL2_NOISE_JUMP_SAMPLES; ++j) {
        for (uint32_t i = 0; i < 23; ++i) {
            t.column[j][i] = opl2_noise_steps(opl2_noise_steps(t.column[j - 1][i], 9), 9);
        }
    }
    return t;
}

constexpr opl2_noise_jump_table opl2_noise_jumps = opl2_make_noise_jump_table();

// The noise register after the given number of samples.
constexpr uint32_t opl2_noise_after_samples(uint32_t n, uint32_t samples) {
    while (samples > 0) {
        const uint32_t jump = samples < OPL2_NOISE_JUMP_SAMPLES ? samples : OPL2_NOISE_JUMP_SAMPLES;
        uint32_t result = 0;
        for (uint32_t i = 0; i < 23; ++i) {
            result ^= opl2_noise_jumps.column[jump][i] & (0u - ((n >> i) & 1));
        }
        n = result;
        samples -= jump;
    }
    return n;
}

constexpr bool opl2_noise_jumps_agree() {
    uint32_t n = 1;
    for (uint32_t round = 0; round < 200; ++round) {
        const uint32_t samples = round % 150;
        uint32_t one_by_one = n;
        for (uint32_t k = 0; k < samples; ++k) {
            one_by_one = opl2_noise_steps(opl2_noise_steps(one_by_one, 9), 9);
        }
        if (opl2_noise_after_samples(n, samples) != one_by_one) {
            return false;
        }
        n = opl2_noise_steps(one_by_one, 5);
    }
    return true;
}
static_assert(opl2_noise_jumps_agree());

// The part of the envelope output that only register writes change.
void opl2_update_envelope_base(opl2_slot* slot) {
    slot->envelope_base =
        static_cast<uint16_t>(slot->reg_total_level * 4 + (slot->ksl_attenuation >> opl2_kslshift[slot->reg_ksl]));
}

void opl2_update_ksl(opl2_slot* slot) {
    const opl2_channel* ch = slot->channel;
    const int32_t ksl = opl2_kslrom[ch->frequency_number >> 6] * 4 - (8 - ch->block) * 32;
    slot->ksl_attenuation = static_cast<uint8_t>(ksl < 0 ? 0 : ksl);
    opl2_update_envelope_base(slot);
}

// The phase accumulator step of a slot: the channel's frequency number, moved by
// vibrato when the slot has it, shifted by the block and scaled by the multiplier.
// Kept up to date on every change of its inputs (frequency, block, multiplier,
// vibrato bit, vibrato position and depth).
void opl2_update_phase_increment(opl2_slot* slot) {
    const opl2_channel* ch = slot->channel;
    const opl2_chip* chip = ch->chip;
    uint32_t f = ch->frequency_number;
    if (slot->reg_vibrato) {
        const uint32_t pos = chip->vibrato_position;
        int32_t range = 0;
        if ((pos & 3) != 0) {
            range = static_cast<int32_t>((pos & 1) ? ((f >> 8) & 3) : ((f >> 7) & 7));
        }
        range >>= chip->vibrato_shift;
        if (pos & 4) {
            range = -range;
        }
        f = static_cast<uint16_t>(static_cast<int32_t>(f) + range);
    }
    const uint32_t base = (f << ch->block) >> 1;
    slot->phase_increment = (base * opl2_mt[slot->reg_multiplier]) >> 1;
}

constexpr uint8_t OPL2_RATE_ZERO = 0x40; // the rate register is 0: the envelope does not step
constexpr uint32_t OPL2_RATE_CODES = 0x80;

// The envelope shift of one sample for a rate code, given the envelope clock
// (toggle, step index and counter low bits) of that sample.
constexpr uint8_t opl2_envelope_shift(uint32_t code, uint32_t toggle, uint32_t step_index, uint32_t counter_low) {
    if (code & OPL2_RATE_ZERO) {
        return 0;
    }
    const uint32_t rate_hi = (code >> 2) & 15;
    const uint32_t rate_lo = code & 3;
    uint32_t shift = 0;
    if (rate_hi < 12) {
        if (toggle) {
            switch (rate_hi + step_index) {
            case 12:
                shift = 1;
                break;
            case 13:
                shift = (rate_lo >> 1) & 1;
                break;
            case 14:
                shift = rate_lo & 1;
                break;
            default:
                break;
            }
        }
    } else {
        shift = (rate_hi & 3) + opl2_eg_incstep[rate_lo][counter_low];
        if (shift == 4) {
            shift = 3;
        } else if (shift == 0) {
            shift = toggle;
        }
    }
    return static_cast<uint8_t>(shift);
}

// Envelope shifts by envelope clock state (toggle, step index 0..13, counter low
// bits) and rate code: a sample reads one row, row (toggle * 14 + step) * 4 + low.
constexpr uint32_t OPL2_SHIFT_ROWS_PER_TOGGLE = 14 * 4;

struct opl2_envelope_shift_table {
    uint8_t row[2 * OPL2_SHIFT_ROWS_PER_TOGGLE][OPL2_RATE_CODES];
};

constexpr opl2_envelope_shift_table opl2_make_envelope_shift_table() {
    opl2_envelope_shift_table t{};
    for (uint32_t toggle = 0; toggle < 2; ++toggle) {
        for (uint32_t step = 0; step < 14; ++step) {
            for (uint32_t low = 0; low < 4; ++low) {
                for (uint32_t code = 0; code < OPL2_RATE_CODES; ++code) {
                    t.row[toggle * OPL2_SHIFT_ROWS_PER_TOGGLE + step * 4 + low][code] =
                        opl2_envelope_shift(code, toggle, step, low);
                }
            }
        }
    }
    return t;
}

constexpr opl2_envelope_shift_table opl2_envelope_shift_rows = opl2_make_envelope_shift_table();

uint8_t opl2_envelope_rate(uint32_t rate_reg, uint32_t ks) {
    const uint32_t rate = rate_reg * 4 + ks;
    uint32_t rate_hi = rate >> 2;
    if (rate_hi >= 16) {
        rate_hi = 15;
    }
    return static_cast<uint8_t>((rate_hi << 2) | (rate & 3) | (rate_reg == 0 ? OPL2_RATE_ZERO : 0));
}

// The envelope rate of each envelope phase (a key-on in release uses the attack
// rate), kept up to date on every change of the rate registers, the envelope type,
// the key-scale rate bit and the channel's key-scale value.
void opl2_update_envelope_rates(opl2_slot* slot) {
    const uint32_t kv = slot->channel->key_scale_value;
    const uint32_t ks = slot->reg_ksr ? kv : (kv >> 2);
    slot->envelope_rates[OPL2_ENV_ATTACK] = opl2_envelope_rate(slot->reg_attack_rate, ks);
    slot->envelope_rates[OPL2_ENV_DECAY] = opl2_envelope_rate(slot->reg_decay_rate, ks);
    slot->envelope_rates[OPL2_ENV_SUSTAIN] =
        opl2_envelope_rate(slot->reg_envelope_type ? 0 : slot->reg_release_rate, ks);
    slot->envelope_rates[OPL2_ENV_RELEASE] = opl2_envelope_rate(slot->reg_release_rate, ks);
}

void opl2_update_vibrato_increments(opl2_chip* chip) {
    for (opl2_slot& slot : chip->slots) {
        if (slot.reg_vibrato) {
            opl2_update_phase_increment(&slot);
        }
    }
}

void opl2_update_key_scale_value(opl2_channel* ch) {
    const uint8_t bit = (ch->frequency_number >> (9 - ch->chip->note_select)) & 1;
    ch->key_scale_value = static_cast<uint8_t>((ch->block << 1) | bit);
    opl2_update_ksl(ch->modulator);
    opl2_update_ksl(ch->carrier);
    opl2_update_phase_increment(ch->modulator);
    opl2_update_phase_increment(ch->carrier);
    opl2_update_envelope_rates(ch->modulator);
    opl2_update_envelope_rates(ch->carrier);
}

// Wires a channel's two slots.
void opl2_channel_setup_connection(opl2_channel* ch) {
    opl2_chip* chip = ch->chip;
    if (ch->type == 1 && (ch->channel_number == 7 || ch->channel_number == 8)) {
        ch->modulator->modulation_input = &chip->zero_word;
        ch->carrier->modulation_input = &chip->zero_word;
        return;
    }
    ch->modulator->modulation_input = &ch->modulator->feedback_mod;
    ch->carrier->modulation_input = ch->connection ? &chip->zero_word : &ch->modulator->output;
}

void opl2_apply_a0_latch(opl2_chip* chip, opl2_channel* ch, uint8_t latch) {
    ch->frequency_number = static_cast<uint16_t>((ch->frequency_number & 0x300) | chip->a0_latch[latch]);
    opl2_update_key_scale_value(ch);
}

void opl2_apply_b0_latch(opl2_chip* chip, opl2_channel* ch, uint8_t latch) {
    const uint8_t v = chip->b0_latch[latch];
    ch->frequency_number = static_cast<uint16_t>((ch->frequency_number & 0xFF) | ((v & 3) << 8));
    ch->block = (v >> 2) & 7;
    opl2_update_key_scale_value(ch);
    const uint8_t key_on = (v >> 5) & 1;
    ch->modulator->key = static_cast<uint8_t>((ch->modulator->key & ~1) | key_on);
    ch->carrier->key = static_cast<uint8_t>((ch->carrier->key & ~1) | key_on);
}

void opl2_set_rhythm_key(opl2_slot* slot, bool on) {
    slot->key = static_cast<uint8_t>(on ? (slot->key | 2) : (slot->key & ~2));
}

void opl2_write_rhythm(opl2_chip* chip, uint8_t v) {
    chip->tremolo_shift = (v & 0x80) ? 2 : 4;
    chip->vibrato_shift = (v & 0x40) ? 0 : 1;
    opl2_update_vibrato_increments(chip);
    chip->rhythm = v & 0x3F;
    if (!(v & OPL2_RHYTHM_ON)) {
        for (uint32_t c = 6; c < 9; ++c) {
            opl2_channel* ch = &chip->channels[c];
            ch->type = 0;
            opl2_channel_setup_connection(ch);
            opl2_set_rhythm_key(ch->modulator, false);
            opl2_set_rhythm_key(ch->carrier, false);
        }
        return;
    }
    for (uint32_t c = 6; c < 9; ++c) {
        chip->channels[c].type = 1;
        opl2_channel_setup_connection(&chip->channels[c]);
    }
    opl2_set_rhythm_key(&chip->slots[13], v & 0x01);  // hi-hat
    opl2_set_rhythm_key(&chip->slots[17], v & 0x02);  // top cymbal
    opl2_set_rhythm_key(&chip->slots[14], v & 0x04);  // tom-tom
    opl2_set_rhythm_key(&chip->slots[16], v & 0x08);  // snare drum
    opl2_set_rhythm_key(&chip->slots[12], v & 0x10);  // bass drum
    opl2_set_rhythm_key(&chip->slots[15], v & 0x10);
}

void opl2_write_timer_control(opl2_chip* chip, uint8_t v) {
    if (v & 0x80) {
        chip->timer1.flag = 0;
        chip->timer2.flag = 0;
        return;
    }
    if (!chip->timer1.started && (v & 0x01)) {
        chip->timer1.counter = chip->timer1.reload;
    }
    if (!chip->timer2.started && (v & 0x02)) {
        chip->timer2.counter = chip->timer2.reload;
    }
    chip->timer1.started = v & 0x01;
    chip->timer1.masked = (v >> 6) & 1;
    chip->timer2.started = (v >> 1) & 1;
    chip->timer2.masked = (v >> 5) & 1;
    if (!chip->timer1.masked) {
        chip->timer1.flag = 0;
    }
    if (!chip->timer2.masked) {
        chip->timer2.flag = 0;
    }
}

void opl2_write_slot(opl2_chip* chip, uint8_t reg, uint8_t v) {
    const int8_t index = opl2_ad_slot[reg & 0x1F];
    if (index == OPL2_NONE) {
        return;
    }
    opl2_slot* slot = &chip->slots[index];
    switch (reg & 0xE0) {
    case 0x20:
        slot->tremolo_input = (v & 0x80) ? &chip->tremolo_value : reinterpret_cast<uint8_t*>(&chip->zero_word);
        slot->reg_vibrato = (v >> 6) & 1;
        slot->reg_envelope_type = (v >> 5) & 1;
        slot->reg_ksr = (v >> 4) & 1;
        slot->reg_multiplier = v & 0x0F;
        opl2_update_phase_increment(slot);
        opl2_update_envelope_rates(slot);
        break;
    case 0x40:
        slot->reg_ksl = (v >> 6) & 3;
        slot->reg_total_level = v & 0x3F;
        opl2_update_ksl(slot);
        break;
    case 0x60:
        slot->reg_attack_rate = (v >> 4) & 0x0F;
        slot->reg_decay_rate = v & 0x0F;
        opl2_update_envelope_rates(slot);
        break;
    case 0x80:
        slot->reg_sustain_level = (v >> 4) & 0x0F;
        if (slot->reg_sustain_level == 0x0F) {
            slot->reg_sustain_level = 0x1F;
        }
        slot->reg_release_rate = v & 0x0F;
        opl2_update_envelope_rates(slot);
        break;
    case 0xE0:
        if (chip->waveform_select_enable) {
            slot->reg_waveform = v & 3;
        }
        break;
    default:
        break;
    }
}

// Chip-wide values that every slot of one sample reads.
struct opl2_sample_context {
    const uint8_t* envelope_shifts; // the envelope shift of this sample by rate code
    bool csm_key_on;
    bool rhythm_on;
};

// Envelope step of a slot that is not resting; returns whether a key-on
// restarted the attack.
__attribute__((noinline)) bool opl2_envelope_step_moving(const opl2_sample_context& ctx, opl2_slot* slot,
                                                         bool keyed) {
    const uint32_t h = slot->envelope_level;
    const uint32_t g = slot->envelope_phase;
    const bool off = (h & 0x1F8) == 0x1F8;
    const bool reset = keyed && g == OPL2_ENV_RELEASE;
    const uint32_t code = slot->envelope_rates[reset ? OPL2_ENV_ATTACK : g];
    const uint32_t rate_hi = (code >> 2) & 15;
    const uint32_t shift = ctx.envelope_shifts[code & (OPL2_RATE_CODES - 1)];

    const uint32_t a = (reset && rate_hi == 15) ? 0 : h;
    slot->silenced = (off && g != OPL2_ENV_ATTACK && !reset) ? 1 : 0;

    uint32_t level = a;
    uint32_t phase = g;
    switch (g) {
    case OPL2_ENV_ATTACK:
        if (h == 0) {
            phase = OPL2_ENV_DECAY;
        } else if (keyed && shift > 0 && rate_hi != 15) {
            const int32_t step = static_cast<int32_t>(~h) >> (4 - shift);
            level = static_cast<uint32_t>(static_cast<int32_t>(a) + step) & 0x1FF;
        }
        break;
    case OPL2_ENV_DECAY: {
        bool changed = false;
        if ((h >> 4) == slot->reg_sustain_level) {
            phase = OPL2_ENV_SUSTAIN;
            changed = true;
        }
        if (off) {
            level = 0x1FF;
        } else if (!changed && shift > 0) {
            level = (level + (1u << (shift - 1))) & 0x1FF;
        }
        break;
    }
    default:
        if (off && !reset) {
            level = 0x1FF;
        } else if (!reset && shift > 0) {
            level = (level + (1u << (shift - 1))) & 0x1FF;
        }
        break;
    }
    if (reset) {
        phase = OPL2_ENV_ATTACK;
    }
    if (!keyed) {
        phase = OPL2_ENV_RELEASE;
    }
    slot->envelope_level = static_cast<uint16_t>(level);
    slot->envelope_phase = static_cast<uint8_t>(phase);
    return reset;
}

// Phase step: the accumulator's step is kept ready in the slot.
// Envelope step of one slot; returns whether a key-on restarted the attack.
inline bool opl2_envelope_step(const opl2_sample_context& ctx, opl2_slot* slot) {
    const bool keyed = slot->key != 0 || ctx.csm_key_on;
    const uint32_t h = slot->envelope_level;
    const uint32_t g = slot->envelope_phase;
    // The two resting states, a held note with sustain and a released slot that
    // has gone silent, take the general rules to these results: no level step,
    // and the level pinned to silence once the envelope is off.
    const bool off = (h & 0x1F8) == 0x1F8;
    if (keyed ? (g == OPL2_ENV_SUSTAIN && slot->reg_envelope_type) : (g == OPL2_ENV_RELEASE && off)) {
        slot->silenced = off ? 1 : 0;
        if (off) {
            slot->envelope_level = 0x1FF;
        }
        return false;
    }
    return opl2_envelope_step_moving(ctx, slot, keyed);
}

inline uint16_t opl2_phase_step(opl2_slot* slot, bool reset) {
    const uint32_t accumulator = slot->phase_accumulator;
    const uint16_t phase_output = static_cast<uint16_t>(accumulator >> 9);
    slot->phase_output = phase_output;
    slot->phase_accumulator = (reset ? 0 : accumulator) + slot->phase_increment;
    return phase_output;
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

// Which rhythm phase rule a slot follows.
enum class opl2_slot_kind { plain, hihat, snare, cymbal };

// Rhythm phases of slots 13 (hi-hat), 16 (snare drum) and 17 (top cymbal); n is
// the noise register as it stood before this slot's noise step.
template <opl2_slot_kind Kind>
inline void opl2_rhythm_phase(opl2_chip* chip, const opl2_sample_context& ctx, opl2_slot* slot, uint32_t n) {
    const uint32_t p = slot->phase_output;
    if constexpr (Kind == opl2_slot_kind::hihat) {
        chip->hihat_bit2 = (p >> 2) & 1;
        chip->hihat_bit3 = (p >> 3) & 1;
        chip->hihat_bit7 = (p >> 7) & 1;
        chip->hihat_bit8 = (p >> 8) & 1;
        if (ctx.rhythm_on) {
            const uint32_t x = (chip->hihat_bit2 ^ chip->hihat_bit7) | (chip->hihat_bit3 ^ chip->cymbal_bit5) |
                               (chip->cymbal_bit3 ^ chip->cymbal_bit5);
            slot->phase_output = static_cast<uint16_t>((x << 9) | (x == (n & 1) ? 0x34 : 0xD0));
        }
    } else if constexpr (Kind == opl2_slot_kind::snare) {
        if (ctx.rhythm_on) {
            slot->phase_output =
                static_cast<uint16_t>((chip->hihat_bit8 << 9) | ((chip->hihat_bit8 ^ (n & 1)) << 8));
        }
    } else if constexpr (Kind == opl2_slot_kind::cymbal) {
        if (ctx.rhythm_on) {
            chip->cymbal_bit3 = (p >> 3) & 1;
            chip->cymbal_bit5 = (p >> 5) & 1;
            const uint32_t x = (chip->hihat_bit2 ^ chip->hihat_bit7) | (chip->hihat_bit3 ^ chip->cymbal_bit5) |
                               (chip->cymbal_bit3 ^ chip->cymbal_bit5);
            slot->phase_output = static_cast<uint16_t>((x << 9) | 0x100);
        }
    }
}

// One operator slot for one sample. The noise register's per-slot step is done by
// the caller, which hands the rhythm slots the value it had before their step.
// The slot number is a constant so that the slot and its channel sit at fixed
// places in the record.
template <uint32_t Index, opl2_slot_kind Kind = opl2_slot_kind::plain>
inline void opl2_process_slot(opl2_chip* chip, const opl2_sample_context& ctx, uint32_t noise = 0) {
    constexpr uint32_t channel = (Index / 6) * 3 + Index % 3;
    opl2_slot* slot = &chip->slots[Index];
    const uint32_t feedback = chip->channels[channel].feedback;
    const int32_t output = slot->output;
    if (feedback != 0) {
        const int32_t sum = static_cast<int32_t>(slot->previous_output) + output;
        slot->feedback_mod = static_cast<int16_t>(sum >> (9 - feedback));
    } else {
        slot->feedback_mod = 0;
    }
    slot->previous_output = static_cast<int16_t>(output);

    const uint32_t envelope_output =
        static_cast<uint16_t>(*slot->tremolo_input + slot->envelope_base + slot->envelope_level);
    slot->envelope_output = static_cast<uint16_t>(envelope_output);
    const bool reset = opl2_envelope_step(ctx, slot);
    uint32_t phase_output = opl2_phase_step(slot, reset);
    if constexpr (Kind != opl2_slot_kind::plain) {
        opl2_rhythm_phase<Kind>(chip, ctx, slot, noise);
        phase_output = slot->phase_output;
    }
    const uint32_t phase = static_cast<uint32_t>(phase_output + *slot->modulation_input);
    slot->output = opl2_waveform_output(slot->reg_waveform, phase, envelope_output);
}

template <uint32_t... Index>
inline void opl2_process_slots(opl2_chip* chip, const opl2_sample_context& ctx,
                               std::integer_sequence<uint32_t, Index...>) {
    (opl2_process_slot<Index>(chip, ctx), ...);
}

// Slots 0..12 by a run-time number (the rare samples that apply latched writes).
template <uint32_t... Index>
void opl2_process_slot_by_number(opl2_chip* chip, const opl2_sample_context& ctx, uint32_t i,
                                 std::integer_sequence<uint32_t, Index...>) {
    ((i == Index ? opl2_process_slot<Index>(chip, ctx) : void()), ...);
}

void opl2_process_slot_by_number(opl2_chip* chip, const opl2_sample_context& ctx, uint32_t i) {
    opl2_process_slot_by_number(chip, ctx, i, std::make_integer_sequence<uint32_t, 13>{});
}

inline int32_t opl2_slot_mix(const opl2_slot* slot) {
    return slot->silenced ? 0 : slot->output;
}

int32_t opl2_mix(const opl2_chip* chip) {
    int32_t mix = 0;
    const uint32_t melodic = (chip->rhythm & OPL2_RHYTHM_ON) ? 6 : 9;
    for (uint32_t c = 0; c < melodic; ++c) {
        const opl2_channel* ch = &chip->channels[c];
        mix += opl2_slot_mix(ch->carrier);
        if (ch->connection) {
            mix += opl2_slot_mix(ch->modulator);
        }
    }
    if (melodic == 6) {
        for (uint32_t s = 13; s < 18; ++s) {
            mix += 2 * opl2_slot_mix(&chip->slots[s]);
        }
    }
    return mix;
}

// The mix clamped to 16 bits: the DAC's input.
inline int16_t opl2_dac_clamp(int32_t mix) {
    return static_cast<int16_t>(mix < -32768 ? -32768 : (mix > 32767 ? 32767 : mix));
}

// The chip's floating-point DAC: a 10-bit mantissa with a 3-bit exponent.
// (a >> s) << s clears the low s bits of a, s being the bit length of b; b
// smeared to the right is exactly those bits.
inline int16_t opl2_dac_quantise(int16_t a) {
    int32_t low = (a >> 15) ^ (a >> 9); // 0..63
    low |= low >> 1;
    low |= low >> 2;
    low |= low >> 4;
    return static_cast<int16_t>(a & ~low);
}

inline int16_t opl2_dac(int32_t mix) {
    return opl2_dac_quantise(opl2_dac_clamp(mix));
}

void opl2_timers(opl2_chip* chip, uint16_t t) {
    if (chip->timer1.started && (t & 3) == 3) {
        chip->timer1.counter = static_cast<uint8_t>(chip->timer1.counter + 1);
        if (chip->timer1.counter == 0) {
            chip->csm_key_on = chip->csm_mode ? 1 : 0;
            chip->timer1.counter = chip->timer1.reload;
            if (!chip->timer1.masked) {
                chip->timer1.flag = 1;
            }
        }
    }
    if (chip->timer2.started && (t & 15) == 15) {
        chip->timer2.counter = static_cast<uint8_t>(chip->timer2.counter + 1);
        if (chip->timer2.counter == 0) {
            chip->timer2.counter = chip->timer2.reload;
            if (!chip->timer2.masked) {
                chip->timer2.flag = 1;
            }
        }
    }
}


// The envelope shifts of the coming sample by rate code. The envelope clock
// fields only ever hold these ranges (toggle 0..1, step index 0..13, counter low
// bits 0..3); the masks keep a damaged record in the table.
inline uint32_t opl2_table_step(uint32_t step) {
    return step < 14 ? step : 0;
}

inline uint32_t opl2_shift_row(uint32_t toggle, uint32_t step, uint32_t low) {
    return (toggle & 1) * OPL2_SHIFT_ROWS_PER_TOGGLE + opl2_table_step(step) * 4 + (low & 3);
}

inline const uint8_t* opl2_envelope_shifts(uint32_t toggle, uint32_t step, uint32_t low) {
    return opl2_envelope_shift_rows.row[opl2_shift_row(toggle, step, low)];
}

// Keeps the run's top step index (see opl2_run) up to date with a sample's clock.
inline void opl2_note_step(uint32_t* top_step, uint32_t toggle, uint32_t step) {
    const uint32_t used = (toggle & 1) ? opl2_table_step(step) : 0;
    *top_step = used > *top_step ? used : *top_step;
}

const uint8_t* opl2_envelope_shifts(const opl2_chip* chip) {
    return opl2_envelope_shifts(chip->envelope_toggle, chip->envelope_step_index, chip->envelope_counter_low);
}

// The chip's LFO and envelope clocks, in locals while samples run.
struct opl2_clocks {
    uint32_t t; // LFO and timer clock
    uint32_t counter;
    uint32_t carry;
    uint32_t toggle;
    uint32_t step;
    uint32_t low;
    bool stepped; // step and low were set since the clocks were loaded
    uint32_t tremolo_position;
    uint32_t tremolo_value;
    bool tremolo_fresh; // the value was computed from the position since loading
    uint32_t tremolo_shift;
    uint32_t vibrato_position;
};

opl2_clocks opl2_clocks_load(const opl2_chip* chip) {
    return {chip->lfo_timer_clock,    chip->envelope_counter,   chip->envelope_carry,
            chip->envelope_toggle,    chip->envelope_step_index, chip->envelope_counter_low,
            false,                    chip->tremolo_position,   chip->tremolo_value,
            false,                    chip->tremolo_shift,      chip->vibrato_position};
}

void opl2_clocks_store(opl2_chip* chip, const opl2_clocks& c) {
    chip->lfo_timer_clock = static_cast<uint16_t>(c.t);
    chip->envelope_counter = c.counter;
    chip->envelope_carry = static_cast<uint8_t>(c.carry);
    chip->envelope_toggle = static_cast<uint8_t>(c.toggle);
    if (c.stepped) {
        chip->envelope_step_index = static_cast<uint8_t>(c.step);
        chip->envelope_counter_low = static_cast<uint8_t>(c.low);
    }
    chip->tremolo_position = static_cast<uint8_t>(c.tremolo_position);
    chip->tremolo_value = static_cast<uint8_t>(c.tremolo_value);
    chip->vibrato_position = static_cast<uint8_t>(c.vibrato_position);
}

// Tremolo, vibrato position and the LFO clock at the end of a sample (the timers
// read the LFO clock before this). Returns whether the vibrato position moved.
inline bool opl2_lfo_step(opl2_clocks& c) {
    // The value follows the position every sample: computed again when the
    // position moves, and once after loading (a register write may have changed
    // the depth since the last sample).
    const bool tremolo_moved = (c.t & 63) == 63;
    if (tremolo_moved) {
        c.tremolo_position = (c.tremolo_position + 1) % 210;
    }
    if (tremolo_moved || !c.tremolo_fresh) {
        c.tremolo_value =
            (c.tremolo_position > 104 ? 210 - c.tremolo_position : c.tremolo_position) >> c.tremolo_shift;
        c.tremolo_fresh = true;
    }
    const bool vibrato_moved = (c.t & 1023) == 1023;
    if (vibrato_moved) {
        c.vibrato_position = (c.vibrato_position + 1) & 7;
    }
    c.t = (c.t + 1) & 0xFFFF;
    return vibrato_moved;
}

// The envelope clock at the end of a sample.
inline void opl2_envelope_clock_step(opl2_clocks& c) {
    if (c.toggle) {
        c.stepped = true;
        const uint32_t bits = c.counter & 0x1FFF;
        c.step = bits != 0 ? static_cast<uint32_t>(std::countr_zero(bits)) + 1 : 0;
        c.low = c.counter & 3;
        if (c.counter == 0x3FFFF) {
            c.counter = 0;
            c.carry = 1;
        } else {
            c.counter = c.counter + c.carry + 1;
            c.carry = 0;
        }
    }
    c.toggle ^= 1;
}

inline bool opl2_clocks_advance(opl2_clocks& c) {
    const bool vibrato_moved = opl2_lfo_step(c);
    opl2_envelope_clock_step(c);
    return vibrato_moved;
}

// The end of a sample, after its slots: pending latches and the CSM key-on
// cleared, timers, then the clocks. Returns whether the vibrato position moved;
// the caller then brings the phase increments of the vibrato slots up to date.
bool opl2_sample_tail(opl2_chip* chip) {
    chip->pending_a0_mask = 0;
    chip->pending_b0_mask = 0;
    chip->csm_key_on = 0;
    opl2_timers(chip, chip->lfo_timer_clock);
    opl2_clocks clocks = opl2_clocks_load(chip);
    const bool vibrato_moved = opl2_clocks_advance(clocks);
    opl2_clocks_store(chip, clocks);
    return vibrato_moved;
}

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

// Whether the next samples can go as a run: no latched write waiting, no CSM
// key-on, rhythm mode off and every channel wired the melodic way.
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
// the envelope by nothing: those go in stretches (opl2_run_fill), the others
// through the full envelope step.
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

// The carrier of channel c for every sample of the run (it reads its modulator's
// output of the same sample), and the channel's terms of the mix.
// A steady carrier's level changes only at its segments and with the tremolo, so
// each stretch between such changes reads one part of the output table. Heard
// ones get their waveform phases for the run (lanes, summed into the mix
// together, see below); every one gets its last three outputs (for the carrier's
// own record fields).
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
uint32_t opl2_run_samples(opl2_chip* chip, int16_t* out, uint32_t count) {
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

void opl2_chip_refresh_derived(opl2_chip* chip) {
    for (opl2_slot& slot : chip->slots) {
        opl2_update_envelope_base(&slot);
        opl2_update_phase_increment(&slot);
        opl2_update_envelope_rates(&slot);
    }
}

extern "C" VELTO_OPL2_API void OPL2_WriteReg(opl2_chip* chip, uint16_t reg16, uint8_t v) {
    if (chip == nullptr) {
        return;
    }
    const uint8_t reg = static_cast<uint8_t>(reg16);
    switch (reg & 0xF0) {
    case 0x00:
        switch (reg) {
        case 0x01:
            chip->waveform_select_enable = (v >> 5) & 1;
            break;
        case 0x02:
            chip->timer1.reload = v;
            break;
        case 0x03:
            chip->timer2.reload = v;
            break;
        case 0x04:
            opl2_write_timer_control(chip, v);
            break;
        case 0x08:
            chip->csm_mode = (v >> 7) & 1;
            chip->note_select = (v >> 6) & 1;
            break;
        default:
            break;
        }
        break;
    case 0x20:
    case 0x30:
    case 0x40:
    case 0x50:
    case 0x60:
    case 0x70:
    case 0x80:
    case 0x90:
    case 0xE0:
    case 0xF0:
        opl2_write_slot(chip, reg, v);
        break;
    case 0xA0: {
        const int8_t e = opl2_ad_ch2[reg & 0x0F];
        if (e != OPL2_NONE) {
            chip->pending_a0_mask = static_cast<uint16_t>(chip->pending_a0_mask | (1u << e));
            chip->a0_latch[e] = v;
        }
        break;
    }
    case 0xB0: {
        if (reg == 0xBD) {
            opl2_write_rhythm(chip, v);
            break;
        }
        const int8_t e = opl2_ad_ch2[reg & 0x0F];
        if (e != OPL2_NONE) {
            chip->pending_b0_mask = static_cast<uint16_t>(chip->pending_b0_mask | (1u << e));
            chip->b0_latch[e] = v;
        }
        break;
    }
    case 0xC0: {
        const int8_t c = opl2_ad_ch[reg & 0x0F];
        if (c != OPL2_NONE) {
            opl2_channel* ch = &chip->channels[c];
            ch->connection = v & 1;
            ch->feedback = (v >> 1) & 7;
            opl2_channel_setup_connection(ch);
        }
        break;
    }
    default:
        break;
    }
}

// The run engine is built a second time for x86-64 processors with AVX2 and BMI2
// (x86-64-v3: wider vectors for its array passes, three-operand shifts) and
// chosen by the processor it runs on. Both builds compute the same.
// VELTO_OPL2_PORTABLE keeps the first only (the tests build it that way too).
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(VELTO_OPL2_PORTABLE)
#define OPL2_RUN_X86_64_V3 1
#else
#define OPL2_RUN_X86_64_V3 0
#endif

namespace {

#if OPL2_RUN_X86_64_V3
__attribute__((target("arch=x86-64-v3"), flatten)) uint32_t opl2_run_samples_x86_64_v3(opl2_chip* chip, int16_t* out,
                                                                                       uint32_t count) {
    return opl2_run_samples(chip, out, count);
}
#endif

uint32_t opl2_run_samples_here(opl2_chip* chip, int16_t* out, uint32_t count) {
#if OPL2_RUN_X86_64_V3
    if (__builtin_cpu_supports("x86-64-v3")) {
        return opl2_run_samples_x86_64_v3(chip, out, count);
    }
#endif
    return opl2_run_samples(chip, out, count);
}

} // namespace

uint32_t opl2_chip_run_samples(opl2_chip* chip, int16_t* out, uint32_t count) {
    if (count == 0) {
        return 0;
    }
    if (count > 1 && opl2_run_possible(chip)) {
        return opl2_run_samples_here(chip, out, count);
    }
    out[0] = opl2_chip_run_sample(chip);
    return 1;
}

int16_t opl2_chip_run_sample(opl2_chip* chip) {
    const int16_t out = opl2_dac(chip->mix);

    // The envelope clock fields only ever hold these ranges (toggle 0..1, step
    // index 0..13, counter low bits 0..3); the masks keep a damaged record in the table.
    const opl2_sample_context ctx = {
        opl2_envelope_shifts(chip),
        chip->csm_key_on != 0,
        (chip->rhythm & OPL2_RHYTHM_ON) != 0,
    };
    if ((chip->pending_a0_mask | chip->pending_b0_mask) == 0) {
        opl2_process_slots(chip, ctx, std::make_integer_sequence<uint32_t, 13>{});
    } else {
        // Latched frequency writes reach their channel right after the slot of
        // their latch index (index 9..11: channel index - 9).
        for (uint32_t i = 0; i < 13; ++i) {
            opl2_process_slot_by_number(chip, ctx, i);
            if (i < OPL2_LATCH_COUNT) {
                opl2_channel* ch = &chip->channels[i < 9 ? i : i - 9];
                if (chip->pending_a0_mask & (1u << i)) {
                    opl2_apply_a0_latch(chip, ch, static_cast<uint8_t>(i));
                }
                if (chip->pending_b0_mask & (1u << i)) {
                    opl2_apply_b0_latch(chip, ch, static_cast<uint8_t>(i));
                }
            }
        }
    }
    // The noise register steps once per slot: 13 steps before the hi-hat slot,
    // 16 before the snare drum slot, 18 in all.
    const uint32_t noise_hihat = opl2_noise_steps(opl2_noise_steps(chip->noise, 9), 4);
    opl2_process_slot<13, opl2_slot_kind::hihat>(chip, ctx, noise_hihat);
    opl2_process_slot<14>(chip, ctx);
    chip->mix = opl2_mix(chip);
    opl2_process_slot<15>(chip, ctx);
    const uint32_t noise_snare = opl2_noise_steps(noise_hihat, 3);
    opl2_process_slot<16, opl2_slot_kind::snare>(chip, ctx, noise_snare);
    opl2_process_slot<17, opl2_slot_kind::cymbal>(chip, ctx);
    chip->noise = opl2_noise_steps(noise_snare, 2);

    if (opl2_sample_tail(chip)) {
        opl2_update_vibrato_increments(chip);
    }
    return out;
}
