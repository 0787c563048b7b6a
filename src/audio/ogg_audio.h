// The stream manager: plays streamed sounds (Ogg files on disk, Ogg data in memory) on stream channels.
#pragma once
#include <cstdint>

#include "audio/mixer/al_api.h"
#include "audio/ogg_decode.h"

struct SSoundEntry;
struct SSoundInstance;

// least real: runs four Ogg worker threads that decode into queued mixer buffers on channels
// 0 .. D - 1, one per source; this form takes plays and plays nothing.
class COggAudio {
public:
    void Init(int32_t threadCount, int32_t sourceCount);
    void Shutdown();
    // The channel, or -1 when it cannot play there.
    int32_t PlaySound(int32_t channel, SSoundEntry* entry, bool loop, int32_t listenerMask, int32_t syncGroup,
                      float offset);
    void StopSound(int32_t channel);
    void PauseSound(int32_t channel);
    void ResumeSound(int32_t channel);
    // Ends the instances whose channels have stopped.
    void Tick(SSoundInstance** instances, int32_t count);
    void ReadStreamInfo(SSoundEntry* entry);
    // D: the sources from this index up have no stream channel.
    int32_t ChannelCount() const { return m_channelCount; }

private:
    int32_t m_threadCount = 0;
    int32_t m_channelCount = 0;
    bool* m_stopped = nullptr;   // per channel: a stop waits for the tick
};

extern COggAudio g_OggAudio;
