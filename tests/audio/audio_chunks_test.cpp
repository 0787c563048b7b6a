// The audio chunks read through the start-up path: sound records, audio groups and embedded audio.
#include "support/game_load_fixture.h"

#include "audio/audio.h"
#include "audio/audio_setup.h"
#include "mixer/mixer.h"
#include "gamedata/gamedata_audio.h"
#include "runner/command_line.h"
#include "runner/game_options.h"
#include "runner/startup.h"
#include "audio/audio_group.h"

namespace {

// A mixer context over a device without a thread, current while the object lives.
struct CurrentContext {
    // Mixer buffers can only be made while a context is current, so a test declares this object
    // before it prepares sounds.
    CurrentContext()
    {
        device = Device_New<ALCdevice_struct>();
        context = alcCreateContext(device, nullptr);
        alcMakeContextCurrent(context);
    }
    ~CurrentContext()
    {
        // The context is taken out of use before it is destroyed, and the device goes last because
        // the context was created on it.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        Device_Delete(device);
    }
    ALCdevice_struct* device;
    ALCcontext* context;
};

// Marks audio as available for the enclosing scope and clears both switches at its end, also when
// a failed ASSERT leaves the test early.
struct AudioOn {
    AudioOn() { Audio_SetSwitches(false, true); }
    ~AudioOn() { Audio_SetSwitches(false, false); }
};

// A constant mono 16-bit tone, so the sample data is two bytes per frame. Tests use different
// frame counts to tell one tone from another.
std::vector<uint8_t> Tone(size_t frames) { return GD_WavImage16(std::vector<int16_t>(frames, 1000), 1, 44100); }

// The data offset of the first chunk with that id.
size_t ChunkData(const std::vector<uint8_t>& file, const char* id)
{
    // Starts at 8, past the header of the outer chunk. Each chunk is a 4-byte id, a 4-byte length
    // and then that many bytes, and the loop ends when no whole header fits.
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t length;
        // Copied byte by byte, since nothing promises that a length in the file is aligned for a
        // direct read.
        std::memcpy(&length, file.data() + at + 4, 4);
        if (std::memcmp(file.data() + at, id, 4) == 0)
            return at + 8;
        at += 8 + length;
    }
    // 0 can stand for "not found", because the first possible data offset is 8 + 8 = 16.
    return 0;
}

} // namespace

// Each test writes a small game file, loads it through the start-up path and inspects the
// resulting tables. Tests that need mixer buffers also make a context current, switch audio on and
// call Audio_PrepareSounds, since loading alone creates no buffers.
class AudioChunks : public GameLoadTest {
protected:
    // Header, options with audio on (so the walk reads AGRP), then the three audio chunks.
    void Write(const std::vector<GDSound>& sounds, const std::vector<const char*>* groups,
               const std::vector<GDAudio>& audio)
    {
        GDWriter w = Begin();
        GDOptions options;
        options.flags = 4;
        GD_WriteOptions(w, options);
        GD_WriteSounds(w, sounds);
        // A null pointer leaves the chunk out altogether, while an empty list writes a chunk with
        // a count of 0. The loader meets both, so both can be tested.
        if (groups != nullptr)
            GD_WriteAudioGroups(w, *groups);
        GD_WriteAudio(w, audio);
        Finish(w);
    }
    void TearDown() override
    {
        // The sound tables go before the base class cleans up the load they were filled from.
        Audio_FreeChunks();
        GameLoadTest::TearDown();
    }
};

TEST_F(AudioChunks, TheKindSetsThePlayingFlags)
{
    struct Case {
        int32_t kind;
        bool fromFile, inMemory, decodeOnLoad;
    };
    // Kinds 5 and 100 give the same flags. Kind 101 sets none, although its neighbours 100 and 102
    // do, so the kinds are matched one by one and not as a range.
    const Case cases[] = {
        {5, true, true, false},    {100, true, true, false},   {102, false, true, false},
        {103, false, false, true}, {104, false, false, false}, {-1, false, false, false},
        {0, false, false, false},  {101, false, false, false},
    };
    std::vector<GDSound> sounds;
    for (const Case& c : cases) {
        GDSound s;
        s.kind = c.kind;
        sounds.push_back(s);
    }
    // The audio table is empty, so the flags must come from the sound record alone.
    Write(sounds, nullptr, {});
    ASSERT_TRUE(Load()) << m_output;
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].kind);
        SSoundEntry* e = Audio_GetSound(int32_t(i));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->streamedFromFile, cases[i].fromFile);
        EXPECT_EQ(e->compressedInMemory, cases[i].inMemory);
        EXPECT_EQ(e->decompressOnLoad, cases[i].decodeOnLoad);
    }
}

TEST_F(AudioChunks, RecordsFillTheSoundAndNameTables)
{
    GDSound a;
    a.name = "snd_hit";
    a.fileName = "hit.wav";
    a.gain = 0.25f;
    a.pitch = 2.5f;
    // The indexes are crossed: sound 0 uses audio 1 and sound 2 uses audio 0, so a loader that
    // paired them by position would fail the size check below.
    a.audioIndex = 1;
    GDSound empty;
    // An absent record still takes up slot 1, which keeps the later sound at index 2; that slot
    // has neither an entry nor a name.
    empty.present = false;
    GDSound b = a;
    b.gain = 0.5f;
    b.audioIndex = 0;
    Write({a, empty, b}, nullptr, {{true, Tone(10)}, {true, Tone(20)}});
    ASSERT_TRUE(Load()) << m_output;

    EXPECT_EQ(Audio_GetSoundCount(), 3);
    SSoundEntry* first = Audio_GetSound(0);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->fileName, "hit.wav");
    EXPECT_FLOAT_EQ(first->gain, 0.25f);
    // The record says 2.5, but the entry starts at pitch 1, while the gain is taken over as
    // written.
    EXPECT_FLOAT_EQ(first->pitch, 1.0f);
    // Loading leaves the length at -1 and the mixer buffer at 0; neither is worked out before the
    // sound is made ready.
    EXPECT_FLOAT_EQ(first->length, -1.0f);
    EXPECT_EQ(first->mixerBuffer, 0);
    EXPECT_EQ(first->embeddedSize, Tone(20).size());
    EXPECT_EQ(std::memcmp(first->embedded, Tone(20).data(), first->embeddedSize), 0);
    EXPECT_EQ(Audio_GetSound(1), nullptr);
    EXPECT_EQ(Audio_GetSoundName(1), nullptr);
    EXPECT_STREQ(Audio_GetSoundName(0), "snd_hit");
    // Equal names: the later slot answers.
    EXPECT_EQ(Audio_FindSoundByName("snd_hit"), 2);
    EXPECT_EQ(Audio_FindSoundByName("snd_miss"), -1);
    // The name lookup is case-sensitive.
    EXPECT_EQ(Audio_FindSoundByName("SND_HIT"), -1);

    EXPECT_EQ(Count(m_output, "Audio_Load()\n"), 1u);
    // No group chunk was written, so its loader must not have run at all.
    EXPECT_EQ(Count(m_output, "AudioGroup_Load()\n"), 0u);
    EXPECT_EQ(Count(m_output, "Audio_WAVs()\n"), 1u);
}

TEST_F(AudioChunks, WithoutGroupsEveryEntryIsInGroupZeroAndMadeReady)
{
    const std::vector<const char*> none;
    // The cast gives both list elements the same pointer type; a bare nullptr next to &none would
    // not let the compiler deduce one.
    for (const std::vector<const char*>* groups : {static_cast<const std::vector<const char*>*>(nullptr), &none}) {
        SCOPED_TRACE(groups == nullptr ? "no AGRP" : "AGRP of 0");
        GDSound a;
        // The records name groups 2 and 1, but with no groups in the file both entries must be put
        // in group 0, or they would wait for a group that never loads.
        a.group = 2;
        GDSound b;
        b.group = 1;
        b.audioIndex = 1;
        Write({a, b}, groups, {{true, Tone(100)}, {true, Tone(200)}});
        ASSERT_TRUE(Load()) << m_output;
        EXPECT_EQ(g_AudioGroups.count, 0);
        EXPECT_EQ(Audio_GetSound(0)->group, 0);
        EXPECT_EQ(Audio_GetSound(1)->group, 0);
        if (groups != nullptr) {
            EXPECT_EQ(Count(m_output, "AudioGroup_Load()\n"), 1u);
        }

        // The context and the switch must be in place before the sounds are prepared, and both are
        // undone at the end of each pass.
        CurrentContext current;
        AudioOn on;
        Audio_PrepareSounds();
        for (int32_t i = 0; i < 2; i++) {
            int32_t buffer = Audio_GetSound(i)->mixerBuffer;
            ASSERT_GT(buffer, 0) << i;
            ALint size = 0;
            alGetBufferi(ALuint(buffer), AL_SIZE, &size);
            // Only sample data counts, not the wave header: 100 frames of 2 bytes make 200, and
            // 200 frames make 400.
            EXPECT_EQ(size, i == 0 ? 200 : 400);
        }
        // Both tables are emptied so the second pass loads into a clean state.
        Audio_FreeChunks();
        ChunkWalk_FreeGameData();
    }
}

TEST_F(AudioChunks, AnEntryOfAnotherGroupGetsNoDataFromTheGameFile)
{
    GDSound a;
    GDSound b;
    b.group = 2;
    b.audioIndex = 1;
    // A group with no name keeps its slot and reads as "<undefined>", so "music" stays at index 2,
    // which sound b refers to.
    const std::vector<const char*> groups = {"audiogroup_default", nullptr, "music"};
    Write({a, b}, &groups, {{true, Tone(100)}, {true, Tone(200)}});
    ASSERT_TRUE(Load()) << m_output;
    ASSERT_EQ(g_AudioGroups.count, 3);
    EXPECT_STREQ(AudioGroup_GetName(0), "audiogroup_default");
    EXPECT_STREQ(AudioGroup_GetName(1), "<undefined>");
    EXPECT_STREQ(AudioGroup_GetName(2), "music");
    EXPECT_NE(Audio_GetSound(0)->embedded, nullptr);
    // The audio exists in this file at index 1, but a sound of group 2 does not take it; its data
    // has to come with its own group.
    EXPECT_EQ(Audio_GetSound(1)->embedded, nullptr);
    EXPECT_EQ(Audio_GetSound(1)->group, 2);

    CurrentContext current;
    AudioOn on;
    Audio_PrepareSounds();
    EXPECT_GT(Audio_GetSound(0)->mixerBuffer, 0);
    // Preparing skips the sound of the other group, so it has no usable buffer; a usable one is
    // above 0.
    EXPECT_LE(Audio_GetSound(1)->mixerBuffer, 0);
}

TEST_F(AudioChunks, AnAudioIndexOutsideTheTableGivesNoData)
{
    GDSound streamed;
    streamed.kind = 100;
    streamed.audioIndex = 7;
    GDSound negative;
    negative.audioIndex = -3;
    GDSound absent;
    absent.audioIndex = 1;
    // The table has two entries, so 7 and -3 fall outside it, and entry 1 is inside but absent.
    // The load still succeeds, and the sounds simply have no data.
    Write({streamed, negative, absent}, nullptr, {{true, Tone(10)}, {false, {}}});
    ASSERT_TRUE(Load()) << m_output;
    for (int32_t i = 0; i < 3; i++)
        EXPECT_EQ(Audio_GetSound(i)->embedded, nullptr) << i;
}

// A damaged offset or length in any of the three chunks fails the load as other chunks do.
TEST_F(AudioChunks, DamagedAudioChunksFailTheLoad)
{
    // Each case overwrites one 32-bit word of an otherwise valid file, either in the chunk's own
    // table or at the start of its first record.
    struct Case {
        const char* name;
        const char* chunk;
        size_t word;        // the u32 to damage, in words from the chunk's data (record offsets: 1 ..)
        bool throughRecord; // damage the record's first word instead of the table's
        uint32_t value;
    };
    // Word 0 is the count and word 1 the offset of the first record. Through the record, the
    // damaged word is the name's offset in SOND and AGRP and the data size in AUDO.
    const Case cases[] = {
        {"sound record past the end", "SOND", 1, false, 0xFFFFFF00u},
        {"sound name past the end", "SOND", 1, true, 0x7FFFFFF0u},
        {"group record past the end", "AGRP", 1, false, 0xFFFFFFF0u},
        {"group name past the end", "AGRP", 1, true, 0x7FFFFFF0u},
        {"audio record past the end", "AUDO", 1, false, 0xFFFFFFF0u},
        {"audio size past the end", "AUDO", 1, true, 0x10000000u},
        {"sound count past the chunk", "SOND", 0, false, 0x40000000u},
        {"audio count past the chunk", "AUDO", 0, false, 0x40000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<const char*> groups = {"audiogroup_default"};
        // One sound, one group and one audio record, so each of the three chunks exists and has a
        // first record to damage.
        Write({GDSound{}}, &groups, {{true, Tone(10)}});
        // For word 1 this is the chunk's data offset plus 4, just past the count.
        size_t at = ChunkData(m_file, c.chunk) + 4 * c.word;
        if (c.throughRecord)
            at = U32At(at);
        uint32_t value = c.value;
        std::memcpy(m_file.data() + at, &value, 4);
        EXPECT_FALSE(Load());
        // A failed load may already have filled some tables, so they are emptied before the next
        // file is tried.
        Audio_FreeChunks();
        ChunkWalk_FreeGameData();
    }
}

// The preparation rows: "audio start-up" runs Audio_Init over the device, "audio groups" makes the
// default group's sounds ready; "-noaudio" leaves both dormant.
TEST_F(AudioChunks, GamePreparationStartsTheAudioAndMakesTheSoundsReady)
{
    // Neither path exists, so no audio library of the machine can be loaded under these names and
    // the result does not depend on what is installed.
    SystemAL_SetLibraryNames("/nonexistent/first.so", "/nonexistent/second.so");
    for (bool noAudio : {false, true}) {
        SCOPED_TRACE(noAudio);
        GDSound a;
        Write({a}, nullptr, {{true, Tone(100)}});
        ASSERT_TRUE(Load()) << m_output;
        // Set between loading and preparing: the records are read either way, and only the
        // preparation acts on the option.
        g_LaunchOptions.noAudio = noAudio;
        // What the preparation prints is caught and thrown away, since only its effects are
        // checked here.
        testing::internal::CaptureStdout();
        bool prepared = PrepareGame();
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(prepared);
        if (noAudio) {
            EXPECT_FALSE(Audio_IsAvailable());
            EXPECT_EQ(g_Audio.sources, nullptr);
            // The sound record is still there with -noaudio, but it was never given a mixer
            // buffer.
            EXPECT_EQ(Audio_GetSound(0)->mixerBuffer, 0);
        } else {
            // Fatal if there is no context, because the distance model is read through the same
            // pointer below.
            ASSERT_NE(alcGetCurrentContext(), nullptr);
            EXPECT_EQ(g_Audio.channelCount, 128);
            EXPECT_NE(g_Audio.sources, nullptr);
            EXPECT_EQ(alcGetCurrentContext()->distanceModel, AL_INVERSE_DISTANCE);
            EXPECT_GT(Audio_GetSound(0)->mixerBuffer, 0);
        }
        // Audio is shut down before the hardware it runs on is closed, and the sound tables are
        // freed only after both.
        Audio_Quit();
        Audio_CloseHardware();
        g_LaunchOptions.noAudio = false;
        Audio_SetSwitches(false, false);
        Audio_FreeChunks();
        ChunkWalk_FreeGameData();
    }
    SystemAL_SetLibraryNames(nullptr, nullptr);
    // These global times were moved on by the audio started here; they go back to 0 so later tests
    // do not see them.
    g_AudioTickTime.store(0);
    g_MixerLastBlockTime.store(0);
}
