// Buffer sounds over script buffers: formats, rates, pieces, lengths, refusals and the buffer's users.
#include "audio/audio_buffer_sound.h"
#include "support/audio_core_fixture.h"
#include "data/buffer.h"
#include "data/buffer_builtins.h"
#include "script/runtime_error.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

// Sounds made here play straight from a script buffer's memory, so the tests watch both ends: the
// mixer buffer behind the sound, and the buffer's user count, which each living sound raises by
// one.
class BufferSounds : public AudioCoreTest {
public:
    void TearDown() override
    {
        // The sounds go before the buffers whose bytes they read. In the other order the buffers
        // would still have users and would have to stay alive, detached, until the sounds went.
        SoundTable_Free(&g_SoundTables.bufferSounds);
        Buffer_FreeAll();
        AudioCoreTest::TearDown();
    }
    // A grow buffer of `size` used bytes.
    int32_t NewBuffer(int32_t size)
    {
        int32_t b = Buffer_New(size, 1, 1);
        IBuffer* buffer = Buffer_Get(b);
        // The bytes below are written directly, past the buffer's own write path, so the used size
        // has to be set by hand; a buffer with nothing used is refused as empty when a sound is
        // made from it.
        buffer->m_usedSize = size;
        // The pattern wraps at 256 through the cast, for example 37 * 7 = 259 is stored as 3.
        for (int32_t i = 0; i < size; i++)
            buffer->m_data[i] = uint8_t(i * 7);
        return b;
    }
    ALint BufferI(int32_t id, ALenum param)
    {
        // Starts at -1, so a query that writes nothing does not look like a real value.
        ALint v = -1;
        alGetBufferi(ALuint(Audio_GetSound(id)->mixerBuffer), param, &v);
        return v;
    }
};

TEST_F(BufferSounds, LengthCountsBytesPerSampleChannelsAndThePiece)
{
    // The frame count is the piece's bytes divided by the bytes per sample and the number of
    // channels, and the seconds are frames divided by the frequency actually used, not by the rate
    // asked for.
    struct Case {
        int32_t size, format, rate, offset, length, channels;
        int32_t frames, frequency;
        float seconds;
    };
    // In the second row 88200 bytes / 2 per sample / 2 channels gives 22050 frames, so channels
    // value 1 is stereo, while 0 and 2 count as one channel. Rates are held to 1000..48000: 500
    // becomes 1000 and 96000 becomes 48000. A length of 0 takes the rest after the offset, 1000 -
    // 100 = 900, and an offset of -10 counts as 0.
    const Case cases[] = {
        {88200, AUDIO_BUFFER_S16, 44100, 0, 0, 0, 44100, 44100, 1.0f},
        {88200, AUDIO_BUFFER_S16, 44100, 0, 0, 1, 22050, 44100, 0.5f},
        {88200, AUDIO_BUFFER_S16, 44100, 0, 0, 2, 44100, 44100, 1.0f},
        {44100, AUDIO_BUFFER_U8, 44100, 0, 0, 0, 44100, 44100, 1.0f},
        {44100, AUDIO_BUFFER_U8, 44100, 100, 0, 1, 22000, 44100, 22000.0f / 44100.0f},
        {1000, AUDIO_BUFFER_U8, 500, 0, 0, 0, 1000, 1000, 1.0f},
        {96000, AUDIO_BUFFER_S16, 96000, 0, 0, 0, 48000, 48000, 1.0f},
        {1000, AUDIO_BUFFER_U8, 1000, -10, 0, 0, 1000, 1000, 1.0f},
        {1000, AUDIO_BUFFER_U8, 1000, 100, 0, 0, 900, 1000, 0.9f},
        {1000, AUDIO_BUFFER_S16, 1000, 100, 400, 0, 200, 1000, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.format << " " << c.offset << " " << c.channels);
        int32_t b = NewBuffer(c.size);
        int32_t id = Audio_CreateBufferSound(b, c.format, c.rate, c.offset, c.length, c.channels);
        // A refused sound returns -1, so this stops the case before the id is used to look up a
        // sound that does not exist.
        ASSERT_GE(id, AUDIO_BUFFER_SOUND_BASE);
        EXPECT_EQ(BufferI(id, AL_FREQUENCY), c.frequency);
        int32_t bytes = BufferI(id, AL_SIZE);
        // Works the frames out again from what the mixer stores: for 16-bit stereo, 88200 / (16 /
        // 8) / 2 = 22050.
        EXPECT_EQ(bytes / (BufferI(id, AL_BITS) / 8) / BufferI(id, AL_CHANNELS), c.frames);
        EXPECT_NEAR(Audio_GetSoundLength(id), c.seconds, 1e-6);
        EXPECT_EQ(Buffer_Get(b)->m_asyncUserCount, 1);
        // The mixer reads the script buffer's bytes in place, from the offset on.
        Mixer_Lock(context);
        // The mixer's buffer is looked up under its lock; only the address is kept, and it is
        // compared after the lock is released, not read through.
        const void* data = Mixer_FindBuffer(context, ALuint(Audio_GetSound(id)->mixerBuffer))->data;
        Mixer_Unlock(context);
        EXPECT_EQ(data, Buffer_Get(b)->m_data + (c.offset < 0 ? 0 : c.offset));
        EXPECT_EQ(Audio_FreeBufferSound(id), 1);
        EXPECT_EQ(Buffer_Get(b)->m_asyncUserCount, 0);
        // A second free of the same id finds nothing and returns 0, so the user count is not
        // lowered twice.
        EXPECT_EQ(Audio_FreeBufferSound(id), 0);
    }
}

TEST_F(BufferSounds, PiecesThatDoNotFitAndBadArgumentsAreRefused)
{
    int32_t b = NewBuffer(1000);
    struct Case {
        int32_t offset, length;
    };
    // 900 + 200 runs past the 1000 bytes. Negative lengths are refused, unlike 0, which means the
    // rest. For offset 1 with INT32_MAX the plain 32-bit sum would overflow, so the check must not
    // rely on a wrapped result.
    for (Case c : {Case{900, 200}, Case{0, -1}, Case{1, INT32_MAX}, Case{0, -2000}}) {
        int32_t id = 0;
        std::string out = Output([&] { id = Audio_CreateBufferSound(b, AUDIO_BUFFER_U8, 1000, c.offset, c.length, 0); });
        EXPECT_EQ(id, -1);
        // This message ends without a newline, unlike the empty-buffer and invalid-id messages
        // below, and the comparison is exact.
        EXPECT_EQ(out, "audio_create_buffer_sound: not enough data in buffer to create sound with offset " +
                           std::to_string(c.offset) + " length " + std::to_string(c.length));
    }
    // A refused sound must not stay counted as a user, or the buffer could never be deleted.
    EXPECT_EQ(Buffer_Get(b)->m_asyncUserCount, 0);

    // An unsupported format or channel value raises a script error, whereas a piece that does not
    // fit or an unusable buffer only prints a line and returns -1.
    EXPECT_EQ(Raised([&] { Audio_CreateBufferSound(b, 2, 1000, 0, 0, 0); }),
              "audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)");
    EXPECT_EQ(Raised([&] { Audio_CreateBufferSound(b, AUDIO_BUFFER_U8, 1000, 0, 0, 3); }),
              "audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d");
    // The buffer has room for 16 bytes but none are used; emptiness goes by the used size, not by
    // the capacity.
    int32_t empty = Buffer_New(16, 1, 1);
    int32_t id = 0;
    EXPECT_EQ(Output([&] { id = Audio_CreateBufferSound(empty, AUDIO_BUFFER_U8, 1000, 0, 0, 0); }),
              "audio_create_buffer_sound: not queueing data, buffer " + std::to_string(empty) + " is empty\n");
    EXPECT_EQ(id, -1);
    EXPECT_EQ(Output([&] { id = Audio_CreateBufferSound(999, AUDIO_BUFFER_U8, 1000, 0, 0, 0); }),
              "audio_create_buffer_sound: Invalid buffer id: 999\n");
    EXPECT_EQ(id, -1);
}

TEST_F(BufferSounds, WritingIntoTheBufferChangesWhatPlays)
{
    int32_t b = NewBuffer(2000);
    // The 2000 bytes are seen as 1000 16-bit samples. The pointer is kept, so later writes go to
    // the same memory the sound was made over.
    int16_t* samples = reinterpret_cast<int16_t*>(Buffer_Get(b)->m_data);
    for (int i = 0; i < 1000; i++)
        samples[i] = 0;
    int32_t id = Audio_CreateBufferSound(b, AUDIO_BUFFER_S16, 48000, 0, 0, 0);
    int32_t instance = Audio_PlaySound(id, 1, 1.0f);
    ASSERT_GE(instance, AUDIO_INSTANCE_BASE);
    // Silence first, so that what is heard after the write can only come from the new bytes.
    std::vector<int16_t> quiet = MixAndAdvance(256);
    for (int16_t s : quiet)
        ASSERT_EQ(s, 0);
    // Nothing tells the sound or the mixer about this write; it is heard only because the data was
    // never copied.
    for (int i = 0; i < 1000; i++)
        samples[i] = 8000;
    std::vector<int16_t> loud = MixAndAdvance(256);
    // The samples now hold 8000, and one output sample above 1000 is enough to show they are
    // heard, without fixing the exact mixing gain.
    EXPECT_GT(loud[200], 1000);
    // The buffer cannot be deleted under the sound; freeing the sound stops its instance and lets it go.
    auto deleteBuffer = [&] {
        RValue result = Builtin_CallFunction(F_BufferDelete, {V_Real(b)});
        RValue_Release(&result);
    };
    // The number in the message is the buffer's user count, one for the single sound over it.
    EXPECT_EQ(Raised(deleteBuffer), "Cannot delete buffer, it's in use by 1 others");
    EXPECT_NE(Buffer_Get(b), nullptr);
    EXPECT_EQ(Audio_FreeBufferSound(id), 1);
    EXPECT_EQ(Buffer_Get(b)->m_asyncUserCount, 0);
    EXPECT_EQ(Raised(deleteBuffer), "<none>");
    EXPECT_EQ(Buffer_Get(b), nullptr);
}

// Whatever replaces or lets go of the buffer's block, the sound goes on with the bytes it was made over, and
// the block goes with the last sound.
TEST_F(BufferSounds, ReplacedAndReleasedBlocksWaitForTheLastSound)
{
    // Two actions replace the block of a buffer that stays in the table, and two remove the buffer
    // itself. In the first pair the old block is kept by the buffer; in the second the whole
    // buffer lives on outside the table, detached.
    enum Action { RESIZE, GROWING_WRITE, FREE_ALL, EVENT_FREE };
    struct Case {
        const char* name;
        Action action;
        bool detached;
    };
    const Case cases[] = {
        {"buffer_resize", RESIZE, false},
        {"a growing write", GROWING_WRITE, false},
        {"Buffer_FreeAll", FREE_ALL, true},
        {"the free after event 73", EVENT_FREE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t b = NewBuffer(2000);
        IBuffer* buffer = Buffer_Get(b);
        // The position is moved to the end of the used bytes, so the 50000-byte write cannot fit
        // in the present block and has to replace it.
        buffer->m_position = 2000;
        int16_t* samples = reinterpret_cast<int16_t*>(buffer->m_data);
        for (int i = 0; i < 1000; i++)
            samples[i] = 8000;
        // Both the block and the sample address are saved before the action, since afterwards the
        // buffer's own pointers may lead to a new block.
        uint8_t* oldBlock = buffer->m_block;
        int32_t id = Audio_CreateBufferSound(b, AUDIO_BUFFER_S16, 48000, 0, 0, 0);
        // Two sounds share the block, the second over only the first 1000 bytes. Freeing one must
        // not release memory the other still reads.
        int32_t other = Audio_CreateBufferSound(b, AUDIO_BUFFER_S16, 48000, 0, 1000, 0);
        ASSERT_GE(Audio_PlaySound(id, 1, 1.0f), AUDIO_INSTANCE_BASE);
        EXPECT_GT(MixAndAdvance(256)[200], 1000);

        switch (c.action) {
        case RESIZE: buffer->Resize(64000); break;
        case GROWING_WRITE: {
            std::vector<uint8_t> more(50000, 0);
            ASSERT_EQ(buffer->WriteArray(BUFFER_U8, more.data(), int32_t(more.size())), BUFFER_OK);
            break;
        }
        case FREE_ALL: Buffer_FreeAll(); break;
        case EVENT_FREE: {
            int32_t map = CreateDsMap(1, "buffer_id", double(b), nullptr);
            Async_PostEventWithMapAndBuffer(map, b, 73);
            // Posting only queues the event. Processing the requests delivers it and then frees
            // the buffer, which is the release this case is about.
            Async_ProcessRequests();
            break;
        }
        }
        if (c.detached) {
            EXPECT_EQ(Buffer_Get(b), nullptr);
            // The table no longer knows the buffer, yet the old pointer can still be read, because
            // the two sounds keep the object alive.
            EXPECT_TRUE(buffer->m_detached);
        } else {
            EXPECT_NE(buffer->m_block, oldBlock);
            EXPECT_NE(buffer->m_keptBlocks, nullptr) << "the old block is kept for the sound";
        }
        EXPECT_TRUE(MemoryManager::IsValidBlock(oldBlock));
        Mixer_Lock(context);
        const void* data = Mixer_FindBuffer(context, ALuint(Audio_GetSound(id)->mixerBuffer))->data;
        Mixer_Unlock(context);
        // The sound must still read at the very address it was made over, not from the replacement
        // block or a copy.
        EXPECT_EQ(data, static_cast<const void*>(samples));
        EXPECT_GT(MixAndAdvance(256)[200], 1000);

        // Measured before either sound is freed, so the comparison below covers all that the two
        // frees give back.
        int64_t before = MemoryManager::GetStats().bytesInUse;
        EXPECT_EQ(Audio_FreeBufferSound(id), 1);
        EXPECT_TRUE(MemoryManager::IsValidBlock(oldBlock));   // the second sound still reads it
        EXPECT_EQ(Audio_FreeBufferSound(other), 1);
        // In the detached cases the last free also destroyed the buffer, so its fields may be read
        // only when it is still in the table.
        if (!c.detached) {
            EXPECT_EQ(buffer->m_keptBlocks, nullptr);
            EXPECT_EQ(buffer->m_asyncUserCount, 0);
        }
        // The old block (and a detached buffer with it) is gone.
        EXPECT_LE(MemoryManager::GetStats().bytesInUse, before - 2000);
        // Clears the buffer left by the two replacing cases, so that the next case starts with
        // none.
        Buffer_FreeAll();
    }
}
