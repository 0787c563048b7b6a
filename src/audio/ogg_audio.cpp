// The stream manager in its least form: channel bookkeeping without decoding.
#include "audio/ogg_audio.h"

#include "audio/audio.h"
#include "core/memory_manager.h"

COggAudio g_OggAudio;

void COggAudio::Init(int32_t threadCount, int32_t sourceCount)
{
    Shutdown();
    m_threadCount = threadCount > 0 ? threadCount : 1;
    m_channelCount = sourceCount - sourceCount % m_threadCount;
    if (m_channelCount > 0)
        m_stopped = static_cast<bool*>(
            MemoryManager::Alloc(sizeof(bool) * size_t(m_channelCount), __FILE__, __LINE__, true));
}

void COggAudio::Shutdown()
{
    MemoryManager::Free(m_stopped);
    m_stopped = nullptr;
    m_channelCount = 0;
}

int32_t COggAudio::PlaySound(int32_t channel, SSoundEntry* entry, bool loop, int32_t listenerMask,
                             int32_t syncGroup, float offset)
{
    (void)entry;
    (void)loop;
    (void)listenerMask;
    (void)syncGroup;
    (void)offset;
    if (channel < 0 || channel >= m_channelCount)
        return -1;
    m_stopped[channel] = false;
    return channel;
}

void COggAudio::StopSound(int32_t channel)
{
    if (channel >= 0 && channel < m_channelCount)
        m_stopped[channel] = true;
}

void COggAudio::PauseSound(int32_t channel) { (void)channel; }

void COggAudio::ResumeSound(int32_t channel) { (void)channel; }

void COggAudio::Tick(SSoundInstance** instances, int32_t count)
{
    for (int32_t i = 0; i < count; i++) {
        SSoundInstance* instance = instances[i];
        int32_t c = instance->sourceIndex;
        if (instance->streamed && instance->playing && c >= 0 && c < m_channelCount && m_stopped[c]) {
            m_stopped[c] = false;
            Audio_FinishInstance(instance);
        }
    }
}

void COggAudio::ReadStreamInfo(SSoundEntry* entry) { Ogg_ReadStreamInfo(entry); }
