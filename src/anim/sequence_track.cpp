// Sequence tracks made at run time, and linked keyframe stores.
#include "anim/sequence_track.h"

#include "core/memory_manager.h"

CSequenceBaseTrack* SequenceTrack_New(int32_t type)
{
    auto* track =
        static_cast<CSequenceBaseTrack*>(MemoryManager::Alloc(sizeof(CSequenceBaseTrack), __FILE__, __LINE__, true));
    *track = CSequenceBaseTrack{};
    track->type = type;
    return track;
}

void SequenceTrack_AddKeyframe(CSequenceBaseTrack* track, float frame, float length, float value)
{
    if (!track)
        return;
    if (track->keyCount == track->keyCapacity) {
        track->keyCapacity = track->keyCapacity ? track->keyCapacity * 2 : 4;
        track->keys = static_cast<Keyframe*>(MemoryManager::ReAlloc(
            track->keys, sizeof(Keyframe) * static_cast<size_t>(track->keyCapacity), __FILE__, __LINE__, false));
    }
    Keyframe key{};
    key.frame = frame;
    key.length = length;
    key.value = value;
    track->keys[track->keyCount++] = key;
}

void SequenceTrack_Free(CSequenceBaseTrack* track)
{
    while (track) {
        CSequenceBaseTrack* next = track->next;
        SequenceTrack_Free(track->subTracks);
        MemoryManager::Free(track->keys);
        MemoryManager::Free(track);
        track = next;
    }
}

// Links come from the game data: a chain that loops stops after a bounded walk instead of spinning.
const CSequenceBaseTrack* CSequenceBaseTrack_GetLinkedKeyframeStore(const CSequenceBaseTrack* track)
{
    for (int32_t step = 0; track && track->link && step < 64; step++)
        track = track->link;
    return track;
}
