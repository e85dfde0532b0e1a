// SPDX-License-Identifier: GPL-2.0-or-later
// Writing the sample data's shape banks: the bank image, the game's bank
// check, packing with the data kit, and the load-back through the game's
// unpacker before a packed file takes its name.
#include "tools/sampledata/shape_files.h"

#include <cctype>
#include <cstring>
#include <system_error>

#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/shape3d_bank.h"
#include "tools/sampledata/car_shapes.h"
#include "tools/sampledata/scenery_shapes.h"

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s)
{
    // The cast to unsigned char keeps each byte above 127 a valid argument to std::tolower where
    // char is signed.
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

bool bank_passes_check(const std::vector<uint8_t>& image, const std::string& what, std::string* error)
{
    // Runs the game's own bank check on the built image; on success *error is left untouched,
    // otherwise it names the status and the entry the report points at.
    const shape3d_bank_report r = shape3d_bank_check(image.data(), static_cast<uint32_t>(image.size()));
    if (r.status == SHAPE3D_BANK_OK) return true;
    *error = what + " fails the bank check (status " + std::to_string(r.status) + ", entry " + std::to_string(r.entry) + ")";
    return false;
}

// The packed file at `path`, unpacked by the game into a fresh arena, equals
// `image` and passes the bank check.
bool loads_back(const fs::path& path, const std::vector<uint8_t>& image, std::string* error)
{
    // The unpacker's chunk comes from the memory manager and is released with mmgr_free, so the
    // arena is set up afresh before every load-back.
    mmgr_init_conventional_arena();
    const std::string name = path.string();
    uint8_t* chunk = file_decomp_nofatal(name.c_str());
    if (chunk == nullptr) {
        *error = "the game's unpacker does not load " + name;
        return false;
    }
    const uint32_t size = mmgr_get_chunk_size_bytes(chunk);
    // The chunk may be longer than the image, so only the image's length is compared; a shorter
    // chunk fails before memcmp would read past it.
    const bool same = size >= image.size() && std::memcmp(chunk, image.data(), image.size()) == 0;
    // The check reads the chunk, so it runs before the free and its report is used afterwards.
    const shape3d_bank_report r = shape3d_bank_check(chunk, size);
    mmgr_free(chunk);
    if (!same) {
        *error = name + " does not unpack to its bank";
        return false;
    }
    if (r.status != SHAPE3D_BANK_OK) {
        *error = name + " unpacks to a bank the game refuses (status " + std::to_string(r.status) + ")";
        return false;
    }
    return true;
}

}  // namespace

shape_bank_form scenery_bank_form(int bank)
{
    // Bank 1 is written plain; every other number, 2 included, gets one prefix-code pass.
    if (bank == 1) return {false, {}};
    return {true, {pack_method::prefix_code}};
}

shape_bank_form car_bank_form(int car)
{
    // Car 0 is plain, car 1 gets two passes (run length, then prefix code), and every later car
    // one delta pass.
    switch (car) {
    case 0: return {false, {}};
    case 1: return {true, {pack_method::run_length, pack_method::prefix_code}};
    default: return {true, {pack_method::prefix_code_delta}};
    }
}

std::string shape_bank_file_name(const std::string& name, const shape_bank_form& form)
{
    // For example, "GAME1" packed gives "game1.p3s", and "game1" plain gives "game1.3sh".
    return lower(name) + (form.packed ? ".p3s" : ".3sh");
}

bool write_shape_bank(const fs::path& dir, const std::string& name, const std::vector<named_shape_spec>& shapes,
                      const shape_bank_form& form, std::string* error)
{
    const std::vector<uint8_t> image = build_shape_bank(shapes);
    if (image.empty()) {
        *error = "bank " + name + " cannot be built";
        return false;
    }
    if (!bank_passes_check(image, "bank " + name, error)) return false;
    const fs::path target = dir / shape_bank_file_name(name, form);
    if (!form.packed) return write_file_safely(target, image, error);

    // The last argument is true only for forms with more than one pass, such as car 1's.
    const std::vector<uint8_t> packed = pack_file(image, form.passes, form.passes.size() > 1);
    if (packed.empty()) {
        *error = "bank " + name + " cannot be packed";
        return false;
    }
    // The packed bytes go to a sibling ".tmp" file, so an existing target is replaced only after
    // the load-back passes.
    const fs::path temporary = target.string() + ".tmp";
    if (!write_file_safely(temporary, packed, error)) return false;
    std::error_code ec;
    if (!loads_back(temporary, image, error)) {
        // The error_code form keeps a failing remove from throwing and leaves the load-back's
        // message in *error.
        fs::remove(temporary, ec);
        return false;
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        // This remove reuses ec, so its own outcome is not reported; the message names the target
        // instead.
        fs::remove(temporary, ec);
        *error = "cannot replace " + target.string();
        return false;
    }
    return true;
}

bool write_scenery_banks(const data_context& context, const fs::path& dir, std::string* error)
{
    scenery_banks banks;
    if (!build_scenery_banks(context.set, &banks, error)) return false;
    // The && stops at the first failure: game2 is not written when game1 fails, and *error keeps
    // that failure's message.
    return write_shape_bank(dir, "game1", banks.game1, scenery_bank_form(1), error) &&
           write_shape_bank(dir, "game2", banks.game2, scenery_bank_form(2), error);
}

bool write_car_banks(const data_context&, const fs::path& dir, std::string* error)
{
    // The index i picks the body, the id and the form together, so the bank "st" +
    // SAMPLE_CAR_IDS[0] is written plain.
    for (int i = 0; i < SAMPLE_CAR_COUNT; i++) {
        std::vector<named_shape_spec> shapes;
        if (!car_bank_shapes(sample_car_bodies[static_cast<size_t>(i)], &shapes, error)) return false;
        if (!write_shape_bank(dir, std::string("st") + SAMPLE_CAR_IDS[static_cast<size_t>(i)], shapes, car_bank_form(i), error))
            return false;
    }
    return true;
}
