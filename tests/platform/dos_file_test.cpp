// SPDX-License-Identifier: GPL-2.0-or-later
// DOS-style files: handles, the sticky error flag, case-insensitive paths and
// the wildcard listing, on real files in a temporary directory.
#include "platform/dos_file.h"

#include "kit/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// A temporary directory; every handle and listing left open is closed before
// it goes.
class DosFile : public TempDirTest {
protected:
    // Resetting the file layer before the directory goes means handles and listings left open by a
    // test are closed and don't reach the next test.
    void TearDown() override
    {
        dos_file_reset();
        TempDirTest::TearDown();
    }
};
} // namespace

namespace {
std::string resolved(const char* path)
{
    // One more byte than DOS_PATH_MAX, for the terminator. "<failed>" stands for a false return.
    char out[DOS_PATH_MAX + 1];
    if (!resolve_path(path, out, sizeof(out))) return "<failed>";
    return out;
}
std::vector<std::string> listing(const char* pattern)
{
    std::vector<std::string> names;
    // Runs find_first, then find_next until it returns null, keeping each name.
    for (const char* n = dos_file_find_first(pattern); n != nullptr; n = dos_file_find_next()) names.push_back(n);
    return names;
}
} // namespace

// Backslashes become slashes, and each part takes the case of an existing entry. When both
// GAME.RES and game.res exist, an exact match wins; Game.RES matches neither exactly and gets
// GAME.RES. Paths that don't exist keep the case they were given, and a trailing slash is dropped.
TEST_F(DosFile, PathsResolveIgnoringCase)
{
    write_text("data/game.res", "x");
    write_text("both/GAME.RES", "x");
    write_text("both/game.res", "x");
    struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"DATA\\Game.RES", "data/game.res"},
        {"both/Game.RES", "both/GAME.RES"},
        {"both/game.res", "both/game.res"},
        {"new/FILE.TXT", "new/FILE.TXT"},
        {"DATA/", "data"},
        {"/", "/"},
        {"C:", "C:"},
        {"C:\\", "C:/"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolved(c.path), c.expected) << c.path;
}

// A path of exactly DOS_PATH_MAX characters still resolves; one character more fails and sets the
// error flag, and opening that path returns handle 0.
TEST_F(DosFile, OverlongAndEmptyPathsFail)
{
    const std::string longest(DOS_PATH_MAX, 'a');
    EXPECT_EQ(resolved(longest.c_str()), longest);
    EXPECT_EQ(dos_file_error(), 0);
    const std::string too_long(DOS_PATH_MAX + 1, 'a');
    EXPECT_EQ(resolved(too_long.c_str()), "<failed>");
    EXPECT_EQ(dos_file_error(), 1);
    EXPECT_EQ(resolved(""), "<failed>");
    EXPECT_EQ(dos_file_open(too_long.c_str(), 1), 0);
    EXPECT_EQ(dos_file_error(), 1);
}

// Handles count up from 5. With 59 open (5 to 63), the next open returns 0 and sets the flag.
// Closing handle 8 frees it, and the next open gets 8 again.
TEST_F(DosFile, FiftyNineHandlesCanBeOpen)
{
    write_text("a.bin", "abc");
    std::vector<dos_file_handle> handles;
    for (int i = 0; i < 59; ++i) {
        const dos_file_handle h = dos_file_open("A.BIN", 0);
        ASSERT_EQ(h, 5 + i);
        handles.push_back(h);
    }
    EXPECT_EQ(dos_file_open("a.bin", 0), 0);
    EXPECT_EQ(dos_file_error(), 1);
    EXPECT_EQ(dos_file_close(handles[3]), 0);
    EXPECT_EQ(dos_file_open("a.bin", 0), handles[3]);
}

TEST_F(DosFile, StandardAndClosedHandlesFail)
{
    char buffer[4];
    // Handles 0 to 4 and 64 and up are never opened; 5 and 63 are in range but not open here.
    // Every call on them fails and sets the flag.
    for (dos_file_handle h : {0, 1, 4, 5, 63, 64, 1000}) {
        EXPECT_EQ(dos_file_read(h, buffer, 4), 0) << h;
        EXPECT_EQ(dos_file_error(), 1);
        EXPECT_EQ(dos_file_write(h, "ab", 2), 0) << h;
        EXPECT_EQ(dos_file_error(), 1);
        EXPECT_EQ(dos_file_close(h), -1);
        EXPECT_EQ(dos_file_tell(h), -1);
        EXPECT_EQ(dos_file_error(), 1);
    }
}

// Trace: write 0-9, seek to 2, write "ab" (now at 4), read "456" (now at 7), then write Z over the
// 7, giving 01ab456Z89.
TEST_F(DosFile, ReadAfterWriteContinuesWhereTheWriteEnded)
{
    const dos_file_handle h = dos_file_open("rw.bin", 1);
    ASSERT_NE(h, 0);
    EXPECT_EQ(dos_file_write(h, "0123456789", 10), 10);
    ASSERT_EQ(dos_file_seek(h, 2, 0), 0);
    EXPECT_EQ(dos_file_write(h, "ab", 2), 2);
    char buffer[16] = {};
    EXPECT_EQ(dos_file_read(h, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer), "456");
    EXPECT_EQ(dos_file_tell(h), 7);
    EXPECT_EQ(dos_file_write(h, "Z", 1), 1);
    EXPECT_EQ(dos_file_seek(h, 0, 0), 0);
    EXPECT_EQ(dos_file_read(h, buffer, 16), 10);
    EXPECT_EQ(std::string(buffer, 10), "01ab456Z89");
    EXPECT_EQ(dos_file_close(h), 0);
    EXPECT_EQ(dos_file_error(), 0);
}

TEST_F(DosFile, SeekWhenceAndTheStickyFlag)
{
    write_text("s.bin", "hello");
    const dos_file_handle h = dos_file_open("s.bin", 0);
    ASSERT_NE(h, 0);
    // Whence 2 counts from the end: 5 - 2 = 3. The two flag reads show that reading the flag
    // clears it.
    EXPECT_EQ(dos_file_seek(h, -2, 2), 0);
    EXPECT_EQ(dos_file_tell(h), 3);
    EXPECT_EQ(dos_file_seek(h, 0, 3), -1);
    EXPECT_EQ(dos_file_error(), 1);
    EXPECT_EQ(dos_file_error(), 0);
    char buffer[8];
    // Only 2 of the 8 bytes remain from position 3, and a short read sets no error.
    EXPECT_EQ(dos_file_read(h, buffer, 8), 2);
    EXPECT_EQ(dos_file_error(), 0);
}

TEST_F(DosFile, RemoveKeepsAnEarlierFlag)
{
    write_text("gone.txt", "x");
    // A seek on handle 0 sets the flag. The later successful remove leaves it set, and the failing
    // remove returns -1.
    dos_file_seek(0, 0, 0);
    EXPECT_EQ(dos_file_remove("GONE.TXT"), 0);
    EXPECT_FALSE(exists("gone.txt"));
    EXPECT_EQ(dos_file_error(), 1);
    EXPECT_EQ(dos_file_remove("gone.txt"), -1);
    EXPECT_EQ(dos_file_error(), 1);
}

namespace {
std::vector<uint8_t> dos_file_bytes_of(const std::string& text) { return {text.begin(), text.end()}; }
} // namespace

// A rename to a new name never replaces a file of that name, whatever its case.
TEST_F(DosFile, ARenameToANewNameNeverReplacesAFile)
{
    write_text("a.hig", "damaged");
    write_text("b.old", "kept");
    // The existing b.old blocks the rename even when its name is given in another case, and both
    // files keep their contents.
    EXPECT_EQ(dos_file_rename_new("A.HIG", "b.old"), -1);
    EXPECT_EQ(dos_file_error(), 1);
    EXPECT_EQ(dos_file_rename_new("a.hig", "B.OLD"), -1) << "another case of the name";
    EXPECT_EQ(dos_file_error(), 1);
    EXPECT_EQ(read_file("a.hig"), dos_file_bytes_of("damaged"));
    EXPECT_EQ(read_file("b.old"), dos_file_bytes_of("kept"));
    EXPECT_EQ(dos_file_rename_new("a.hig", "c.old"), 0);
    EXPECT_EQ(dos_file_error(), 0);
    EXPECT_FALSE(exists("a.hig"));
    EXPECT_EQ(read_file("c.old"), dos_file_bytes_of("damaged"));
    EXPECT_EQ(dos_file_rename_new("missing", "d.old"), -1);
    EXPECT_FALSE(exists("d.old"));
}

TEST_F(DosFile, WildcardListing)
{
    // The directory x.rpl, longfilename.rpl and .hidden.rpl never appear in the listings below.
    for (const char* n : {"c.Rpl", "B.RPL", "a.rpl", "longfilename.rpl", ".hidden.rpl", "abc", "ABC", "x.txt"})
        write_text(n, "r");
    make_dir("x.rpl");
    EXPECT_EQ(listing("*.RPL"), (std::vector<std::string>{"a.rpl", "B.RPL", "c.Rpl"}));
    // *.* also matches names with no extension. Names come out in an order that ignores case, with
    // ABC before abc.
    EXPECT_EQ(listing("*.*"), (std::vector<std::string>{"a.rpl", "ABC", "abc", "B.RPL", "c.Rpl", "x.txt"}));
    EXPECT_EQ(listing("?.t*"), (std::vector<std::string>{"x.txt"}));
    EXPECT_EQ(listing("*.zzz"), std::vector<std::string>{});
    // Once a listing has ended, find_next keeps returning null.
    EXPECT_EQ(dos_file_find_next(), nullptr);
}

TEST_F(DosFile, ListingInASubdirectory)
{
    write_text("Sub/one.trk", "t");
    write_text("Sub/two.trk", "t");
    // The directory part matches Sub whatever its case, and the names come back without it.
    EXPECT_EQ(listing("sub/*.trk"), (std::vector<std::string>{"one.trk", "two.trk"}));
    EXPECT_EQ(listing("nowhere/*.trk"), std::vector<std::string>{});
}

TEST(DosFileFind, NextBeforeAnyListingIsNull) { EXPECT_EQ(dos_file_find_next(), nullptr); }
