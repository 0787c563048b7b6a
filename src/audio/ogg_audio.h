// The stream manager: plays streamed sounds (Ogg files on disk, Ogg data in memory) on stream channels
// decoded by four worker threads.
#pragma once
#include <cstdint>

#include "audio/mixer/al_api.h"
#include "audio/ogg_decode.h"

struct SSoundEntry;
struct SSoundInstance;
struct SOggChannel;
class COggThread;

class COggAudio {
public:
    void Init(int32_t threadCount, int32_t sourceCount);
    void Shutdown();
    // The slot (channel div T), or -1 when the channel has no stream or a file sound has no path.
    int32_t PlaySound(int32_t channel, SSoundEntry* entry, bool loop, int32_t listenerMask, int32_t syncGroup,
                      float offset);
    void StopSound(int32_t channel);
    void PauseSound(int32_t channel);
    void ResumeSound(int32_t channel);
    // Seeks the channel's open stream to `seconds` (at least 0).
    void SeekSound(int32_t channel, float seconds);
    // Prints worker messages, ends the instances whose channels have finished and frees destroyed streams.
    void Tick(SSoundInstance** instances, int32_t count);
    void ReadStreamInfo(SSoundEntry* entry);
    // The channel's record when its worker runs; null otherwise.
    SOggChannel* FindChannel(int32_t channel, int32_t syncGroup);
    // True while an active channel plays the entry.
    bool IsPlayingEntry(const SSoundEntry* entry);
    void SuspendThreads();
    void ResumeThreads();
    // D: the sources from this index up have no stream channel.
    int32_t ChannelCount() const { return m_channelCount; }
    int32_t ThreadCount() const { return m_threadCount; }
    COggThread* GetThread(int32_t t);

private:
    // The worker of a channel, started if needed (null when it cannot start); the slot through `slot`.
    COggThread* GetThreadForChannel(int32_t channel, int32_t* slot);

    COggThread* m_threads = nullptr;
    int32_t m_threadCount = 0;
    int32_t m_channelCount = 0;
    int32_t m_sourceCount = 0;
};

extern COggAudio g_OggAudio;
