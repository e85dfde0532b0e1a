// SPDX-License-Identifier: LGPL-2.1-or-later
// Constant tables of the OPL2 emulation inside velto-opl2: the chip's ROMs and
// register decoding, and the tables built from them at compile time (waveforms,
// outputs, envelope shifts, noise jumps) with the look-ups into them.
#pragma once

#include <cstdint>

// The entry of a register number that reaches no slot, latch or channel.
inline constexpr int8_t OPL2_NONE = -1;

// -256 * log2(sin((i + 0.5) * pi / 512)), rounded.
inline constexpr uint16_t opl2_logsinrom[256] = {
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
inline constexpr uint16_t opl2_exprom[256] = {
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

inline constexpr uint8_t opl2_kslrom[16] = {0, 32, 40, 45, 48, 51, 53, 55, 56, 58, 59, 60, 61, 62, 63, 64};
inline constexpr uint8_t opl2_kslshift[4] = {8, 1, 2, 0};
inline constexpr uint8_t opl2_mt[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
inline constexpr uint8_t opl2_eg_incstep[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}};

// Register low 5 bits to slot.
inline constexpr int8_t opl2_ad_slot[32] = {
    0,  1,  2,  3,  4,  5,  OPL2_NONE, OPL2_NONE,
    6,  7,  8,  9,  10, 11, OPL2_NONE, OPL2_NONE,
    12, 13, 14, 15, 16, 17, OPL2_NONE, OPL2_NONE,
    OPL2_NONE, OPL2_NONE, OPL2_NONE, OPL2_NONE, OPL2_NONE, OPL2_NONE, OPL2_NONE, OPL2_NONE,
};
// Low 4 bits of an A0 or B0 register to a latch index.
inline constexpr int8_t opl2_ad_ch2[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, OPL2_NONE, OPL2_NONE, 0, 1};
// Low 4 bits of a C0 register to a channel.
inline constexpr int8_t opl2_ad_ch[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, OPL2_NONE, OPL2_NONE, 0, 1};

// Register BD's rhythm mode bit.
inline constexpr uint8_t OPL2_RHYTHM_ON = 0x20;

// The four waveforms give log values 0..4096 (4096: silence), plus
// OPL2_WAVE_NEGATE where the amplitude is inverted: the index into the output
// table's second half.
inline constexpr uint16_t OPL2_WAVE_NEGATE = 0x2000;
inline constexpr uint16_t OPL2_WAVE_SILENT = 4096;

// The log-sine value of a phase's low 9 bits: the quarter wave, mirrored in the
// second quarter.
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
inline constexpr opl2_waveform_fn opl2_envelope_sin[4] = {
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
inline constexpr opl2_wave_table opl2_waves = opl2_make_wave_table();

// The run engine's modulators read their waveforms from rows that repeat the
// 1024 phases on both sides, so that a phase (0..1023) plus any feedback
// modulation (at most OPL2_FEEDBACK_REACH either way, checked below) indexes a
// row without a mask. A run's phase arrays hold the phase plus the offset of the
// slot's row and its centre: multiples of 1024, which a mask to 10 bits drops.
inline constexpr uint32_t OPL2_FEEDBACK_REACH = 2048;
inline constexpr uint32_t OPL2_EXTENDED_ROW = 1024 + 2 * OPL2_FEEDBACK_REACH;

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

inline constexpr opl2_extended_wave_table opl2_extended_waves = opl2_make_extended_wave_table();

// The amplitude (opl2_exprom[L & 0xFF] * 2) >> (L >> 8) of a log level L.
constexpr uint32_t opl2_amplitude(uint32_t level) {
    return (static_cast<uint32_t>(opl2_exprom[level & 0xFF]) << 1) >> (level >> 8);
}

// From this log level on every amplitude is 0 (opl2_exprom * 2 stays below 4096). The
// envelope's part of a level (envelope * 8) is capped here, which changes no
// output and keeps every level below 8192 without the cap at 8191.
inline constexpr uint32_t OPL2_ENVELOPE_LEVEL_CAP = 3072;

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

inline constexpr opl2_output_table opl2_outputs = opl2_make_output_table();

// Every waveform output lies in OPL2_OUTPUT_LOW..OPL2_OUTPUT_HIGH, and the feedback
// modulation ((a + b) << (feedback - 1)) >> 8 of two such outputs stays within
// the extended rows' reach.
inline constexpr int32_t OPL2_OUTPUT_LOW = -4096;
inline constexpr int32_t OPL2_OUTPUT_HIGH = 4095;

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

// Waveform output from a waveform value (log value x, plus OPL2_WAVE_NEGATE where
// inverted) and an envelope level (opl2_envelope_level): the amplitude for
// L = x + envelope * 8, inverted where the waveform says so.
inline int16_t opl2_wave_output(uint32_t wave, uint32_t envelope_level) {
    return opl2_outputs.entry[wave + envelope_level];
}

// A slot's waveform output: waveform number, phase (low 10 bits count) and
// envelope output.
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
inline constexpr uint32_t OPL2_NOISE_JUMP_SAMPLES = 64;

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

inline constexpr opl2_noise_jump_table opl2_noise_jumps = opl2_make_noise_jump_table();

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

inline constexpr uint8_t OPL2_RATE_ZERO = 0x40; // the rate register is 0: the envelope does not step
inline constexpr uint32_t OPL2_RATE_CODES = 0x80;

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
inline constexpr uint32_t OPL2_SHIFT_ROWS_PER_TOGGLE = 14 * 4;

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

inline constexpr opl2_envelope_shift_table opl2_envelope_shift_rows = opl2_make_envelope_shift_table();

// The row of envelope shifts for a sample's envelope clock. The clock fields only
// ever hold these ranges (toggle 0..1, step index 0..13, counter low bits 0..3);
// the masks keep a damaged record inside the table.
inline uint32_t opl2_table_step(uint32_t step) {
    return step < 14 ? step : 0;
}

inline uint32_t opl2_shift_row(uint32_t toggle, uint32_t step, uint32_t low) {
    return (toggle & 1) * OPL2_SHIFT_ROWS_PER_TOGGLE + opl2_table_step(step) * 4 + (low & 3);
}

// The envelope shifts of a sample by rate code.
inline const uint8_t* opl2_envelope_shifts(uint32_t toggle, uint32_t step, uint32_t low) {
    return opl2_envelope_shift_rows.row[opl2_shift_row(toggle, step, low)];
}
