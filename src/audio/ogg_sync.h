// Sync groups: several Ogg streams decoded by one thread, mixed sample-aligned with per-member gain ramps into
// one 16-bit stream that plays on a mixer source of the group's own.
#pragma once
#include <atomic>
#include <cstdint>

#include "audio/ogg_channel.h"
#include "core/thread.h"

// One timed bar of the debug view: a colour over [start, end] microseconds of the monotonic clock.
struct OggSyncDebugEvent {
    uint32_t colour;
    int64_t start;
    int64_t end;
};
constexpr int32_t OGG_SYNC_DEBUG_EVENTS = 64;

class COggSyncThread {
public:
    OggMessages messages;
    std::atomic<uint8_t> finished;          // a member could not be opened; the next tick destroys the group
    std::atomic<uint8_t> destroyRequested;
    bool started;                           // the thread was created and the resources exist
    SOggChannel* members;
    int32_t capacity;
    int32_t memberCount;                    // sounds added so far, refused ones included
    int32_t groupIndex;
    std::atomic<int64_t> playPosition;      // frames mixed up to the newest queued chunk
    int64_t mixPosition;                    // the frame the next chunk starts at
    std::atomic<int32_t> restartCount;
    uint8_t* snapshot;
    Thread thread;
    std::atomic<uint8_t> running;
    std::atomic<uint8_t> suspendAcknowledged;
    bool counting;
    // Written by the main thread under the lock, taken by the group thread at the top of a cycle.
    uint8_t stopCommand, startCommand, pauseCommand, resumeCommand;
    bool looping;
    uint8_t playing;
    uint8_t* mixMemory;
    int16_t* halves[2];                     // 128-byte aligned, OGG_CHUNK_BYTES each
    ALuint buffers[2];
    ALuint source;
    int32_t currentHalf;
    // The group thread's own between cycles.
    int32_t inPlay;
    ALenum format;
    int32_t rate;
    int32_t chunkFrames;
    // The debug view's strip, newest first, under the lock.
    OggSyncDebugEvent debugEvents[OGG_SYNC_DEBUG_EVENTS];
    int32_t debugEventCount;

    void Construct();
    void Destruct();
    // Members, mix memory, source, buffers and lock, then the thread; false (resources freed) when the
    // thread cannot start, with "Error %d creating ogg thread\n" printed.
    bool Start(int32_t capacity, int32_t index, bool loop);
    // Stops the thread and frees what Start made.
    void Quit();
    // The member slot taken, or the slot past the capacity when the group is full.
    int32_t AddSound(SSoundEntry* sound, bool loop, int32_t listenerMask, float offset);
    void Lock();
    void Unlock();

    // The thread's side. One cycle: false when the thread should leave.
    bool RunCycle(bool* sleep);
    void Leave();
    // Opens every member that has a sound and queues the first two chunks.
    void Prime();
    // Adds the members' next chunk into the current half.
    void ReadMembers(int32_t n);
    // Adds `bytes` of 16-bit values into the current half with a gain ramp from g0 to g1, clamped.
    void MixSamples(const int16_t* samples, int32_t bytes, float g0, float g1);
    void AddDebugEvent(uint32_t colour, int64_t start, int64_t end);

    // The group's loop: one cycle about every 16 ms until it finishes or is destroyed.
    static void* ThreadProc(Thread* thread);

private:
    void CloseMember(SOggChannel* member);
    void FreeResources();
    void UnqueueAll();
};
