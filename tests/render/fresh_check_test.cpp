// SPDX-License-Identifier: GPL-2.0-or-later
// The fresh-program check's comparison of the layers' globals: a record's
// padding byte that differs from the program's start passes it, a member's
// byte fails it (a record of the runtime, an element of an array of records,
// a record's member that is a record, and a record inside an array of such
// inside a record of an array, of the render layer); the main thread's copy
// of a layer's thread-local variable is compared. The check's reader of
// layouts on a fixture program whose globals have the layouts no layer has
// today, in each form of debug information; its reading of location
// expressions; and the compiler's own tables it tells apart.
#include <cxxabi.h>
#include <dwarf.h>
#include <fcntl.h>
#include <gelf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "fresh_check_fixture/fresh_check_fixture.h"
#include "hires/png_load.h"
#include "kit/build_info.h"
#include "kit/fresh_program.h"
#include "kit/program_image.h"
#include "kit/program_layouts.h"
#include "render/car_shapes.h"
#include "render/frame_camera.h"
#include "render/shape3d.h"
#include "runtime/runtime_hooks.h"

namespace {

struct padded_global_case {
    const char* check_name; // as the check names the global
    uint8_t* bytes;
    size_t padding_byte; // between two members
    size_t member_byte;
};

// Whether both of the check's comparisons (the one after each test, in place,
// and the reset tests', of two images) name the global.
bool check_names(const std::string& name)
{
    const std::string in_place = program_image_changes_since_start();
    // (A line may add why the global is compared byte by byte.)
    const bool named_in_place = in_place.find(name + "\n") != std::string::npos ||
                                in_place.find(name + " (") != std::string::npos;
    const std::vector<std::string> images = program_image_differences(program_image_at_start(), program_image_take());
    const bool named_in_images = std::find(images.begin(), images.end(), name) != images.end();
    EXPECT_EQ(named_in_place, named_in_images) << name;
    return named_in_place;
}

constexpr size_t HOOK_FLAG = offsetof(runtime_hook_table, resource_load_no_retry);
static_assert(HOOK_FLAG + 1 < offsetof(runtime_hook_table, resource_type_loaders), "padding after the one-byte flag");
constexpr size_t LAST_SHAPE = (GAME_SHAPE_SLOTS - 1) * sizeof(shape3d);
static_assert(offsetof(shape3d, vertex_count) + sizeof(uint16_t) < offsetof(shape3d, vertices),
              "padding after the vertex count");
constexpr size_t GHOST_FLAG = offsetof(frame_view, followed) + offsetof(frame_followed_car, is_ghost);
static_assert(offsetof(frame_followed_car, is_ghost) + 1 < sizeof(frame_followed_car), "padding after the ghost flag");
constexpr size_t LAST_SPHERE = sizeof(car_ground_entry) + offsetof(car_ground_entry, bounds) +
                               offsetof(car_ground_bounds, spheres) + (CAR_GROUND_SPHERES_MAX - 1) * sizeof(car_ground_sphere);
static_assert(std::size(car_ground_offsets) == 2, "the last sphere of the second car");
static_assert(offsetof(car_ground_sphere, centre_y) + sizeof(int16_t) < offsetof(car_ground_sphere, radius),
              "padding after the sphere's centre");

TEST(FreshCheck, ComparesMembersAndLeavesPaddingOut)
{
    ASSERT_GT(program_image_global_count(), 100u) << "the test program's symbol table";
    const padded_global_case cases[] = {
        {"runtime/: runtime_hooks", reinterpret_cast<uint8_t*>(&runtime_hooks), HOOK_FLAG + 1, HOOK_FLAG},
        {"render/: game3dshapes", reinterpret_cast<uint8_t*>(game3dshapes),
         LAST_SHAPE + offsetof(shape3d, vertex_count) + sizeof(uint16_t), LAST_SHAPE + offsetof(shape3d, paint_count) + 1},
        // A member that is a record with padding of its own.
        {"render/: frame_current_view", reinterpret_cast<uint8_t*>(&frame_current_view), GHOST_FLAG + 1, GHOST_FLAG},
        // An array of records whose member is such a record, which holds an
        // array of records with padding.
        {"render/: car_ground_offsets", reinterpret_cast<uint8_t*>(car_ground_offsets),
         LAST_SPHERE + offsetof(car_ground_sphere, centre_y) + sizeof(int16_t),
         LAST_SPHERE + offsetof(car_ground_sphere, radius) + 3},
    };
    for (const padded_global_case& c : cases) {
        SCOPED_TRACE(c.check_name);
        ASSERT_FALSE(check_names(c.check_name)) << "as at the program's start";

        uint8_t& padding = c.bytes[c.padding_byte];
        const uint8_t padding_was = padding;
        padding = static_cast<uint8_t>(padding_was ^ 0xa5);
        EXPECT_FALSE(check_names(c.check_name)) << "a padding byte changed";
        padding = padding_was;

        uint8_t& member = c.bytes[c.member_byte];
        const uint8_t member_was = member;
        member = static_cast<uint8_t>(member_was ^ 0x5a);
        EXPECT_TRUE(check_names(c.check_name)) << "a member's byte changed";
        member = member_was;
    }
}

// A PNG of one pixel whose image data is not deflate data: the decoder
// refuses it and names why. (The decoder reads no chunk's CRC.)
std::vector<uint8_t> png_without_deflate_data()
{
    return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',                                      // signature
            0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0, 0, 0, 0, 0, // 1 x 1, RGBA
            0, 0, 0, 2, 'I', 'D', 'A', 'T', 0, 0, 0, 0, 0, 0,                                   // no deflate data
            0, 0, 0, 0, 'I', 'E', 'N', 'D', 0, 0, 0, 0};
}

// The decoder keeps its failure reason per thread: the check compares the
// main thread's copy, which a decode the decoder refuses on the main thread
// changes and the fresh program (the high-resolution layer's reset) puts
// back; a refusal on another thread leaves it alone.
TEST(FreshCheck, ComparesTheMainThreadsCopyOfAThreadLocal)
{
    const char* reason_name = "hires/png_load.cpp: stbi__g_failure_reason";
    const std::vector<uint8_t> png = png_without_deflate_data();
    auto refuse = [&png] {
        png_picture picture{};
        const char* reason = "";
        EXPECT_EQ(png_decode_checked(png.data(), png.size(), nullptr, nullptr, &picture, &reason), PNG_REFUSED);
        EXPECT_STREQ(reason, "damaged PNG data");
    };
    ASSERT_FALSE(check_names(reason_name)) << "as at the program's start";
    std::thread(refuse).join();
    EXPECT_FALSE(check_names(reason_name)) << "refused on another thread";
    refuse();
    EXPECT_TRUE(check_names(reason_name)) << "refused on the main thread";
    kit_fresh_program();
    EXPECT_FALSE(check_names(reason_name)) << "after the fresh program";
}

// "0-1 4-8": a global's value bytes.
std::string runs_text(const std::vector<program_byte_run>& runs)
{
    std::string text;
    for (const program_byte_run& r : runs)
        text += (text.empty() ? "" : " ") + std::to_string(r.begin) + "-" + std::to_string(r.end);
    return text.empty() ? "none" : text;
}

// Adds a byte after the last of the runs.
void add_byte(std::vector<program_byte_run>& runs, uint32_t at)
{
    if (!runs.empty() && runs.back().end == at)
        ++runs.back().end;
    else
        runs.push_back({at, at + 1});
}

// The bytes of a global whose change the check sees: each byte changed alone
// in a copy of its bytes.
std::string compared_bytes(const program_global& g)
{
    const std::vector<uint8_t> zero(g.size, 0);
    std::vector<program_byte_run> runs;
    for (size_t i = 0; i < g.size; ++i) {
        std::vector<uint8_t> changed = zero;
        changed[i] = 0xff;
        if (!program_global_value_differs(g, zero.data(), changed.data())) continue;
        add_byte(runs, static_cast<uint32_t>(i));
    }
    return runs_text(runs);
}

// The bytes of `count` records in a row that their members hold, found by
// setting every bit of every member of a record of zero bytes: what the
// reader must give.
template <typename T, typename F> std::string member_bytes(F set_every_member, size_t count = 1)
{
    T value;
    std::memset(&value, 0, sizeof value);
    set_every_member(value);
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof value);
    std::vector<program_byte_run> runs;
    for (size_t element = 0; element < count; ++element)
        for (size_t i = 0; i < sizeof(T); ++i)
            if (bytes[i] != 0) add_byte(runs, static_cast<uint32_t>(element * sizeof(T) + i));
    return runs_text(runs);
}

void set_base(fresh_fixture_base& r)
{
    r.tag = 0xff;
    r.count = 0xffff;
}

struct fixture_case {
    const char* name;
    std::string value_bytes;
    bool unread; // no layout: compared byte by byte, and why is said
};

const fixture_case FIXTURE_CASES[] = {
    {"fixture_bits", member_bytes<fresh_fixture_bits>([](fresh_fixture_bits& r) {
         r.head = 0xff;
         r.low = 63;
         r.high = 4095;
         r.tail = 0xffff;
     }),
     false},
    {"fixture_flag", member_bytes<fresh_fixture_flag>([](fresh_fixture_flag& r) {
         r.on = 1;
         r.wide = ~0u;
     }),
     false},
    {"fixture_derived", member_bytes<fresh_fixture_derived>([](fresh_fixture_derived& r) {
         set_base(r);
         r.extra = 0xff;
         r.total = ~0u;
     }),
     false},
    // Every byte of a union counts: which member holds its value is not known.
    {"fixture_union", runs_text({{0, sizeof(fresh_fixture_union)}}), false},
    {"fixture_array", member_bytes<fresh_fixture_array>([](fresh_fixture_array& r) {
         r.count = 0xff;
         for (uint32_t& v : r.values) v = ~0u;
     }),
     false},
    {"fixture_entries", member_bytes<fresh_fixture_entry>([](fresh_fixture_entry& r) {
         set_base(r.base);
         r.flag = 0xff;
     }, FRESH_FIXTURE_ENTRIES),
     false},
    {"fixture_empty", "none", false},
    {"fixture_holds_empty", member_bytes<fresh_fixture_holds_empty>([](fresh_fixture_holds_empty& r) {
         r.before = 0xff;
         r.after = 0xffff;
     }),
     false},
    {"fixture_per_thread", member_bytes<fresh_fixture_base>(set_base), false},
    {"fixture_virtual", runs_text({{0, sizeof(fresh_fixture_virtual)}}), true},
};

// The fixture program's files, each with debug information of its own form.
constexpr const char* FIXTURE_FILES[] = {"fixture_dwarf5.cpp", "fixture_dwarf4.cpp", "fixture_split_dwarf5.cpp",
                                         "fixture_split_dwarf4.cpp"};

// The globals (and thread-local variables) of the fixture program's files as
// its symbol table has them, with the layouts the reader gives them; "where"
// is the file. Empty when the file cannot be read.
std::vector<program_global> fixture_globals()
{
    std::vector<program_global> globals;
    const int fd = open(kit_fresh_check_fixture_path(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return globals;
    elf_version(EV_CURRENT);
    Elf* elf = elf_begin(fd, ELF_C_READ_MMAP, nullptr);
    for (Elf_Scn* scn = nullptr; elf != nullptr && (scn = elf_nextscn(elf, scn)) != nullptr;) {
        GElf_Shdr sh;
        Elf_Data* data = nullptr;
        if (gelf_getshdr(scn, &sh) == nullptr || sh.sh_type != SHT_SYMTAB || sh.sh_entsize == 0 ||
            (data = elf_getdata(scn, nullptr)) == nullptr)
            continue;
        std::string file;
        for (size_t i = 0; i < sh.sh_size / sh.sh_entsize; ++i) {
            GElf_Sym sym;
            const char* raw = gelf_getsym(data, static_cast<int>(i), &sym) != nullptr
                                  ? elf_strptr(elf, sh.sh_link, sym.st_name)
                                  : nullptr;
            if (raw == nullptr) continue;
            const int type = GELF_ST_TYPE(sym.st_info);
            if (type == STT_FILE) file = raw;
            const bool fixture_file =
                std::find(std::begin(FIXTURE_FILES), std::end(FIXTURE_FILES), file) != std::end(FIXTURE_FILES);
            if ((type != STT_OBJECT && type != STT_TLS) || !fixture_file) continue;
            int status = 0;
            char* name = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
            globals.push_back({status == 0 && name != nullptr ? name : raw, file, static_cast<uintptr_t>(sym.st_value),
                               sym.st_size, type == STT_TLS, {{0, static_cast<uint32_t>(sym.st_size)}}, {}});
            std::free(name);
        }
    }
    // Not loaded: nothing added to its addresses; its thread-local variables
    // lie at their offsets.
    if (elf != nullptr) program_layouts_read(elf, 0, 0, globals);
    elf_end(elf);
    close(fd);
    return globals;
}

// The reader gives every global of the fixture its value bytes, in every
// form of debug information: bit-fields (DWARF 4's old form of their place
// too), a base class, a union, arrays in and of records, empty records, a
// thread-local variable (at an offset in the thread's block); and, for a
// base class at no fixed place, says why it cannot.
TEST(FreshCheck, ReadsTheLayoutsOfTheFixture)
{
    const std::vector<program_global> globals = fixture_globals();
    ASSERT_FALSE(globals.empty()) << "the fixture program " << kit_fresh_check_fixture_path();
    for (const char* file : FIXTURE_FILES) {
        for (const fixture_case& c : FIXTURE_CASES) {
            SCOPED_TRACE(std::string(file) + ": " + c.name);
            const auto g = std::find_if(globals.begin(), globals.end(), [&](const program_global& x) {
                return x.where == file && x.name == c.name;
            });
            ASSERT_NE(g, globals.end()) << "not in the fixture's symbol table";
            EXPECT_EQ(compared_bytes(*g), c.value_bytes) << "the bytes the check compares";
            if (c.unread)
                EXPECT_NE(g->layout_unread, "") << "why its layout is not read";
            else
                EXPECT_EQ(g->layout_unread, "");
        }
    }
}

// "thread+0x10 0-4", "0x2000 whole", "0x3000 flag of 1 bytes", "0x4000 unread".
std::string part_text(const program_location_part& p)
{
    char address[32];
    std::snprintf(address, sizeof address, "0x%llx", static_cast<unsigned long long>(p.address));
    std::string text = (p.per_thread ? "thread+" : "") + std::string(address);
    if (!p.readable) return text + " unread";
    if (p.encoded) return text + " flag of " + std::to_string(p.end) + " bytes";
    return text + (p.whole ? " whole" : " " + std::to_string(p.begin) + "-" + std::to_string(p.end));
}

struct location_case {
    const char* what;
    std::vector<Dwarf_Op> ops;
    std::vector<std::string> parts;
};

// The parts of a variable that its location expression gives: one address;
// an offset in the thread-local block (both operations that take one); a
// record split into pieces (a member of its own, a flag made of a member,
// another member after it, a member not kept); an expression this reader
// does not know; an address by index without the unit that resolves it.
TEST(FreshCheck, ReadsLocationExpressions)
{
    auto op = [](uint8_t atom, Dwarf_Word number = 0) { return Dwarf_Op{atom, number, 0, 0}; };
    const location_case cases[] = {
        {"an address", {op(DW_OP_addr, 0x2000)}, {"0x2000 whole"}},
        {"a thread-local offset", {op(DW_OP_const8u, 0x10), op(DW_OP_form_tls_address)}, {"thread+0x10 whole"}},
        {"a thread-local offset, GCC's older form", {op(DW_OP_const4u, 0x18), op(DW_OP_GNU_push_tls_address)},
         {"thread+0x18 whole"}},
        {"pieces",
         {op(DW_OP_addr, 0x2000), op(DW_OP_piece, 4),
          op(DW_OP_addr, 0x3000), op(DW_OP_deref_size, 1), op(DW_OP_constu, 7), op(DW_OP_mul), op(DW_OP_stack_value),
          op(DW_OP_piece, 4),
          op(DW_OP_addr, 0x4000), op(DW_OP_piece, 2),
          op(DW_OP_piece, 2),
          op(DW_OP_addr, 0x5000), op(DW_OP_piece, 4)},
         {"0x2000 0-4", "0x3000 flag of 1 bytes", "0x4000 8-10", "0x5000 12-16"}},
        {"an expression not read", {op(DW_OP_addr, 0x2000), op(DW_OP_plus_uconst, 4)}, {"0x2000 unread"}},
        {"an address by index, no unit", {op(DW_OP_addrx, 0)}, {}},
    };
    for (const location_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Dwarf_Op> ops = c.ops;
        std::vector<std::string> parts;
        for (const program_location_part& p : program_location_parts(nullptr, ops.data(), ops.size()))
            parts.push_back(part_text(p));
        EXPECT_EQ(parts, c.parts);
    }
}

// The compiler's own tables (GCC's and clang's) are told apart from the
// layers' globals, whose names may start alike.
TEST(FreshCheck, TellsTheCompilersTablesApart)
{
    const struct {
        const char* name;
        bool compiler_table;
    } cases[] = {
        {"vtable for shape_viewer_screen", true},
        {"typeinfo for shape_viewer_screen", true},
        {"typeinfo name for shape_viewer_screen", true},
        {"VTT for a", true},
        {"construction vtable for a-in-b", true},
        {"__const.frame_scene_draw.corners", true}, // a local array's initial value
        {"switch.table._Z12surface_kindi", true},
        {"switch.table._Z12surface_kindi.12", true},
        {"__unnamed_1", true}, // AddressSanitizer's record of a global
        {"constinit", true},
        {"constinit.3", true},
        {"game3dshapes", false},
        {"switch_positions", false},
        {"const_tables", false},
        {"vtable_slots", false},
    };
    for (const auto& c : cases) EXPECT_EQ(program_compiler_table(c.name), c.compiler_table) << c.name;
}

} // namespace
