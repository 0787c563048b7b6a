// Native ds entry points: event maps, adders by handle, queue wrappers over the builtins, free-all.
#include "data/ds_native.h"

#include <cmath>
#include <cstdarg>

#include "core/rvalue.h"
#include "data/ds_builtins.h"
#include "data/ds_map.h"

static int32_t DsNative_Place(CDS_Map* map)
{
    DsMutexGuard lock;
    int32_t handle = DsMap_NewIndex();
    g_DsMaps.items[handle] = map;
    return handle;
}

int32_t CreateDsMap(int count, ...)
{
    CDS_Map* map = new CDS_Map();
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; ++i) {
        const char* key = va_arg(args, const char*);
        double number = va_arg(args, double);
        const char* text = va_arg(args, const char*);
        map->AddStringOrReal(key, text, number);
    }
    va_end(args);
    return DsNative_Place(map);
}

int32_t CreateDsMap(int count, const DsMapEntryInit* entries)
{
    CDS_Map* map = new CDS_Map();
    for (int i = 0; i < count; ++i)
        map->AddStringOrReal(entries[i].key, entries[i].text, entries[i].number);
    return DsNative_Place(map);
}

bool DsMap_TryAddReal(int32_t handle, const char* key, double number)
{
    CDS_Map* map = key ? DsMap_Get(handle) : nullptr;
    if (!map)
        return false;
    map->AddStringOrReal(key, nullptr, number);
    return true;
}

bool DsMap_TryAddString(int32_t handle, const char* key, const char* text)
{
    CDS_Map* map = key ? DsMap_Get(handle) : nullptr;
    if (!map)
        return false;
    // A null text still adds a string value, one without text.
    RValue k{}, v{};
    RValue_InitString(&k, key);
    RValue_InitString(&v, text);
    map->Add(&k, &v);
    RValue_Release(&k);
    RValue_Release(&v);
    return true;
}

// A builtin called as a script would call it, with the handle as argument 0.
static void DsNative_Call(void (*builtin)(RValue&, CInstance*, CInstance*, int, RValue*), int32_t handle,
                          RValue* result, const RValue* value)
{
    RValue args[2];
    args[0] = RValue{};
    args[0].real = handle;
    int argc = 1;
    if (value) {
        args[1] = *value;
        argc = 2;
    }
    builtin(*result, nullptr, nullptr, argc, args);
}

void DsMap_Destroy(int32_t handle)
{
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    DsNative_Call(F_DsMapDestroy, handle, &result, nullptr);
}

void DsList_Destroy(int32_t handle)
{
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    DsNative_Call(F_DsListDestroy, handle, &result, nullptr);
}

static void DsQueue_EnqueueOne(int32_t handle, RValue* value)
{
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    DsNative_Call(F_DsQueueEnqueue, handle, &result, value);
    RValue_Release(value);
}

// count entries of a number and then a text, or with pointers a pointer, each enqueued on its own.
static void DsQueue_EnqueueEntries(int32_t handle, int count, va_list args, bool pointers)
{
    for (int i = 0; i < count; ++i) {
        RValue value{};
        value.real = va_arg(args, double);
        if (pointers) {
            if (void* pointer = va_arg(args, void*)) {
                value.ptr = pointer; // not owned: the queue never deletes it
                value.kind = VALUE_PTR;
            }
        } else if (const char* text = va_arg(args, const char*)) {
            RValue_InitString(&value, text);
        }
        DsQueue_EnqueueOne(handle, &value);
    }
}

void DsQueue_EnqueueValues(int32_t handle, int count, ...)
{
    if (handle < 0)
        return;
    va_list args;
    va_start(args, count);
    DsQueue_EnqueueEntries(handle, count, args, false);
    va_end(args);
}

void DsQueue_EnqueuePointers(int32_t handle, int count, ...)
{
    if (handle < 0)
        return;
    va_list args;
    va_start(args, count);
    DsQueue_EnqueueEntries(handle, count, args, true);
    va_end(args);
}

void DsQueue_Dequeue(int32_t handle, RValue* out)
{
    if (handle >= 0)
        DsNative_Call(F_DsQueueDequeue, handle, out, nullptr);
}

int32_t DsQueue_Size(int32_t handle)
{
    if (handle < 0)
        return 0;
    RValue result{};
    DsNative_Call(F_DsQueueSize, handle, &result, nullptr);
    return RValue_Kind(&result) == VALUE_REAL ? static_cast<int32_t>(std::lround(result.real)) : 0;
}

void DsQueue_Clear(int32_t handle)
{
    if (handle < 0)
        return;
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    DsNative_Call(F_DsQueueClear, handle, &result, nullptr);
}

// Deletes every container of a table that has no nested containers and empties its slots.
static void DsNative_DeleteAll(DsTable* table)
{
    for (int32_t i = 0; i < table->count; ++i) {
        CDS_Container* container = table->items[i];
        if (!container)
            continue;
        DsTable_Vacate(table, i);
        delete container;
    }
}

void DS_FreeAll()
{
    DsMutexGuard lock;
    // Maps and lists through their builtins, which destroy marked nested containers and skip empty slots.
    for (int32_t i = 0; i < g_DsMaps.count; ++i)
        DsMap_Destroy(i);
    for (int32_t i = 0; i < g_DsLists.count; ++i)
        DsList_Destroy(i);
    DsNative_DeleteAll(&g_DsStacks);
    DsNative_DeleteAll(&g_DsQueues);
    DsNative_DeleteAll(&g_DsPriorities);
    DsNative_DeleteAll(&g_DsGrids);
    g_AsyncLoadMap = -1;
}
