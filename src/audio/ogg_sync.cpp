// Sync groups: the group thread takes the main thread's commands, primes the members, and mixes one chunk of
// every audible member into each buffer that comes back from the group's source.
#include "audio/ogg_sync.h"

#include <cstring>
#include <new>

#include "mixer/mixer_state.h"
#include "audio/ogg_thread.h"
#include "audio/sound_entry.h"
#include "core/thread.h"
#include "core/console.h"
#include "core/memory_manager.h"

namespace {

// Runs a group of streams on one thread so that they stay aligned to the frame. The main thread
// leaves commands and sounds under the lock; the group thread takes them at the top of a cycle,
// opens the members when started and then refills each buffer the source has played. mixPosition
// is the shared timeline, and a member is read at that position wrapped to its own length. Start
// must succeed before Lock is used, and the thread must be joined before its resources are freed.
constexpr int32_t MIX_MEMORY_BYTES = 2 * OGG_CHUNK_BYTES + 127;
constexpr float AUDIBLE_GAIN = 0.01f;

// The main thread writes a sound's gain while the group thread mixes with it.
float SoundGain(SSoundEntry* sound) { return std::atomic_ref<float>(sound->gain).load(std::memory_order_relaxed); }

} // namespace

void* COggSyncThread::ThreadProc(Thread* thread)
{
    COggSyncThread* g = static_cast<COggSyncThread*>(thread->data);
    for (;;) {
        int64_t t0 = Clock_Time();
        uint8_t suspended = g_OggSuspended.load(std::memory_order_acquire);
        // Published between cycles, so a 1 means that no cycle is under way. The destroy request
        // is still read while suspended, or Quit would wait in Join until the suspension ends.
        g->suspendAcknowledged.store(suspended, std::memory_order_release);
        bool sleep = true;
        if (!suspended) {
            if (!g->RunCycle(&sleep))
                break;
        } else if (g->destroyRequested.load(std::memory_order_acquire) != 0) {
            break;
        }
        // Clock_Time counts microseconds: a cycle of 5 ms is followed by a sleep of 11 ms, one of
        // 16 ms or more by none.
        int64_t elapsed = (Clock_Time() - t0) / 1000;
        if (sleep && 16 - elapsed > 0)
            Thread_Sleep(int(16 - elapsed));
    }
    g->Leave();
    return nullptr;
}

void COggSyncThread::Construct()
{
    // Lock and Unlock can be used only after Start has made the mutex.
    messages.lock = nullptr;
    messages.text[0] = '\0';
    messages.length = 0;
    messages.pending.store(0);
    finished.store(0);
    destroyRequested.store(0);
    started = false;
    members = nullptr;
    capacity = 0;
    memberCount = 0;
    groupIndex = -1;
    playPosition.store(0);
    mixPosition = 0;
    restartCount.store(0);
    snapshot = nullptr;
    new (&thread) Thread();
    thread.stopLock = new (MemoryManager::Alloc(sizeof(Mutex), __FILE__, __LINE__, false)) Mutex("TermMutex");
    running.store(0);
    suspendAcknowledged.store(0);
    counting = false;
    stopCommand = startCommand = pauseCommand = resumeCommand = 0;
    looping = false;
    playing = 0;
    mixMemory = nullptr;
    halves[0] = halves[1] = nullptr;
    buffers[0] = buffers[1] = 0;
    source = 0;
    currentHalf = 0;
    inPlay = 0;
    format = AL_FORMAT_STEREO16;
    rate = 44100;
    chunkFrames = OGG_CHUNK_BYTES / 4;
    debugEventCount = 0;
}

void COggSyncThread::Destruct()
{
    Quit();
    thread.stopLock->~Mutex();
    MemoryManager::Free(thread.stopLock);
    thread.~Thread();
}

void COggSyncThread::Lock() { messages.lock->Lock(); }
void COggSyncThread::Unlock() { messages.lock->Unlock(); }

bool COggSyncThread::Start(int32_t count, int32_t index, bool loop)
{
    capacity = count > 0 ? count : 0;
    looping = loop;
    groupIndex = index;
    members = static_cast<SOggChannel*>(
        MemoryManager::Alloc(sizeof(SOggChannel) * size_t(capacity > 0 ? capacity : 1), __FILE__, __LINE__, true));
    for (int32_t j = 0; j < capacity; j++) {
        new (&members[j]) SOggChannel();
        members[j].Reset();
        // Members decode into their PCM halves only; the group's own buffers carry the mix.
        members[j].pcm = static_cast<uint8_t*>(MemoryManager::Alloc(2 * OGG_CHUNK_BYTES, __FILE__, __LINE__, true));
    }
    messages.length = 0;
    messages.text[0] = '\0';
    messages.pending.store(0);
    finished.store(0);
    destroyRequested.store(0);
    mixMemory = static_cast<uint8_t*>(MemoryManager::Alloc(MIX_MEMORY_BYTES, __FILE__, __LINE__, true));
    // Rounds up to a multiple of 128, using the 127 spare bytes: an address ending in 0x10 moves
    // up by 112. OGG_CHUNK_BYTES is itself such a multiple, so the second half is aligned too.
    auto aligned = (reinterpret_cast<uintptr_t>(mixMemory) + 127) & ~uintptr_t(127);
    halves[0] = reinterpret_cast<int16_t*>(aligned);
    halves[1] = reinterpret_cast<int16_t*>(aligned + OGG_CHUNK_BYTES);
    alGenSources(1, &source);
    alSourcef(source, AL_GAIN, 0.0f);
    alSourcei(source, AL_DISTANCE_MODEL, 0);
    alSourcei(source, AL_SOURCE_NO_PANNING, 1);
    alGenBuffers(2, buffers);
    currentHalf = 0;
    snapshot = static_cast<uint8_t*>(MemoryManager::Alloc(16 * size_t(capacity > 0 ? capacity : 1), __FILE__, __LINE__, true));
    messages.lock = new (MemoryManager::Alloc(sizeof(Mutex), __FILE__, __LINE__, false)) Mutex("OggMutex");
    // Set before the thread starts; set afterwards, it could overwrite the 0 that a thread ending
    // early stores in Leave.
    running.store(1);
    if (!Thread::Start(&thread, ThreadProc, this, "Ogg Sync Thread", false)) {
        running.store(0);
        g_pLogConsole->Output("Error %d creating ogg thread\n", thread.error);
        FreeResources();
        return false;
    }
    started = true;
    return true;
}

// Serves both a failed Start and Quit, so the group thread must not be running. The mixer buffers
// go before the mix memory they lie over.
void COggSyncThread::FreeResources()
{
    if (buffers[0] != 0 || buffers[1] != 0)
        alDeleteBuffers(2, buffers);
    buffers[0] = buffers[1] = 0;
    if (source != 0)
        alDeleteSources(1, &source);
    source = 0;
    if (messages.lock != nullptr) {
        messages.lock->~Mutex();
        MemoryManager::Free(messages.lock);
        messages.lock = nullptr;
    }
    messages.pending.store(0);
    for (int32_t j = 0; j < capacity && members != nullptr; j++) {
        members[j].Destroy();
        members[j].~SOggChannel();
    }
    MemoryManager::Free(members);
    members = nullptr;
    MemoryManager::Free(snapshot);
    snapshot = nullptr;
    MemoryManager::Free(mixMemory);
    mixMemory = nullptr;
    halves[0] = halves[1] = nullptr;
}

void COggSyncThread::Quit()
{
    if (!started)
        return;
    Lock();
    destroyRequested.store(1, std::memory_order_release);
    // The lock is released before the join, since the thread needs it to finish its cycle.
    // FreeResources destroys it, so the last messages are printed first.
    Unlock();
    Thread::Join(&thread);
    OggMessages_Flush(&messages, groupIndex, false);
    FreeResources();
    started = false;
}

// Slots are handed out in order and not reused. With a capacity of 4 the fifth call returns 4 and
// writes no member. The thread takes the sound at its next cycle, but only Prime opens decoders,
// so a sound added after the start stays silent until the group is started again.
int32_t COggSyncThread::AddSound(SSoundEntry* sound, bool loop, int32_t listenerMask, float offset)
{
    if (!counting)
        return -1;
    int32_t slot = memberCount++;
    if (slot >= capacity) {
        g_pLogConsole->Output("Too many sounds added to sync group, not adding this one.\n");
        return slot;
    }
    // A group whose thread never started has no members to write.
    if (!started)
        return slot;
    SOggChannel* m = &members[slot];
    Lock();
    uint8_t cmd = loop ? OGG_PLAY | OGG_LOOP : OGG_PLAY;
    if (offset > 0.0f) {
        cmd |= OGG_SEEK;
        m->seekSeconds = offset;
    } else {
        m->seekSeconds = 0.0f;
    }
    m->pendingCommand = cmd;
    m->pendingSound = sound;
    m->active.store(1, std::memory_order_release);
    m->buffersPlayed.store(0);
    m->listenerMask = listenerMask;
    Unlock();
    return slot;
}

// OpenAL gives back only processed buffers; stopping the source first marks all its buffers
// processed. The names are dropped here, as both stay in `buffers`.
void COggSyncThread::UnqueueAll()
{
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    for (ALint i = 0; i < queued; i++) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source, 1, &b);
    }
}

void COggSyncThread::CloseMember(SOggChannel* m)
{
    m->CloseDecoder();
    m->state = OGG_CLOSED;
    m->buffersPlayed.store(0);
    // The main thread tests active together with the member's sound under this lock.
    Lock();
    m->active.store(0, std::memory_order_release);
    Unlock();
}

void COggSyncThread::MixSamples(const int16_t* samples, int32_t bytes, float g0, float g1)
{
    if (bytes < 2)
        return;
    int32_t n = bytes / 2;
    int16_t* mix = halves[currentHalf];
    float fn = float(n);
    float dg = g1 - g0;
    for (int32_t i = 0; i < n; i++) {
        // With 8192 values and a ramp from 0 to 1, value 4096 gets gain 0.5. The last value stops
        // just short of g1, where the next ramp begins, so a gain change makes no step.
        float g = g0 + (float(i) / fn) * dg;
        int32_t v = int32_t(float(samples[i]) * g + float(mix[i]));
        // Sums are clamped, not wrapped: 30000 * 0.5 + 20000 = 35000 is stored as 32767.
        mix[i] = int16_t(v < -32767 ? -32767 : v > 32767 ? 32767 : v);
    }
}

// The currentHalf used here is the member's own; MixSamples uses the group's. previousGain moves
// on only when something was mixed, so the next ramp starts where the last one ended.
int32_t SOggChannel::MixInto(COggSyncThread* group, bool loop)
{
    uint8_t* target = pcm + currentHalf * OGG_CHUNK_BYTES;
    int32_t total = Decode(&group->messages, target, OGG_CHUNK_BYTES, loop);
    if (total > 0) {
        float g1 = SoundGain(currentSound);
        group->MixSamples(reinterpret_cast<const int16_t*>(target), total, previousGain, g1);
        previousGain = g1;
    }
    currentHalf ^= 1;
    return total;
}

void COggSyncThread::ReadMembers(int32_t n)
{
    for (int32_t i = 0; i < n && i < capacity; i++) {
        SOggChannel* m = &members[i];
        if (!m->decoderOpen || m->currentSound == nullptr || m->active.load(std::memory_order_acquire) == 0)
            continue;
        // A gain falling from 0.5 to 0 still gets one chunk to fade out before the member is
        // skipped, and one rising from 0 is mixed again with a ramp from the old gain.
        if (m->previousGain < AUDIBLE_GAIN && SoundGain(m->currentSound) < AUDIBLE_GAIN)
            continue;
        // At mixPosition 102400 a stream of 100000 frames is read from frame 2400. Prime refuses
        // lengths below 1, so the remainder is defined. A member skipped while quiet has fallen
        // behind, and the seek brings it back in step.
        int64_t pos = mixPosition % m->memberLength;
        m->buffersPlayed.fetch_add(1);
        if (ov_pcm_tell(&m->vf) != pos)
            ov_pcm_seek(&m->vf, pos);
        if (m->MixInto(this, looping) == 0)
            CloseMember(m);
    }
}

// Needs an empty queue, as both halves are cleared and both buffers filled again. The first chunk
// is mixed here from freshly opened streams at frame 0, the second through ReadMembers. When a
// member cannot be opened the whole group is marked finished, and Leave closes the members already
// opened.
void COggSyncThread::Prime()
{
    std::memset(halves[0], 0, OGG_CHUNK_BYTES);
    std::memset(halves[1], 0, OGG_CHUNK_BYTES);
    mixPosition = 0;
    int32_t n = 0;
    for (int32_t j = 0; j < capacity; j++)
        if (members[j].currentSound != nullptr)
            n = j + 1;
    currentHalf = 0;
    inPlay = 0;
    if (n == 0)
        return;
    int32_t channels = 2;
    for (int32_t j = 0; j < n; j++) {
        SOggChannel* m = &members[j];
        if (m->currentSound == nullptr)
            continue;
        m->previousGain = SoundGain(m->currentSound);
        if (m->decoderOpen)
            m->CloseDecoder();
        bool opened = m->Open(nullptr);
        // A stream that cannot tell its length (or has none) cannot be aligned: it fails as an open does.
        int64_t length = opened ? ov_pcm_total(&m->vf, -1) : 0;
        if (!opened || length <= 0) {
            m->CloseDecoder();
            OggMessages_Log(&messages, "failed to open stream file!");
            Lock();
            finished.store(1, std::memory_order_release);
            Unlock();
            return;
        }
        m->state = OGG_LOOPING;
        m->buffersPlayed.store(0);
        m->memberLength = length;
        m->currentHalf = 0;
        // The member in slot 0 sets the format for the whole mix. A chunk of 16384 bytes is 4096
        // frames in stereo and 8192 in mono.
        if (j == 0) {
            channels = m->streamChannels;
            format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
            rate = m->streamRate;
            chunkFrames = OGG_CHUNK_BYTES / (2 * channels);
        } else if (m->streamChannels != channels || m->streamRate != rate) {
            // Mixed value by value it would play at the wrong speed or layout: it stays silent.
            CloseMember(m);
            continue;
        }
        if (m->previousGain >= AUDIBLE_GAIN && m->MixInto(this, true) == 0)
            CloseMember(m);
    }
    alBufferData(buffers[0], format, halves[0], OGG_CHUNK_BYTES, rate);
    mixPosition += chunkFrames;
    playPosition.store(mixPosition);
    currentHalf = 1;
    ReadMembers(n);
    alBufferData(buffers[1], format, halves[1], OGG_CHUNK_BYTES, rate);
    mixPosition += chunkFrames;
    alSourceQueueBuffers(source, 2, buffers);
    playPosition.store(mixPosition);
    alSourcePlay(source);
    alSourcef(source, AL_GAIN, 1.0f);
    currentHalf = 0;
    inPlay = n;
}

void COggSyncThread::AddDebugEvent(uint32_t colour, int64_t start, int64_t end)
{
    Lock();
    // At 64 entries keep is 63: the oldest falls off the end and the count stays at 64.
    int32_t keep = debugEventCount < OGG_SYNC_DEBUG_EVENTS ? debugEventCount : OGG_SYNC_DEBUG_EVENTS - 1;
    std::memmove(&debugEvents[1], &debugEvents[0], sizeof(OggSyncDebugEvent) * size_t(keep));
    debugEvents[0] = {colour, start, end};
    debugEventCount = keep + 1;
    Unlock();
}

bool COggSyncThread::RunCycle(bool* sleep)
{
    Lock();
    bool fin = finished.load(std::memory_order_acquire) != 0;
    bool destroy = destroyRequested.load(std::memory_order_acquire) != 0;
    bool start = startCommand != 0, stop = stopCommand != 0;
    bool pause = pauseCommand != 0, resume = resumeCommand != 0;
    // Taken and cleared under one lock, so a command acts in one cycle only and a later one waits
    // for the next.
    stopCommand = startCommand = pauseCommand = resumeCommand = 0;
    for (int32_t j = 0; j < capacity; j++) {
        SOggChannel* m = &members[j];
        snapshot[16 * j] = m->pendingCommand;
        m->currentSound = m->pendingSound;
        m->seekMs = int32_t(m->seekSeconds * 1000.0f);
        m->pendingCommand = 0;
    }
    Unlock();
    if (fin || destroy)
        return false;

    ALint st = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &st);
    if (start) {
        if (st == AL_PLAYING) {
            OggMessages_Log(&messages, "OggSyncThread already playing, ignoring new play request\n");
            *sleep = false;
            return true;
        }
        UnqueueAll();
        Prime();
        if (finished.load(std::memory_order_acquire) != 0) {
            *sleep = false;
            return true;
        }
        alGetSourcei(source, AL_SOURCE_STATE, &st);
    }
    if (stop) {
        alSourceStop(source);
        UnqueueAll();
        // st still holds the state from before the stop, but the queue is now empty, so no buffer
        // counts as processed, and inPlay at 0 keeps the block below from starting the source
        // again.
        inPlay = 0;
    }
    // A stopped source with members in play has run out of both buffers before they were refilled;
    // they are refilled and it is started again.
    if (st == AL_PLAYING || (st == AL_STOPPED && inPlay > 0)) {
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        for (ALint i = 0; i < processed; i++) {
            int64_t began = Clock_Time();
            ALuint b = 0;
            alSourceUnqueueBuffers(source, 1, &b);
            // Each buffer stays over its own half: the mixer reads it in place while it is queued.
            currentHalf = b == buffers[1] ? 1 : 0;
            int64_t next = mixPosition + chunkFrames;
            playPosition.store(next);
            // MixSamples adds to what is there, so the played chunk must be cleared first.
            std::memset(halves[currentHalf], 0, OGG_CHUNK_BYTES);
            ReadMembers(inPlay);
            alBufferData(b, format, halves[currentHalf], OGG_CHUNK_BYTES, rate);
            currentHalf ^= 1;
            // Moved only after ReadMembers, which needs the chunk's start.
            mixPosition = next;
            alSourceQueueBuffers(source, 1, &b);
            AddDebugEvent(0xff00ff00, began, Clock_Time());
        }
        if (st == AL_STOPPED && inPlay > 0) {
            alSourcePlay(source);
            restartCount.fetch_add(1);
        }
        if (pause && st == AL_PLAYING)
            alSourcePause(source);
    }
    // Playing a source that already plays would start it from the beginning, so only a paused one
    // is resumed.
    if (resume && st == AL_PAUSED)
        alSourcePlay(source);
    return true;
}

// Runs on the group thread as its last step. The source is stopped and emptied so that
// FreeResources can delete the buffers after the join.
void COggSyncThread::Leave()
{
    alSourceStop(source);
    UnqueueAll();
    for (int32_t j = 0; j < capacity; j++) {
        SOggChannel* m = &members[j];
        if (m->decoderOpen || m->state != OGG_CLOSED)
            CloseMember(m);
    }
    running.store(0, std::memory_order_release);
}
