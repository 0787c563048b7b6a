// Change stamps of the sequence object family.
#include "anim/sequence_object.h"

#include "core/gc.h"
#include "core/rvalue.h"

// Stamps every sequence object from one shared counter, which the constructor and Touch advance,
// so that a holder of an older stamp can ask IsNewerThan whether to rebuild.
int64_t SequenceChangeCounter = 1;

CSequenceBaseClass::CSequenceBaseClass(int32_t kind) : ZyObjectBase(0, VALUE_UNSET)
{
    GC_RegisterNew(this);
    m_objectKind = kind;
    changeStamp = SequenceChangeCounter;
    refreshStamp = SequenceChangeCounter;
    SequenceChangeCounter++;
}

void CSequenceBaseClass::Free(bool keepSmallMap)
{
    FreeSlots(this, keepSmallMap, nullptr);
    delete this;
}

void CSequenceBaseClass::ThreadFree(bool keepSmallMap, GCDeferredRelease* record)
{
    FreeSlots(this, keepSmallMap, record);
    delete this;
}

bool CSequenceBaseClass::IsNewerThan(int64_t stamp)
{
    // Refresh runs before the comparison because an override may call Touch and so raise
    // changeStamp.
    if (refreshStamp < SequenceChangeCounter) {
        Refresh();
        refreshStamp = SequenceChangeCounter;
    }
    return changeStamp > stamp;
}

void CSequenceBaseClass::Touch()
{
    changeStamp = SequenceChangeCounter++;
}
