// SPDX-License-Identifier: GPL-2.0-or-later
// Audio resources: file names and the search with its fallbacks, the checks a
// damaged song, effect or voice file fails where it loads (then it counts as
// missing), the linking of headers to instruments and tracks, the closed
// hi-hat word, the song start and the driver start.
#include "audio/audio_resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_container.h"
#include "audio/audio_data.h"
#include "audio/audio_install.h"
#include "audio/audio_output.h"
#include "audio/audio_reset.h"
#include "audio/sequencer.h"
#include "audio/sound_driver.h"
#include "kit/audio/audio_kit.h"
#include "kit/fresh_program.h"
#include "kit/temp_dir.h"
#include "platform/dos_file.h"
#include "platform/dos_runtime.h"
#include "platform/le_access.h"
#include "platform/timer_interrupt.h"
#include "runtime/file_load.h"
#include "runtime/legacy_data_words.h"
#include "runtime/mmgr.h"
#include "tools/datakit/packer.h"

namespace {

// Builds a closed track through the kit helpers: instrument 0, one note, an optional call to the
// chunk named by call, then SEQ_END. Every track it returns therefore ends properly, so the damage
// cases below each break exactly one thing.
sound_bytes track_of(uint8_t note, const char* call = nullptr)
{
    sound_bytes t;
    track_byte_command(t, 0, SEQ_INSTRUMENT, 0);
    track_note(t, 0, note, 5);
    if (call != nullptr) track_call(t, 2, call);
    track_command(t, 5, SEQ_END);
    return t;
}

// The song names two instruments and two tracks. write_voices supplies PIAN but not GONE, so
// GONE's slot stays null after linking. subr is a chunk but not a track: it is reached only
// through trka's call.
sound_spec song_spec()
{
    sound_spec spec;
    spec.instruments = {"PIAN", "GONE"};
    spec.tracks = {"trka", "trkb"};
    spec.chunks = {{"trka", track_of(60, "subr")}, {"trkb", track_of(48)}, {"subr", track_of(72)}};
    return spec;
}

// Wraps the sound under the given chunk name. The search test names each copy "s0" to "s6" so that
// it can tell which file was read.
sound_bytes song_file(const std::string& name = "titl") { return build_sound_file({{name, build_sound(song_spec())}}); }

// Each test runs in its own temp directory on a fresh program with the conventional arena ready.
// TearDown shuts the driver down before resetting audio and file state, the reverse of SetUp.
class AudioResourcesTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        kit_fresh_program();
        audio_reset();
        sdl3_batch_mode = 1;
        mmgr_init_conventional_arena();
        audio_install_hooks();
    }
    void TearDown() override
    {
        dos_audio_shutdown();
        audio_reset();
        dos_file_reset();
        TempDirTest::TearDown();
    }
    // Writes PIAN with a transpose of 3, plus default BASD and CHHT records. There is no GONE and
    // no SNAR, which the linking tests rely on for their null slots.
    void write_voices(const std::string& file = "voices.vce")
    {
        instrument_spec pian;
        pian.transpose = 3;
        write_file(file, kit_voice_file({{"PIAN", pian}, {"BASD", {}}, {"CHHT", {}}}));
    }
};

// Worked example: "title", "kms" and "ad" give "adtitle.kms". A directory prefix is kept in front
// of the added prefix. An existing three-letter extension is not doubled.
TEST(AudioNames, BuiltWithPrefixDirectoryAndExtension)
{
    struct row {
        const char* path;
        const char* extension;
        const char* prefix;
        const char* built;
    } rows[] = {
        {"title", "kms", "ad", "adtitle.kms"},
        {"title", "Pkm", "ge", "getitle.Pkm"},
        {"title", "kms", "", "title.kms"},
        {"SOUND\\title", "kms", "ad", "SOUND\\adtitle.kms"},
        {"title.kms", "kms", "ad", "adtitle.kms"},  // a 3-letter extension gets no second one
        {"ti", "vce", "ad", "adti.vce"},
        {"a2345678901234567890123456789", "kms", "ad", "ada2345678901234567890123456789.kms"}, // 35 characters
        {"a23456789012345678901234567890", "kms", "ad", nullptr}, // Mend: 36 do not fit
    };
    for (const row& r : rows) {
        // A null result marks a name that is too long. "ad" plus 29 characters plus ".kms" is 35
        // and fits; one more character makes 36 and gives null.
        const char* built = audio_make_filename(r.path, r.extension, r.prefix);
        if (r.built == nullptr) {
            EXPECT_EQ(built, nullptr) << r.path;
        } else {
            ASSERT_NE(built, nullptr) << r.path;
            EXPECT_STREQ(built, r.built);
        }
    }
    // pad_id pads with spaces or truncates to exactly four characters.
    EXPECT_STREQ(pad_id("ab"), "ab  ");
    EXPECT_STREQ(pad_id("ENGINE"), "ENGI");
}

TEST(AudioNames, LookupsFoldCaseAndAShortNameMatchesLongerOnes)
{
    // With a first argument of 0 the comparison folds case and returns 1 on a match. With 1 it
    // compares exactly, so "TiTl" against "titl" gives 0.
    EXPECT_EQ(audioresource_compare_chunknames(0, "TiTl", "titl", 4), 1);
    EXPECT_EQ(audioresource_compare_chunknames(1, "TiTl", "titl", 4), 0);
    EXPECT_EQ(audioresource_compare_chunknames(0, "ti", "titl", 4), 1) << "DOS quirk: a NUL ends the comparison";
    EXPECT_EQ(audioresource_compare_chunknames(0, "", "xxxx", 4), 1);
    EXPECT_EQ(audioresource_compare_chunknames(0, "tixl", "titl", 4), 0);
    // Two six-byte entries, each a four-letter name followed by two other bytes. The folded lookup
    // finds "TITL" at index 1 and returns -1 for an absent name.
    const uint8_t table[] = {'a', 'b', 'c', 'd', 9, 9, 'T', 'I', 'T', 'L', 9, 9};
    EXPECT_EQ(audioresource_get_chunk_index(2, 2, "titl", table), 1);
    EXPECT_EQ(audioresource_get_chunk_index(2, 2, "none", table), -1);
}

// The seven names are listed in search order. Each round creates only the names from index first
// onward, each holding a sound named "s" plus its index. Byte 7 of the loaded chunk is that digit,
// so it must equal first: the earliest existing name always wins.
TEST_F(AudioResourcesTest, SearchOrderTriesSevenNames)
{
    const char* names[] = {"adtitle.kms", "adtitle.Pkm", "getitle.kms", "getitle.Pkm", "title.kms", "title.Pkm", "title"};
    for (int first = 0; first < 7; ++first) {
        for (int k = 0; k < 7; ++k) std::remove((dir() + "/" + names[k]).c_str());
        for (int k = first; k < 7; ++k) {
            const sound_bytes file = song_file("s" + std::to_string(k));
            // Names with a 'P' are the packed extension and are written run-length packed. The
            // loader must therefore unpack them to give the same bytes.
            if (std::strchr(names[k], 'P') != nullptr) {
                write_file(names[k], pack_file(file, {pack_method::run_length}));
            } else {
                write_file(names[k], file);
            }
        }
        // The arena is reset so that each round starts empty and nothing from the previous round
        // is found in memory.
        mmgr_reset();
        mmgr_init_conventional_arena();
        uint8_t* chunk = load_song_file("title");
        ASSERT_NE(chunk, nullptr) << names[first];
        EXPECT_EQ(chunk[6 + 1], static_cast<uint8_t>('0' + first)) << names[first];
    }
}

// By default a missing voice, effect or song file gives null. Once the fatal flag is set, a
// missing song ends the program with code 1 and a message naming the file.
TEST_F(AudioResourcesTest, MissingFileIsNullOrTheFatalErrorWhenAsked)
{
    EXPECT_EQ(load_voice_file("voices"), nullptr);
    EXPECT_EQ(load_sfx_file("engine"), nullptr);
    audio_set_missing_file_fatal(1);
    EXPECT_EXIT(load_song_file("title"), testing::ExitedWithCode(1), "cannot load song file title");
}

// Damaged variants of a good song file, each made by the kit.
struct damage {
    const char* what;
    sound_bytes (*make)();
};

sound_bytes with_header(uint8_t kind, std::vector<std::string> instruments, std::vector<std::string> tracks,
                        std::vector<resource_entry_spec> chunks)
{
    sound_spec spec;
    spec.kind = kind;
    spec.instruments = std::move(instruments);
    spec.tracks = std::move(tracks);
    spec.chunks = std::move(chunks);
    return build_sound_file({{"titl", build_sound(spec)}});
}

const damage damages[] = {
    {"offset past the end",
     [] {
         sound_bytes f = song_file();
         // Moves an entry offset to 5000, far beyond the file's end.
         le_write_u32(f.data() + resource_offset_field(1, 0), 5000);
         return f;
     }},
    {"total size past the file",
     [] {
         sound_bytes f = song_file();
         // The first 32-bit word is the file's total size; here it claims 100 bytes more than
         // exist.
         le_write_u32(f.data(), static_cast<uint32_t>(f.size() + 100));
         return f;
     }},
    {"17 tracks",
     [] {
         // Seventeen tracks, all naming trka, so only the count is wrong.
         std::vector<std::string> tracks(17, "trka");
         return with_header(0, {"PIAN"}, tracks, {{"trka", track_of(60)}});
     }},
    {"a track name the sound lacks", [] { return with_header(0, {"PIAN"}, {"trka", "nope"}, {{"trka", track_of(60)}}); }},
    {"a call to a chunk the sound lacks",
     [] { return with_header(0, {"PIAN"}, {"trka"}, {{"trka", track_of(60, "nope")}}); }},
    {"a call cut short at the chunk's end",
     [] {
         // The call is appended after SEQ_END, and dropping the last two bytes leaves its operand
         // cut off at the chunk's end.
         sound_bytes t = track_of(60);
         track_call(t, 0, "trka");
         t.resize(t.size() - 2);
         return with_header(0, {"PIAN"}, {"trka"}, {{"trka", t}});
     }},
    {"an instrument index past the list",
     [] {
         // With only PIAN listed, instrument index 1 points past the list.
         sound_bytes t;
         track_byte_command(t, 0, SEQ_INSTRUMENT, 1);
         track_command(t, 0, SEQ_END);
         return with_header(0, {"PIAN"}, {"trka"}, {{"trka", t}});
     }},
    {"a tempo of 0",
     [] {
         sound_bytes t;
         track_byte_command(t, 0, SEQ_TEMPO, 0);
         track_command(t, 0, SEQ_END);
         return with_header(0, {"PIAN"}, {"trka"}, {{"trka", t}});
     }},
    {"a track without an end",
     [] {
         sound_bytes t;
         track_note(t, 0, 60, 5);
         return with_header(0, {"PIAN"}, {"trka"}, {{"trka", t}});
     }},
    {"a header marked linked",
     [] {
         sound_bytes f = song_file();
         audio_container_view file, sound;
         audio_container_open(f.data(), static_cast<uint32_t>(f.size()), &file);
         audio_container_open(audio_container_entry(file, 0), audio_container_entry_extent(file, 0), &sound);
         // Byte 5 of the header is the linked flag that linking sets to 1. A file that arrives
         // already marked linked is rejected.
         audio_container_entry(sound, 0)[5] = 1;
         return f;
     }},
    {"a header too short for its counts",
     [] {
         sound_bytes f = song_file();
         audio_container_view file, sound;
         audio_container_open(f.data(), static_cast<uint32_t>(f.size()), &file);
         audio_container_open(audio_container_entry(file, 0), audio_container_entry_extent(file, 0), &sound);
         // Byte 6 is read as the instrument count. With 200 the header would need far more bytes
         // than the entry holds.
         audio_container_entry(sound, 0)[6] = 200; // 200 instruments
         return f;
     }},
    {"a chunk length past its entry",
     [] {
         sound_bytes f = song_file();
         audio_container_view file, sound;
         audio_container_open(f.data(), static_cast<uint32_t>(f.size()), &file);
         audio_container_open(audio_container_entry(file, 0), audio_container_entry_extent(file, 0), &sound);
         // The first word of entry 1 is its chunk length; 9999 runs past the entry's extent.
         le_write_u32(audio_container_entry(sound, 1), 9999);
         return f;
     }},
};

TEST_F(AudioResourcesTest, DamagedSongFilesFailToLoad)
{
    // Each variant goes under the first name in the search order. The load must return null and
    // print a "Damaged audio file" line naming that file. The arena is reset so that no earlier
    // good load can be revived.
    for (const damage& d : damages) {
        mmgr_reset();
        mmgr_init_conventional_arena();
        write_file("adtitle.kms", d.make());
        testing::internal::CaptureStderr();
        EXPECT_EQ(load_song_file("title"), nullptr) << d.what;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Damaged audio file adtitle.kms: "), std::string::npos) << d.what << ": " << err;
    }
}

// The damaged adtitle.kms is skipped like a missing file and title.kms is used. The returned chunk
// is at least the good file's size.
TEST_F(AudioResourcesTest, DamagedFileCountsAsMissingAndTheNextNameIsTried)
{
    write_file("adtitle.kms", damages[0].make());
    write_file("title.kms", song_file());
    testing::internal::CaptureStderr();
    uint8_t* chunk = load_song_file("title");
    testing::internal::GetCapturedStderr();
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(mmgr_get_chunk_size_bytes(chunk) >= song_file().size(), true);
}

TEST_F(AudioResourcesTest, DamagedVoiceFilesFailToLoad)
{
    // Two voice faults: a raw 60-byte zero record that fails the record check, and the 16-bit
    // field at offset 4 set to 500 so the table no longer fits. A good file afterwards still
    // loads, so a failure leaves no blocking state.
    sound_bytes short_record = build_voice_file({{"PIAN", sound_bytes(60, 0)}});
    sound_bytes bad_table = kit_voice_file({{"PIAN", {}}});
    le_write_u16(bad_table.data() + 4, 500);
    for (const sound_bytes& f : {short_record, bad_table}) {
        mmgr_reset();
        mmgr_init_conventional_arena();
        write_file("advoices.vce", f);
        testing::internal::CaptureStderr();
        EXPECT_EQ(load_voice_file("voices"), nullptr);
        testing::internal::GetCapturedStderr();
    }
    write_voices("advoices.vce");
    EXPECT_NE(load_voice_file("voices"), nullptr);
}

// Linking sets the header's flag. It replaces each instrument name with a four-byte far address:
// PIAN at +7 and a null for GONE at +11. It also does this for track names, with trka's slot at
// +16 and the call inside trka.
TEST_F(AudioResourcesTest, LinkingReplacesNamesByAddresses)
{
    write_voices();
    write_file("title.kms", song_file());
    uint8_t* voice = load_voice_file("voices");
    uint8_t* song = load_song_file("title");
    ASSERT_NE(voice, nullptr);
    ASSERT_NE(song, nullptr);
    uint8_t* header = init_audio_resources(song, voice, "TITL");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header[5], 1);
    uint8_t* sound = audioresource_find(song, "titl");
    EXPECT_TRUE(far_equal(dos_memory_read_far(header + 7), audio_far_of(audioresource_find(voice, "PIAN"))));
    EXPECT_TRUE(far_is_null(dos_memory_read_far(header + 11))) << "no such instrument: 0";
    const uint8_t* trka = audioresource_find(sound, "trka");
    EXPECT_TRUE(far_equal(dos_memory_read_far(header + 8 + 4 * 2), audio_far_of(trka)));
    // The call inside trka now names subr by address.
    const sound_bytes t = track_of(60, "subr");
    // The track data sits four bytes into trka's chunk, and the call's four-byte address ends two
    // bytes before the track's end.
    const size_t call_value = 4 + t.size() - 2 - 4;
    EXPECT_TRUE(far_equal(dos_memory_read_far(trka + call_value), audio_far_of(audioresource_find(sound, "subr"))));
    EXPECT_TRUE(far_equal(dos_memory_read_far(header), audio_far_of(sound + 8 * 4 + 1))) << "the length word's address";
    // Linking also fills the percussion globals from the voice file: BASD is found, and SNAR is
    // absent so it stays null.
    EXPECT_TRUE(far_equal(audio_bass_drum_resource, audio_far_of(audioresource_find(voice, "BASD"))));
    EXPECT_TRUE(far_is_null(audio_snare_resource));
}

// The hi-hat word is the voice file's segment offset plus CHHT's distance into it. It must be
// nonzero here.
TEST_F(AudioResourcesTest, ClosedHiHatWordIsTheInstrumentsOffsetHalfAndLinkingTwiceRefreshesOnlyPercussion)
{
    write_voices();
    write_file("title.kms", song_file());
    uint8_t* voice = load_voice_file("voices");
    uint8_t* song = load_song_file("title");
    uint8_t* header = init_audio_resources(song, voice, "titl");
    uint8_t* hihat = audioresource_find(voice, "CHHT");
    EXPECT_EQ(legacy_closed_hihat_offset, dos_memory_pointer_offset(voice) + (hihat - voice));
    EXPECT_NE(legacy_closed_hihat_offset, 0);
    const legacy_far_address piano = dos_memory_read_far(header + 7);

    // A second voice file without a closed hi-hat: the second link of the same
    // song only maps the percussion set again.
    write_file("other.vce", kit_voice_file({{"BASD", {}}, {"SNAR", {}}}));
    uint8_t* other = load_voice_file("other");
    const uint16_t word = legacy_closed_hihat_offset;
    // Relinking an already linked header returns the same header. The instrument slots keep their
    // addresses, while snare and closed hi-hat are looked up again in the new voice file. The
    // hi-hat word is not cleared when the new file lacks CHHT.
    EXPECT_EQ(init_audio_resources(song, other, "titl"), header);
    EXPECT_TRUE(far_equal(dos_memory_read_far(header + 7), piano)) << "names are not looked up again";
    EXPECT_TRUE(far_equal(audio_snare_resource, audio_far_of(audioresource_find(other, "SNAR"))));
    EXPECT_TRUE(far_is_null(audio_closed_hihat_resource));
    EXPECT_EQ(legacy_closed_hihat_offset, word) << "the word keeps its value";

    // A first link with a voice file that has none sets it to 0.
    write_file("second.kms", song_file("slct"));
    // A first link of a different song with a voice file lacking CHHT does set the word, to 0.
    EXPECT_NE(init_audio_resources(load_song_file("second"), other, "slct"), nullptr);
    EXPECT_EQ(legacy_closed_hihat_offset, 0);
}

TEST_F(AudioResourcesTest, MissingSoundOrHeaderGivesNoHeader)
{
    write_voices();
    write_file("title.kms", song_file());
    uint8_t* voice = load_voice_file("voices");
    uint8_t* song = load_song_file("title");
    // An unknown sound name or a null song gives no header.
    EXPECT_EQ(init_audio_resources(song, voice, "nope"), nullptr);
    EXPECT_EQ(init_audio_resources(nullptr, voice, "titl"), nullptr);
}

TEST_F(AudioResourcesTest, PreparedSongStartsOnTheMusicChannels)
{
    // In batch mode the driver loads and runs without audio output.
    ASSERT_EQ(audio_load_dos_driver(), 0) << "batch mode: no output, the driver still runs";
    write_voices();
    write_file("title.kms", song_file());
    // Loads song and voices, then links them, setting is_audioloaded. Finalizing then starts one
    // music channel per track: two here, each at music priority and volume 127, with a tick period
    // of 128. The third channel gets no position.
    uint8_t* header = file_prepare_audiores("title", "voices", "titl");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(is_audioloaded, 1);
    load_audio_finalize(header);
    EXPECT_EQ(audio_music_active, 1);
    EXPECT_EQ(audio_music_channel_count, 2);
    EXPECT_EQ(audio_sequence_tick_period, 128);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(audio_channels[c].priority, AUDIO_MUSIC_PRIORITY);
        EXPECT_EQ(audio_channels[c].volume, 127);
        EXPECT_FALSE(far_is_null(audio_channels[c].position));
    }
    EXPECT_TRUE(far_is_null(audio_channels[2].position));
    // An effect (kind 1) never starts as a song.
    header[4] = 1;
    load_audio_finalize(header);
    EXPECT_EQ(audio_music_active, 0);
    EXPECT_TRUE(far_is_null(audio_channels[0].position));
}

TEST_F(AudioResourcesTest, RevivedSongKeepsItsLinkedHeader)
{
    write_voices();
    write_file("title.kms", song_file());
    uint8_t* voice = load_voice_file("voices");
    uint8_t* song = load_song_file("title");
    ASSERT_NE(init_audio_resources(song, voice, "titl"), nullptr);
    // After the song is freed and its file deleted, the load is still served from memory. The
    // revived sound keeps its linked hdr1 header, flag included.
    mmgr_free(song);
    std::remove((dir() + "/title.kms").c_str());
    uint8_t* again = load_song_file("title");
    ASSERT_NE(again, nullptr) << "revived from the cache, linked headers and all";
    EXPECT_EQ(audioresource_find(audioresource_find(again, "titl"), "hdr1")[5], 1);
}

TEST_F(AudioResourcesTest, DriverStartsOnceAndRestartsAfterShutDown)
{
    // The first load sets 10 contexts, enables music and effects, registers the sequencer timer
    // and the shutdown exit function. A second load still succeeds but leaves exactly one timer
    // callback and one exit entry, so registrations never pile up.
    ASSERT_EQ(audio_load_dos_driver(), 0);
    EXPECT_EQ(dos_audio_context_count, 10);
    EXPECT_EQ(audio_music_enabled, 1);
    EXPECT_EQ(audio_effects_enabled, 1);
    EXPECT_EQ(dos_timer.callbacks[0], audio_sequence_timer);
    EXPECT_EQ(exitlistfuncs[0], dos_audio_shutdown);
    ASSERT_EQ(audio_load_dos_driver(), 0);
    EXPECT_EQ(dos_timer.callbacks[0], audio_sequence_timer);
    EXPECT_EQ(dos_timer.callbacks[1], nullptr) << "the old registration went with the shut-down";
    EXPECT_EQ(exitlistfuncs[1], nullptr);
}

} // namespace
