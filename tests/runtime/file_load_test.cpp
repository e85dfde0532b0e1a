// SPDX-License-Identifier: GPL-2.0-or-later
// File loading and saving: paths, sizes, reads bounded by their destination,
// saves that never destroy the old file, resources with retry and the
// data-version check.
#include "runtime/file_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/data_dir.h"
#include "tools/datakit/packer.h"
#include "tools/datakit/resource_builder.h"
#include "tools/datakit/shape_bank_builder.h"
#include "platform/dos_file.h"
#include "platform/dos_memory.h"
#include "platform/le_access.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "runtime/runtime_hooks.h"

namespace {

using bytes = std::vector<uint8_t>;

// Bytes step by 7 from the seed and wrap at 256, so nearby positions differ and a shifted or
// partial copy is caught.
bytes pattern_bytes(size_t size, uint8_t seed)
{
    bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

// State for counting_dialog, reset in SetUp: its call count, the call on which it writes the fix
// file, and that file's path and bytes.
int dialog_calls;
int dialog_answers_before_fix;
const char* dialog_fix_path;
bytes dialog_fix_bytes;

// Used as the disk error dialog: it counts calls, writes the fix file on the chosen call so the
// next retry finds it, and always returns 1.
int counting_dialog(const char*)
{
    ++dialog_calls;
    if (dialog_calls == dialog_answers_before_fix && dialog_fix_path != nullptr) {
        FILE* f = std::fopen(dialog_fix_path, "wb");
        std::fwrite(dialog_fix_bytes.data(), 1, dialog_fix_bytes.size(), f);
        std::fclose(f);
    }
    return 1;
}

class FileLoadTest : public DataDirTest {
protected:
    void SetUp() override
    {
        DataDirTest::SetUp();
        // These globals outlive each test, so they are reset here before every test.
        dialog_calls = 0;
        dialog_answers_before_fix = 0;
        dialog_fix_path = nullptr;
    }
};

TEST_F(FileLoadTest, PathsAreBuiltWithASeparatorOnlyWhereNeeded)
{
    const struct {
        const char* directory;
        const char* expected;
    } cases[] = {
        {nullptr, "abc.trk"}, {"", "abc.trk"}, {"tracks", "tracks\\abc.trk"}, {"tracks/", "tracks/abc.trk"},
        {"C:", "C:abc.trk"},  {"a\\b\\", "a\\b\\abc.trk"},
    };
    for (const auto& c : cases) {
        char out[32];
        ASSERT_EQ(file_build_path(c.directory, "abc", ".trk", out, sizeof out), 1);
        EXPECT_STREQ(out, c.expected);
    }
    // tracks\abc.trk needs 15 bytes with its terminator, more than 12, so the call fails and
    // leaves an empty string; abcdefg.trk needs exactly 12.
    char small[12];
    EXPECT_EQ(file_build_path("tracks", "abc", ".trk", small, sizeof small), 0) << "does not fit: an error";
    EXPECT_STREQ(small, "");
    EXPECT_EQ(file_build_path(nullptr, "abcdefg", ".trk", small, sizeof small), 1) << "exactly fits";
}

TEST_F(FileLoadTest, ParagraphsOfSizes)
{
    const struct {
        uint32_t size, paragraphs;
    } cases[] = {{0, 0}, {1, 1}, {16, 1}, {17, 2}, {16385, 1025}};
    // Paragraph counts round the size up to 16 bytes: 17 gives 2 and 16385 gives 1025.
    for (const auto& c : cases) {
        write_file("f.bin", bytes(c.size, 1));
        EXPECT_EQ(file_paras_nofatal("f.bin"), c.paragraphs) << c.size;
    }
    // A missing file counts 0 paragraphs in the nofatal form and ends the process in the fatal
    // form.
    EXPECT_EQ(file_paras_nofatal("missing.bin"), 0u);
    EXPECT_EXIT(file_paras_fatal("missing.bin"), ::testing::ExitedWithCode(1), "missing\\.bin FILE ERROR\r");
    write_file("p.pre", {0x81, 0x11, 0x01, 0x00});
    // The packed size is read from the header at the start of the file; a file too short to hold
    // that header gives 0.
    EXPECT_EQ(file_decomp_paras_nofatal("p.pre"), 0x12u);
    write_file("short.pre", {0x81, 0x11});
    EXPECT_EQ(file_decomp_paras_nofatal("short.pre"), 0u);
    EXPECT_EXIT(file_decomp_paras_fatal("nothing.pre"), ::testing::ExitedWithCode(1), "nothing\\.pre FILE ERROR");
}

TEST_F(FileLoadTest, WholeFileReadsAreBoundedByTheDestination)
{
    const bytes content = pattern_bytes(16385, 3); // two pieces: 16,384 and 1
    write_file("big.bin", content);
    // The buffer is 8 bytes longer than the file and filled with 0xEE, so the byte just past the
    // file shows that nothing more is written.
    bytes buffer(16385 + 8, 0xEE);
    EXPECT_EQ(file_read_nofatal("big.bin", buffer.data(), static_cast<uint32_t>(buffer.size())), buffer.data());
    EXPECT_TRUE(std::equal(content.begin(), content.end(), buffer.begin()));
    EXPECT_EQ(buffer[16385], 0xEE);

    bytes small(16384, 0xEE);
    // A destination one byte short is refused before any read: the result is null and the buffer
    // stays untouched.
    EXPECT_EQ(file_read_nofatal("big.bin", small.data(), static_cast<uint32_t>(small.size())), nullptr);
    EXPECT_EQ(small, bytes(16384, 0xEE)) << "nothing is read into a buffer that is too small";
    EXPECT_EXIT(file_read_fatal("big.bin", small.data(), 16384), ::testing::ExitedWithCode(1), "big\\.bin FILE ERROR");
}

TEST_F(FileLoadTest, RawLoadsReviveTheCachedChunkWithoutTheFile)
{
    // 40 bytes round up to 3 paragraphs.
    write_file("data.bin", pattern_bytes(40, 1));
    uint8_t* chunk = file_load_binary_fatal("data.bin");
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(mmgr_get_chunk_size(chunk), 3);
    chunk[0] = 0xAB;
    // Unloading keeps the chunk cached, so with the file gone, loading the same name returns the
    // cached chunk with the 0xAB edit.
    unload_resource(chunk);
    std::filesystem::remove("data.bin");
    uint8_t* again = file_load_binary_nofatal("data.bin");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again[0], 0xAB);
}

TEST_F(FileLoadTest, RawLoadFailures)
{
    write_file("empty.bin", {});
    EXPECT_EQ(file_load_binary_fatal("empty.bin"), nullptr) << "an empty file gives null without a message";
    EXPECT_EQ(file_load_binary_nofatal("missing.bin"), nullptr);
    // The failed load leaves no chunk live.
    EXPECT_EQ(mmgr_last_live_chunk, 0);
    EXPECT_EXIT(file_load_binary_fatal("missing.bin"), ::testing::ExitedWithCode(1), "missing\\.bin FILE ERROR");
    // The hook's format replaces the standard file error message.
    runtime_hooks.file_read_error_format = "File error: %s";
    EXPECT_EXIT(file_load_binary_fatal("missing.bin"), ::testing::ExitedWithCode(1), "File error: missing\\.bin");
}

TEST_F(FileLoadTest, WritesReplaceTheFileWhole)
{
    // A 20000-byte save over a 100-byte file leaves exactly the new bytes.
    write_file("save.dat", pattern_bytes(100, 9));
    const bytes fresh = pattern_bytes(20000, 1);
    EXPECT_EQ(file_write_fatal("save.dat", fresh.data(), static_cast<int32_t>(fresh.size())), 0);
    EXPECT_EQ(read_file("save.dat"), fresh);
    // Null data with length 0 still creates an empty file.
    EXPECT_EQ(file_write_fatal("zero.dat", nullptr, 0), 0);
    EXPECT_TRUE(exists("zero.dat"));
    EXPECT_TRUE(only_files({"save.dat", "zero.dat"})) << "no temporary file is left";
}

TEST_F(FileLoadTest, FailedSavesLeaveTheOldFileByteIdentical)
{
    const bytes old = pattern_bytes(30000, 5);
    write_file("keep.dat", old);
    const bytes fresh = pattern_bytes(40000, 6);
    // Writes fail at the start, inside the data, after 16384 bytes and at the last byte; each time
    // the call returns 1, and the old file is kept with no temporary file left behind.
    for (uint32_t fail_at : {0u, 100u, 16384u, 39999u}) {
        fail_writes_after(fail_at);
        EXPECT_EQ(file_write_fatal("keep.dat", fresh.data(), static_cast<int32_t>(fresh.size())), 1) << fail_at;
        // fail_writes_after replaces file_save_write_piece; putting dos_file_write back keeps the
        // later writes in this test working.
        file_save_write_piece = dos_file_write;
        EXPECT_EQ(read_file("keep.dat"), old) << fail_at;
        EXPECT_TRUE(only_files({"keep.dat"})) << fail_at;
    }
    EXPECT_EQ(file_write_fatal("keep.dat", fresh.data(), -1), 1) << "a negative length is refused";
    EXPECT_EQ(read_file("keep.dat"), old);
    // A directory with the target's name and a path into a missing directory are both refused,
    // which leaves the directory in place and no stray files.
    make_dir("adir");
    EXPECT_EQ(file_write_fatal("adir", fresh.data(), 10), 1) << "a directory is not replaced";
    EXPECT_TRUE(std::filesystem::is_directory("adir"));
    EXPECT_EQ(file_write_fatal("nodir/x.dat", fresh.data(), 10), 1);
    EXPECT_TRUE(only_files({"keep.dat"}));
    // On the same failure the nofatal save ends the process with the file error message.
    EXPECT_EXIT(file_write_nofatal("nodir/x.dat", fresh.data(), 10), ::testing::ExitedWithCode(1), "nodir/x\\.dat FILE ERROR");
}

TEST_F(FileLoadTest, OptionalAndPackedResourcesFailSilently)
{
    ::testing::internal::CaptureStderr();
    // These types, and file_try_load_resource, return null on a missing file and print nothing.
    EXPECT_EQ(file_load_resource(RESOURCE_TYPE_OPTIONAL, "none.bin"), nullptr);
    EXPECT_EQ(file_load_resource(RESOURCE_TYPE_PACKED, "none.pre"), nullptr);
    EXPECT_EQ(file_try_load_resource(RESOURCE_TYPE_SONG, "none.kms"), nullptr);
    // A numeric type of 9 also gives null without any output.
    EXPECT_EQ(file_try_load_resource(9, "none.bin"), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(FileLoadTest, FailedResourcesAreRetriedAfterEveryDialogAnswer)
{
    // The dialog is answered three times and writes late.bin on the third answer, so the retry
    // after it loads the file.
    runtime_hooks.show_disk_error_dialog = counting_dialog;
    dialog_answers_before_fix = 3;
    dialog_fix_path = "late.bin";
    dialog_fix_bytes = pattern_bytes(5, 1);
    ::testing::internal::CaptureStderr();
    uint8_t* chunk = file_load_resource(RESOURCE_TYPE_RAW, "late.bin");
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk[4], dialog_fix_bytes[4]);
    EXPECT_EQ(dialog_calls, 3);
    const std::string line = "Cannot load game resource: late.bin\n";
    // Each failed attempt prints one line before the dialog, three lines in all.
    EXPECT_EQ(err, line + line + line);
}

TEST_F(FileLoadTest, ResourceFilesAreRetriedUnderTheirBareName)
{
    runtime_hooks.show_disk_error_dialog = counting_dialog;
    dialog_answers_before_fix = 2;
    dialog_fix_path = "nores.pre";
    // The fix is a packed resource file named nores.pre, found on the retry after the second
    // answer, while the message names only nores.
    dialog_fix_bytes = pack_file(misc_resource_image("v"), {pack_method::prefix_code});
    ::testing::internal::CaptureStderr();
    uint8_t* file = file_load_resfile("nores");
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(err, "Cannot load game resource: nores\nCannot load game resource: nores\n");
    EXPECT_EQ(dialog_calls, 2);
}

TEST_F(FileLoadTest, WithoutADialogOrInTheToolFailuresEndAtOnce)
{
    // Without a dialog the load fails on the first try: one line, then the file error.
    EXPECT_EXIT(file_load_resfile("nores"), ::testing::ExitedWithCode(1), "Cannot load game resource: nores\n.*nores FILE ERROR");
    // With no retry, the custom format is the first output for resource files with and without a
    // tail and for raw resources, while the optional and 2D shape types still return null.
    runtime_hooks.resource_load_no_retry = 1;
    runtime_hooks.file_read_error_format = "File error: %s";
    EXPECT_EXIT(file_load_resfile("nores"), ::testing::ExitedWithCode(1), "^File error: nores");
    EXPECT_EXIT(file_load_resfile_with_tail("nores", 256), ::testing::ExitedWithCode(1), "^File error: nores");
    EXPECT_EXIT(file_load_resource(RESOURCE_TYPE_RAW, "gone.bin"), ::testing::ExitedWithCode(1), "^File error: gone\\.bin");
    EXPECT_EQ(file_load_resource(RESOURCE_TYPE_OPTIONAL, "gone.bin"), nullptr);
    EXPECT_EQ(file_load_resource(RESOURCE_TYPE_SHAPE2D, "gone.pvs"), nullptr);
}

uint8_t* installed_loader(const char* path)
{
    // Allocates one page named by the path and marks it with L, so the test can tell that the
    // installed loader made it.
    uint8_t* chunk = mmgr_alloc_pages(path, 1);
    chunk[0] = 'L';
    return chunk;
}

TEST_F(FileLoadTest, TypedResourcesUseTheInstalledLoaders)
{
    runtime_hooks.resource_type_loaders[RESOURCE_TYPE_VOICE] = installed_loader;
    uint8_t* chunk = file_load_resource(RESOURCE_TYPE_VOICE, "ad.vce");
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk[0], 'L');
}

std::string audio_calls;

// Logs each path, then returns a one-page chunk marked with the path's first letter.
uint8_t* recording_loader(const char* path)
{
    audio_calls += std::string(path) + ";";
    uint8_t* chunk = mmgr_alloc_pages(path, 1);
    chunk[0] = static_cast<uint8_t>(path[0]);
    return chunk;
}

// Logs the first letters of the song and voice chunks and the name, then returns the song as the
// header.
uint8_t* recording_init(uint8_t* song, uint8_t* voice, const char* name)
{
    audio_calls += std::string("init song ") + static_cast<char>(song[0]) + " voice " + static_cast<char>(voice[0]) + " " + name + ";";
    return song;
}

// Logs the first letter of the header it receives, which shows that finalize gets what init
// returned.
void recording_finalize(uint8_t* header) { audio_calls += std::string("finalize ") + static_cast<char>(header[0]); }

TEST_F(FileLoadTest, AudioResourcesLoadTheVoicesBeforeTheSong)
{
    audio_calls.clear();
    runtime_hooks.resource_type_loaders[RESOURCE_TYPE_SONG] = recording_loader;
    runtime_hooks.resource_type_loaders[RESOURCE_TYPE_VOICE] = recording_loader;
    runtime_hooks.init_audio_resources = recording_init;
    runtime_hooks.load_audio_finalize = recording_finalize;
    // The expected log shows the voice loaded first, then the song, then init and finalize; the
    // flag and both pointers end up set.
    file_load_audiores("s.kms", "v.vce", "title");
    EXPECT_EQ(audio_calls, "v.vce;s.kms;init song s voice v title;finalize s");
    EXPECT_EQ(is_audioloaded, 1);
    EXPECT_EQ(voicefileptr[0], 'v');
    EXPECT_EQ(songfileptr[0], 's');
}

TEST_F(FileLoadTest, ShapeFilesComePackedThenRaw)
{
    const bytes raw = build_shape_bank({{"raw", {{{1, 2, 3}}, 1, {}}}});
    const bytes packed = build_shape_bank({{"pack", {{{4, 5, 6}}, 1, {}}}});
    // With only the raw .3sh present, the raw file is loaded.
    write_file("car.3sh", raw);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), file_load_3dres("car")));
    // Once a packed .p3s exists it wins; the arena is reset before the second load so the first
    // result is not reused.
    write_packed("car.p3s", packed, {pack_method::run_length});
    mmgr_init_conventional_arena();
    EXPECT_TRUE(std::equal(packed.begin(), packed.end(), file_load_3dres("car")));
}

TEST_F(FileLoadTest, ResourceFilesComeRawThenPacked)
{
    const bytes raw = build_resource_file({{"what", text_entry("raw")}});
    const bytes packed = build_resource_file({{"what", text_entry("packed")}});
    // Only the packed .pre exists at first, so it is used; once game.res is written, the raw file
    // wins.
    write_packed("game.pre", packed, {pack_method::run_length});
    EXPECT_STREQ(reinterpret_cast<char*>(locate_shape_nofatal(file_load_resfile("game"), "what")), "packed");
    write_file("game.res", raw);
    mmgr_init_conventional_arena();
    EXPECT_STREQ(reinterpret_cast<char*>(locate_shape_nofatal(file_load_resfile("game"), "what")), "raw");

    // A raw file whose header does not fit is not trusted: the packed one is used.
    bytes broken = raw;
    le_write_u32(broken.data(), 0x10000);
    write_file("game.res", broken);
    mmgr_init_conventional_arena();
    EXPECT_STREQ(reinterpret_cast<char*>(locate_shape_nofatal(file_load_resfile("game"), "what")), "packed");
}

TEST_F(FileLoadTest, ResourceFilesWithATailEndInZeroedRoom)
{
    const bytes image = build_resource_file({{"simd", pattern_bytes(30, 2)}});
    write_file("carx.res", image);
    // Memory at 0x10000 is filled with 0xCC before loading, so leftover bytes in that area cannot
    // pass as zeros.
    std::memset(memory + 0x10000, 0xCC, 0x1000);
    // The second load finds the first, filled in and given back, in the cache;
    // a load with a tail never asks the cache.
    for (int load = 0; load < 2; ++load) {
        uint8_t* file = file_load_resfile_with_tail("carx", 256);
        ASSERT_NE(file, nullptr);
        // The file's whole paragraphs and 16 for the 256-byte tail.
        EXPECT_EQ(mmgr_get_chunk_size(file), (image.size() + 15) / 16 + 16);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), file)) << load;
        // Every byte past the image, up to the end of the chunk, must be zero, on the first load
        // and again after the 0xEE fill.
        for (uint32_t i = static_cast<uint32_t>(image.size()); i < mmgr_get_chunk_size_bytes(file); ++i) {
            ASSERT_EQ(file[i], 0) << load << " at " << i;
        }
        // Filling with 0xEE before unloading makes the second load prove that it clears the tail
        // again.
        std::memset(file, 0xEE, mmgr_get_chunk_size_bytes(file));
        unload_resource(file);
    }
}

// One data-version scenario: what misc.res and misc.pre hold, and the expected result of the
// check.
struct version_case {
    const char* what;
    int res;    // 0 none, 1 valid, 2 other text, 3 five bytes, 4 corrupt header
    int pre;    // 0 none, 1 valid, 2 other text, 3 bad head
    int expected;
};

TEST_F(FileLoadTest, DataVersionCheck)
{
    const version_case cases[] = {
        {"raw misc", 1, 0, 1},
        {"raw misc of another release", 2, 1, 0},
        {"raw misc of 5 bytes beats a valid packed one", 3, 1, 0},
        {"raw misc with a corrupt header", 4, 0, 0},
        {"packed misc only", 0, 1, 1},
        {"packed misc of another release", 0, 2, 0},
        {"packed misc with a bad head", 0, 3, 0},
        {"no misc at all", 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Each case starts with neither file present and a reset arena, so no cached chunk carries
        // over.
        std::filesystem::remove("misc.res");
        std::filesystem::remove("misc.pre");
        mmgr_init_conventional_arena();
        // A misc.res that exists decides the check on its own, even when it is short, corrupt or
        // from another release, and even when a valid misc.pre is present.
        if (c.res == 1) write_misc_res();
        if (c.res == 2) write_misc_res("Version 1.0 (Nov 2 1990)");
        if (c.res == 3) write_file("misc.res", {1, 2, 3, 4, 5});
        if (c.res == 4) {
            // A valid image whose 16-bit field at offset 4 is set to 300, which gives a corrupt
            // header.
            bytes image = misc_resource_image(KIT_GAME_VERSION_TEXT);
            le_write_u16(image.data() + 4, 300);
            write_file("misc.res", image);
        }
        if (c.pre == 1) write_misc_pre();
        if (c.pre == 2) write_misc_pre("Version 1.0 (Nov 2 1990)");
        if (c.pre == 3) write_file("misc.pre", {3, 100, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(file_game_version_matches(), c.expected) << c.what;
        EXPECT_EQ(mmgr_last_live_chunk, 0) << c.what << ": the chunk is given back";
    }
}

TEST_F(FileLoadTest, PackedMiscOfEveryMethodPassesTheCheck)
{
    // Single methods and one two-pass combination, each written as misc.pre with no misc.res.
    const std::vector<std::vector<pack_method>> combos = {
        {pack_method::run_length}, {pack_method::run_length_sequences}, {pack_method::prefix_code_delta},
        {pack_method::run_length, pack_method::prefix_code}};
    for (const auto& combo : combos) {
        mmgr_init_conventional_arena();
        write_misc_pre(KIT_GAME_VERSION_TEXT, combo);
        EXPECT_EQ(file_game_version_matches(), 1) << combo.size();
    }
}

TEST_F(FileLoadTest, ListingsKeepTheDirectoryOfThePattern)
{
    make_dir("tracks");
    write_file("tracks/b.trk", {1});
    write_file("tracks/A.TRK", {1});
    // The returned path keeps the pattern's directory and its backslash.
    file_find_buffer* found = file_find("tracks\\*.trk");
    ASSERT_NE(found, nullptr);
    // A.TRK is the first match here.
    EXPECT_STREQ(found->path, "tracks\\A.TRK");
    // name points past tracks\, seven characters into path.
    EXPECT_EQ(found->name, found->path + 7);
    // file_find_next_alt fills g_find with the next match and returns null once no matches remain.
    ASSERT_NE(file_find_next_alt(), nullptr);
    EXPECT_STREQ(g_find.path, "tracks\\b.trk");
    EXPECT_EQ(file_find_next_alt(), nullptr);
    // Combining a directory, a pattern and an extension finds the same files.
    EXPECT_NE(file_combine_and_find("tracks", "*", ".trk"), nullptr);
    // A 122-character pattern leaves no room in the path for a file name, so nothing is returned.
    std::string deep(116, 'd');
    deep.append("/*.trk");
    EXPECT_EQ(file_find(deep.c_str()), nullptr) << "no room left for a name";
}

} // namespace
