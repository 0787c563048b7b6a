// The sweep of a collection's slot range, the move of the remembered sets, promotion and compaction.
#include "core/gc_sweep.h"

#include "core/array.h"
#include "core/console.h"
#include "core/gc_collect.h"
#include "core/gc_generation.h"
#include "core/gc_mark.h"
#include "core/gc_state.h"
#include "core/gc_table.h"
#include "core/gc_thread.h"
#include "core/object_base.h"

// The arrays a sweep on this thread found dead, ended once every other dead object is: the end of a
// dead holder counts down the arrays it held, and an array the sweep had already deleted would take
// that write after its end. (The collector thread's frees defer the same way, through its record.)
static GCObjectList s_deadArrays;

// One dead object: out of the remembered sets, then destroyed now, after the sweep (an array), or
// handed to the collector thread.
static void Sweep_Object(ZyObjectBase* object, int32_t g)
{
    for (int32_t h = 0; h <= g; h++)
        g_GCGenerations[h].Remove(object);
    if (object->m_objectKind == OBJECT_KIND_SCRIPTREF) {
        ZyObjectBase::Destroy(object, false);
    } else if (g_GCSettings.freeMode) {
        object->PreFree();
        GC_ReleaseSlot(&g_GCObjectTable, object);
        object->m_collectorSlot = -1;
        GC_AddPendingFree(object);
    } else if (object->m_objectKind == OBJECT_KIND_ARRAY) {
        GCObjectList_Append(&s_deadArrays, object);
    } else {
        ZyObjectBase::DestroyWithoutDispose(object, false);
    }
    g_GCGenerations[g].collected++;
}

// What the dead arrays hold goes first, while every one of them still stands; then the arrays.
static void Sweep_EndDeadArrays()
{
    GCObjectList& dead = s_deadArrays;
    for (int32_t i = 0; i < dead.count; i++)
        RefDynamicArrayOfRValue::ReleaseHeld(static_cast<RefDynamicArrayOfRValue*>(dead.objects[i]));
    for (int32_t i = 0; i < dead.count; i++)
        ZyObjectBase::DestroyWithoutDispose(dead.objects[i], false);
    dead.count = 0;
}

// How far ahead of the slot it frees the sweep asks for what freeing reads: the object's first lines
// at twice the distance, then, those lines having come, whatever else its end reads. A sweep of
// thousands of dead objects otherwise waits on each one's lines in turn.
constexpr int32_t SWEEP_AHEAD = 8;

static bool Sweep_IsDead(const ZyObjectBase* object, int32_t slot, int32_t g)
{
    return !GC_IsMarked(slot) && object->m_generation <= g;
}

static void Sweep_LookAhead(const GCObjectTable& table, int32_t slot, int32_t high, int32_t g)
{
    int32_t far = slot + 2 * SWEEP_AHEAD;
    if (far < high && table.objects[far] && !GC_IsMarked(far)) {
        const char* record = reinterpret_cast<const char*>(table.objects[far]);
        __builtin_prefetch(record, 1);
        __builtin_prefetch(record + 64, 1);
    }
    int32_t near = slot + SWEEP_AHEAD;
    if (near < high && table.objects[near] && Sweep_IsDead(table.objects[near], near, g))
        table.objects[near]->PrefetchEnd();
}

void GC_Sweep(int32_t g, int32_t liveCount)
{
    GCObjectTable& table = g_GCObjectTable;
    int32_t low = g_GCState.rangeLow < 0 ? 0 : g_GCState.rangeLow;
    int32_t high = g_GCState.rangeHigh > table.capacity ? table.capacity : g_GCState.rangeHigh;
    int32_t seen = 0;
    for (int32_t word = low >> 5; word <= (high - 1) >> 5 && low < high; word++) {
        int32_t from = word * 32 > low ? word * 32 : low;
        int32_t to = word * 32 + 32 < high ? word * 32 + 32 : high;
        for (int32_t slot = from; slot < to; slot++) {
            Sweep_LookAhead(table, slot, high, g);
            ZyObjectBase* object = table.objects[slot];
            if (!object)
                continue;
            seen++;
            if (!Sweep_IsDead(object, slot, g))
                continue;
            if (object->m_collectorSlot != slot) {
                g_pLogConsole->Output("Entry in wrong slot - entry = %d, actual = %d\n", object->m_collectorSlot,
                                      slot);
                object->m_collectorSlot = slot;
            }
            Sweep_Object(object, g);
        }
        // Every live object accounted for: the rest of the range holds nothing.
        if (seen >= liveCount)
            break;
    }
    Sweep_EndDeadArrays();
}

void GC_MoveRememberedSets(int32_t g)
{
    for (int32_t h = g - 2; h >= 0; h--) {
        GCObjectSet* set = g_GCGenerations[h].rememberedSet;
        if (!set)
            continue;
        for (int32_t i = 0; i < set->m_capacity; i++)
            if (set->m_entries[i].hash != 0)
                g_GCGenerations[h + 1].AddToSet(set->m_entries[i].value);
        set->Clear();
    }
}

void GC_PromoteAndCompact(int32_t g)
{
    GCObjectTable& table = g_GCObjectTable;
    int32_t low = 0x7FFFFFFF, high = -1;
    for (int32_t h = 0; h <= g; h++) {
        GCGeneration& gen = g_GCGenerations[h];
        if (gen.lowestSlot < low)
            low = gen.lowestSlot;
        if (gen.highestSlot > high)
            high = gen.highestSlot;
        gen.lowestSlot = 0x7FFFFFFF;
        gen.highestSlot = -1;
    }
    if (high >= table.capacity)
        high = table.capacity - 1;
    int32_t next = low;
    for (int32_t j = low; j <= high; j++) {
        ZyObjectBase* object = table.objects[j];
        if (!object)
            continue;
        if (object->m_generation < g - 1)
            object->m_generation++;
        int32_t slot = j;
        if (next < j) {
            table.objects[next] = object;
            table.objects[j] = nullptr;
            object->m_collectorSlot = next;
            slot = next;
        }
        next = slot + 1;
        g_GCGenerations[object->m_generation].WidenSlotRange(slot);
    }
    // The stacked indices no longer name the free entries.
    table.freeCount = 0;
}
