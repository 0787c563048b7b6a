// Stepping through buffers: pitch, loops, delayed starts, listener masks, formats without a sampler, and
// steps longer than short buffers.
#include "support/mixer_fixture.h"

static ALint SourceParameter(ALuint s, ALenum param)
{
    ALint v = -99;
    alGetSourcei(s, param, &v);
    return v;
}

TEST_F(MixerTest, PitchScalesTheStep)
{
    ALuint s = NewSource();
    ALuint b = Constant16(1, 100, 24000);
    alSourcei(s, AL_BUFFER, ALint(b));
    alSourcef(s, AL_PITCH, 2.0f);
    EXPECT_EQ(aluSourceStep(Source(s), Mixer_FindBuffer(context, b), device), 16384);
    // Pitch × Doppler is capped at 256, so the step fits and the advance does not wrap.
    alSourcef(s, AL_PITCH, 1000.0f);
    EXPECT_EQ(aluSourceStep(Source(s), Mixer_FindBuffer(context, b), device), 256 * 8192);
}

TEST_F(MixerTest, ALoopingBufferPlaysOn)
{
    ALuint s = NewSource();
    alSourcei(s, AL_BUFFER, ALint(Constant16(1, 100)));
    alSourcei(s, AL_LOOPING, 1);
    alSourcePlay(s);
    MixAndAdvance(250);
    EXPECT_EQ(Source(s)->offset, 50u);
    EXPECT_EQ(SourceParameter(s, AL_SOURCE_STATE), AL_PLAYING);
}

// 800 frames at a step of 256 × 2 frames would wrap a 32-bit position total.
TEST_F(MixerTest, AHugeStepAdvancesWithoutWrapping)
{
    ALuint s = NewSource();
    alSourcei(s, AL_BUFFER, ALint(Constant16(1, 1000, 96000)));
    alSourcei(s, AL_LOOPING, 1);
    alSourcef(s, AL_PITCH, 1000.0f);
    alSourcePlay(s);
    MixAndAdvance(800);
    EXPECT_EQ(Source(s)->offset, (800u * 512u) % 1000u);
    EXPECT_EQ(Source(s)->fraction, 0u);
}

TEST_F(MixerTest, APlayBetweenBlocksStartsAtItsFrame)
{
    static int64_t now;
    now = 5000000;
    Mixer_SetTimeFunction([] { return now; });
    ALuint s = NewSource();
    alSourcei(s, AL_BUFFER, ALint(Constant16(16384, 44100, 44100)));
    alSourcei(s, AL_SOURCE_NO_PANNING, 1);
    Mix(800);   // stamps the last block at 5 s
    g_AudioTickTime.store(5010000);
    alSourcePlay(s);

    std::vector<int16_t> out = Mix(800);
    for (int frame : {0, 440})
        EXPECT_EQ(out[frame * 2], 0) << frame;
    for (int frame : {441, 799})
        EXPECT_EQ(out[frame * 2], 16384) << frame;
    EXPECT_EQ(Source(s)->startedFrames, 359);
    aluAdvanceSources(device, 800);
    int64_t step = aluSourceStep(Source(s), Source(s)->currentBuffer, device);
    EXPECT_EQ(Source(s)->offset, uint32_t((359 * step) >> 14));

    // The next block covers the whole block again.
    Mix(800);
    EXPECT_EQ(Source(s)->startedFrames, 0);
}

// The device thread mixes a block, hands it on, then advances: a play landing in between was not in
// the block, so its first frames must still be there for the next one.
TEST_F(MixerTest, ASourcePlayedBetweenMixAndAdvanceStartsInTheNextBlock)
{
    ALuint s = NewSource();
    alSourcei(s, AL_BUFFER, ALint(Constant16(16384, 1000)));
    alSourcei(s, AL_SOURCE_NO_PANNING, 1);
    std::vector<int16_t> before = Mix(100);
    alSourcePlay(s);
    aluAdvanceSources(device, 100);
    EXPECT_EQ(before[0], 0);
    EXPECT_EQ(Source(s)->offset, 0u);

    std::vector<int16_t> out = MixAndAdvance(100);
    EXPECT_EQ(out[0], 16384);
    EXPECT_EQ(Source(s)->offset, 100u);

    // Played again in the gap, it starts over from its first frame.
    Mix(100);
    alSourceStop(s);
    alSourcePlay(s);
    aluAdvanceSources(device, 100);
    EXPECT_EQ(Source(s)->offset, 0u);
}

TEST_F(MixerTest, ASourceOutsideTheDeviceMaskIsSilentButAdvances)
{
    alSetListenerMask(2);
    ALuint s = NewSource();
    alSourcei(s, AL_BUFFER, ALint(Constant16(16384, 1000)));
    alSourcePlay(s);
    EXPECT_EQ(Source(s)->listenerMask, 2u);
    std::vector<int16_t> out = MixAndAdvance(100);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[99 * 2 + 1], 0);
    EXPECT_EQ(Source(s)->offset, 100u);
}

TEST_F(MixerTest, ADoubleBufferIsReportedEachBlockAndAdvances)
{
    static const double samples[4] = {0.5, 0.5, 0.5, 0.5};
    ALuint s = NewSource();
    alSourcei(s, AL_BUFFER, ALint(NewBuffer(AL_FORMAT_MONO_DOUBLE_EXT, samples, sizeof(samples), 48000)));
    alSourcei(s, AL_LOOPING, 1);
    alSourcePlay(s);
    testing::internal::CaptureStdout();
    std::vector<int16_t> out = MixAndAdvance(3);
    MixAndAdvance(3);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "no mixing function for 1 source channels 8 source bytes\n"
                       "no mixing function for 1 source channels 8 source bytes\n");
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(Source(s)->offset, 2u);
}

// A step longer than a short buffer: the position must land inside a buffer, never past one's end.
TEST_F(MixerTest, LongStepsOverShortBuffersStayInside)
{
    ALuint looping = NewSource();
    alSourcei(looping, AL_BUFFER, ALint(Mono16({1000, 2000, 3000})));
    alSourcei(looping, AL_LOOPING, 1);
    alSourcei(looping, AL_SOURCE_NO_PANNING, 1);
    alSourcef(looping, AL_PITCH, 10.0f);
    alSourcePlay(looping);
    std::vector<int16_t> out = MixAndAdvance(6);
    const int16_t wrapped[6] = {1000, 2000, 3000, 1000, 2000, 3000};   // offsets 0, 10, 20, ... modulo 3
    for (int i = 0; i < 6; i++)
        EXPECT_NEAR(out[i * 2], wrapped[i], 1) << i;
    alSourceStop(looping);

    ALuint queued = NewSource();
    ALuint q[3] = {Mono16({100, 100, 100}), Mono16({200, 200}), Mono16({300, 301, 302, 303, 304, 305, 306, 307, 308, 309})};
    alSourceQueueBuffers(queued, 3, q);
    alSourcei(queued, AL_SOURCE_NO_PANNING, 1);
    alSourcef(queued, AL_PITCH, 6.0f);
    alSourcePlay(queued);
    out = MixAndAdvance(2);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[2], 301);   // 6 frames on: 3 past the first buffer, 1 past the second
    EXPECT_EQ(Source(queued)->currentBuffer, Mixer_FindBuffer(context, q[2]));
    EXPECT_EQ(Source(queued)->offset, 7u);
}

// A buffer generated and never filled has no frames: stepping through it must not loop for ever.
TEST_F(MixerTest, AnEmptyBufferCountsAsNone)
{
    ALuint empty = 0;
    alGenBuffers(1, &empty);
    ALuint s = NewSource();
    alSourcei(s, AL_BUFFER, ALint(empty));
    alSourcei(s, AL_LOOPING, 1);
    alSourcePlay(s);
    std::vector<int16_t> out = MixAndAdvance(800);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(Source(s)->offset, 0u);
    ALuint t = NewSource();
    ALuint pair[2] = {0, 0};
    alGenBuffers(2, pair);
    alSourceQueueBuffers(t, 2, pair);
    alSourcePlay(t);
    MixAndAdvance(800);
    EXPECT_EQ(SourceParameter(t, AL_SOURCE_STATE), AL_PLAYING);
}

// A queue that changes format: reading the next buffer with the first one's sampler would read past it.
TEST_F(MixerTest, AQueuedBufferOfAnotherFormatWaitsForTheNextBlock)
{
    ALuint s = NewSource();
    std::vector<uint8_t> bytes(300, 192);   // 8-bit 192 reads 0.5
    ALuint q[2] = {Constant16(8192, 100), NewBuffer(AL_FORMAT_MONO8, bytes.data(), bytes.size(), 48000)};
    alSourceQueueBuffers(s, 2, q);
    alSourcei(s, AL_SOURCE_NO_PANNING, 1);
    alSourcePlay(s);
    std::vector<int16_t> out = MixAndAdvance(200);
    EXPECT_EQ(out[99 * 2], 8192);
    EXPECT_EQ(out[100 * 2], 0);
    EXPECT_EQ(out[199 * 2], 0);
    EXPECT_EQ(Source(s)->currentBuffer, Mixer_FindBuffer(context, q[1]));
    EXPECT_EQ(Source(s)->offset, 100u);
    out = MixAndAdvance(10);
    EXPECT_EQ(out[0], 16384);
}
