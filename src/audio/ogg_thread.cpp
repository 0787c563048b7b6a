// The Ogg workers: taking the main thread's commands, opening, seeking, refilling and ending streams.
#include "audio/ogg_thread.h"

#include <cstdarg>
#include <new>

#include "mixer/mixer_state.h"
#include "audio/sound_entry.h"
#include "core/thread.h"
#include "core/console.h"
#include "core/memory_manager.h"

// Runs the worker loop that turns commands posted by the main thread into streamed playback. Play
// and Seek only record a pending command in a channel under the lock; RunCycle takes the commands
// over in one locked pass, then decodes and calls the mixer with the lock released. A stream
// begins with up to two filled buffers queued, Refill swaps played ones for fresh data, and a
// finished, failed or stopped stream ends in ClearActive. Start has to succeed before Play, Seek
// or Lock is used, since it creates the channels and the mutex, and Stop undoes it.
std::atomic<uint8_t> g_OggSuspended{0};

void* COggThread::ThreadProc(Thread* thread)
{
    COggThread* t = static_cast<COggThread*>(thread->data);
    for (;;) {
        int64_t t0 = Clock_Time();
        uint8_t suspended = g_OggSuspended.load(std::memory_order_acquire);
        // Echoes the value read at the top of this pass, so an acknowledged 1 means that no cycle
        // runs in this pass. A cycle already under way when the flag was set finishes first.
        t->suspendAcknowledged.store(suspended, std::memory_order_release);
        if (!suspended) {
            if (t->stopRequested.load(std::memory_order_acquire) != 0)
                break;
            t->RunCycle();
        } else if (t->stopRequested.load(std::memory_order_acquire) != 0) {
            // A suspended worker must still notice a stop, or Join would wait as long as the
            // suspension lasts.
            break;
        }
        // A pass that took 5 ms sleeps for 11; one that took 16 ms or more goes straight on.
        int64_t elapsed = (Clock_Time() - t0) / 1000;
        if (16 - elapsed > 0)
            Thread_Sleep(int(16 - elapsed));
    }
    // Runs on the worker itself, so when Join returns in Stop the streams are closed and the
    // channels can be destroyed.
    t->CloseAll();
    return nullptr;
}

void COggThread::Construct()
{
    messages.lock = nullptr;
    messages.text[0] = '\0';
    messages.length = 0;
    messages.pending.store(0);
    stopRequested.store(0);
    started = false;
    channels = nullptr;
    channelCount = 0;
    threadNumber = -1;
    snapshot = nullptr;
    new (&thread) Thread();
    thread.stopLock = new (MemoryManager::Alloc(sizeof(Mutex), __FILE__, __LINE__, false)) Mutex("TermMutex");
    suspendAcknowledged.store(0);
}

void COggThread::Destruct()
{
    // The worker has to be gone before its stop lock and Thread object are destroyed. Stop does
    // nothing if no worker was started.
    Stop();
    thread.stopLock->~Mutex();
    MemoryManager::Free(thread.stopLock);
    thread.~Thread();
}

void COggThread::FlushLog() { OggMessages_Flush(&messages, threadNumber, false); }

void COggThread::Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    OggMessages_LogV(&messages, format, args);
    va_end(args);
}
void COggThread::Lock() { messages.lock->Lock(); }
void COggThread::Unlock() { messages.lock->Unlock(); }

bool COggThread::Start(int32_t first, int32_t stride, int32_t count, const ALuint* sources, int32_t sourceCount)
{
    // The highest source index must lie inside the array: first 1, stride 4 and count 3 use
    // sources 1, 5 and 9, so sourceCount must be at least 10.
    if (count <= 0 || first + stride * (count - 1) >= sourceCount)
        return false;
    channels = static_cast<SOggChannel*>(MemoryManager::Alloc(sizeof(SOggChannel) * size_t(count), __FILE__, __LINE__, true));
    for (int32_t j = 0; j < count; j++) {
        new (&channels[j]) SOggChannel();
        channels[j].Reset();
        channels[j].Init(sources[first + j * stride], first + j * stride);
    }
    channelCount = count;
    messages.length = 0;
    messages.text[0] = '\0';
    messages.pending.store(0);
    stopRequested.store(0);
    threadNumber = first;
    snapshot = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(count), __FILE__, __LINE__, true));
    // Must exist before the thread is launched, because the first RunCycle takes it at once.
    messages.lock = new (MemoryManager::Alloc(sizeof(Mutex), __FILE__, __LINE__, false)) Mutex("OggMutex");
    if (!Restart()) {
        // Stop returns early while started is false, so the channels, snapshot and lock have to be
        // released here.
        FreeChannels();
        return false;
    }
    return true;
}

bool COggThread::Restart()
{
    if (!Thread::Start(&thread, ThreadProc, this, "OggThread", false)) {
        g_pLogConsole->Output("Error %d creating ogg thread\n", thread.error);
        return false;
    }
    started = true;
    return true;
}

void COggThread::Join() { Thread::Join(&thread); }

// Needs the worker to be finished or never launched, because the loop uses the channels, the
// snapshot and the lock that are freed here.
void COggThread::FreeChannels()
{
    for (int32_t j = 0; j < channelCount; j++) {
        channels[j].Destroy();
        channels[j].~SOggChannel();
    }
    MemoryManager::Free(channels);
    channels = nullptr;
    channelCount = 0;
    MemoryManager::Free(snapshot);
    snapshot = nullptr;
    if (messages.lock != nullptr) {
        messages.lock->~Mutex();
        MemoryManager::Free(messages.lock);
        messages.lock = nullptr;
    }
    messages.pending.store(0);
}

void COggThread::Stop()
{
    if (!started)
        return;
    Lock();
    stopRequested.store(1, std::memory_order_release);
    // Released before Join: the worker takes the same lock in RunCycle and CloseAll, so holding it
    // here would deadlock.
    Unlock();
    Join();
    FreeChannels();
    started = false;
}

void COggThread::Play(int32_t slot, SSoundEntry* sound, bool loop, int32_t listenerMask, float offset)
{
    SOggChannel* ch = &channels[slot];
    Lock();
    uint8_t cmd = loop ? OGG_PLAY | OGG_LOOP : OGG_PLAY;
    if (offset > 0.0f) {
        cmd |= OGG_SEEK;
        ch->seekSeconds = offset;
    } else {
        ch->seekSeconds = 0.0f;
    }
    // Assigned, not or-ed, so a play replaces whatever was still pending on the slot. Of two plays
    // within one cycle only the later is started.
    ch->pendingCommand = cmd;
    ch->pendingSound = sound;
    // Set before the worker has opened anything, so the channel already counts as active while its
    // command waits.
    ch->active.store(1, std::memory_order_release);
    ch->buffersPlayed.store(0);
    ch->listenerMask = listenerMask;
    alBufferSetName(ch->buffers[0], sound->fileName);
    alBufferSetName(ch->buffers[1], sound->fileName);
    Unlock();
}

void COggThread::Seek(int32_t slot, float seconds)
{
    SOggChannel* ch = &channels[slot];
    Lock();
    // Or-ed in, so a seek that follows a play within the same cycle keeps the play and only
    // changes its starting position.
    ch->pendingCommand |= OGG_SEEK;
    ch->seekSeconds = seconds;
    Unlock();
}

// A play queued since this cycle's commands were taken keeps its channel active.
void COggThread::ClearActive(SOggChannel* ch)
{
    Lock();
    // Test and store happen under the lock that Play also holds, so a new play cannot slip in
    // between them and lose its active flag.
    if ((ch->pendingCommand & OGG_PLAY) == 0)
        ch->active.store(0, std::memory_order_release);
    Unlock();
}

void COggThread::CloseStream(SOggChannel* ch)
{
    // Stopping turns the queued buffers into processed ones; without it the mixer would refuse to
    // unqueue those still pending.
    alSourceStop(ch->source);
    ALint queued = 0;
    alGetSourcei(ch->source, AL_BUFFERS_QUEUED, &queued);
    for (ALint i = 0; i < queued; i++) {
        ALuint b = 0;
        alSourceUnqueueBuffers(ch->source, 1, &b);
    }
    ch->CloseDecoder();
    ch->state = OGG_CLOSED;
    ch->buffersPlayed.store(0);
}

bool COggThread::QueueFirstTwo(SOggChannel* ch, bool loop)
{
    ch->currentHalf = 0;
    if (ch->FillBuffer(&messages, 0, loop) <= 0)
        return false;
    // A sound short enough to fit into the first buffer is queued with that one alone.
    int32_t n = ch->FillBuffer(&messages, 1, loop) > 0 ? 2 : 1;
    alSourceQueueBuffers(ch->source, n, ch->buffers);
    return true;
}

void COggThread::StartStream(SOggChannel* ch, uint8_t cmd)
{
    int32_t seekMs = (cmd & OGG_SEEK) != 0 ? ch->seekMs : 0;
    if (!ch->Open(&messages)) {
        // Every closing path ends the instance, a failed open too.
        ClearActive(ch);
        return;
    }
    ch->state = (cmd & OGG_LOOP) != 0 ? OGG_LOOPING : OGG_ONCE;
    ch->buffersPlayed.store(0);
    // Drops any older error, so that the checks below report only the calls they follow.
    alGetError();
    alSourcei(ch->source, AL_BUFFER, 0);
    if (ALenum error = alGetError(); error != AL_NO_ERROR)
        Log("AL Error %x detaching buffer", error);
    // Looping on the source would repeat the queued buffers and never release them as processed.
    // The repeat is left to FillBuffer through its loop argument.
    alSourcei(ch->source, AL_LOOPING, AL_FALSE);
    if (ALenum error = alGetError(); error != AL_NO_ERROR)
        Log("AL Error %x set looping to false", error);
    if (seekMs > 0)
        ov_time_seek(&ch->vf, seekMs);
    if (!QueueFirstTwo(ch, ch->state == OGG_LOOPING)) {
        CloseStream(ch);
        ClearActive(ch);
        return;
    }
    // The mask and the start go together: the main thread starts sources with its own mask.
    ALCcontext* context = alcGetCurrentContext();
    if (context != nullptr)
        Mixer_Lock(context);
    alSetListenerMask(ALuint(ch->listenerMask));
    alSourcePlay(ch->source);
    // Pausing affects only a playing source, so a paused start is a play followed at once by a
    // pause.
    if ((cmd & OGG_PAUSED) != 0)
        alSourcePause(ch->source);
    if (context != nullptr)
        Mixer_Unlock(context);
}

void COggThread::SeekStream(SOggChannel* ch)
{
    ALint sourceState = 0;
    // Read before the stop below overwrites it; a paused stream is paused again after the seek.
    alGetSourcei(ch->source, AL_SOURCE_STATE, &sourceState);
    alSourceStop(ch->source);
    ALint queued = 0;
    alGetSourcei(ch->source, AL_BUFFERS_QUEUED, &queued);
    for (ALint i = 0; i < queued; i++) {
        ALuint b = 0;
        alSourceUnqueueBuffers(ch->source, 1, &b);
    }
    ch->buffersPlayed.store(0);
    ov_time_seek(&ch->vf, ch->seekMs);
    if (!QueueFirstTwo(ch, ch->state == OGG_LOOPING)) {
        CloseStream(ch);
        ClearActive(ch);
        return;
    }
    alSourcePlay(ch->source);
    alSourcei(ch->source, AL_SAMPLE_OFFSET, 0);
    if (sourceState == AL_PAUSED)
        alSourcePause(ch->source);
}

void COggThread::Refill(SOggChannel* ch)
{
    // Kept from before the loop, because a failed fill changes ch->state and the next buffer must
    // still be filled with the stream's own loop setting.
    int32_t s = ch->state;
    ALint processed = 0;
    alGetSourcei(ch->source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; i++) {
        ALuint b = 0;
        alSourceUnqueueBuffers(ch->source, 1, &b);
        ch->buffersPlayed.fetch_add(1);
        int32_t index = b == ch->buffers[0] ? 0 : 1;
        // A draining stream is read on too: after a seek it has data again.
        if (ch->FillBuffer(&messages, index, s == OGG_LOOPING) > 0)
            alSourceQueueBuffers(ch->source, 1, &b);
        else
            ch->state = OGG_DRAINING;
    }
    ALint sourceState = 0;
    alGetSourcei(ch->source, AL_SOURCE_STATE, &sourceState);
    // Stopped while draining means the last data has been heard, so the stream ends. Stopped
    // otherwise means the source ran dry before this refill, and it is started again on the new
    // buffers.
    if (sourceState == AL_STOPPED && ch->state == OGG_DRAINING) {
        CloseStream(ch);
        ClearActive(ch);
    } else if (sourceState == AL_STOPPED) {
        alSourcePlay(ch->source);
    }
}

void COggThread::RunCycle()
{
    Lock();
    for (int32_t j = 0; j < channelCount; j++) {
        SOggChannel* ch = &channels[j];
        // Only copying is done under the lock, so the main thread never waits for decoding.
        // Commands posted after this pass are left for the next cycle.
        snapshot[j] = ch->pendingCommand;
        ch->currentSound = ch->pendingSound;
        ch->seekMs = int32_t(ch->seekSeconds * 1000.0f);
        ch->pendingCommand = 0;
    }
    Unlock();
    for (int32_t j = 0; j < channelCount; j++) {
        SOggChannel* ch = &channels[j];
        uint8_t cmd = snapshot[j];
        if (cmd == 0 && ch->state == OGG_CLOSED)
            continue;
        // A play on a busy channel closes the old stream first, which also empties the queue for
        // the new one.
        if ((cmd == OGG_STOP || (cmd & OGG_PLAY) != 0) && ch->state != OGG_CLOSED)
            CloseStream(ch);
        if (cmd == OGG_STOP)
            ClearActive(ch);
        if ((cmd & OGG_PLAY) != 0)
            StartStream(ch, cmd);
        else if ((cmd & OGG_SEEK) != 0 && ch->state != OGG_CLOSED)
            SeekStream(ch);
        // The state is read again, because a start or seek just above may have closed the stream.
        if (ch->state != OGG_CLOSED)
            Refill(ch);
    }
}

void COggThread::CloseAll()
{
    for (int32_t j = 0; j < channelCount; j++) {
        SOggChannel* ch = &channels[j];
        if (ch->state != OGG_CLOSED)
            CloseStream(ch);
        // Clears the flag without ClearActive's test for a pending play, since no further cycle
        // will take that play up.
        Lock();
        ch->active.store(0, std::memory_order_release);
        Unlock();
    }
}
