// Sequence tracks and keyframe stores.
#include "anim/sequence_track.h"

#include "core/memory_manager.h"

CSequenceBaseTrack* SequenceTrack_New(int32_t type)
{
    auto* track =
        static_cast<CSequenceBaseTrack*>(MemoryManager::Alloc(sizeof(CSequenceBaseTrack), __FILE__, __LINE__, true));
    *track = CSequenceBaseTrack{type, nullptr, nullptr, nullptr, CKeyFrameStore{nullptr, 0, 0}};
    return track;
}

void SequenceTrack_AddKeyframe(CSequenceBaseTrack* track, float frame, float length, float value)
{
    if (!track)
        return;
    CKeyFrameStore& store = track->keyframeStore;
    if (store.count == store.capacity) {
        store.capacity = store.capacity ? store.capacity * 2 : 4;
        store.keys = static_cast<Keyframe*>(MemoryManager::ReAlloc(
            store.keys, sizeof(Keyframe) * static_cast<size_t>(store.capacity), __FILE__, __LINE__, false));
    }
    store.keys[store.count++] = Keyframe{frame, length, false, value};
}

void SequenceTrack_Free(CSequenceBaseTrack* track)
{
    while (track) {
        CSequenceBaseTrack* next = track->nextTrack;
        SequenceTrack_Free(track->tracks);
        MemoryManager::Free(track->keyframeStore.keys);
        MemoryManager::Free(track);
        track = next;
    }
}

CKeyFrameStore* CSequenceBaseTrack::GetLinkedKeyframeStore(CSequenceBaseTrack* track)
{
    if (!track)
        return nullptr;
    // A chain that loops back ends where it would repeat.
    for (int32_t steps = 0; track->link && steps < 64; steps++)
        track = track->link;
    return &track->keyframeStore;
}

int32_t CSequenceBaseTrack::GetLinkedKeyframeCount(CSequenceBaseTrack* track)
{
    CKeyFrameStore* store = GetLinkedKeyframeStore(track);
    return store ? store->count : 0;
}
