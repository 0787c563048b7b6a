// The stream manager: plays streamed sounds (Ogg files on disk, Ogg data in memory) on stream channels
// decoded by four worker threads.
#pragma once
#include <cstdint>

#include "mixer/al_api.h"
#include "audio/ogg_decode.h"

struct SSoundEntry;
struct SSoundInstance;
struct SOggChannel;
class COggThread;
class COggSyncThread;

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

    // Sync groups (indices into the group table; an index that names no group is ignored).
    // A new group's index; a group whose thread cannot start is removed by the next tick.
    int32_t CreateSyncGroup(bool loop);
    void DestroySyncGroup(int32_t index);
    void StartSyncGroup(int32_t index);
    void StopSyncGroup(int32_t index);
    void PauseSyncGroup(int32_t index);
    void ResumeSyncGroup(int32_t index);
    bool IsSyncGroupPlaying(int32_t index);
    // Seconds; -1 for an index that names no group.
    float GetSyncGroupTrackPos(int32_t index);
    void SetDebugSyncGroup(int32_t index) { m_debugSyncGroup = index; }
    int32_t DebugSyncGroup() const { return m_debugSyncGroup; }
    // Draws the chosen group's debug view with the overlay's operations (beside the other audio views).
    void DrawSyncGroupDebug();
    COggSyncThread* GetSyncGroup(int32_t index);
    int32_t SyncGroupCount() const { return m_syncUsed; }
    // True while an active sync member plays a sound of the audio group.
    bool SyncMembersUseGroup(int32_t audioGroup);

private:
    void TickSyncGroups();
    void DestroySyncGroups();
    // The worker of a channel, started if needed (null when it cannot start); the slot through `slot`.
    COggThread* GetThreadForChannel(int32_t channel, int32_t* slot);

    COggThread* m_threads = nullptr;
    int32_t m_threadCount = 0;
    int32_t m_channelCount = 0;
    int32_t m_sourceCount = 0;
    COggSyncThread** m_syncGroups = nullptr;
    int32_t m_syncCapacity = 0;
    int32_t m_syncUsed = 0;
    int32_t m_debugSyncGroup = -1;
};

extern COggAudio g_OggAudio;
