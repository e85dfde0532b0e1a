// SPDX-License-Identifier: GPL-2.0-or-later
// The sound files: built from the songs, effects and voices, stored in the
// forms of the loader's search, checked through the game's loaders in a
// staging directory, and written.
#include "tools/sampledata/music/sound_files.h"

#include <cstring>
#include <system_error>

#include "audio/audio_container.h"
#include "audio/audio_data.h"
#include "audio/audio_resources.h"
#include "audio/ogg_music.h"
#include "platform/dos_memory.h"
#include "runtime/legacy_data_words.h"
#include "runtime/mmgr.h"
#include "tools/datakit/packer.h"
#include "tools/sampledata/music/voices.h"

namespace fs = std::filesystem;

namespace {

// Created inside the output directory, and removed both before and after each check.
constexpr const char* STAGING_DIRECTORY = "sound-check.tmp";

// Where each file is stored. The loader tries the driver prefix "ad", then
// "ge", then no prefix, each plain and then packed ("P" and the first two
// letters of the extension); the set uses several of these forms so that the
// game's search is exercised by the sample data itself.
std::string song_file_name(const std::string& asked) { return asked + ".Pkm"; }
// Stored plain under the "ad" prefix, while the engine voices are stored packed, so the check
// loads more than one form of the search.
const char* const MUSIC_VOICES_FILE = "adskidms.vce";
const char* const ENGINE_VOICES_FILE = "adeng1.Pvc";

// An empty result is recorded as a problem. The empty bytes are still stored, but check_sound_set
// refuses any set with problems, so they are never written.
std::vector<uint8_t> packed(const std::vector<uint8_t>& data, const std::vector<pack_method>& passes,
                            const std::string& file, std::vector<std::string>& problems)
{
    std::vector<uint8_t> out = pack_file(data, passes, passes.size() > 1);
    if (out.empty()) problems.push_back(file + ": the packer cannot encode it");
    return out;
}

// Notes the voices can play: each instrument is in the voice file, each drum
// note is one of the kit's, and every note lands in blocks 0..7 after its
// instrument's transpose.
void check_playable(const score& s, const std::vector<voice_design>& voices, std::vector<std::string>& problems)
{
    // Every message names the sound, so problems from several scores can be told apart in one
    // list.
    const std::string where = "sound \"" + s.name + "\": ";
    for (const std::string& name : s.instruments) {
        if (find_voice(voices, name) == nullptr)
            problems.push_back(where + "no instrument \"" + name + "\" in its voice file");
    }
    for (const score_part& p : s.parts) {
        for (const score_note& n : p.notes) {
            // A note whose instrument is PART_INSTRUMENT uses its part's instrument.
            const uint8_t index = n.instrument == PART_INSTRUMENT ? p.instrument : n.instrument;
            // Out-of-range indices are skipped here so they are not reported twice.
            if (index >= s.instruments.size()) continue; // the score's own checks report it
            const voice_design* v = find_voice(voices, s.instruments[index]);
            if (v == nullptr) continue;
            const std::string at = where + "part \"" + p.chunk + "\", step " + std::to_string(n.step) + ": ";
            // For the drum kit, the note picks a drum voice by drum_voice_name, and that drum's
            // transpose applies instead of the kit's.
            if (v->record.type == AUDIO_INSTRUMENT_DRUM_KIT) {
                const char* drum = drum_voice_name(n.note);
                v = drum == nullptr ? nullptr : find_voice(voices, drum);
                if (v == nullptr) {
                    problems.push_back(at + "note " + std::to_string(n.note) + " is none of the kit's drums");
                    continue;
                }
            }
            // For example, a note of 86 on a voice transposed by -12 plays 74. It must stay
            // between 0 and DRIVER_NOTE_HIGHEST.
            const int played = n.note + v->record.transpose;
            if (played < 0 || played > DRIVER_NOTE_HIGHEST)
                problems.push_back(at + "note " + std::to_string(n.note) + " plays outside the voices' range");
        }
    }
}

// Appends in order, keeping the earlier problems first.
void add_problems(std::vector<std::string>& to, const std::vector<std::string>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// The sound globals that linking sets, kept aside while the check links.
struct linking_state {
    legacy_far_address percussion[7];
    uint16_t hihat_word;
};

// The order of this array is the index order used by both save_linking_state and
// restore_linking_state.
legacy_far_address* const percussion_globals[7] = {
    &audio_bass_drum_resource, &audio_snare_resource,        &audio_tom_resource,       &audio_ride_resource,
    &audio_crash_resource,     &audio_closed_hihat_resource, &audio_open_hihat_resource};

// Taken before the check links anything. Linking the songs sets these globals, and run requires
// all of them to be non-null afterward.
linking_state save_linking_state()
{
    linking_state s{};
    for (int i = 0; i < 7; ++i) s.percussion[i] = *percussion_globals[i];
    s.hihat_word = legacy_closed_hihat_offset;
    return s;
}

// Called after the check's chunks are released, so the globals no longer point into freed chunks.
void restore_linking_state(const linking_state& s)
{
    for (int i = 0; i < 7; ++i) *percussion_globals[i] = s.percussion[i];
    legacy_closed_hihat_offset = s.hihat_word;
}

// Loads and links inside the staging directory (the working directory while
// it runs); every chunk it loads is listed in `chunks`, every linked header in
// `headers`.
class loader_check {
public:
    // Holds references. The caller's vectors must outlive the check, and the caller unregisters
    // and releases whatever was listed.
    loader_check(const sound_set& set, std::vector<uint8_t*>& chunks, std::vector<uint8_t*>& headers)
        : set_(set), chunks_(chunks), headers_(headers)
    {
    }

    // The order matters. All songs are linked before the percussion globals are tested, and the
    // effects are linked against the engine voices loaded just before them. The first failure
    // stops the run; anything loaded up to then stays listed for the caller to free.
    bool run(std::string* error)
    {
        uint8_t* music_voices = load(load_voice_file, MUSIC_VOICES_NAME, MUSIC_VOICES_FILE);
        if (music_voices == nullptr) return fail(error);
        for (const song_entry& song : set_.songs) {
            uint8_t* file = load(load_song_file, song.file.c_str(), song_file_name(song.file));
            if (file == nullptr || !link(file, music_voices, song.music)) return fail(error);
        }
        // Tested only after every song is linked, because linking is what fills these globals.
        for (const legacy_far_address* p : percussion_globals) {
            if (far_is_null(*p)) {
                problem_ = std::string(MUSIC_VOICES_FILE) + ": the percussion set is incomplete";
                return fail(error);
            }
        }

        uint8_t* engine_voices = load(load_voice_file, ENGINE_VOICES_NAME, ENGINE_VOICES_FILE);
        if (engine_voices == nullptr || !engine_instrument(engine_voices, ENGINE_VOICES_FILE)) return fail(error);
        // Asked for by the engine effects name, but expected to resolve to the general effects
        // file.
        uint8_t* effects = load(load_sfx_file, ENGINE_EFFECTS_NAME, GENERAL_EFFECTS_FILE);
        if (effects == nullptr) return fail(error);
        for (const effect_entry& e : set_.effects) {
            if (!link(effects, engine_voices, e.sound)) return fail(error);
        }
        // The speaker voices are asked for by their file name itself.
        uint8_t* speaker = load(load_voice_file, SPEAKER_ENGINE_FILE, SPEAKER_ENGINE_FILE);
        if (speaker == nullptr || !engine_instrument(speaker, SPEAKER_ENGINE_FILE)) return fail(error);
        return true;
    }

private:
    // problem_ has been set by the step that failed.
    bool fail(std::string* error)
    {
        *error = "sound data: " + problem_;
        return false;
    }

    // Loads by the name the game asks for and compares with what was made.
    uint8_t* load(uint8_t* (*loader)(const char*), const char* asked, const std::string& expected_file)
    {
        // The expected file is looked up before loading, so a name the set never made fails the
        // comparison below.
        const sound_file* f = find_sound_file(set_, expected_file);
        uint8_t* chunk = loader(asked);
        if (chunk == nullptr) {
            problem_ = "the game's loader does not load \"" + std::string(asked) + "\" (" + expected_file + ")";
            return nullptr;
        }
        // Listed before the comparison, so a chunk that loads as the wrong file is still released.
        chunks_.push_back(chunk);
        // A chunk longer than the file is accepted as long as its first bytes match what was made.
        if (f == nullptr || mmgr_get_chunk_size_bytes(chunk) < f->data.size() ||
            std::memcmp(chunk, f->data.data(), f->data.size()) != 0) {
            problem_ = std::string("\"").append(asked).append("\" loads as something other than ").append(expected_file);
            return nullptr;
        }
        return chunk;
    }

    // Links the score's sound and checks that every name found its target.
    bool link(uint8_t* file, uint8_t* voices, const score& s)
    {
        // Each header is listed so the caller can unregister it after the check.
        uint8_t* header = init_audio_resources(file, voices, s.name.c_str());
        if (header == nullptr) {
            problem_ = "no sound \"" + s.name + "\" with a header";
            return false;
        }
        headers_.push_back(header);
        const uint32_t available = audio_bytes_available(header);
        const uint32_t instruments = header[header_ofs::INSTRUMENT_COUNT];
        // The instrument table starts at INSTRUMENTS with INSTRUMENT_COUNT entries. The track
        // count byte follows it, then one AUDIO_HEADER_TRACK_BYTES entry per track.
        const uint32_t tracks_at = header_ofs::INSTRUMENTS + AUDIO_HEADER_INSTRUMENT_BYTES * instruments;
        // tracks_at is compared with the available bytes before header[tracks_at] is read. The
        // track count must equal the score's number of parts.
        if (header[header_ofs::KIND] != s.kind || tracks_at >= available || header[tracks_at] != s.parts.size()) {
            problem_ = "sound \"" + s.name + "\": a header other than its score's";
            return false;
        }
        for (uint32_t i = 0; i < instruments; ++i) {
            if (audio_instrument_bytes(dos_memory_read_far(header + header_ofs::INSTRUMENTS + 4 * i)) == nullptr) {
                problem_ = "sound \"" + s.name + "\": instrument " + std::to_string(i) + " is missing";
                return false;
            }
        }
        for (uint32_t t = 0; t < s.parts.size(); ++t) {
            uint32_t bytes = 0;
            // Track t's far address sits just after the count byte, at tracks_at + 1 +
            // AUDIO_HEADER_TRACK_BYTES * t.
            if (audio_far_bytes(dos_memory_read_far(header + tracks_at + 1 + AUDIO_HEADER_TRACK_BYTES * t), &bytes) ==
                nullptr) {
                problem_ = "sound \"" + s.name + "\": track " + std::to_string(t) + " is not linked";
                return false;
            }
        }
        return true;
    }

    bool engine_instrument(uint8_t* voices, const std::string& file)
    {
        // The ENGI resource must resolve to an instrument the driver can program.
        if (!audio_instrument_programmable(audio_instrument_bytes(audio_far_of(audioresource_find(voices, "ENGI"))))) {
            problem_ = file + ": no programmable instrument \"ENGI\"";
            return false;
        }
        return true;
    }

    const sound_set& set_;
    std::vector<uint8_t*>& chunks_;
    std::vector<uint8_t*>& headers_;
    // Set by the step that fails and read by fail().
    std::string problem_;
};

} // namespace

// Builds everything before any check. Problems from parsing, score checks, playability and packing
// accumulate in set.problems instead of stopping the build.
sound_set build_sound_set()
{
    sound_set set;
    set.songs = sample_songs(set.problems);
    set.effects = sample_effects();

    const sound_bytes music = voice_file_bytes(music_voices());
    // An unpacked file gives the same bytes in both data positions. Packed files give the raw data
    // and then the packer's output.
    set.files.push_back({MUSIC_VOICES_FILE, MUSIC_VOICES_NAME, sound_file_kind::voice, false, music, music,
                         "music voices with the percussion set and the drum kit"});
    for (const song_entry& song : set.songs) {
        add_problems(set.problems, score_problems(song.music));
        check_playable(song.music, music_voices(), set.problems);
        // Each song becomes its own file holding one sound under the score's name.
        const sound_bytes data = build_sound_file({{song.music.name, compose_sound(song.music)}});
        const std::string file = song_file_name(song.file);
        set.files.push_back({file, song.file, sound_file_kind::song, true, data,
                             packed(data, {pack_method::prefix_code}, file, set.problems), song.what});
    }

    const sound_bytes engine = voice_file_bytes(engine_voices());
    set.files.push_back(
        {ENGINE_VOICES_FILE, ENGINE_VOICES_NAME, sound_file_kind::voice, true, engine,
         packed(engine, {pack_method::run_length, pack_method::prefix_code}, ENGINE_VOICES_FILE, set.problems),
         "the engine and the car sounds' instruments"});
    // All effects go into one file, in the order of set.effects.
    std::vector<resource_entry_spec> sounds;
    for (const effect_entry& e : set.effects) {
        add_problems(set.problems, score_problems(e.sound));
        check_playable(e.sound, engine_voices(), set.problems);
        sounds.push_back({e.sound.name, compose_sound(e.sound)});
    }
    const sound_bytes effects = build_sound_file(sounds);
    set.files.push_back({GENERAL_EFFECTS_FILE, ENGINE_EFFECTS_NAME, sound_file_kind::effect, false, effects, effects,
                         "the car sounds (also measured for the legacy route word)"});
    const sound_bytes speaker = voice_file_bytes(speaker_engine_voices());
    set.files.push_back({SPEAKER_ENGINE_FILE, SPEAKER_ENGINE_FILE, sound_file_kind::voice, false, speaker, speaker,
                         "the engine alone, for the speaker driver's name (only measured, for the legacy route word)"});
    return set;
}

// Returns the first file with that name, or null.
const sound_file* find_sound_file(const sound_set& set, const std::string& file)
{
    for (const sound_file& f : set.files) {
        if (f.file == file) return &f;
    }
    return nullptr;
}

bool check_sound_set(const sound_set& set, const fs::path& dir, std::string* error)
{
    // Any problem stops the check. With 3 problems, the message shows the first and "(and 2
    // more)".
    if (!set.problems.empty()) {
        *error = "sound data: " + set.problems.front() +
                 (set.problems.size() > 1 ? " (and " + std::to_string(set.problems.size() - 1) + " more)" : "");
        return false;
    }
    std::error_code ec;
    const fs::path staging = dir / STAGING_DIRECTORY;
    // Clears what an earlier run left. Only the result of the directory creation is tested.
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);
    if (ec) {
        *error = "cannot create " + staging.string();
        return false;
    }
    for (const sound_file& f : set.files) {
        // On a failed write, the staging directory is removed before returning.
        if (!write_file_safely(staging / f.file, f.bytes, error)) {
            fs::remove_all(staging, ec);
            return false;
        }
    }
    // The loaders read from the working directory by the names the game uses.
    const fs::path saved_directory = fs::current_path(ec);
    // The loaders resolve names against the working directory.
    if (!ec) fs::current_path(staging, ec);
    if (ec) {
        fs::remove_all(staging, ec);
        *error = "cannot enter " + staging.string();
        return false;
    }

    // The arena is set up only the first time; later calls reuse it.
    if (mmgr_arena_end_segment == 0) mmgr_init_conventional_arena();
    const linking_state saved = save_linking_state();
    std::vector<uint8_t*> chunks, headers;
    const bool ok = loader_check(set, chunks, headers).run(error);
    // Headers are unregistered first, then the chunks are released newest first, reversing the
    // load order.
    for (uint8_t* header : headers) sdl3_music_register(header, nullptr);
    for (auto c = chunks.rbegin(); c != chunks.rend(); ++c) mmgr_release(*c);
    restore_linking_state(saved);

    // Returns to the saved directory before removing staging, because staging may be a path
    // relative to it.
    fs::current_path(saved_directory, ec);
    const bool returned = !ec;
    fs::remove_all(staging, ec);
    // A loader failure keeps its own message; this error is reported only when the check itself
    // passed.
    if (ok && !returned) *error = "cannot return to " + saved_directory.string();
    return ok && returned;
}

bool write_sound_set(const sound_set& set, const fs::path& dir, std::string* error)
{
    // Nothing is written to dir unless the staging check passes.
    if (!check_sound_set(set, dir, error)) return false;
    for (const sound_file& f : set.files) {
        if (!write_file_safely(dir / f.file, f.bytes, error)) return false;
    }
    return true;
}

bool write_sound_files(const data_context&, const fs::path& dir, std::string* error)
{
    // A new set is built on every call.
    return write_sound_set(build_sound_set(), dir, error);
}
