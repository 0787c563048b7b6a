// The test's side of the OpenAL pass-through: loading it for the product, reading what the mixer handed
// on, and holding the mixer back while a stream's worker is behind.
#include "support/openal_tap.h"

#include <dlfcn.h>

#include <atomic>

#include "mixer/al_api.h"
#include "mixer/device.h"
#include "audio/ogg_audio.h"
#include "audio/ogg_channel.h"
#include "audio/ogg_thread.h"

namespace {

constexpr int kMostStreams = 64;
std::atomic<ALuint> s_streams[kMostStreams];
std::atomic<int> s_streamCount{0};

// On the device thread, through the mixer's own (locked) entry points.
int StreamWaitsForItsWorker()
{
    for (int i = 0; i < s_streamCount.load(); i++) {
        ALint state = 0, processed = 0;
        alGetSourcei(s_streams[i].load(), AL_SOURCE_STATE, &state);
        alGetSourcei(s_streams[i].load(), AL_BUFFERS_PROCESSED, &processed);
        if (state == AL_PLAYING && processed > 0)
            return 1;
    }
    return 0;
}

} // namespace

OpenALTap::~OpenALTap()
{
    Release();
    if (!m_path.empty())
        SystemAL_SetLibraryNames(nullptr, nullptr);
}

bool OpenALTap::Load(const std::string& path)
{
    m_path = path;
    m_handle = dlopen(m_path.c_str(), RTLD_NOW);
    if (m_handle == nullptr)
        return false;
    m_samples = reinterpret_cast<size_t (*)()>(dlsym(m_handle, "OpenALTap_Samples"));
    m_copy = reinterpret_cast<size_t (*)(int16_t*, size_t, size_t)>(dlsym(m_handle, "OpenALTap_Copy"));
    m_foreign = reinterpret_cast<size_t (*)()>(dlsym(m_handle, "OpenALTap_ForeignBlocks"));
    m_setHold = reinterpret_cast<void (*)(OpenALTap_HoldFunction)>(dlsym(m_handle, "OpenALTap_SetHold"));
    if (!m_samples || !m_copy || !m_foreign || !m_setHold)
        return false;
    SystemAL_SetLibraryNames(m_path.c_str(), m_path.c_str());
    return true;
}

size_t OpenALTap::Samples() const { return m_samples ? m_samples() : 0; }

std::vector<int16_t> OpenALTap::Copy(size_t from) const
{
    std::vector<int16_t> samples(Samples() > from ? Samples() - from : 0);
    if (!samples.empty())
        samples.resize(m_copy(samples.data(), from, samples.size()));
    return samples;
}

size_t OpenALTap::ForeignBlocks() const { return m_foreign ? m_foreign() : 0; }

// The channels' sources are named when their worker starts, on this (the main) thread.
void OpenALTap::HoldWhileStreamsRefill()
{
    int count = 0;
    for (int32_t t = 0; t < g_OggAudio.ThreadCount(); t++) {
        COggThread* thread = g_OggAudio.GetThread(t);
        for (int32_t j = 0; thread && thread->started && j < thread->channelCount && count < kMostStreams; j++)
            if (thread->channels[j].source != 0)
                s_streams[count++].store(thread->channels[j].source);
    }
    s_streamCount.store(count);
    if (m_setHold)
        m_setHold(StreamWaitsForItsWorker);
}

void OpenALTap::Release()
{
    if (m_setHold)
        m_setHold(nullptr);
    s_streamCount.store(0);
}
