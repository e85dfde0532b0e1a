// SPDX-License-Identifier: GPL-2.0-or-later
// 2D shape banks: the search order, every file kind loaded back to its
// pictures, the transpositions and planar expansion with their worked
// cases, the run-length encoder's worked cases, run-length banks made in a
// new chunk and in place that blit exactly like the plain pictures, and
// damaged banks refused where they are loaded.
#include "render/shape2d_bank.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "kit/data_dir.h"
#include "kit/render_kit.h"
#include "kit/shape2d_kit.h"
#include "platform/dos_file.h"
#include "platform/le_access.h"
#include "render/rle_blit.h"
#include "render/shape_blit.h"
#include "runtime/file_load.h"
#include "runtime/runtime_hooks.h"

namespace {

class Shape2dBankTest : public DataDirTest {
protected:
    void SetUp() override
    {
        DataDirTest::SetUp();
        render_kit_fresh();
    }
    void write_bank(const std::string& name, const std::vector<uint8_t>& file)
    {
        ASSERT_FALSE(file.empty()) << name;
        write_file(name, file);
    }
};

const char* kind_name(shape2d_kind k)
{
    static const char* names[] = {"PVS", "XVS", "VSH", "PES", "ESH", "other"};
    return names[k];
}

// Every kind loads back to the pictures it was made from (planar pictures
// through the colour map).
TEST_F(Shape2dBankTest, EveryKindLoadsBackToItsPictures)
{
    const uint8_t map[16] = {200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215};
    for (int k = 0; k < SHAPE2D_KIND_COUNT; ++k) {
        const shape2d_kind kind = static_cast<shape2d_kind>(k);
        render_kit_fresh();
        const bool planar = kind == SHAPE2D_PES || kind == SHAPE2D_ESH;
        std::vector<shape2d_picture> pictures;
        for (uint32_t i = 0; i < 5; ++i) {
            const uint16_t w = static_cast<uint16_t>(planar ? 8 * (1 + i) : 1 + 7 * i);
            const uint16_t h = static_cast<uint16_t>(1 + 5 * i);
            pictures.push_back(planar ? kit_planar_picture("p" + std::to_string(i), w, h, 40 + i)
                                      : kit_picture("p" + std::to_string(i), w, h, 40 + i));
            pictures.back().anchor_x = static_cast<int16_t>(i);
            pictures.back().pos_y = static_cast<uint16_t>(10 * i);
        }
        const std::vector<shape2d_entry> extra = planar ? std::vector<shape2d_entry>{shape2d_palette_map_entry(map)}
                                                        : std::vector<shape2d_entry>{};
        const std::string file = std::string("bank") + shapeexts[k];
        write_bank(file, kit_bank_file(pictures, kind, extra));
        uint8_t* bank = file_load_shape2d("bank", 0);
        ASSERT_NE(bank, nullptr) << kind_name(kind);
        for (const shape2d_picture& p : pictures) {
            uint8_t* shape = kit_locate(bank, p.id);
            ASSERT_NE(shape, nullptr) << kind_name(kind) << " " << p.id;
            EXPECT_EQ(shape2d_get_width(shape), p.width) << kind_name(kind);
            EXPECT_EQ(shape2d_get_height(shape), p.height) << kind_name(kind);
            EXPECT_EQ(shape2d_get_anchor_x(shape), static_cast<uint16_t>(p.anchor_x)) << kind_name(kind);
            EXPECT_EQ(shape2d_get_pos_y(shape), p.pos_y) << kind_name(kind);
            std::vector<uint8_t> expected = p.pixels;
            if (planar)
                for (auto& v : expected) v = map[v];
            EXPECT_EQ(kit_entry_pixels(shape), expected) << kind_name(kind) << " " << p.id;
        }
        dos_file_reset();
        std::remove(file.c_str());
    }
}

TEST_F(Shape2dBankTest, SearchOrderAndExplicitExtensions)
{
    shape2d_picture a = kit_picture("pict", 3, 2, 1), b = kit_picture("pict", 3, 2, 2);
    write_bank("dual.PVS", kit_bank_file({a}, SHAPE2D_PVS));
    write_bank("dual.vsh", kit_bank_file({b}, SHAPE2D_VSH));
    uint8_t* found = file_load_shape2d("dual", 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(kit_entry_pixels(kit_locate(found, "pict")), a.pixels);
    // The chunk is named after the file found, extension included.
    EXPECT_EQ(std::string(resources[mmgr_last_live_chunk].name, 8), "dual.PVS");
    mmgr_release(found);
    uint8_t* vsh = file_load_shape2d("dual.vsh", 0);
    ASSERT_NE(vsh, nullptr);
    EXPECT_EQ(kit_entry_pixels(kit_locate(vsh, "pict")), b.pixels);
    mmgr_release(vsh);
    // Nothing found: the last extension tried stays, and the load fails.
    EXPECT_EQ(file_load_shape2d("none", 0), nullptr);
    EXPECT_EXIT(file_load_shape2d_fatal("none"), ::testing::ExitedWithCode(1), "none\\.ESH FILE ERROR");
}

// Worked cases of the transposition: layout 2 with an odd height, a 1 x 1
// entry, and an entry whose format byte 3 is above 15.
TEST_F(Shape2dBankTest, TranspositionWorkedCases)
{
    shape2d_picture odd = kit_picture("odd", 4, 5, 3);
    shape2d_picture one = kit_picture("one", 1, 1, 4);
    shape2d_picture kept = kit_picture("kept", 3, 3, 5);
    shape2d_entry kept_entry = shape2d_pvs_entry(kept, 1);
    kept_entry.bytes[15] = 16; // never converted: stays column-major
    const std::vector<uint8_t> bank = build_shape2d_bank({shape2d_pvs_entry(odd, 2), shape2d_pvs_entry(one, 3), kept_entry});
    write_bank("t.pvs", pack_shape2d_bank(bank));
    uint8_t* loaded = file_load_shape2d("t.pvs", 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(kit_entry_pixels(kit_locate(loaded, "odd")), odd.pixels);
    EXPECT_EQ(kit_entry_pixels(kit_locate(loaded, "one")), one.pixels);
    EXPECT_EQ(kit_entry_pixels(kit_locate(loaded, "kept")), shape2d_layout_pixels(kept, 1));
    // The scratch "UNFLIP" was given back: the bank is the top chunk again.
    EXPECT_EQ(memory + resources[mmgr_last_live_chunk].segment * 16u, loaded);
}

TEST_F(Shape2dBankTest, LayoutPositionsOfAFourByThreeEntry)
{
    // Pixel value = row * 10 + column; the stored orders as laid out.
    shape2d_picture p;
    p.id = "grid";
    p.width = 4;
    p.height = 3;
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 4; ++x) p.pixels.push_back(static_cast<uint8_t>(r * 10 + x));
    EXPECT_EQ(shape2d_layout_pixels(p, 1), (std::vector<uint8_t>{0, 10, 20, 1, 11, 21, 2, 12, 22, 3, 13, 23}));
    EXPECT_EQ(shape2d_layout_pixels(p, 2), (std::vector<uint8_t>{0, 20, 10, 1, 21, 11, 2, 22, 12, 3, 23, 13}));
    EXPECT_EQ(shape2d_layout_pixels(p, 3), (std::vector<uint8_t>{0, 20, 1, 21, 2, 22, 3, 23, 10, 11, 12, 13}));
    for (uint8_t layout : {1, 2, 3}) {
        render_kit_fresh();
        write_bank("g.pvs", pack_shape2d_bank(build_shape2d_bank({shape2d_pvs_entry(p, layout)})));
        uint8_t* loaded = file_load_shape2d("g.pvs", 0);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(kit_entry_pixels(kit_locate(loaded, "grid")), p.pixels) << int(layout);
        dos_file_reset();
    }
}

// Plane nibbles 1, 2, 4, 8 with base colour 0 give the pixels 0..15 from the
// four plane bits, then mapped through palmap; the map of "!MGA" stays for
// the next planar bank.
TEST_F(Shape2dBankTest, PlanarExpansionAndColourMap)
{
    shape2d_picture ramp;
    ramp.id = "ramp";
    ramp.width = 16;
    ramp.height = 1;
    for (int v = 0; v < 16; ++v) ramp.pixels.push_back(static_cast<uint8_t>(v));
    write_bank("plain.esh", kit_bank_file({ramp}, SHAPE2D_ESH));
    uint8_t* identity = file_load_shape2d("plain", 0);
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(kit_entry_pixels(kit_locate(identity, "ramp")), ramp.pixels);
    const uint8_t* e = kit_locate(identity, "ramp");
    EXPECT_EQ(shape2d_get_width(e), 16); // 2 bytes per plane row, times 8

    uint8_t map[16];
    for (int i = 0; i < 16; ++i) map[i] = static_cast<uint8_t>(100 + 15 - i);
    write_bank("mapped.pes", kit_bank_file({ramp}, SHAPE2D_PES, {shape2d_palette_map_entry(map)}, {}, 0xF));
    uint8_t* mapped = file_load_shape2d("mapped", 0);
    ASSERT_NE(mapped, nullptr);
    std::vector<uint8_t> expected(map, map + 16);
    EXPECT_EQ(kit_entry_pixels(kit_locate(mapped, "ramp")), expected);
    EXPECT_EQ(std::vector<uint8_t>(palmap, palmap + 16), expected);

    write_bank("later.esh", kit_bank_file({ramp}, SHAPE2D_ESH));
    uint8_t* later = file_load_shape2d("later", 0);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(kit_entry_pixels(kit_locate(later, "ramp")), expected);
}

// A planar bank's expanded chunk, freed by its user (kept in the cache) and
// later pushed out of the cache by new chunks, is loaded again from its file:
// no chunk of the same name holding the planar bytes is taken for it.
TEST_F(Shape2dBankTest, APlanarBankPushedOutOfTheCacheLoadsExpandedAgain)
{
    shape2d_picture ramp;
    ramp.id = "ramp";
    ramp.width = 16;
    ramp.height = 4;
    for (int i = 0; i < 64; ++i) ramp.pixels.push_back(static_cast<uint8_t>(i & 15));
    uint8_t map[16];
    for (int i = 0; i < 16; ++i) map[i] = static_cast<uint8_t>(100 + i);
    write_bank("menu.pes", kit_bank_file({ramp}, SHAPE2D_PES, {shape2d_palette_map_entry(map)}, {}, 0xF));
    std::vector<uint8_t> expected;
    for (uint8_t v : ramp.pixels) expected.push_back(map[v]);

    uint8_t* bank = file_load_shape2d("menu", 0);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(kit_entry_pixels(kit_locate(bank, "ramp")), expected);
    mmgr_free(bank);
    // New chunks up to the cached expanded bank (the lowest cached chunk) push
    // it out, and nothing above it.
    const uint32_t top = static_cast<uint32_t>(resources[mmgr_last_live_chunk].segment) + resources[mmgr_last_live_chunk].size;
    const uint16_t cached = resources[mmgr_first_cached_chunk].segment;
    ASSERT_GT(cached, top);
    mmgr_release(mmgr_alloc_pages("filler", static_cast<uint16_t>(cached - top + 1)));

    uint8_t* again = file_load_shape2d("menu", 0);
    ASSERT_NE(again, nullptr);
    const uint8_t* entry = kit_locate(again, "ramp");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(shape2d_get_width(entry), 16);
    EXPECT_EQ(kit_entry_pixels(entry), expected);
}

TEST_F(Shape2dBankTest, PlanarBaseColourAndPlaneOrder)
{
    // One plane byte 0b10100000 with colour bits 6, base colour 1: pixels
    // 1|6, 1, 1|6, 1, 1, 1, 1, 1.
    const uint8_t format[4] = {6, 0x10, 0, 0};
    const std::vector<uint8_t> bank = build_shape2d_bank({shape2d_raw_entry("bits", 1, 1, format, {0xA0})});
    write_bank("b.esh", bank);
    uint8_t* loaded = file_load_shape2d("b", 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(kit_entry_pixels(kit_locate(loaded, "bits")), (std::vector<uint8_t>{7, 1, 7, 1, 1, 1, 1, 1}));
    EXPECT_EQ(file_load_shape2d_expandedsize(nullptr), 0u);
}

// --- the encoder ---------------------------------------------------------------

// The stream of one entry of a bank encoded into a fresh chunk.
std::vector<uint8_t> encode_one(const std::vector<uint8_t>& pixels, uint16_t w, uint16_t h, const std::vector<uint8_t>& after)
{
    shape2d_picture p;
    p.id = "e";
    p.width = w;
    p.height = h;
    p.pixels = pixels;
    std::vector<uint8_t> bank = build_shape2d_bank({shape2d_plain_entry(p)});
    bank.insert(bank.end(), after.begin(), after.end());
    uint8_t* source = mmgr_alloc_resbytes("src", static_cast<int32_t>(bank.size()));
    std::copy(bank.begin(), bank.end(), source);
    uint8_t* out = mmgr_alloc_pages("out", 200);
    EXPECT_EQ(parse_shape2d(source, out), 1);
    const uint32_t entry = 6 + 8 + le_read_u32(out + 10) + 16;
    const uint32_t total = le_read_u32(out);
    return std::vector<uint8_t>(out + entry, out + total);
}

TEST_F(Shape2dBankTest, EncoderWorkedCases)
{
    // 5 equal bytes, then 3 that differ from each other and from what follows:
    // a literal of 1, a repeat of 4, a literal of 3.
    EXPECT_EQ(encode_one({9, 9, 9, 9, 9, 1, 2, 3}, 8, 1, {7, 7, 7, 7}),
              (std::vector<uint8_t>{255, 9, 4, 9, 253, 1, 2, 3, 0}));
    // 300 equal bytes: a literal of 1 and repeats of 127, 127 and 45.
    EXPECT_EQ(encode_one(std::vector<uint8_t>(300, 5), 30, 10, {}),
              (std::vector<uint8_t>{255, 5, 127, 5, 127, 5, 45, 5, 0}));
    // No pixels: only the end byte.
    EXPECT_EQ(encode_one({}, 0, 7, {}), (std::vector<uint8_t>{0}));
    // A literal of 128 goes out as 127 and 1.
    std::vector<uint8_t> ramp;
    for (int i = 0; i < 128; ++i) ramp.push_back(static_cast<uint8_t>(i));
    std::vector<uint8_t> expected{129};
    expected.insert(expected.end(), ramp.begin(), ramp.begin() + 127);
    expected.push_back(255);
    expected.push_back(127);
    expected.push_back(0);
    EXPECT_EQ(encode_one(ramp, 128, 1, {200}), expected);
}

// DOS quirk: runs are counted on the bytes as they lie in memory, past the
// last pixel too; the stream of the same pixels depends on what follows them.
TEST_F(Shape2dBankTest, EncoderCountsRunsPastTheLastPixel)
{
    EXPECT_EQ(encode_one({1, 2, 2, 2}, 4, 1, {9, 9}), (std::vector<uint8_t>{252, 1, 2, 2, 2, 0}));
    EXPECT_EQ(encode_one({1, 2, 2, 2}, 4, 1, {2, 2, 2}), (std::vector<uint8_t>{255, 1, 255, 2, 255, 2, 255, 2, 0}));
}

// A run-length bank blits exactly the plain pictures, whether it was
// made in a new chunk or in place in a crowded arena, for pictures that pack
// well and for noise that does not (the output is then larger than the plain
// bank: it is counted first and given room).
TEST_F(Shape2dBankTest, RunLengthBanksBlitLikeThePlainPictures)
{
    for (const bool crowded : {false, true}) {
        for (const int colours : {4, 256}) {
            render_kit_fresh();
            std::vector<shape2d_picture> pictures;
            for (uint32_t i = 0; i < 6; ++i) {
                pictures.push_back(kit_picture("r" + std::to_string(i), static_cast<uint16_t>(3 + 9 * i), static_cast<uint16_t>(2 + 7 * i),
                                               100 + i, colours));
                if (colours == 256)
                    for (auto& v : pictures.back().pixels) v = static_cast<uint8_t>(1 + (v * 7 + (&v - pictures.back().pixels.data())) % 254);
            }
            write_bank("pics.vsh", kit_bank_file(pictures, SHAPE2D_VSH));
            sprite* a = canary_window(64, 64, 4, 0xEE);
            const uint32_t plain_paragraphs = file_size_paragraphs(static_cast<uint32_t>(read_file("pics.vsh").size()));
            if (crowded) {
                // Less than the bank plus 2 paragraphs free above it: the encoder
                // works in place.
                const uint32_t target_free = plain_paragraphs - plain_paragraphs / 8;
                ASSERT_LT(target_free, plain_paragraphs + 2);
                mmgr_alloc_pages("filler", static_cast<uint16_t>(mmgr_get_ofs_diff() - plain_paragraphs - target_free));
            }
            uint8_t* rle = file_load_shape2d_res("somedir\\pics", 0);
            ASSERT_NE(rle, nullptr) << crowded << " " << colours;
            EXPECT_EQ(std::string(resources[mmgr_last_live_chunk].name, 4), "pics");
            EXPECT_EQ(resources[mmgr_last_live_chunk].name[4], '\0');
            // Noise does not pack: the output is larger than the plain bank.
            if (colours == 256) {
                EXPECT_GT(mmgr_get_chunk_size(rle), plain_paragraphs);
            }
            for (const shape2d_picture& p : pictures) {
                for (const auto& [x, y] : std::vector<std::pair<int16_t, int16_t>>{{4, 4}, {-3, 10}, {40, -5}, {30, 50}}) {
                    window_fill(a, 0xEE);
                    sprite_select_target(a);
                    sprite_set_target_clip_bounds(4, 68, 4, 68);
                    shape2d_render_rle_clipped(kit_locate(rle, p.id), x, y, BLIT_COPY);
                    // Inside the clip, the picture's pixel where it covers; the canary elsewhere.
                    for (int yy = 0; yy < 72; ++yy)
                        for (int xx = 0; xx < 72; ++xx) {
                            const int px = xx - x, py = yy - y;
                            const bool covered = xx >= 4 && xx < 68 && yy >= 4 && yy < 68 && px >= 0 && py >= 0 && px < p.width && py < p.height;
                            const uint8_t expected = covered ? p.pixels[static_cast<size_t>(py * p.width + px)] : 0xEE;
                            ASSERT_EQ(window_pixel(a, xx, yy), expected) << p.id << " at " << x << "," << y << " crowded " << crowded;
                        }
                }
            }
            dos_file_reset();
        }
    }
}

TEST_F(Shape2dBankTest, ResourceLoadersOfTypes238)
{
    shape2d_install_resource_loaders();
    const shape2d_picture p = kit_picture("pict", 9, 4, 7);
    write_bank("res.xvs", kit_bank_file({p}, SHAPE2D_XVS));
    uint8_t* plain = file_load_resource(RESOURCE_TYPE_SHAPE2D, "res");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(kit_entry_pixels(kit_locate(plain, "pict")), p.pixels);
    mmgr_release(plain);
    uint8_t* alt = file_load_resource(RESOURCE_TYPE_SHAPE2D_ALT, "res");
    ASSERT_NE(alt, nullptr);
    mmgr_release(alt);
    uint8_t* rle = file_load_resource(RESOURCE_TYPE_SHAPE2D_RES, "res");
    ASSERT_NE(rle, nullptr);
    sprite* w = canary_window(9, 4, 0, 0);
    shape2d_rle_copy(kit_locate(rle, "pict"), 0, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(window_pixel(w, x, y), p.pixels[static_cast<size_t>(y * 9 + x)]);
}

TEST_F(Shape2dBankTest, Accessors)
{
    const shape2d_picture a = kit_picture("aaaa", 10, 10, 1), b = kit_picture("bb", 100, 3, 2);
    write_bank("acc.vsh", kit_bank_file({a, b}, SHAPE2D_VSH));
    uint8_t* bank = file_load_shape2d("acc", 0);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(file_get_res_shape_count(bank), 2);
    EXPECT_EQ(file_get_shape2d(bank, 1), kit_locate(bank, "bb"));
    EXPECT_EQ(file_get_shape2d(bank, 2), nullptr);
    uint32_t id = 0;
    EXPECT_EQ(file_get_shape2d_identifier(bank, 0, &id), 0x61616161u);
    EXPECT_EQ(id, 0x61616161u);
    EXPECT_EQ(file_get_unflip_size(bank), (300u + 32u) >> 4);
    EXPECT_EQ(shape2d_pointer_to_linear({0x1234, 0x0056}), 0x12396u);
    const legacy_far_address f = shape2d_pointer_from_linear(0x12396u);
    EXPECT_EQ(f.seg, 0x1239);
    EXPECT_EQ(f.off, 6);
    uint8_t* run = kit_locate(bank, "aaaa") + 16;
    std::fill(run, run + 5, 42);
    run[5] = 43;
    EXPECT_EQ(shape2d_count_repeated_bytes({dos_memory_pointer_segment(run), dos_memory_pointer_offset(run)}), 5);
    const uint8_t map[16] = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    run[0] = 3;
    run[1] = 200;
    file_load_shape2d_palmap_apply(bank, map);
    EXPECT_EQ(run[0], 12);
    EXPECT_EQ(run[1], 200); // beyond the 16-entry map: unchanged
}

// --- damaged banks -------------------------------------------------------------

struct damaged_case {
    const char* what;
    shape2d_kind kind;
    std::vector<uint8_t> bank;
};

std::vector<uint8_t> with_u16(std::vector<uint8_t> b, size_t at, uint16_t v)
{
    le_write_u16(b.data() + at, v);
    return b;
}
std::vector<uint8_t> with_u32(std::vector<uint8_t> b, size_t at, uint32_t v)
{
    le_write_u32(b.data() + at, v);
    return b;
}

std::vector<damaged_case> damaged_cases()
{
    const shape2d_picture p = kit_picture("pict", 8, 4, 9);
    const std::vector<uint8_t> plain = build_shape2d_bank({shape2d_plain_entry(p)});
    const std::vector<uint8_t> planar = build_shape2d_bank({shape2d_planar_entry(kit_planar_picture("pl", 16, 4, 3), 0xF)});
    const size_t header = 6 + 8; // one entry: the entry starts here
    std::vector<uint8_t> tiny_planar = planar;
    std::vector<damaged_case> cases = {
        {"header too short", SHAPE2D_VSH, std::vector<uint8_t>(plain.begin(), plain.begin() + 4)},
        {"total past the file", SHAPE2D_VSH, with_u32(plain, 0, 100000)},
        {"offset past the bank", SHAPE2D_XVS, with_u32(plain, 10, static_cast<uint32_t>(plain.size()))},
        {"entry header cut", SHAPE2D_VSH, with_u32(plain, 10, static_cast<uint32_t>(plain.size() - header - 8))},
        {"pixels past the bank", SHAPE2D_VSH, with_u16(plain, header + 2, 5)},
        {"pixels past a page", SHAPE2D_PVS, with_u16(with_u16(plain, header, 300), header + 2, 300)},
        {"planar entry over 8000", SHAPE2D_ESH, with_u16(with_u16(planar, header, 100), header + 2, 81)},
        {"plane over 16000", SHAPE2D_PES, with_u16(with_u16(planar, header, 200), header + 2, 81)},
        {"planes past the bank", SHAPE2D_ESH, with_u16(planar, header + 2, 5)},
    };
    // A colour map whose 16 bytes would run past the bank.
    const uint8_t map[16] = {};
    std::vector<uint8_t> cut_map = build_shape2d_bank({shape2d_palette_map_entry(map)});
    cut_map.resize(cut_map.size() - 4);
    le_write_u32(cut_map.data(), static_cast<uint32_t>(cut_map.size()));
    cases.push_back({"colour map past the bank", SHAPE2D_ESH, cut_map});
    // 4094 entries: the DOS program's 16-bit size wraps.
    std::vector<shape2d_entry> many(4094, shape2d_raw_entry("z", 0, 0, map, {}));
    cases.push_back({"expanded size wraps", SHAPE2D_ESH, build_shape2d_bank(many)});
    return cases;
}

TEST_F(Shape2dBankTest, DamagedBanksAreLoadFailures)
{
    for (const damaged_case& c : damaged_cases()) {
        render_kit_fresh();
        const std::string file = std::string("bad") + shapeexts[c.kind];
        const bool packed = c.kind == SHAPE2D_PVS || c.kind == SHAPE2D_XVS || c.kind == SHAPE2D_PES;
        write_bank(file, packed ? pack_shape2d_bank(c.bank) : c.bank);
        const uint16_t top = mmgr_last_live_chunk;
        EXPECT_EQ(file_load_shape2d("bad", 0), nullptr) << c.what;
        EXPECT_EQ(mmgr_last_live_chunk, top) << c.what; // the refused bank is given back
        EXPECT_EQ(file_load_shape2d_res("bad", 0), nullptr) << c.what;
        EXPECT_EXIT(file_load_shape2d_fatal("bad"), ::testing::ExitedWithCode(1), "FILE ERROR") << c.what;
        std::remove(file.c_str());
        dos_file_reset();
    }
}

TEST_F(Shape2dBankTest, BankChecksNameTheFault)
{
    for (const damaged_case& c : damaged_cases()) {
        std::vector<uint8_t> image = c.bank;
        uint8_t* chunk = mmgr_alloc_resbytes("c", static_cast<int32_t>(image.size()));
        std::copy(image.begin(), image.end(), chunk);
        EXPECT_NE(shape2d_bank_check(chunk, static_cast<uint32_t>(image.size()), c.kind), nullptr) << c.what;
        mmgr_release(chunk);
    }
}

// The encoder writes nothing past its destination chunk: an output that does
// not fit fails and leaves the bytes after the chunk alone.
TEST_F(Shape2dBankTest, EncoderStopsAtItsChunk)
{
    shape2d_picture noise = kit_picture("n", 64, 64, 3, 256);
    for (size_t i = 0; i < noise.pixels.size(); ++i) noise.pixels[i] = static_cast<uint8_t>(i * 37 + (i >> 3));
    const std::vector<uint8_t> bank = build_shape2d_bank({shape2d_plain_entry(noise)});
    uint8_t* source = mmgr_alloc_resbytes("src", static_cast<int32_t>(bank.size()));
    std::copy(bank.begin(), bank.end(), source);
    const uint32_t needed = shape2d_rle_bank_bytes(source);
    EXPECT_GT(needed, bank.size());
    uint8_t* small = mmgr_alloc_pages("small", static_cast<uint16_t>(bank.size() / 16));
    uint8_t* after = mmgr_alloc_pages("after", 4);
    std::fill(after, after + 64, 0x5A);
    EXPECT_EQ(parse_shape2d(source, small), 0);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(after[i], 0x5A);
}

} // namespace
