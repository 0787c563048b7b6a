// "dispose" members of dead structs: found and kept alive before the sweep, called after the collection.
#include "core/function_object.h"
#include "core/gc_mark.h"
#include "core/gc_state.h"
#include "core/gc_sweep.h"
#include "core/gc_table.h"
#include "core/object_base.h"
#include "core/object_model.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "core/variable_names.h"
#include "core/well_known_objects.h"

// "dispose" runs script code, which needs the game's script objects and its global object: after
// the globals are released at shutdown no collection calls one.
static bool Dispose_Enabled()
{
    return GameData_ScriptObjects && g_GlobalObject;
}

// The structs found by the last sweep whose "dispose" has still to run.
static GCObjectList s_disposeList;

// The name's id, looked up once per pass: a sweep may find many dead structs, and the name's hash for
// each of them and each of its prototypes was most of what finding them cost.
static int32_t Dispose_Id()
{
    return Code_Variable_FindOrAddSlot(nullptr, "dispose");
}

// Only a struct without a slot array that has not been disposed, and only a function member counts:
// any other value is no "dispose", whatever its kind. The member is the struct's own or its prototypes'.
static bool Dispose_Lookup(ZyObjectBase* object, int32_t id, RValue* dispose)
{
    if (!Dispose_Enabled() || object->m_objectKind != OBJECT_KIND_STRUCT || object->m_slots
        || (object->m_flags & OBJECT_FLAG_DISPOSED))
        return false;
    PropertyHooks_GetPropertyById(object, dispose, id);
    return RValue_Kind(dispose) == VALUE_OBJECT && JS_IsFunctionObject(dispose->obj);
}

void GC_FindDisposeStructs(int32_t g)
{
    if (!Dispose_Enabled())
        return;
    GCObjectTable& table = g_GCObjectTable;
    int32_t low = g_GCState.rangeLow < 0 ? 0 : g_GCState.rangeLow;
    int32_t high = g_GCState.rangeHigh > table.capacity ? table.capacity : g_GCState.rangeHigh;
    int32_t found = 0;
    int32_t id = Dispose_Id();
    RValue dispose;
    for (int32_t slot = low; slot < high; slot++) {
        ZyObjectBase* object = table.objects[slot];
        if (!object || GC_IsMarked(slot) || object->m_generation > g || !Dispose_Lookup(object, id, &dispose))
            continue;
        GCObjectList_Append(&s_disposeList, object);
        GC_QueueObject(object, true);
        found++;
    }
    if (found > 0)
        GC_MarkGray(0, true, 0);
}

void GC_CallDisposes()
{
    GCObjectList& list = s_disposeList;
    if (!Dispose_Enabled()) {
        list.count = 0;
        return;
    }
    int32_t id = Dispose_Id();
    // Calls can collect again; each object leaves the list before its call.
    while (list.count > 0) {
        ZyObjectBase* object = list.objects[--list.count];
        // Marked alive for this call only: a later collection that still finds it dead frees it.
        RValue dispose;
        if (!Dispose_Lookup(object, id, &dispose))
            continue;
        object->m_flags |= OBJECT_FLAG_DISPOSED;
        RValue result = RValue{{0}, 0, VALUE_UNDEFINED};
        try {
            FunctionObject_Call(dispose.obj, object, object, &result, 0, nullptr, true);
        } catch (...) {
            // The rest are found again by the next collection that still finds them dead.
            RValue_Release(&result);
            list.count = 0;
            throw;
        }
        RValue_Release(&result);
    }
}
