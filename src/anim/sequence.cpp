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
    if (sequence->loopmode == 1 && length > 0.0f) {
        if (p < 0.0f || p >= length) {
            p = std::fmod(p, length);
            if (p < 0.0f)
                p += length;
            if (looped)
                *looped = true;
        }
    } else if (sequence->loopmode == 2 && length > 0.0f) {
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
