// SPDX-License-Identifier: GPL-2.0-or-later
// 3D shape banks where they load: every rule of the bank check on damaged
// banks made by the data kit, and the file layer's answer to a bank that fails.
#include "runtime/shape3d_bank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/data_dir.h"
#include "kit/shape_kit.h"
#include "platform/le_access.h"
#include "runtime/file_load.h"
#include "runtime/fatal.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "runtime/runtime_hooks.h"
#include "tools/datakit/resource_builder.h"

namespace {

using bytes = std::vector<uint8_t>;

// Checks the whole vector as one bank, with its size passed as 32 bits.
shape3d_bank_report check(const bytes& bank) { return shape3d_bank_check(bank.data(), static_cast<uint32_t>(bank.size())); }

// Byte position in a bank of the start of entry i's data.
size_t entry_start(const bytes& bank, size_t i)
{
    // The data area follows the 6-byte header and 8 bytes per entry, and entry i's stored offset
    // counts from there. With 2 entries, an offset of 10 lands at byte 32.
    const uint16_t count = le_read_u16(bank.data() + 4);
    return 6 + 8 * static_cast<size_t>(count) + le_read_u32(bank.data() + resource_offset_field(count, i));
}

} // namespace

// Undamaged banks from the data kit pass, and so do a shape that holds nothing but its end mark
// and a bank with no entries.
TEST(ShapeBankCheck, SoundBanksPass)
{
    EXPECT_EQ(check(build_shape_bank({{"a", kit_plain_shape(3)}, {"evry", kit_every_primitive_shape()}})).status, SHAPE3D_BANK_OK);
    EXPECT_EQ(check(kit_car_bank(kit_car1_shape(kit_default_wheels()))).status, SHAPE3D_BANK_OK);
    EXPECT_EQ(check(kit_scenery_bank(2)).status, SHAPE3D_BANK_OK);
    // A shape with no vertices and no primitives is the end mark alone.
    EXPECT_EQ(check(build_shape_bank({{"none", shape_spec{}}})).status, SHAPE3D_BANK_OK);
    EXPECT_EQ(check(build_shape_bank({})).status, SHAPE3D_BANK_OK);
}

// Each damage goes into a fresh copy of the same bank, one at a time. Header faults report entry
// -1 because they belong to no entry; the others name entry 1, the damaged one, while entry 0
// stays sound.
TEST(ShapeBankCheck, EveryRuleRefusesItsDamage)
{
    // Entry 1 ("evry") is damaged; entry 0 stays sound.
    const bytes sound = build_shape_bank({{"a", kit_plain_shape(3)}, {"evry", kit_every_primitive_shape()}});
    const shape_spec evry = kit_every_primitive_shape();
    // The positions are taken once from the undamaged bank. The damages overwrite bytes without
    // moving any, so e and stream stay valid for every copy.
    const size_t e = entry_start(sound, 1);
    const size_t stream = e + shape_stream_offset(evry);
    // The last byte of the bank is the last byte of entry 1, so b.back() reaches that entry's end
    // mark. The other damages write at fixed distances from e, the entry's first byte, or from
    // stream, the start of its primitive stream.
    struct {
        const char* what;
        void (*damage)(bytes&, size_t e, size_t stream);
        shape3d_bank_status expected;
        int32_t entry;
    } cases[] = {
        {"total size beyond the bank", [](bytes& b, size_t, size_t) { le_write_u32(b.data(), static_cast<uint32_t>(b.size() + 1)); },
         SHAPE3D_BANK_BAD_HEADER, -1},
        {"offset beyond the data", [](bytes& b, size_t, size_t) { le_write_u32(b.data() + resource_offset_field(2, 1), 100000); },
         SHAPE3D_BANK_BAD_HEADER, -1},
        {"count beyond the bank", [](bytes& b, size_t, size_t) { le_write_u16(b.data() + 4, 5000); }, SHAPE3D_BANK_BAD_HEADER, -1},
        {"vertices and masks past the entry", [](bytes& b, size_t e, size_t) { b[e] = 255; }, SHAPE3D_BANK_SHORT_ENTRY, 1},
        {"primitive masks past the entry", [](bytes& b, size_t e, size_t) { b[e + 1] = 200; }, SHAPE3D_BANK_SHORT_ENTRY, 1},
        {"type byte 16", [](bytes& b, size_t, size_t s) { b[s] = 16; }, SHAPE3D_BANK_BAD_TYPE, 1},
        {"type byte 255 later in the stream", [](bytes& b, size_t, size_t s) { b[s + 2 + 2 + 1] = 255; }, SHAPE3D_BANK_BAD_TYPE, 1},
        {"vertex index equal to V", [](bytes& b, size_t, size_t s) { b[s + 4] = 12; }, SHAPE3D_BANK_BAD_INDEX, 1},
        {"no end mark", [](bytes& b, size_t, size_t) { b.back() = 1; }, SHAPE3D_BANK_NO_END, 1},
        {"record running past the entry", [](bytes& b, size_t, size_t) { b.back() = 10; }, SHAPE3D_BANK_NO_END, 1},
        {"paint count pushing the records past the end", [](bytes& b, size_t e, size_t) { b[e + 2] = 200; }, SHAPE3D_BANK_NO_END, 1},
    };
    for (const auto& c : cases) {
        bytes bank = sound;
        c.damage(bank, e, stream);
        const shape3d_bank_report r = check(bank);
        EXPECT_EQ(r.status, c.expected) << c.what;
        EXPECT_EQ(r.entry, c.entry) << c.what;
    }
}

// A 3-byte entry is too short for a shape header. So is a 2-byte entry that ends where the next
// one begins, and that one is reported as entry 0.
TEST(ShapeBankCheck, EntriesTooShortForAHeader)
{
    const bytes bank = build_resource_file({{"a", {0, 0, 0}}});
    EXPECT_EQ(check(bank).status, SHAPE3D_BANK_SHORT_ENTRY);
    // The first entry ends where the second begins.
    const bytes shared = build_resource_file({{"a", {0, 0}}, {"b", build_shape_entry(kit_plain_shape(3))}});
    EXPECT_EQ(check(shared).status, SHAPE3D_BANK_SHORT_ENTRY);
    EXPECT_EQ(check(shared).entry, 0);
}

// Shapes with the ids car1 and truk need at least 32 and 12 vertices, and one fewer is refused
// with a status of its own. car0 and car2 pass with only 3 vertices.
TEST(ShapeBankCheck, ShapesRewrittenInPlaceNeedTheirVertices)
{
    struct {
        const char* id;
        uint8_t vertices;
        shape3d_bank_status expected;
    } cases[] = {
        {"car1", 31, SHAPE3D_BANK_SHORT_CAR}, {"car1", 32, SHAPE3D_BANK_OK},    {"truk", 11, SHAPE3D_BANK_SHORT_TRUCK},
        {"truk", 12, SHAPE3D_BANK_OK},        {"car0", 3, SHAPE3D_BANK_OK},     {"car2", 3, SHAPE3D_BANK_OK},
    };
    for (const auto& c : cases) {
        const bytes bank = build_shape_bank({{"exp0", kit_plain_shape(3)}, {c.id, kit_plain_shape(c.vertices)}});
        EXPECT_EQ(check(bank).status, c.expected) << c.id << " " << int(c.vertices);
    }
    // The same holds for a complete car bank whose car1 shape has 31 vertices.
    EXPECT_EQ(check(kit_car_bank(kit_car1_shape(kit_default_wheels(), 31))).status, SHAPE3D_BANK_SHORT_CAR);
}

namespace {

class ShapeBankFile : public DataDirTest {};

int dialogs;
const char* fix_path;
bytes fix_bytes;
// Counts its calls and returns 1 each time. On the second call it writes fix_bytes over fix_path,
// so the load after that reads a sound bank.
int fixing_dialog(const char*)
{
    if (++dialogs == 2) {
        FILE* f = std::fopen(fix_path, "wb");
        std::fwrite(fix_bytes.data(), 1, fix_bytes.size(), f);
        std::fclose(f);
    }
    return 1;
}

} // namespace

// With retries off, a bank that fails the check ends the program through the file error format,
// like a file that could not be read. With retries on, the first two loads fail and each calls the
// dialog, and the third reads the bank the dialog wrote, hence two dialogs.
TEST_F(ShapeBankFile, ADamagedBankIsAFileThatDidNotLoad)
{
    bytes bank = kit_car_bank(kit_car1_shape(kit_default_wheels()));
    bank.back() = 9;  // no end mark in the last shape
    write_file("stbad.3sh", bank);
    runtime_hooks.resource_load_no_retry = 1;
    runtime_hooks.file_read_error_format = "File error: %s";
    EXPECT_EXIT(file_load_3dres("stbad"), ::testing::ExitedWithCode(1), "File error: stbad");
    // The game asks for the disk again; a sound file then loads.
    runtime_hooks.resource_load_no_retry = 0;
    runtime_hooks.show_disk_error_dialog = fixing_dialog;
    dialogs = 0;
    fix_path = "stbad.3sh";
    fix_bytes = kit_car_bank(kit_car1_shape(kit_default_wheels()));
    ::testing::internal::CaptureStderr();
    uint8_t* loaded = file_load_3dres("stbad");
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(std::memcmp(loaded, fix_bytes.data(), fix_bytes.size()), 0);
}

// The packed file unpacks to a bank whose entry 0 begins with 250, which the check refuses, so the
// loader takes the raw .3sh bank of the same name instead.
TEST_F(ShapeBankFile, ADamagedPackedBankFallsBackToTheRawOne)
{
    bytes bad = kit_scenery_bank(1);
    bad[entry_start(bad, 0)] = 250;
    write_packed("game1.p3s", bad, {pack_method::run_length});
    const bytes good = kit_scenery_bank(1);
    write_file("game1.3sh", good);
    uint8_t* loaded = file_load_3dres("game1");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::memcmp(loaded, good.data(), good.size()), 0);
}

// A car1 shape with only 20 vertices ends the program with its own wheel-shape message instead of
// the file error format set just below.
TEST_F(ShapeBankFile, ACarWithoutItsWheelVerticesEndsWithItsOwnMessage)
{
    write_file("stshrt.3sh", kit_car_bank(kit_car1_shape(kit_default_wheels(), 20)));
    runtime_hooks.resource_load_no_retry = 1;
    runtime_hooks.file_read_error_format = "File error: %s";
    EXPECT_EXIT(file_load_3dres("stshrt"), ::testing::ExitedWithCode(1), "OWOOT: invalid player wheel shape");
}
