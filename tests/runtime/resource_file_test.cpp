// SPDX-License-Identifier: GPL-2.0-or-later
// Resource files: id matching, missing-entry messages, texts by language, entry
// lengths, the validated comparison of the version check, and damaged headers.
#include "runtime/resource_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/datakit/resource_builder.h"
#include "platform/dos_runtime.h"
#include "platform/le_access.h"
#include "runtime/mmgr.h"
#include "runtime/runtime_hooks.h"

namespace {

// Every test gets fresh runtime hooks, batch mode, the language letter 'e' for text lookups and a
// memory manager reset before its conventional arena is set up again, so the only chunks are the
// ones the test itself allocates.
class ResourceFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtime_hooks_reset();
        sdl3_batch_mode = 1;
        textresprefix = 'e';
        mmgr_reset();
        mmgr_init_conventional_arena();
    }
    // The image copied into a live chunk of its own paragraphs.
    uint8_t* in_chunk(const std::vector<uint8_t>& image, const char* name = "test.res")
    {
        // The size is rounded up to whole 16-byte paragraphs. A 37-byte image takes (37 + 15) / 16
        // = 3 paragraphs, or 48 bytes, and only the first 37 of them are copied.
        uint8_t* p = mmgr_alloc_pages(name, static_cast<uint16_t>((image.size() + 15) / 16));
        std::memcpy(p, image.data(), image.size());
        return p;
    }
    // Each entry built with text_entry starts with its own NUL-ended text, so reading the returned
    // entry as a string tells which entry was found. A null entry reads as "(none)".
    static std::string id_of(uint8_t* file, const uint8_t* entry)
    {
        return entry == nullptr ? "(none)" : std::string(reinterpret_cast<const char*>(entry));
    }
};

// Ids are compared over 4 characters, and a blank in the search matches the NUL that pads a
// shorter stored id. So "gve " finds the stored "gve" but "gvex" does not, and "fullx" still finds
// "full" because its fifth character is never looked at.
TEST_F(ResourceFileTest, IdsMatchWithBlankAndNulPadding)
{
    uint8_t* file = in_chunk(build_resource_file({
        {"gve", text_entry("gve")},
        {std::string("ab\0x", 4), text_entry("ab")},
        {"dup", text_entry("first")},
        {"dup", text_entry("second")},
        {"full", text_entry("full")},
    }));
    const struct {
        const char* search;
        const char* found;
    } cases[] = {
        {"gve", "gve"},   {"gve ", "gve"},  {"gvex", "(none)"}, // stored NUL only matches a blank
        {"ab", "ab"},                                           // the fourth character is not compared
        {"dup", "first"},                                       // the first of two wins
        {"full", "full"}, {"ful", "(none)"}, {"fullx", "full"}, // only 4 characters count
        {"", "(none)"},
    };
    // Mode 0 answers a miss with null instead of ending the program, so every missing case can be
    // checked in the same loop.
    for (const auto& c : cases) EXPECT_EQ(id_of(file, locate_resource(file, c.search, 0)), c.found) << c.search;
}

// A file built from no entries has a count of 0. The lookup finds nothing and does not end the
// program.
TEST_F(ResourceFileTest, AnEmptyFileFindsNothing)
{
    uint8_t* file = in_chunk(build_resource_file({}));
    EXPECT_EQ(locate_shape_nofatal(file, "any"), nullptr);
}

// The language letter is put in front of the first three characters of the id. With 'e', "der" is
// looked up as "eder"; with 'g', "derxyz" becomes "gder". The ']' in the stored text comes back
// unchanged.
TEST_F(ResourceFileTest, TextsAreLookedUpWithTheLanguageLetter)
{
    uint8_t* file = in_chunk(build_resource_file({{"gder", text_entry("german")}, {"eder", text_entry("english]line")}}));
    EXPECT_STREQ(locate_text_res(file, "der"), "english]line");
    textresprefix = 'g';
    EXPECT_STREQ(locate_text_res(file, "derxyz"), "german");
}

// The id string is read 4 characters at a time: "scen", "sce2", "sce3". Each result goes to the
// next slot of out in that order, not in the order the entries have in the file.
TEST_F(ResourceFileTest, ManyIdsAreLocatedInOrder)
{
    uint8_t* file = in_chunk(build_resource_file({{"sce2", {2}}, {"scen", {1}}, {"sce3", {3}}}));
    uint8_t* out[3] = {};
    locate_many_resources(file, "scensce2sce3", out);
    EXPECT_EQ(*out[0], 1);
    EXPECT_EQ(*out[1], 2);
    EXPECT_EQ(*out[2], 3);
}

// The fatal lookups end with exit code 1 and a message that shows the id cut or blank-padded to 4
// characters: "ab" prints as "ab  " and "sixlet" as "sixl". A missing text is reported through the
// shape message, with the language letter in front.
TEST_F(ResourceFileTest, MissingEntriesEndWithThePaddedIdInTheMessage)
{
    uint8_t* file = in_chunk(build_resource_file({{"here", {1}}}));
    EXPECT_EXIT(locate_shape_fatal(file, "ab"), ::testing::ExitedWithCode(1), "locateshape - ab   SHAPE NOT FOUND");
    EXPECT_EXIT(locate_sound_fatal(file, "sixlet"), ::testing::ExitedWithCode(1), "locatesound - sixl SOUND NOT FOUND");
    EXPECT_EXIT(locate_text_res(file, "zzz"), ::testing::ExitedWithCode(1), "locateshape - ezzz SHAPE NOT FOUND");
}

// An entry's length runs from its offset to the next larger offset in the table, or to the file's
// total size for the highest one. Here a, b and c start at 0, 3 and 3, so a is 3 long. b finds no
// larger offset and, like c, runs to the end: 8 - 3 = 5.
TEST_F(ResourceFileTest, EntryLengthsRunToTheNextLargerOffset)
{
    std::vector<uint8_t> image = build_resource_file({{"a", {1, 2, 3}}, {"b", {}}, {"c", {4, 5, 6, 7, 8}}});
    uint8_t* file = in_chunk(image);
    EXPECT_EQ(resource_entry_length(file, locate_shape_nofatal(file, "a")), 3u);
    // An empty entry shares its place with the next one and runs to the next larger offset.
    EXPECT_EQ(resource_entry_length(file, locate_shape_nofatal(file, "b")), 5u);
    EXPECT_EQ(resource_entry_length(file, locate_shape_nofatal(file, "c")), 5u);
    // A pointer that is not the start of any entry gives 0 instead of a length.
    EXPECT_EQ(resource_entry_length(file, file + 1), 0u) << "not the start of an entry";

    // Offsets out of order: "c" first in the data area, then "a".
    le_write_u32(image.data() + resource_offset_field(3, 2), 0);
    le_write_u32(image.data() + resource_offset_field(3, 0), 5);
    le_write_u32(image.data() + resource_offset_field(3, 1), 8);
    file = in_chunk(image, "shuffled.res");
    EXPECT_EQ(resource_entry_length(file, locate_shape_nofatal(file, "c")), 5u);
    EXPECT_EQ(resource_entry_length(file, locate_shape_nofatal(file, "a")), 3u);
}

// Damaged headers: nothing is found in mode 0, the file error in the others.
TEST_F(ResourceFileTest, DamagedHeadersTakeTheFileErrorPath)
{
    const std::vector<uint8_t> good = build_resource_file({{"one", {1, 2}}, {"two", {3, 4}}});
    struct damage {
        const char* what;
        size_t at;
        uint32_t value;
        int width;
    };
    // Each case changes one header field in a copy of the good file. The total size is the 32-bit
    // value at byte 0 and the count is the 16-bit value at byte 4. A total of 5 is smaller than
    // the 6 header bytes, and a count of 500 would need 6 + 8 * 500 bytes for the header alone.
    const damage cases[] = {
        {"total size beyond the chunk", 0, 0x1000, 4},
        {"total size below the header", 0, 5, 4},
        {"count beyond the total size", 4, 500, 2},
        {"offset beyond the data area", resource_offset_field(2, 1), 5, 4},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> image = good;
        if (c.width == 4) le_write_u32(image.data() + c.at, c.value);
        else le_write_u16(image.data() + c.at, static_cast<uint16_t>(c.value));
        uint8_t* file = in_chunk(image, "broken.res");
        // The check is given the chunk's size in bytes as its limit, which is how a total of
        // 0x1000, larger than the chunk, gets caught.
        EXPECT_EQ(resource_file_is_valid(file, mmgr_get_chunk_size_bytes(file)), 0) << c.what;
        EXPECT_EQ(locate_shape_nofatal(file, "one"), nullptr) << c.what;
        // file + 22 (6 + 8 * 2) is where entry "one" starts in the undamaged file. Once the header
        // fails the check, no length is given for it.
        EXPECT_EQ(resource_entry_length(file, file + 22), 0u) << c.what;
        // The message names the chunk the file was copied into. The dot is escaped because the
        // expected text is a regular expression.
        EXPECT_EXIT(locate_shape_fatal(file, "one"), ::testing::ExitedWithCode(1), "broken\\.res FILE ERROR") << c.what;
    }
}

TEST_F(ResourceFileTest, FilesOutsideALiveChunkFindNothing)
{
    // An empty chunk, and a file whose chunk was given back: the header's own
    // total size is not trusted inside the memory image.
    const std::vector<uint8_t> image = build_resource_file({{"one", {1}}});
    uint8_t* empty = mmgr_alloc_pages("empty.res", 0);
    std::memcpy(empty, image.data(), image.size());
    EXPECT_EQ(locate_shape_nofatal(empty, "one"), nullptr);
    mmgr_release(empty);
    uint8_t* gone = in_chunk(image, "gone.res");
    mmgr_release(gone);
    EXPECT_EQ(locate_shape_nofatal(gone, "one"), nullptr);
    // With the chunk given back, the message carries "resource" where a live chunk's name would
    // be.
    EXPECT_EXIT(locate_shape_fatal(gone, "one"), ::testing::ExitedWithCode(1), "resource FILE ERROR");
}

// The comparison gives 1 only when the whole image passes the header checks within the given
// length, the id has exactly 4 characters and occurs once, and its text ends with a NUL inside its
// entry and equals the expected text. Unlike the lookups above, a 5-character id or a duplicate id
// fails here.
TEST_F(ResourceFileTest, TextComparisonValidatesTheWholeFile)
{
    const std::string version = "Version 1.1 (Feb 12 1991)";
    const std::vector<uint8_t> good = build_resource_file({{"enam", text_entry("x")}, {"gver", text_entry(version)}});
    struct variant {
        const char* what;
        std::vector<uint8_t> image;
        int32_t length;
        const char* id;
        int expected;
    };
    // The version text here has no NUL, so it would run on into the bytes of the entry after it.
    std::vector<uint8_t> no_terminator = build_resource_file({{"gver", std::vector<uint8_t>(version.begin(), version.end())},
                                                              {"zzzz", text_entry("y")}});
    std::vector<uint8_t> duplicate = build_resource_file({{"gver", text_entry(version)}, {"gver", text_entry(version)}});
    std::vector<uint8_t> bad_offset = good;
    le_write_u32(bad_offset.data() + resource_offset_field(2, 0), 0x10000);
    std::vector<uint8_t> too_many = good;
    // A count of 200 puts the end of the header at 6 + 8 * 200 bytes, past the total size.
    le_write_u16(too_many.data() + 4, 200);
    const int32_t size = static_cast<int32_t>(good.size());
    const variant cases[] = {
        {"valid", good, size, "gver", 1},
        {"longer buffer", good, size + 100, "gver", 1},
        {"buffer shorter than the total", good, size - 1, "gver", 0},
        {"length of 5", good, 5, "gver", 0},
        {"id of 3 characters", good, size, "gve", 0},
        {"id of 5 characters", good, size, "gverx", 0},
        {"entry without its NUL", no_terminator, static_cast<int32_t>(no_terminator.size()), "gver", 0},
        {"id twice", duplicate, static_cast<int32_t>(duplicate.size()), "gver", 0},
        {"offset past the data", bad_offset, size, "gver", 0},
        {"count past the total", too_many, size, "gver", 0},
        {"no entries", build_resource_file({}), 6, "gver", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resource_text_equals(c.image.data(), c.length, c.id, version.c_str()), c.expected) << c.what;
    }
    EXPECT_EQ(resource_text_equals(good.data(), size, "gver", "Version 1.0"), 0);
    EXPECT_EQ(resource_text_equals(nullptr, size, "gver", version.c_str()), 0);
}

// The header is built by hand: the count at byte 4, the ids, offsets 0 and 10, and a total size of
// 22 + 20 = 42. Entry 1's data then starts at 22 + 10 = 32 and runs to the total size, 42 - 32 =
// 10 bytes.
TEST_F(ResourceFileTest, BuildersWriteSizeAndOffsets)
{
    uint8_t* file = mmgr_alloc_pages("built", 4);
    std::memset(file, 0, 64);
    le_write_u16(file + 4, 2);
    std::memcpy(resource_file_identifier(file, 0), "aaaa", 4);
    std::memcpy(resource_file_identifier(file, 1), "bbbb", 4);
    resource_file_set_offset(file, 2, 0, 0);
    resource_file_set_offset(file, 2, 1, 10);
    resource_file_set_size(file, resource_file_data_start(2) + 20u);
    EXPECT_EQ(resource_file_data_start(2), 22);
    EXPECT_EQ(resource_file_count(file), 2);
    EXPECT_EQ(resource_file_data(file, 1), file + 32);
    EXPECT_EQ(locate_shape_nofatal(file, "bbbb"), file + 32);
    EXPECT_EQ(resource_entry_length(file, file + 32), 10u);
    // The data start is computed in 16 bits, so 8 * 0x2000 + 6 = 65542 wraps to 6.
    EXPECT_EQ(resource_file_data_start(0x2000), 6) << "8 * count + 6 taken as 16 bits";
}

} // namespace
