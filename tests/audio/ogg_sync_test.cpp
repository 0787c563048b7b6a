// Sync groups: members, commands, the aligned mix, gain ramps, failures and the group table.
#include <cerrno>
#include <cstring>

#include "audio/audio_debug.h"
#include "audio/audio_sync_group.h"
#include "audio/ogg_sync.h"
#include "ogg_stream_fixture.h"

namespace {

// Drives sync groups through the public calls and compares what they queue on their OpenAL source
// with mixes computed here from separately decoded members. The test thread issues commands and a
// worker thread per group carries them out, so checks of worker effects first wait on source
// state, queue length or the group's atomics. Audio advances when a test mixes frames; the worker
// then refills the freed one of two buffers. Worker messages, and the removal of groups that
// failed, reach the table and the output through Tick.
int RefuseEveryThread(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

// Little-endian 16-bit samples of a decode.
std::vector<int16_t> Samples(const std::string& bytes)
{
    // Halving the byte count drops an odd last byte, and the copy is bounded by the vector's size,
    // not the string's. The values come out right on a little-endian host only.
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

// The range is symmetric: -32768 becomes -32767, so expected sums have to pass through here even
// when they would fit in 16 bits.
int16_t Clamp(int32_t v) { return int16_t(v < -32767 ? -32767 : v > 32767 ? 32767 : v); }

} // namespace

class SyncGroups : public OggStreams {
public:
    // Null once a group has been removed. GroupSource, Chunk and PlayChunk dereference the result
    // unchecked, so they need the index of a live group.
    COggSyncThread* Group(int32_t index) { return g_OggAudio.GetSyncGroup(index); }
    ALint GroupSource(int32_t index, ALenum param = AL_SOURCE_STATE)
    {
        // -1 is neither a source state nor a queue length, so a query that writes nothing cannot
        // satisfy a wait.
        ALint v = -1;
        alGetSourcei(Group(index)->source, param, &v);
        return v;
    }
    // The 16-bit values of one of the group's buffers.
    std::vector<int16_t> Chunk(int32_t index, int32_t buffer)
    {
        return Samples(BufferBytes(Group(index)->buffers[buffer]));
    }
    // Plays one chunk's frames and waits until the group has mixed the next one into the returned buffer.
    bool PlayChunk(int32_t index)
    {
        COggSyncThread* g = Group(index);
        // Read before any audio advances; taken later, it could already include the new chunk and
        // the wait below would never see a rise.
        int64_t before = g->playPosition.load();
        MixAndAdvance(g->chunkFrames);
        // Both conditions are needed: the risen position shows that another chunk was mixed, and
        // the count of 2 that it is queued again behind the one now sounding.
        return WaitFor([&] { return g->playPosition.load() > before && GroupSource(index, AL_BUFFERS_QUEUED) == 2; });
    }
};

TEST_F(SyncGroups, MembersUpToTheCapacityAndTheRefusals)
{
    int32_t snd = AddOgg(OggFixture("tone_1k.ogg"));
    int32_t g = Audio_CreateSyncGroup(true);
    ASSERT_NE(Group(g), nullptr);
    EXPECT_EQ(Group(g)->capacity, 32);
    // A start without members leaves the group not playing.
    g_OggAudio.StartSyncGroup(g);
    EXPECT_FALSE(g_OggAudio.IsSyncGroupPlaying(g));
    // Slots are handed out in order, so the 32 accepted adds return 0 to 31.
    for (int32_t i = 0; i < 32; i++)
        ASSERT_EQ(Audio_PlayInSyncGroup(g, snd), i);
    // A value that no call here returns, so a lambda that failed to assign the slot would show up.
    int32_t slot = -5;
    EXPECT_EQ(Output([&] { slot = Audio_PlayInSyncGroup(g, snd); }),
              "Too many sounds added to sync group, not adding this one.\n");
    EXPECT_EQ(slot, 32);
    EXPECT_EQ(Group(g)->memberCount, 33);

    int32_t plain = AddSound();
    EXPECT_EQ(Output([&] { slot = Audio_PlayInSyncGroup(g, plain); }),
              "Error: cannot play uncompressed sounds in a sync group\n");
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(Output([&] { slot = Audio_PlayInSyncGroup(g, 999); }), "Error: no sound exists for soundid 999\n");
    EXPECT_EQ(slot, -1);
    // An index that names no group: 0, and every operation ignores it.
    EXPECT_EQ(Audio_PlayInSyncGroup(g + 1, snd), 0);
    EXPECT_EQ(Audio_PlayInSyncGroup(-3, snd), 0);
    EXPECT_FLOAT_EQ(g_OggAudio.GetSyncGroupTrackPos(g + 1), -1.0f);
    EXPECT_FALSE(g_OggAudio.IsSyncGroupPlaying(-1));
    g_OggAudio.StartSyncGroup(g + 1);
    g_OggAudio.DestroySyncGroup(g + 7);
    // Without a member sound taken yet the position counts 44100 frames a second.
    EXPECT_FLOAT_EQ(g_OggAudio.GetSyncGroupTrackPos(g), 0.0f);
}

TEST_F(SyncGroups, LoopingMembersOfFourAndEightSecondsStayAligned)
{
    std::vector<int16_t> a = Samples(Decoded("member_4s.ogg"));
    std::vector<int16_t> b = Samples(Decoded("member_8s.ogg"));
    ASSERT_EQ(a.size(), size_t(4 * 44100 * 2));
    ASSERT_EQ(b.size(), size_t(8 * 44100 * 2));
    int32_t sa = AddOgg(OggFixture("member_4s.ogg"));
    int32_t sb = AddOgg(OggFixture("member_8s.ogg"));
    int32_t g = Audio_CreateSyncGroup(true);
    ASSERT_EQ(Audio_PlayInSyncGroup(g, sa), 0);
    ASSERT_EQ(Audio_PlayInSyncGroup(g, sb), 1);
    g_OggAudio.StartSyncGroup(g);
    EXPECT_TRUE(g_OggAudio.IsSyncGroupPlaying(g));
    // With both buffers queued, chunks 0 and 1 are complete and can be read without racing the
    // worker.
    ASSERT_TRUE(WaitFor([&] { return GroupSource(g) == AL_PLAYING && GroupSource(g, AL_BUFFERS_QUEUED) == 2; }));
    int32_t F = Group(g)->chunkFrames;
    ASSERT_EQ(F, 4096);

    // Chunk k holds frames [kF, (k+1)F): each member sounds frame t mod its own length.
    auto check = [&](int32_t k, const std::vector<int16_t>& chunk) {
        ASSERT_EQ(chunk.size(), size_t(2 * F));
        for (int32_t i = 0; i < 2 * F; i++) {
            // Two values make a frame, hence i / 2 and i % 2 for the channel. In chunk 43, value
            // 544 gives t = 43 x 4096 + 272 = 176400: the 4 s member is back at its frame 0 while
            // the 8 s member is at its middle.
            int64_t t = int64_t(k) * F + i / 2;
            int32_t c = i % 2;
            // The two samples add up as int, so the sum cannot wrap before it is clamped.
            int16_t want = Clamp(a[size_t((t % (4 * 44100)) * 2 + c)] + b[size_t((t % (8 * 44100)) * 2 + c)]);
            ASSERT_EQ(chunk[size_t(i)], want) << "chunk " << k << " value " << i;
        }
    };
    check(0, Chunk(g, 0));
    check(1, Chunk(g, 1));
    // 705600 / 4096 + 2 = 174 chunks, a little over 16 s, so the short member wraps four times and
    // the long one twice.
    const int32_t chunks = 16 * 44100 / F + 2;
    for (int32_t k = 2; k < chunks; k++) {
        ASSERT_TRUE(PlayChunk(g)) << k;
        // The two buffers take turns: even chunks land in buffer 0, odd ones in buffer 1.
        check(k, Chunk(g, k % 2));
    }
    EXPECT_EQ(Group(g)->restartCount.load(), 0);
    // The position counts frames mixed, including the chunks still queued: 174 x 4096 / 44100 is
    // about 16.16 s.
    EXPECT_NEAR(g_OggAudio.GetSyncGroupTrackPos(g), float(int64_t(chunks) * F) / 44100.0f, 1e-3);
}

TEST_F(SyncGroups, AMemberRaisedFromSilenceJoinsAtTheGroupPositionRamped)
{
    std::vector<int16_t> a = Samples(Decoded("member_4s.ogg"));
    std::vector<int16_t> b = Samples(Decoded("member_8s.ogg"));
    int32_t sa = AddOgg(OggFixture("member_4s.ogg"));
    int32_t sb = AddOgg(OggFixture("member_8s.ogg"));
    SSoundEntry* eb = Audio_GetSound(sb);
    // Set before the group exists, so the member is silent from the first chunk on. The later
    // store happens while the worker runs, which is why the gain is accessed atomically.
    std::atomic_ref<float>(eb->gain).store(0.0f);
    int32_t g = Audio_CreateSyncGroup(true);
    Audio_PlayInSyncGroup(g, sa);
    Audio_PlayInSyncGroup(g, sb);
    g_OggAudio.StartSyncGroup(g);
    ASSERT_TRUE(WaitFor([&] { return GroupSource(g) == AL_PLAYING && GroupSource(g, AL_BUFFERS_QUEUED) == 2; }));
    const int32_t F = 4096;
    for (int32_t k = 2; k < 6; k++)
        ASSERT_TRUE(PlayChunk(g));
    // The silent member was neither decoded nor sought.
    EXPECT_EQ(Group(g)->members[1].buffersPlayed.load(), 0);
    // Chunks 0 to 5 are already mixed and both buffers are full, so the new gain first takes
    // effect in chunk 6.
    std::atomic_ref<float>(eb->gain).store(1.0f);
    ASSERT_TRUE(PlayChunk(g));
    const int32_t k = 6;
    std::vector<int16_t> chunk = Chunk(g, k % 2);
    const int32_t m = 2 * F;
    for (int32_t i = 0; i < m; i++) {
        // Chunk 6 covers frames 24576 to 28671, inside both members, so no wrap by length is
        // needed.
        int64_t t = int64_t(k) * F + i / 2;
        int32_t c = i % 2;
        // The ramp steps per value, not per frame: i = 4096 of 8192 gives 0.5, and the last value
        // gets 8191/8192, just short of the full gain.
        float gain = 0.0f + (float(i) / float(m)) * (1.0f - 0.0f);
        // The sum is formed in float and truncated once; rounding each member separately could
        // differ by one from the exact comparison below.
        int32_t v = int32_t(float(b[size_t(t * 2 + c)]) * gain + float(a[size_t(t * 2 + c)]));
        ASSERT_EQ(chunk[size_t(i)], Clamp(v)) << i;
    }
    EXPECT_EQ(Group(g)->members[1].buffersPlayed.load(), 1);
    // The gain reached is kept as the start of the next chunk's ramp, so the member does not fade
    // in again.
    EXPECT_FLOAT_EQ(Group(g)->members[1].previousGain, 1.0f);
}

TEST_F(SyncGroups, MixingRampsTheGainAndClampsTheSum)
{
    alignas(128) static int16_t halves[2][OGG_CHUNK_BYTES / 2];
    COggSyncThread g;
    g.Construct();
    g.halves[0] = halves[0];
    g.halves[1] = halves[1];
    // Selects the half that receives the mix; the other one has to stay zero.
    g.currentHalf = 1;
    std::memset(halves, 0, sizeof(halves));
    halves[1][0] = -20000;
    halves[1][1] = 20000;
    halves[1][2] = 100;
    halves[1][3] = 7;
    const int16_t samples[4] = {-20000, 20000, 1000, 1000};
    // 8 bytes are four values, with gains 1, 0.75, 0.5 and 0.25. The first two sums, -40000 and
    // 20000 + 15000 = 35000, both hit the clamp.
    g.MixSamples(samples, 8, 1.0f, 0.0f);
    EXPECT_EQ(halves[1][0], -32767);
    EXPECT_EQ(halves[1][1], 32767);
    EXPECT_EQ(halves[1][2], 100 + 500);   // 1000 x (1 - 2/4)
    EXPECT_EQ(halves[1][3], 7 + 250);     // 1000 x (1 - 3/4)
    EXPECT_EQ(halves[0][0], 0);
    // Fewer than 2 bytes add nothing.
    g.MixSamples(samples + 2, 1, 1.0f, 1.0f);
    EXPECT_EQ(halves[1][0], -32767);
    g.Destruct();
}

TEST_F(SyncGroups, CommandsPauseResumeStopAndARefusedSecondStart)
{
    int32_t snd = AddOgg(OggFixture("tone_1k.ogg"));
    int32_t g = Audio_CreateSyncGroup(false);
    Audio_PlayInSyncGroup(g, snd);
    g_OggAudio.StartSyncGroup(g);
    ASSERT_TRUE(WaitFor([&] { return GroupSource(g) == AL_PLAYING; }));
    // The refusal is the worker's message: the tick prints it once the worker has taken the command.
    std::string out = Output([&] {
        g_OggAudio.StartSyncGroup(g);
        // Without this wait the tick could run before the worker has posted its refusal, and the
        // output would be empty.
        EXPECT_TRUE(WaitFor([&] { return Group(g)->messages.pending.load() != 0; }));
        Tick();
    });
    EXPECT_EQ(out, "(" + std::to_string(g) + "): OggSyncThread already playing, ignoring new play request\n");
    g_OggAudio.PauseSyncGroup(g);
    ASSERT_TRUE(WaitFor([&] { return GroupSource(g) == AL_PAUSED; }));
    g_OggAudio.ResumeSyncGroup(g);
    ASSERT_TRUE(WaitFor([&] { return GroupSource(g) == AL_PLAYING; }));
    g_OggAudio.StopSyncGroup(g);
    // Checked without a wait: the stop call itself clears the playing state, while the source
    // follows when the worker acts.
    EXPECT_FALSE(g_OggAudio.IsSyncGroupPlaying(g));
    // The emptied queue matters for the restart: otherwise the next wait could be met by the old
    // run's buffers.
    ASSERT_TRUE(WaitFor([&] { return GroupSource(g) == AL_STOPPED && GroupSource(g, AL_BUFFERS_QUEUED) == 0; }));
    // A later start primes the members afresh from the beginning.
    g_OggAudio.StartSyncGroup(g);
    ASSERT_TRUE(WaitFor([&] { return GroupSource(g) == AL_PLAYING && GroupSource(g, AL_BUFFERS_QUEUED) == 2; }));
    std::vector<int16_t> whole = Samples(Decoded("tone_1k.ogg"));
    std::vector<int16_t> first = Chunk(g, 0);
    ASSERT_EQ(first.size(), size_t(OGG_CHUNK_BYTES / 2));
    for (size_t i = 0; i < first.size(); i++)
        ASSERT_EQ(first[i], whole[i]) << i;
}

TEST_F(SyncGroups, AMemberThatCannotOpenEndsTheGroupAndItsSlotIsReused)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    for (const Case& c : {Case{"not ogg", std::string(4000, 'x')}, Case{"headers only", OggFixture("headers_only.ogg")}}) {
        SCOPED_TRACE(c.name);
        int32_t good = AddOgg(OggFixture("tone_1k.ogg"));
        int32_t bad = AddOgg(c.bytes);
        int32_t g = Audio_CreateSyncGroup(true);
        Audio_PlayInSyncGroup(g, good);
        Audio_PlayInSyncGroup(g, bad);
        g_OggAudio.StartSyncGroup(g);
        // The worker has to be done before the tick, which then prints the message and removes the
        // group in one go.
        ASSERT_TRUE(WaitFor([&] { return Group(g)->finished.load() != 0 && Group(g)->running.load() == 0; }));
        EXPECT_EQ(Output([&] { Tick(); }), "(" + std::to_string(g) + "): failed to open stream file!");
        EXPECT_EQ(Group(g), nullptr);
        EXPECT_FLOAT_EQ(g_OggAudio.GetSyncGroupTrackPos(g), -1.0f);
        // The freed index is the next one handed out; destroying the group again leaves it free
        // for the second case.
        EXPECT_EQ(Audio_CreateSyncGroup(true), g);
        g_OggAudio.DestroySyncGroup(g);
    }
}

TEST_F(SyncGroups, AGroupWhoseThreadCannotStartIsRemovedByTheNextTick)
{
    int32_t keep = Audio_CreateSyncGroup(false);
    Thread::SetCreateFunction(RefuseEveryThread);
    int32_t g = -1;
    std::string out = Output([&] { g = Audio_CreateSyncGroup(false); });
    // Restored at once so that no later thread creation is refused.
    Thread::SetCreateFunction(nullptr);
    EXPECT_EQ(out, "Error " + std::to_string(EAGAIN) + " creating ogg thread\n");
    EXPECT_EQ(g, keep + 1);
    ASSERT_NE(Group(g), nullptr);
    EXPECT_FALSE(Group(g)->started);
    int32_t snd = AddOgg(OggFixture("tone_1k.ogg"));
    // Until the tick the group stays in the table and accepts members, although no worker will
    // ever play them.
    EXPECT_EQ(Audio_PlayInSyncGroup(g, snd), 0);
    g_OggAudio.StartSyncGroup(g);
    EXPECT_FALSE(g_OggAudio.IsSyncGroupPlaying(g));
    Tick();
    EXPECT_EQ(Group(g), nullptr);
    EXPECT_NE(Group(keep), nullptr);
}

TEST_F(SyncGroups, MembersKeepTheirSoundsAndAudioGroupsInUse)
{
    int32_t snd = AddOgg(OggFixture("tone_1k.ogg"));
    SSoundEntry* e = Audio_GetSound(snd);
    int32_t g = Audio_CreateSyncGroup(true);
    EXPECT_FALSE(g_OggAudio.IsPlayingEntry(e));
    EXPECT_TRUE(AudioGroup_IsIdle(0));
    Audio_PlayInSyncGroup(g, snd);
    g_OggAudio.StartSyncGroup(g);
    ASSERT_TRUE(WaitFor([&] { return GroupSource(g) == AL_PLAYING; }));
    EXPECT_TRUE(g_OggAudio.IsPlayingEntry(e));
    EXPECT_FALSE(AudioGroup_IsIdle(0));
    g_OggAudio.DestroySyncGroup(g);
    // There is no wait here, so the destroy call must have released the member's sound and its
    // audio group by the time it returns.
    EXPECT_FALSE(g_OggAudio.IsPlayingEntry(e));
    EXPECT_TRUE(AudioGroup_IsIdle(0));
}

TEST_F(SyncGroups, TheDebugViewDrawsTheChosenGroup)
{
    int32_t snd = AddOgg(OggFixture("tone_1k.ogg"));
    int32_t g = Audio_CreateSyncGroup(true);
    Audio_PlayInSyncGroup(g, snd);
    AudioDebugItem items[64];
    const AudioDebugMetrics metrics = {24, 40, 64, 14};
    Audio_SyncGroupDebug(-1);
    EXPECT_EQ(AudioDebug_BuildSyncGroup(metrics, items, 64, 0), 0);
    // An index without a group still draws the count line, whereas -1 draws nothing.
    Audio_SyncGroupDebug(g + 3);
    ASSERT_EQ(AudioDebug_BuildSyncGroup(metrics, items, 64, 0), 1);
    EXPECT_STREQ(items[0].text, "Audio Sync Count 1");
    Audio_SyncGroupDebug(g);
    // Before the start: the source is initial, no buffers, one member line.
    ASSERT_EQ(AudioDebug_BuildSyncGroup(metrics, items, 64, 0), 3);
    EXPECT_STREQ(items[0].text, "Audio Sync Count 1 Debug 0, 1 channels, 0 fails");
    EXPECT_STREQ(items[1].text, "0 buffers queued");
    EXPECT_EQ(items[2].y, 156);
    EXPECT_EQ(items[2].colour, 0xff00ffffu);
    // A match at position 0 makes this a prefix test; the rest of the member line is left open.
    EXPECT_EQ(std::string(items[2].text).rfind("Channel 0 : ", 0), 0u) << items[2].text;
}

// Commands from the main thread meet the group threads mid-cycle: every group ends cleanly and all its
// members close.
TEST_F(SyncGroups, ChurnOfGroupCommands)
{
    int32_t a = AddOgg(OggFixture("mono_1000.ogg"));
    int32_t b = AddOgg(OggFixture("oneshot_small.ogg"));
    std::vector<int32_t> groups;
    for (int round = 0; round < 40; round++) {
        // Ten groups are created, in rounds 0, 4 up to 36, alternating the creation flag.
        if (round % 4 == 0) {
            int32_t g = Audio_CreateSyncGroup(round % 8 == 0);
            Audio_PlayInSyncGroup(g, a);
            Audio_PlayInSyncGroup(g, b);
            groups.push_back(g);
        }
        for (size_t i = 0; i < groups.size(); i++) {
            int32_t g = groups[i];
            // The command depends on round and list position, so neighbours get different ones in
            // the same round. After the front group is erased each index drops by one as the round
            // rises, so a group gets the same command twice running.
            switch ((round + int(i)) % 6) {
            case 0: Output([&] { g_OggAudio.StartSyncGroup(g); }); break;
            case 1: g_OggAudio.PauseSyncGroup(g); break;
            case 2: g_OggAudio.ResumeSyncGroup(g); break;
            case 3: (void)g_OggAudio.GetSyncGroupTrackPos(g); break;
            // All groups share this sound, so one store changes the gain under every worker: 1 in
            // odd rounds, 0 in even ones.
            case 4: std::atomic_ref<float>(Audio_GetSound(a)->gain).store(float(round % 2)); break;
            default: g_OggAudio.StopSyncGroup(g); break;
            }
        }
        // Rounds 8, 17, 26 and 35 destroy the oldest group in whatever state it is, leaving six
        // for the final loop.
        if (round % 9 == 8 && !groups.empty()) {
            g_OggAudio.DestroySyncGroup(groups.front());
            groups.erase(groups.begin());
        }
        MixAndAdvance(2048);
        Thread_Sleep(1);
        // Captures messages such as refused second starts, whose timing varies from run to run.
        Output([&] { Tick(); });
    }
    for (int32_t g : groups) {
        COggSyncThread* group = Group(g);
        // No tick may have removed a group that is still listed, whatever commands it received.
        ASSERT_NE(group, nullptr);
        g_OggAudio.DestroySyncGroup(g);
        EXPECT_EQ(Group(g), nullptr);
    }
    EXPECT_FALSE(g_OggAudio.IsPlayingEntry(Audio_GetSound(a)));
}
