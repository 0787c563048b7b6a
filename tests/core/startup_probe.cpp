// Prints the start state as main first sees it, then leaves with a collector batch still out.
#include <cstdio>

#include "core/debugger_link.h"
#include "core/gc.h"
#include "core/gc_collect.h"
#include "core/gc_generation.h"
#include "core/gc_table.h"
#include "core/gc_thread.h"
#include "core/numbers.h"
#include "core/object_base.h"
#include "core/rvalue.h"

int main()
{
    const GCObjectTable& t = g_GCObjectTable;
    std::printf("table=%d live=%d free=%d top=%d\n", t.capacity, t.liveCount, t.freeCount,
                t.freeCount > 0 ? t.freeIndices[t.freeCount - 1] : -1);
    for (const GCGeneration& g : g_GCGenerations)
        std::printf("generation=%d set=%d low=%d high=%d\n", g.index, g.rememberedSet ? g.rememberedSet->m_capacity : 0,
                    g.lowestSlot, g.highestSlot);
    std::printf("thread=%d,%d,%d\n", g_GCThread.requests.load(), g_GCThread.completed.load(),
                g_GCThread.batchTime.load());
    std::printf("names=%d\n", g_TraceNames.map ? g_TraceNames.map->m_capacity : 0);
    std::printf("random=%u\n", Random_Next32());

    ZyObjectBase* first = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    std::printf("first=%d\n", first->m_collectorSlot);

    // Garbage with strings, handed to "GC Thread"; main returns without waiting for it.
    GC_StartThread();
    GC_SetFreeMode(true);
    for (int i = 0; i < 20000; i++) {
        ZyObjectBase* dead = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        dead->AddString("text", "a string the merge releases", 0);
    }
    GC_Collect(0);
    std::printf("handed=%d\n", g_GCThread.requests.load());
    std::fflush(stdout);
    return 0;
}
