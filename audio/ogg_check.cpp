// SPDX-License-Identifier: GPL-2.0-or-later
// The check of an Ogg Vorbis file's header packets before stb_vorbis reads
// them: the library trusts what it finds there (counts become allocation sizes,
// packed floats and powers become ints), so every field it uses is checked here
// against the limits of the format and of the decoder.
#include "audio/ogg_check.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The stream's header packets, in this order; collect_packets stops once all three are complete,
// so no audio packet is gathered.
constexpr int VORBIS_PACKET_COUNT = 3; // identification, comments, set-up
// Bits of the page header's flag byte (byte 5): the page continues a packet begun on the page
// before, it is the first page of the stream, or it is the last page.
constexpr uint8_t OGG_FLAG_CONTINUED = 0x01;
constexpr uint8_t OGG_FLAG_FIRST = 0x02;
constexpr uint8_t OGG_FLAG_LAST = 0x04;
// The 24-bit pattern that must open each codebook; check_codebook compares it with its first read.
constexpr uint32_t VORBIS_CODEBOOK_SYNC = 0x564342;
constexpr uint8_t VORBIS_NAME[6] = {'v', 'o', 'r', 'b', 'i', 's'};

// A null `what` means success; on failure `what` names the field and `value` carries the offending
// number or offset for the report.
constexpr ogg_check_result check_ok() { return {nullptr, 0}; }
constexpr ogg_check_result check_fail(const char* what, uint64_t value) { return {what, value}; }

// Little-endian 32-bit read; the caller must make sure four bytes exist at `at`.
uint32_t read_u32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

// The bits of a packet, least significant bit of each byte first, as Vorbis
// packs them.
struct bit_reader {
    // First byte of the packet body, after the type byte and name.
    const uint8_t* data;
    // Length of the data in bits; no read goes past it.
    uint64_t bits;
    // Index of the next bit: it sits in byte at >> 3, at bit position at & 7.
    uint64_t at;
    // Once set it stays set, so callers can test it after a run of reads rather than after every
    // read.
    bool ran_out;
};

// Reads `count` bits, the first bit read becoming the lowest bit of the value; count must stay at
// most 32 for the shift to be defined. If the packet ends partway it returns 0, not the partial
// bits, and sets ran_out. For example, reading 3 bits from the byte 0b00000110 gives 6.
uint32_t read_bits(bit_reader& r, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        if (r.at >= r.bits) {
            r.ran_out = true;
            return 0;
        }
        const uint32_t bit = (r.data[r.at >> 3] >> (r.at & 7)) & 1u;
        value |= bit << i;
        r.at++;
    }
    return value;
}

bool skip_bits(bit_reader& r, uint64_t count)
{
    // `at` never exceeds `bits`, so bits - at cannot wrap, and comparing this way avoids computing
    // at + count, which could overflow.
    if (count > r.bits - r.at) {
        r.ran_out = true;
        return false;
    }
    r.at += count;
    return true;
}

// The number of bits of `v` (0 for 0), as the format defines ilog.
int ilog(uint32_t v)
{
    // For example, ilog(7) = 3 and ilog(8) = 4; check_codebook adds two of these to bound a
    // product, and check_mapping and the ordered codeword runs use them as field widths.
    int n = 0;
    while (v != 0) {
        ++n;
        v >>= 1;
    }
    return n;
}

// base^exponent, saturated at `cap + 1` (cap >= 1).
int64_t power_capped(int64_t base, uint32_t exponent, int64_t cap)
{
    // Testing result > cap / base before each multiplication keeps the product from overflowing.
    // For base 3, exponent 4 and cap 80, the result goes 1, 3, 9, 27; then 27 > 26, so it returns
    // 81, which is cap + 1. With cap 100 it returns the true 81. Callers only compare the answer
    // with cap.
    if (exponent == 0 || base == 1) return 1;
    if (base == 0) return 0;
    int64_t result = 1;
    for (uint32_t i = 0; i < exponent; ++i) {
        if (result > cap / base) return cap + 1;
        result *= base;
    }
    return result;
}

// The first three packets of the stream, framed as the format asks: the
// identification packet alone on the first page, every later page continuing
// the packet left open and only that. stb_vorbis reads a page without
// segments as if it held one (of a length left from the page before), so the
// headers may not have one.
ogg_check_result collect_packets(const uint8_t* data, uint64_t size, std::vector<uint8_t> packets[VORBIS_PACKET_COUNT])
{
    // pos is the start of the current page, done counts the packets completed, and open tells
    // whether the page before ended with a packet still running.
    uint64_t pos = 0;
    int done = 0;
    bool open = false;
    for (int page = 0; done < VORBIS_PACKET_COUNT; ++page) {
        // Each page needs its fixed header and then its segment table; byte 26 of the header holds
        // the number of segments.
        if (pos + OGG_PAGE_HEADER_BYTES > size) return check_fail("Ogg page header past the end", pos);
        const uint8_t* head = data + pos;
        if (std::memcmp(head, "OggS", 4) != 0) return check_fail("Ogg page capture pattern", pos);
        if (head[4] != 0) return check_fail("Ogg page version", head[4]);
        const uint8_t flags = head[5];
        const uint32_t segments = head[26];
        const uint8_t* lacing = head + OGG_PAGE_HEADER_BYTES;
        if (segments == 0) return check_fail("Ogg page without segments", pos);
        if (pos + OGG_PAGE_HEADER_BYTES + segments > size) return check_fail("Ogg segment table past the end", pos);
        if (page == 0) {
            if ((flags & OGG_FLAG_FIRST) == 0 || (flags & (OGG_FLAG_LAST | OGG_FLAG_CONTINUED)) != 0)
                return check_fail("first Ogg page flags", flags);
            // A single segment of exactly VORBIS_ID_PACKET_BYTES fixes the packet's length, which
            // is what lets check_identification read its fixed offsets without a size check.
            if (segments != 1 || lacing[0] != VORBIS_ID_PACKET_BYTES)
                return check_fail("identification packet length", segments != 1 ? segments : lacing[0]);
        } else {
            // The continued flag must be set exactly when the page before ended on a lacing value
            // of 255, that is, when a packet is still open.
            if (((flags & OGG_FLAG_CONTINUED) != 0) != open) return check_fail("Ogg page continuation flag", flags);
            if ((flags & OGG_FLAG_LAST) != 0) return check_fail("last Ogg page within the headers", pos);
        }
        uint64_t body = pos + OGG_PAGE_HEADER_BYTES + segments;
        // A lacing value below 255 ends a packet, so segments of 255, 255 and 10 make one packet
        // of 520 bytes. Once three packets are done, the rest of the page is still bounds-checked
        // but not kept.
        for (uint32_t i = 0; i < segments; ++i) {
            const uint32_t lace = lacing[i];
            if (body + lace > size) return check_fail("Ogg segment past the end", body);
            if (done < VORBIS_PACKET_COUNT) {
                packets[done].insert(packets[done].end(), data + body, data + body + lace);
                if (lace < 255) ++done;
            }
            body += lace;
        }
        open = lacing[segments - 1] == 255;
        pos = body;
    }
    return check_ok();
}

ogg_check_result check_identification(const std::vector<uint8_t>& p)
{
    // Packet type 1 must come before the six-byte name. The fields then sit at fixed offsets:
    // version at 7, channels at 11, rate at 12, block sizes at 28 and the framing byte at 29.
    if (p[0] != 1 || std::memcmp(p.data() + 1, VORBIS_NAME, 6) != 0) return check_fail("identification packet type", p[0]);
    const uint32_t version = read_u32(p.data() + 7);
    if (version != 0) return check_fail("Vorbis version", version);
    const uint8_t channels = p[11];
    if (channels < 1 || channels > VORBIS_MAX_CHANNELS) return check_fail("channel count", channels);
    const uint32_t rate = read_u32(p.data() + 12);
    if (rate == 0) return check_fail("sample rate", rate);
    // Byte 28 holds both block sizes as powers of two, the short size in the low nibble and the
    // long size in the high nibble: 0xB8 gives 2^8 = 256 and 2^11 = 2048 samples.
    const int32_t short_log = p[28] & 15;
    const int32_t long_log = p[28] >> 4;
    if (short_log < VORBIS_MIN_BLOCK_LOG || long_log > VORBIS_MAX_BLOCK_LOG || short_log > long_log)
        return check_fail("block sizes", p[28]);
    if ((p[29] & 1) == 0) return check_fail("identification framing bit", p[29]);
    return check_ok();
}

// stb_vorbis allocates what the comment header's counts and lengths say (a
// count of 2^29 comments makes it allocate 8 bytes and write far past them),
// so they must fit in the packet that holds them.
ogg_check_result check_comments(const std::vector<uint8_t>& c)
{
    const uint64_t size = c.size();
    // The type byte, the name and the four-byte vendor length need at least 11 bytes.
    if (size < 11 || c[0] != 3 || std::memcmp(c.data() + 1, VORBIS_NAME, 6) != 0)
        return check_fail("comment packet type", size != 0 ? c[0] : size);
    uint64_t at = 7;
    const uint64_t vendor = read_u32(c.data() + at);
    // at is 64-bit, so a vendor length near 2^32 cannot wrap it, and the check below catches the
    // overrun.
    at += 4 + vendor;
    if (at + 4 > size) return check_fail("vendor length", vendor);
    const uint64_t count = read_u32(c.data() + at);
    at += 4;
    // Each comment needs at least its four-byte length, so the bytes left bound the count: 100
    // bytes left allow at most 25 comments. The count is rejected here, before the loop would run
    // that many times.
    if (count * 4 > size - at) return check_fail("comment count", count);
    for (uint64_t i = 0; i < count; ++i) {
        if (at + 4 > size) return check_fail("comment count", count);
        const uint64_t length = read_u32(c.data() + at);
        at += 4 + length;
        if (at > size) return check_fail("comment length", length);
    }
    // The byte after the last comment is the framing byte, and its low bit must be set.
    if (at >= size || (c[at] & 1) == 0) return check_fail("comment framing bit", at);
    return check_ok();
}

// Counts from the set-up packet that later sections refer to by index. Entries and dimensions are
// kept per codebook for the residue check; 256 slots cover the largest codebook count, which is an
// 8-bit field plus one.
struct setup_counts {
    uint32_t channels;
    uint32_t codebooks;
    uint32_t entries[256];
    uint32_t dimensions[256];
    uint32_t floors;
    uint32_t residues;
    uint32_t mappings;
};

// A packed float: a 21-bit mantissa, a sign and a 10-bit exponent biased by
// 788. stb_vorbis makes a float of it, so it must fit one.
bool float_fits(uint32_t packed) { return ((packed & 0x7fe00000u) >> 21) <= VORBIS_MAX_FLOAT_EXPONENT; }

ogg_check_result check_codebook(bit_reader& r, setup_counts& n, uint32_t book)
{
    const uint32_t sync = read_bits(r, 24);
    if (sync != VORBIS_CODEBOOK_SYNC) return check_fail("codebook sync pattern", sync);
    const uint32_t dimensions = read_bits(r, 16);
    const uint32_t entries = read_bits(r, 24);
    if (dimensions == 0) return check_fail("codebook dimensions", dimensions);
    if (entries == 0) return check_fail("codebook entries", entries);
    // A product has at most as many bits as its two factors together, so this keeps entries ×
    // dimensions below 2^VORBIS_CODEBOOK_SIZE_BITS without multiplying.
    if (ilog(dimensions) + ilog(entries) > VORBIS_CODEBOOK_SIZE_BITS)
        return check_fail("codebook entries times dimensions", static_cast<uint64_t>(entries) * dimensions);
    n.entries[book] = entries;
    n.dimensions[book] = dimensions;
    if (read_bits(r, 1) != 0) {
        // Ordered: runs of entries of one codeword length each.
        uint32_t entry = 0;
        // Ordered lengths start at the value read and grow by one after each run. Each run's count
        // is ilog(entries left) bits wide, so 5 entries left give a 3-bit count.
        uint32_t length = read_bits(r, 5) + 1;
        // The loop also stops on ran_out, because reads then return 0 and entry would never
        // advance; after_step reports the shortage.
        while (entry < entries && !r.ran_out) {
            const uint32_t run = read_bits(r, ilog(entries - entry));
            // The length is checked before the run is used, so a run that would need too long a
            // codeword fails even when it is zero.
            if (length > VORBIS_MAX_CODEWORD_LENGTH) return check_fail("codeword length", length);
            if (run > entries - entry) return check_fail("codeword length run", run);
            entry += run;
            ++length;
        }
    } else {
        const bool sparse = read_bits(r, 1) != 0;
        for (uint32_t e = 0; e < entries && !r.ran_out; ++e) {
            // In a sparse book each entry has a one-bit used flag, and an unused entry carries no
            // length.
            if (sparse && read_bits(r, 1) == 0) continue;
            const uint32_t length = read_bits(r, 5) + 1;
            if (length > VORBIS_MAX_CODEWORD_LENGTH) return check_fail("codeword length", length);
        }
    }
    // Lookup 0 has no vector values. Lookups 1 and 2 are followed by minimum, delta, value width
    // and sequence flag, then the multiplicands.
    const uint32_t lookup = read_bits(r, 4);
    if (lookup > 2) return check_fail("codebook lookup type", lookup);
    if (lookup == 0) return check_ok();
    const uint32_t minimum = read_bits(r, 32);
    if (!float_fits(minimum)) return check_fail("codebook minimum value", minimum);
    const uint32_t delta = read_bits(r, 32);
    if (!float_fits(delta)) return check_fail("codebook delta value", delta);
    const uint32_t value_bits = read_bits(r, 4) + 1;
    read_bits(r, 1); // sequence flag
    // Lookup 2 stores one value per entry and dimension; lookup 1 stores fewer, and the search
    // below finds how many.
    uint64_t values = static_cast<uint64_t>(entries) * dimensions;
    if (lookup == 1) {
        // The greatest count whose dimensions-th power is at most the entries.
        // stb_vorbis estimates it in floating point and takes the powers of
        // its estimate plus one or two as int: they must fit.
        uint64_t low = 1, high = entries;
        // Binary search for the largest low with low^dimensions ≤ entries. With 100 entries and 2
        // dimensions it gives 10, since 10^2 = 100 and 11^2 = 121. Because power_capped saturates
        // at entries + 1, no test overflows. The check after the loop then tests 12^2 = 144
        // against the limit.
        while (low < high) {
            const uint64_t mid = (low + high + 1) / 2;
            if (power_capped(static_cast<int64_t>(mid), dimensions, entries) <= entries) {
                low = mid;
            } else {
                high = mid - 1;
            }
        }
        values = low;
        if (power_capped(static_cast<int64_t>(values) + 2, dimensions, VORBIS_MAX_LOOKUP1_POWER) > VORBIS_MAX_LOOKUP1_POWER)
            return check_fail("codebook lookup values to the power of the dimensions", values);
    }
    // The multiplicands are only skipped, not checked, so the packet must hold values × value_bits
    // bits of them. The product stays below 2^44, since entries take 24 bits, dimensions 16 and
    // value_bits at most 16.
    if (!skip_bits(r, values * value_bits)) return check_fail("codebook multiplicands past the packet", values);
    return check_ok();
}

ogg_check_result check_floor(bit_reader& r, const setup_counts& n)
{
    const uint32_t type = read_bits(r, 16);
    if (type != 1) return check_fail("floor type", type); // stb_vorbis decodes floor 1 only
    // partitions is a 5-bit field, at most 31, so it fits partition_class. Classes are 4-bit, so
    // max_class ≤ 15 fits class_dimensions. With no partitions, max_class stays -1 and no class is
    // read.
    const uint32_t partitions = read_bits(r, 5);
    uint32_t partition_class[32];
    int32_t max_class = -1;
    for (uint32_t p = 0; p < partitions; ++p) {
        partition_class[p] = read_bits(r, 4);
        if (static_cast<int32_t>(partition_class[p]) > max_class) max_class = static_cast<int32_t>(partition_class[p]);
    }
    uint32_t class_dimensions[16];
    for (int32_t c = 0; c <= max_class; ++c) {
        class_dimensions[c] = read_bits(r, 3) + 1;
        const uint32_t subclasses = read_bits(r, 2);
        // A master book is read only when there are subclasses. Then 2^subclasses subclass books
        // follow, each stored plus one so that 0 means none.
        if (subclasses != 0) {
            const uint32_t master = read_bits(r, 8);
            if (master >= n.codebooks) return check_fail("floor class master book", master);
        }
        for (uint32_t k = 0; k < (1u << subclasses); ++k) {
            const uint32_t book = read_bits(r, 8);
            // book - 1 would wrap for 0, so 0 is excluded first.
            if (book != 0 && book - 1 >= n.codebooks) return check_fail("floor subclass book", book - 1);
        }
    }
    read_bits(r, 2); // multiplier
    const uint32_t range_bits = read_bits(r, 4);
    uint32_t values = 2;
    uint32_t x[VORBIS_MAX_FLOOR1_VALUES];
    x[0] = 0;
    // X starts with the fixed positions 0 and 2^range_bits, then gets one position per class
    // dimension of each partition, each range_bits wide.
    x[1] = 1u << range_bits;
    for (uint32_t p = 0; p < partitions; ++p) {
        for (uint32_t k = 0; k < class_dimensions[partition_class[p]]; ++k) {
            // The bound is checked before each write, so x never overflows.
            if (values >= VORBIS_MAX_FLOOR1_VALUES) return check_fail("floor values", values + 1);
            x[values++] = read_bits(r, static_cast<int>(range_bits));
        }
    }
    // Every pair is compared, since the positions must be distinct.
    for (uint32_t i = 0; i < values; ++i) {
        for (uint32_t j = i + 1; j < values; ++j) {
            if (x[i] == x[j]) return check_fail("floor X value repeated", x[i]);
        }
    }
    return check_ok();
}

ogg_check_result check_residue(bit_reader& r, const setup_counts& n)
{
    const uint32_t type = read_bits(r, 16);
    if (type > 2) return check_fail("residue type", type);
    const uint32_t begin = read_bits(r, 24);
    const uint32_t end = read_bits(r, 24);
    // Equal begin and end pass.
    if (end < begin) return check_fail("residue end", end);
    read_bits(r, 24); // partition size - 1
    // classifications runs from 1 to 64, so it fits cascade.
    const uint32_t classifications = read_bits(r, 6) + 1;
    const uint32_t classbook = read_bits(r, 8);
    // The class book must exist, and its entries must reach classifications^dimensions: 4 classes
    // over 2 dimensions need at least 16 entries.
    if (classbook >= n.codebooks) return check_fail("residue class book", classbook);
    // The class book's entries must hold every combination of classes over
    // its dimensions.
    if (power_capped(classifications, n.dimensions[classbook], n.entries[classbook]) > n.entries[classbook])
        return check_fail("residue classifications", classifications);
    uint32_t cascade[64];
    for (uint32_t c = 0; c < classifications; ++c) {
        const uint32_t low = read_bits(r, 3);
        const uint32_t high = read_bits(r, 1) != 0 ? read_bits(r, 5) : 0;
        // The low 3 bits are always present and the high 5 only when flagged, giving an 8-bit mask
        // of the passes that have a book.
        cascade[c] = high * 8 + low;
    }
    // One book is read per set bit of the mask, lowest bit first.
    for (uint32_t c = 0; c < classifications; ++c) {
        for (int k = 0; k < 8; ++k) {
            if ((cascade[c] & (1u << k)) == 0) continue;
            const uint32_t book = read_bits(r, 8);
            if (book >= n.codebooks) return check_fail("residue book", book);
        }
    }
    return check_ok();
}

ogg_check_result check_mapping(bit_reader& r, const setup_counts& n)
{
    const uint32_t type = read_bits(r, 16);
    if (type != 0) return check_fail("mapping type", type);
    // One submap unless flagged, otherwise 1 to 16.
    const uint32_t submaps = read_bits(r, 1) != 0 ? read_bits(r, 4) + 1 : 1;
    if (read_bits(r, 1) != 0) {
        const uint32_t steps = read_bits(r, 8) + 1;
        if (steps > n.channels) return check_fail("mapping coupling steps", steps); // stb_vorbis's limit
        // Channel numbers take ilog(channels - 1) bits, so 2 channels give 1 bit and 6 give 3.
        // With one channel both reads take 0 bits and return 0, so magnitude == angle fails.
        const int bits = ilog(n.channels - 1);
        for (uint32_t s = 0; s < steps; ++s) {
            const uint32_t magnitude = read_bits(r, bits);
            const uint32_t angle = read_bits(r, bits);
            if (magnitude >= n.channels || angle >= n.channels || magnitude == angle)
                return check_fail("mapping coupling channel", magnitude >= n.channels ? magnitude : angle);
        }
    }
    const uint32_t reserved = read_bits(r, 2);
    if (reserved != 0) return check_fail("mapping reserved field", reserved);
    // Per-channel submap numbers are present only when there is more than one submap.
    if (submaps > 1) {
        for (uint32_t c = 0; c < n.channels; ++c) {
            const uint32_t mux = read_bits(r, 4);
            if (mux >= submaps) return check_fail("mapping channel submap", mux);
        }
    }
    // Floors and residues are referred to by index, so check_setup counts them before the
    // mappings.
    for (uint32_t s = 0; s < submaps; ++s) {
        read_bits(r, 8); // unused time configuration
        const uint32_t floor = read_bits(r, 8);
        if (floor >= n.floors) return check_fail("mapping floor", floor);
        const uint32_t residue = read_bits(r, 8);
        if (residue >= n.residues) return check_fail("mapping residue", residue);
    }
    return check_ok();
}

ogg_check_result check_mode(bit_reader& r, const setup_counts& n)
{
    read_bits(r, 1); // block flag
    const uint32_t window = read_bits(r, 16);
    if (window != 0) return check_fail("mode window type", window);
    const uint32_t transform = read_bits(r, 16);
    if (transform != 0) return check_fail("mode transform type", transform);
    const uint32_t mapping = read_bits(r, 8);
    // Modes index the mappings, which are counted before the modes.
    if (mapping >= n.mappings) return check_fail("mode mapping", mapping);
    return check_ok();
}

// The outcome of one step of the set-up check: its own failure, or a failure
// when the packet ended during it.
ogg_check_result after_step(ogg_check_result step, const bit_reader& r)
{
    // A failure from the step itself wins. Otherwise running out of bits during the step is the
    // failure, with the body length in bytes as its value.
    if (step.what != nullptr) return step;
    if (r.ran_out) return check_fail("set-up packet ends early", r.bits / 8);
    return check_ok();
}

ogg_check_result check_setup(const std::vector<uint8_t>& p, uint32_t channels)
{
    if (p.size() < 7 || p[0] != 5 || std::memcmp(p.data() + 1, VORBIS_NAME, 6) != 0)
        return check_fail("set-up packet type", p.empty() ? 0 : p[0]);
    // Bits start after the type byte and name, and the reader's length is the rest of the packet
    // in bits.
    bit_reader r = {p.data() + 7, (static_cast<uint64_t>(p.size()) - 7) * 8, 0, false};
    setup_counts n = {};
    n.channels = channels;
    // The codebook count runs from 1 to 256. n.channels comes from the identification packet,
    // already checked to lie between 1 and VORBIS_MAX_CHANNELS.
    n.codebooks = read_bits(r, 8) + 1;
    ogg_check_result step = check_ok();
    // The sections are checked in packet order, and each loop stops at its first failure.
    for (uint32_t b = 0; b < n.codebooks && step.what == nullptr; ++b) step = after_step(check_codebook(r, n, b), r);
    if (step.what != nullptr) return step;
    const uint32_t times = read_bits(r, 6) + 1;
    for (uint32_t t = 0; t < times; ++t) {
        const uint32_t time = read_bits(r, 16);
        if (time != 0) return check_fail("time domain type", time);
    }
    n.floors = read_bits(r, 6) + 1;
    for (uint32_t f = 0; f < n.floors && step.what == nullptr; ++f) step = after_step(check_floor(r, n), r);
    if (step.what != nullptr) return step;
    n.residues = read_bits(r, 6) + 1;
    for (uint32_t i = 0; i < n.residues && step.what == nullptr; ++i) step = after_step(check_residue(r, n), r);
    if (step.what != nullptr) return step;
    n.mappings = read_bits(r, 6) + 1;
    for (uint32_t m = 0; m < n.mappings && step.what == nullptr; ++m) step = after_step(check_mapping(r, n), r);
    if (step.what != nullptr) return step;
    const uint32_t modes = read_bits(r, 6) + 1;
    for (uint32_t m = 0; m < modes && step.what == nullptr; ++m) step = after_step(check_mode(r, n), r);
    if (step.what != nullptr) return step;
    const uint32_t framing = read_bits(r, 1);
    // ran_out is tested first, because a missing framing bit would read as 0.
    if (r.ran_out) return check_fail("set-up packet ends early", r.bits / 8);
    if (framing != 1) return check_fail("set-up framing bit", framing);
    return check_ok();
}

} // namespace

ogg_check_result ogg_check_bytes(const uint8_t* data, uint64_t size)
{
    // Only the first OGG_CHECK_READ_LIMIT bytes are looked at, the amount ogg_read_head reads;
    // headers running longer fail as past the end.
    if (size > OGG_CHECK_READ_LIMIT) size = OGG_CHECK_READ_LIMIT;
    std::vector<uint8_t> packets[VORBIS_PACKET_COUNT];
    // Framing comes first. The identification check runs before the set-up check because the
    // latter takes its channel count from byte 11 of the identification packet, which is
    // range-checked there.
    ogg_check_result result = collect_packets(data, size, packets);
    if (result.what != nullptr) return result;
    result = check_identification(packets[0]);
    if (result.what != nullptr) return result;
    result = check_comments(packets[1]);
    if (result.what != nullptr) return result;
    return check_setup(packets[2], packets[0][11]);
}

bool ogg_read_head(FILE* file, std::vector<uint8_t>& head)
{
    constexpr uint32_t CHUNK_BYTES = 16384;
    head.clear();
    // Rewinds first so the head comes from the start of the file whatever its position, and again
    // at the end so the caller also reads from the start.
    if (std::fseek(file, 0, SEEK_SET) != 0) return false;
    while (head.size() < OGG_CHECK_READ_LIMIT) {
        const size_t at = head.size();
        const size_t want = OGG_CHECK_READ_LIMIT - at < CHUNK_BYTES ? OGG_CHECK_READ_LIMIT - at : CHUNK_BYTES;
        // The vector grows by a chunk, then shrinks to what fread returned, so head holds only the
        // bytes actually read.
        head.resize(at + want);
        const size_t got = std::fread(head.data() + at, 1, want, file);
        head.resize(at + got);
        // A short read ends the loop; ferror then tells a read error from the end of the file.
        if (got < want) break;
    }
    if (std::ferror(file) != 0) return false;
    return std::fseek(file, 0, SEEK_SET) == 0;
}
