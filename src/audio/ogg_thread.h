// One Ogg worker: its stream channels, its lock and the loop that decodes for them about every 16 ms.
#pragma once
#include <atomic>
#include <cstdint>

#include "audio/ogg_channel.h"
#include "core/thread.h"

class COggThread {
public:
    OggMessages messages;
    std::atomic<uint8_t> stopRequested;
    bool started;
    SOggChannel* channels;
    int32_t channelCount;
    int32_t threadNumber;     // the first channel index; -1 until started
    uint8_t* snapshot;        // the command each channel took over in this cycle
    Thread thread;
    std::atomic<uint8_t> suspendAcknowledged;

    void Construct();
    void Destruct();
    // Creates the channels over sources first, first + stride, ... and starts "OggThread".
    bool Start(int32_t first, int32_t stride, int32_t count, const ALuint* sources, int32_t sourceCount);
    // Sets stop-requested, joins and frees the channels.
    void Stop();
    void Play(int32_t slot, SSoundEntry* sound, bool loop, int32_t listenerMask, float offset);
    void Seek(int32_t slot, float seconds);
    void Lock();
    void Unlock();
    // The worker's messages: collected under the lock, printed by the main thread's tick.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Prints the collected messages without the "(%d): " prefix and empties them.
    void FlushLog();

    // The worker's loop: one cycle about every 16 ms until a stop is requested.
    static void* ThreadProc(Thread* thread);
    // The worker's side, one cycle of commands and refills.
    void RunCycle();
    void CloseAll();

private:
    // Starts "OggThread" on channels that exist; false, with the console told why, when it cannot.
    bool Restart();
    void Join();
    void FreeChannels();
    void StartStream(SOggChannel* ch, uint8_t cmd);
    void SeekStream(SOggChannel* ch);
    void Refill(SOggChannel* ch);
    void CloseStream(SOggChannel* ch);
    void ClearActive(SOggChannel* ch);
    bool QueueFirstTwo(SOggChannel* ch, bool loop);
};

// Set while audio is suspended; workers acknowledge it at the top of each cycle.
extern std::atomic<uint8_t> g_OggSuspended;
