// SPDX-License-Identifier: GPL-2.0-or-later
// The value bytes of the layers' globals, read through libdw: the debug
// information's variables (found by their addresses, or their offsets in the
// thread-local block) and their types' members.
#include "kit/program_layouts.h"

#include <dwarf.h>
#include <elfutils/libdw.h>
#include <gelf.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/error_text.h"

namespace {

// Layouts are built only up to this size (arrays of records included).
constexpr uint64_t LARGEST_LAYOUT = uint64_t{1} << 30;
// Types nest no deeper than this (a deeper one is taken for a loop).
constexpr int DEEPEST_TYPE = 64;

// The bytes that hold a value of a type: runs in ascending order, apart from
// one another. `why` says what could not be read when it is not known.
struct layout {
    bool known = false;
    uint64_t size = 0;
    std::vector<program_byte_run> runs;
    std::string why;
};

layout unknown(std::string why)
{
    layout out;
    out.why = std::move(why);
    return out;
}

// Every byte of the value counts.
layout whole(uint64_t size)
{
    if (size > LARGEST_LAYOUT) return unknown("a type of " + std::to_string(size) + " bytes");
    layout out;
    out.known = true;
    out.size = size;
    if (size != 0) out.runs.push_back({0, static_cast<uint32_t>(size)});
    return out;
}

bool dense(const layout& l)
{
    return l.size == 0 || (l.runs.size() == 1 && l.runs[0].begin == 0 && l.runs[0].end == l.size);
}

// Adds a part's runs, moved to `at`, to runs that end at or before it,
// joining a run that meets the last one.
void append_runs(std::vector<program_byte_run>& to, const std::vector<program_byte_run>& part, uint64_t at)
{
    for (const program_byte_run& r : part) {
        const auto begin = static_cast<uint32_t>(at + r.begin);
        const auto end = static_cast<uint32_t>(at + r.end);
        if (!to.empty() && to.back().end == begin)
            to.back().end = end;
        else
            to.push_back({begin, end});
    }
}

// Sorts runs that may overlap (members in any order, or sharing bytes) and
// joins those that meet.
void join_runs(std::vector<program_byte_run>& runs)
{
    std::sort(runs.begin(), runs.end(),
              [](const program_byte_run& a, const program_byte_run& b) { return a.begin < b.begin; });
    size_t kept = 0;
    for (const program_byte_run& r : runs) {
        if (kept != 0 && r.begin <= runs[kept - 1].end)
            runs[kept - 1].end = std::max(runs[kept - 1].end, r.end);
        else
            runs[kept++] = r;
    }
    runs.resize(kept);
}

std::string name_of(Dwarf_Die* die)
{
    const char* name = dwarf_diename(die);
    return name != nullptr ? std::string("'") + name + "'" : "an unnamed type";
}

bool number_attribute(Dwarf_Die* die, unsigned int name, uint64_t& value)
{
    Dwarf_Attribute a;
    Dwarf_Word w = 0;
    if (dwarf_attr(die, name, &a) == nullptr || dwarf_formudata(&a, &w) != 0) return false;
    value = w;
    return true;
}

bool type_of(Dwarf_Die* die, Dwarf_Die& type)
{
    Dwarf_Attribute a;
    return dwarf_attr_integrate(die, DW_AT_type, &a) != nullptr && dwarf_formref_die(&a, &type) != nullptr;
}

// The byte offset of a member or base class in its record (0 where it has
// none, as a union's members); false for an offset that is not a constant
// (a virtual base class).
bool member_offset(Dwarf_Die* member, uint64_t& offset)
{
    offset = 0;
    Dwarf_Attribute a;
    if (dwarf_attr(member, DW_AT_data_member_location, &a) == nullptr) return true;
    Dwarf_Word w = 0;
    if (dwarf_formudata(&a, &w) == 0) {
        offset = w;
        return true;
    }
    // Or the expression of older debug information: the offset added to the
    // record's address.
    Dwarf_Op* ops = nullptr;
    size_t count = 0;
    if (dwarf_getlocation(&a, &ops, &count) != 0 || count != 1 || ops[0].atom != DW_OP_plus_uconst) return false;
    offset = ops[0].number;
    return true;
}

// Bytes [first, end) that hold any bit of a bit-field member; false when its
// place cannot be read.
bool bit_field_bytes(Dwarf_Die* member, uint64_t& first, uint64_t& end)
{
    uint64_t bits = 0, location = 0, first_bit = 0, bit_offset = 0, storage = 0;
    if (!number_attribute(member, DW_AT_bit_size, bits) || bits == 0 || !member_offset(member, location)) return false;
    if (!number_attribute(member, DW_AT_data_bit_offset, first_bit)) {
        first_bit = location * 8;
        if (number_attribute(member, DW_AT_bit_offset, bit_offset)) {
            // Counted from the top of its storage unit (a little-endian target).
            if (!number_attribute(member, DW_AT_byte_size, storage) || storage * 8 < bit_offset + bits) return false;
            first_bit += storage * 8 - bit_offset - bits;
        }
    }
    first = first_bit / 8;
    end = (first_bit + bits + 7) / 8;
    return true;
}

// The layouts of the types met so far, by their entries.
class layout_reader {
public:
    const layout& of(Dwarf_Die* type, int depth = 0)
    {
        const auto it = layouts_.find(type->addr);
        if (it != layouts_.end()) return it->second;
        layout l = compute(type, depth);
        return layouts_.emplace(type->addr, std::move(l)).first->second;
    }

private:
    layout compute(Dwarf_Die* type, int depth)
    {
        if (depth > DEEPEST_TYPE) return unknown("types nested too deep");
        Dwarf_Die t;
        if (dwarf_peel_type(type, &t) != 0) return unknown("a qualifier of no type");
        // A declaration whose definition lies in a type unit.
        Dwarf_Attribute signature;
        Dwarf_Die defined;
        if (dwarf_hasattr(&t, DW_AT_declaration) && dwarf_attr(&t, DW_AT_signature, &signature) != nullptr &&
            dwarf_formref_die(&signature, &defined) != nullptr)
            return of(&defined, depth + 1);
        if (dwarf_hasattr(&t, DW_AT_declaration)) return unknown(name_of(&t) + " is only declared there");
        Dwarf_Word size = 0;
        switch (dwarf_tag(&t)) {
        case DW_TAG_base_type:
        case DW_TAG_enumeration_type:
        case DW_TAG_pointer_type:
        case DW_TAG_reference_type:
        case DW_TAG_rvalue_reference_type:
        case DW_TAG_ptr_to_member_type:
        case DW_TAG_unspecified_type:
        // A union's bytes all count (which member holds its value is not known).
        case DW_TAG_union_type:
            if (dwarf_aggregate_size(&t, &size) != 0) return unknown(name_of(&t) + " without a size");
            return whole(size);
        case DW_TAG_structure_type:
        case DW_TAG_class_type: return record(&t, depth);
        case DW_TAG_array_type: return array(&t, depth);
        default: return unknown("a type of tag " + std::to_string(dwarf_tag(&t)));
        }
    }

    layout record(Dwarf_Die* r, int depth)
    {
        uint64_t size = 0;
        if (!number_attribute(r, DW_AT_byte_size, size)) return unknown(name_of(r) + " without a size");
        layout out = whole(size);
        if (!out.known) return out;
        out.runs.clear(); // the members' bytes only
        Dwarf_Die m;
        for (int more = dwarf_child(r, &m); more == 0; more = dwarf_siblingof(&m, &m)) {
            const int tag = dwarf_tag(&m);
            if (tag == DW_TAG_variant_part) return unknown(name_of(r) + " has variants");
            if ((tag != DW_TAG_member || dwarf_hasattr(&m, DW_AT_declaration)) && tag != DW_TAG_inheritance) continue;
            uint64_t first = 0, end = 0;
            if (dwarf_hasattr(&m, DW_AT_bit_size)) {
                if (!bit_field_bytes(&m, first, end) || end > size)
                    return unknown("a bit-field of " + name_of(r) + " out of place");
                out.runs.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(end)});
                continue;
            }
            Dwarf_Die member_type;
            if (!member_offset(&m, first)) return unknown(name_of(r) + " has a base class at no fixed place");
            if (!type_of(&m, member_type)) return unknown("a member of " + name_of(r) + " without a type");
            const layout& member = of(&member_type, depth + 1);
            if (!member.known) return member;
            if (first > size || member.size > size - first) return unknown("a member of " + name_of(r) + " past its end");
            for (const program_byte_run& run : member.runs)
                out.runs.push_back({static_cast<uint32_t>(first + run.begin), static_cast<uint32_t>(first + run.end)});
        }
        join_runs(out.runs);
        return out;
    }

    layout array(Dwarf_Die* a, int depth)
    {
        Dwarf_Die element_type;
        Dwarf_Word size = 0;
        if (!type_of(a, element_type)) return unknown("an array of no type");
        if (dwarf_hasattr(a, DW_AT_byte_stride) || dwarf_hasattr(a, DW_AT_bit_stride))
            return unknown("an array with gaps between its elements");
        if (dwarf_aggregate_size(a, &size) != 0) return unknown("an array without a length");
        const layout& element = of(&element_type, depth + 1);
        if (!element.known) return element;
        if (dense(element) || size == 0) return whole(size);
        if (element.size == 0 || size % element.size != 0) return unknown("an array's size not a multiple of its element's");
        layout out = whole(size);
        if (!out.known) return out;
        out.runs.clear(); // the elements' value bytes only
        for (uint64_t at = 0; at < size; at += element.size) append_runs(out.runs, element.runs, at);
        return out;
    }

    std::unordered_map<const void*, layout> layouts_;
};

bool address_operation(uint8_t atom)
{
    return atom == DW_OP_addr || atom == DW_OP_addrx || atom == DW_OP_GNU_addr_index;
}

// The value of an operation that names an address or a constant, directly or
// by its index into the unit's table of addresses (where libdw reads an
// address as an address and a constant as a number).
bool operation_value(Dwarf_Attribute* location, Dwarf_Op* op, uint64_t& value)
{
    switch (op->atom) {
    case DW_OP_addr:
    case DW_OP_const1u:
    case DW_OP_const2u:
    case DW_OP_const4u:
    case DW_OP_const8u:
    case DW_OP_constu: value = op->number; return true;
    case DW_OP_addrx:
    case DW_OP_GNU_addr_index:
    case DW_OP_constx:
    case DW_OP_GNU_const_index: {
        Dwarf_Attribute indexed;
        Dwarf_Addr address = 0;
        Dwarf_Word constant = 0;
        const bool is_address = address_operation(op->atom);
        if (location == nullptr || dwarf_getlocation_attr(location, op, &indexed) != 0 ||
            (is_address ? dwarf_formaddr(&indexed, &address) : dwarf_formudata(&indexed, &constant)) != 0)
            return false;
        value = is_address ? address : constant;
        return true;
    }
    default: return false;
    }
}

bool constant_operation(uint8_t atom)
{
    return atom == DW_OP_const1u || atom == DW_OP_const2u || atom == DW_OP_const4u || atom == DW_OP_const8u ||
           atom == DW_OP_constu || atom == DW_OP_constx || atom == DW_OP_GNU_const_index;
}

// The operation that takes the offset below it for one in the current
// thread's block of thread-local variables (GCC's older name for it too).
bool thread_operation(uint8_t atom) { return atom == DW_OP_form_tls_address || atom == DW_OP_GNU_push_tls_address; }

// The parts of a variable's value at fixed places, from its location.
std::vector<program_location_part> variable_parts(Dwarf_Die* variable)
{
    Dwarf_Attribute location;
    Dwarf_Op* ops = nullptr;
    size_t count = 0;
    if (dwarf_attr(variable, DW_AT_location, &location) == nullptr ||
        dwarf_getlocation(&location, &ops, &count) != 0)
        return {};
    return program_location_parts(&location, ops, count);
}

// Calls found(entry, part) for every part at a fixed address of every
// variable under an entry: at namespace scope and the static variables of
// functions.
template <typename F> void each_variable(Dwarf_Die* parent, F& found)
{
    Dwarf_Die child;
    for (int more = dwarf_child(parent, &child); more == 0; more = dwarf_siblingof(&child, &child)) {
        switch (dwarf_tag(&child)) {
        case DW_TAG_variable:
            for (const program_location_part& part : variable_parts(&child)) found(&child, part);
            break;
        case DW_TAG_namespace:
        case DW_TAG_subprogram:
        case DW_TAG_lexical_block: each_variable(&child, found); break;
        default: break;
        }
    }
}

// Sets a global's value bytes from the part of a variable it holds; or says
// why it cannot.
std::string part_layout(layout_reader& types, Dwarf_Die* variable, const program_location_part& part, program_global& g)
{
    if (!part.readable) return "its variable's location is an expression this check does not read";
    if (part.encoded) {
        if (part.end > g.size) return "its variable's flag is larger than its symbol";
        g.value_runs.assign(1, {0, static_cast<uint32_t>(part.end)});
        return "";
    }
    Dwarf_Die type;
    if (!type_of(variable, type)) return "its variable has no type";
    const layout& l = types.of(&type);
    if (!l.known) return l.why;
    // The bytes of the value this symbol holds.
    const uint64_t begin = part.whole ? 0 : part.begin;
    const uint64_t end = part.whole ? l.size : part.end;
    // A part that does not fit the symbol is not trusted; bytes of the symbol
    // past it (a sanitizer's guard bytes) are compared.
    if (end > l.size || begin > end) return "its variable's location lies outside its type";
    if (end - begin > g.size)
        return "its type's " + std::to_string(end - begin) + " bytes are more than its symbol's " + std::to_string(g.size);
    std::vector<program_byte_run> runs;
    for (const program_byte_run& r : l.runs) {
        const uint64_t from = std::max<uint64_t>(r.begin, begin), to = std::min<uint64_t>(r.end, end);
        if (from < to) runs.push_back({static_cast<uint32_t>(from - begin), static_cast<uint32_t>(to - begin)});
    }
    if (end - begin < g.size) append_runs(runs, {{0, static_cast<uint32_t>(g.size - (end - begin))}}, end - begin);
    g.value_runs = std::move(runs); // none for a record without members
    return "";
}

// Where the file's block of thread-local variables lies in its addresses.
struct thread_segment {
    uint64_t address = 0;
    uint64_t size = 0;
};

thread_segment thread_segment_of(Elf* elf)
{
    thread_segment out;
    size_t count = 0;
    if (elf_getphdrnum(elf, &count) != 0) return out;
    for (size_t i = 0; i < count; ++i) {
        GElf_Phdr ph;
        if (gelf_getphdr(elf, static_cast<int>(i), &ph) != nullptr && ph.p_type == PT_TLS) {
            out.address = ph.p_vaddr;
            out.size = ph.p_memsz;
        }
    }
    return out;
}

} // namespace

std::vector<program_location_part> program_location_parts(Dwarf_Attribute* location, Dwarf_Op* ops, size_t count)
{
    std::vector<program_location_part> parts;
    uint64_t offset = 0; // of the piece in the value
    for (size_t first = 0; first < count;) {
        size_t piece = first;
        while (piece < count && ops[piece].atom != DW_OP_piece) ++piece;
        const bool last = piece == count;
        if (last && first != 0) break; // (a piece without its size)
        const uint64_t piece_size = last ? 0 : ops[piece].number;
        program_location_part part;
        part.whole = last;
        part.begin = offset;
        part.end = offset + piece_size;
        Dwarf_Op* op = ops + first;
        const size_t length = piece - first;
        if (length == 2 && constant_operation(op[0].atom) && thread_operation(op[1].atom)) {
            // An offset in the thread-local block.
            part.per_thread = true;
            if (operation_value(location, &op[0], part.address)) parts.push_back(part);
        } else if (length > 0 && address_operation(op[0].atom) && operation_value(location, &op[0], part.address)) {
            if (length >= 3 && op[1].atom == DW_OP_deref_size && op[length - 1].atom == DW_OP_stack_value) {
                part.encoded = true;
                part.begin = 0;
                part.end = op[1].number;
            } else if (length != 1) {
                part.readable = false;
            }
            parts.push_back(part);
        }
        if (last) break;
        offset += piece_size;
        first = piece + 1;
    }
    return parts;
}

bool program_compiler_table(const std::string& name)
{
    for (const char* prefix : {"vtable for ", "typeinfo for ", "typeinfo name for ", "VTT for ", "construction vtable for ",
                               "__const.", "switch.table.", "__unnamed_", "constinit"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

void program_layouts_read(Elf* elf, uintptr_t bias, uintptr_t thread_block, std::vector<program_global>& globals)
{
    // The globals that want a layout by their addresses, the thread-local
    // ones apart: [0] the others, [1] those.
    std::vector<std::pair<uintptr_t, size_t>> by_address[2];
    for (size_t i = 0; i < globals.size(); ++i) {
        if (program_compiler_table(globals[i].name)) continue;
        by_address[globals[i].per_thread ? 1 : 0].emplace_back(globals[i].address, i);
        globals[i].layout_unread = "no variable at its address in the debug information";
    }
    for (auto& list : by_address) std::sort(list.begin(), list.end());

    Dwarf* dwarf = dwarf_begin_elf(elf, DWARF_C_READ, nullptr);
    if (dwarf == nullptr) {
        const std::string why = std::string("the debug information cannot be read: ") + error_text_or_none(dwarf_errmsg(-1));
        for (const auto& list : by_address)
            for (const auto& [address, i] : list) globals[i].layout_unread = why;
        return;
    }
    const thread_segment thread = thread_segment_of(elf);
    layout_reader types;
    std::vector<bool> done(globals.size(), false);
    auto found = [&](Dwarf_Die* variable, const program_location_part& part) {
        uint64_t place = part.address;
        // GCC's split debug information gives a thread-local variable's
        // address in the file in place of its offset (the block's addresses
        // in the file lie past every offset in it).
        if (part.per_thread && place - thread.address < thread.size) place -= thread.address;
        const uintptr_t at = (part.per_thread ? thread_block : bias) + static_cast<uintptr_t>(place);
        const auto& list = by_address[part.per_thread ? 1 : 0];
        auto it = std::lower_bound(list.begin(), list.end(), std::make_pair(at, size_t{0}));
        for (; it != list.end() && it->first == at; ++it) {
            if (done[it->second]) continue;
            program_global& g = globals[it->second];
            g.layout_unread = part_layout(types, variable, part, g);
            done[it->second] = g.layout_unread.empty();
        }
    };
    // Every unit; a skeleton's variables are in its split unit.
    Dwarf_CU* unit = nullptr;
    Dwarf_Half version = 0;
    uint8_t unit_type = 0;
    Dwarf_Die unit_entry, split_entry;
    while (dwarf_get_units(dwarf, unit, &unit, &version, &unit_type, &unit_entry, &split_entry) == 0) {
        if (unit_type == DW_UT_skeleton && split_entry.addr != nullptr)
            each_variable(&split_entry, found);
        else if (unit_type == DW_UT_compile || unit_type == DW_UT_partial)
            each_variable(&unit_entry, found);
    }
    dwarf_end(dwarf);
}
