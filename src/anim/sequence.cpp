// CSequence: the sequence asset.
#include "anim/sequence.h"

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
