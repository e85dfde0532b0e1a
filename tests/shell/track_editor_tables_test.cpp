// SPDX-License-Identifier: GPL-2.0-or-later
// The track editor's tables: the sample data's tedit.res read by the game's
// own reader (every palette code with an icon in sdtedit and a name, the
// templates accepted by the track check's terrain step), and damaged tables
// refused with what is wrong with them.
#include "shell/track_editor_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/build_info.h"
#include "kit/fresh_program.h"
#include "kit/temp_dir.h"
#include "render/shape2d_bank.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/resource_file.h"
#include "simulation/game_state.h"
#include "simulation/track_catalogue.h"
#include "simulation/track_setup.h"
#include "tools/datakit/resource_builder.h"

namespace fs = std::filesystem;

namespace {

class TrackEditorTablesTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        kit_fresh_program();
        mmgr_init_conventional_arena();
    }
    // The resource image in a chunk of the arena, as the loader leaves it.
    static uint8_t* chunk_of(const std::vector<uint8_t>& image)
    {
        // The image sits in an arena allocation named like the file, the form the reader expects
        // from the loader.
        uint8_t* chunk = mmgr_alloc_resbytes("tedit.res", static_cast<int32_t>(image.size()));
        std::memcpy(chunk, image.data(), image.size());
        return chunk;
    }
};

// A small sound set of tables: page 0 with three terrain icons, page 1 with a
// one-cell piece and a 2 x 2 piece, blank names, flat templates.
struct tables {
    // Each page holds EDITOR_PAGE_CELLS bytes, all empty except the cells the constructor sets.
    std::vector<uint8_t> pbox = std::vector<uint8_t>(EDITOR_PAGES * EDITOR_PAGE_CELLS, PALETTE_EMPTY);
    // Four bytes per element code for icon names and mask names, three for text ids; the reader
    // adds the terminator, so code 185 reads back as "xxxx".
    std::vector<uint8_t> snam = std::vector<uint8_t>(EDITOR_ELEMENT_CODES * 4, 'x');
    std::vector<uint8_t> mnam = std::vector<uint8_t>(EDITOR_ELEMENT_CODES * 4, 'y');
    std::vector<uint8_t> tnam = std::vector<uint8_t>(EDITOR_ELEMENT_CODES * 3, 'n');
    std::vector<std::vector<uint8_t>> templates =
        std::vector<std::vector<uint8_t>>(EDITOR_TEMPLATES, std::vector<uint8_t>(EDITOR_TEMPLATE_BYTES, 0));
    tables()
    {
        // Page 0 is the terrain page; its codes may go up to 18, as the damaged-table cases show.
        pbox[0] = 0;
        pbox[1] = 1;
        pbox[2] = 18;
        set(1, 0, 0, 4);
        set(1, 1, 0, 10); // 2 x 2
        set(1, 2, 0, PALETTE_CONTINUES_LEFT);
        set(1, 1, 1, PALETTE_CONTINUES_ABOVE);
        set(1, 2, 1, PALETTE_CONTINUES_ABOVE);
    }
    void set(int page, int column, int row, uint8_t v)
    {
        // Cells are stored page by page, then row by row: (page 1, column 2, row 1) is 1 *
        // EDITOR_PAGE_CELLS + EDITOR_PAGE_COLUMNS + 2.
        pbox[static_cast<size_t>(page * EDITOR_PAGE_CELLS + row * EDITOR_PAGE_COLUMNS + column)] = v;
    }
    // Builds a resource file with every table except the entry named by without. The default empty
    // id matches no entry, so all are kept.
    std::vector<uint8_t> image(const char* without = "") const
    {
        std::vector<resource_entry_spec> e;
        const std::pair<const char*, const std::vector<uint8_t>*> parts[] = {
            {"pbox", &pbox}, {"snam", &snam}, {"mnam", &mnam}, {"tnam", &tnam}};
        for (const auto& [id, bytes] : parts)
            if (std::strcmp(id, without) != 0) e.push_back({id, *bytes});
        for (int k = 0; k < EDITOR_TEMPLATES; ++k) {
            const std::string id = "ter" + std::to_string(k);
            if (id != without) e.push_back({id, templates[static_cast<size_t>(k)]});
        }
        return build_resource_file(e);
    }
};

TEST_F(TrackEditorTablesTest, ASoundSetOfTablesIsReadAndCopied)
{
    tables t;
    t.templates[3][5] = 7;
    // The reader returns nullptr on success, or a text naming the fault.
    ASSERT_EQ(track_editor_tables_read(chunk_of(t.image())), nullptr);
    EXPECT_EQ(track_editor_palette_cell(0, 1, 0), 1);
    EXPECT_EQ(track_editor_palette_cell(1, 1, 0), 10);
    EXPECT_EQ(track_editor_palette_cell(1, 2, 1), PALETTE_CONTINUES_ABOVE);
    // Lookups outside the page's columns or beyond the last page give PALETTE_EMPTY instead of
    // reading past the table.
    EXPECT_EQ(track_editor_palette_cell(1, 6, 0), PALETTE_EMPTY) << "outside the page";
    EXPECT_EQ(track_editor_palette_cell(11, 0, 0), PALETTE_EMPTY) << "no such page";
    EXPECT_STREQ(track_editor_data.icon_names[185], "xxxx");
    EXPECT_STREQ(track_editor_data.name_ids[0], "nnn");
    EXPECT_EQ(track_editor_data.templates[3][5], 7);
}

TEST_F(TrackEditorTablesTest, DamagedTablesAreRefusedWithWhatIsWrong)
{
    const struct {
        const char* what;
        void (*damage)(tables&);
        const char* without;
    } cases[] = {
        {"no palette", [](tables&) {}, "pbox"},
        {"a short palette", [](tables& t) { t.pbox.pop_back(); }, ""},
        {"a terrain cell above 18", [](tables& t) { t.set(0, 3, 0, 19); }, ""},
        {"an element code without an icon", [](tables& t) { t.set(1, 0, 3, 186); }, ""},
        {"a 2 x 2 icon at the page's right edge", [](tables& t) { t.set(2, 5, 0, 10); }, ""},
        {"a 2 x 2 icon at the page's bottom edge", [](tables& t) {
             t.set(2, 0, 5, 10);
             t.set(2, 1, 5, PALETTE_CONTINUES_LEFT);
         }, ""},
        {"a 2 x 2 icon whose cells are not marked", [](tables& t) { t.set(1, 2, 1, PALETTE_EMPTY); }, ""},
        {"a continuation cell of no icon", [](tables& t) { t.set(3, 4, 4, PALETTE_CONTINUES_ABOVE); }, ""},
        {"a continuation in the first row", [](tables& t) { t.set(3, 2, 0, PALETTE_CONTINUES_ABOVE); }, ""},
        {"a continuation on the terrain page", [](tables& t) { t.set(0, 3, 0, PALETTE_CONTINUES_LEFT); }, ""},
        {"icons over each other", [](tables& t) { t.set(1, 2, 0, 4); }, ""},
        {"short icon names", [](tables& t) { t.snam.resize(t.snam.size() - 1); }, ""},
        {"no mask names", [](tables&) {}, "mnam"},
        {"short name ids", [](tables& t) { t.tnam.resize(100); }, ""},
        {"a missing template", [](tables&) {}, "ter3"},
        {"a short template", [](tables& t) { t.templates[1].pop_back(); }, ""},
        {"a template terrain code above 18", [](tables& t) { t.templates[4][899] = 19; }, ""},
    };
    for (const auto& c : cases) {
        SetUp();
        tables t;
        c.damage(t);
        // The read must fail, and the fault text is printed so the reason can be seen in the log.
        const char* fault = track_editor_tables_read(chunk_of(t.image(c.without)));
        EXPECT_NE(fault, nullptr) << c.what;
        if (fault != nullptr) std::printf("%s: %s\n", c.what, fault);
        // A refused read keeps none of the new tables, so the cell the sound set would fill with 4
        // stays empty.
        EXPECT_EQ(track_editor_palette_cell(1, 0, 0), PALETTE_EMPTY) << c.what << ": nothing of it is kept";
    }
    SetUp();
    tables spare;
    // Byte 899 of a template is checked, as the last damaged case shows; byte 900 is not, so 200
    // there is still accepted.
    spare.templates[0][900] = 200;
    EXPECT_EQ(track_editor_tables_read(chunk_of(spare.image())), nullptr) << "the spare byte is any value";
    // A null image is refused with a fault instead of being read.
    EXPECT_NE(track_editor_tables_read(nullptr), nullptr);
}

// The sample data's editor files, read by the game's own reader.
class SampleEditorTablesTest : public TrackEditorTablesTest {
protected:
    void SetUp() override
    {
        TrackEditorTablesTest::SetUp();
        // The files are copied into the temporary directory, and tedit.res is then loaded by its
        // bare name from that copy.
        for (const char* name : {"tedit.res", "sdtedit.vsh"})
            fs::copy_file(fs::path(kit_sample_data_dir()) / name, fs::path(dir()) / name);
        tedit = file_load_binary_nofatal("tedit.res");
        ASSERT_NE(tedit, nullptr);
    }
    static std::vector<uint8_t> read_file_from_sample(const char* name)
    {
        std::FILE* f = std::fopen((fs::path(kit_sample_data_dir()) / name).string().c_str(), "rb");
        std::vector<uint8_t> bytes;
        if (f == nullptr) return bytes;
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
        return bytes;
    }
    uint8_t* tedit = nullptr;
};

TEST_F(SampleEditorTablesTest, EveryPaletteCodeHasAPieceAnIconAndAName)
{
    ASSERT_EQ(track_editor_tables_read(tedit), nullptr);
    uint8_t* bank = file_load_shape2d_nofatal("sdtedit");
    ASSERT_NE(bank, nullptr);
    int offered = 0;
    for (int page = 0; page < EDITOR_PAGES; ++page)
        for (int row = 0; row < EDITOR_PAGE_ROWS; ++row)
            for (int column = 0; column < EDITOR_PAGE_COLUMNS; ++column) {
                const uint8_t code = track_editor_palette_cell(static_cast<int16_t>(page), static_cast<int16_t>(column),
                                                               static_cast<int16_t>(row));
                // Codes above PALETTE_LAST_CODE are the empty and continuation markers, so they
                // are not counted as offered icons.
                if (code > PALETTE_LAST_CODE) continue;
                ++offered;
                char name[64];
                // Terrain page cells count as offered but have no piece, icon or name to check.
                if (page == EDITOR_TERRAIN_PAGE) continue;
                const track_object_info* info = trkObjectList_row(code);
                ASSERT_NE(info, nullptr) << int(code);
                // Code 0 is exempt from the physics check; every other code must name a piece.
                if (code != 0) {
                    EXPECT_NE(info->physics_id, 255u) << int(code) << " is a piece";
                }
                EXPECT_NE(locate_shape_nofatal(bank, track_editor_data.icon_names[code]), nullptr) << int(code);
                EXPECT_NE(locate_shape_nofatal(bank, track_editor_data.mask_names[code]), nullptr) << int(code);
                EXPECT_EQ(resource_text_copy(tedit, track_editor_data.name_ids[code], name, sizeof name), 1) << int(code);
                EXPECT_NE(name[0], '\0') << int(code);
            }
    EXPECT_GT(offered, 19);
    // Every piece of DEFAULT can be taken from the palette.
    const std::vector<uint8_t> track = read_file_from_sample("DEFAULT.trk");
    ASSERT_EQ(track.size(), static_cast<size_t>(TRACK_MAP_SIZE));
    for (int i = 0; i < TRACK_CELLS; ++i) {
        const uint8_t code = track[static_cast<size_t>(i)];
        // Empty cells and fillers, the codes from ELEMENT_FILLER_NW up, are never offered on a
        // palette, so they are skipped.
        if (code == 0 || code >= ELEMENT_FILLER_NW) continue;
        bool found = false;
        // The search starts at page 1, leaving out the terrain page.
        for (int page = 1; page < EDITOR_PAGES && !found; ++page)
            for (int at = 0; at < EDITOR_PAGE_CELLS && !found; ++at) found = track_editor_data.pbox[page][at] == code;
        EXPECT_TRUE(found) << int(code);
    }
    for (const char* id : {"bti", "bsc", "blo", "bsa", "bcl", "bex", "mss", "men", "chl", "chx", "bmt", "bet", "bmm"}) {
        char text[256];
        EXPECT_EQ(resource_text_copy(tedit, id, text, sizeof text), 1) << id;
    }
}

TEST_F(SampleEditorTablesTest, TheTemplatesPassTheTrackChecksTerrainStep)
{
    ASSERT_EQ(track_editor_tables_read(tedit), nullptr);
    init_row_tables();
    init_trackdata();
    for (int k = 0; k < EDITOR_TEMPLATES; ++k) {
        // Clears the element cells and the byte after them, so only the template's terrain is
        // checked.
        std::memset(track_element_map, 0, TRACK_CELLS + 1);
        std::memcpy(track_terrain_map, track_editor_data.templates[k], EDITOR_TEMPLATE_BYTES);
        // TRACK_SETUP_NO_START shows the terrain step passed and setup stopped only at the missing
        // start.
        EXPECT_EQ(track_setup(), TRACK_SETUP_NO_START) << "template " << k << " gets as far as the start";
        EXPECT_EQ(track_map_check(track_element_map), nullptr) << k;
    }
    // The templates differ: flat, then water, hills or both.
    EXPECT_TRUE(std::all_of(track_editor_data.templates[0], track_editor_data.templates[0] + TRACK_CELLS,
                            [](uint8_t t) { return t == 0; }));
    // Each template must differ from the one before it over all TRACK_CELLS bytes.
    for (int k = 1; k < EDITOR_TEMPLATES; ++k)
        EXPECT_NE(std::memcmp(track_editor_data.templates[k], track_editor_data.templates[k - 1], TRACK_CELLS), 0) << k;
}

} // namespace
