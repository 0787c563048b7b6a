// Buffer queues: the current buffer, unqueueing processed buffers, and advancing through the queue.
#include "support/mixer_fixture.h"

// Follows buffers through a source's queue: queueing makes the first one current, mixing moves on
// and counts finished buffers as processed, and unqueueing takes processed ones off the front. The
// tests use short constant buffers and mix chosen numbers of frames, so the expected position
// follows by simple arithmetic. State is read through the public queries and, for the current
// buffer, queue head and offset, from the source itself.
static ALint SourceInt(ALuint s, ALenum param)
{
    ALint v = -99;
    alGetSourcei(s, param, &v);
    return v;
}

TEST_F(MixerTest, UnqueueingMoreThanProcessedRemovesNothing)
{
    ALuint s = NewSource();
    ALuint b[2] = {Constant16(1, 100), Constant16(2, 100)};
    alSourceQueueBuffers(s, 2, b);
    alSourcePlay(s);
    // 150 frames use up the first buffer of 100 and half of the second, so exactly one is
    // processed.
    MixAndAdvance(150);
    ASSERT_EQ(SourceInt(s, AL_BUFFERS_PROCESSED), 1);

    ALuint out[2] = {0, 0};
    // Asking for two when one is processed fails as a whole: the queue keeps both buffers and the
    // output array is not written.
    alSourceUnqueueBuffers(s, 2, out);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(SourceInt(s, AL_BUFFERS_QUEUED), 2);
    EXPECT_EQ(out[0], 0u);

    alSourceUnqueueBuffers(s, 1, out);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(out[0], b[0]);
    EXPECT_EQ(SourceInt(s, AL_BUFFERS_QUEUED), 1);
    EXPECT_EQ(SourceInt(s, AL_BUFFERS_PROCESSED), 0);
    EXPECT_EQ(Source(s)->queueHead, Mixer_FindBuffer(context, b[1]));
}

TEST_F(MixerTest, TheFirstQueuedBufferBecomesCurrent)
{
    ALuint s = NewSource();
    ALuint first = Constant16(1, 10);
    ALuint later = Constant16(2, 10);
    alSourceQueueBuffers(s, 1, &first);
    EXPECT_EQ(Source(s)->currentBuffer, Mixer_FindBuffer(context, first));
    alSourceQueueBuffers(s, 1, &later);
    EXPECT_EQ(Source(s)->currentBuffer, Mixer_FindBuffer(context, first));
    EXPECT_EQ(SourceInt(s, AL_BUFFERS_QUEUED), 2);

    // Name 0 and unknown names are skipped; a buffer already queued is not queued twice.
    ALuint odd[3] = {0, 9999, first};
    alSourceQueueBuffers(s, 3, odd);
    EXPECT_EQ(SourceInt(s, AL_BUFFERS_QUEUED), 2);
}

TEST_F(MixerTest, AdvancingWalksTheQueueAndStopsAtItsEnd)
{
    ALuint s = NewSource();
    ALuint b[2] = {Constant16(1, 100), Constant16(2, 100)};
    alSourceQueueBuffers(s, 2, b);
    alSourcePlay(s);

    MixAndAdvance(150);
    EXPECT_EQ(Source(s)->currentBuffer, Mixer_FindBuffer(context, b[1]));
    EXPECT_EQ(Source(s)->offset, 50u);
    EXPECT_EQ(SourceInt(s, AL_BUFFERS_PROCESSED), 1);
    EXPECT_EQ(SourceInt(s, AL_SOURCE_STATE), AL_PLAYING);

    // 150 + 60 = 210 frames pass the 200 queued, so the source stops, its offset returns to 0 and
    // no buffer is current, though both stay queued until they are unqueued.
    MixAndAdvance(60);
    EXPECT_EQ(SourceInt(s, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(Source(s)->offset, 0u);
    EXPECT_EQ(SourceInt(s, AL_BUFFERS_PROCESSED), 2);
    EXPECT_EQ(SourceInt(s, AL_BUFFER), 0);
}

TEST_F(MixerTest, StopCountsEveryQueuedBufferProcessed)
{
    ALuint s = NewSource();
    ALuint b[3] = {Constant16(1, 10), Constant16(2, 10), Constant16(3, 10)};
    alSourceQueueBuffers(s, 3, b);
    alSourcePlay(s);
    // Nothing has been mixed yet, so the processed count of 3 comes from the stop alone. That is
    // what lets a caller empty the queue at once.
    alSourceStop(s);
    EXPECT_EQ(SourceInt(s, AL_BUFFERS_PROCESSED), 3);
    ALuint out[3];
    alSourceUnqueueBuffers(s, 3, out);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    // Buffers are handed back in the order they were queued.
    EXPECT_EQ(out[2], b[2]);
    EXPECT_EQ(SourceInt(s, AL_BUFFERS_QUEUED), 0);
    EXPECT_EQ(SourceInt(s, AL_BUFFER), 0);
    // The unqueued buffers can go on another queue.
    ALuint t = NewSource();
    alSourceQueueBuffers(t, 3, out);
    EXPECT_EQ(SourceInt(t, AL_BUFFERS_QUEUED), 3);
}
