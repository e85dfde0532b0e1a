// SPDX-License-Identifier: GPL-2.0-or-later
// The value bytes of the layers' globals: the DWARF entries of the program's
// variables (found by their addresses) and the member layouts of their types.
#include "kit/program_layouts.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

// The DWARF tags, attributes and forms read here.
enum : uint32_t {
    TAG_ARRAY = 0x01,
    TAG_CLASS = 0x02,
    TAG_ENUMERATION = 0x04,
    TAG_MEMBER = 0x0d,
    TAG_POINTER = 0x0f,
    TAG_REFERENCE = 0x10,
    TAG_STRUCTURE = 0x13,
    TAG_TYPEDEF = 0x16,
    TAG_UNION = 0x17,
    TAG_INHERITANCE = 0x1c,
    TAG_PTR_TO_MEMBER = 0x1f,
    TAG_SUBRANGE = 0x21,
    TAG_BASE = 0x24,
    TAG_CONST = 0x26,
    TAG_VARIANT_PART = 0x33,
    TAG_VARIABLE = 0x34,
    TAG_VOLATILE = 0x35,
    TAG_RESTRICT = 0x37,
    TAG_UNSPECIFIED = 0x3b,
    TAG_RVALUE_REFERENCE = 0x42,
    TAG_ATOMIC = 0x47,
};
enum : uint32_t {
    AT_LOCATION = 0x02,
    AT_BYTE_SIZE = 0x0b,
    AT_BIT_OFFSET = 0x0c,
    AT_BIT_SIZE = 0x0d,
    AT_LOWER_BOUND = 0x22,
    AT_UPPER_BOUND = 0x2f,
    AT_ABSTRACT_ORIGIN = 0x31,
    AT_COUNT = 0x37,
    AT_DATA_MEMBER_LOCATION = 0x38,
    AT_DECLARATION = 0x3c,
    AT_DECLARATION_OF = 0x47, // a definition names its declaration
    AT_TYPE = 0x49,
    AT_BYTE_STRIDE = 0x51,
    AT_DATA_BIT_OFFSET = 0x6b,
};
enum : uint32_t {
    FORM_ADDR = 0x01,
    FORM_BLOCK2 = 0x03,
    FORM_BLOCK4 = 0x04,
    FORM_DATA2 = 0x05,
    FORM_DATA4 = 0x06,
    FORM_DATA8 = 0x07,
    FORM_STRING = 0x08,
    FORM_BLOCK = 0x09,
    FORM_BLOCK1 = 0x0a,
    FORM_DATA1 = 0x0b,
    FORM_FLAG = 0x0c,
    FORM_SDATA = 0x0d,
    FORM_STRP = 0x0e,
    FORM_UDATA = 0x0f,
    FORM_REF_ADDR = 0x10,
    FORM_REF1 = 0x11,
    FORM_REF2 = 0x12,
    FORM_REF4 = 0x13,
    FORM_REF8 = 0x14,
    FORM_REF_UDATA = 0x15,
    FORM_INDIRECT = 0x16,
    FORM_SEC_OFFSET = 0x17,
    FORM_EXPRLOC = 0x18,
    FORM_FLAG_PRESENT = 0x19,
    FORM_STRX = 0x1a,
    FORM_ADDRX = 0x1b,
    FORM_REF_SUP4 = 0x1c,
    FORM_STRP_SUP = 0x1d,
    FORM_DATA16 = 0x1e,
    FORM_LINE_STRP = 0x1f,
    FORM_REF_SIG8 = 0x20,
    FORM_IMPLICIT_CONST = 0x21,
    FORM_LOCLISTX = 0x22,
    FORM_RNGLISTX = 0x23,
    FORM_REF_SUP8 = 0x24,
    FORM_STRX1 = 0x25,
    FORM_STRX2 = 0x26,
    FORM_STRX3 = 0x27,
    FORM_STRX4 = 0x28,
    FORM_ADDRX1 = 0x29,
    FORM_ADDRX2 = 0x2a,
    FORM_ADDRX3 = 0x2b,
    FORM_ADDRX4 = 0x2c,
    FORM_GNU_ADDR_INDEX = 0x1f01,
    FORM_GNU_STR_INDEX = 0x1f02,
    FORM_GNU_REF_ALT = 0x1f20,
    FORM_GNU_STRP_ALT = 0x1f21,
};
constexpr uint8_t OP_ADDR = 0x03;
constexpr uint8_t OP_PLUS_UCONST = 0x23;

// Layouts are built only up to this size (arrays of records included).
constexpr uint64_t LARGEST_LAYOUT = uint64_t{1} << 30;

// Bytes read in order; running past the end marks the reader bad.
struct reader {
    const uint8_t* at;
    const uint8_t* end;
    bool bad = false;

    uint64_t fixed(int n)
    {
        if (end - at < n) return fail();
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(at[i]) << (8 * i);
        at += n;
        return v;
    }
    uint64_t uleb()
    {
        uint64_t v = 0;
        for (int shift = 0; at < end; shift += 7) {
            const uint8_t b = *at++;
            if (shift < 64) v |= static_cast<uint64_t>(b & 0x7f) << shift;
            if ((b & 0x80) == 0) return v;
        }
        return fail();
    }
    int64_t sleb()
    {
        uint64_t v = 0;
        int shift = 0;
        while (at < end) {
            const uint8_t b = *at++;
            if (shift < 64) v |= static_cast<uint64_t>(b & 0x7f) << shift;
            shift += 7;
            if ((b & 0x80) == 0) {
                if (shift < 64 && (b & 0x40) != 0) v |= ~uint64_t{0} << shift;
                return static_cast<int64_t>(v);
            }
        }
        return static_cast<int64_t>(fail());
    }
    void skip(uint64_t n)
    {
        if (static_cast<uint64_t>(end - at) < n)
            fail();
        else
            at += n;
    }
    void skip_string()
    {
        const void* nul = std::memchr(at, 0, static_cast<size_t>(end - at));
        if (nul == nullptr)
            fail();
        else
            at = static_cast<const uint8_t*>(nul) + 1;
    }
    uint64_t fail()
    {
        bad = true;
        at = end;
        return 0;
    }
};

struct attribute_spec {
    uint32_t name;
    uint32_t form;
    int64_t implicit;
};
struct abbreviation {
    uint32_t tag = 0; // 0: no such code
    bool children = false;
    std::vector<attribute_spec> attributes;
    int64_t fixed_size = -1; // of the attributes' values when no form has a length of its own
};
using abbreviation_table = std::vector<abbreviation>; // by code

struct unit {
    uint64_t begin; // of its header, in .debug_info
    uint64_t end;
    int offset_size;
    int address_size;
    const abbreviation_table* abbreviations;
};

// What an entry says about a type, a member or a variable (the attributes
// read here; 0 for a reference that is absent).
struct entry {
    uint64_t offset = 0;
    uint32_t tag = 0; // 0: the end of a list of children
    bool children = false;
    bool declaration = false;
    bool unreadable = false; // an attribute read here came in a form it cannot use
    bool has_byte_size = false, has_member_location = false, has_bit_size = false, has_data_bit_offset = false;
    bool has_bit_offset = false, has_count = false, has_upper_bound = false, has_byte_stride = false;
    bool has_address = false;
    uint64_t byte_size = 0, member_location = 0, bit_size = 0, data_bit_offset = 0, bit_offset = 0;
    uint64_t count = 0, byte_stride = 0, address = 0;
    int64_t upper_bound = 0, lower_bound = 0;
    uint64_t type = 0, declaration_of = 0, abstract_origin = 0;
};

// An attribute's value: a constant, a reference (to an offset of
// .debug_info), a block or expression, or none of those.
struct value {
    enum { OTHER, CONSTANT, SIGNED, REFERENCE, BLOCK } kind = OTHER;
    uint64_t number = 0;
    const uint8_t* block = nullptr;
    uint64_t length = 0;
};

class debug_info {
public:
    debug_info(const uint8_t* info, size_t info_size, const uint8_t* abbrev, size_t abbrev_size)
        : info_(info), info_size_(info_size), abbrev_(abbrev), abbrev_size_(abbrev_size)
    {
    }

    // Every variable entry at a fixed address: calls found(address, entry
    // offset). Reads the units' headers on the way.
    template <typename F> void each_variable_at_address(F found);
    // The type of a variable entry, through its declaration or origin (0: none).
    uint64_t variable_type(uint64_t offset);
    // Bytes that hold a value of the type, `size` of them (false: unknown).
    struct layout {
        bool known = false;
        uint64_t size = 0;
        bool dense = true;          // every byte holds the value
        std::vector<uint8_t> value; // when not dense: 1 for a byte of the value
    };
    const layout& type_layout(uint64_t type, int depth = 0);

private:
    static layout whole(uint64_t size); // every byte of the value counts
    layout record_layout(const entry& e, reader& r, const unit& u, int depth);
    layout array_layout(const entry& e, reader& r, const unit& u, int depth);
    const abbreviation_table* abbreviations_at(uint64_t offset, int offset_size, int address_size);
    bool read_value(reader& r, uint32_t form, int64_t implicit, const unit& u, value& v, int depth = 0);
    void read_entry(reader& r, const unit& u, entry& e);
    bool entry_at(uint64_t offset, entry& e, reader& r, const unit*& u);
    bool skip_children(reader& r, const unit& u);
    layout compute_layout(uint64_t type, int depth);

    const uint8_t* info_;
    size_t info_size_;
    const uint8_t* abbrev_;
    size_t abbrev_size_;
    std::vector<unit> units_; // by offset
    std::unordered_map<uint64_t, abbreviation_table> tables_;
    std::unordered_map<uint64_t, layout> layouts_;
};

// Bytes of a value of the form, or -1 when the value says its own length.
int form_size(uint32_t form, int offset_size, int address_size)
{
    switch (form) {
    case FORM_FLAG_PRESENT:
    case FORM_IMPLICIT_CONST: return 0;
    case FORM_DATA1:
    case FORM_FLAG:
    case FORM_REF1:
    case FORM_STRX1:
    case FORM_ADDRX1: return 1;
    case FORM_DATA2:
    case FORM_REF2:
    case FORM_STRX2:
    case FORM_ADDRX2: return 2;
    case FORM_STRX3:
    case FORM_ADDRX3: return 3;
    case FORM_DATA4:
    case FORM_REF4:
    case FORM_STRX4:
    case FORM_ADDRX4:
    case FORM_REF_SUP4: return 4;
    case FORM_DATA8:
    case FORM_REF8:
    case FORM_REF_SIG8:
    case FORM_REF_SUP8: return 8;
    case FORM_DATA16: return 16;
    case FORM_ADDR: return address_size;
    case FORM_STRP:
    case FORM_LINE_STRP:
    case FORM_SEC_OFFSET:
    case FORM_STRP_SUP:
    case FORM_REF_ADDR:
    case FORM_GNU_REF_ALT:
    case FORM_GNU_STRP_ALT: return offset_size;
    default: return -1;
    }
}

const abbreviation_table* debug_info::abbreviations_at(uint64_t offset, int offset_size, int address_size)
{
    // (Kept by offset and the unit's sizes, which the fixed sizes depend on.)
    const uint64_t key = offset << 8 | static_cast<uint64_t>(offset_size) << 4 | static_cast<uint64_t>(address_size);
    auto it = tables_.find(key);
    if (it != tables_.end()) return &it->second;
    if (offset >= abbrev_size_) return nullptr;
    abbreviation_table table;
    reader r{abbrev_ + offset, abbrev_ + abbrev_size_};
    for (;;) {
        const uint64_t code = r.uleb();
        if (code == 0 || r.bad) break;
        if (code > 1u << 20) return nullptr;
        abbreviation a;
        a.tag = static_cast<uint32_t>(r.uleb());
        a.children = r.fixed(1) != 0;
        for (;;) {
            const uint32_t name = static_cast<uint32_t>(r.uleb());
            const uint32_t form = static_cast<uint32_t>(r.uleb());
            if (r.bad) return nullptr;
            if (name == 0 && form == 0) break;
            const int64_t implicit = form == FORM_IMPLICIT_CONST ? r.sleb() : 0;
            a.attributes.push_back({name, form, implicit});
        }
        a.fixed_size = 0;
        for (const attribute_spec& spec : a.attributes) {
            const int size = form_size(spec.form, offset_size, address_size);
            if (size < 0) {
                a.fixed_size = -1;
                break;
            }
            a.fixed_size += size;
        }
        if (table.size() <= code) table.resize(code + 1);
        table[code] = std::move(a);
    }
    return &tables_.emplace(key, std::move(table)).first->second;
}

bool debug_info::read_value(reader& r, uint32_t form, int64_t implicit, const unit& u, value& v, int depth)
{
    v = value{};
    auto constant = [&v](uint64_t n) {
        v.kind = value::CONSTANT;
        v.number = n;
    };
    auto reference = [&v](uint64_t n) {
        v.kind = value::REFERENCE;
        v.number = n;
    };
    auto block = [&v, &r](uint64_t n) {
        v.kind = value::BLOCK;
        v.block = r.at;
        v.length = n;
        r.skip(n);
    };
    switch (form) {
    case FORM_ADDR: r.fixed(u.address_size); break;
    case FORM_DATA1: constant(r.fixed(1)); break;
    case FORM_DATA2: constant(r.fixed(2)); break;
    case FORM_DATA4: constant(r.fixed(4)); break;
    case FORM_DATA8: constant(r.fixed(8)); break;
    case FORM_UDATA: constant(r.uleb()); break;
    case FORM_SDATA:
        v.kind = value::SIGNED;
        v.number = static_cast<uint64_t>(r.sleb());
        break;
    case FORM_IMPLICIT_CONST:
        v.kind = value::SIGNED;
        v.number = static_cast<uint64_t>(implicit);
        break;
    case FORM_DATA16: r.skip(16); break;
    case FORM_FLAG: constant(r.fixed(1)); break;
    case FORM_FLAG_PRESENT: constant(1); break;
    case FORM_REF1: reference(u.begin + r.fixed(1)); break;
    case FORM_REF2: reference(u.begin + r.fixed(2)); break;
    case FORM_REF4: reference(u.begin + r.fixed(4)); break;
    case FORM_REF8: reference(u.begin + r.fixed(8)); break;
    case FORM_REF_UDATA: reference(u.begin + r.uleb()); break;
    case FORM_REF_ADDR: reference(r.fixed(u.offset_size)); break;
    case FORM_BLOCK1: block(r.fixed(1)); break;
    case FORM_BLOCK2: block(r.fixed(2)); break;
    case FORM_BLOCK4: block(r.fixed(4)); break;
    case FORM_BLOCK:
    case FORM_EXPRLOC: block(r.uleb()); break;
    case FORM_STRING: r.skip_string(); break;
    case FORM_STRP:
    case FORM_LINE_STRP:
    case FORM_SEC_OFFSET:
    case FORM_STRP_SUP:
    case FORM_GNU_REF_ALT:
    case FORM_GNU_STRP_ALT: r.fixed(u.offset_size); break;
    case FORM_STRX:
    case FORM_ADDRX:
    case FORM_LOCLISTX:
    case FORM_RNGLISTX:
    case FORM_GNU_ADDR_INDEX:
    case FORM_GNU_STR_INDEX: r.uleb(); break;
    case FORM_STRX1:
    case FORM_ADDRX1: r.fixed(1); break;
    case FORM_STRX2:
    case FORM_ADDRX2: r.fixed(2); break;
    case FORM_STRX3:
    case FORM_ADDRX3: r.fixed(3); break;
    case FORM_STRX4:
    case FORM_ADDRX4:
    case FORM_REF_SUP4: r.fixed(4); break;
    case FORM_REF_SIG8:
    case FORM_REF_SUP8: r.fixed(8); break;
    case FORM_INDIRECT:
        if (depth > 2) return false;
        return read_value(r, static_cast<uint32_t>(r.uleb()), 0, u, v, depth + 1);
    default: return false;
    }
    return !r.bad;
}

void debug_info::read_entry(reader& r, const unit& u, entry& e)
{
    e = entry{};
    e.offset = static_cast<uint64_t>(r.at - info_);
    const uint64_t code = r.uleb();
    if (code == 0 || r.bad) return;
    if (code >= u.abbreviations->size() || (*u.abbreviations)[code].tag == 0) {
        r.fail();
        return;
    }
    const abbreviation& a = (*u.abbreviations)[code];
    e.tag = a.tag;
    e.children = a.children;
    for (const attribute_spec& spec : a.attributes) {
        value v;
        if (!read_value(r, spec.form, spec.implicit, u, v)) {
            r.fail();
            return;
        }
        const bool number = v.kind == value::CONSTANT || v.kind == value::SIGNED;
        switch (spec.name) {
        case AT_BYTE_SIZE:
            e.has_byte_size = number;
            e.byte_size = v.number;
            break;
        case AT_BIT_SIZE:
            e.has_bit_size = number;
            e.bit_size = v.number;
            break;
        case AT_DATA_BIT_OFFSET:
            e.has_data_bit_offset = number;
            e.data_bit_offset = v.number;
            break;
        case AT_BIT_OFFSET:
            e.has_bit_offset = number;
            e.bit_offset = v.number;
            break;
        case AT_COUNT:
            e.has_count = number;
            e.count = v.number;
            break;
        case AT_UPPER_BOUND:
            e.has_upper_bound = number;
            e.upper_bound = static_cast<int64_t>(v.number);
            break;
        case AT_LOWER_BOUND: e.lower_bound = number ? static_cast<int64_t>(v.number) : 0; break;
        case AT_BYTE_STRIDE:
            e.has_byte_stride = true;
            e.byte_stride = v.number;
            if (!number) e.unreadable = true;
            break;
        case AT_DECLARATION: e.declaration = v.number != 0; break;
        case AT_TYPE: e.type = v.kind == value::REFERENCE ? v.number : 0; break;
        case AT_DECLARATION_OF: e.declaration_of = v.kind == value::REFERENCE ? v.number : 0; break;
        case AT_ABSTRACT_ORIGIN: e.abstract_origin = v.kind == value::REFERENCE ? v.number : 0; break;
        case AT_DATA_MEMBER_LOCATION:
            if (number) {
                e.has_member_location = true;
                e.member_location = v.number;
            } else if (v.kind == value::BLOCK && v.length >= 1 && v.block[0] == OP_PLUS_UCONST) {
                reader b{v.block + 1, v.block + v.length};
                e.member_location = b.uleb();
                e.has_member_location = !b.bad && b.at == b.end;
                if (!e.has_member_location) e.unreadable = true;
            } else {
                e.unreadable = true;
            }
            break;
        case AT_LOCATION:
            if (v.kind == value::BLOCK && v.length == 1u + static_cast<unsigned>(u.address_size) &&
                v.block[0] == OP_ADDR) {
                reader b{v.block + 1, v.block + v.length};
                e.address = b.fixed(u.address_size);
                e.has_address = true;
            }
            break;
        default: break;
        }
    }
}

template <typename F> void debug_info::each_variable_at_address(F found)
{
    uint64_t offset = 0;
    entry e;
    while (offset + 11 <= info_size_) {
        reader r{info_ + offset, info_ + info_size_};
        uint64_t length = r.fixed(4);
        int offset_size = 4;
        if (length == 0xffffffffu) {
            length = r.fixed(8);
            offset_size = 8;
        }
        const uint64_t end = static_cast<uint64_t>(r.at - info_) + length;
        if (r.bad || length < 2 || end > info_size_) break;
        r.end = info_ + end;
        const uint64_t version = r.fixed(2);
        uint64_t abbrev_offset = 0;
        int address_size = 0;
        bool usable = version >= 2 && version <= 5;
        if (version == 5) {
            const uint64_t unit_type = r.fixed(1);
            address_size = static_cast<int>(r.fixed(1));
            abbrev_offset = r.fixed(offset_size);
            if (unit_type == 2 || unit_type == 6) r.skip(8 + static_cast<uint64_t>(offset_size)); // type units
            if (unit_type == 4 || unit_type == 5) r.skip(8);                                      // skeleton, split
        } else if (usable) {
            abbrev_offset = r.fixed(offset_size);
            address_size = static_cast<int>(r.fixed(1));
        }
        const abbreviation_table* table =
            usable ? abbreviations_at(abbrev_offset, offset_size, address_size) : nullptr;
        if (table != nullptr && !r.bad && (address_size == 4 || address_size == 8)) {
            units_.push_back({offset, end, offset_size, address_size, table});
            const unit& u = units_.back();
            while (r.at < r.end) {
                // Entries other than variables of a fixed size are stepped over.
                const uint8_t* at = r.at;
                const uint64_t code = r.uleb();
                if (code != 0 && code < table->size()) {
                    const abbreviation& a = (*table)[code];
                    if (a.tag != TAG_VARIABLE && a.tag != 0 && a.fixed_size >= 0) {
                        r.skip(static_cast<uint64_t>(a.fixed_size));
                        continue;
                    }
                }
                r.at = at;
                read_entry(r, u, e);
                if (r.bad) break;
                if (e.tag == TAG_VARIABLE && e.has_address) found(e.address, e.offset);
            }
        }
        offset = end;
    }
}

bool debug_info::entry_at(uint64_t offset, entry& e, reader& r, const unit*& u)
{
    auto it = std::upper_bound(units_.begin(), units_.end(), offset,
                               [](uint64_t o, const unit& x) { return o < x.begin; });
    if (it == units_.begin()) return false;
    --it;
    if (offset >= it->end) return false;
    u = &*it;
    r = reader{info_ + offset, info_ + it->end};
    read_entry(r, *u, e);
    return !r.bad && e.tag != 0;
}

bool debug_info::skip_children(reader& r, const unit& u)
{
    int depth = 1;
    entry e;
    while (depth > 0) {
        read_entry(r, u, e);
        if (r.bad) return false;
        if (e.tag == 0)
            --depth;
        else if (e.children)
            ++depth;
    }
    return true;
}

uint64_t debug_info::variable_type(uint64_t offset)
{
    entry e;
    reader r{nullptr, nullptr};
    const unit* u = nullptr;
    for (int step = 0; step < 8 && offset != 0; ++step) {
        if (!entry_at(offset, e, r, u)) return 0;
        if (e.type != 0) return e.type;
        offset = e.declaration_of != 0 ? e.declaration_of : e.abstract_origin;
    }
    return 0;
}

const debug_info::layout& debug_info::type_layout(uint64_t type, int depth)
{
    auto it = layouts_.find(type);
    if (it != layouts_.end()) return it->second;
    layout l = compute_layout(type, depth);
    return layouts_.emplace(type, std::move(l)).first->second;
}

debug_info::layout debug_info::compute_layout(uint64_t type, int depth)
{
    layout out; // unknown
    entry e;
    reader r{nullptr, nullptr};
    const unit* u = nullptr;
    if (depth > 64 || !entry_at(type, e, r, u) || e.unreadable) return out;
    switch (e.tag) {
    case TAG_TYPEDEF:
    case TAG_CONST:
    case TAG_VOLATILE:
    case TAG_RESTRICT:
    case TAG_ATOMIC:
        if (e.type != 0) return type_layout(e.type, depth + 1);
        return out;
    case TAG_POINTER:
    case TAG_REFERENCE:
    case TAG_RVALUE_REFERENCE: return whole(e.has_byte_size ? e.byte_size : static_cast<uint64_t>(u->address_size));
    case TAG_ENUMERATION:
        if (e.has_byte_size) return whole(e.byte_size);
        if (e.type != 0) {
            const layout& underlying = type_layout(e.type, depth + 1);
            if (underlying.known) return whole(underlying.size);
        }
        return out;
    case TAG_BASE:
    case TAG_PTR_TO_MEMBER:
    case TAG_UNSPECIFIED:
    case TAG_UNION:
        // A union's bytes all count (which member holds its value is not known).
        if (e.has_byte_size && !e.declaration) return whole(e.byte_size);
        return out;
    case TAG_STRUCTURE:
    case TAG_CLASS: return record_layout(e, r, *u, depth);
    case TAG_ARRAY: return array_layout(e, r, *u, depth);
    default: return out;
    }
}

debug_info::layout debug_info::whole(uint64_t size)
{
    layout out;
    out.known = size <= LARGEST_LAYOUT;
    out.size = size;
    return out;
}

// Bytes [first, end) that hold any bit of a bit-field member; false when its
// place cannot be read.
bool bit_field_bytes(const entry& m, uint64_t& first, uint64_t& end)
{
    uint64_t first_bit = m.member_location * 8;
    if (m.has_data_bit_offset) {
        first_bit = m.data_bit_offset;
    } else if (m.has_bit_offset) {
        // Counted from the top of its storage unit (a little-endian target).
        if (!m.has_byte_size || m.byte_size * 8 < m.bit_offset + m.bit_size) return false;
        first_bit = m.member_location * 8 + m.byte_size * 8 - m.bit_offset - m.bit_size;
    }
    if (m.bit_size == 0) return false;
    first = first_bit / 8;
    end = (first_bit + m.bit_size + 7) / 8;
    return true;
}

debug_info::layout debug_info::record_layout(const entry& e, reader& r, const unit& u, int depth)
{
    if (!e.has_byte_size || e.declaration || e.byte_size > LARGEST_LAYOUT) return layout{};
    // Its members and base classes (the children after the entry).
    std::vector<entry> members;
    entry child;
    while (e.children) {
        read_entry(r, u, child);
        if (r.bad || child.tag == TAG_VARIANT_PART || child.unreadable) return layout{};
        if (child.tag == 0) break;
        if ((child.tag == TAG_MEMBER && !child.declaration) || child.tag == TAG_INHERITANCE) members.push_back(child);
        if (child.children && !skip_children(r, u)) return layout{};
    }
    std::vector<uint8_t> value(e.byte_size, 0);
    for (const entry& m : members) {
        if (m.has_bit_size) {
            uint64_t first = 0, end = 0;
            if (!bit_field_bytes(m, first, end) || end > e.byte_size) return layout{};
            std::fill(value.begin() + static_cast<ptrdiff_t>(first), value.begin() + static_cast<ptrdiff_t>(end), 1);
            continue;
        }
        if (m.type == 0) return layout{};
        // (A member without a location is at 0.)
        const layout& sub = type_layout(m.type, depth + 1);
        if (!sub.known || m.member_location + sub.size > e.byte_size) return layout{};
        for (uint64_t b = 0; b < sub.size; ++b)
            if (sub.dense || sub.value[b] != 0) value[m.member_location + b] = 1;
    }
    layout out = whole(e.byte_size);
    out.dense = std::find(value.begin(), value.end(), 0) == value.end();
    if (!out.dense) out.value = std::move(value);
    return out;
}

debug_info::layout debug_info::array_layout(const entry& e, reader& r, const unit& u, int depth)
{
    if (e.type == 0 || !e.children) return layout{};
    // Its element count: the product of its dimensions' lengths.
    uint64_t count = 1;
    entry child;
    for (;;) {
        read_entry(r, u, child);
        if (r.bad) return layout{};
        if (child.tag == 0) break;
        if (child.tag != TAG_SUBRANGE || child.unreadable) return layout{};
        uint64_t n = 0;
        if (child.has_count)
            n = child.count;
        else if (child.has_upper_bound && child.upper_bound >= child.lower_bound - 1)
            n = static_cast<uint64_t>(child.upper_bound - child.lower_bound + 1);
        else
            return layout{};
        if (n != 0 && count > LARGEST_LAYOUT / n) return layout{};
        count *= n;
        if (child.children && !skip_children(r, u)) return layout{};
    }
    const layout& element = type_layout(e.type, depth + 1);
    if (!element.known || (e.has_byte_stride && e.byte_stride != element.size)) return layout{};
    if (element.size != 0 && count > LARGEST_LAYOUT / element.size) return layout{};
    layout out = whole(count * element.size);
    out.dense = element.dense;
    if (!out.dense) {
        out.value.reserve(out.size);
        for (uint64_t i = 0; i < count; ++i)
            out.value.insert(out.value.end(), element.value.begin(), element.value.end());
    }
    return out;
}

// A named section of the file, or null (absent, compressed or out of bounds).
const Elf64_Shdr* section_named(const uint8_t* file, size_t file_size, const std::vector<Elf64_Shdr>& sections,
                                uint16_t names_index, const char* name)
{
    if (names_index >= sections.size()) return nullptr;
    const Elf64_Shdr& names = sections[names_index];
    if (names.sh_offset > file_size || names.sh_size > file_size - names.sh_offset) return nullptr;
    const char* table = reinterpret_cast<const char*>(file + names.sh_offset);
    const size_t length = std::strlen(name);
    for (const Elf64_Shdr& s : sections) {
        if (s.sh_name >= names.sh_size || names.sh_size - s.sh_name <= length) continue;
        if (std::memcmp(table + s.sh_name, name, length + 1) != 0) continue;
        if ((s.sh_flags & SHF_COMPRESSED) != 0 || s.sh_type == SHT_NOBITS) return nullptr;
        if (s.sh_offset > file_size || s.sh_size > file_size - s.sh_offset) return nullptr;
        return &s;
    }
    return nullptr;
}

} // namespace

void program_layouts_read(const uint8_t* file, size_t file_size, const std::vector<Elf64_Shdr>& sections,
                          uintptr_t bias, std::vector<program_global>& globals)
{
    Elf64_Ehdr eh;
    std::memcpy(&eh, file, sizeof eh);
    const Elf64_Shdr* info = section_named(file, file_size, sections, eh.e_shstrndx, ".debug_info");
    const Elf64_Shdr* abbrev = section_named(file, file_size, sections, eh.e_shstrndx, ".debug_abbrev");
    if (info == nullptr || abbrev == nullptr) return;
    debug_info dwarf(file + info->sh_offset, info->sh_size, file + abbrev->sh_offset, abbrev->sh_size);

    // The globals by address, and the variable entry found for each.
    std::vector<std::pair<uintptr_t, size_t>> by_address;
    by_address.reserve(globals.size());
    for (size_t i = 0; i < globals.size(); ++i) by_address.emplace_back(globals[i].address, i);
    std::sort(by_address.begin(), by_address.end());
    std::vector<uint64_t> variable(globals.size(), 0);
    dwarf.each_variable_at_address([&](uint64_t address, uint64_t offset) {
        const uintptr_t at = bias + static_cast<uintptr_t>(address);
        auto it = std::lower_bound(by_address.begin(), by_address.end(), std::make_pair(at, size_t{0}));
        for (; it != by_address.end() && it->first == at; ++it)
            if (variable[it->second] == 0) variable[it->second] = offset;
    });

    for (size_t i = 0; i < globals.size(); ++i) {
        program_global& g = globals[i];
        if (variable[i] == 0) continue;
        const uint64_t type = dwarf.variable_type(variable[i]);
        if (type == 0) continue;
        const auto& layout = dwarf.type_layout(type);
        // A type that does not fit the symbol is not trusted; bytes of the
        // symbol past its type (a sanitizer's guard bytes) are compared.
        if (!layout.known || layout.dense || layout.size > g.size || g.size > UINT32_MAX) continue;
        for (uint32_t b = 0; b < layout.size;) {
            if (layout.value[b] == 0) {
                ++b;
                continue;
            }
            uint32_t end = b;
            while (end < layout.size && layout.value[end] != 0) ++end;
            g.value_runs.push_back({b, end});
            b = end;
        }
        if (layout.size < g.size) {
            const uint32_t tail = static_cast<uint32_t>(layout.size);
            if (!g.value_runs.empty() && g.value_runs.back().end == tail)
                g.value_runs.back().end = static_cast<uint32_t>(g.size);
            else
                g.value_runs.push_back({tail, static_cast<uint32_t>(g.size)});
        }
    }
}
