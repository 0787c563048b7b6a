// The collector builtins: requests and switches go to the collector's settings, statistics come from
// its generations and object table.
#include "core/array.h"
#include "core/builtin_record.h"
#include "core/gc.h"
#include "core/gc_state.h"
#include "core/gc_table.h"
#include "core/gc_thread.h"
#include "core/object_base.h"
#include "core/object_model.h"
#include "core/rvalue.h"

static void GcResult_Real(RValue& result, double value)
{
    RValue_Release(&result);
    result.real = value;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

void F_GcCollect(RValue&, CInstance*, CInstance*, int, RValue*)
{
    GC_RequestCollect();
}

void F_GcEnable(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    g_GCSettings.autoCollect = ZyGetBool(args, 0);
}

void F_GcIsEnabled(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    GcResult_Real(result, g_GCSettings.autoCollect ? 1 : 0);
}

// The target frame time is the collector's marking budget per step.
void F_GcTargetFrameTime(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GC_SetSliceBudget(ZyGetInt64(args, 0));
}

void F_GcGetTargetFrameTime(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_Release(&result);
    result.v64 = g_GCSettings.sliceBudget;
    result.flags = 0;
    result.kind = VALUE_INT64;
}

// Live objects per generation: the walk stops after as many live entries as the table records.
static void Gc_CountGenerations(double counts[GC_GENERATION_COUNT])
{
    const GCObjectTable& table = g_GCObjectTable;
    int32_t seen = 0;
    for (int32_t i = 0; i < table.capacity && seen < table.liveCount; ++i) {
        ZyObjectBase* object = table.objects[i];
        if (!object)
            continue;
        seen++;
        if (object->m_generation >= 0 && object->m_generation < GC_GENERATION_COUNT)
            counts[object->m_generation] += 1;
    }
}

static void Gc_AddReal(ZyObjectBase* object, const char* name, double value)
{
    RValue v;
    v.real = value;
    v.flags = 0;
    v.kind = VALUE_REAL;
    object->AddValue(name, &v, 0);
}

// The statistics are valid when a collection finished this step; "collection_time" is the collector
// thread's last run of frees and "gc_frame" the count of collections.
void F_GcGetStats(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    double counts[GC_GENERATION_COUNT] = {};
    Gc_CountGenerations(counts);
    int32_t generation = g_GCSettings.lastCollected;
    bool known = g_GCSettings.finishedThisStep && generation >= 0 && generation < GC_GENERATION_COUNT;
    const GCGeneration* last = known ? &g_GCGenerations[generation] : nullptr;

    RValue_Release(&result);
    RValue_InitStruct(&result);
    result.flags = 0;
    ZyObjectBase* stats = result.obj;
    Struct_SetObjectPrototype(stats);
    Gc_AddReal(stats, "objects_touched", last ? last->touched : 0);
    Gc_AddReal(stats, "objects_collected", last ? last->collected : 0);
    Gc_AddReal(stats, "traversal_time", last ? static_cast<double>(last->traversalTime) : 0);
    Gc_AddReal(stats, "collection_time", static_cast<uint32_t>(g_GCThread.batchTime.load()));
    Gc_AddReal(stats, "gc_frame", g_GCSettings.collectionCount);
    Gc_AddReal(stats, "generation_collected", generation);
    Gc_AddReal(stats, "num_generations", GC_GENERATION_COUNT);

    RValue perGeneration;
    perGeneration.arr = RefDynamicArrayOfRValue::Create();
    perGeneration.flags = 0;
    perGeneration.kind = VALUE_ARRAY;
    if (RefDynamicArrayOfRValue::Grow(perGeneration.arr, GC_GENERATION_COUNT)) {
        for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) {
            RValue* item = &perGeneration.arr->m_items[g];
            item->real = counts[g];
            item->flags = 0;
            item->kind = VALUE_REAL;
        }
    }
    stats->AddValue("num_objects_in_generation", &perGeneration, 0);
    RValue_Release(&perGeneration);
}
