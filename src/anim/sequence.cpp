// CSequence: the sequence asset.
#include "anim/sequence.h"

#include <cmath>

#include "core/gc.h"
#include "core/rvalue.h"

CSequence::CSequence() : ZyObjectBase(0, VALUE_UNSET)
{
    GC_RegisterNew(this);
    m_objectKind = OBJECT_KIND_CONTAINER; // least real: the sequence family's own object kind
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

// least real: the loop modes with their exact edge rules and the direction turns of ping-pong.
float CSequence::WrapHeadPosition(float head, float* direction) const
{
    if (!(length > 0.0f))
        return 0.0f;
    if (loopMode == 1) {
        head = std::fmod(head, length);
        return head < 0.0f ? head + length : head;
    }
    if (loopMode == 2) {
        float period = 2.0f * length;
        float p = std::fmod(head, period);
        if (p < 0.0f)
            p += period;
        if (p > length) {
            *direction = -*direction;
            return period - p;
        }
        return p;
    }
    return head < 0.0f ? 0.0f : head > length ? length : head;
}
