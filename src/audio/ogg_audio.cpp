// The stream manager's main-thread side: channel mapping, commands to the workers and the tick.
#include "audio/ogg_audio.h"

#include <new>

#include "audio/audio.h"
#include "audio/ogg_sync.h"
#include "audio/ogg_thread.h"
#include "audio/sound_entry.h"
#include "core/console.h"
#include "core/memory_manager.h"

// Spreads stream channels over worker threads and steers them from the main thread. Init fixes the
// channel count, a worker starts when a channel of it is first needed, and commands are left in
// channel records under that worker's lock. Tick then prints worker messages, finishes instances
// whose channels went inactive and frees destroyed streams. Sounds aimed at a sync group bypass
// these channels and go to the group's own thread.
COggAudio g_OggAudio;

void COggAudio::Init(int32_t threadCount, int32_t sourceCount)
{
    // Calling Init again first takes down the earlier workers and sync groups.
    Shutdown();
    m_threadCount = threadCount > 0 ? threadCount : 1;
    m_sourceCount = sourceCount > 0 ? sourceCount : 0;
    // Rounded down so that each worker gets the same number of slots: 4 workers and 130 sources
    // give 128 channels, and sources 128 and 129 carry no streams.
    m_channelCount = m_sourceCount - m_sourceCount % m_threadCount;
    // The block is raw memory, so each worker is constructed by hand here and destructed by hand
    // in Shutdown before the block is freed.
    m_threads = static_cast<COggThread*>(
        MemoryManager::Alloc(sizeof(COggThread) * size_t(m_threadCount), __FILE__, __LINE__, true));
    for (int32_t t = 0; t < m_threadCount; t++)
        m_threads[t].Construct();
}

void COggAudio::Shutdown()
{
    for (int32_t t = 0; t < m_threadCount; t++)
        m_threads[t].Destruct();
    MemoryManager::Free(m_threads);
    m_threads = nullptr;
    m_threadCount = 0;
    m_channelCount = 0;
    DestroySyncGroups();
}

COggThread* COggAudio::GetThread(int32_t t) { return t >= 0 && t < m_threadCount ? &m_threads[t] : nullptr; }

COggThread* COggAudio::GetThreadForChannel(int32_t channel, int32_t* slot)
{
    // Sources from D up have no stream channel: refused rather than handed to a worker past its array.
    if (channel < 0 || channel >= m_channelCount)
        return nullptr;
    // Channels are dealt out in turn: with 4 workers, channel 10 is slot 2 of worker 2.
    COggThread* t = &m_threads[channel % m_threadCount];
    *slot = channel / m_threadCount;
    // Started on first use, so even a stop or seek can start the worker.
    if (!t->started && !t->Start(channel % m_threadCount, m_threadCount, m_channelCount / m_threadCount,
                                 g_Audio.sources, m_sourceCount))
        return nullptr;
    return t;
}

// A sync group takes the sound whatever the channel is, and chooses the member itself. Otherwise
// the channel picks the worker, which gets the play request.
int32_t COggAudio::PlaySound(int32_t channel, SSoundEntry* entry, bool loop, int32_t listenerMask,
                             int32_t syncGroup, float offset)
{
    if (syncGroup != -1) {
        COggSyncThread* group = GetSyncGroup(syncGroup);
        return group != nullptr && entry != nullptr ? group->AddSound(entry, loop, listenerMask, offset) : 0;
    }
    if (channel < 0 || channel >= m_channelCount || entry == nullptr)
        return -1;
    if (entry->streamedFromFile && entry->resolvedPath == nullptr) {
        g_pLogConsole->Output("COggAudio::PlaySound- could not find audio file for sound %s\n",
                              entry->fileName != nullptr ? entry->fileName : "");
        return -1;
    }
    int32_t slot = channel / m_threadCount;
    int32_t s = 0;
    if (COggThread* t = GetThreadForChannel(channel, &s))
        t->Play(s, entry, loop, listenerMask, offset);
    // A worker that cannot start leaves the channel silent; the caller still gets its slot.
    return slot;
}

void COggAudio::StopSound(int32_t channel)
{
    int32_t slot = 0;
    COggThread* t = GetThreadForChannel(channel, &slot);
    if (t == nullptr)
        return;
    // The worker shares this record. The stop replaces the whole pending command, so a play still
    // waiting there is dropped.
    t->Lock();
    t->channels[slot].pendingCommand = OGG_STOP;
    t->Unlock();
}

void COggAudio::PauseSound(int32_t channel)
{
    if (channel < 0 || channel >= m_channelCount)
        return;
    ALint state = 0;
    alGetSourcei(g_Audio.sources[channel], AL_SOURCE_STATE, &state);
    if (state == AL_PAUSED)
        return;
    // A sounding source is paused directly in the mixer, without involving the worker.
    if (state == AL_PLAYING) {
        alSourcePause(g_Audio.sources[channel]);
        return;
    }
    int32_t slot = 0;
    COggThread* t = GetThreadForChannel(channel, &slot);
    if (t == nullptr)
        return;
    t->Lock();
    // The source is not sounding yet, but a play may be queued. Adding the flag keeps that play
    // and marks it as paused; with no play queued there is nothing to pause.
    if ((t->channels[slot].pendingCommand & OGG_PLAY) != 0)
        t->channels[slot].pendingCommand |= OGG_PAUSED;
    t->Unlock();
}

void COggAudio::ResumeSound(int32_t channel)
{
    if (channel < 0 || channel >= m_channelCount)
        return;
    ALint state = 0;
    alGetSourcei(g_Audio.sources[channel], AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING)
        return;
    if (state == AL_PAUSED) {
        alSourcePlay(g_Audio.sources[channel]);
        return;
    }
    int32_t slot = 0;
    COggThread* t = GetThreadForChannel(channel, &slot);
    if (t == nullptr)
        return;
    t->Lock();
    // Clears only the paused flag, so a play queued before the pause stays queued.
    t->channels[slot].pendingCommand &= uint8_t(~OGG_PAUSED);
    t->Unlock();
}

void COggAudio::SeekSound(int32_t channel, float seconds)
{
    int32_t slot = 0;
    COggThread* t = GetThreadForChannel(channel, &slot);
    if (t != nullptr)
        t->Seek(slot, seconds < 0.0f ? 0.0f : seconds);
}

// Unlike GetThreadForChannel this never starts a worker, so a lookup has no side effects. It takes
// no lock, and the record returned is the live one shared with the worker.
SOggChannel* COggAudio::FindChannel(int32_t channel, int32_t syncGroup)
{
    if (syncGroup != -1) {
        COggSyncThread* group = GetSyncGroup(syncGroup);
        if (group == nullptr || !group->started)
            return nullptr;
        for (int32_t j = 0; j < group->memberCount && j < group->capacity; j++)
            if (group->members[j].channelIndex == channel)
                return &group->members[j];
        return nullptr;
    }
    if (channel < 0 || channel >= m_channelCount)
        return nullptr;
    COggThread* t = &m_threads[channel % m_threadCount];
    return t->started ? &t->channels[channel / m_threadCount] : nullptr;
}

// Tells whether an entry's data is still needed; Tick relies on it before freeing a stream.
bool COggAudio::IsPlayingEntry(const SSoundEntry* entry)
{
    for (int32_t i = 0; i < m_threadCount; i++) {
        COggThread* t = &m_threads[i];
        if (!t->started)
            continue;
        bool playing = false;
        t->Lock();
        for (int32_t j = 0; j < t->channelCount && !playing; j++) {
            const SOggChannel& ch = t->channels[j];
            // The pending sound counts too, since a queued entry is about to be opened.
            playing = ch.active.load() != 0 && (ch.currentSound == entry || ch.pendingSound == entry);
        }
        t->Unlock();
        if (playing)
            return true;
    }
    // Sync members decode the sound's data too.
    for (int32_t i = 0; i < m_syncUsed; i++) {
        COggSyncThread* g = m_syncGroups[i];
        if (g == nullptr || !g->started)
            continue;
        bool playing = false;
        g->Lock();
        // Goes through the full capacity rather than memberCount and lets the active flag decide.
        for (int32_t j = 0; j < g->capacity && !playing; j++) {
            const SOggChannel& m = g->members[j];
            playing = m.active.load() != 0 && (m.currentSound == entry || m.pendingSound == entry);
        }
        g->Unlock();
        if (playing)
            return true;
    }
    return false;
}

void COggAudio::Tick(SSoundInstance** instances, int32_t count)
{
    for (int32_t i = 0; i < m_threadCount; i++) {
        COggThread* t = &m_threads[i];
        if (!t->started)
            continue;
        OggMessages_Flush(&t->messages, t->threadNumber, true);
        for (int32_t j = 0; j < t->channelCount; j++) {
            SOggChannel* ch = &t->channels[j];
            // Channel indices rise with the slot, so the first one past the instances ends this
            // worker's scan.
            if (ch->channelIndex >= count)
                break;
            SSoundInstance* instance = instances[ch->channelIndex];
            if (!instance->playing || !instance->streamed)
                continue;
            t->Lock();
            bool active = ch->active.load() != 0;
            t->Unlock();
            // The instance still claims to play while its channel has gone inactive, which means
            // the stream has ended.
            if (!active)
                Audio_FinishInstance(instance);
        }
    }
    SoundTable& streams = g_SoundTables.streams;
    // Runs after the instances are finished. A destroyed entry that is still in use is left for a
    // later tick; once freed, its emptied slot can be reused by Audio_CreateStream.
    for (int32_t i = streams.count - 1; i >= 0; i--) {
        SSoundEntry* e = streams.items[i];
        if (e == nullptr || !e->destroyed || IsPlayingEntry(e))
            continue;
        Audio_FreeSoundEntry(e);
        MemoryManager::Free(e);
        streams.items[i] = nullptr;
    }
    TickSyncGroups();
}

void COggAudio::SuspendThreads()
{
    if (m_threads == nullptr)
        return;
    // One flag shared by all workers asks them to pause, and the loop below waits until each
    // started worker has acknowledged it.
    g_OggSuspended.store(1, std::memory_order_release);
    for (int32_t i = 0; i < m_threadCount; i++) {
        COggThread* t = &m_threads[i];
        if (!t->started)
            continue;
        // The running test ends the wait for a worker that has exited and would never acknowledge.
        while (t->suspendAcknowledged.load(std::memory_order_acquire) == 0 && Thread::IsRunning(&t->thread))
            Thread_Sleep(1);
        g_pLogConsole->Output("Ogg thread %d suspended\n", t->threadNumber);
    }
}

// Only clears the flag; it does not wait for the workers to wake.
void COggAudio::ResumeThreads() { g_OggSuspended.store(0, std::memory_order_release); }

void COggAudio::ReadStreamInfo(SSoundEntry* entry) { Ogg_ReadStreamInfo(entry); }
