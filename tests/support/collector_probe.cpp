// A narrow look into the collector for suites outside core.
#include "support/collector_probe.h"

#include "core/gc_mark.h"
#include "core/gc_state.h"
#include "core/gc_table.h"
#include "core/object_base.h"

void CollectorProbe_BeginMarking()
{
    // Marks are stamps compared with the epoch, so advancing it makes objects stamped in the
    // previous pass count as unmarked without visiting them.
    g_GCState.epoch++;
    g_GCState.markingGeneration = GC_NO_GENERATION;
    GC_ClearGrayList();
}

void CollectorProbe_ClearGray()
{
    GC_ClearGrayList();
}

bool CollectorProbe_IsGray(const ZyObjectBase* object)
{
    for (int32_t i = 0; i < g_GCGrayList.count; ++i) {
        if (g_GCGrayList.entries[i].object == object)
            return true;
    }
    return false;
}

bool CollectorProbe_IsMarked(const ZyObjectBase* object)
{
    return object->m_markStamp == g_GCState.epoch;
}

bool CollectorProbe_IsRegistered(const ZyObjectBase* object, int32_t slot)
{
    // The range check must come first: a slot of -1 or one at capacity gives false before the
    // array is read.
    return slot >= 0 && slot < g_GCObjectTable.capacity && g_GCObjectTable.objects[slot] == object;
}
