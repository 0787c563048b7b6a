// Audio groups: loading their files on a thread from a scratch bundle, progress, the event, unloading.
#include <fstream>

#include "support/audio_core_fixture.h"
#include "core/thread.h"
#include "gamedata/gamedata_audio.h"
#include "os/load_save.h"
#include "support/temp_dir.h"
#include "audio/audio_setup.h"

// Runs audio groups through loading, playing, gain changes and unloading against group files
// written to a temporary directory. SetUp points the bundle prefix there and creates groups 0 to
// 3. A typical test adds entries with AddGroupSounds, writes the group's file, starts the load,
// waits in WaitLoader and then calls Tick. Both waits matter: the thread fills the group, but the
// group counts as loaded only once a tick has seen the thread end. Results are read from the
// shared g_AudioGroups and g_SoundTables and from the posted events.
class AudioGroups : public AudioCoreTest {
public:
    void SetUp() override
    {
        AudioCoreTest::SetUp();
        m_prefix = m_dir.Path() + "/";
        LoadSave_SetBundlePrefix(m_prefix.c_str());
        AudioGroup_CreateAll(4);
    }
    void TearDown() override
    {
        AudioCoreTest::TearDown();
        // Cleared while m_prefix still exists: the fixture is destroyed after TearDown, so no
        // pointer to its characters can outlive them.
        LoadSave_SetBundlePrefix(nullptr);
    }

    // `count` entries of the group, audio indices 0 .., and the table's group lists.
    std::vector<int32_t> AddGroupSounds(int32_t group, int32_t count)
    {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < count; i++) {
            SSoundEntry* e = SoundEntry_New();
            e->group = group;
            // The index picks the record in the group's file, so entry i gets the sound that
            // WriteGroupFile made as record i.
            e->audioIndex = i;
            e->length = -1.0f;
            ids.push_back(AddEntry(e));
        }
        // Has to follow the last AddEntry and precede AudioGroup_StartLoad, which refuses a group
        // that has no sounds.
        AudioGroup_AssignSounds();
        return ids;
    }
    void WriteFile(int32_t group, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(m_dir.File("audiogroup" + std::to_string(group) + ".dat"), std::ios::binary);
        // An empty vector leaves a file of zero bytes. The stream closes on return, so the file is
        // complete before a load opens it, and a second call for the same group replaces the
        // contents.
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void WriteGroupFile(int32_t group, int32_t records)
    {
        std::vector<GDAudio> audio;
        // Record i holds 100 x (i + 1) mono 16-bit samples, so record 0 has 200 bytes and record 3
        // has 800; the differing sizes show later which record an entry received.
        for (int32_t i = 0; i < records; i++)
            audio.push_back({true, GD_WavImage16(std::vector<int16_t>(size_t(100 * (i + 1)), 500), 1, 44100)});
        WriteFile(group, GD_AudioGroupFile(audio));
    }
    // The events posted on the request list and not yet performed, oldest first.
    struct Posted {
        int32_t eventNumber;
        int32_t map;
    };
    static std::vector<Posted> PostedEvents()
    {
        // Held for the whole walk, because the list is shared; the values are copied out, so
        // callers need no lock.
        HttpMutexGuard lock;
        std::vector<Posted> posted;
        for (HTTP_REQ_CONTEXT* c = g_HttpRequestList; c; c = c->next)
            if (c->onComplete == AsyncEventPost_Complete && c->userData) {
                // userData is untyped: the cast holds only because onComplete was compared first.
                const auto* post = static_cast<const AsyncEventPost*>(c->userData);
                posted.push_back({post->eventNumber, post->map});
            }
        return posted;
    }
    // Waits, in bounded steps, until the group's loader has ended.
    bool WaitLoader(int32_t group)
    {
        SAudioGroup* g = g_AudioGroups.groups[group];
        for (int i = 0; i < 12000; i++) {
            // A null loader counts as not ended, so waiting on a group whose load was never
            // started uses up all 12000 steps, at least 60 seconds, and returns false.
            if (g->loader != nullptr && !Thread::IsRunning(g->loader))
                return true;
            Thread_Sleep(5);
        }
        return false;
    }

    TempDir m_dir;
    std::string m_prefix;
};

TEST_F(AudioGroups, TheDefaultGroupIsAlwaysLoaded)
{
    EXPECT_FALSE(AudioGroup_StartLoad(0));
    EXPECT_FALSE(AudioGroup_Unload(0));
    EXPECT_TRUE(AudioGroup_IsLoaded(0));
    EXPECT_EQ(AudioGroup_GetProgress(0), 100.0);
    // Index 9 lies past the four groups: queries answer 0 and false instead of failing.
    EXPECT_EQ(AudioGroup_GetProgress(9), 0.0);
    EXPECT_FALSE(AudioGroup_IsLoaded(9));
    EXPECT_FALSE(AudioGroup_StartLoad(1));  // no sounds in it
}

TEST_F(AudioGroups, AMissingFileFailsAndMayBeTriedAgain)
{
    AddGroupSounds(3, 2);
    bool result = true;
    EXPECT_EQ(Output([&] { result = AudioGroup_StartLoad(3); }), "Failed to load audiogroup3.dat\n");
    EXPECT_FALSE(result);
    // The failed start has to put the state back to unloaded, or the second attempt below would be
    // refused.
    EXPECT_EQ(g_AudioGroups.groups[3]->state, AUDIO_GROUP_UNLOADED);
    WriteGroupFile(3, 2);
    // (Audio_WAVs names itself on the start-up console, which prints under debug output only.)
    std::string out = Output([&] { result = AudioGroup_StartLoad(3); });
    EXPECT_NE(out.find("Audio group 3 -> Loading...\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Failed"), std::string::npos) << out;
    EXPECT_TRUE(result);
    EXPECT_TRUE(WaitLoader(3));
}

TEST_F(AudioGroups, AFileWithoutItsChunkIsAFormatError)
{
    AddGroupSounds(2, 1);
    // A valid file with one record; the cases each damage a copy of it, at the chunk tag (byte 8),
    // the size (byte 12) or the record's offset (byte 20), or cut it short.
    std::vector<uint8_t> good = GD_AudioGroupFile({{true, GD_WavImage16({1, 2, 3}, 1, 44100)}});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"no AUDO at 8", good});
    std::memcpy(cases.back().bytes.data() + 8, "AUDX", 4);
    cases.push_back({"zero size at 12", good});
    std::memset(cases.back().bytes.data() + 12, 0, 4);
    // Fourteen bytes end in the middle of the size field, which occupies bytes 12 to 15.
    cases.push_back({"under 16 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 14)});
    cases.push_back({"empty", {}});
    cases.push_back({"record past the end", good});
    // Positive even as a signed 32-bit number, but adding 16 gives 0x80000000, so a bounds check
    // that adds in signed 32 bits would overflow.
    uint32_t far = 0x7FFFFFF0u;
    std::memcpy(cases.back().bytes.data() + 20, &far, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(2, c.bytes);
        bool result = true;
        std::string out = Output([&] { result = AudioGroup_StartLoad(2); });
        // The format is checked before StartLoad returns, so no thread has to be waited for, and
        // the next case can reuse group 2.
        EXPECT_FALSE(result);
        EXPECT_NE(out.find("Format error loading audiogroup2.dat\n"), std::string::npos) << out;
        EXPECT_EQ(g_AudioGroups.groups[2]->state, AUDIO_GROUP_UNLOADED);
        EXPECT_EQ(g_AudioGroups.groups[2]->fileData, nullptr);
    }
}

TEST_F(AudioGroups, ALoadRunsOnItsThreadAndIsAnnouncedByTheFollowingTick)
{
    std::vector<int32_t> ids = AddGroupSounds(2, 8);
    WriteGroupFile(2, 8);
    EXPECT_LE(g_SoundTables.sounds.items[ids[0]]->mixerBuffer, 0);
    EXPECT_EQ(Output([&] { Audio_PlaySound(ids[0], 0, 1.0f); }), "snd0: Audio Group 2 is not loaded\n");

    ASSERT_TRUE(AudioGroup_StartLoad(2));
    EXPECT_FALSE(AudioGroup_StartLoad(2));  // loading already
    EXPECT_FALSE(AudioGroup_IsLoaded(2));
    ASSERT_TRUE(WaitLoader(2));
    // The thread is done and progress is full, yet there is no event and the group is not loaded:
    // publishing is left to the tick.
    EXPECT_EQ(AudioGroup_GetProgress(2), 100.0);
    EXPECT_TRUE(PostedEvents().empty());
    EXPECT_FALSE(AudioGroup_IsLoaded(2));

    EXPECT_EQ(Output([&] { Tick(); }), "Audio group 2 -> Loaded\n");
    EXPECT_TRUE(AudioGroup_IsLoaded(2));
    std::vector<Posted> posted = PostedEvents();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].eventNumber, ASYNC_EVENT_SAVE_LOAD);
    EXPECT_EQ(MapText(posted[0].map, "type"), "audiogroup_load");
    EXPECT_EQ(MapReal(posted[0].map, "group_id"), 2.0);
    // A further tick prints nothing and posts nothing, so the load is announced once.
    EXPECT_EQ(Output([&] { Tick(); }), "");
    EXPECT_EQ(PostedEvents().size(), 1u);
    EXPECT_EQ(AudioGroup_GetProgress(2), 100.0);

    for (size_t i = 0; i < ids.size(); i++) {
        SSoundEntry* e = g_SoundTables.sounds.items[ids[i]];
        ASSERT_GT(e->mixerBuffer, 0);
        ALint size = 0;
        alGetBufferi(ALuint(e->mixerBuffer), AL_SIZE, &size);
        // Entry 3, for example, must have 400 samples x 2 bytes = 800, which proves that
        // audioIndex chose the record.
        EXPECT_EQ(size, int(200 * (i + 1)));
    }
    EXPECT_GT(Audio_PlaySound(ids[3], 0, 1.0f), 400000);
}

// The loader writes loaded x 100 / count: with 8 counted sounds of which it finds k, it ends at the
// k-th value the progress takes.
TEST_F(AudioGroups, TheProgressStepsByWholePercents)
{
    // Integer division drops the fraction: 1 x 100 / 8 is 12, 3 x 100 / 8 is 37 and 7 x 100 / 8 is
    // 87.
    const int32_t expected[8] = {12, 25, 37, 50, 62, 75, 87, 100};
    WriteGroupFile(2, 8);
    for (int32_t k = 1; k <= 8; k++) {
        SCOPED_TRACE(k);
        // Each round restarts the core, so the sound table is empty and group 2 is unloaded again
        // before k new entries are added.
        Audio_Quit();
        Audio_StartCore();
        AudioGroup_CreateAll(4);
        AddGroupSounds(2, k);
        // Set after AddGroupSounds, whose assignment step works from the k entries really present.
        g_AudioGroups.groups[2]->soundCount = 8;
        ASSERT_TRUE(AudioGroup_StartLoad(2));
        ASSERT_TRUE(WaitLoader(2));
        EXPECT_EQ(AudioGroup_GetProgress(2), double(expected[k - 1]));
        EXPECT_EQ(g_AudioGroups.groups[2]->loadedCount, k);
    }
}

TEST_F(AudioGroups, UnloadingFadesThePlayingSoundsThenReleasesTheBuffers)
{
    std::vector<int32_t> ids = AddGroupSounds(2, 2);
    WriteGroupFile(2, 2);
    ASSERT_TRUE(AudioGroup_StartLoad(2));
    ASSERT_TRUE(WaitLoader(2));
    Tick();
    // Played looping, since its 200 samples last under 5 ms at 44100 Hz and would otherwise end
    // before the unload could fade them.
    SSoundInstance* playing = Instance(Audio_PlaySound(ids[1], 1, 1.0f));
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(Output([] { EXPECT_TRUE(AudioGroup_Unload(2)); }), "Audio group 2 -> Unloading...\n");
    EXPECT_FALSE(AudioGroup_Unload(2));
    EXPECT_EQ(playing->stopCounter, 1);
    EXPECT_FLOAT_EQ(Gain(playing), 0.0f);
    EXPECT_EQ(Output([&] { Tick(); }), "");
    // The sound has stopped after this second tick but its buffer is still there; the third tick
    // deletes the buffers, so none goes while a source may be using it.
    EXPECT_EQ(Output([&] { Tick(); }), "");
    EXPECT_FALSE(playing->playing);
    EXPECT_GT(g_SoundTables.sounds.items[ids[1]]->mixerBuffer, 0);
    EXPECT_EQ(Output([&] { Tick(); }), "Audio group 2 -> Unloaded\n");
    EXPECT_EQ(g_SoundTables.sounds.items[ids[0]]->mixerBuffer, -1);
    EXPECT_EQ(g_SoundTables.sounds.items[ids[1]]->mixerBuffer, -1);
    EXPECT_EQ(g_AudioGroups.groups[2]->fileData, nullptr);
    EXPECT_FALSE(AudioGroup_IsLoaded(2));
    // And it loads again.
    ASSERT_TRUE(AudioGroup_StartLoad(2));
    ASSERT_TRUE(WaitLoader(2));
    Tick();
    EXPECT_GT(g_SoundTables.sounds.items[ids[0]]->mixerBuffer, 0);
}

TEST_F(AudioGroups, AGroupGainRampsEveryAssetOfTheGroup)
{
    std::vector<int32_t> ids = AddGroupSounds(2, 2);
    // This asset is outside group 2 and must keep its gain of 1 throughout.
    int32_t other = AddSound(1.0f);
    WriteGroupFile(2, 2);
    ASSERT_TRUE(AudioGroup_StartLoad(2));
    ASSERT_TRUE(WaitLoader(2));
    Tick();
    SSoundInstance* playing = Instance(Audio_PlaySound(ids[0], 1, 1.0f));
    AudioGroup_SetGain(2, 0.0f, 1000);
    // Halfway through the 1000 ms ramp from 1 to 0, hence 0.5 for both assets and for the instance
    // already playing.
    Tick(500);
    EXPECT_FLOAT_EQ(Audio_GetSoundGain(ids[0]), 0.5f);
    EXPECT_FLOAT_EQ(Audio_GetSoundGain(ids[1]), 0.5f);
    EXPECT_FLOAT_EQ(Audio_GetSoundGain(other), 1.0f);
    EXPECT_FLOAT_EQ(Gain(playing), 0.5f);
    // Brings the total to 1001 ms, just past the end of the ramp, where the gain must rest at 0.
    Tick(501);
    EXPECT_FLOAT_EQ(Audio_GetSoundGain(ids[1]), 0.0f);
}

// Shutdown while a loader runs: the loader ends before the group, its mutex and its file go.
TEST_F(AudioGroups, DestroyingTheGroupsWaitsForARunningLoader)
{
    AddGroupSounds(2, 64);
    WriteGroupFile(2, 64);
    ASSERT_TRUE(AudioGroup_StartLoad(2));
    // Called without WaitLoader, so the thread may still be working through the 64 records.
    Audio_Quit();
    EXPECT_EQ(g_AudioGroups.count, 0);
    EXPECT_EQ(g_SoundTables.sounds.count, 0);
}
