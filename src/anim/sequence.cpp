// CSequence: the sequence asset.
#include "anim/sequence.h"

#include <cmath>
#include <cstring>

#include "anim/sequence_track.h"
#include "core/gc.h"
#include "core/rvalue.h"

CSequence::CSequence() : ZyObjectBase(0, VALUE_UNSET)
{
    GC_RegisterNew(this);
    m_objectKind = SEQUENCE_OBJECT_KIND;
}

CSequence::~CSequence()
{
    SequenceTrack_Free(tracks);
}

void CSequence::Free(bool keepSmallMap)
{
    FreeSlots(this, keepSmallMap, nullptr);
    delete this;
}

void CSequence::ThreadFree(bool keepSmallMap, GCDeferredRelease* record)
{
    FreeSlots(this, keepSmallMap, record);
    delete this;
}

// least real: reads the sequence's tracks, keyframes, playback settings and origin from the record.
bool CSequence::LoadFromChunk(GameReader*, int64_t)
{
    return false;
}

void CSequence::AddTrack(CSequenceBaseTrack* track)
{
    if (!track)
        return;
    track->next = tracks;
    tracks = track;
}

void CSequence::SetEventFunction(const char* eventName, SequenceEventFunction function)
{
    for (EventEntry& entry : eventFunctions) {
        if (!entry.name || std::strcmp(entry.name, eventName) == 0) {
            entry = EventEntry{eventName, function};
            return;
        }
    }
}

SequenceEventFunction CSequence::GetEventFunction(const char* eventName) const
{
    for (const EventEntry& entry : eventFunctions)
        if (entry.name && std::strcmp(entry.name, eventName) == 0)
            return entry.function;
    return nullptr;
}

void CSequence::WrapHeadPosition(const CSequence* sequence, float* position, float* direction, bool* finished,
                                 bool* looped)
{
    if (finished)
        *finished = false;
    if (looped)
        *looped = false;
    if (!sequence || !position)
        return;
    float length = sequence->length;
    float p = *position;
    if (sequence->loopMode == SEQUENCE_LOOP_REPEAT && length > 0.0f) {
        if (p < 0.0f || p >= length) {
            p = std::fmod(p, length);
            if (p < 0.0f)
                p += length;
            if (looped)
                *looped = true;
        }
    } else if (sequence->loopMode == SEQUENCE_LOOP_PINGPONG && length > 0.0f) {
        if (p < 0.0f || p > length) {
            float passes = std::floor(p / length);
            float rest = p - passes * length;
            bool odd = static_cast<int64_t>(passes) % 2 != 0;
            p = odd ? length - rest : rest;
            if (odd && direction)
                *direction = -*direction;
            if (looped)
                *looped = true;
        }
    } else {
        if (p < 0.0f || p > length) {
            p = p < 0.0f ? 0.0f : length;
            if (finished)
                *finished = true;
        }
    }
    *position = p;
}

float CSequence::WrapHeadPosition(float head, float* direction) const
{
    WrapHeadPosition(this, &head, direction, nullptr, nullptr);
    return head;
}

void CSequence::CollectMessageEvents(int32_t, float, float, float, float, float) const {}

float CSequence::FrameAt(float position) const
{
    if (!tracks || tracks->type != TRACK_SPRITE_FRAMES)
        return -1.0f;
    const CSequenceBaseTrack* store = CSequenceBaseTrack_GetLinkedKeyframeStore(tracks);
    const Keyframe* keys = store ? store->keys : nullptr;
    int32_t count = store ? store->keyCount : 0;
    if (count <= 0 || !keys)
        return -1.0f;
    // The last key starting at or before the position.
    int32_t low = 0, high = count - 1, found = -1;
    while (low <= high) {
        int32_t mid = low + (high - low) / 2;
        if (keys[mid].frame <= position) {
            found = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    auto end = [keys, count](int32_t k) {
        if (!keys[k].stretch)
            return keys[k].frame + keys[k].length;
        return k + 1 < count ? keys[k + 1].frame : 2147483648.0f;
    };
    if (found >= 0 && position < end(found))
        return keys[found].value;
    // The very end of the sequence still shows the last key when that key ends there.
    int32_t last = count - 1;
    if (position == length && keys[last].frame <= position && end(last) == length)
        return keys[last].value;
    return -1.0f;
}
