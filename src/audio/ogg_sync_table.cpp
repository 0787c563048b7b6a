// The stream manager's table of sync groups and its main-thread operations on them.
#include <new>

#include "audio/ogg_audio.h"
#include "audio/ogg_decode.h"
#include "audio/ogg_sync.h"
#include "audio/sound_entry.h"
#include "core/memory_manager.h"

// Keeps the sync groups in a growing table and passes the caller's requests to their threads. An
// index names a slot; a destroyed group leaves its slot null and a later group may take it, so a
// kept index can come to mean another group. Commands are only flagged under the group's lock and
// taken up in its thread's next cycle. TickSyncGroups has to be called regularly, as it prints the
// groups' messages and destroys finished groups.
COggSyncThread* COggAudio::GetSyncGroup(int32_t index)
{
    return index >= 0 && index < m_syncUsed ? m_syncGroups[index] : nullptr;
}

int32_t COggAudio::CreateSyncGroup(bool loop)
{
    int32_t index = 0;
    // The first empty slot is reused: with slots 0 to 2 used and 1 destroyed, the new group gets
    // 1. Otherwise a full table grows by 8.
    while (index < m_syncUsed && m_syncGroups[index] != nullptr)
        index++;
    if (index == m_syncUsed) {
        if (m_syncUsed == m_syncCapacity) {
            int32_t grown = m_syncCapacity + 8;
            m_syncGroups = static_cast<COggSyncThread**>(MemoryManager::ReAlloc(
                m_syncGroups, sizeof(COggSyncThread*) * size_t(grown), __FILE__, __LINE__, true));
            for (int32_t i = m_syncCapacity; i < grown; i++)
                m_syncGroups[i] = nullptr;
            m_syncCapacity = grown;
        }
        m_syncUsed++;
    }
    auto* g = static_cast<COggSyncThread*>(MemoryManager::Alloc(sizeof(COggSyncThread), __FILE__, __LINE__, true));
    new (g) COggSyncThread();
    g->Construct();
    g->counting = true;
    m_syncGroups[index] = g;
    // A group gets one thread's share of the channels: 32 channels over 4 threads allow 8 members.
    int32_t members = m_threadCount > 0 ? m_channelCount / m_threadCount : 0;
    // A group without its thread has no resources left: the next tick removes it.
    if (!g->Start(members, index, loop))
        g->finished.store(1);
    return index;
}

void COggAudio::DestroySyncGroup(int32_t index)
{
    COggSyncThread* g = GetSyncGroup(index);
    if (g == nullptr)
        return;
    // Joins the group's thread, so the caller waits until its current cycle or sleep is over.
    g->Destruct();
    g->~COggSyncThread();
    MemoryManager::Free(g);
    m_syncGroups[index] = nullptr;
    if (m_debugSyncGroup == index)
        m_debugSyncGroup = -1;
}

void COggAudio::DestroySyncGroups()
{
    for (int32_t i = 0; i < m_syncUsed; i++)
        DestroySyncGroup(i);
    MemoryManager::Free(m_syncGroups);
    m_syncGroups = nullptr;
    m_syncCapacity = 0;
    m_syncUsed = 0;
}

void COggAudio::TickSyncGroups()
{
    for (int32_t i = 0; i < m_syncUsed; i++) {
        COggSyncThread* g = m_syncGroups[i];
        if (g == nullptr)
            continue;
        OggMessages_Flush(&g->messages, g->groupIndex, true);
        if (g->finished.load(std::memory_order_acquire) != 0)
            DestroySyncGroup(i);
    }
}

void COggAudio::StartSyncGroup(int32_t index)
{
    COggSyncThread* g = GetSyncGroup(index);
    if (g == nullptr || !g->started)
        return;
    g->Lock();
    if (g->memberCount > 0) {
        g->startCommand = 1;
        // Records what was asked for, not what the source does: it is set before the thread has
        // opened anything, and a pause leaves it set.
        g->playing = 1;
    }
    g->Unlock();
}

void COggAudio::StopSyncGroup(int32_t index)
{
    COggSyncThread* g = GetSyncGroup(index);
    if (g == nullptr || !g->started)
        return;
    g->Lock();
    g->stopCommand = 1;
    g->playing = 0;
    g->Unlock();
}

void COggAudio::PauseSyncGroup(int32_t index)
{
    COggSyncThread* g = GetSyncGroup(index);
    if (g == nullptr || !g->started)
        return;
    g->Lock();
    g->pauseCommand = 1;
    g->Unlock();
}

void COggAudio::ResumeSyncGroup(int32_t index)
{
    COggSyncThread* g = GetSyncGroup(index);
    if (g == nullptr || !g->started)
        return;
    g->Lock();
    g->resumeCommand = 1;
    g->Unlock();
}

bool COggAudio::IsSyncGroupPlaying(int32_t index)
{
    COggSyncThread* g = GetSyncGroup(index);
    if (g == nullptr || !g->started)
        return false;
    g->Lock();
    bool playing = g->playing != 0;
    g->Unlock();
    return playing;
}

float COggAudio::GetSyncGroupTrackPos(int32_t index)
{
    COggSyncThread* g = GetSyncGroup(index);
    if (g == nullptr)
        return -1.0f;
    if (!g->started)
        return 0.0f;
    g->Lock();
    SSoundEntry* first = g->capacity > 0 ? g->members[0].currentSound : nullptr;
    // The lock covers currentSound, which the thread replaces in its cycle; it is released before
    // ReadStreamInfo so that mixing need not wait for that.
    g->Unlock();
    int32_t rate = 44100;
    if (first != nullptr) {
        if (first->sampleRate < 1)
            ReadStreamInfo(first);
        rate = first->sampleRate >= 1 ? first->sampleRate : 44100;
    }
    ALint offset = 0;
    alGetSourcei(g->source, AL_SAMPLE_OFFSET, &offset);
    // 88200 frames plus an offset of 4410 at 44100 Hz give 2.1 seconds.
    return float(double(g->playPosition.load() + offset) / double(rate));
}

bool COggAudio::SyncMembersUseGroup(int32_t audioGroup)
{
    for (int32_t i = 0; i < m_syncUsed; i++) {
        COggSyncThread* g = m_syncGroups[i];
        if (g == nullptr || !g->started)
            continue;
        bool used = false;
        g->Lock();
        for (int32_t j = 0; j < g->capacity && !used; j++) {
            const SOggChannel& m = g->members[j];
            // Until the thread's next cycle a newly added sound is only pending, so that one is
            // tested when there is no current sound. A closed member has active at 0 and no longer
            // counts.
            const SSoundEntry* e = m.currentSound != nullptr ? m.currentSound : m.pendingSound;
            used = m.active.load() != 0 && e != nullptr && e->group == audioGroup;
        }
        g->Unlock();
        if (used)
            return true;
    }
    return false;
}
