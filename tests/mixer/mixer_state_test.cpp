// Mixer state and errors: defaults of the listener and sources, parameter checks, the error per thread,
// deletion of sources and of buffers that sources still hold.
#include <cfloat>
#include <cmath>
#include <functional>
#include <thread>

#include "core/memory_manager.h"
#include "support/mixer_fixture.h"

// Runs AL calls against the fixture's context and checks what they leave behind: the error, the
// values the getters answer and, where a getter is missing or hides something, the fields of the
// source or buffer record. The table test gives each row a new source and buffer but one shared
// context, while the other tests follow a single story through creation, deletion, threads or a
// missing context. Reading the error also clears it, so the place of each alGetError call is part
// of the check.
TEST_F(MixerTest, NewListenerAndSourceHoldTheirDefaults)
{
    EXPECT_EQ(context->listenerForward[0], 0.0f);
    EXPECT_EQ(context->listenerForward[1], 0.0f);
    EXPECT_EQ(context->listenerForward[2], -1.0f);
    EXPECT_EQ(context->listenerUp[0], 0.0f);
    EXPECT_EQ(context->listenerUp[1], 1.0f);
    EXPECT_EQ(context->listenerUp[2], 0.0f);
    EXPECT_EQ(context->listenerGain, 1.0f);

    ALuint s = NewSource();
    // Every expected value below differs from 0, so a getter that writes nothing fails its check.
    ALint state = 0, model = 0, inner = 0, outer = 0;
    ALfloat reference = 0, maxDistance = 0, gain = 0, pitch = 0, doppler = 0;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    alGetSourcei(s, AL_DISTANCE_MODEL, &model);
    alGetSourcei(s, AL_CONE_INNER_ANGLE, &inner);
    alGetSourcei(s, AL_CONE_OUTER_ANGLE, &outer);
    alGetSourcef(s, AL_REFERENCE_DISTANCE, &reference);
    alGetSourcef(s, AL_MAX_DISTANCE, &maxDistance);
    alGetSourcef(s, AL_GAIN, &gain);
    alGetSourcef(s, AL_PITCH, &pitch);
    alGetSourcef(s, AL_SOURCE_DOPPLER_FACTOR, &doppler);
    EXPECT_EQ(state, AL_INITIAL);
    EXPECT_EQ(model, AL_INVERSE_DISTANCE_CLAMPED);
    // 360 degrees for both cones covers every direction, so a new source is not quieter on any
    // side.
    EXPECT_EQ(inner, 360);
    EXPECT_EQ(outer, 360);
    EXPECT_EQ(reference, 1.0f);
    EXPECT_EQ(maxDistance, FLT_MAX);
    EXPECT_EQ(gain, 1.0f);
    EXPECT_EQ(pitch, 1.0f);
    EXPECT_EQ(doppler, 1.0f);
    EXPECT_EQ(Source(s)->listenerMask, 1u);
    // An error stays until it is read, so this one check covers all the getters above.
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

// One row of the table: a call sequence, the error it must leave and the state it must leave.
struct ErrorRow {
    const char* call;
    // Gets the row's own new source and buffer; a row leaves out the name of an argument it does
    // not use.
    std::function<void(ALuint source, ALuint buffer)> run;
    ALenum error;
    // May be null when the error says enough. The lambdas capture nothing, so the fixture comes in
    // as t; reaching Source and context through a MixerTest pointer needs them to be public there.
    std::function<void(MixerTest* t, ALuint source)> check;
};

TEST_F(MixerTest, CallsLeaveTheErrorOfTheirTable)
{
    // Rows that expect a refusal start from a valid value, set by the row or by default, so that
    // "refused" can be told from "stored": pitch goes to 1.5, then -1 is refused and 1.5 must
    // remain.
    const ErrorRow rows[] = {
        {"pitch 0 stores the floor", [](ALuint s, ALuint) { alSourcef(s, AL_PITCH, 0.0f); }, AL_NO_ERROR,
         [](MixerTest* t, ALuint s) { EXPECT_FLOAT_EQ(t->Source(s)->pitch, 0.001f); }},
        {"negative pitch is refused",
         [](ALuint s, ALuint) { alSourcef(s, AL_PITCH, 1.5f); alSourcef(s, AL_PITCH, -1.0f); }, AL_INVALID_VALUE,
         [](MixerTest* t, ALuint s) { EXPECT_EQ(t->Source(s)->pitch, 1.5f); }},
        {"a buffer on a playing source",
         [](ALuint s, ALuint b) { alSourcePlay(s); alSourcei(s, AL_BUFFER, ALint(b)); }, AL_INVALID_VALUE,
         [](MixerTest* t, ALuint s) { EXPECT_EQ(t->Source(s)->currentBuffer, nullptr); }},
        {"an unknown buffer detaches a stopped source",
         [](ALuint s, ALuint b) { alSourcei(s, AL_BUFFER, ALint(b)); alSourceStop(s); alSourcei(s, AL_BUFFER, 999); },
         AL_NO_ERROR, [](MixerTest* t, ALuint s) { EXPECT_EQ(t->Source(s)->currentBuffer, nullptr); }},
        {"AL_BUFFER reads 1 with a buffer",
         [](ALuint s, ALuint b) { alSourcei(s, AL_BUFFER, ALint(b)); }, AL_NO_ERROR,
         [](MixerTest*, ALuint s) {
             // The getter answers a flag, not the buffer's name. Starting from -1 shows that both
             // the 1 and the 0 were written.
             ALint v = -1;
             alGetSourcei(s, AL_BUFFER, &v);
             EXPECT_EQ(v, 1);
             // Buffer 0 detaches. That is allowed here because the source was never played; on a
             // playing source a change of buffer is refused.
             alSourcei(s, AL_BUFFER, 0);
             alGetSourcei(s, AL_BUFFER, &v);
             EXPECT_EQ(v, 0);
         }},
        {"the sample offset of a stopped source reads 0",
         [](ALuint s, ALuint b) { alSourcei(s, AL_BUFFER, ALint(b)); alSourcePlay(s); alSourcef(s, AL_SAMPLE_OFFSET, 7); alSourceStop(s); },
         AL_NO_ERROR,
         [](MixerTest* t, ALuint s) {
             // Stopping leaves the 7 in the record, and the getter answers 0 because of the state.
             // Code that reads the field directly must therefore look at the state too.
             ALfloat v = -1;
             alGetSourcef(s, AL_SAMPLE_OFFSET, &v);
             EXPECT_EQ(v, 0.0f);
             EXPECT_EQ(t->Source(s)->offset, 7u);
         }},
        {"3 bytes of 16-bit mono", [](ALuint, ALuint b) { static int16_t d[2]; alBufferData(b, AL_FORMAT_MONO16, d, 3, 48000); },
         AL_INVALID_VALUE, nullptr},
        {"format 0x1204", [](ALuint, ALuint b) { static int16_t d[2]; alBufferData(b, 0x1204, d, 4, 48000); },
         AL_INVALID_ENUM, nullptr},
        {"distance model 0 is taken", [](ALuint, ALuint) { alDistanceModel(0); }, AL_NO_ERROR,
         [](MixerTest* t, ALuint) { EXPECT_EQ(t->context->distanceModel, AL_NONE); }},
        {"distance model 0xD007", [](ALuint, ALuint) { alDistanceModel(AL_LINEAR_DISTANCE); alDistanceModel(0xD007); },
         AL_INVALID_VALUE, [](MixerTest* t, ALuint) { EXPECT_EQ(t->context->distanceModel, AL_LINEAR_DISTANCE); }},
        {"listener gain below 0", [](ALuint, ALuint) { alListenerf(AL_GAIN, -0.5f); }, AL_INVALID_VALUE,
         [](MixerTest* t, ALuint) { EXPECT_EQ(t->context->listenerGain, 1.0f); }},
        {"a getter without output", [](ALuint s, ALuint) { alGetSourcef(s, AL_PITCH, nullptr); }, AL_INVALID_VALUE, nullptr},
        {"a getter of an unknown source", [](ALuint, ALuint) { ALint v; alGetSourcei(4242, AL_LOOPING, &v); },
         AL_INVALID_NAME, nullptr},
        {"a setter of an unknown source stays silent", [](ALuint, ALuint) { alSourcef(4242, AL_GAIN, 0.5f); },
         AL_NO_ERROR, nullptr},
        {"play of an unknown source", [](ALuint, ALuint) { alSourcePlay(4242); }, AL_INVALID_NAME, nullptr},
        {"data for an unknown buffer", [](ALuint, ALuint) { static int16_t d[2]; alBufferData(4242, AL_FORMAT_MONO16, d, 4, 1); },
         AL_INVALID_NAME, nullptr},
        {"cone angle past 360", [](ALuint s, ALuint) { alSourcef(s, AL_CONE_INNER_ANGLE, 361.0f); }, AL_INVALID_VALUE,
         [](MixerTest* t, ALuint s) { EXPECT_EQ(t->Source(s)->coneInnerAngle, 360.0f); }},
        {"a NaN gain", [](ALuint s, ALuint) { alSourcef(s, AL_GAIN, NAN); }, AL_INVALID_VALUE,
         [](MixerTest* t, ALuint s) { EXPECT_EQ(t->Source(s)->gain, 1.0f); }},
        {"a second offset without a buffer writes nothing",
         [](ALuint s, ALuint) { alSourcePlay(s); alSourcef(s, AL_SEC_OFFSET, 2.0f); }, AL_NO_ERROR,
         [](MixerTest* t, ALuint s) {
             // Without a buffer there is no rate to turn 2 seconds into frames, so the stored
             // offset stays 0. The getter still writes its output, replacing the -1.
             ALfloat v = -1;
             alGetSourcef(s, AL_SEC_OFFSET, &v);
             EXPECT_EQ(v, 0.0f);
             EXPECT_EQ(t->Source(s)->offset, 0u);
         }},
        {"a second offset in a 100 Hz buffer", [](ALuint s, ALuint b) { alSourcei(s, AL_BUFFER, ALint(b)); alSourcePlay(s); alSourcef(s, AL_SEC_OFFSET, 0.05f); },
         AL_NO_ERROR, [](MixerTest* t, ALuint s) { EXPECT_EQ(t->Source(s)->offset, 5u); }},
        {"a byte offset is taken without effect", [](ALuint s, ALuint) { alSourcef(s, AL_BYTE_OFFSET, 9.0f); }, AL_NO_ERROR,
         [](MixerTest* t, ALuint s) { EXPECT_EQ(t->Source(s)->offset, 0u); }},
        {"an integer parameter given as a float", [](ALuint s, ALuint) { alSourcef(s, AL_LOOPING, 1.0f); },
         AL_INVALID_ENUM, nullptr},
    };
    // All rows share one context, so a listener or distance setting lasts into later rows. A row
    // that needs a certain setting makes it itself, as the 0xD007 row does with the linear model.
    for (const ErrorRow& row : rows) {
        SCOPED_TRACE(row.call);
        ALuint s = NewSource();
        // Value 100, 10 frames, 100 Hz. The low rate keeps the offsets easy to follow: 0.05 s ×
        // 100 Hz is frame 5, and both 5 and the sample offset 7 lie inside the 10 frames.
        ALuint b = Constant16(100, 10, 100);
        // Drops whatever the setup calls may have left, so the next read belongs to the row alone.
        alGetError();
        row.run(s, b);
        EXPECT_EQ(alGetError(), row.error);
        // The read above must have cleared the error.
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
        // Runs after both error reads, so getters called by the check cannot change the result.
        // Calling an empty std::function would throw.
        if (row.check)
            row.check(this, s);
    }
}

TEST_F(MixerTest, ADeletedSourceNameComesBackWithDefaults)
{
    ALuint names[4];
    alGenSources(4, names);
    // The rest of the test uses the literal name 3, so it cannot go on if the names differ.
    ASSERT_EQ(names[2], 3u);
    // Gain, looping and play state all leave their defaults here; anything that survived the
    // deletion would show up under the reused name.
    alSourcef(3, AL_GAIN, 0.25f);
    alSourcei(3, AL_LOOPING, 1);
    alSourcePlay(3);
    alDeleteSources(1, &names[2]);
    ALint state = 0;
    alGetSourcei(3, AL_SOURCE_STATE, &state);
    // The name is gone although the source was playing. This read also clears the error before the
    // name is used again.
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);

    // The freed 3 is handed out before the unused 5.
    EXPECT_EQ(NewSource(), 3u);
    alGetSourcei(3, AL_SOURCE_STATE, &state);
    ALint looping = -1;
    alGetSourcei(3, AL_LOOPING, &looping);
    EXPECT_EQ(state, AL_INITIAL);
    EXPECT_EQ(looping, 0);
    EXPECT_EQ(Source(3)->gain, 1.0f);
    // Names 1 to 4 are all taken again, so the count goes on at 5.
    EXPECT_EQ(NewSource(), 5u);
}

// Loader and stream threads check errors of their own: one thread's error must not reach another.
TEST_F(MixerTest, EachThreadReadsItsOwnError)
{
    // Raises AL_INVALID_VALUE on this thread and leaves it unread until the other thread has
    // finished.
    alDistanceModel(0xD007);
    ALenum seenByOther = -1;
    ALenum raisedByOther = -1;
    std::thread other([&] {
        seenByOther = alGetError();
        // AL_INVALID_NAME rather than silence also shows that the other thread sees the current
        // context, since calls without one raise nothing.
        alSourcePlay(4242);
        raisedByOther = alGetError();
    });
    // The join must come before the checks: the thread writes both locals through references.
    other.join();
    EXPECT_EQ(seenByOther, AL_NO_ERROR);
    EXPECT_EQ(raisedByOther, AL_INVALID_NAME);
    // Still the first error: the other thread's reads did not clear it and its own error did not
    // replace it.
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
}

// A buffer freed while a source still plays it would be read after release.
TEST_F(MixerTest, DeletingABufferTakesItOffEverySource)
{
    // Three different levels, so the mixed output tells which buffers are still heard.
    ALuint first = Constant16(1000, 100);
    ALuint second = Constant16(2000, 100);
    ALuint held = Constant16(3000, 100);
    ALuint queued = NewSource();
    ALuint attached = NewSource();
    ALuint pair[2] = {first, second};
    alSourceQueueBuffers(queued, 2, pair);
    alSourcePlay(queued);
    alSourcei(attached, AL_BUFFER, ALint(held));
    alSourcePlay(attached);

    // Deletes the head of a playing queue, then the only buffer of a playing source.
    alDeleteBuffers(1, &first);
    alDeleteBuffers(1, &held);
    EXPECT_EQ(alIsBuffer(first), AL_FALSE);
    ALint count = -1;
    alGetSourcei(queued, AL_BUFFERS_QUEUED, &count);
    EXPECT_EQ(count, 1);
    // Head and current buffer must both move on to the second buffer; either one left behind would
    // point at the deleted record.
    EXPECT_EQ(Source(queued)->queueHead, Mixer_FindBuffer(context, second));
    EXPECT_EQ(Source(queued)->currentBuffer, Mixer_FindBuffer(context, second));
    ALint state = 0;
    alGetSourcei(attached, AL_SOURCE_STATE, &state);
    // With no buffer left the source stops, while the queued source goes on with its next one.
    EXPECT_EQ(state, AL_STOPPED);
    EXPECT_EQ(Source(attached)->currentBuffer, nullptr);

    // The remaining buffer still mixes: the first frames carry 2000 × 0.7071.
    std::vector<int16_t> out = MixAndAdvance(10);
    // About 1414. The first buffer would give 707, and the held one, if still heard, would add
    // about 2121.
    EXPECT_NEAR(out[0], 2000 * 0.70710678, 1.0);
}

TEST_F(MixerTest, CallsWithoutAContextDoNothing)
{
    // Made while the context is current, so that the play below names a source that exists.
    ALuint s = NewSource();
    alcMakeContextCurrent(nullptr);
    // 77 and the 123 below are marks: they must still be there after calls that write no output.
    ALuint none = 77;
    alGenSources(1, &none);
    EXPECT_EQ(none, 77u);
    ALint state = 123;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, 123);
    alSourcePlay(s);
    EXPECT_EQ(alIsBuffer(1), AL_FALSE);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    // Only with the context back can the state be read; AL_INITIAL shows that the play above did
    // not start the source.
    alcMakeContextCurrent(context);
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_INITIAL);
}

TEST_F(MixerTest, BuffersAnswerTheirFormat)
{
    static const uint8_t stereo8[8] = {128, 128, 255, 0, 1, 2, 3, 4};
    ALuint b = NewBuffer(AL_FORMAT_STEREO8, stereo8, sizeof(stereo8), 22050);
    const struct { ALenum param; ALint value; } rows[] = {
        {AL_FREQUENCY, 22050}, {AL_BITS, 8}, {AL_CHANNELS, 2}, {AL_SIZE, 8},
    };
    for (const auto& row : rows) {
        ALint v = -1;
        alGetBufferi(b, row.param, &v);
        EXPECT_EQ(v, row.value) << row.param;
    }
    // 8 bytes / (2 channels × 1 byte) = 4 frames, whereas AL_SIZE counts bytes.
    EXPECT_EQ(Mixer_FindBuffer(context, b)->frames, 4);
    ALint v = -1;
    // AL_PITCH belongs to sources, so a buffer refuses it.
    alGetBufferi(b, AL_PITCH, &v);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    alBufferSetName(b, "blip");
    EXPECT_STREQ(Mixer_FindBuffer(context, b)->textName, "blip");
#if VANTREL_CHECKED_HEAP
    // Every play of a sound names its buffer again.
    int64_t before = MemoryManager::ThreadRequestCount();
    alBufferSetName(b, "blip");
    EXPECT_EQ(MemoryManager::ThreadRequestCount() - before, 0) << "the same name keeps its copy";
#endif
    // One character longer than "blip", so the new name does not fit into the space the old one
    // needed.
    alBufferSetName(b, "bloop");
    EXPECT_STREQ(Mixer_FindBuffer(context, b)->textName, "bloop");
}
