// The stream manager: channel mapping, worker start-up, commands, decoding, ending and positions.
#include <cerrno>
#include <filesystem>

#include "audio/audio_stream.h"
#include "ogg_stream_fixture.h"
#include "os/load_save.h"
#include "support/temp_dir.h"

namespace {
// Has the signature of pthread_create but starts nothing and reports EAGAIN, so a test can make a
// worker's start fail on demand.
int RefuseThreads(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }
} // namespace

TEST_F(OggStreams, ChannelsAreSpreadOverFourWorkers)
{
    struct Case {
        int32_t sources, channels;
    };
    // A request for 129 channels comes out as 130 sources, but the stream manager stays at 128,
    // its four workers having 32 slots each.
    for (Case c : {Case{128, 128}, Case{130, 128}}) {
        SCOPED_TRACE(c.sources);
        Output([&] { Audio_SetChannelCount(c.sources == 128 ? 128 : 129); });
        ASSERT_EQ(g_Audio.channelCount, c.sources);
        EXPECT_EQ(g_OggAudio.ChannelCount(), c.channels);
        int32_t snd = AddOgg(OggFixture("tone_1k.ogg"));
        SSoundEntry* e = Audio_GetSound(snd);
        // Channels 128 and 129 lie past the manager's range in both cases. A play there returns
        // -1, the other commands are ignored, and none of them starts a worker.
        EXPECT_EQ(g_OggAudio.PlaySound(128, e, false, 1, -1, 0.0f), -1);
        EXPECT_EQ(g_OggAudio.PlaySound(129, e, false, 1, -1, 0.0f), -1);
        g_OggAudio.StopSound(129);
        g_OggAudio.SeekSound(128, 0.5f);
        g_OggAudio.PauseSound(129);
        for (int t = 0; t < 4; t++)
            EXPECT_FALSE(g_OggAudio.GetThread(t)->started);
        // Channel 13 is slot 3 of worker 1; only that worker starts.
        EXPECT_EQ(g_OggAudio.PlaySound(13, e, false, 1, -1, 0.0f), 3);
        COggThread* t1 = g_OggAudio.GetThread(1);
        ASSERT_TRUE(t1->started);
        EXPECT_EQ(t1->threadNumber, 1);
        EXPECT_EQ(t1->channelCount, 32);
        for (int32_t slot = 0; slot < 32; slot++) {
            // Channel c belongs to worker c % 4 as slot c / 4, so worker 1 serves channels 1, 5, 9
            // and so on up to 125.
            EXPECT_EQ(t1->channels[slot].channelIndex, 1 + 4 * slot);
            EXPECT_EQ(t1->channels[slot].source, g_Audio.sources[1 + 4 * slot]);
        }
        EXPECT_FALSE(g_OggAudio.GetThread(0)->started);
        EXPECT_EQ(Channel(13), &t1->channels[3]);
        // Channel 12 belongs to worker 0, which has not started, so there is no channel to find
        // yet.
        EXPECT_EQ(Channel(12), nullptr);
        g_OggAudio.StopSound(13);
    }
}

TEST_F(OggStreams, ARefusedWorkerStartIsTriedAgainByTheNextOperation)
{
    int32_t snd = AddOgg(OggFixture("tone_1k.ogg"));
    SSoundEntry* e = Audio_GetSound(snd);
    // Put back right after the one play below, so that the second play can create its thread.
    Thread::SetCreateFunction(RefuseThreads);
    int32_t slot = 0;
    std::string out = Output([&] { slot = g_OggAudio.PlaySound(2, e, false, 1, -1, 0.0f); });
    Thread::SetCreateFunction(nullptr);
    EXPECT_EQ(out, "Error " + std::to_string(EAGAIN) + " creating ogg thread\n");
    // Channel 2 is slot 0 of worker 2. The play returns that slot even though the thread was
    // refused, so the return value does not tell whether a worker runs.
    EXPECT_EQ(slot, 0);
    EXPECT_FALSE(g_OggAudio.GetThread(2)->started);
    EXPECT_EQ(Channel(2), nullptr);
    // The second play gets the thread and prints nothing; the two queued buffers then show that
    // the worker really took the command.
    EXPECT_EQ(Output([&] { g_OggAudio.PlaySound(2, e, false, 1, -1, 0.0f); }), "");
    EXPECT_TRUE(g_OggAudio.GetThread(2)->started);
    EXPECT_TRUE(WaitFor([&] { return SourceState(2, AL_BUFFERS_QUEUED) == 2; }));
    g_OggAudio.StopSound(2);
    EXPECT_TRUE(WaitFor([&] { return !Active(2); }));
}

TEST_F(OggStreams, AStopWrittenWithAPlayWins)
{
    int32_t snd = AddOgg(OggFixture("tone_1k.ogg"));
    // This first play gets the worker running and finds out which channel to use; the part that
    // matters comes after it has been stopped.
    int32_t id = Audio_PlaySound(snd, 0, 1.0f);
    int32_t c = Instance(id)->sourceIndex;
    ASSERT_TRUE(WaitFor([&] { return SourceState(c) == AL_PLAYING; }));
    Audio_StopSound(id);
    // Ticks while it waits, because it is the core's tick that marks the instance as ended.
    ASSERT_TRUE(WaitFor([&] { return Instance(id) == nullptr || !Instance(id)->playing; }, true));

    // The worker is held between its cycles, so the play and the stop meet in one.
    Output([&] { Audio_Suspend(); });
    g_OggAudio.PlaySound(c, Audio_GetSound(snd), false, 1, -1, 0.0f);
    // The play marks the channel active on the calling thread, before the held worker has seen the
    // command.
    EXPECT_TRUE(Active(c));
    g_OggAudio.StopSound(c);
    Audio_Resume();
    // The mixer is not advanced here, so the one-second tone cannot run out by itself: the channel
    // can close only if the stop took effect.
    ASSERT_TRUE(WaitFor([&] { return !Active(c); }));
    EXPECT_EQ(Channel(c)->state, OGG_CLOSED);
    EXPECT_EQ(SourceState(c, AL_BUFFERS_QUEUED), 0);
    EXPECT_NE(SourceState(c), AL_PLAYING);
}

TEST_F(OggStreams, AnOffsetStartsDecodingThere)
{
    std::string whole = Decoded("tone_1k.ogg");
    ASSERT_EQ(whole.size(), 88200u);
    int32_t snd = AddOgg(OggFixture("tone_1k.ogg"));
    // Zero comes second, so an offset left over from the first pass would be noticed.
    for (float offset : {0.5f, 0.0f}) {
        SCOPED_TRACE(offset);
        // The offset is a field of the sound, so it has to be set before the play that is to use
        // it.
        Audio_GetSound(snd)->startOffset = offset;
        int32_t id = Audio_PlaySound(snd, 0, 1.0f);
        int32_t c = Instance(id)->sourceIndex;
        ASSERT_TRUE(WaitFor([&] { return Streaming(c); }));
        EXPECT_EQ(Channel(c)->seekSeconds, offset);
        // Mono 16-bit data: 0.5 s is 22050 frames, so the first buffer must match the whole decode
        // from byte 44100 on.
        size_t from = size_t(offset * 44100) * 2;
        EXPECT_EQ(BufferBytes(Channel(c)->buffers[0]), whole.substr(from, OGG_CHUNK_BYTES));
        // Nothing has been mixed yet, so the position is the offset alone.
        EXPECT_NEAR(Audio_GetTrackPos(id), offset, 1e-4);
        Audio_StopSound(id);
        ASSERT_TRUE(WaitFor([&] { return Instance(id) == nullptr || !Instance(id)->playing; }, true));
    }
}

TEST_F(OggStreams, PauseAndResumeActAtOnceOrOnThePendingPlay)
{
    int32_t snd = AddOgg(OggFixture("tone_1k.ogg"));
    // Looped, so that the stream cannot end by itself between the checks.
    int32_t id = Audio_PlaySound(snd, 1, 1.0f);
    int32_t c = Instance(id)->sourceIndex;
    ASSERT_TRUE(WaitFor([&] { return SourceState(c) == AL_PLAYING; }));
    g_OggAudio.PauseSound(c);
    // Checked without waiting: on a playing stream, pause and resume change the source before they
    // return.
    EXPECT_EQ(SourceState(c), AL_PAUSED);
    g_OggAudio.ResumeSound(c);
    EXPECT_EQ(SourceState(c), AL_PLAYING);
    g_OggAudio.StopSound(c);
    ASSERT_TRUE(WaitFor([&] { return !Active(c); }));

    // A pause that meets the pending play starts the stream paused; a resume before it clears that.
    for (bool resume : {false, true}) {
        SCOPED_TRACE(resume);
        // Holds the worker so that the play is still pending when the pause, and in the second
        // pass the resume, arrives.
        Output([&] { Audio_Suspend(); });
        g_OggAudio.PlaySound(c, Audio_GetSound(snd), true, 1, -1, 0.0f);
        g_OggAudio.PauseSound(c);
        if (resume)
            g_OggAudio.ResumeSound(c);
        Audio_Resume();
        // The pause reaches the source on the worker's cycle after the play.
        EXPECT_TRUE(WaitFor([&] { return Streaming(c, resume ? AL_PLAYING : AL_PAUSED); }))
            << "the stream starts " << (resume ? "playing" : "paused");
        g_OggAudio.StopSound(c);
        ASSERT_TRUE(WaitFor([&] { return !Active(c); }));
    }
}

TEST_F(OggStreams, ASeekOnAClosedChannelDoesNothing)
{
    g_OggAudio.SeekSound(6, 0.5f);
    // The seek alone started worker 2, which serves channel 6; without a running worker this
    // lookup would give null.
    ASSERT_NE(Channel(6), nullptr);
    // The expected result is that nothing changes, so there is no condition to poll for. The pause
    // gives the worker time to handle the seek.
    Thread_Sleep(40);
    EXPECT_EQ(Channel(6)->state, OGG_CLOSED);
    EXPECT_EQ(SourceState(6, AL_BUFFERS_QUEUED), 0);
    EXPECT_EQ(Channel(6)->active.load(), 0);
}

TEST_F(OggStreams, AShortOneShotQueuesOneBufferAndEndsItsInstance)
{
    int32_t snd = AddOgg(OggFixture("oneshot_small.ogg"));
    int32_t id = Audio_PlaySound(snd, 0, 1.0f);
    SSoundInstance* instance = Instance(id);
    int32_t c = instance->sourceIndex;
    ASSERT_TRUE(WaitFor([&] { return SourceState(c) == AL_PLAYING; }));
    // 3000 mono frames make 6000 bytes, less than one chunk, so there is no second buffer. That is
    // why the wait above looks at the source state and not at Streaming, which wants two.
    EXPECT_EQ(SourceState(c, AL_BUFFERS_QUEUED), 1);
    EXPECT_EQ(BufferBytes(Channel(c)->buffers[0]).size(), 6000u);
    Tick();
    EXPECT_TRUE(instance->playing);
    // Plays all but the last of the 3000 frames. The sleep then gives the worker time to close the
    // channel too early, which it must not do.
    MixAndAdvance(2999);
    Thread_Sleep(40);
    EXPECT_TRUE(Active(c));
    ASSERT_TRUE(WaitFor([&] {
        // Mixing a frame on each poll first plays the last frame, then keeps the mixer moving
        // until the worker notices that the source has stopped.
        MixAndAdvance(1);
        return !Active(c);
    }));
    EXPECT_EQ(Channel(c)->state, OGG_CLOSED);
    // The worker closes its channel but leaves the instance alone; the tick on the main thread
    // ends it.
    EXPECT_TRUE(instance->playing);
    Tick();
    EXPECT_FALSE(instance->playing);
}

TEST_F(OggStreams, ALoopingStreamWrapsInsideOneChunk)
{
    std::string whole = Decoded("mono_1000.ogg");
    ASSERT_EQ(whole.size(), 2000u);
    int32_t snd = AddOgg(OggFixture("mono_1000.ogg"));
    int32_t id = Audio_PlaySound(snd, 1, 1.0f);
    int32_t c = Instance(id)->sourceIndex;
    ASSERT_TRUE(WaitFor([&] { return Streaming(c); }));
    std::string first = BufferBytes(Channel(c)->buffers[0]);
    std::string second = BufferBytes(Channel(c)->buffers[1]);
    ASSERT_EQ(first.size(), size_t(OGG_CHUNK_BYTES));
    ASSERT_EQ(second.size(), size_t(OGG_CHUNK_BYTES));
    // Joined so that the seam is checked too: a chunk of 16384 bytes is eight rounds of 2000 and
    // 384 more, so the second buffer must go on at byte 384 of the sound.
    std::string both = first + second;
    for (size_t i = 0; i < both.size(); i += 2)
        ASSERT_EQ(both.substr(i, 2), whole.substr(i % 2000, 2)) << "byte " << i;

    // Past the length a looping instance's position wraps: 8192 + 2058 frames played.
    MixAndAdvance(8192 + 2058);
    // The position adds the frames of the buffers already played to the source's own offset, so
    // the worker must have counted the first buffer before the position is read.
    ASSERT_TRUE(WaitFor([&] { return Channel(c)->buffersPlayed.load() == 1; }));
    // 8192 + 2058 = 10250 frames, and 10250 modulo the sound's 1000 is 250.
    EXPECT_NEAR(Audio_GetTrackPos(id), 250.0f / 44100.0f, 1e-5);
    MixAndAdvance(500);
    EXPECT_NEAR(Audio_GetTrackPos(id), 750.0f / 44100.0f, 1e-5);
}

TEST_F(OggStreams, SettingTheTrackPositionSeeksTheChannel)
{
    int32_t snd = AddOgg(OggFixture("tone_1k.ogg"));
    int32_t id = Audio_PlaySound(snd, 0, 1.0f);
    int32_t c = Instance(id)->sourceIndex;
    ASSERT_TRUE(WaitFor([&] { return Streaming(c); }));
    MixAndAdvance(1000);
    EXPECT_NEAR(Audio_GetTrackPos(id), 1000.0f / 44100.0f, 1e-5);
    Audio_SetTrackPos(id, 0.25f);
    // Waits until the worker has carried out the seek. Streaming alone could be satisfied by the
    // buffers queued before it.
    ASSERT_TRUE(WaitFor([&] { return SourceState(c, AL_SAMPLE_OFFSET) == 0 && Channel(c)->seekMs == 250; }));
    ASSERT_TRUE(WaitFor([&] { return Streaming(c); }));
    EXPECT_NEAR(Audio_GetTrackPos(id), 0.25f, 1e-4);
    // 441 frames are 0.01 s at 44100 Hz, so the position moves from 0.25 to 0.26.
    MixAndAdvance(441);
    EXPECT_NEAR(Audio_GetTrackPos(id), 0.26f, 1e-4);
}

// A one-shot stream whose decoding has reached its end is draining its last buffer; a seek then makes
// it read on from the new position, buffer after buffer, not only the two queued at the seek.
TEST_F(OggStreams, ASeekWhileDrainingReadsOnFromThere)
{
    std::string whole = Decoded("tone_1k.ogg");
    ASSERT_EQ(whole.size(), 88200u); // five whole chunks and a short sixth
    int32_t snd = AddOgg(OggFixture("tone_1k.ogg"));
    int32_t id = Audio_PlaySound(snd, 0, 1.0f);
    int32_t c = Instance(id)->sourceIndex;
    ASSERT_TRUE(WaitFor([&] { return Streaming(c); }));
    const int32_t frames = OGG_CHUNK_BYTES / 2;
    for (int32_t played = 1; played <= 5; played++) {
        // Plays exactly one buffer, then waits for its refill before the next, so the source does
        // not run dry between rounds. Chunks one and two are queued at the start, so the refill
        // after the fourth buffer is the sixth and last chunk.
        MixAndAdvance(frames);
        ASSERT_TRUE(WaitFor([&] {
            // The sixth chunk went into the last refill: after the fifth the worker finds nothing to
            // queue (its stream is draining), so one buffer stays queued.
            return Channel(c)->buffersPlayed.load() == played
                && SourceState(c, AL_BUFFERS_QUEUED) == (played < 5 ? 2 : 1);
        })) << played;
    }
    ASSERT_EQ(SourceState(c, AL_BUFFERS_QUEUED), 1);

    Audio_SetTrackPos(id, 0.0f);
    // The seek sets the count of played buffers back to 0, which tells the new pair of buffers
    // from the old.
    ASSERT_TRUE(WaitFor([&] { return Channel(c)->buffersPlayed.load() == 0 && Streaming(c); }));
    // Three rounds, because the refill of the third is the fifth chunk, the last whole one.
    for (int32_t played = 1; played <= 3; played++) {
        MixAndAdvance(frames);
        ASSERT_TRUE(WaitFor([&] {
            return Channel(c)->buffersPlayed.load() == played && SourceState(c, AL_BUFFERS_QUEUED) == 2;
        })) << played;
        // The two buffers take turns: the first one played is buffers[0], refilled with the chunk
        // at index 2, the next is buffers[1] with index 3.
        const ALuint refilled = Channel(c)->buffers[(played - 1) % 2];
        EXPECT_EQ(BufferBytes(refilled), whole.substr(size_t(played + 1) * OGG_CHUNK_BYTES, OGG_CHUNK_BYTES)) << played;
    }
    EXPECT_TRUE(Active(c));
    Audio_StopSound(id);
    ASSERT_TRUE(WaitFor([&] { return Instance(id) == nullptr || !Instance(id)->playing; }, true));
}

// Streams that end at once: the instance ends at the next tick, and the message reaches the console
// only through the tick.
TEST_F(OggStreams, StreamsThatCannotPlayEndTheirInstances)
{
    // One flipped byte in a middle page: the decoder reports a hole when it gets there.
    std::string damaged = OggFixture("member_8s.ogg");
    // The changed byte makes the page fail its Ogg checksum, so the page is dropped and the
    // decoder reports the gap as OV_HOLE.
    damaged[12000] = char(damaged[12000] ^ 0x5A);
    struct Case {
        const char* name;
        std::string bytes;
        int loop;
        std::string message;
    };
    // Two of the rows loop: a sound with no audio must not rewind for ever, and an error must end
    // a looping stream as well.
    const Case cases[] = {
        {"not ogg", std::string(3000, 'x'), 0, "ov_open_callbacks error " + std::to_string(OV_ENOTVORBIS) + "\n"},
        {"headers only, looping", OggFixture("headers_only.ogg"), 1, ""},
        {"damaged", damaged, 1, "ov_read error: " + std::to_string(OV_HOLE) + "\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        int32_t snd = AddOgg(k.bytes);
        int32_t id = Audio_PlaySound(snd, k.loop, 1.0f);
        SSoundInstance* instance = Instance(id);
        int32_t c = instance->sourceIndex;
        ASSERT_TRUE(WaitFor([&] {
            if (!Active(c))
                return true;
            // The damage lies beyond the first chunks, so the stream has to be played on until the
            // decoder reaches it. The other two end without this.
            MixAndAdvance(4096);
            return false;
        }));
        std::string out = Output([&] { Tick(); });
        EXPECT_FALSE(instance->playing);
        // The tick puts the worker's number before its text; channel 6, for example, would give
        // "(2): ".
        std::string prefix = "(" + std::to_string(c % 4) + "): ";
        EXPECT_EQ(out, k.message.empty() ? "" : prefix + k.message);
    }
}

TEST_F(OggStreams, AWorkersOwnFlushPrintsItsTextWithoutTheNumberAndEmptiesIt)
{
    int32_t id = Audio_PlaySound(AddOgg(std::string(3000, 'x')), 0, 1.0f);
    int32_t c = Instance(id)->sourceIndex;
    // Waits without ticking, because a tick would print the worker's text and leave nothing for
    // FlushLog.
    ASSERT_TRUE(WaitFor([&] { return !Active(c); }));
    COggThread* worker = g_OggAudio.GetThread(c % 4);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(Output([&] { worker->FlushLog(); }), "ov_open_callbacks error " + std::to_string(OV_ENOTVORBIS) + "\n");
    EXPECT_EQ(Output([&] { worker->FlushLog(); }), "");
    // The flush emptied the text, so the tick has nothing left to print.
    EXPECT_EQ(Output([&] { Tick(); }), "");
}

TEST_F(OggStreams, ADestroyedStreamIsFreedOnceNothingPlaysIt)
{
    m_bytes.push_back(OggFixture("tone_1k.ogg"));
    SoundTable_Resize(&g_SoundTables.streams, 1);
    SSoundEntry* e = SoundEntry_New();
    e->compressedInMemory = true;
    e->compressedData = reinterpret_cast<const uint8_t*>(m_bytes.back().data());
    e->compressedSize = uint32_t(m_bytes.back().size());
    // Placed in the table by hand as stream 0, so its id is AUDIO_STREAM_BASE itself.
    g_SoundTables.streams.items[0] = e;
    int32_t id = Audio_PlaySound(AUDIO_STREAM_BASE, 1, 1.0f);
    ASSERT_GE(id, AUDIO_INSTANCE_BASE);
    int32_t c = Instance(id)->sourceIndex;
    ASSERT_TRUE(WaitFor([&] { return SourceState(c) == AL_PLAYING; }));
    // Sets just the mark. The ticks that follow must leave the entry in its slot, because the
    // worker is still reading from it.
    e->destroyed = true;
    Tick(16, 3);
    EXPECT_EQ(g_SoundTables.streams.items[0], e);
    g_OggAudio.StopSound(c);
    ASSERT_TRUE(WaitFor([&] { return !Active(c); }));
    // With the channel inactive, the next tick frees the entry and clears its slot.
    Tick();
    EXPECT_EQ(g_SoundTables.streams.items[0], nullptr);
}

// Under ThreadSanitizer: the main thread's commands and the workers' cycles over many channels at once.
TEST_F(OggStreams, ChurnOfCommandsOverManyChannels)
{
    int32_t snd = AddOgg(OggFixture("oneshot_small.ogg"));
    int32_t loopSnd = AddOgg(OggFixture("mono_1000.ogg"));
    std::vector<int32_t> ids;
    for (int round = 0; round < 40; round++) {
        // The choice of sound and the loop flag run on different periods, so both sounds are
        // played looped and once.
        int32_t id = Audio_PlaySound(round % 3 == 0 ? snd : loopSnd, round % 2, 1.0f);
        // A play may be refused when the channels are taken; a result below the base is no
        // instance id and is left out.
        if (id >= AUDIO_INSTANCE_BASE)
            ids.push_back(id);
        for (size_t i = 0; i < ids.size(); i++) {
            // Shifts by one each round, so an instance gets a different command from round to
            // round. Ids of one-shots that have ended stay in the list, so commands also reach
            // instances that are gone.
            switch ((round + int(i)) % 5) {
            case 0: Audio_PauseSound(ids[i]); break;
            case 1: Audio_ResumeSound(ids[i]); break;
            case 2: Audio_SetTrackPos(ids[i], 0.01f); break;
            case 3: (void)Audio_GetTrackPos(ids[i]); break;
            default: break;
            }
        }
        if (round % 7 == 6 && !ids.empty()) {
            Audio_StopSound(ids.front());
            ids.erase(ids.begin());
        }
        MixAndAdvance(2048);
        Thread_Sleep(1);
        Tick();
    }
    Output([&] { Audio_StopAll(true); });
    // The workers carry out the stops on their own cycles, so the test waits for every channel to
    // go inactive. A channel whose worker was never started counts as inactive.
    EXPECT_TRUE(WaitFor([&] {
        for (int32_t c = 0; c < g_OggAudio.ChannelCount(); c++)
            if (Active(c))
                return false;
        return true;
    }, true));
}

// Streams made from files: the save area first, then the bundle; played from the file; destroyed once.
TEST_F(OggStreams, CreatedStreamsPlayFilesOfTheSaveAreaOrTheBundle)
{
    TempDir dir;
    std::string save = dir.Path() + "/save/";
    std::string bundle = dir.Path() + "/bundle/";
    ASSERT_TRUE(std::filesystem::create_directory(save));
    ASSERT_TRUE(std::filesystem::create_directory(bundle));
    SavePrePend_Set(save.c_str());
    LoadSave_SetBundlePrefix(bundle.c_str());
    auto write = [](const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    };
    // The same name holds a different sound in each place, so the path and the length (3000 frames
    // against 44100) both show which file was chosen.
    write(save + "music.ogg", OggFixture("oneshot_small.ogg"));
    write(bundle + "music.ogg", OggFixture("tone_1k.ogg"));
    write(bundle + "other.ogg", OggFixture("mono_1000.ogg"));

    // -2 is neither an id nor the failure value -1, so each result must come from its call.
    int32_t first = -2, second = -2, missing = -2;
    EXPECT_EQ(Output([&] { first = Audio_CreateStream("music.ogg"); }), "create stream 300000\n");
    EXPECT_EQ(Output([&] { second = Audio_CreateStream("other.ogg"); }), "create stream 300001\n");
    EXPECT_EQ(Output([&] { missing = Audio_CreateStream("none.ogg"); }),
              "audio_create_stream : could not file file 'none.ogg'\n");
    EXPECT_EQ(missing, -1);
    ASSERT_EQ(first, AUDIO_STREAM_BASE);
    EXPECT_EQ(std::string(Audio_GetSound(first)->resolvedPath), save + "music.ogg");
    EXPECT_EQ(std::string(Audio_GetSound(second)->resolvedPath), bundle + "other.ogg");
    EXPECT_NEAR(Audio_GetSoundLength(first), 3000.0f / 44100.0f, 1e-6);

    // The save area's one-shot plays from its file: one short buffer.
    int32_t id = Audio_PlaySound(first, 0, 1.0f);
    int32_t c = Instance(id)->sourceIndex;
    ASSERT_TRUE(WaitFor([&] { return SourceState(c) == AL_PLAYING; }));
    EXPECT_EQ(BufferBytes(Channel(c)->buffers[0]).size(), 6000u);

    EXPECT_EQ(Audio_DestroyStream(first), 1);
    // The hard stop reaches the channel; the tick then ends the instance.
    EXPECT_TRUE(WaitFor([&] { return Instance(id) == nullptr || !Instance(id)->playing; }, true));
    // The first call has already marked the stream, so a second one is refused and the id no
    // longer finds a sound, whether or not the slot has been cleared.
    EXPECT_EQ(Audio_DestroyStream(first), -1);
    EXPECT_EQ(Audio_GetSound(first), nullptr);
    // Ids outside the stream range are refused with a message. The id below, five past the base,
    // lies in the range but has no stream, and it gives -1 as well.
    EXPECT_EQ(Output([&] { EXPECT_EQ(Audio_DestroyStream(AUDIO_INSTANCE_BASE), -1); }),
              "audio_destroy_stream : Invalid stream id: 400000\n");
    EXPECT_EQ(Output([&] { EXPECT_EQ(Audio_DestroyStream(7), -1); }), "audio_destroy_stream : Invalid stream id: 7\n");
    EXPECT_EQ(Audio_DestroyStream(AUDIO_STREAM_BASE + 5), -1);
    // The slot is cleared by a later tick, once nothing plays the stream; creating the next one
    // sooner could give it another slot.
    ASSERT_TRUE(WaitFor([&] { return g_SoundTables.streams.items[0] == nullptr; }, true));
    // The freed slot is the next stream's.
    EXPECT_EQ(Output([&] { EXPECT_EQ(Audio_CreateStream("other.ogg"), AUDIO_STREAM_BASE); }), "create stream 300000\n");
    SavePrePend_Set(nullptr);
    LoadSave_SetBundlePrefix(nullptr);
}
