// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit: the golden state images of a replay: the chain, the text form and
// the comparison (see the header).
#include "kit/replay_golden.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "kit/state_image_fields.h"
#include "simulation/game_state.h"

namespace {

constexpr int CHAIN_PER_LINE = 8;
constexpr int IMAGE_BYTES_PER_LINE = 32;

uint32_t dump_ticks(const std::vector<uint8_t>& dump)
{
    return dump.size() >= 2 ? static_cast<uint32_t>(dump[0] | dump[1] << 8) : 0;
}

// Host pointer to the image after tick t (1-based), or null past the dump.
const uint8_t* dump_image(const std::vector<uint8_t>& dump, uint32_t t)
{
    // Image t starts after the two-byte tick count, at 2 + (t - 1) * GAME_STATE_SIZE; t == 0 gives
    // null because the t >= 1 test rejects it even though t - 1 wraps.
    const size_t at = 2 + static_cast<size_t>(t - 1) * GAME_STATE_SIZE;
    return t >= 1 && at + GAME_STATE_SIZE <= dump.size() ? dump.data() + at : nullptr;
}

std::string hex32(uint32_t v)
{
    // Eight hex digits plus the terminating zero.
    char b[9];
    std::snprintf(b, sizeof b, "%08" PRIx32, v);
    return b;
}

}  // namespace

uint32_t state_chain_step(uint32_t chain, const uint8_t* image)
{
    // Each link starts again from STATE_CHAIN_START, so a link depends on the earlier ones only
    // through the four bytes of the previous link.
    uint32_t h = STATE_CHAIN_START;
    for (int i = 0; i < 4; ++i) h = (h ^ ((chain >> (8 * i)) & 0xFF)) * 16777619u;
    for (int i = 0; i < GAME_STATE_SIZE; ++i) h = (h ^ image[i]) * 16777619u;
    return h;
}

// Returns the multiples of stride up to ticks, then ticks itself if it is not one: ticks 25,
// stride 10 gives {10, 20, 25}; ticks 20 gives {10, 20}; ticks 0 or stride 0 gives an empty list.
std::vector<uint32_t> golden_chain_ticks(uint32_t ticks, uint32_t stride)
{
    std::vector<uint32_t> out;
    if (stride == 0) return out;
    for (uint32_t t = stride; t <= ticks; t += stride) out.push_back(t);
    if (ticks != 0 && (out.empty() || out.back() != ticks)) out.push_back(ticks);
    return out;
}

replay_golden golden_from_dump(const std::string& name, const std::vector<uint8_t>& dump, uint32_t stride,
                               const std::vector<uint32_t>& image_ticks)
{
    replay_golden g;
    g.name = name;
    g.ticks = dump_ticks(dump);
    g.stride = stride;
    // keep rises, so one index k walks along it while the loop runs over every tick.
    const std::vector<uint32_t> keep = golden_chain_ticks(g.ticks, stride);
    uint32_t chain = STATE_CHAIN_START;
    size_t k = 0;
    for (uint32_t t = 1; t <= g.ticks; ++t) {
        const uint8_t* image = dump_image(dump, t);
        // A dump shorter than its tick count stops the chain here, so fewer links than keep holds
        // can be stored.
        if (image == nullptr) break;
        chain = state_chain_step(chain, image);
        if (k < keep.size() && keep[k] == t) {
            g.chain.push_back(chain);
            ++k;
        }
    }
    // Requested ticks outside the dump are skipped without an entry.
    for (uint32_t t : image_ticks)
        if (const uint8_t* image = dump_image(dump, t)) g.images[t] = std::vector<uint8_t>(image, image + GAME_STATE_SIZE);
    return g;
}

std::string golden_text(const replay_golden& g)
{
    std::ostringstream out;
    out << "# State images of the sample replay " << g.name << ".rpl as zembrit writes them, after\n"
        << "# every tick: a hash chain (FNV-1a over the previous link and the image) and\n"
        << "# whole images of a few ticks. They guard stability, not fidelity:\n"
        << "# regenerate them only with scripts/regen_replay_goldens.sh and review why\n"
        << "# they moved.\n";
    out << "replay " << g.name << "\nticks " << g.ticks << "\nstride " << g.stride << "\nchain\n";
    const std::vector<uint32_t> ticks = golden_chain_ticks(g.ticks, g.stride);
    for (size_t i = 0; i < g.chain.size(); ++i) {
        // Each chain line holds up to eight links and starts with the tick of its first link; the
        // parser reads that tick as the line's first word and drops it.
        if (i % CHAIN_PER_LINE == 0) out << (i == 0 ? "" : "\n") << ticks[i];
        out << ' ' << hex32(g.chain[i]);
    }
    // Closes the last chain line, which the loop leaves open.
    if (!g.chain.empty()) out << '\n';
    for (const auto& [tick, image] : g.images) {
        out << "image " << tick << '\n';
        for (size_t i = 0; i < image.size(); ++i) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", image[i]);
            // A newline follows every 32nd byte and the last byte, so a 1120-byte image takes 35
            // lines.
            out << b << ((i + 1) % IMAGE_BYTES_PER_LINE == 0 || i + 1 == image.size() ? "\n" : "");
        }
    }
    out << "end\n";
    return out.str();
}

bool golden_parse(const std::string& text, replay_golden* out, std::string* error)
{
    std::istringstream in(text);
    std::string line;
    replay_golden g;
    // part says which section an untagged line belongs to: hash words after "chain", hex bytes
    // after "image".
    enum { header, chain, image } part = header;
    std::vector<uint8_t>* current = nullptr;
    bool ended = false;
    while (std::getline(in, line)) {
        // Blank lines and the '#' header that golden_text writes are skipped.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "end") {
            ended = true;
            break;
        }
        if (word == "replay") {
            words >> g.name;
        } else if (word == "ticks") {
            words >> g.ticks;
        } else if (word == "stride") {
            words >> g.stride;
        } else if (word == "chain") {
            part = chain;
        } else if (word == "image") {
            uint32_t tick = 0;
            words >> tick;
            // operator[] makes an empty entry for the tick; a repeated "image" line for the same
            // tick appends to it, and the size check below then rejects it.
            current = &g.images[tick];
            part = image;
        } else if (part == chain) {
            // The leading tick was already taken into word, so only the hashes are left; a word
            // that is not hex makes std::stoul throw instead of returning false.
            std::string h;
            while (words >> h) g.chain.push_back(static_cast<uint32_t>(std::stoul(h, nullptr, 16)));
        } else if (part == image && current != nullptr) {
            // Reads the whole line as hex pairs; an odd last character is ignored.
            for (size_t i = 0; i + 1 < line.size(); i += 2)
                current->push_back(static_cast<uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
        } else {
            *error = "unexpected line: " + line;
            return false;
        }
    }
    // The chain must have exactly one link for each kept tick of ticks and stride; stride 0 is
    // rejected outright.
    if (!ended || g.stride == 0 || g.chain.size() != golden_chain_ticks(g.ticks, g.stride).size()) {
        *error = "incomplete golden file";
        return false;
    }
    for (const auto& [tick, bytes] : g.images) {
        if (bytes.size() != static_cast<size_t>(GAME_STATE_SIZE)) {
            *error = "image " + std::to_string(tick) + " is not 1120 bytes";
            return false;
        }
    }
    *out = g;
    return true;
}

std::string golden_compare(const replay_golden& golden, const std::vector<uint8_t>& dump)
{
    const uint32_t ticks = dump_ticks(dump);
    // A length mismatch is reported before anything else is compared.
    if (ticks != golden.ticks) return "length " + std::to_string(ticks) + " ticks, golden " + std::to_string(golden.ticks);
    // After this check every tick from 1 to ticks has a whole image, so dump_image below never
    // returns null inside the loop.
    if (dump.size() != 2 + static_cast<size_t>(ticks) * GAME_STATE_SIZE)
        return "dump of " + std::to_string(dump.size()) + " bytes for " + std::to_string(ticks) + " ticks";

    // The first chain link that differs: the difference lies after the link
    // before it.
    const std::vector<uint32_t> keep = golden_chain_ticks(ticks, golden.stride);
    uint32_t chain = STATE_CHAIN_START;
    uint32_t first = 0, last = 0;
    size_t k = 0;
    for (uint32_t t = 1; t <= ticks && first == 0; ++t) {
        chain = state_chain_step(chain, dump_image(dump, t));
        if (k < keep.size() && keep[k] == t) {
            if (chain != golden.chain[k]) {
                // The previous kept link matched, so the difference lies after it: with stride 10,
                // a mismatch at link k = 2 (tick 30) gives first 21 and last 30; with stride 1,
                // first equals last.
                first = k == 0 ? 1 : keep[k - 1] + 1;
                last = t;
            }
            ++k;
        }
    }
    // Whole images are compared too, and name the fields.
    for (const auto& [tick, image] : golden.images) {
        // Images before first are already covered by the matching links; the map is in tick order,
        // so the first image reached is the earliest at or after first.
        if (first != 0 && tick < first) continue;
        const uint8_t* now = dump_image(dump, tick);
        if (now == nullptr) continue;
        const std::string fields = state_image_differences(image.data(), now, 12);
        // With the whole chain matching, a matching image is skipped; a differing one is still
        // reported.
        if (fields.empty() && first == 0) continue;
        std::string where;
        if (first == 0)
            where = "the hash chain matches, yet the image after tick " + std::to_string(tick) + " differs";
        else if (first == last)
            where = "first differing tick " + std::to_string(first);
        else
            where = "first difference within ticks " + std::to_string(first) + ".." + std::to_string(last);
        if (fields.empty()) return where + "; the first whole image kept from there on (tick " + std::to_string(tick) +
                                   ") matches";
        return where + "; fields that differ after tick " + std::to_string(tick) +
               (tick == first && first == last ? "" : " (the first whole image kept from there on)") + ":\n" + fields;
    }
    // Empty only when no link and no kept image differ.
    if (first == 0) return "";
    const std::string where = first == last ? "first differing tick " + std::to_string(first)
                                            : "first difference within ticks " + std::to_string(first) + ".." +
                                                  std::to_string(last);
    return where + "; no whole image is kept from there on";
}
