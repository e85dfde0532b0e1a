// SPDX-License-Identifier: GPL-2.0-or-later
// The sample data's sound files: the set the game needs, each file in its
// stored form, every one loaded through the game's loaders as the game asks
// for it (the title and menu songs, the results jingles, the music voices,
// the engine voices and car sounds, the files only measured), and a check
// that refuses a damaged set and leaves the process as it found it.
#include "tools/sampledata/music/sound_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "audio/audio_container.h"
#include "audio/audio_data.h"
#include "audio/audio_install.h"
#include "audio/audio_output.h"
#include "audio/audio_reset.h"
#include "audio/audio_resources.h"
#include "audio/engine_sounds.h"
#include "kit/fresh_program.h"
#include "kit/temp_dir.h"
#include "platform/dos_file.h"
#include "platform/dos_runtime.h"
#include "platform/le_access.h"
#include "runtime/file_load.h"
#include "runtime/legacy_data_words.h"
#include "runtime/mmgr.h"
#include "tools/datakit/packer.h"
#include "tools/sampledata/music/voices.h"

namespace fs = std::filesystem;

namespace {

class SoundFiles : public TempDirTest {
protected:
    // Each test starts from a fresh program and a reset audio state: the arena is set up and the
    // audio hooks installed before any loader runs. TearDown shuts audio down and resets the audio
    // and file state before the base removes the directory.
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
};

TEST_F(SoundFiles, TheSetHoldsEveryFileInItsStoredForm)
{
    const sound_set set = build_sound_set();
    // The streamed front() is evaluated only when the assertion fails, and then problems is
    // non-empty.
    ASSERT_TRUE(set.problems.empty()) << set.problems.front();
    // Checked index by index, so set.files must list its files in this order: the file name, the
    // name the game asks for, its kind, and whether it is stored packed.
    const struct {
        const char* file;
        const char* asked;
        sound_file_kind kind;
        bool packed;
    } expected[] = {
        {"adskidms.vce", "skidms", sound_file_kind::voice, false},
        {"skidtitl.Pkm", "skidtitl", sound_file_kind::song, true},
        {"skidslct.Pkm", "skidslct", sound_file_kind::song, true},
        {"skidvict.Pkm", "skidvict", sound_file_kind::song, true},
        {"skidover.Pkm", "skidover", sound_file_kind::song, true},
        {"adeng1.Pvc", "eng1", sound_file_kind::voice, true},
        {"geeng.sfx", "eng", sound_file_kind::effect, false},
        {"pceng1.vce", "pceng1.vce", sound_file_kind::voice, false},
    };
    ASSERT_EQ(set.files.size(), std::size(expected));
    for (size_t i = 0; i < set.files.size(); ++i) {
        const sound_file& f = set.files[i];
        EXPECT_EQ(f.file, expected[i].file);
        EXPECT_EQ(f.asked, expected[i].asked) << f.file;
        EXPECT_EQ(f.kind, expected[i].kind) << f.file;
        EXPECT_EQ(f.packed, expected[i].packed) << f.file;
        // A packed file's stored bytes must unpack in place to its data; an unpacked file stores
        // its data as it is.
        if (f.packed) {
            EXPECT_EQ(packed_file_unpacks_in_place(f.bytes, f.data), 1) << f.file;
        } else {
            EXPECT_EQ(f.bytes, f.data) << f.file;
        }
    }
    // The songs carry the sound names the game asks for.
    const char* names[] = {"TITL", "SLCT", "VICT", "OVER"};
    ASSERT_EQ(set.songs.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(set.songs[i].music.name, names[i]);
}

TEST_F(SoundFiles, EveryFileLoadsThroughTheGamesLoaders)
{
    const sound_set set = build_sound_set();
    std::string error;
    // Writes the set into the test directory. The check also removes its staging directory.
    ASSERT_TRUE(write_sound_set(set, dir(), &error)) << error;
    EXPECT_FALSE(exists("sound-check.tmp")) << "the staging directory is gone";
    // Each file on disk must be byte for byte what the set holds.
    for (const sound_file& f : set.files) EXPECT_EQ(read_file(f.file), f.bytes) << f.file;

    // The songs, as the title, the menu and the results screen prepare them.
    for (const song_entry& song : set.songs) {
        // Each song is prepared as in SampleSounds::prepare. The header must show kind 0 and
        // linked 1, and the audio must count as loaded.
        uint8_t* header = file_prepare_audiores(song.file.c_str(), MUSIC_VOICES_NAME, song.music.name.c_str());
        ASSERT_NE(header, nullptr) << song.file;
        EXPECT_EQ(header[header_ofs::KIND], 0) << song.file;
        EXPECT_EQ(header[header_ofs::LINKED], 1) << song.file;
        EXPECT_EQ(is_audioloaded, 1);
    }
    // Checked after all the songs are prepared. The drum resource pointer must be set once the
    // music voices are loaded.
    EXPECT_FALSE(far_is_null(audio_closed_hihat_resource)) << "the percussion set is in the music voices";

    // The race's engine voices and car sounds; every entry of the engine's
    // sound table resolves.
    uint8_t* engine_voices = file_try_load_resource(RESOURCE_TYPE_VOICE, ENGINE_VOICES_NAME);
    uint8_t* effects = file_try_load_resource(RESOURCE_TYPE_SFX, ENGINE_EFFECTS_NAME);
    ASSERT_NE(engine_voices, nullptr);
    ASSERT_NE(effects, nullptr);
    audio_add_driver_timer();
    const int16_t handle =
        audio_init_engine(AUDIO_ENGINE_TAG_PLAYER, &player_engine_definition, engine_voices, effects);
    const audio_engine_handle& h = audio_timers[handle];
    // The engine entry must be a programmable instrument at the same address as the ENGI resource
    // in the loaded voices.
    const uint8_t* engine = audio_instrument_bytes(h.sounds[ENGINE_SOUND_ENGINE]);
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(audio_instrument_programmable(engine));
    EXPECT_EQ(engine, audioresource_find(engine_voices, "ENGI"));
    // Every entry from ENGINE_SOUND_START up to AUDIO_ENGINE_SOUNDS must resolve to a linked sound
    // header. A failure names the entry from the definition's name table.
    for (int entry = ENGINE_SOUND_START; entry < AUDIO_ENGINE_SOUNDS; ++entry) {
        uint32_t available = 0;
        const uint8_t* header = audio_far_bytes(h.sounds[entry], &available);
        ASSERT_NE(header, nullptr) << player_engine_definition.names[entry];
        EXPECT_EQ(header[header_ofs::LINKED], 1) << player_engine_definition.names[entry];
    }
    // Removes the timer added before the engine was created.
    audio_remove_driver_timer();

    // The speaker driver's engine voices are only measured by the game, but
    // they are a voice file all the same.
    uint8_t* speaker = load_voice_file(SPEAKER_ENGINE_FILE);
    ASSERT_NE(speaker, nullptr);
    EXPECT_TRUE(audio_instrument_programmable(audioresource_find(speaker, "ENGI")));
}

// Damaged sets, each refused with a message that names what failed.
struct damage {
    // A label for the failure message; the text the error must contain; and the change made to a
    // freshly built set.
    const char* what;
    const char* message;
    void (*apply)(sound_set&);
};

// Returns the first file with that name. When no file matches, it returns the first file of the
// set instead, so a misspelled name damages the first file.
sound_file& file_of(sound_set& set, const char* name)
{
    for (sound_file& f : set.files) {
        if (f.file == name) return f;
    }
    return set.files.front();
}

const damage damages[] = {
    {"a voice file with a bad entry count", "\"skidms\"",
     [](sound_set& s) { le_write_u16(file_of(s, "adskidms.vce").bytes.data() + 4, 500); }},
    {"a packed song that unpacks to other bytes", "\"skidtitl\" loads as something other",
     [](sound_set& s) { file_of(s, "skidtitl.Pkm").data[20] ^= 0x55; }},
    {"no effect file", "\"eng\"",
     [](sound_set& s) { std::erase_if(s.files, [](const sound_file& f) { return f.file == "geeng.sfx"; }); }},
    {"engine voices without the engine", "no programmable instrument \"ENGI\"",
     [](sound_set& s) {
         sound_file& f = file_of(s, "adeng1.Pvc");
         // The rebuilt voices drop the first design of engine_voices(). The file is repacked, so
         // it still unpacks cleanly and only the missing instrument is at fault.
         std::vector<voice_design> rest(engine_voices().begin() + 1, engine_voices().end());
         f.data = voice_file_bytes(rest);
         f.bytes = pack_file(f.data, {pack_method::prefix_code});
     }},
    {"an effect file without the crash", "no sound \"CRAS\"",
     [](sound_set& s) {
         sound_file& f = file_of(s, "geeng.sfx");
         std::vector<resource_entry_spec> sounds;
         for (const effect_entry& e : s.effects)
             if (e.sound.name != "CRAS") sounds.push_back({e.sound.name, compose_sound(e.sound)});
         // The file is stored unpacked, so its data and its bytes are the same vector.
         f.data = f.bytes = build_sound_file(sounds);
     }},
    {"a score that does not parse", "sound data: a bad note", [](sound_set& s) { s.problems.push_back("a bad note"); }},
};

TEST_F(SoundFiles, DamagedSetIsRefusedAndTheProcessLeftAsItWas)
{
    // Each damage starts from a fresh set. Before the check it plants known values: the hi-hat
    // offset, the snare pointer, the arena's top chunk and the working directory. These must all
    // be unchanged after the refusal.
    for (const damage& d : damages) {
        sound_set set = build_sound_set();
        d.apply(set);
        legacy_closed_hihat_offset = 1234;
        audio_snare_resource = legacy_far_address{0x1000, 2};
        const uint16_t live_top = mmgr_last_live_chunk;
        const fs::path cwd = fs::current_path();
        std::string error;
        // The stderr output is captured and discarded, so only the returned error text is checked.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(write_sound_set(set, dir(), &error)) << d.what;
        testing::internal::GetCapturedStderr();
        EXPECT_NE(error.find(d.message), std::string::npos) << d.what << ": " << error;
        EXPECT_FALSE(exists("adskidms.vce")) << d.what << ": nothing is written";
        EXPECT_FALSE(exists("sound-check.tmp")) << d.what;
        EXPECT_EQ(fs::current_path(), cwd) << d.what;
        EXPECT_EQ(mmgr_last_live_chunk, live_top) << d.what << ": every chunk given back";
        EXPECT_EQ(legacy_closed_hihat_offset, 1234) << d.what;
        EXPECT_TRUE(far_equal(audio_snare_resource, legacy_far_address{0x1000, 2})) << d.what;
    }
}

// A check that passes must also restore the hi-hat offset and give back every chunk. The bass drum
// pointer must still be null.
TEST_F(SoundFiles, SuccessfulCheckAlsoLeavesTheLinkingWordsAlone)
{
    legacy_closed_hihat_offset = 77;
    const uint16_t live_top = mmgr_last_live_chunk;
    std::string error;
    ASSERT_TRUE(write_sound_set(build_sound_set(), dir(), &error)) << error;
    EXPECT_EQ(legacy_closed_hihat_offset, 77);
    EXPECT_TRUE(far_is_null(audio_bass_drum_resource));
    EXPECT_EQ(mmgr_last_live_chunk, live_top);
}

} // namespace
