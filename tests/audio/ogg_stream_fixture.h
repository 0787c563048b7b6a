// Streamed Ogg sounds through the audio core and the four workers, over a threadless mixer the test advances.
#pragma once
#include <fstream>
#include <iterator>

#include "audio/ogg_channel.h"
#include "audio/ogg_thread.h"
#include "support/audio_core_fixture.h"

inline std::string OggFixture(const char* name)
{
    std::ifstream in(std::string(VANTREL_OGG_FIXTURES) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class OggStreams : public AudioCoreTest {
public:
    // The output runs at the sounds' rate, so a mixed frame is a played frame.
    void SetUp() override
    {
        AudioCoreTest::SetUp();
        device->frequency = 44100;
    }
    void TearDown() override
    {
        Audio_Resume();
        AudioCoreTest::TearDown();
    }

    // A sound-table entry over a fixture's bytes in memory (kept alive by the test).
    int32_t AddOgg(const std::string& bytes)
    {
        m_bytes.push_back(bytes);
        SSoundEntry* e = SoundEntry_New();
        e->compressedInMemory = true;
        e->compressedData = reinterpret_cast<const uint8_t*>(m_bytes.back().data());
        e->compressedSize = uint32_t(m_bytes.back().size());
        e->length = -1.0f;
        int32_t id = AddEntry(e);
        e->fileName = Audio_CopyText(g_SoundTables.names[id]);
        return id;
    }

    // Polls (bounded) until `done` holds, ticking the audio core between looks.
    template <class Done> bool WaitFor(Done done, bool tick = false)
    {
        for (int i = 0; i < 30000; i++) {
            if (done())
                return true;
            Thread_Sleep(2);
            if (tick)
                Tick();
        }
        return done();
    }

    SOggChannel* Channel(int32_t c) { return g_OggAudio.FindChannel(c, -1); }
    bool Active(int32_t c)
    {
        SOggChannel* ch = Channel(c);
        return ch != nullptr && ch->active.load() != 0;
    }
    ALint SourceState(int32_t c, ALenum param = AL_SOURCE_STATE)
    {
        ALint v = -1;
        alGetSourcei(g_Audio.sources[c], param, &v);
        return v;
    }
    // The worker has queued a channel's first two buffers and started its source. It queues before it
    // plays, so a test that mixes or reads the position waits for both, not for the queue alone.
    bool Streaming(int32_t c, ALint state = AL_PLAYING)
    {
        return SourceState(c, AL_BUFFERS_QUEUED) == 2 && SourceState(c) == state;
    }
    // The bytes the mixer holds for a buffer.
    std::string BufferBytes(ALuint name)
    {
        Mixer_Lock(context);
        MixBuffer* b = Mixer_FindBuffer(context, name);
        std::string bytes = b != nullptr ? std::string(static_cast<const char*>(b->data), size_t(b->size)) : "";
        Mixer_Unlock(context);
        return bytes;
    }
    // The whole decode of a fixture, as the stream would give it.
    std::string Decoded(const char* name)
    {
        int32_t id = AddOgg(OggFixture(name));
        SSoundEntry* e = Audio_GetSound(id);
        ALuint b = 0;
        Output([&] { b = DecompressOgg(e); });
        std::string bytes = BufferBytes(b);
        alBufferOwnsData(b);
        alDeleteBuffers(1, &b);
        return bytes;
    }

    std::deque<std::string> m_bytes;
};
