// SPDX-License-Identifier: GPL-2.0-or-later
// The best-time table of a track: the fresh file, ranking a time (ties, the
// seventh place, a time that does not qualify), the entries as texts (the
// opponent part, the empty time, damaged entries without their zero), the
// ".hig" file read only at 364 bytes, and saves that fail keeping the old file.
#include "shell/best_times.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/data_dir.h"
#include "platform/le_access.h"
#include "render/race_assets.h"
#include "runtime/legacy_int.h"
#include "shell/race_state.h"
#include "shell/shell_reset.h"
#include "simulation/car_data.h"
#include "simulation/game_state.h"

namespace fs = std::filesystem;

namespace {

class BestTimesTest : public DataDirTest {
protected:
    void SetUp() override
    {
        DataDirTest::SetUp();
        shell_reset();
        init_trackdata();
        std::memcpy(gameconfig.track_name, "T1\0\0\0\0\0\0", 9);
        track_directory[0] = '\0';
        framespersec = 20;
    }
    // A table file of entries with the given times and names ("" leaves the
    // fresh entry's bytes).
    static std::vector<uint8_t> table_of(const std::vector<uint16_t>& times)
    {
        std::vector<uint8_t> t(HIGHSCORE_TABLE_BYTES);
        highscore_make_fresh_table(t.data());
        for (size_t r = 0; r < times.size(); ++r) {
            uint8_t* e = t.data() + r * HIGHSCORE_ENTRY_BYTES;
            std::memset(e, 0, HIGHSCORE_ENTRY_BYTES);
            const std::string name = "D" + std::to_string(r);
            std::memcpy(e, name.c_str(), name.size());
            le_write_u16(e + HIGHSCORE_TIME_OFS, times[r]);
        }
        return t;
    }
    static std::vector<uint16_t> times_by_rank()
    {
        std::vector<uint16_t> t;
        for (int16_t r = 0; r < HIGHSCORE_ENTRIES; ++r) t.push_back(highscore_rank_time(r));
        return t;
    }
    static std::vector<std::string> texts_of(int16_t rank)
    {
        int16_t offsets[4];
        print_highscore_entry(rank, offsets);
        std::vector<std::string> t;
        for (int16_t o : offsets) t.emplace_back(resID_buffer + o);
        return t;
    }
};

TEST_F(BestTimesTest, AFreshTableHoldsSevenEmptyEntriesWhoseNameRunsOverTheCarField)
{
    ASSERT_EQ(highscore_load_or_create(1), HIGHSCORE_OK);
    const std::vector<uint8_t> file = read_file("T1.hig");
    ASSERT_EQ(file.size(), 364u);
    for (int e = 0; e < HIGHSCORE_ENTRIES; ++e) {
        const uint8_t* b = file.data() + e * HIGHSCORE_ENTRY_BYTES;
        for (int i = 0; i < 40; ++i) EXPECT_EQ(b[i], '.') << e << ":" << i;
        EXPECT_EQ(b[40], 0);
        EXPECT_EQ(b[41], 0);
        EXPECT_EQ(std::memcmp(b + 42, "../....", 8), 0);
        EXPECT_EQ(le_read_u16(b + 50), 0xFFFF);
    }
    EXPECT_EQ(std::memcmp(file.data(), track_highscore_table, 364), 0) << "the table in memory is the fresh one";
    const std::vector<std::string> t = texts_of(0);
    EXPECT_EQ(t[0], std::string(40, '.'));
    EXPECT_EQ(t[1], std::string(23, '.'));
    EXPECT_EQ(t[2], "../....");
    EXPECT_EQ(t[3], " 0:00.00") << "an empty time shows as 0";
    EXPECT_EQ(highscore_rank_is_empty(0), 1);
}

// Table of ranking cases on the times 100, 200, 200, 300, 400, 500, 600.
TEST_F(BestTimesTest, ANewTimeRanksAfterEveryEqualOrBetterTimeAndTheSeventhDropsOut)
{
    const struct {
        uint16_t time;
        int16_t rank;
        std::vector<uint16_t> after;
    } cases[] = {
        {50, 0, {50, 100, 200, 200, 300, 400, 500}},
        {100, 1, {100, 100, 200, 200, 300, 400, 500}},  // equal: after the old one
        {200, 3, {100, 200, 200, 200, 300, 400, 500}},  // after both equal ones
        {599, 6, {100, 200, 200, 300, 400, 500, 599}},  // the seventh place
        {600, -1, {100, 200, 200, 300, 400, 500, 600}}, // equal to the seventh: not below it
        {9000, -1, {100, 200, 200, 300, 400, 500, 600}},
    };
    for (const auto& c : cases) {
        write_file("T1.hig", table_of({100, 200, 200, 300, 400, 500, 600}));
        ASSERT_EQ(highscore_load_or_create(0), HIGHSCORE_OK);
        const uint8_t part[HIGHSCORE_OPPONENT_BYTES] = {' '};
        EXPECT_EQ(highscore_insert(c.time, "Car", 0, part), c.rank) << c.time;
        EXPECT_EQ(times_by_rank(), c.after) << c.time;
        EXPECT_EQ(ranking_highlight, c.rank < 0 ? RANKING_NO_HIGHLIGHT : c.rank) << c.time;
        if (c.rank < 0) continue;
        const std::vector<std::string> t = texts_of(c.rank);
        EXPECT_EQ(t[0], "") << "the name comes when it is typed";
        EXPECT_EQ(t[1], "Car");
        // The entries before the new one keep their names and order.
        for (int16_t r = 0; r < c.rank; ++r) EXPECT_EQ(texts_of(r)[0], "D" + std::to_string(r)) << c.time;
        for (int16_t r = as_i16(c.rank + 1); r < HIGHSCORE_ENTRIES; ++r)
            EXPECT_EQ(texts_of(r)[0], "D" + std::to_string(r - 1)) << c.time;
    }
}

// The typed name goes into the new entry; the table is saved in rank order
// and reads back the same.
TEST_F(BestTimesTest, TheSavedTableIsInRankOrderAndReadsBack)
{
    write_file("T1.hig", table_of({100, 200, 300}));
    ASSERT_EQ(highscore_load_or_create(0), HIGHSCORE_OK);
    const uint8_t part[HIGHSCORE_OPPONENT_BYTES] = {'M', 'i', '/', 'B', 'U', 'L', 'K', 0};
    ASSERT_EQ(highscore_insert(150, "Zorath Sprint", 1, part), 1);
    highscore_set_name(1, "a name of twenty letters");
    ASSERT_EQ(highscore_save_sorted(), 0);
    const std::vector<uint8_t> file = read_file("T1.hig");
    ASSERT_EQ(file.size(), 364u);
    EXPECT_EQ(le_read_u16(file.data() + HIGHSCORE_ENTRY_BYTES + 50), 150);
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + HIGHSCORE_ENTRY_BYTES), "a name of twenty");
    EXPECT_EQ(le_read_u16(file.data() + 2 * HIGHSCORE_ENTRY_BYTES + 50), 200);

    ASSERT_EQ(highscore_load_or_create(0), HIGHSCORE_OK);
    for (int16_t r = 0; r < HIGHSCORE_ENTRIES; ++r) EXPECT_EQ(ranking_entry_order[r], r);
    EXPECT_EQ(ranking_highlight, RANKING_NO_HIGHLIGHT);
    const std::vector<std::string> t = texts_of(1);
    EXPECT_EQ(t, (std::vector<std::string>{"a name of twenty", "Zorath Sprint", "(Mi/BULK)", " 0:07.50"}))
        << "the opponent won: its part in parentheses; 150/20 s";
}

TEST_F(BestTimesTest, TheOpponentPartNamesTheOpponentAndItsCar)
{
    const struct {
        uint8_t opponent;
        const char* name;
        const char* car;
        uint8_t expected[HIGHSCORE_OPPONENT_BYTES];
    } cases[] = {
        {0, "Mira", "BULK", {' ', 0, 0, 0, 0, 0, 0, 0}},
        {3, "Mira", "BULK", {'M', 'i', '/', 'B', 'U', 'L', 'K', 0}},
        {3, "Mira", "Zorath Sprint", {'M', 'i', '/', 'Z', 'o', 'r', 'a', 0}}, // 4 characters of the car
        {1, "B", "ZO", {'B', 0, '/', 'Z', 'O', 0, 0, 0}},
    };
    for (const auto& c : cases) {
        gameconfig.opponent_number = c.opponent;
        std::strcpy(opponent_highscore_name, c.name);
        std::strcpy(gsna_string, c.car);
        uint8_t part[HIGHSCORE_OPPONENT_BYTES];
        std::memset(part, 0x55, sizeof part);
        highscore_opponent_part(part);
        EXPECT_EQ(std::memcmp(part, c.expected, HIGHSCORE_OPPONENT_BYTES), 0) << c.name << " " << c.car;
    }
}

// Damaged entries: texts without their zero are read up to the time field
// and never into the next entry.
TEST_F(BestTimesTest, TextsWithoutTheirZeroStopAtTheTimeField)
{
    std::vector<uint8_t> t = table_of({100, 200});
    std::memset(t.data(), 'A', 50);
    std::memset(t.data() + HIGHSCORE_ENTRY_BYTES, 'B', 50);
    write_file("T1.hig", t);
    ASSERT_EQ(highscore_load_or_create(0), HIGHSCORE_OK);
    const std::vector<std::string> a = texts_of(0);
    EXPECT_EQ(a[0], std::string(50, 'A'));
    EXPECT_EQ(a[1], std::string(33, 'A'));
    EXPECT_EQ(a[2], std::string(8, 'A'));
    EXPECT_EQ(a[3], " 0:05.00");
}

// The file is taken only at exactly 364 bytes; a missing one is told apart
// from one that is there and cannot be taken, and the table in memory stays
// as it was.
TEST_F(BestTimesTest, OnlyAFileOfExactly364BytesIsRead)
{
    const struct {
        const char* what;
        int size; // -1 no file, -2 a directory of that name
        int16_t result;
    } cases[] = {
        {"missing", -1, HIGHSCORE_MISSING},   {"empty", 0, HIGHSCORE_UNREADABLE},
        {"one short", 363, HIGHSCORE_UNREADABLE}, {"one over", 365, HIGHSCORE_UNREADABLE},
        // A directory is no file; making a fresh table cannot replace it.
        {"far over", 20000, HIGHSCORE_UNREADABLE}, {"a directory", -2, HIGHSCORE_MISSING},
        {"exact", 364, HIGHSCORE_OK},
    };
    for (const auto& c : cases) {
        fs::remove_all(fs::path(dir()) / "T1.hig");
        if (c.size >= 0) {
            std::vector<uint8_t> bytes(static_cast<size_t>(c.size), 'x');
            if (c.size == 364) bytes = table_of({42});
            write_file("T1.hig", bytes);
        }
        if (c.size == -2) make_dir("T1.hig");
        std::memset(track_highscore_table, 0x5A, HIGHSCORE_TABLE_BYTES);
        EXPECT_EQ(highscore_load_or_create(0), c.result) << c.what;
        if (c.result != HIGHSCORE_OK) {
            for (int i = 0; i < HIGHSCORE_TABLE_BYTES; ++i) ASSERT_EQ(track_highscore_table[i], 0x5A) << c.what;
        } else {
            EXPECT_EQ(highscore_rank_time(0), 42);
        }
        if (c.size == -2) {
            EXPECT_EQ(highscore_load_or_create(1), HIGHSCORE_MISSING);
            EXPECT_TRUE(fs::is_directory(fs::path(dir()) / "T1.hig"));
        }
    }
}

// Track names that are no plain file names (from a replay header) never make
// a path; the path is the track directory's.
TEST_F(BestTimesTest, OnlyPlainTrackNamesMakeAPath)
{
    const struct {
        const char name[9];
        const char* directory;
        const char* path; // null: none
    } cases[] = {
        {"DEFAULT", "", "DEFAULT.hig"},
        {"DEFAULT", "tracks", "tracks\\DEFAULT.hig"},
        {"DEFAULT", "tracks/", "tracks/DEFAULT.hig"},
        {"..\\x", "", nullptr},
        {"a/b", "", nullptr},
        {"a.b", "", nullptr},
        {"", "", nullptr},
        {{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'}, "", nullptr}, // no zero in its 9 bytes
    };
    for (const auto& c : cases) {
        std::memcpy(gameconfig.track_name, c.name, 9);
        std::strcpy(track_directory, c.directory);
        char path[96];
        const int built = highscore_track_path(path, sizeof path);
        EXPECT_EQ(built, c.path != nullptr ? 1 : 0) << c.directory << "|" << std::string(c.name, 9);
        if (c.path != nullptr) {
            EXPECT_STREQ(path, c.path);
        } else {
            EXPECT_EQ(highscore_load_or_create(1), HIGHSCORE_UNREADABLE);
            EXPECT_EQ(highscore_save_sorted(), 1);
        }
    }
    EXPECT_TRUE(only_files({})) << "nothing was written for a name that is no plain file name";
}

// A save that fails keeps the old file byte for byte: a write that comes up
// short (a full disk), and a directory the program may not write to.
TEST_F(BestTimesTest, AFailedSaveKeepsTheOldFile)
{
    const std::vector<uint8_t> old = table_of({100, 200, 300});
    const uint8_t part[HIGHSCORE_OPPONENT_BYTES] = {' '};

    write_file("T1.hig", old);
    ASSERT_EQ(highscore_load_or_create(0), HIGHSCORE_OK);
    ASSERT_EQ(highscore_insert(50, "Car", 0, part), 0);
    fail_writes_after(100);
    EXPECT_EQ(highscore_save_sorted(), 1);
    EXPECT_EQ(read_file("T1.hig"), old);
    EXPECT_TRUE(only_files({"T1.hig"})) << "no temporary file is left";
    EXPECT_EQ(highscore_load_or_create(1), HIGHSCORE_MISSING) << "a fresh table cannot be written either";
    EXPECT_EQ(read_file("T1.hig"), old);
}

// The program may not write into the directory. Someone allowed to write
// anywhere (root) saves from a child process that has given that up.
TEST_F(BestTimesTest, ASaveIntoAReadOnlyDirectoryKeepsTheOldFile)
{
    const std::vector<uint8_t> old = table_of({100, 200, 300});
    make_dir("ro");
    write_file("ro/T1.hig", old);
    std::strcpy(track_directory, "ro");
    ASSERT_EQ(highscore_load_or_create(0), HIGHSCORE_OK);
    const uint8_t part[HIGHSCORE_OPPONENT_BYTES] = {' '};
    ASSERT_EQ(highscore_insert(50, "Car", 0, part), 0);
    ::chmod(dir().c_str(), 0755);
    ::chmod((dir() + "/ro").c_str(), 0555);
    if (::geteuid() == 0) {
        constexpr uid_t NOBODY = 65534;
        EXPECT_EXIT(
            {
                if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) std::_Exit(9);
                std::_Exit(highscore_save_sorted() == 1 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    } else {
        EXPECT_EQ(highscore_save_sorted(), 1);
    }
    ::chmod((dir() + "/ro").c_str(), 0755);
    EXPECT_EQ(read_file("ro/T1.hig"), old);
    EXPECT_TRUE(only_files({"ro/T1.hig"})) << "no temporary file is left";
}

} // namespace
