// SPDX-License-Identifier: GPL-2.0-or-later
// The test program's symbol table (the ELF file of the running program, read
// through libelf): its writable globals and the main thread's copies of its
// thread-local variables, attributed to the layers' source files, with the
// bytes that hold their value (kit/program_layouts.cpp), and its functions.
#include "kit/program_symbols.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <gelf.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "kit/program_layouts.h"

namespace {

namespace fs = std::filesystem;

// The folders of the layers whose globals count.
constexpr const char* LAYER_FOLDERS[] = {"platform", "runtime", "simulation", "render", "hires", "audio", "shell"};

struct program_function {
    uintptr_t address;
    size_t size;
    std::string raw;
};

struct symbol_table {
    bool read = false;
    std::vector<program_global> globals;
    std::vector<program_function> functions; // by address
};

// The source folder, as the build names it.
fs::path source_root() { return MOLTAVEX_SOURCE_DIR; }

// The layers' sources: base names of the source files with "layer/name",
// and for every identifier of their text the lowest layer that names it
// (layers link only downward, so a global's own layer is the lowest one
// whose sources name it; a name no layer uses belongs to the tests).
struct layer_sources {
    std::vector<std::pair<std::string, std::string>> files;
    std::unordered_map<std::string, int> lowest_layer;
};

bool identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

layer_sources read_layer_sources()
{
    layer_sources out;
    for (int layer = 0; layer < static_cast<int>(std::size(LAYER_FOLDERS)); ++layer) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(source_root() / LAYER_FOLDERS[layer], ec), end; !ec && it != end;
             it.increment(ec)) {
            const fs::path& path = it->path();
            if (path.extension() != ".cpp" && path.extension() != ".h") continue;
            if (path.extension() == ".cpp")
                out.files.emplace_back(path.filename().string(),
                                       std::string(LAYER_FOLDERS[layer]) + "/" + path.filename().string());
            std::ifstream in(path, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (size_t i = 0; i < text.size();) {
                if (!identifier_char(text[i])) {
                    ++i;
                    continue;
                }
                size_t j = i;
                while (j < text.size() && identifier_char(text[j])) ++j;
                out.lowest_layer.emplace(text.substr(i, j - i), layer); // keeps the first, lowest layer
                i = j;
            }
        }
    }
    return out;
}

// The identifier that names a global's owner in the sources: the first part
// of its name, the class or namespace that holds it ("a::b" -> "a", which the
// layer that defines it names; its last part may be any layer's word), or a
// function's for the function's static ("f(int)::v" -> "f").
std::string owner_name(const std::string& name)
{
    size_t end = 0;
    while (end < name.size() && identifier_char(name[end])) ++end;
    return name.substr(0, end);
}

// The demangled name; a suffix that an optimiser gave a part of a global (a
// record split into globals of its members: "x.0") follows the name.
std::string demangle(const char* name)
{
    int status = 0;
    const char* suffix = "";
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const char* dot = std::strchr(name, '.');
    if ((status != 0 || plain == nullptr) && dot != nullptr) {
        plain = abi::__cxa_demangle(std::string(name, dot).c_str(), nullptr, nullptr, &status);
        suffix = dot;
    }
    if (status != 0 || plain == nullptr) return name;
    std::string s = std::string(plain) + suffix;
    std::free(plain);
    return s;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Globals with external names that belong to the test program rather than to
// a layer: GoogleTest, the test kit, the standard library, guard variables and
// copies of the C library's data.
bool test_side_global(const char* raw, const std::string& name)
{
    if (std::strchr(raw, '@') != nullptr) return true;
    if (starts_with(raw, "_ZGV") || starts_with(raw, "__") || starts_with(raw, "_IO_")) return true;
    for (const char* prefix : {"testing::", "std::", "__gnu", "kit_", "game_session::", "(anonymous namespace)::",
                               "guard variable for "}) {
        if (starts_with(name, prefix)) return true;
    }
    for (const char* exact : {"stdout", "stderr", "stdin", "environ", "optarg", "optind", "opterr", "optopt"}) {
        if (name == exact) return true;
    }
    return false;
}

// State of a dependency compiled into a layer's file that the layer calls
// and cannot reach to reset: stb_image's and stb_vorbis's own tables, and the
// message stb_image writes an unknown chunk's name into. Their thread-local
// variables count (stb_image's failure reason: the layer's reset puts it
// back).
bool dependency_internal(const std::string& where, const std::string& name, bool per_thread)
{
    if (per_thread) return false;
    return name.find("stbi__") != std::string::npos || where.find("stb_vorbis") != std::string::npos;
}

// Where the loader put the program: what it added to the addresses of its
// file, and the main thread's copy of its block of thread-local variables (0
// when it has none).
struct program_place {
    uintptr_t bias = 0;
    uintptr_t thread_block = 0;
};

int main_program_place(dl_phdr_info* info, size_t, void* data)
{
    auto* place = static_cast<program_place*>(data);
    place->bias = info->dlpi_addr;
    place->thread_block = reinterpret_cast<uintptr_t>(info->dlpi_tls_data); // the calling thread's
    return 1; // the first entry is the program itself
}

program_place place_of_program()
{
    program_place place;
    dl_iterate_phdr(main_program_place, &place);
    return place;
}

// Taken while the program starts, on the main thread, so that the table
// holds the main thread's thread-local variables whichever thread reads it
// first.
const program_place main_program = place_of_program();

void read_symbols(symbol_table& t)
{
    const layer_sources sources = read_layer_sources();
    auto layer_file_of = [&sources](const char* base) -> std::string {
        for (const auto& f : sources.files) {
            if (f.first == base) return f.second;
        }
        return {};
    };

    const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    elf_version(EV_CURRENT);
    Elf* elf = elf_begin(fd, ELF_C_READ_MMAP, nullptr);
    if (elf == nullptr || elf_kind(elf) != ELF_K_ELF) {
        elf_end(elf);
        close(fd);
        return;
    }
    const uintptr_t bias = main_program.bias;

    // The flags of every section, by index.
    std::vector<uint64_t> section_flags;
    for (Elf_Scn* scn = nullptr; (scn = elf_nextscn(elf, scn)) != nullptr;) {
        GElf_Shdr sh;
        if (gelf_getshdr(scn, &sh) == nullptr) continue;
        const size_t index = elf_ndxscn(scn);
        if (section_flags.size() <= index) section_flags.resize(index + 1, 0);
        section_flags[index] = sh.sh_flags;
    }
    for (Elf_Scn* scn = nullptr; (scn = elf_nextscn(elf, scn)) != nullptr;) {
        GElf_Shdr sh;
        if (gelf_getshdr(scn, &sh) == nullptr || sh.sh_type != SHT_SYMTAB || sh.sh_entsize == 0) continue;
        Elf_Data* data = elf_getdata(scn, nullptr);
        if (data == nullptr) continue;
        const size_t count = sh.sh_size / sh.sh_entsize;
        std::string file; // the layer file of the local symbols that follow, "" for others
        for (size_t i = 0; i < count; ++i) {
            GElf_Sym sym;
            if (gelf_getsym(data, static_cast<int>(i), &sym) == nullptr) continue;
            const char* raw = elf_strptr(elf, sh.sh_link, sym.st_name);
            if (raw == nullptr) continue;
            const int type = GELF_ST_TYPE(sym.st_info);
            if (type == STT_FILE) {
                file = layer_file_of(raw);
                continue;
            }
            if (sym.st_shndx == SHN_UNDEF || sym.st_shndx >= section_flags.size()) continue;
            if (type == STT_FUNC) {
                t.functions.push_back({bias + sym.st_value, sym.st_size, raw});
                continue;
            }
            // A thread-local variable (in a section of the thread-local
            // block): its value is its offset in the block.
            const bool per_thread = type == STT_TLS;
            if ((type != STT_OBJECT && !per_thread) || sym.st_size == 0) continue;
            if (per_thread && main_program.thread_block == 0) continue;
            const uint64_t flags = section_flags[sym.st_shndx];
            if ((flags & SHF_WRITE) == 0 || (flags & SHF_ALLOC) == 0) continue;
            if (((flags & SHF_TLS) != 0) != per_thread) continue;
            const std::string name = demangle(raw);
            std::string where;
            if (GELF_ST_BIND(sym.st_info) == STB_LOCAL) {
                if (file.empty()) continue;
                where = file;
            } else {
                if (test_side_global(raw, name)) continue;
                const auto layer = sources.lowest_layer.find(owner_name(name));
                if (layer == sources.lowest_layer.end()) continue;
                where = std::string(LAYER_FOLDERS[layer->second]) + "/";
            }
            if (dependency_internal(where, name, per_thread)) continue;
            const uintptr_t address = (per_thread ? main_program.thread_block : bias) + sym.st_value;
            t.globals.push_back({name, where, address, sym.st_size, per_thread,
                                 {{0, static_cast<uint32_t>(sym.st_size)}}, {}});
        }
    }
    program_layouts_read(elf, bias, main_program.thread_block, t.globals);
    elf_end(elf);
    close(fd);
    std::sort(t.functions.begin(), t.functions.end(),
              [](const program_function& a, const program_function& b) { return a.address < b.address; });
}

symbol_table& table()
{
    static symbol_table t;
    if (!t.read) {
        t.read = true;
        read_symbols(t);
    }
    return t;
}

} // namespace

const std::vector<program_global>& program_layer_globals() { return table().globals; }

std::string program_function_at(uintptr_t address)
{
    const auto& functions = table().functions;
    auto it = std::upper_bound(functions.begin(), functions.end(), address,
                               [](uintptr_t a, const program_function& f) { return a < f.address; });
    if (it == functions.begin()) return "?";
    --it;
    if (address >= it->address + std::max<size_t>(it->size, 1)) return "?";
    std::string name = demangle(it->raw.c_str());
    // Only the function's name: its parameter list says little here.
    const size_t paren = name.find('(');
    if (paren != std::string::npos && paren > 0) name.erase(paren);
    return name;
}

std::string program_call_stack(int depth)
{
    constexpr int MAX_FRAMES = 64;
    void* frames[MAX_FRAMES];
    const int count = backtrace(frames, MAX_FRAMES);
    std::string text;
    int shown = 0;
    // Frame 0 is this function, frame 1 its caller.
    for (int i = 2; i < count && shown < depth; ++i) {
        // A return address points just past its call.
        const std::string name = program_function_at(reinterpret_cast<uintptr_t>(frames[i]) - 1);
        if (!text.empty()) text += " <- ";
        text += name;
        ++shown;
    }
    return text;
}
